// The gimmick sites of a dungeon model: each animation chunk places objects through its
// 0x102 items, and every placed object whose name a gimmick pattern matches is one site
// of that pattern's kind. The file is outside input: every read is checked against it,
// and offsets are computed in 64 bits so a huge size ends the walk with a read error.
#include <unordered_map>

#include <fmt/format.h>

#include "tovel/data/bytes.h"
#include "tovel/data/dungeon.h"
#include "tovel/data/qrs.h"
#include "tovel/data/tables.h"

namespace tovel {
namespace {

constexpr std::uint16_t kPlacement = 0x0102;
constexpr int kAliasSteps = 16;

DataError past_names(std::uint32_t object) {
  return DataError::format(fmt::format("object {} past the name table", object));
}

// One item of an animation chunk: its type, its size in words and, for a placement, the
// object it places.
struct Item {
  std::uint16_t type = 0;
  std::uint32_t size = 0;
  std::uint32_t placed = 0;
};

// An item near the end of the file, read field by field so that the first read that
// fails is the one named. (Items well inside the file are read directly.)
DataResult<Item> read_item_checked(ByteView b, std::uint64_t at) {
  auto type = read_u16_at(b, static_cast<std::size_t>(at));
  if (!type) return std::unexpected(type.error());
  auto size = read_u32_at(b, static_cast<std::size_t>(at + 4));
  if (!size) return std::unexpected(size.error());
  Item item{*type, *size, 0};
  if (*type == kPlacement) {
    auto placed = read_u32_at(b, static_cast<std::size_t>(at + 8));
    if (!placed) return std::unexpected(placed.error());
    item.placed = *placed;
  }
  return item;
}

// What one placement of an object adds to a room's eight counts, packed as four 16-bit
// lanes per word (kinds 0-3, then 4-7): a room adds its placements with two additions
// each. A lane gains at most 8 a placement, so flushing every 4096 placements keeps any
// carry out of the next lane.
struct Increment {
  std::uint64_t low = 0, high = 0;
};
constexpr std::uint64_t kUnknown = std::uint64_t{1} << 63;  // no lane ever reaches it
constexpr std::uint32_t kFlushEvery = 4096;

// Worked out once per object of the name table, since a room places the same few
// objects many times: the object an alias chain ends on, and what its name counts for.
class Matcher {
 public:
  Matcher(const qrs::QrsIndex& file, std::span<const GimmickPattern, 8> patterns,
          const std::unordered_map<std::uint32_t, std::uint32_t>& aliases)
      : file_(file), patterns_(patterns), aliases_(aliases), known_(file.objects.size(), {0, kUnknown}) {}

  DataResult<std::string_view> name(std::uint32_t object) const {
    if (object >= file_.objects.size()) return std::unexpected(past_names(object));
    return file_.objects[object].name;
  }

  // The increment of an object already worked out, or none. Kept apart from the
  // checked path: a result value on this path costs more than the rest of the item.
  const Increment* known(std::uint32_t placed) const {
    return placed < known_.size() && known_[placed].high != kUnknown ? &known_[placed] : nullptr;
  }

  DataResult<Increment> increment(std::uint32_t placed) {
    if (const Increment* inc = known(placed)) return *inc;
    // A chain of aliases is followed a bounded number of steps, so a cycle ends.
    std::uint32_t id = placed;
    for (int step = 0; step < kAliasSteps && !aliases_.empty(); ++step) {
      const auto it = aliases_.find(id);
      if (it == aliases_.end()) break;
      id = it->second;
    }
    if (id >= file_.objects.size()) return std::unexpected(past_names(id));
    Increment inc;
    for (const auto& p : patterns_) {
      if (!p.matches(file_.objects[id].name)) continue;
      (p.kind < 4 ? inc.low : inc.high) += std::uint64_t{1} << (16 * (p.kind % 4));
    }
    if (placed < known_.size()) known_[placed] = inc;
    return inc;
  }

 private:
  const qrs::QrsIndex& file_;
  std::span<const GimmickPattern, 8> patterns_;
  const std::unordered_map<std::uint32_t, std::uint32_t>& aliases_;
  std::vector<Increment> known_;
};

// Adds the packed lanes to the counts, wrapping at 16 bits as the console's counters do.
void flush(Increment& sum, GimmickCounts::Counts& counts) {
  for (std::size_t k = 0; k < 4; ++k) {
    counts[k] = std::uint16_t(counts[k] + (sum.low >> (16 * k)));
    counts[k + 4] = std::uint16_t(counts[k + 4] + (sum.high >> (16 * k)));
  }
  sum = {};
}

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
  Matcher matcher(file, patterns, aliases);
  GimmickCounts out;
  out.by_name.reserve(animations.size());
  for (std::size_t i = 0; i < animations.size(); ++i) {
    // Rooms lie far apart in the file: ask for the next one while this one is walked.
    if (i + 1 < animations.size()) __builtin_prefetch(b.data() + animations[i + 1]);
    const std::uint64_t body = animations[i] + 8;
    auto object = u32(body);
    if (!object) return std::unexpected(object.error());
    auto name = matcher.name(*object);
    if (!name) return std::unexpected(name.error());
    auto words = u32(body + 8);
    if (!words) return std::unexpected(words.error());
    GimmickCounts::Counts counts{};
    Increment sum;
    std::uint32_t pending = 0;
    const std::uint64_t end = body + 12 + 4 * std::uint64_t(*words);
    for (std::uint64_t at = body + 12; at < end;) {
      Item item;
      if (at <= b.size() && b.size() - at >= 12) [[likely]] {
        const std::uint8_t* p = b.data() + at;
        item = {le::u16(p), le::u32(p + 4), le::u32(p + 8)};
      } else {
        auto checked = read_item_checked(b, at);
        if (!checked) return std::unexpected(checked.error());
        item = *checked;
      }
      if (item.type == kPlacement) {
        Increment inc;
        if (const Increment* known = matcher.known(item.placed)) [[likely]] {
          inc = *known;
        } else {
          auto worked_out = matcher.increment(item.placed);
          if (!worked_out) return std::unexpected(worked_out.error());
          inc = *worked_out;
        }
        sum.low += inc.low;
        sum.high += inc.high;
        if (++pending == kFlushEvery) {
          flush(sum, counts);
          pending = 0;
        }
      }
      at += 8 + 4 * std::uint64_t(item.size);
    }
    flush(sum, counts);
    // A later chunk of the same name replaces the earlier one's counts.
    if (auto [it, fresh] = out.by_name.try_emplace(std::string(*name), counts); !fresh) it->second = counts;
  }
  return out;
}

}  // namespace tovel
