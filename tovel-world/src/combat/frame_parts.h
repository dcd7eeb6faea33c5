#pragma once
// What the frame steps share: the world's view of the frame, the foes' AI settings the
// note handler re-thinks with, the bounds check of a slot and the hand-over of the
// queue's new entries.
#include "tovel/world/combat/cx.h"
#include "tovel/world/combat/frame.h"

namespace tovel::world::frame_parts {

// The bridges' view with the frame's context, the area's hit meshes and its wrap box.
WorldView frame_view(WorldState& world, const CombatContext& context);
// A slot past the scene is a broken invariant of the lists that name it.
void check_in_scene(const CombatState& state, battle::Slot slot);
// An event list shorter than the index the character step kept is a broken invariant.
void check_event_index(const CombatState& state, std::size_t index);
// The wrap box as four words, for the effect host's view.
std::array<std::uint32_t, 4> box_words(const battle::FieldBounds& box);
// A hand-over: dust over the queue's entries from the handed-over mark, then, with a
// player, the weapons; the view shows the host those entries. Once the host has seen
// them, `end_hand_over` moves the mark to the queue's end.
CombatView begin_hand_over(WorldState& world, const CombatContext& context);
// The host's view of the frame without any events.
CombatView quiet_view(const WorldState& world, const CombatContext& context);
void end_hand_over(CombatState& state);

}  // namespace tovel::world::frame_parts
