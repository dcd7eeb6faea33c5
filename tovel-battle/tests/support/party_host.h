#pragma once
// The party's side of a headless fight against `FoeBattle`'s foes: riv everi's answers to
// the party AI, the members' AI records, and one frame of the AI deciding and walking the
// members it runs.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "foe_battle.h"
#include "party_kit.h"
#include "tovel/battle/flow.h"
#include "tovel/battle/follow/modes.h"
#include "tovel/battle/party_ai/member_cx.h"
#include "tovel/battle/party_ai/orders.h"
#include "tovel/battle/party_ai/queries.h"
#include "tovel/data/lcg64.h"

namespace tovel::battle::testkit {

// Riv everi as the party's fight needs it: a start (kind 0, or the player's act, kind 9,
// unless `engage` takes it) goes through the action flow, whose plain attack swings on
// its motion and lands its blow on the clip's hit frame; the follow requests (kinds 2 to
// 5: chase, face, keep the place by the leader, make way) run the follow modes as party
// motion runs them, which set the member's heading and follow flags for its motion; an
// item's use (kind 1) is handed to `use`; rays meet nothing; the rest answers 0.
class PartyHost final : public AiWorld {
 public:
  // A plain attack's swing: its hit on frame 10 of its clip, which ends on frame 30.
  static constexpr std::int16_t kHitFrame = 10;
  static constexpr std::int16_t kSwingFrames = 30;

  // The motion record of the fight's party: the distance members keep from the leader and
  // the angle each party place stands off by.
  static constexpr std::uint32_t kFollowDistance = 0x43160000u;  // 150.0
  static constexpr std::array<std::int16_t, 4> kFormation{0, 0x2000, -0x2000, 0};

  PartyHost(FoeBattle& battle, PartyAi& party_ai, const Party& party)
      : battle_(&battle), party_ai_(&party_ai), party_(&party) {}
  std::uint32_t request(const StageCommand& c, const FrameInfo&) override;
  ps2f::Vec4 wrap_near(const ps2f::Vec4& point) const override { return point; }
  std::uint32_t chat_request(const StageCommand& c, const FrameInfo& f) override { return request(c, f); }
  Bytes chara_name(Slot) const override { return {}; }
  // The skill started for the actor on the target (skill 0 ends its plain attack).
  void start(Slot actor, std::optional<Slot> target, std::int32_t skill);
  // A frame of every running action, its notes handed to the foes' motion; finished
  // actions leave the flow.
  void run_actions();

  Flow flow;
  // Plain attacks started, and the skills other than the plain attack.
  std::uint32_t blows = 0, skills = 0;
  // The player's act on a target (kind 9) and a plain start or stop for him (kind 0 on
  // slot 0), when set; riv everi's own start otherwise.
  std::function<std::uint32_t(const StageCommand&)> player;
  // An item used by the actor on the target, when set.
  std::function<void(const StageCommand&)> use;
  // The blocked ways the follow modes handed the member's own motion (none while the
  // control kind is 0, as in play).
  std::uint32_t handed_over = 0;

 private:
  // The member's own motion as the follow modes see it: it takes no blocked way over.
  class OwnMotion final : public follow::MemberMotion {
   public:
    explicit OwnMotion(std::uint32_t& handed) : handed_(&handed) {}
    std::int32_t request(const follow::MemberRequest&, Scene&, PartyAi&, std::int32_t, std::int32_t) override {
      ++*handed_;
      return 0;
    }

   private:
    std::uint32_t* handed_;
  };

  std::uint32_t run_follow(const StageCommand& c);

  FoeBattle* battle_;
  PartyAi* party_ai_;
  const Party* party_;
  OwnMotion own_{handed_over};
};

// The party AI's request logic as the fight answers it: a skill a member is asked to use
// (by another member or by its own request, through its inbox) starts at once through
// riv everi's kind-0 request.
class StartingLogic final : public party_ai::RequestLogic {
 public:
  std::int32_t use_skill(AiCtx& ctx, Slot key, std::int32_t skill, std::optional<Slot> target) override;
  std::int32_t skill_request(AiCtx& ctx, Slot key, std::int32_t skill, std::optional<Slot> target) override {
    return use_skill(ctx, key, skill, target);
  }
};

// The party of the fight: slot 0 leads (the player), 1 and 2 attack for themselves; every
// one has an AI record of its own row (a target within 1500.0, engaged within
// `engage_range`, a swing's reach of 150.0, a chase that starts past 120.0 and stops
// within 100.0) registered on the board.
struct PartySide {
  PartySide(FoeBattle& battle, std::uint32_t seed, float engage_range = 400.0f);
  PartySide(const PartySide&) = delete;
  PartySide& operator=(const PartySide&) = delete;

  // One frame of the party AI for the members from `first` on: the board's step, each
  // decision (whose follow requests set the member's heading and follow flags), with
  // `support` each standing member's support turn under the permit its control gives
  // it, then each member's motion along its follow record; a reviving member gets up
  // after 78 frames, as its own motion plays its return.
  void decide(Slot first);
  // The frame's running actions.
  void act() { host.run_actions(); }
  // The decision for one member outside the frame's round, leaving the move to the
  // member's own step.
  void decide_one(Slot member);
  // The hash with the members' modes and targets folded into its actions' part; the
  // modes seen gain each member's.
  BattleHash hash(std::uint32_t& modes_seen) const;

  FoeBattle& battle;
  PartyAi party_ai;
  SaveData save = SaveData::zeroed();
  Party party{{Slot{0}, Slot{1}, Slot{2}}, {0, 1, 2}, 3};
  AreaInfo area;
  PartyHost host{battle, party_ai, party};
  Lcg64 random;
  std::vector<Slot> seen;
  party_ai::PartyOrders orders;
  RecordingMemberWorld mover{1, {}};
  AiCtx ctx;
  StartingLogic logic;
  bool support = false;
  std::array<std::int16_t, FoeBattle::kParty> reviving{};
  std::uint32_t revived = 0;

 private:
  // A member that is not standing has its follow flags down: only its own motion's
  // return gets it up again.
  void stop_if_down(Slot member);
};

}  // namespace tovel::battle::testkit
