/*
 * Checks how a member steers round something in its way by scripting the result of every ray.
 * steer_around casts one ray ahead and, if that hits, tries up to six side probes, each followed
 * by a ray to the target when the probe itself is open. Scripted hands out hits in casting order,
 * so the tests depend on that order as well as on the outcome. The last two tests cover
 * probe_ahead, a single forward ray, and unstick, which turns a steering answer into a hold count.
 */
#include <gtest/gtest.h>

#include <bit>
#include <deque>
#include <vector>

#include "support/float_bits.h"
#include "tovel/battle/battle_world.h"
#include "tovel/battle/follow/steer.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::steer_cases {
namespace {

using testkit::f32;

constexpr std::uint32_t kMiss = 0xBF800000u;

ps2f::Vec4 at(float x, float y, float z) { return {f32(x), f32(y), f32(z), ps2f::kOne}; }

// A world that answers its rays from a script, in the order they are cast, and keeps them.
class Scripted final : public BattleWorld {
 public:
  explicit Scripted(std::deque<bool> hits) : hits_(std::move(hits)) {}
  std::uint32_t ray_distance(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t, bool) override {
    rays.push_back({from, to});
    // Rays beyond the end of the script miss, but they are still recorded, so a test can count
    // them.
    if (hits_.empty()) return kMiss;
    const bool hit = hits_.front();
    hits_.pop_front();
    return hit ? f32(10.0f) : kMiss;
  }
  std::vector<std::pair<ps2f::Vec4, ps2f::Vec4>> rays;

 private:
  std::deque<bool> hits_;
};

// The script of a blocked way ahead and six probes: 2 the probe itself hits, 1 only the
// ray from its end to the target does, 0 neither.
std::deque<bool> script(const std::array<int, 6>& s) {
  std::deque<bool> out{true};
  for (int v : s) {
    // A blocked probe uses up one entry, since no ray to the target follows it; an open one uses
    // two. {2, 1, ...} thus becomes hit for the way ahead, hit, then miss and hit.
    if (v == 2) out.push_back(true);
    else out.insert(out.end(), {false, v == 1});
  }
  return out;
}

TEST(FollowSteer, SixProbesPickTheTurnAndTheAnswer) {
  // About 63.4 degrees, between the other two turns used below: 8192 units are 45 degrees and
  // 0x4800 units are 101.25.
  const std::int32_t c = radians_to_angle(f32(1.1071488f));
  struct Case {
    const char* name;
    std::array<int, 6> s;
    std::int32_t answer;
    std::int32_t turn;
  };
  // Probes go left then right, at 8192, c and 0x4800 units. The first open probe wins if the
  // target is visible from its end. If it is not, the next probe is taken when that one is fully
  // clear; otherwise the first stands, as {1, 1, ...} shows by turning left. The widest pair
  // answers 2, the narrower ones 1.
  const Case kCases[] = {
      {"all clear turns left an eighth", {0, 0, 0, 0, 0, 0}, 1, -8192},
      {"first seen through, second clear turns right", {1, 0, 0, 0, 0, 0}, 1, 8192},
      {"first seen through, second too turns left", {1, 1, 0, 0, 0, 0}, 1, -8192},
      {"first blocked, second seen through, third clear", {2, 1, 0, 0, 0, 0}, 1, -c},
      {"first blocked, second clear", {2, 0, 0, 0, 0, 0}, 1, 8192},
      {"two blocked, third seen through, fourth clear", {2, 2, 1, 0, 0, 0}, 1, c},
      {"two blocked, third clear", {2, 2, 0, 0, 0, 0}, 1, -c},
      {"three blocked, fourth seen through, fifth clear", {2, 2, 2, 1, 0, 0}, 1, -0x4800},
      {"three blocked, fourth clear", {2, 2, 2, 0, 0, 0}, 1, c},
      {"four blocked, fifth seen through, sixth clear", {2, 2, 2, 2, 1, 0}, 2, 0x4800},
      {"four blocked, fifth clear", {2, 2, 2, 2, 0, 1}, 2, -0x4800},
      {"five blocked", {2, 2, 2, 2, 2, 0}, 2, 0x4800},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    Scripted world(script(k.s));
    // Straight along -y from the origin: the heading toward the target is angle 0.
    const follow::Steer got = follow::steer_around(world, {at(0, 0, 0), f32(5.0f), f32(20.0f)}, at(0, -100, 0));
    EXPECT_EQ(got.answer, k.answer);
    EXPECT_EQ(got.heading, angle_to_radians(k.turn));
  }
}

TEST(FollowSteer, ClearWayAndBoxedInWriteNoHeading) {
  Scripted clear({false});
  EXPECT_EQ(follow::steer_around(clear, {at(0, 0, 0), 0, f32(20.0f)}, at(0, -100, 0)).answer, 0);
  ASSERT_EQ(clear.rays.size(), 1u);
  // 1.5 probe lengths straight on, from the lifted origin.
  EXPECT_EQ(clear.rays[0].first.z, 0u);
  EXPECT_EQ(clear.rays[0].second.y, f32(-30.0f));
  Scripted boxed(script({2, 2, 2, 2, 2, 2}));
  EXPECT_EQ(follow::steer_around(boxed, {at(0, 0, 0), f32(5.0f), f32(20.0f)}, at(0, -100, 0)).answer, -1);
  // One ray ahead and six probes. As each probe hits, no ray to the target is cast.
  EXPECT_EQ(boxed.rays.size(), 7u);
  EXPECT_EQ(boxed.rays[1].first.z, f32(5.0f));
  // The first probe: root two lengths an eighth turn to the left of the way.
  EXPECT_NEAR(std::bit_cast<float>(boxed.rays[1].second.x), -20.0f, 1e-4f);
  EXPECT_NEAR(std::bit_cast<float>(boxed.rays[1].second.y), -20.0f, 1e-4f);
}

TEST(FollowSteer, ProbeAheadReachesByVolume) {
  struct Case {
    std::uint8_t volume;
    float reach;
  };
  // On volume 0 the reach is the length plus 1.1 times the last argument, 14.4 here; on volumes 1
  // and 3 it is 15.0, one and a half lengths.
  const Case kCases[] = {{0, 10.0f + 1.1f * 4.0f}, {1, 15.0f}, {3, 15.0f}};
  for (const Case& k : kCases) {
    Scripted world({true});
    EXPECT_TRUE(follow::probe_ahead(world, k.volume, at(0, 0, 1), 0, f32(10.0f), f32(4.0f)));
    ASSERT_EQ(world.rays.size(), 1u);
    // The ray starts at height 100.0 although the point passed in has z 1.0.
    EXPECT_EQ(world.rays[0].first.z, f32(100.0f));
    EXPECT_FLOAT_EQ(std::bit_cast<float>(world.rays[0].second.y), -k.reach);
    Scripted open({false});
    EXPECT_FALSE(follow::probe_ahead(open, k.volume, at(0, 0, 1), 0, f32(10.0f), f32(4.0f)));
  }
}

TEST(FollowSteer, UnstickHoldsTheSteeredHeading) {
  struct Case {
    std::int32_t answer;
    std::int16_t hold;
    std::int16_t want_hold;
    bool take;
  };
  // Answer 0 cuts the hold to at most 5, and -1 leaves it as it is. Answers 1 and 2 take the new
  // heading only when the hold has run out, setting it to 30 or 60. During a running hold of 12,
  // answer 1 changes nothing, while answer 2 lengthens it to 60 without taking the heading.
  const Case kCases[] = {
      {0, 9, 5, false},  {0, 3, 3, false},  {1, 0, 30, true},   {2, 0, 60, true},
      {1, 12, 12, false}, {2, 12, 60, false}, {-1, 0, 0, false}, {-1, 40, 40, false},
  };
  for (const Case& k : kCases) {
    const follow::Unstick got = follow::unstick(k.answer, k.hold);
    EXPECT_EQ(got.hold, k.want_hold) << k.answer << " " << k.hold;
    EXPECT_EQ(got.take, k.take) << k.answer << " " << k.hold;
  }
}

}  // namespace
}  // namespace tovel::battle::steer_cases
