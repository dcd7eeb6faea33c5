#pragma once
// A fight frame by frame. World core's update runs four combat steps a frame: the first
// runs the scripted party run a cut-in scene left; the character step moves the player,
// the members, the woken foes and the entry chains and carries out what they report; the
// action step runs the boss frame, the tints, experience, the weapons in hand, the
// condition looks and the running actions; the late step hands the rest of the frame's
// events to the effect host. Around them sit the note handler, which turns battle notes
// into delayed statuses, looks, re-thinks, chat and events, and the small operations
// world core calls between the steps.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "tovel/battle/drain.h"
#include "tovel/battle/enemy_ai/motion_ai.h"
#include "tovel/battle/entry_cx.h"
#include "tovel/battle/flow.h"
#include "tovel/battle/note.h"
#include "tovel/battle/scene.h"
#include "tovel/data/savedata.h"
#include "tovel/world/area.h"
#include "tovel/world/combat/status.h"
#include "tovel/world/frame_ops.h"
#include "tovel/world/fx.h"

namespace tovel::hit {
class HitSet;
}  // namespace tovel::hit

namespace tovel::world {

class CombatCx;
class WorldState;
struct CombatContext;
struct CombatState;

// The frame steps, in the order world core runs them.
void combat_step_events(WorldState& world, AreaCommon& area, const Bounds& bounds);
FrameResult combat_step_characters(WorldState& world, const CombatContext& context);
void combat_step_actions(WorldState& world, const CombatContext& context, EffectHostView& host,
                         const FrameResult& result);
void combat_step_late(WorldState& world, const CombatContext& context, EffectHostView& host);

// One battle note carried out: a chat-worthy one waits for party chat and goes out as a
// tag-6 event; the world's own kinds are applied; kinds 8 (a delayed status), 9 and 24
// (the slot's look refreshed or cleared) and 33 (the foe thinks again) naming a slot are
// handled here; anything else goes out as a tag-6 event.
void handle_note(CombatCx& cx, const battle::BattleNote& note, const battle::enemy_ai::AiSettings& ai);
// The note handler behind the calls outside the frame steps (status conditions, the
// party's parameters): each note carried out with the context and the foes' AI settings
// it was lent.
class HandledNotes final : public WorldNotes {
 public:
  HandledNotes(CombatCx& cx, const battle::enemy_ai::AiSettings& ai) : cx_(&cx), ai_(&ai) {}
  void handle(const battle::BattleNote& note, const Bounds& box, std::uint8_t flag) override;

 private:
  CombatCx* cx_;
  const battle::enemy_ai::AiSettings* ai_;
};
// The note handler for one call outside the frame steps, over the world's own view: the
// save image, the place and a free party.
void with_world_notes(WorldState& world, const std::function<void(WorldNotes&)>& call);
// The world's handling of note kinds 21, 22, 23, 30, 31 and 35; whether it handled it.
bool apply_world_note(CombatCx& cx, const battle::BattleNote& note);
// The party AI hears of a note: a hit raises the member's thresholds, a chat-worthy one
// asks the member it names for a line.
void note_to_party(CombatCx& cx, const battle::BattleNote& note, std::uint64_t extra);
// The notes waiting in the combat state go to the party AI, the members' follow records
// refreshed before and written back after.
void drain_waiting_notes(CombatCx& cx);
// Party chat over the collected chat-worthy notes: the lines the members have to say go
// out as tag-7 events. False when no note was waiting.
bool chat_over_notes(CombatCx& cx);

// An entry event of the chains' frame carried out by its kind (the slot-keyed maps, the
// member records and their snapshots, the party AI's messages), a placing kind by the
// body it names; whether it goes on to the effect host as a tag-3 event.
bool apply_entry_event(CombatCx& cx, const battle::EntryEvent& event, const battle::EntryBody& body);

// The id of every slot's current action, in slot order; the second form refills a list
// it is handed.
std::vector<std::uint32_t> current_actions(const CombatState& state);
void current_actions(const CombatState& state, std::vector<std::uint32_t>& out);
// The members' parameters as the save image holds them, where they changed there.
void refresh_member_params(CombatState& state, const SaveData& save);
// A running action's frame as events, in this order: a tag-8 event for each slot it hit,
// a tag-6 event (sub-kind 17, about no slot) for each point an effect starts at, a tag-11
// event for each cue, and one tag-14 event carrying the extra list when the flow returned
// one or set its extra flag. The slots that resisted the skill join the extra list and a
// landed heal sets its flag; the extra list is moved out of `out`.
void queue_action_frame(std::vector<CombatEvent>& events, const battle::Action& action, battle::FlowFrameOut& out);
// The tint of the slot's member record anew from the tint query over the slot's state,
// look and flash with the tint flag; a boss's override stands in for a slot the query
// left untinted. A slot without a record has no tint to change.
void refresh_member_tint(CombatState& state, battle::Slot slot, std::uint8_t flag);
// The slot's condition look chosen anew; a change goes out as a tag-10 event.
void refresh_condition_look(CombatState& state, battle::Slot slot);
// What a look's change code does: 1 and 2 (the look ended) drop the slot from the looks,
// 3 and 4 (a look set) keep `look` for it, and either goes out as a tag-10 event; any
// other code changes nothing.
void apply_look_change(CombatState& state, battle::Slot slot, int code, std::int32_t look);
// Starts the actor's action from the world (the target's presence, the target, the
// skill) and queues its start events; the action's index, none when nothing started.
std::optional<std::size_t> start_world_action(CombatState& state, battle::Slot actor, std::optional<battle::Slot> target,
                                              std::int32_t skill);
// Starts the action of a start its caller prepared (an item's skill, a command's start)
// and queues its start events; the action's index in the flow.
std::size_t start_prepared_action(CombatState& state, battle::Slot actor, std::optional<battle::Slot> target,
                                  const battle::StartRequest& request);
// Takes a character out of the fight: delisted, its hit volume gone, its pairs and its
// member record dropped.
void leave_combat(CombatState& state, battle::Slot slot, hit::HitSet* hits);

// A ring of 16 marks, newest at the head.
struct MarkRing {
  std::array<std::uint16_t, 16> marks{};
  std::uint8_t head = 0, tail = 0;
  std::uint8_t overrun = 0;
  std::uint16_t count = 0;
  std::uint8_t full = 0;
  friend bool operator==(const MarkRing&, const MarkRing&) = default;
};
// Pushes the mark 6 at a new head, the tail giving way when the ring is full.
void push_mark(MarkRing& ring);

// One tick of the erosion on the player, then a tag-18 event; nothing without a player.
void combat_erosion_tick(WorldState& world, std::int32_t value);
// The drain's side effect on the player, the request world core left taken: a request
// with bit 0 set draws its two stored values first. Each entry of what it did goes out as
// a tag-17 event; without a player it does nothing and gives an empty result.
battle::SideEffect combat_drain_step(WorldState& world, SaveData& save);

// Hands the queue's entries from the handed-over mark on to dust, the weapons and the
// effect host's phase, then moves the mark to the queue's end.
void flush_combat_events(WorldState& world, const CombatContext& context, EffectHostView& host, CombatPhase phase);

}  // namespace tovel::world
