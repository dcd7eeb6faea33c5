#include "tovel/world/dungeon/gates.h"

#include <fmt/core.h>

#include "tovel/data/fatal.h"

namespace tovel::dungeon {

std::vector<std::uint8_t> gate_flags(std::optional<Rng>& rng, std::span<const MarkerItem> items, bool active,
                                     std::span<const std::uint64_t> gates, std::int32_t floor, std::int32_t room) {
  std::vector<std::uint8_t> flags;
  flags.reserve(gates.size());
  for (const std::uint64_t gate : gates) {
    if (gate > 7) fatal(fmt::format("a room's gate {} is past its eight gates", gate));
    // The gate rule is the one the markers follow: a gate kind is a marker's point kind.
    flags.push_back(point_present(rng, items, active, marker_point_kind(gate), floor, room) ? 1 : 0);
  }
  return flags;
}

}  // namespace tovel::dungeon
