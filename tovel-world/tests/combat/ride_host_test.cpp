#include "tovel/world/combat/ride_host.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hit_fixtures.h"
#include "support/frame_fakes.h"
#include "support/npc_fixtures.h"
#include "support/ride_fight.h"
#include "tovel/data/lcg64.h"
#include "tovel/data/log.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/combat/cx.h"
#include "tovel/world/combat/ride_step.h"
#include "tovel/world/hit.h"

namespace tovel::world {
namespace ride_host_test {

using hit::testing::pt;
using hit::testing::set_of;

constexpr battle::Slot kPlayer = 0, kObject = 1, kCircle = 2;
constexpr auto kRideId = static_cast<std::int32_t>(battle::kRideVolumeId);

// The player, an object and a magic circle, over meshes of nothing, with a camera.
struct Ride {
  CombatState combat = CombatState::make(std::make_shared<combat::CombatSetup>(), 3);
  hit::HitSet hits = set_of({});
  battle::Camera camera;
  std::unique_ptr<CombatCx> cx;
  Lcg64 random{9};
  RideRecord record;
  RideSurroundings around;
  RideOutputs out;

  Ride() {
    for (int i = 0; i < 3; ++i) combat.scene.push(battle::Chara::new_member(battle::Param{}), 0);
    combat.player_slot = kPlayer;
    combat.pairs = {{0, kPlayer}};
    combat.scene.at(kObject).pos = pt(100, 0, 0);
    combat.scene.at(kCircle).pos = pt(0, 300, 0);
    around.objects = {kObject};
    around.circles = {kCircle};
    around.name = {'R', 'i', 'v'};
    WorldView view;
    view.hits = &hits;
    view.camera = &camera;
    view.player_camera = &camera;
    cx = std::make_unique<CombatCx>(CombatCx::make(combat, view, false));
  }
  CombatRideHost host(std::optional<ps2f::Vec4> target = std::nullopt) {
    return CombatRideHost(*cx, record, around, target, random, out);
  }
  std::size_t ride_bodies() const {
    return static_cast<std::size_t>(std::ranges::count(hits.bodies(), kRideId, &chara::HitEntry::id));
  }
};

TEST(RideHost, TheCreaturesVolumeIsRegisteredOnceUnderItsOwnIdAndTheModeFollows) {
  Ride r;
  CombatRideHost host = r.host();
  battle::RideContact contact;
  contact.next = pt(5, 6, 0);
  host.register_body(contact, true, 0x42C80000u);
  host.register_body(contact, true, 0x42C80000u);
  EXPECT_EQ(r.ride_bodies(), 1u);
  EXPECT_EQ(r.record.mode, 1);
  host.register_body(contact, false, 0);
  EXPECT_EQ(r.ride_bodies(), 0u);
  EXPECT_EQ(r.record.mode, 0);
}

TEST(RideHost, EachReportOfTheRideIsTheWorldCommandOfItsKind) {
  const ps2f::Vec4 p = pt(10, 20, 0), move = pt(1, 2, 0);
  struct Case {
    const char* name;
    battle::RideEvent event;
  } const kCases[] = {
      {"0: the velocity shifts the meshes' origin", {.kind = 0, .points = {move}}},
      {"1: a zone reached marks the player as having acted", {.kind = 1, .points = {p}}},
      {"2: a position report sets the body's vectors", {.kind = 2, .sub = 1, .points = {p, move}}},
      {"3: a step report is the step's output", {.kind = 3, .points = {p, {move.x, move.y, 0, 0x40000000u}}, .words = {1}}},
      {"4: a footstep goes on as a tag-22 event", {.kind = 4, .words = {7, 9}}},
      {"6: the camera report is the second body's aim", {.kind = 6, .words = {128, 1, 0x3F000000u, 0x3F000000u, 5}}},
      {"7: the creation sets the finished byte", {.kind = 7, .points = {p}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Ride r;
    hit::HitSet shifted = set_of({});
    r.host().push_event(c.event);
    switch (c.event.kind) {
      case 0:
        shifted.shift(move.x, move.y);
        EXPECT_EQ(r.hits.scroll_x(), shifted.scroll_x());
        EXPECT_EQ(r.hits.scroll_y(), shifted.scroll_y());
        break;
      case 1: EXPECT_EQ(r.cx->reserved_byte, 1); break;
      case 2: EXPECT_EQ(r.record.bodies[1].vectors, (std::array<ps2f::Vec4, 2>{p, move})); break;
      case 3:
        EXPECT_EQ(r.out.position, p);
        EXPECT_EQ(r.out.follow_head.z, 0x40000000u);
        EXPECT_EQ(r.out.result, 1);
        break;
      case 4:
        ASSERT_EQ(r.combat.events.size(), 1u);
        EXPECT_EQ(r.combat.events[0].tag, 22);
        EXPECT_EQ(r.combat.events[0].value, 7u);
        EXPECT_EQ(r.combat.events[0].bytes[0], 4);
        break;
      case 6:
        EXPECT_EQ(r.record.aim, (std::array<std::uint32_t, 4>{128, 0x3F000000u, 0x3F000000u, 5}));
        EXPECT_EQ(r.record.aim_flags, 1u << 18);
        EXPECT_EQ(r.record.frame_bytes, (std::array<std::uint8_t, 2>{1, 0}));
        break;
      default: EXPECT_EQ(r.record.frame_bytes, (std::array<std::uint8_t, 2>{0, 1}));
    }
    if (c.event.kind != 3) {
      EXPECT_EQ(r.out.result, 2);
    }
    if (c.event.kind != 4) {
      EXPECT_TRUE(r.combat.events.empty());
    }
  }
}

TEST(RideHost, TheCameraTurnsTheStickAndHoldsItsMarkUntilTheStickLeavesIt) {
  Ride r;
  r.camera.presets[0].yaw_radians = 0x3F800000u;
  r.camera.presets[0].lock = 1;
  r.camera.presets[0].locked_heading = 0x3F000000u;
  CombatRideHost host = r.host();
  EXPECT_FALSE(host.rider_steering());
  EXPECT_EQ(host.lock_angle(), 0x3F000000u);
  host.lock_follow(4000);
  EXPECT_EQ(host.lock_angle(), std::nullopt);
  // Under the battle camera the rider steers, the stick turned by its stored yaw.
  r.camera.selector = 1;
  EXPECT_TRUE(host.rider_steering());
  EXPECT_EQ(host.camera_heading(0x3F800000u), 0x40000000u);
}

TEST(RideHost, TheChargeLooksAtTheObjectsOrForPortalsAtTheCircles) {
  Ride r;
  CombatRideHost host = r.host(pt(7, 7, 0));
  struct Case {
    std::int32_t type;
    ps2f::Vec4 at;
  } const kCases[] = {{0, pt(100, 0, 0)}, {1, pt(100, 0, 0)}, {2, pt(0, 300, 0)}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.type);
    const std::vector<battle::ChargeCandidate> found = host.charge_candidates(c.type);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].position, c.at);
    EXPECT_TRUE(found[0].usable);
  }
  EXPECT_EQ(host.distance(pt(0, 0, 0), pt(0, 300, 0)), test::bits(300.0f));
  EXPECT_EQ(host.target_position("nobody"), pt(7, 7, 0)) << "an unknown name runs at the fight's target";
  EXPECT_EQ(host.name_lookup(3), "Riv");
}

TEST(FieldRide, AMountWithoutTheCreaturesModelOrItsStandingClipBuildsNoRecordAndSaysSo) {
  struct Case {
    const char* name;
    std::shared_ptr<const desktop::QrsFile> model;
    const char* line;
  } const kCases[] = {
      {"no model", nullptr,
       "WARN: the ride: no ride record, since the Moggle's model is not loaded (its loader is not ported yet)"},
      {"no standing clip", testing::clip_model({"mog_walk"}),
       "WARN: the ride: no ride record, since the Moggle's model has no clip mog_stand"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Ride r;
    FieldRide field;
    r.combat.ride.record.emplace(RideRecord{});
    r.combat.ride.mount = PendingMount{.tables = testing::moggle_tables(), .model = c.model};
    r.combat.ride.active = 1;
    testing::capture_warnings();
    (void)log::ConsoleLog::take();
    EXPECT_FALSE(ride_step(r.combat, *r.cx, kPlayer, r.random, {}, 1, field, r.around));
    EXPECT_EQ(log::ConsoleLog::take(), std::vector<std::string>{c.line});
    EXPECT_FALSE(r.combat.ride.record.has_value());
    EXPECT_FALSE(r.combat.ride.mount.has_value());
    EXPECT_EQ(r.ride_bodies(), 0u);
  }
}

TEST(FieldRide, AMountWithTheModelRidesAndThePushedStickMovesTheRider) {
  Ride r;
  FieldRide field;
  const auto model = testing::moggle_model();
  r.combat.ride.mount = PendingMount{.tables = testing::moggle_tables(), .model = model, .number = 0};
  r.combat.ride.active = 1;
  const ps2f::Vec4 start = r.combat.scene.at(kPlayer).pos;
  // The first frame builds the record and runs the ride standing still.
  EXPECT_FALSE(ride_step(r.combat, *r.cx, kPlayer, r.random, {}, 1, field, r.around));
  ASSERT_TRUE(r.combat.ride.record.has_value());
  const RideRecord& record = *r.combat.ride.record;
  EXPECT_EQ(record.mode, 1);
  EXPECT_EQ(r.ride_bodies(), 1u);
  ASSERT_TRUE(record.bodies[0].pose.has_value());
  EXPECT_EQ(record.bodies[0].pose->clip, *model->find(testing::kMoggleStanding));
  ASSERT_TRUE(record.bodies[1].pose.has_value()) << "the digit clip of creature 0";
  EXPECT_EQ(r.combat.ride.frames, 1u);
  // A full stick for a few frames walks the creature and the rider with it.
  const RideInput push{{{0, 200}, {0, 0}}};
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(ride_step(r.combat, *r.cx, kPlayer, r.random, push, 1, field, r.around));
  EXPECT_NE(r.combat.scene.at(kPlayer).pos, start);
  EXPECT_EQ(r.combat.scene.at(kPlayer).pos, r.combat.ride.record->state.position);
  EXPECT_EQ(r.combat.ride.frames, 6u);
  // Ended in a kind-0 area, the creature's volume leaves with the record.
  ride_end(r.combat, *r.cx, kPlayer);
  EXPECT_EQ(r.ride_bodies(), 0u);
}

}  // namespace ride_host_test
}  // namespace tovel::world
