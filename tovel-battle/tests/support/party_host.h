#pragma once
// The party's side of a headless fight against `FoeBattle`'s foes: riv everi's answers to
// the party AI, the members' AI records, and one frame of the AI deciding and walking the
// members it runs.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "foe_battle.h"
#include "party_kit.h"
#include "tovel/battle/party_ai/orders.h"
#include "tovel/battle/party_ai/queries.h"
#include "tovel/data/lcg64.h"

namespace tovel::battle::testkit {

// Riv everi as the party's fight needs it: a start of the plain attack (or the player's
// act, unless `engage` takes it) lands its blow on the target at once and keeps the
// attacker swinging; a walk up to a target or back to the leader is noted for the
// motion; a stop ends the actor's swing; an item's use (kind 1) is handed to `use`; rays meet
// nothing; the rest answers 0.
class PartyHost final : public AiWorld {
 public:
  // A plain attack's blow and how long its swing keeps the member busy.
  static constexpr std::int16_t kBlow = 90;
  static constexpr std::int16_t kSwingFrames = 30;

  explicit PartyHost(FoeBattle& battle) : battle_(&battle) {}
  std::uint32_t request(const StageCommand& c, const FrameInfo&) override;
  ps2f::Vec4 wrap_near(const ps2f::Vec4& point) const override { return point; }
  std::uint32_t chat_request(const StageCommand& c, const FrameInfo& f) override { return request(c, f); }
  Bytes chara_name(Slot) const override { return {}; }
  // The blow of a plain attack by the actor on the target, when the target stands.
  void strike(Slot actor, Slot target);

  std::map<Slot, Slot> walk_to;
  std::array<std::int16_t, FoeBattle::kParty> swinging{};
  std::uint32_t blows = 0;
  // The player's act on a target (kind 9) and a plain start or stop for him (kind 0 on
  // slot 0), when set; riv everi's own strike otherwise.
  std::function<std::uint32_t(const StageCommand&)> player;
  // An item used by the actor on the target, when set.
  std::function<void(const StageCommand&)> use;

 private:
  FoeBattle* battle_;
};

// The party of the fight: slot 0 leads (the player), 1 and 2 attack for themselves; every
// one has an AI record of its own row (a target within 1500.0, engaged within 400.0, a
// swing's reach of 150.0) registered on the board.
struct PartySide {
  PartySide(FoeBattle& battle, std::uint32_t seed);
  PartySide(const PartySide&) = delete;
  PartySide& operator=(const PartySide&) = delete;

  // One frame of the party AI for the members from `first` on: the board's step, each
  // decision, then the walk it asked for and the swing's countdown.
  void decide(Slot first);
  // The hash with the members' modes and targets folded into its actions' part; the
  // modes seen gain each member's.
  BattleHash hash(std::uint32_t& modes_seen) const;

  FoeBattle& battle;
  PartyAi party_ai;
  SaveData save = SaveData::zeroed();
  Party party{{Slot{0}, Slot{1}, Slot{2}}, {0, 1, 2}, 3};
  AreaInfo area;
  PartyHost host;
  Lcg64 random;
  std::vector<Slot> seen;
  party_ai::PartyOrders orders;
  RecordingMemberWorld mover{1, {}};
  AiCtx ctx;
};

}  // namespace tovel::battle::testkit
