// The ambient view, the zone filter, the breath adapter, the effect points, the action
// groups and the clip switch of a pose.
#include <gtest/gtest.h>

#include <bit>

#include "float_bits.h"

#include "body_fixture.h"
#include "qrs_builder.h"
#include "tovel/battle/camera.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/pose.h"
#include "tovel/world/hit.h"
#include "tovel/world/systems/field.h"
#include "tovel/world/systems/points.h"
#include "tovel/world/systems/views.h"

namespace tovel::systems {
namespace {

using test::bits;

TEST(AmbientView, TheCameraModeChoosesTheRecordAndBoundsDefaultToTheWorld) {
  battle::Camera camera;
  // Each preset's x is its number from 1 to 3, so the x in the answer tells which preset was used.
  for (std::size_t i = 0; i < 3; ++i) camera.presets[i].eye = {bits(float(i + 1)), 0, 0, ps2f::kOne};
  FrameView frame;
  frame.camera = &camera;
  frame.position = {bits(7.0f), 0, 0, ps2f::kOne};
  world::AreaCommon common;
  struct Case {
    const char* name;
    std::uint8_t mode;
    float eye;
  } kCases[] = {{"mode 0", 0, 1}, {"mode 1", 1, 1}, {"mode 2", 2, 2}, {"mode 3", 3, 3}, {"mode 9", 9, 3}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    camera.selector = c.mode;
    const AmbientView v = ambient_view(common, frame);
    EXPECT_EQ(v.camera.x, bits(c.eye));
    EXPECT_EQ(v.first_camera.x, bits(1.0f));
  }
  // With no flag set the area's own bounds aren't used and the whole 48000 square applies. Having
  // no lights gives light kind 3, and a single light below gives 2.
  const AmbientView plain = ambient_view(common, frame);
  EXPECT_EQ(plain.bounds, (world::Bounds{0, 0, bits(48000.0f), bits(48000.0f)}));
  EXPECT_EQ(plain.light_kind, 3);
  EXPECT_EQ(plain.view_position, frame.position);
  common.flags = 1;
  common.bounds = {1, 2, 3, 4};
  common.lights.resize(1);
  const AmbientView own = ambient_view(common, frame);
  EXPECT_EQ(own.bounds, (world::Bounds{1, 2, 3, 4}));
  EXPECT_EQ(own.light_kind, 2);
}

TEST(ZoneFilter, ThePointsZonesAndTheItemsTheyLetThrough) {
  struct ZoneCase {
    const char* name;
    float x, y;
    // The three values are 1 inside zone A, 2 inside zone B, and 1 when the point is far enough
    // north. The last is set on its own account, so zone A at y 5000 gives 1, 0, 1.
    Zones want;
  } kZones[] = {
      {"zone A", 0, 5000, {1, 0, 1}},
      {"zone B", 1000, -5000, {0, 2, 0}},
      {"neither", 0, 0, {0, 0, 0}},
      {"north of both", 0, 3000, {0, 0, 1}},
  };
  for (const ZoneCase& c : kZones) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(find_zones(bits(c.x), bits(c.y)), c.want);
  }
  struct ItemCase {
    const char* name;
    Zones zones;
    std::uint8_t category;
    std::int64_t id;
    float y;
    // The answer is the id to use, which may differ from the one asked for, or nothing when the
    // item is left out. Outside both zones, id 8 becomes 30 with the north value set but stays 8
    // without it.
    std::optional<std::int64_t> want;
  } kItems[] = {
      {"neither, far north: 8 as 30", {0, 0, 1}, 2, 8, 3000, 30},
      {"neither, far north: 11 as 29", {0, 0, 1}, 2, 11, 3000, 29},
      {"neither, north: 23 left out", {0, 0, 1}, 2, 23, 3000, std::nullopt},
      {"neither, near: 8 as itself", {0, 0, 0}, 2, 8, 1000, 8},
      {"zone A: 12 left out", {1, 0, 1}, 2, 12, 5000, std::nullopt},
      {"zone A: 31 passes", {1, 0, 1}, 2, 31, 5000, 31},
      {"zone B north: 12 left out", {0, 2, 1}, 2, 12, -5000, std::nullopt},
      {"category 1, zone B: 2 left out", {0, 2, 0}, 1, 2, -5000, std::nullopt},
      {"category 1, neither north: 5 left out", {0, 0, 1}, 1, 5, 3000, std::nullopt},
      {"category 3, far north: 25 left out", {0, 0, 1}, 3, 25, 3000, std::nullopt},
  };
  for (const ItemCase& c : kItems) {
    SCOPED_TRACE(c.name);
    // The zones come from the table and not from find_zones, so a case can pair zone values with
    // any y.
    EXPECT_EQ(zone_item(c.zones, c.category, c.id, 0, bits(c.y)), c.want);
  }
}

TEST(BreathMovement, ASegmentThatHitsNothingAnswersMinusOne) {
  hit::HitSet hits = hit::HitSet::make(0, {});
  HitSetBreath breath(hits, {}, battle::FieldBounds{0, 0, bits(48000.0f), bits(48000.0f)});
  // The hit set is empty, so the segment ends without a hit. The answer is the bit pattern of
  // -1.0, which a caller has to tell apart from a distance before using it.
  EXPECT_EQ(breath.hit_distance({0, 0, 0, ps2f::kOne}, {bits(100.0f), 0, 0, ps2f::kOne}, 1), bits(-1.0f));
}

// The points are named with two digits from 01 up, and each has its own number as x, so a point
// stored in the wrong place would show.
desktop::QrsFileRef points_file(int points) {
  test::QrsBuilder q("town05");
  q.object("_");
  for (int n = 1; n <= points; ++n) {
    const std::int32_t id = q.object(fmt::format("DMY_omnpoint{:02}", n));
    q.chunk(0x1300, test::words({std::uint32_t(id), bits(float(n)), bits(2.0f), bits(3.0f)}));
  }
  return desktop::QrsFile::parse("town05", q.build()).value();
}

TEST(EffectPoints, NineteenPointsTimedWith57Draws) {
  const auto file = points_file(19);
  struct Case {
    const char* name;
    std::uint16_t word;
    // The word gives the number of variants, but never less than one: word 0 still gives 1.
    std::int32_t variants;
  } kCases[] = {{"word 0", 0, 1}, {"word 1", 1, 1}, {"word 4", 4, 4}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Rng rng{3, 0};
    auto built = build_effect_points(*file, c.word, rng);
    ASSERT_TRUE(built) << built.error();
    // Each of the 19 points takes three draws, for its variant, delay and count, which makes 57.
    EXPECT_EQ(rng.count, 57u);
    EXPECT_EQ(built->variants, c.variants);
    for (const EffectTiming& t : built->timings) {
      // Variants are numbered from 0, so each stays below the number of variants. Delays cover 100
      // values from 30 to 129.
      EXPECT_LT(t.variant, c.variants);
      EXPECT_GE(t.delay, 30);
      EXPECT_LE(t.delay, 129);
      EXPECT_GE(t.count, 1);
      EXPECT_LE(t.count, 15);
    }
    // The nineteenth point is at index 18. The file gives three values for a point, and the fourth
    // is filled in as 1.0.
    EXPECT_EQ(built->points[18], (ps2f::Vec4{bits(19.0f), bits(2.0f), bits(3.0f), ps2f::kOne}));
  }
  Rng rng{3, 0};
  // A missing word fails with the file's name and the effect's name, while too few points fail
  // with the name of the first point not found.
  EXPECT_EQ(build_effect_points(*file, std::nullopt, rng).error(), "town05: EFF_se1_1ef1");
  EXPECT_EQ(build_effect_points(*points_file(18), 2, rng).error(), "DMY_omnpoint19");
}

TEST(ActionGroups, AnObjectActivatesWithinItsRadiusOrAtAnyDistanceWithoutOne) {
  struct Case {
    const char* name;
    // The distance must be less than the radius, so 500 at radius 500 is outside. The sign of the
    // radius makes no difference, and 0 sets no limit.
    float radius, distance;
    bool active;
  } kCases[] = {
      {"radius 0, far", 0, 50000, true},
      {"radius 500, at 500", 500, 500, false},
      {"radius 500, at 499", 500, 499, true},
      {"radius -500, at 499", -500, 499, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    AnimatedObjects objects;
    // The second object is in group 2 and must not appear when group 3 is asked for.
    objects.actions = {ActionObject{.value = 41, .x = 0, .y = 0, .radius = bits(c.radius), .group = 3},
                       ActionObject{.value = 42, .group = 2}};
    const auto values = activate_action_group(objects, 3, bits(c.distance), 0, 2);
    EXPECT_EQ(values, c.active ? std::vector<std::uint64_t>{41} : std::vector<std::uint64_t>{});
  }
}

TEST(SetPoseClip, TheClipStartsOverAndTheSpeedStays) {
  const test::Figure fig = test::figure();
  chara::Pose pose;
  pose.speed = 512;
  pose.time = 900;
  pose.hidden = {3};
  // A clip that is found puts the time back to 0 and clears the hidden list, so nothing from the
  // old clip carries over except the speed. A name the file lacks gives false.
  ASSERT_TRUE(set_pose_clip(pose, *fig.file, "ANM_pose"));
  EXPECT_EQ(pose.speed, 512u);
  EXPECT_EQ(pose.time, 0u);
  EXPECT_TRUE(pose.hidden.empty());
  EXPECT_FALSE(set_pose_clip(pose, *fig.file, "ANM_none"));
}

}  // namespace
}  // namespace tovel::systems
