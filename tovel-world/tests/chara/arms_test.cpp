// Weapons in hand: marker points found in the hung weapon, carried by the hands'
// matrices, and the swing trails' rings, push by push.
#include <gtest/gtest.h>

#include <bit>

#include "body_fixture.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/fatal.h"
#include "tovel/world/chara/arms.h"

namespace tovel::chara {
namespace {

using ps2f::Mat4;
using test::QrsBuilder;

std::uint32_t arm_bits(float v) { return std::bit_cast<std::uint32_t>(v); }
Mat4 arm_moved(float x, float y, float z) {
  return Mat4::from_translation({arm_bits(x), arm_bits(y), arm_bits(z), ps2f::kOne});
}

// A body of two hands; a weapon file whose "MDL_w", "MDL_wr" and "MDL_wl" objects come
// with the markers asked for, marker k (1 to 4) at (0, 0, 10 k).
Prop armed_body(std::initializer_list<int> markers, bool hang = true) {
  QrsBuilder b("b");
  b.object("_");
  const std::int32_t body = b.object("CMP_trall");
  const std::int32_t right = b.object("OBJ_t0 r hand");
  const std::int32_t left = b.object("OBJ_t0 l hand");
  test::clump_chunk(b, body, {right, left});
  Prop prop = *prop_by_object_name(test::parse_qrs(b, "b"), "CMP_trall");
  QrsBuilder w("w");
  w.object("_");
  w.object("MDL_w");
  w.object("MDL_wr");
  w.object("MDL_wl");
  for (const int k : markers) {
    const std::int32_t id = w.object("DMY_xdummy_w0" + std::to_string(k));
    w.chunk(0x1300, test::words({std::uint32_t(id), 0, 0, arm_bits(10.0f * float(k))}));
  }
  const auto weapon = test::parse_qrs(w, "w");
  if (hang) {
    prop.attach(kRightHand, weapon, "MDL_wr");
    prop.attach(kLeftHand, weapon, "MDL_wl");
  }
  return prop;
}

const Mat4 kRight = arm_moved(100, 0, 0), kLeft = arm_moved(-100, 0, 0);

TEST(Arms, AttachFindsTheKindsMarkersAndMakesItsTrails) {
  struct Case {
    const char* name;
    std::uint16_t kind;
    std::initializer_list<int> markers;
    std::array<std::uint64_t, 4> found;
    std::array<float, 4> z;
    bool left, right;
    std::uint64_t right_points;
  } cases[] = {
      {"both hands", 0, {1, 2, 3, 4}, {1, 1, 1, 1}, {10, 20, 30, 40}, true, true, 2},
      {"right", 1, {1, 2, 3}, {1, 1, 0, 0}, {10, 20, 0, 0}, false, true, 2},
      {"left", 3, {2}, {0, 1, 0, 0}, {0, 20, 0, 0}, true, false, 2},
      {"three points", 4, {1, 2, 3}, {1, 1, 1, 0}, {20, 10, 30, 0}, false, true, 3},
      {"five", 5, {1, 2}, {1, 1, 0, 0}, {10, 20, 0, 0}, false, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Arms arms;
    attach_arms(arms, armed_body(c.markers), c.kind);
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_EQ(arms.points[k].found, c.found[k]) << k;
      if (arms.points[k].found) {
        EXPECT_EQ(arms.points[k].position, (Point4{0, 0, c.z[k], 1}));
      }
    }
    EXPECT_EQ(arms.left_trail.has_value(), c.left);
    ASSERT_EQ(arms.right_trail.has_value(), c.right);
    if (c.right) {
      EXPECT_EQ(arms.right_trail->points_per_entry, c.right_points);
    }
  }
  // A kind past 5 is only stored.
  Arms arms;
  attach_arms(arms, armed_body({1, 2}), 6);
  EXPECT_EQ(arms.kind, 6);
  EXPECT_FALSE(arms.points[0].found);
  EXPECT_FALSE(arms.right_trail || arms.left_trail);
}

TEST(Arms, WithoutAWeaponTheTrailsWaitAndUpdatesDoNothing) {
  Arms arms;
  arms.points[0].found = 1;  // cleared by the attach
  attach_arms(arms, armed_body({1, 2}, false), 1);
  EXPECT_FALSE(arms.points[0].found);
  ASSERT_TRUE(arms.right_trail);
  arms.strips.resize(1);
  arms.update(kRight, kLeft, 2, true, 1);
  EXPECT_TRUE(arms.strips.empty());
  EXPECT_EQ(arms.right_trail->pushes, 0);
  EXPECT_EQ(arms.right_trail->style, 0);
}

TEST(Arms, RecordsEachKindsPointsInItsPushOrder) {
  struct Case {
    const char* name;
    std::uint16_t kind;
    std::initializer_list<int> markers;
    std::vector<Point4> right, left;  // the newest entry's points
  } cases[] = {
      {"one weapon", 1, {1, 2}, {{100, 0, 20, 1}, {100, 0, 10, 1}}, {}},
      {"three points w01, w02, w03", 4, {1, 2, 3}, {{100, 0, 10, 1}, {100, 0, 20, 1}, {100, 0, 30, 1}}, {}},
      {"left only", 3, {1, 2}, {}, {{-100, 0, 20, 1}, {-100, 0, 10, 1}}},
      // Without w03 and w04 the third and fourth points are the hands' origins.
      {"both hands, two markers", 0, {1, 2}, {{100, 0, 10, 1}, {100, 0, 0, 1}}, {{-100, 0, 20, 1}, {-100, 0, 0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Arms arms;
    attach_arms(arms, armed_body(c.markers), c.kind);
    arms.update(kRight, kLeft, 3, false, 0);
    const auto check = [](const std::optional<SwingTrail>& trail, const std::vector<Point4>& points) {
      ASSERT_EQ(trail.has_value(), !points.empty());
      if (!trail) return;
      EXPECT_EQ(trail->head, 15u);
      EXPECT_EQ(trail->tail, 0u);
      EXPECT_EQ(trail->life[15], kTrailLife - 1);  // aged once by the strip build
      EXPECT_EQ(trail->pushes, 1);
      EXPECT_EQ(trail->style, 3);
      EXPECT_EQ(trail->wrapped, 0);
      for (std::size_t k = 0; k < points.size(); ++k) {
        EXPECT_EQ(trail->entries[15][k], points[k]) << k;
        EXPECT_EQ(trail->entries[0][k], points[k]) << k;  // the zero-length first segment
      }
    };
    check(arms.right_trail, c.right);
    check(arms.left_trail, c.left);
  }
}

TEST(Arms, ResetStartsAFreshTrail) {
  Arms arms;
  attach_arms(arms, armed_body({1, 2}), 1);
  for (int frame = 0; frame < 3; ++frame) arms.update(arm_moved(float(frame), 0, 0), kLeft, 0, true, 1);
  SwingTrail& trail = *arms.right_trail;
  EXPECT_EQ(trail.head, 13u);
  EXPECT_EQ(trail.pushes, 3);
  // An update that records nothing only applies the asked-for reset.
  arms.request_reset();
  EXPECT_EQ(trail.state, 1);
  arms.update(kRight, kLeft, -1, false, 0);
  EXPECT_EQ(trail.state, 0);
  EXPECT_EQ(trail.tail, 13u);
  EXPECT_EQ(trail.head, 13u);
  EXPECT_EQ(trail.life, (std::array<std::int16_t, kTrailEntries>{}));
  // The next push copies its points into the old tail slot as well.
  arms.request_reset();
  arms.update(kRight, kLeft, -1, true, 0);
  EXPECT_EQ(trail.head, 12u);
  EXPECT_EQ(trail.tail, 13u);
  EXPECT_EQ(trail.entries[12][0], (Point4{100, 0, 20, 1}));
  EXPECT_EQ(trail.entries[13][0], (Point4{100, 0, 20, 1}));
  EXPECT_EQ(trail.pushes, 4);
  // style -1 with force recorded but left the style alone.
  EXPECT_EQ(trail.style, 0);
}

TEST(Arms, EntriesAgeOutAndTheRingFills) {
  Arms arms;
  attach_arms(arms, armed_body({1, 2}), 2);
  SwingTrail& trail = *arms.right_trail;
  arms.update(kRight, kLeft, 1, false, 0);
  for (int frame = 0; frame < 6; ++frame) arms.update(kRight, kLeft, -1, false, 0);
  EXPECT_EQ(trail.tail, trail.head);  // every entry died
  for (int frame = 0; frame < 17; ++frame) arms.update(kRight, kLeft, 1, false, 0);
  EXPECT_EQ(trail.pushes, 16);
  EXPECT_EQ(trail.full, 1);
}

// A kind-1 swing of one push: the new entry and the zero-length start at the old tail,
// each a pair of the entry's points, red by style 4; the entry fades over its last five
// frames and the strip is gone once it has died.
TEST(Arms, TheStripRunsFromTheNewestEntryAndFades) {
  Arms arms;
  attach_arms(arms, armed_body({1, 2}), 1);
  arms.update(kRight, kLeft, 4, false, 0);
  ASSERT_EQ(arms.strips.size(), 1u);
  const Point4 tip{100, 0, 20, 1}, grip{100, 0, 10, 1};
  const std::vector<Point4> at = {tip, grip, tip, grip};
  const TrailStrip& first = arms.strips[0];
  ASSERT_EQ(first.size(), 4u);
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].position, at[i]) << i;
    EXPECT_EQ((std::array{first[i].red, first[i].green, first[i].blue}), (std::array<std::uint8_t, 3>{240, 0, 0}));
    const std::uint8_t start = i < 2 ? 1 : 0;
    EXPECT_EQ(first[i].start, (std::array<std::uint8_t, 4>{start, 0, 0, 0})) << "the strip's first row starts it";
  }
  EXPECT_EQ(first[0].alpha, 48);
  EXPECT_EQ(first[1].alpha, 48);
  EXPECT_EQ(first[2].alpha, 0) << "the old tail's entry never lived";
  const std::uint8_t fading[] = {48, 38, 28, 19, 9};  // lives 5 down to 1
  for (const std::uint8_t alpha : fading) {
    arms.update(kRight, kLeft, -1, false, 0);
    ASSERT_EQ(arms.strips.size(), 1u) << int(alpha);
    EXPECT_EQ(arms.strips[0][0].alpha, alpha);
    EXPECT_EQ(arms.strips[0][1].alpha, alpha);
  }
  EXPECT_EQ(arms.right_trail->tail, arms.right_trail->head) << "the entry died in the last build";
  arms.update(kRight, kLeft, -1, false, 0);
  EXPECT_TRUE(arms.strips.empty());
}

// Kind 4's entries of three points give two bands, each from the newest entry to the
// oldest; kind 0 gives the right trail's strip before the left's; the colour is the
// style's low three bits.
TEST(Arms, EachBandIsARunOfPairsAndEachTrailAStrip) {
  Arms arms;
  attach_arms(arms, armed_body({1, 2, 3}), 4);
  arms.update(arm_moved(0, 0, 0), kLeft, 9, false, 0);
  arms.update(arm_moved(5, 0, 0), kLeft, 9, false, 0);
  ASSERT_EQ(arms.strips.size(), 1u);
  const TrailStrip& strip = arms.strips[0];
  ASSERT_EQ(strip.size(), 12u) << "two bands of three entries";
  // Entry points in push order 1, 0, 2: w01 at z 10, w02 at 20, w03 at 30 under kind 4's
  // slots w02, w01, w03.
  const auto p = [](float x, float z) { return Point4{x, 0, z, 1}; };
  const std::vector<Point4> at = {p(5, 10),  p(5, 20),  p(0, 10),  p(0, 20),  p(0, 10),  p(0, 20),
                                  p(5, 20),  p(5, 30),  p(0, 20),  p(0, 30),  p(0, 20),  p(0, 30)};
  for (std::size_t i = 0; i < strip.size(); ++i) {
    EXPECT_EQ(strip[i].position, at[i]) << i;
    EXPECT_EQ((std::array{strip[i].red, strip[i].green, strip[i].blue}), (std::array<std::uint8_t, 3>{0, 240, 240}));
  }
  EXPECT_EQ(strip[0].alpha, 48);
  EXPECT_EQ(strip[2].alpha, 48) << "the first entry, one frame older";
  EXPECT_EQ(strip[4].alpha, 0);

  Arms both;
  attach_arms(both, armed_body({1, 2, 3, 4}), 0);
  both.update(kRight, kLeft, 2, false, 0);
  ASSERT_EQ(both.strips.size(), 2u);
  EXPECT_EQ(both.strips[0][0].position, (Point4{100, 0, 10, 1})) << "the right trail's strip first";
  EXPECT_EQ(both.strips[1][0].position, (Point4{-100, 0, 20, 1}));
  EXPECT_EQ(both.strips[1][0].red, 240);
  EXPECT_EQ(both.strips[1][0].green, 128);
}

TEST(Arms, KindChangeKeepsTheUnusedTrail) {
  Arms arms;
  const Prop body = armed_body({1, 2});
  attach_arms(arms, body, 0);
  arms.update(kRight, kLeft, 1, false, 0);
  attach_arms(arms, body, 1);
  ASSERT_TRUE(arms.left_trail);
  const std::uint16_t pushes = arms.left_trail->pushes;
  arms.update(kRight, kLeft, 1, false, 0);
  EXPECT_EQ(arms.left_trail->pushes, pushes);
  EXPECT_EQ(arms.right_trail->pushes, 2);
}

TEST(Arms, AFreshTrailAndAStyleReachOnlyTheKindsHandsThatAreNotHeld) {
  struct Case {
    const char* name;
    std::uint16_t kind;
    std::uint8_t left_state, right_state;
    bool left_changed, right_changed;
  } kCases[] = {
      {"both hands of kind 0", 0, 0, 0, true, true},
      {"kind 0 with its left hand held", 0, kHeldSide, 0, false, true},
      {"kind 0 with its right hand held", 0, 0, kHeldSide, true, false},
      {"kind 3 holds in its left hand only", 3, 0, 0, true, false},
      {"kind 1 holds in its right hand only", 1, 0, 0, false, true},
      {"kind 4 with its right hand held", 4, 0, kHeldSide, false, false},
      {"a kind past 5 holds nothing", 6, 0, 0, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Arms arms;
    arms.kind = c.kind;
    arms.points[0].found = 1;
    arms.left_trail = SwingTrail{};
    arms.left_trail->state = c.left_state;
    arms.right_trail = SwingTrail{};
    arms.right_trail->state = c.right_state;
    arms.request_reset();
    arms.set_style(5);
    EXPECT_EQ(arms.left_trail->state == 1, c.left_changed);
    EXPECT_EQ(arms.left_trail->style == 5, c.left_changed);
    EXPECT_EQ(arms.right_trail->state == 1, c.right_changed);
    EXPECT_EQ(arms.right_trail->style == 5, c.right_changed);
  }
}

TEST(Arms, HandMatricesFallBackForMissingHands) {
  const Prop body = armed_body({});
  const NodeWorld nodes{{body.nodes[0], kRight}};
  const auto [right, left] = hand_matrices(body, nodes, arm_moved(0, 0, 1));
  EXPECT_EQ(right, kRight);
  EXPECT_EQ(left, arm_moved(0, 0, 1));
}

TEST(ArmsDeathTest, APointPastTheFourStops) {
  SwingTrail trail;
  const std::array<Point4, 4> points{};
  const std::size_t order[] = {4};
  EXPECT_DEATH(trail.push(points, order), "weapon point 4 past the 4 points");
}

TEST(ArmsDeathTest, AStripOfARingPastItsEntriesStops) {
  SwingTrail past_head;
  past_head.head = 16;
  EXPECT_DEATH(build_trail_strip(past_head), "trail entry 16 past the 16 entries");
  SwingTrail wide;
  wide.points_per_entry = 4;
  EXPECT_DEATH(build_trail_strip(wide), "trail of 4 points past the 3 an entry holds");
}

}  // namespace
}  // namespace tovel::chara
