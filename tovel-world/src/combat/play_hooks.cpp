// The fight's neighbours as the game runs them.
#include "tovel/world/combat/play_hooks.h"

#include <optional>
#include <utility>

#include "tovel/world/combat/chat_bridge.h"
#include "tovel/world/combat/coryl_world.h"
#include "tovel/world/combat/member_step.h"
#include "tovel/world/combat/motion.h"
#include "tovel/world/combat/party_decision.h"

namespace tovel::world {
namespace {

// The frame's context lent to a cell for the length of one control's call: the world
// bindings and the wrappers borrow it from there, each for one operation, and it comes
// back with whatever the call left in its lists. No borrow is held while `call` runs.
template <class Call>
decltype(auto) in_cell(CombatCx& cx, Call&& call) {
  motion::Cell cell(std::move(cx));
  struct GiveBack {
    motion::Cell& cell;
    CombatCx& cx;
    ~GiveBack() { cx = std::move(*cell.borrow_mut()); }
  } give_back{cell, cx};
  return std::forward<Call>(call)(cell);
}

// The parts the wrappers hold: the AI moves are handed the length of the (id, slot) list.
motion::MotionParts parts_of(CombatState& state, motion::Cell& cell, motion::StepRecord& step) {
  return motion::MotionParts::of(state, cell, step, static_cast<std::uint32_t>(state.pairs.size()));
}

}  // namespace

PlayerNote member_report(const battle::fellow::MemberNote& note) {
  return PlayerNote{.kind = note.kind,
                    .note = note.note,
                    .values = {static_cast<std::uint32_t>(note.value), static_cast<std::uint32_t>(note.code)},
                    .points = {note.position, note.facing}};
}

battle::Notes PlayFightHooks::player_control(battle::CorylCx& cx, battle::CorylFrame& frame, battle::Slot player) {
  return battle::coryl::step(cx, frame, player);
}

template <class Call>
void PlayFightHooks::with_player(CombatCx& cx, Call&& call) {
  CombatState& state = *cx.state;
  if (!state.shared) return;
  const std::shared_ptr<const combat::CombatSetup> shared = state.shared;
  state.player_input.bounds = cx.bounds;
  // A fight is on while a foe is listed: the ready stand rather than the relaxed one.
  const battle::CombatStatus status{.idle_hold = 0, .fighting = state.scene.members_of(0xE0) ? 1 : 0, .phase = 0};
  in_cell(cx, [&](motion::Cell& cell) {
    motion::StepRecord step;
    CorylWorld host(parts_of(state, cell, step));
    battle::CorylCx coryl{shared->tables, shared->player_motions, state.scene, state.party, state.party_ai,
                          state.world_random, host};
    battle::CorylFrame frame{state.player_input, status, state.player_view};
    call(coryl, frame);
  });
}

void PlayFightHooks::hold_player(CombatCx& cx, battle::Slot player, bool hold) {
  with_player(cx, [&](battle::CorylCx& coryl, battle::CorylFrame& frame) {
    if (hold) battle::coryl::enter_act(coryl, frame, player, std::nullopt);
    else battle::coryl::leave_act(coryl.scene, coryl.party_ai, player);
  });
}

void PlayFightHooks::player_frame(CombatCx& cx, battle::Slot player) {
  with_player(cx, [&](battle::CorylCx& coryl, battle::CorylFrame& frame) {
    battle::coryl::handle_notes(coryl, player, player_control(coryl, frame, player));
  });
}

bool PlayFightHooks::ride_step(CombatCx& cx, const RideSurroundings& around) {
  CombatState& state = *cx.state;
  if (state.ride.active == 0 || !state.player_slot) return false;
  return world::ride_step(state, cx, *state.player_slot, state.world_random, RideInput{},
                          static_cast<std::uint32_t>(cx.town_kind), ride_services(), around);
}

void PlayFightHooks::ride_end(CombatCx& cx) {
  CombatState& state = *cx.state;
  if (state.player_slot) world::ride_end(state, cx, *state.player_slot);
}

std::vector<PlayerNote> PlayFightHooks::member_frame(CombatCx& cx, battle::Slot member) {
  CombatState& state = *cx.state;
  std::vector<PlayerNote> out;
  if (!state.shared) return out;
  // The list the character step read goes with the member's call and comes back after it.
  std::vector<std::uint32_t> actions = std::exchange(cx.current_actions, {});
  const battle::fellow::MemberNotes notes = in_cell(cx, [&](motion::Cell& cell) {
    motion::StepRecord step;
    motion::BorrowedMemberWorld world(cell);
    BorrowedStage own(cell);
    motion::PartyMotion stage(parts_of(state, cell, step), own);
    // The party AI's events go to riv everi's own handler, not through party motion; what
    // it reads of the area is taken under a borrow of its own.
    battle::AreaInfo area;
    std::optional<SaveData> scratch;
    SaveData* save = nullptr;
    {
      auto borrowed = cell.borrow_mut();
      area = area_info(*borrowed, 0);
      save = &save_of(*borrowed, scratch);
    }
    StageAiWorld events(own);
    PartyDecision party_ai(state, area, *save, events);
    // The world keeps no switch record of its own yet: all three read 0.
    return step_member(state, world, stage, member,
                       MemberStepFrame{.frame = battle::FrameInfo::defaults(), .actions = actions},
                       &member_decision(party_ai));
  });
  cx.current_actions = std::move(actions);
  out.reserve(notes.size());
  for (const battle::fellow::MemberNote& n : notes) out.push_back(member_report(n));
  return out;
}

}  // namespace tovel::world
