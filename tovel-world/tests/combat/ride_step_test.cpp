#include "tovel/world/combat/ride_step.h"

#include <bit>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hit_fixtures.h"
#include "tovel/battle/battle_world.h"
#include "tovel/data/lcg64.h"
#include "tovel/world/combat/cx.h"
#include "tovel/world/hit.h"

namespace tovel::world {
namespace ride_step_test {

using hit::testing::pt;
using hit::testing::set_of;

constexpr battle::Slot kPlayer = 0, kRider = 1;

// Writes down what it is asked and answers what the test set.
class RecordingFightRide final : public FightRideServices {
 public:
  std::optional<RideRecord> build(const RideMount& from, CombatCx&, Rand&) override {
    log.push_back(from.member ? "build with member" : "build");
    built_at = from.position;
    return record;
  }
  RideStepOut step(RideRecord&, CombatCx&, const RideStepIn& in, Rand&) override {
    log.push_back("step");
    seen = in;
    return out;
  }
  std::optional<RideRecord> record = RideRecord{};
  RideStepOut out;
  RideStepIn seen;
  ps2f::Vec4 built_at;
  std::vector<std::string> log;
};

// The player in slot 0 and the rider in slot 1, both party characters of the pairs.
struct Ride {
  CombatState combat = CombatState::make(std::make_shared<combat::CombatSetup>(), 3);
  hit::HitSet hits = set_of({});
  std::unique_ptr<CombatCx> cx;
  Lcg64 random{9};
  RecordingFightRide services;

  Ride() {
    for (int i = 0; i < 2; ++i) combat.scene.push(battle::Chara::new_member(battle::Param{}), 0);
    combat.player_slot = kPlayer;
    combat.pairs = {{0, kPlayer}, {3, kRider}};
    combat.scene.at(kRider).pos = pt(10, 20, 0);
    WorldView view;
    view.hits = &hits;
    cx = std::make_unique<CombatCx>(CombatCx::make(combat, view, false));
  }
  bool step(std::uint32_t area_kind) { return ride_step(combat, *cx, kRider, random, {}, area_kind, services); }
};

TEST(RideStep, TheRideEndsOnlyInAKindZeroAreaPastThirtyFramesWithItsTargetsBit) {
  struct Case {
    const char* name;
    std::uint32_t area_kind;
    std::uint32_t frames;
    std::uint8_t ready;
    std::uint32_t mode;
    bool ended;
  } const kCases[] = {
      {"31 frames, ready, mode bit: ends", 0, 31, 1, 1, true},
      {"30 frames do not end it yet", 0, 30, 1, 1, false},
      {"an area of kind 1 never ends it", 1, 5000, 1, 1, false},
      {"not ready", 0, 31, 0, 1, false},
      {"the target's mode without bit 0", 0, 31, 1, 2, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Ride r;
    r.combat.ride.frames = c.frames;
    r.combat.ride.ready = c.ready;
    r.combat.ride.target = RideTarget{pt(1, 2, 3), c.mode};
    EXPECT_EQ(r.step(c.area_kind), c.ended);
    EXPECT_TRUE(r.services.log.empty());
  }
}

TEST(RideStep, AStepMovesTheRiderUnlessItsResultIsTwo) {
  struct Case {
    const char* name;
    std::uint8_t result;
    bool moved;
  } const kCases[] = {
      {"result 1 moves the rider and sets its act bit", 1, true},
      {"result 0 moves it and clears the bit", 0, true},
      {"result 2 leaves position, act bit and follow head", 2, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Ride r;
    r.combat.ride.record.emplace(RideRecord{});
    r.combat.ride.active = 1;
    r.combat.scene.at(kRider).motion_flags = 0x2 | (c.result == 0 ? 1u : 0u);
    battle::FollowAi::entry(r.combat.party_ai, kRider).rot = pt(0, 0, 7);
    r.services.out = {pt(50, 60, 0), pt(0, 0, 9), c.result, 4};
    EXPECT_FALSE(r.step(1));
    EXPECT_EQ(r.services.log, std::vector<std::string>{"step"});
    EXPECT_EQ(r.combat.ride.frames, 1u);
    EXPECT_EQ(r.combat.ride.record->kept, 4);
    const battle::Chara& rider = r.combat.scene.at(kRider);
    EXPECT_EQ(rider.pos, c.moved ? pt(50, 60, 0) : pt(10, 20, 0));
    EXPECT_EQ(rider.motion_flags & 1u, c.moved ? c.result : (c.result == 0 ? 1u : 0u));
    EXPECT_EQ(battle::FollowAi::entry(r.combat.party_ai, kRider).rot, c.moved ? pt(0, 0, 9) : pt(0, 0, 7));
  }
}

TEST(RideStep, APendingMountBecomesTheRideRecordOrNothing) {
  struct Case {
    const char* name;
    bool builds;
    std::uint32_t area_kind;
    std::uint32_t flags;
  } const kCases[] = {
      {"the builder declines: the record is cleared, nothing more", false, 0, 0},
      {"built in a kind-0 area: flag bit 0", true, 0, 1},
      {"built in a kind-1 area", true, 1, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Ride r;
    RideRecord old;
    old.kept = 5;
    r.combat.ride.record.emplace(old);
    r.combat.ride.mount = PendingMount{};
    r.combat.ride.active = 1;
    if (!c.builds) r.services.record.reset();
    EXPECT_FALSE(r.step(c.area_kind));
    EXPECT_FALSE(r.combat.ride.mount.has_value());
    EXPECT_EQ(r.services.built_at, pt(10, 20, 0));
    EXPECT_EQ(r.combat.ride.record.has_value(), c.builds);
    EXPECT_EQ(r.services.log, c.builds ? (std::vector<std::string>{"build", "step"}) : std::vector<std::string>{"build"});
    if (c.builds) {
      EXPECT_EQ(r.combat.ride.record->flags, c.flags);
    }
  }
}

TEST(RideStep, TheEndWithdrawsTheRidesVolumeOnlyInModeOneAndStandsThePlayerUp) {
  for (const std::int32_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    Ride r;
    chara::HitEntry ride_body;
    ride_body.id = static_cast<std::int32_t>(battle::kRideVolumeId);
    r.hits.add_body(ride_body);
    RideRecord record;
    record.mode = mode;
    r.combat.ride.record.emplace(record);
    r.combat.ride.active = 1;
    r.combat.ride.frames = 40;
    r.combat.ride.world_ride = 1;
    r.combat.scene.at(kRider).motion_flags = 0x3;
    r.combat.scene.at(kPlayer).motion_flags = 0x6;
    r.combat.scene.at(kPlayer).motion = 9;
    r.combat.members[kRider].flag = 6;
    ride_end(r.combat, *r.cx, kRider);
    bool ride_volume = false, player_volume = false;
    for (const chara::HitEntry& e : r.hits.bodies()) {
      ride_volume |= e.id == static_cast<std::int32_t>(battle::kRideVolumeId);
      player_volume |= e.id == 0;
    }
    EXPECT_EQ(ride_volume, mode == 0);
    EXPECT_TRUE(player_volume);
    const battle::Chara& player = r.combat.scene.at(kPlayer);
    EXPECT_EQ(player.motion, 2);
    EXPECT_EQ(player.motion_sub, -1);
    EXPECT_EQ(player.motion_flags & 0x16u, 0x12u);
    EXPECT_TRUE(r.combat.scene.contains(kPlayer));
    EXPECT_EQ(r.combat.scene.at(kRider).motion_flags & 1u, 0u);
    EXPECT_EQ(r.combat.members.at(kRider).flag, 6);
    EXPECT_FALSE(r.combat.ride.record.has_value());
    EXPECT_EQ(r.combat.ride.active, 0);
    EXPECT_EQ(r.combat.ride.frames, 0u);
    EXPECT_EQ(r.combat.ride.world_ride, 1);
    EXPECT_EQ(r.combat.party_ai.follow_ais.at(kPlayer).follow_state, 2);
  }
}

}  // namespace ride_step_test
}  // namespace tovel::world
