#pragma once
// The fight's neighbours as the game runs them: each member's control is the battle's
// member frame over party motion's wrappers, the ride is world combat's own ride step,
// and the player's battle control (`coryl::step`) steers him, asks the party AI's
// decision while it drives him, and hands its notes to the world through the player's
// binding.
#include "tovel/battle/coryl_frame.h"
#include "tovel/battle/fellow_frame.h"
#include "tovel/battle/party_ai/queries.h"
#include "tovel/world/combat/fight_hooks.h"
#include "tovel/world/combat/ride_step.h"

namespace tovel::world {

// A member's report as the note handler reads it, on the one record the player's notes
// use too: its kind and battle note kept, its value and code as the two values, its
// position and facing as the two points. The slot it names is the member's own or the
// battle note's subject, both of which the handler knows.
PlayerNote member_report(const battle::fellow::MemberNote& note);

// The party AI's requests while it decides for the player: his act on a target (kind 9
// with a target) is riv everi's engage request, which his own attack, skill or item
// answers in the decision's context; every other request goes to `stage`.
class PlayerEngageWorld final : public battle::AiWorld {
 public:
  PlayerEngageWorld(battle::AiWorld& stage, battle::Slot player) : stage_(&stage), player_(player) {}
  // The decision's context, which the engage request runs in; none until lent.
  void lend(battle::AiCtx& ctx) { ctx_ = &ctx; }

  std::uint32_t request(const battle::StageCommand& c, const battle::FrameInfo& frame) override;
  ps2f::Vec4 wrap_near(const ps2f::Vec4& point) const override { return stage_->wrap_near(point); }
  std::uint32_t chat_request(const battle::StageCommand& c, const battle::FrameInfo& frame) override {
    return stage_->chat_request(c, frame);
  }
  battle::Bytes chara_name(battle::Slot slot) const override { return stage_->chara_name(slot); }
  std::uint32_t skill_flag_count(std::size_t index) const override { return stage_->skill_flag_count(index); }

 private:
  battle::AiWorld* stage_;
  battle::Slot player_;
  battle::AiCtx* ctx_ = nullptr;
};

class PlayFightHooks : public FightHooks {
 public:
  // The field's UI takes the player and gives him back.
  void hold_player(CombatCx& cx, battle::Slot player, bool hold) override;
  void player_frame(CombatCx& cx, battle::Slot player) override;
  // While a ride is active: the player's slot rides, with no input of its own yet, among
  // the objects and circles around it.
  bool ride_step(CombatCx& cx, const RideSurroundings& around) override;
  void ride_end(CombatCx& cx) override;
  std::vector<PlayerNote> member_frame(CombatCx& cx, battle::Slot member) override;

 protected:
  // The player's battle control for a frame: the notes it reports.
  virtual battle::Notes player_control(battle::CorylCx& cx, battle::CorylFrame& frame, battle::Slot player);
  // The choice a member's frame asks for: the party AI's own decision, handed in for the
  // frame's call, unless a script puts another in its place.
  virtual battle::fellow::Decision& member_decision(battle::fellow::Decision& party_ai) { return party_ai; }
  // The field ride's builder and step the fight's ride uses.
  virtual FightRideServices& ride_services() { return field_ride_; }

 private:
  // The player's call with its battle context and frame, the world lent for its length.
  template <class Call>
  void with_player(CombatCx& cx, Call&& call);
  FieldRide field_ride_;
};

}  // namespace tovel::world
