#include <limits>
#include <map>

#include "tovel/gen/syms_passes.h"
#include "tovel/gen/volume.h"

namespace tovel::syms {

namespace {

bool is_overlay(std::string_view section) {
  for (std::string_view m : volume::kModules)
    if (m == section) return true;
  return false;
}

bool void_name(std::string_view name) { return name.size() >= 2 && name.ends_with("Fv"); }

}  // namespace

std::optional<std::string_view> overload_stem(std::string_view name) {
  const std::size_t p = name.find("__");
  if (p == std::string_view::npos) return std::nullopt;
  const std::size_t q = p + 2;
  std::size_t digits = 0;
  std::uint64_t value = 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  while (q + digits < name.size() && name[q + digits] >= '0' && name[q + digits] <= '9') {
    const std::uint64_t d = static_cast<std::uint64_t>(name[q + digits] - '0');
    if (value > (kMax - d) / 10) return std::nullopt;  // the run does not fit 64 bits
    value = value * 10 + d;
    ++digits;
  }
  // The class name's length and its digits, checked: a huge run must not wrap round to a
  // place inside the name that happens to hold an F.
  std::uint64_t length = 0;
  if (digits > 0) {
    if (value > kMax - digits) return std::nullopt;
    length = digits + value;
  }
  if (length >= name.size() - q) return std::nullopt;
  const std::size_t at = q + static_cast<std::size_t>(length);
  if (name[at] != 'F') return std::nullopt;
  return name.substr(0, at + 1);
}

std::uint32_t overload_pass(std::uint8_t volume, std::vector<CarriedSymbol>& list) {
  // 1. Groups of one section and stem; the walk order of the groups changes nothing, as
  // every entry is in one group at most.
  std::map<std::pair<std::string_view, std::string_view>, std::vector<std::size_t>> groups;
  for (std::size_t k = 0; k < list.size(); ++k) {
    if (list[k].type != "FUNC") continue;
    if (auto stem = overload_stem(list[k].name)) groups[{list[k].section, *stem}].push_back(k);
  }
  // 2. Pairs of one void and one other whose bodies read the first argument the wrong
  // way round.
  std::vector<std::pair<std::size_t, std::size_t>> swaps;
  for (const auto& [key, members] : groups) {
    if (members.size() != 2) continue;
    const CarriedSymbol& t = list[members[0]];
    const CarriedSymbol& u = list[members[1]];
    const bool ft = void_name(t.name), fu = void_name(u.name);
    if (ft == fu) continue;
    const std::string_view section = key.first;
    auto code = xfer::program_code(volume, is_overlay(section) ? std::optional(section) : std::nullopt);
    // a0 for a plain function, a1 for a member, whose a0 is the object.
    const std::uint32_t mask = key.second.size() >= 3 && key.second.ends_with("__F") ? register_bit(4) : register_bit(5);
    auto rt = reads_before_write(*code, mask, t.va, t.size);
    auto ru = reads_before_write(*code, mask, u.va, u.size);
    if (!rt || !ru) continue;
    if (*rt != ft) continue;  // t's body agrees with its name
    if (*ru == *rt) continue;
    swaps.emplace_back(members[0], members[1]);
  }
  // 3. The swaps, in place.
  for (const auto& [t, u] : swaps) {
    std::swap(list[t].name, list[u].name);
    list[t].how = list[u].how = "overload";
  }
  return static_cast<std::uint32_t>(swaps.size());
}

}  // namespace tovel::syms
