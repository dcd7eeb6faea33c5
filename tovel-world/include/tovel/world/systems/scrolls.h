#pragma once
// The texture scrolls (kind 2): a row of phases cycling through 0 to 1 at their own
// speeds, turned on request into per-object texture offsets that the area's model
// drawing slides the objects' textures by. The phases, the start flag and the two
// swinging values are kept in the area's save. Console floats throughout.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "tovel/world/systems/mod.h"

namespace tovel::desktop {
class QrsFile;
}

namespace tovel::systems {

// One 0.0 phase per speed and each group's object names; a record without scroll
// parameters keeps no phases.
ScrollPhases scrolls_build(const ParamRecord* params);

// A step pass: the swinging values move, the start phase is taken once, the phases
// before the step are kept and every channel wraps on by its speed. Other passes do
// nothing.
void scrolls_step(ScrollPhases& s, std::uint8_t operation);

// Each group's objects found in the model file's names with texture bases there: the
// u byte from the u channel's phase and the v byte from the v channel's (the phases
// before the last step for a delayed group), each counted from the object's own base,
// written over the object's earlier entry. A channel past the phases stops the program.
// The names are looked up once for each model file.
void scrolls_offsets(ScrollPhases& s, const std::shared_ptr<const desktop::QrsFile>& model,
                     std::unordered_map<std::int32_t, std::uint16_t>& out);

// The area's scroll offsets of the frame: the map emptied, then every scrolls system's
// offsets against the model file, in list order (a later system's entry for an object
// replaces an earlier one's). The map keeps its room from frame to frame.
void refresh_scroll_offsets(Systems& systems, const std::shared_ptr<const desktop::QrsFile>& model,
                            ScrollOffsets& out);

// The phases (plain values or pairs by the save mode), the start flag and the swinging
// values into the save, and back; a restore also takes the restored phases as the ones
// before the last step.
void scrolls_save(const ScrollPhases& s, const SaveTarget& target);
void scrolls_restore(ScrollPhases& s, const RestoreSource& source);

}  // namespace tovel::systems
