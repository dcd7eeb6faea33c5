#include "frame_seams.h"

namespace tovel::world::frame_seam {

// Until the talk step is built no target is ever offered, so the lookup changes nothing.
void talk_lookup(WorldState&, std::uint32_t, std::uint8_t, Cast&) {}

// Until world combat's entry step is built an area starts with no encounters, so the
// entry step has nothing to set up.
void area_entry_step(WorldState&, const FrameInput&, Cast&) {}

FxSnapshotPart effect_snapshot(const WorldState& world) { return world.fx->snapshot_part().value_or(FxSnapshotPart{}); }

}  // namespace tovel::world::frame_seam
