/*
 * Roaming is driven through update, one call a frame, with the collision answers and the random
 * seed chosen by each test. A creature in state 3 turns toward its target, walks at 1.5 units a
 * frame, steers along walls, and takes a new waypoint or waits in state 1 when it arrives. A stuck
 * counter runs beside this and forces a new waypoint after 120 frames without progress. The last
 * test checks ground_bits alone, which merges ground records into one word.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hit_fakes.h"
#include "moggle/moggle_fixture.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/lcg64.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/savedata.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/moggle/behaviour.h"

namespace tovel::moggle {
namespace {

using testing::f;
using testing::point;

// A wall that holds the creature where it stands: every probe is pushed back to the
// anchor.
class HoldingHitSet final : public chara::HitSet {
 public:
  ps2f::Vec4 anchor;
  std::uint8_t selector() const override { return 0; }
  std::uint32_t move_point(const ps2f::Vec4& p, std::uint32_t) override { return p.z; }
  std::uint32_t ground_at(chara::HitEntry& body) override {
    // The push is the exact way back from the probed position to the anchor, so whatever step the
    // creature took is undone. The return value 2 reports it as blocked.
    body.push = {ps2f::sub(anchor.x, body.position.x), ps2f::sub(anchor.y, body.position.y), 0, 0};
    return 2;
  }
  void add_body(chara::HitEntry& body) override { body.registered = 1; }
  void remove_body(chara::HitEntry& body) override { body.registered = 0; }
  chara::SweepHit sweep(const ps2f::Vec4&, const ps2f::Vec4&, std::uint32_t, bool) override { return {}; }
};

// Coordinates are floats kept as 32-bit patterns, so they need this before ordinary arithmetic or
// a tolerant comparison.
float as_float(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// An own creature of slot 1 roaming from the origin toward (0, -10000), facing it.
struct Roaming {
  world::testing::RecordingHitSet hits;
  SaveData save = SaveData::zeroed();
  battle::Camera camera;
  Lcg64 random{3};
  Mt19937 rand;
  testing::MapMarkers markers;
  Moggle m;
  Roaming() {
    hits.ground_answer = 0;
    markers.points = {{"cdog_1a", point(0, 0)}, {"cdog_1b", point(0, -10000)}, {"cdog_1c", point(5000, 0)}};
    MoggleInputs in;
    in.table = testing::sample_table();
    in.save = &save;
    in.hits = &hits;
    in.markers = &markers;
    in.slot = 1;
    in.row.id = 200;
    // Slots 0 and 3 at stage 0 are the standing and walking clips, ANM_cdganut0 and ANM_cdgawal0.
    // Asking anim_name for them keeps the model in step with the naming rule.
    std::vector<std::string> clips;
    for (const std::int32_t s : {0, 3})
      if (auto name = Moggle::anim_name({0, 0, 0}, s)) clips.push_back(*name);
    in.body = clip_prop_of(clips);
    m = *Moggle::make(in);
    place(point(0, 0), point(0, -10000), 0);
  }
  static PropRef clip_prop_of(const std::vector<std::string>& clips) {
    if (clips.size() >= 2) return testing::clip_prop({clips[0], clips[1]});
    if (clips.size() == 1) return testing::clip_prop({clips[0]});
    return testing::clip_prop({});
  }
  // Overrides the position, target and heading that make chose. The waypoint index stays as it
  // was, and the stuck check starts over so that earlier frames do not count.
  void place(const ps2f::Vec4& at, const ps2f::Vec4& target, std::uint32_t heading) {
    m.position = at;
    m.target = target;
    m.heading = heading;
    m.stuck = 0;
  }
  // The collision set is a parameter so that a test can put a wall in place of the recording set.
  MoggleContext context(chara::HitSet& set) {
    return {.camera = &camera, .hits = &set, .world_random = &random, .effect_random = &rand, .save = &save,
            .player = point(0, 0)};
  }
  void step() {
    auto ctx = context(hits);
    m.update(ctx);
  }
};

// A seed whose first draw chooses k.
std::uint64_t seed_giving(std::uint32_t k) {
  // k must be 0 to 3: the draw is masked to two bits, so a larger k would never match and the
  // search would not end.
  for (std::uint64_t seed = 0;; ++seed) {
    Lcg64 probe{seed};
    if ((probe.next() & 3u) == k) return seed;
  }
}

// Signed turn from heading to wanted, with 65536 to a full circle. Wrapping to 16 bits picks the
// short way round: from 0xFF00 to 0x0100 gives 512, not -65024.
std::int32_t off_by(std::uint32_t wanted, std::uint32_t heading) {
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(chara::world_radians_to_angle(wanted) - chara::world_radians_to_angle(heading)));
}

TEST(MoggleRoam, TurnsOnTheSpotUntilWithin22AndAHalfDegrees) {
  Roaming w;
  // The target lies due east: a quarter turn away.
  w.place(point(0, 0), point(10000, 0), 0);
  bool walked = false;
  for (int frame = 0; frame < 60 && !walked; ++frame) {
    const ps2f::Vec4 before = w.m.position;
    w.step();
    // The angle is taken from where the creature stood before the step but with the heading after
    // it, because the frame turns first and then decides whether to walk. 4096 is 22.5 degrees.
    const std::int32_t left = off_by(battle::heading(before, w.m.target), w.m.heading);
    walked = w.m.position.x != before.x || w.m.position.y != before.y;
    if (walked) {
      EXPECT_LT(std::abs(left), 4096) << frame;
    } else {
      EXPECT_GE(std::abs(left), 4096) << frame;
      EXPECT_EQ(w.m.state, 3);
    }
  }
  EXPECT_TRUE(walked);
}

TEST(MoggleRoam, WalksOneAndAHalfAFrameTowardItsTarget) {
  Roaming w;
  w.step();
  EXPECT_EQ(w.m.position.x, f(0.0f));
  EXPECT_FLOAT_EQ(as_float(w.m.position.y), -1.5f);
  EXPECT_EQ(w.m.previous_state, 3);
  EXPECT_EQ(w.m.sub_step, 1);
}

// Along a wall the direction cycles: to one side, straight, to the other, straight.
TEST(MoggleRoam, PressedAgainstAWallSteersToOneSideThenTheOther) {
  Roaming w;
  w.hits.ground_answer = 2;  // every frame blocked, no push
  // Zero means that no run has begun, which keeps an empty run out of the list on the first frame.
  char last = 0;
  int length = 0;
  std::vector<std::pair<char, int>> seq;
  // One free frame and two full cycles of 120 make 241.
  for (int frame = 0; frame < 241; ++frame) {
    const ps2f::Vec4 before = w.m.position;
    w.step();
    const float dx = as_float(w.m.position.x) - as_float(before.x);
    // A frame covers 1.5 units, so half a unit of sideways movement separates steering from
    // walking straight.
    const char c = dx < -0.5f ? 'L' : dx > 0.5f ? 'R' : 'S';
    if (c == last) {
      ++length;
    } else {
      if (last) seq.emplace_back(last, length);
      last = c;
      length = 1;
    }
  }
  // The loop stores a run only when the next one starts, so the last run is added here.
  seq.emplace_back(last, length);
  // The first frame is not blocked yet; then 39 + 20 + 40 + 21 frames make each 120.
  const std::vector<std::pair<char, int>> want{{'S', 1},  {'L', 39}, {'S', 20}, {'R', 40}, {'S', 21},
                                               {'L', 39}, {'S', 20}, {'R', 40}, {'S', 21}};
  EXPECT_EQ(seq, want);
}

TEST(MoggleRoam, HeldInPlaceFor120FramesPicksAnotherWaypoint) {
  Roaming w;
  HoldingHitSet wall;
  wall.anchor = point(0, 0);
  // A draw of 1 chooses the next waypoint; 0 or 3 would make the creature wait and leave the index
  // unchanged.
  w.random = Lcg64{seed_giving(1)};
  const std::uint64_t before = w.m.waypoint;
  int frame = 0;
  for (; frame < 200 && w.m.waypoint == before; ++frame) {
    auto ctx = w.context(wall);
    w.m.update(ctx);
    EXPECT_TRUE(w.m.stuck <= kStuck);
  }
  EXPECT_EQ(w.m.waypoint, (before + 1) % 3);
  EXPECT_EQ(w.m.target, w.m.waypoints[w.m.waypoint]);
  EXPECT_EQ(w.m.stuck, 1);  // reset, then the check starts again that frame
  // Saved on frame 1, counted to 120 by frame 120, found stuck on frame 121 and a new
  // waypoint chosen on frame 122.
  EXPECT_EQ(frame, 122);
}

TEST(MoggleRoam, MovingFiftyOnOneAxisRestartsTheStuckCheck) {
  Roaming w;
  // 200 frames are well past the limit of 120, but they also cover about 300 units, so the check
  // restarts several times and the waypoint stays.
  for (int frame = 0; frame < 200; ++frame) w.step();
  EXPECT_EQ(w.m.state, 3);
  EXPECT_LT(w.m.stuck, kStuck);
  EXPECT_EQ(w.m.waypoint, 1u);
}

// The world draw's bits 32 and 33 choose: 0 or 3 wait, 1 the next waypoint, 2 the one
// after it.
TEST(MoggleRoam, OnArrivalOneDrawInTwoWaitsAbout150Frames) {
  int waits = 0;
  for (std::uint64_t seed = 1; seed <= 16; ++seed) {
    Roaming w;
    w.random = Lcg64{seed};
    w.place(point(0, -9950), point(0, -10000), 0);
    // Works out the generator's first state apart from Lcg64, with the product wrapping at 64
    // bits, so the expected choice does not come from the code under test.
    const std::uint64_t next = seed * 6364136223846793005ull + 1ull;
    const auto k = static_cast<std::uint32_t>((next >> 32) & 3u);
    w.step();
    if (k == 0 || k == 3) {
      ++waits;
      EXPECT_EQ(w.m.state, 1) << seed;
      EXPECT_EQ(w.m.waypoint, 1u) << seed;
      int frames = 0;
      while (w.m.state == 1 && frames < 400) {
        w.step();
        ++frames;
      }
      EXPECT_EQ(frames, 152) << seed;
      EXPECT_EQ(w.m.state, 3);
    } else {
      EXPECT_EQ(w.m.state, 3) << seed;
      // The route has three points and starts at index 1, so k of 1 gives 2 and k of 2 wraps to 0.
      EXPECT_EQ(w.m.waypoint, (1u + k) % 3u) << seed;
      EXPECT_EQ(w.m.target, w.m.waypoints[w.m.waypoint]) << seed;
    }
  }
  // About 8 of the 16 seeds should wait. The bounds accept 4 to 12, which also ensures that both
  // branches were tested.
  EXPECT_GT(waits, 3);
  EXPECT_LT(waits, 13);
}

TEST(MoggleRoam, AnEmptyRouteKeepsItsTarget) {
  Roaming w;
  w.m.waypoints.clear();
  // The draw asks for the next waypoint, so the empty list is really reached and the old target
  // has to stand.
  w.random = Lcg64{seed_giving(1)};
  w.place(point(0, -9950), point(0, -10000), 0);
  w.step();
  EXPECT_EQ(w.m.target, point(0, -10000));
}

TEST(MoggleGroundBits, TheNearestPlainRecordWinsAndTheRestAddTheirHighBits) {
  struct Case {
    const char* what;
    std::vector<GroundRecord> records;
    std::uint32_t want;
  };
  // The nearest record that may compete gives the high half of each of the three lower bytes, and
  // the records add their bits under 0xFF0F0F0F. A lone 0x01234567 therefore comes back whole:
  // 0x00204060 joined with 0x01030507. When none competes the default gives the high halves, so
  // 0x00E000E3 leaves 0x00101013.
  const std::vector<Case> cases{
      {"no record", {}, 0x00101010u},
      {"one record", {{0x01234567u, f(-5.0f)}}, 0x00204060u | (0x01234567u & 0xFF0F0F0Fu)},
      {"nearer by absolute distance", {{0x00101010u, f(3.0f)}, {0x00202020u, f(-2.0f)}}, 0x00202020u | 0x00000000u},
      {"a wall does not compete", {{0x00040000u | 0x00303030u, f(1.0f)}, {0x00202020u, f(4.0f)}},
       0x00202020u | 0x00040000u},
      {"the E0 class does not compete", {{0x00E000E3u, f(1.0f)}}, 0x00101010u | 0x00000003u},
      {"beyond 10000 keeps the default", {{0x00202020u, f(10000.0f)}}, 0x00101010u},
  };
  for (const Case& c : cases) EXPECT_EQ(ground_bits(c.records, 0x00101010u), c.want) << c.what;
  // Only the first 32 records count.
  std::vector<GroundRecord> many(32, {0x00202020u, f(50.0f)});
  // As record 33 it is the nearest and carries a top-byte bit, so counting it would change both
  // parts of the result.
  many.push_back({0x01303030u, f(1.0f)});
  EXPECT_EQ(ground_bits(many, 0), 0x00202020u);
}

}  // namespace
}  // namespace tovel::moggle
