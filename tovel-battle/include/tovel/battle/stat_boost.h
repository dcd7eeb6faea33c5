#pragma once
// The stat-boost items (category 12): each raises, and one lowers, a base value, the
// maximum HP or the maximum SP of whoever it is used on, and names the line the item's
// message shows with the amount it shows.
#include <cstdint>

#include "tovel/battle/param.h"
#include "tovel/battle/scene.h"

namespace tovel::battle {

// The message's text line and the amount it shows; (0, 0) for an id with no row.
struct StatChange {
  std::int32_t line = 0;
  std::int32_t shown = 0;
  bool operator==(const StatChange&) const = default;
};

// Row `id` (0 to 33) applied to a party member's record outside battle; a larger id
// changes nothing. With `cap` (every volume after the first) the maxima stop at 9999 and
// 999; the first volume lets them grow past.
StatChange stat_boost_item(Param& record, std::uint32_t id, bool cap);

// The same row used in battle on a slot: a member's record changes and, for the maxima,
// the slot's own HP or SP goes up with it (never past 9999 and 999, even where the first
// volume lets the record's maximum grow past). A foe's base values change in its shared
// block, brought home from a boss part's owner for the change (a block lent out at that
// moment stops the program); the block keeps no maxima, so for those only the foe's own
// HP or SP changes, as an inline slot's does.
StatChange apply_stat_boost(Scene& scene, Slot slot, std::uint32_t id, bool cap);

}  // namespace tovel::battle
