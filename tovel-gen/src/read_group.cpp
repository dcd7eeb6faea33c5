// The locator's read of a whole group on one volume: every field located and read in
// declaration order, the values kept on the thread for the rest of the build.
#include <algorithm>
#include <map>
#include <mutex>
#include <unordered_map>

#include <fmt/format.h>

#include "tovel/data/fatal.h"
#include "tovel/data/volume.h"
#include "tovel/gen/locate.h"
#include "tovel/gen/source.h"
#include "tovel/gen/volume.h"

namespace tovel::locate {

namespace {

constexpr std::string_view kFindersMissing = " (the locator's code finders are not ported yet)";

struct Finders {
  std::mutex mutex;
  CodeFinder first;
  CodeFinder second;
};

Finders& finders() {
  static Finders f;
  return f;
}

struct Key {
  std::string group;
  std::uint8_t volume;
  bool operator==(const Key&) const = default;
};
struct KeyHash {
  std::size_t operator()(const Key& k) const { return std::hash<std::string>{}(k.group) * 5 + k.volume; }
};

thread_local std::unordered_map<Key, layout::GroupValues, KeyHash> read_groups;
[[maybe_unused]] const bool kForgettableReadGroups = source::keep_forgettable([] { read_groups.clear(); });

using Result = std::expected<Value, std::string>;

// The candidates of a field on volumes 2 to 4, in the order they are tried.
std::expected<std::vector<std::uint32_t>, std::string> candidates(const GroupField& field, std::uint8_t volume,
                                                                  bool& asked_finders_missing) {
  std::vector<std::uint32_t> out;
  auto carried = translate(volume, field.module, *field.address);
  if (!carried) return std::unexpected(carried.error());
  if (*carried) out.push_back(**carried);
  if (*carried && field.reads_on) return out;

  CodeFinder first, second;
  {
    auto& f = finders();
    std::lock_guard lock(f.mutex);
    first = f.first;
    second = f.second;
  }
  if (!first && !second) asked_finders_missing = true;
  for (const CodeFinder* finder : {&first, &second}) {
    if (!*finder) continue;
    auto found = (*finder)(volume, field.module, *field.address);
    if (!found) return std::unexpected(found.error());
    for (std::uint32_t a : *found)
      if (std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
  }
  return out;
}

}  // namespace

void set_code_finders(CodeFinder first, CodeFinder second) {
  auto& f = finders();
  std::lock_guard lock(f.mutex);
  f.first = std::move(first);
  f.second = std::move(second);
}

void forget_read_groups() { read_groups.clear(); }

std::expected<layout::GroupValues, std::string> read_group(const ProgramHandle&, const Group& group,
                                                           std::uint8_t volume) {
  if (auto it = read_groups.find(Key{group.name, volume}); it != read_groups.end()) return it->second;
  const std::string_view vol = Volume::from_index(volume).upper();

  // 1. Both volumes' programs first; on volumes 2 to 4 volume 1's values are the
  // reference that picks among several candidates.
  if (auto loaded = volume::load(0); !loaded) return std::unexpected(loaded.error());
  layout::GroupValues reference;
  if (volume != 0) {
    if (auto loaded = volume::load(volume); !loaded) return std::unexpected(loaded.error());
    auto one = volume::program(0);
    if (!one) return std::unexpected(one.error());
    auto ref = read_group(*one, group, 0);
    if (!ref) return std::unexpected(ref.error());
    reference = *ref;
  }

  std::map<std::string, std::uint32_t, std::less<>> located;
  std::vector<Value> values;
  values.reserve(group.fields.size());
  for (std::size_t i = 0; i < group.fields.size(); ++i) {
    const GroupField& field = group.fields[i];
    // 2. A fixed value for this volume: nothing is read.
    auto fixed = std::find_if(field.fixed_values.begin(), field.fixed_values.end(),
                              [&](const auto& f) { return f.first == volume; });
    if (fixed != field.fixed_values.end()) {
      values.push_back(fixed->second);
      continue;
    }
    auto handle = volume::program(volume, field.module);
    if (!handle) return std::unexpected(handle.error());
    const auto at = [&](std::uint32_t address) -> Result {
      auto v = layout::read(field.layout, *handle, address);
      if (!v) return std::unexpected(fmt::format("{}: {}.{} at 0x{:08x}: {}", vol, group.name, field.name, address, v.error()));
      return v;
    };

    if (field.anchor) {
      // 3. At the anchor's located address plus the offset, on every volume.
      auto anchor = located.find(*field.anchor);
      if (anchor == located.end())
        fatal(fmt::format("{}.{}: anchored to {}, which is not located before it", group.name, field.name, *field.anchor));
      const auto address = static_cast<std::uint32_t>(anchor->second + static_cast<std::uint64_t>(field.anchor_offset));
      auto v = at(address);
      if (!v) return std::unexpected(v.error());
      located[field.name] = address;
      values.push_back(std::move(*v));
      continue;
    }

    if (!field.address) {
      // 6. A Custom reader finds its data itself. A failure it has not named already
      // names the field as one at a known address does, that address being 0.
      auto v = layout::read(field.layout, *handle, 0);
      if (!v && !v.error().starts_with(fmt::format("{}: {}.{}", vol, group.name, field.name))) v = at(0);
      if (!v) return std::unexpected(v.error());
      values.push_back(std::move(*v));
      continue;
    }

    if (volume == 0) {
      // 4. Volume 1 reads at the declared address.
      auto v = at(*field.address);
      if (!v) return std::unexpected(v.error());
      located[field.name] = *field.address;
      values.push_back(std::move(*v));
      continue;
    }

    // 4. Volumes 2 to 4: the carried address and the finders' candidates.
    bool finders_missing = false;
    auto tried = candidates(field, volume, finders_missing);
    if (!tried) return std::unexpected(tried.error());
    std::vector<std::string> notes;
    std::optional<std::pair<std::uint32_t, Value>> best;
    double best_score = -1;
    for (std::uint32_t address : *tried) {
      auto v = layout::read(field.layout, *handle, address);
      if (!v) {
        notes.push_back(fmt::format("0x{:08x}: {}", address, v.error()));
        continue;
      }
      // 5. The one most like volume 1's value; the earlier one on a tie.
      const double score = tried->size() == 1 ? 1.0 : layout::similarity(*v, (*reference)[i]);
      if (score > best_score) {
        best_score = score;
        best.emplace(address, std::move(*v));
      }
    }
    if (!best) {
      std::string reason = notes.empty() ? std::string("not found: give it a finder") : fmt::format("{}", fmt::join(notes, "; "));
      if (notes.empty() && finders_missing) reason += kFindersMissing;
      return std::unexpected(
          fmt::format("{}: {}.{} (Saltwhirl 0x{:08x}): {}", vol, group.name, field.name, *field.address, reason));
    }
    located[field.name] = best->first;
    values.push_back(std::move(best->second));
  }

  auto shared = std::make_shared<const std::vector<Value>>(std::move(values));
  read_groups.emplace(Key{group.name, volume}, shared);
  return shared;
}

std::expected<layout::GroupValues, std::string> read_group(const Group& group, Volume volume) {
  auto handle = volume::program(volume.index());
  if (!handle) return std::unexpected(handle.error());
  return read_group(*handle, group, volume.index());
}

}  // namespace tovel::locate
