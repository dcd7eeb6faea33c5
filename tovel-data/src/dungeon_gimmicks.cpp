// The gimmick sites of a dungeon model: each animation chunk places objects through its
// 0x102 items, and every placed object whose name a gimmick pattern matches is one site
// of that pattern's kind. The file is outside input: every read is checked against it,
// and offsets are computed in 64 bits so a huge size ends the walk with a read error.
#include <unordered_map>

#include <fmt/format.h>

#include "tovel/data/dungeon.h"
#include "tovel/data/qrs.h"
#include "tovel/data/tables.h"

namespace tovel {
namespace {

constexpr std::uint16_t kPlacement = 0x0102;
constexpr int kAliasSteps = 16;
constexpr std::uint16_t kMatched = 0x100;  // beside the eight pattern bits: worked out

DataError past_names(std::uint32_t object) {
  return DataError::format(fmt::format("object {} past the name table", object));
}

// The object names and which patterns each matches, worked out once per object.
class Matcher {
 public:
  Matcher(const qrs::QrsIndex& file, std::span<const GimmickPattern, 8> patterns)
      : file_(file), patterns_(patterns), masks_(file.objects.size(), 0) {}

  DataResult<std::string_view> name(std::uint32_t object) const {
    if (object >= file_.objects.size()) return std::unexpected(past_names(object));
    return file_.objects[object].name;
  }

  // Bit i set when pattern i matches the object's name.
  DataResult<std::uint8_t> mask(std::uint32_t object) {
    if (object >= masks_.size()) return std::unexpected(past_names(object));
    std::uint16_t& m = masks_[object];
    if (!(m & kMatched)) {
      m = kMatched;
      for (std::size_t i = 0; i < patterns_.size(); ++i)
        if (patterns_[i].matches(file_.objects[object].name)) m |= std::uint16_t(1u << i);
    }
    return static_cast<std::uint8_t>(m);
  }

 private:
  const qrs::QrsIndex& file_;
  std::span<const GimmickPattern, 8> patterns_;
  std::vector<std::uint16_t> masks_;
};

}  // namespace

GimmickCounts::Counts GimmickCounts::get(std::string_view name) const {
  const auto it = by_name.find(name);
  return it == by_name.end() ? Counts{} : it->second;
}

DataResult<GimmickCounts> count_gimmicks(const qrs::QrsIndex& file, std::span<const GimmickPattern, 8> patterns) {
  for (const auto& p : patterns)
    if (p.kind > 7) store::index_out_of_range(p.kind, 8);
  const ByteView b = file.bytes;
  auto u32 = [&](std::uint64_t at) { return read_u32_at(b, static_cast<std::size_t>(at)); };
  auto u16 = [&](std::uint64_t at) { return read_u16_at(b, static_cast<std::size_t>(at)); };

  // 1. The animation chunks before the stream, and the aliases of object numbers.
  std::vector<std::uint64_t> animations;
  std::unordered_map<std::uint32_t, std::uint32_t> aliases;
  for (const auto& c : qrs::scan_chunks(file).chunks) {
    const std::uint16_t type = c.type();
    if (type == qrs::chunk::kStream) break;
    if (type == qrs::chunk::kAnimation) {
      animations.push_back(c.offset);
    } else if (type == qrs::chunk::kPairLink) {
      auto from = u32(c.offset + 8);
      if (!from) return std::unexpected(from.error());
      auto to = u32(c.offset + 16);
      if (!to) return std::unexpected(to.error());
      aliases[*from] = *to;
    }
  }

  // 2 to 4. Each animation chunk's placements, counted under the chunk's object name.
  Matcher matcher(file, patterns);
  GimmickCounts out;
  for (const std::uint64_t offset : animations) {
    const std::uint64_t body = offset + 8;
    auto object = u32(body);
    if (!object) return std::unexpected(object.error());
    auto name = matcher.name(*object);
    if (!name) return std::unexpected(name.error());
    auto words = u32(body + 8);
    if (!words) return std::unexpected(words.error());
    GimmickCounts::Counts counts{};
    const std::uint64_t end = body + 12 + 4 * std::uint64_t(*words);
    for (std::uint64_t item = body + 12; item < end;) {
      auto type = u16(item);
      if (!type) return std::unexpected(type.error());
      auto size = u32(item + 4);
      if (!size) return std::unexpected(size.error());
      if (*type == kPlacement) {
        auto placed = u32(item + 8);
        if (!placed) return std::unexpected(placed.error());
        std::uint32_t id = *placed;
        // A chain of aliases is followed a bounded number of steps, so a cycle ends.
        if (!aliases.empty()) {
          for (int step = 0; step < kAliasSteps; ++step) {
            const auto it = aliases.find(id);
            if (it == aliases.end()) break;
            id = it->second;
          }
        }
        auto mask = matcher.mask(id);
        if (!mask) return std::unexpected(mask.error());
        for (std::size_t i = 0; i < patterns.size(); ++i)
          if (*mask & (1u << i)) ++counts[patterns[i].kind];
      }
      item += 8 + 4 * std::uint64_t(*size);
    }
    out.by_name.insert_or_assign(std::string(*name), counts);
  }
  return out;
}

}  // namespace tovel
