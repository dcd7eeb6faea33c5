#include "tovel/world/systems/walker_pick.h"

#include <algorithm>
#include <cstdlib>

#include "tovel/data/mt19937.h"

namespace tovel::systems {

std::optional<std::size_t> next_free_walker_slot(std::span<const std::uint8_t> taken, std::size_t n,
                                                 std::size_t range) {
  range = std::min(range, taken.size());
  if (range == 0) return std::nullopt;
  // One look at each slot of the range: a full range ends the search instead of turning
  // round it for ever.
  for (std::size_t k = 0; k < range; ++k) {
    const std::size_t slot = (n + k) % range;
    if (taken[slot] == 0) return slot;
  }
  return std::nullopt;
}

WalkerList pick_walkers(std::int64_t shown, const WalkerCandidates& candidates, Rand& random) {
  WalkerList out;
  out.fill(-1);
  const std::int64_t picks = std::clamp<std::int64_t>(std::int64_t{kWalkerSlots} - shown - candidates.extra, 0,
                                                      std::int64_t{kWalkerSlots});
  const std::size_t pool = kGenericWalkers + candidates.list.size();
  std::vector<std::uint8_t> taken(pool, 0);
  for (std::size_t i = 0; i < candidates.list.size(); ++i)
    if (candidates.list[i].available == 0) taken[kGenericWalkers + i] = 1;

  for (std::size_t k = 0; k < static_cast<std::size_t>(picks); ++k) {
    // The first picks keep to the generic characters, wrapping inside them too, so that
    // a taken last generic slot never hands its turn to a candidate.
    const std::size_t range = k < kGenericOnlyPicks ? kGenericWalkers : pool;
    const auto v = static_cast<std::int64_t>(static_cast<std::int32_t>(random.next_u32()));
    const auto n = static_cast<std::size_t>(std::abs(v % static_cast<std::int64_t>(range)));
    const std::optional<std::size_t> slot = next_free_walker_slot(taken, n, range);
    if (!slot) break;
    taken[*slot] = 1;
    out[k] = *slot < kGenericWalkers ? static_cast<std::int16_t>(kFirstGenericWalker + static_cast<std::int16_t>(*slot))
                                     : candidates.list[*slot - kGenericWalkers].id;
  }
  return out;
}

}  // namespace tovel::systems
