// The fight's neighbours as the game runs them.
#include "tovel/world/combat/play_hooks.h"

#include <optional>
#include <utility>
#include <vector>

#include "tovel/battle/party.h"
#include "tovel/battle/party_ai/action.h"
#include "tovel/battle/party_ai/decide.h"
#include "tovel/world/combat/chat_bridge.h"
#include "tovel/world/combat/coryl_world.h"
#include "tovel/world/combat/cx.h"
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

// `party_ai::decide` for the player while it drives him, under the fight's standing
// orders, with the area and save image read before his step and the foes of chain 0 as
// those the party sees.
class PlayerPartyDecision final : public battle::coryl::Decision {
 public:
  PlayerPartyDecision(CombatState& state, const battle::AreaInfo& area, SaveData& save)
      : state_(&state), area_(&area), save_(&save), seen_(battle::party_chain(state.entry_chains, 0)) {}

  void decide(battle::CorylCx& cx, battle::Slot slot) override {
    StageAiWorld stage(cx.host);
    PlayerEngageWorld world(stage, slot);
    battle::AiCtx ctx{cx.tables, cx.scene, cx.party, *save_, cx.party_ai, *area_, seen_, cx.random, world};
    world.lend(ctx);
    // As for a member, the answer only says whether the host turned or stepped him.
    (void)battle::party_ai::decide(ctx, state_->orders, slot);
  }

 private:
  CombatState* state_;
  const battle::AreaInfo* area_;
  SaveData* save_;
  std::vector<battle::Slot> seen_;
};

}  // namespace

std::uint32_t PlayerEngageWorld::request(const battle::StageCommand& c, const battle::FrameInfo& frame) {
  if (c.kind == battle::party_ai::kPlayerActs && c.slot == player_ && c.words[0] == 1 && ctx_ != nullptr) {
    return battle::coryl::engage(*ctx_, c.slot, static_cast<battle::Slot>(c.words[1]));
  }
  return stage_->request(c, frame);
}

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
    call(cell, coryl, frame);
  });
}

void PlayFightHooks::hold_player(CombatCx& cx, battle::Slot player, bool hold) {
  with_player(cx, [&](motion::Cell&, battle::CorylCx& coryl, battle::CorylFrame& frame) {
    if (hold) battle::coryl::enter_act(coryl, frame, player, std::nullopt);
    else battle::coryl::leave_act(coryl.scene, coryl.party_ai, player);
  });
}

void PlayFightHooks::player_frame(CombatCx& cx, battle::Slot player) {
  CombatState& state = *cx.state;
  with_player(cx, [&](motion::Cell& cell, battle::CorylCx& coryl, battle::CorylFrame& frame) {
    // While the party AI drives him his step asks its decision, over what the area says
    // of itself and the save image, read under a borrow of their own first.
    std::optional<PlayerPartyDecision> decision;
    battle::AreaInfo area;
    std::optional<SaveData> scratch;
    if (battle::coryl::is_auto(state.party_ai, player)) {
      SaveData* save = nullptr;
      {
        auto borrowed = cell.borrow_mut();
        area = area_info(*borrowed, 0);
        save = &save_of(*borrowed, scratch);
      }
      coryl.decision = &decision.emplace(state, area, *save);
    }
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
    // The party AI's events go to the member's stage: party motion carries out its follow
    // modes, route steps and registration, and hands the rest to riv everi's own handler.
    // What it reads of the area is taken under a borrow of its own.
    battle::AreaInfo area;
    std::optional<SaveData> scratch;
    SaveData* save = nullptr;
    {
      auto borrowed = cell.borrow_mut();
      area = area_info(*borrowed, 0);
      save = &save_of(*borrowed, scratch);
    }
    StageAiWorld events(stage);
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
