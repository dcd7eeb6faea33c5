/*
 * Drives path-following walkers one frame at a time and checks their state, random draws,
 * collisions and emitted events, then does the same for the range and fade step that runs beside
 * them. One marker file usually serves both as the model with the clips and as the source of the
 * path points. Fake hit sets record or force the collision answers, while one test uses the real
 * set so that two bodies can meet. A walker's step reads its range fields as it finds them, so
 * tests write distance, bearing or fade by hand before stepping. Coordinates are raw float bits:
 * exact checks compare words, and tolerant ones convert with real().
 */
#include <gtest/gtest.h>

#include <fmt/core.h>

#include <cmath>

#include "float_bits.h"
#include "hit_fakes.h"
#include "marker_fixtures.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/chara/walkers.h"
#include "tovel/world/hit.h"

namespace tovel::chara {
namespace {

using test::bits;
using test::real;
using world::testing::marker_file;
using world::testing::RecordingHitSet;

// The list is a view of a backing array that lives as long as the list itself. At namespace scope
// that is the whole run, so the fixtures can share it.
const std::initializer_list<std::string_view> kWalkerClips{"ANM_cdg1nut0", "ANM_cdg1nut1", "ANM_cdg1run0", "ANM_cdg1wal0"};

// Takes plain floats and stores their bits, with the fourth word fixed at one, so a position built
// here can be compared word for word with a walker's.
ps2f::Vec4 walker_at(float x, float y, float z = 0) { return {bits(x), bits(y), bits(z), ps2f::kOne}; }

// A hit set without meshes that nothing touches.
RecordingHitSet walker_open_ground() {
  RecordingHitSet hits;
  hits.ground_answer = 0;
  return hits;
}

// Path 2 laid out as a triangle 1000.0 a side.
std::shared_ptr<desktop::QrsFile> walker_path2_town() {
  return marker_file({{"DMY_marker18", {0, 0, 0}}, {"DMY_marker19", {1000, 0, 0}}, {"DMY_marker20", {500, 800, 0}}},
                     kWalkerClips);
}

// A new walker starts on point 0 already heading for point 1. The town is passed twice because it
// supplies both the clips and the markers.
TEST(Walkers, MakeStandsAtTheFirstPointFacingTheSecond) {
  const auto town = walker_path2_town();
  RecordingHitSet hits = walker_open_ground();
  const auto w = MoggleWalker::make(town, 2, *town, hits);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->position, walker_at(0, 0));
  EXPECT_EQ(w->target, walker_at(1000, 0));
  EXPECT_EQ(w->heading, battle::heading(walker_at(0, 0), walker_at(1000, 0)));
  EXPECT_EQ(w->state, 3);
  // current indexes the point being walked to and previous the one just left, so a fresh walker
  // reads 1 and 0.
  EXPECT_EQ(w->current, 1u);
  EXPECT_EQ(w->previous, 0u);
  // The id follows the path: 512 + 2 gives 514 here, and path 3 gives 515 in the town test further
  // down.
  EXPECT_EQ(w->body.id, 514);
  EXPECT_EQ(w->body.radius, bits(65.0f));
  EXPECT_EQ(w->body.centre_height, bits(120.0f));
  EXPECT_EQ(w->body.class_bits, 2u);
  // Making a walker registers its body exactly once, under the same id.
  EXPECT_EQ(hits.registrations(), (std::vector<RecordingHitSet::Call>{{"add", 514, 0}}));
  // Missing markers stand at the origin: path 3 still has six points.
  const auto empty = marker_file({}, kWalkerClips);
  EXPECT_EQ(MoggleWalker::make(empty, 3, *empty, hits)->points.size(), 6u);
}

// Each refusal has to come before the body is registered, otherwise the hit set would keep an
// entry that no walker owns. Valid paths are 0 to 3, so 4 is the first index refused.
TEST(Walkers, SomeWalkersCannotBeMade) {
  const auto town = walker_path2_town();
  const auto no_stand = marker_file({}, {"ANM_cdg1run0"});
  struct Case {
    const char* name;
    std::shared_ptr<const desktop::QrsFile> model;
    std::size_t path;
  } cases[] = {
      {"a path past the fourth has no points", town, 4},
      {"a model without the standing clip", no_stand, 2},
      {"no model", nullptr, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh set per case, so an entry left by one failure can't be blamed on the next.
    RecordingHitSet hits;
    EXPECT_FALSE(MoggleWalker::make(c.model, c.path, *town, hits));
    EXPECT_TRUE(hits.entries.empty());
  }
}

TEST(Walkers, PathTwoWrapsToItsFirstPoint) {
  const auto town = walker_path2_town();
  RecordingHitSet hits = walker_open_ground();
  auto w = *MoggleWalker::make(town, 2, *town, hits);
  Lcg64 random(7);
  std::vector<std::size_t> visited{w.current};
  // The frame limit turns a walker that never arrives into a failed comparison with a short list
  // instead of an endless loop.
  for (int frame = 0; frame < 3000 && visited.size() < 5; ++frame) {
    w.step({hits, random, walker_at(0, 0)});
    // Records changes of target only, so the list shows the order of points and not the number of
    // frames spent on each.
    if (w.current != visited.back()) visited.push_back(w.current);
  }
  EXPECT_EQ(visited, (std::vector<std::size_t>{1, 2, 0, 1, 2}));
}

// Reaching a point takes one draw, and bit 32 of the new generator state picks 3 (run) or 4
// (walk). Seed 1 gives 0x5851F42D4C957F2E, whose upper half is odd, so the walker goes on to walk.
// Seed 2 gives 0xB0A3E85A992AFE5B, whose upper half is even, so it keeps running.
TEST(Walkers, ArrivalDrawsRunOrWalkFromBit32) {
  for (std::uint64_t seed : {1ull, 2ull, 3ull, 99ull, 12345ull}) {
    SCOPED_TRACE(seed);
    const auto town = walker_path2_town();
    RecordingHitSet hits = walker_open_ground();
    auto w = *MoggleWalker::make(town, 2, *town, hits);
    w.position = walker_at(950, 0);  // within 80.0 of the target once it turns
    w.heading = battle::heading(w.position, w.target);
    Lcg64 random(seed);
    // Works out the generator's next state by hand in wrapping 64-bit arithmetic, so the test
    // doesn't lean on the class it is checking.
    std::uint64_t expected = seed * 6364136223846793005ull + 1;
    const std::int32_t next = 3 + static_cast<std::int32_t>((expected >> 32) & 1u);
    // Now 10.0 from the target, so this very step arrives. The heading taken at 950.0 still holds,
    // since both spots lie on the line y = 0 that leads to the target.
    w.position = walker_at(990, 0);
    w.step({hits, random, walker_at(0, 0)});
    // Equality with a single advance also proves that arriving draws no second number.
    EXPECT_EQ(random.state, expected);
    EXPECT_EQ(w.current, 2u);
    EXPECT_EQ(w.previous, 1u);
    // A run starts at once, but a walk first goes through state 5, the pause, with the state to
    // follow kept in pending.
    EXPECT_EQ(w.state, next == 3 ? 3 : 5);
    if (next == 4) {
      EXPECT_EQ(w.pending, 4);
      // The pause: about a hundred frames on the standing clip, then walking.
      int frames = 0;
      // The arrival step itself isn't counted. The limit of 500 only stops the loop if the pause
      // never ends.
      while (w.state == 5 && frames < 500) {
        w.step({hits, random, walker_at(0, 0)});
        ++frames;
      }
      EXPECT_EQ(frames, 103);
      EXPECT_EQ(w.state, 4);
    }
  }
}

// Holds every body where it was made, as a wall on every side would.
class WalkerPinningHitSet final : public chara::HitSet {
 public:
  ps2f::Vec4 pin;
  std::uint8_t selector() const override { return 0; }
  // Answers with the height it was given, so the ground never moves the body up or down.
  std::uint32_t move_point(const ps2f::Vec4& p, std::uint32_t) override { return p.z; }
  // The push is the exact difference back to the pin in x and y. A body that ran from 0 to 12.0
  // gets -12.0 and ends the frame where it began.
  std::uint32_t ground_at(chara::HitEntry& body) override {
    body.push = {ps2f::sub(pin.x, body.position.x), ps2f::sub(pin.y, body.position.y), 0, 0};
    return 2;
  }
  void add_body(chara::HitEntry& body) override { body.registered = 1; }
  void remove_body(chara::HitEntry& body) override { body.registered = 0; }
  chara::SweepHit sweep(const ps2f::Vec4&, const ps2f::Vec4&, std::uint32_t, bool) override { return {}; }
};

// A walker that is pushed back frame after frame gives up and returns to the point it came from,
// swapping current and previous. Frames count from 1 and the turn shows on frame 122.
TEST(Walkers, BlockedForHundredTwentyFramesTurnsBack) {
  const auto town = walker_path2_town();
  WalkerPinningHitSet hits;
  hits.pin = walker_at(0, 0);
  auto w = *MoggleWalker::make(town, 2, *town, hits);
  Lcg64 random(1);
  // Stays -1 until the turn. The loop ends on that frame, so the checks below read the values the
  // turning step itself left behind.
  int turned = -1;
  for (int frame = 1; frame <= 200 && turned < 0; ++frame) {
    w.step({hits, random, walker_at(0, 0)});
    EXPECT_EQ(w.pushed, 1);
    if (w.current == 0) turned = frame;
  }
  EXPECT_EQ(turned, 122);
  EXPECT_EQ(w.previous, 1u);
  EXPECT_EQ(w.target, walker_at(0, 0));
  EXPECT_EQ(w.stuck, 1);
}

TEST(Walkers, TwoWalkersArePushedApart) {
  // Paths 0 and 1 start 100.0 apart, both heading the same way.
  const auto town = marker_file({{"DMY_marker46", {0, 0, 0}},
                                 {"DMY_marker45", {0, -5000, 0}},
                                 {"DMY_marker03", {100, 0, 0}},
                                 {"DMY_marker06", {100, -5000, 0}}},
                                kWalkerClips);
  // The real hit set, made without meshes, so the push can come only from the other walker's body.
  hit::HitSet hits = hit::HitSet::make(0, {});
  auto a = *MoggleWalker::make(town, 0, *town, hits);
  auto b = *MoggleWalker::make(town, 1, *town, hits);
  // Past the 300.0 at which the probe mask drops its high bit, which shows that bodies still push
  // each other at that range.
  a.range.length = b.range.length = bits(1000.0f);
  Lcg64 random(5);
  a.step({hits, random, walker_at(0, 0)});
  b.step({hits, random, walker_at(0, 0)});
  EXPECT_EQ(a.pushed, 1);
  EXPECT_EQ(a.offset.x, a.position.x);  // the offset from the player moves with the push
  const float gap = real(b.position.x) - real(a.position.x);
  // Two radii of 65.0 want 130.0 between centres. After a's push the gap in x is about 129.07, and
  // b's own step closes the rest up to about 129.95. The remainder of the 130.0 lies in y, hence a
  // bound just under it.
  EXPECT_GE(gap, 129.9f);
  // a ran 12.0 before b, so the centres were 100.7 apart: 29.3 of overlap, mostly along x.
  EXPECT_NEAR(real(a.position.x), -29.07f, 0.05f);
  // Only horizontally.
  EXPECT_EQ(a.position.z, 0u);
  // The set's copies moved with them.
  ASSERT_EQ(hits.bodies().size(), 2u);
  for (const auto& body : hits.bodies()) {
    // The set holds its own copies of the bodies, so they are matched to the walkers by id and not
    // by order.
    const MoggleWalker& w = body.id == a.body.id ? a : b;
    EXPECT_EQ(body.position, w.position);
  }
}

// The probe mask depends on the stored distance: below 300.0 it carries 0x40000000 as well as bit
// 0, and from exactly 300.0 only bit 0 is left. The 299.9 and 300.0 cases pin the comparison as
// strict.
TEST(Walkers, FarFromThePlayerItPassesThroughWalls) {
  struct Case {
    float distance;
    std::uint32_t mask;
  } cases[] = {{0.0f, 0x40000001u}, {299.9f, 0x40000001u}, {300.0f, 1u}, {5000.0f, 1u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    const auto town = walker_path2_town();
    RecordingHitSet hits = walker_open_ground();
    auto w = *MoggleWalker::make(town, 2, *town, hits);
    w.range.length = bits(c.distance);
    Lcg64 random(1);
    w.step({hits, random, walker_at(0, 0)});
    ASSERT_EQ(hits.probes.size(), 1u);
    EXPECT_EQ(hits.probes[0].mesh_mask, c.mask);
  }
}

TEST(Walkers, ClipEventsBecomeFootstepsAndDust) {
  // Heading 0 runs toward -y, so the drift is not turned.
  auto town = marker_file({{"DMY_marker18", {0, 0, 0}}, {"DMY_marker19", {0, -5000, 0}}, {"DMY_marker20", {9, 9, 0}}},
                          kWalkerClips);
  auto& run = town->anims[*town->find("ANM_cdg1run0")];
  // The first number is the clip frame and the last the value passed on. Two entries fall on frame
  // 2, but the one whose third number is 3 yields no event. The frame 3 entry lies beyond the
  // steps taken here.
  run.events = {{1, 0, 1, 1}, {2, 0, 2, 7}, {2, 0, 3, 1}, {3, 0, 1, 0}};
  // The walking clip gets the same entries, so the missing dust in state 4 further down can't be
  // due to a clip without events.
  town->anims[*town->find("ANM_cdg1wal0")].events = run.events;
  RecordingHitSet hits = walker_open_ground();
  auto w = *MoggleWalker::make(town, 2, *town, hits);
  EXPECT_EQ(w.heading, 0u);
  w.ground_bits = 0;
  Lcg64 random(42);
  // A twin of the generator predicts the dust's draw. Comparing the two afterwards proves that the
  // step took exactly one number.
  Lcg64 copy = random;
  w.step({hits, random, walker_at(0, 0)});  // frame 1: a footstep of value 1 and its dust
  ASSERT_EQ(w.events.size(), 2u);
  // Read after the step, because the events carry the position the walker ended the frame at.
  const ps2f::Vec4 p = w.position;
  EXPECT_EQ(w.events[0], (WalkerEvent{{0, 1, 0, p.x, p.y, p.z, p.w, 0, 0}}));
  const auto k = static_cast<std::int32_t>(copy.next() % 5);
  // The products must be taken in this order, since float rounding depends on it and the result is
  // compared bit for bit below. With k from 0 to 4 the drift runs from -0.75 to -0.45.
  const std::uint32_t s = ps2f::mul(bits(0.1f), ps2f::mul(ps2f::mul(bits(0.075f), ps2f::mul(bits(-1.0f), bits(10.0f))),
                                                          ps2f::from_i32(10 - k)));
  EXPECT_NEAR(real(s), -0.075f * static_cast<float>(10 - k), 1e-5f);
  const WalkerEvent& d = w.events[1];
  EXPECT_EQ(d.words[0], 1u);
  EXPECT_EQ((std::array{d.words[1], d.words[2], d.words[3], d.words[4]}), (std::array{p.x, p.y, p.z, ps2f::kOne}));
  // Compared as a float and not as bits, so a negative zero passes too.
  EXPECT_EQ(real(d.words[5]), 0.0f);
  EXPECT_EQ(d.words[6], s);
  EXPECT_EQ(random, copy);
  w.events.clear();
  w.step({hits, random, walker_at(0, 0)});  // frame 2: value 7, a footstep alone
  ASSERT_EQ(w.events.size(), 1u);
  EXPECT_EQ(w.events[0].words[1], 7u);
  // Walking, or barely visible: value 1 leaves no dust.
  for (const auto& [state, fade] : {std::pair{4, 1.0f}, std::pair{3, 0.05f}}) {
    auto v = *MoggleWalker::make(town, 2, *town, hits);
    v.state = state;
    // Each pair changes one condition: state 4 at full fade, then state 3 at a fade of 0.05.
    // Either alone is enough to drop the dust and leave the footstep.
    v.range.fade = bits(fade);
    v.step({hits, random, walker_at(0, 0)});
    ASSERT_EQ(v.events.size(), 1u);
    EXPECT_EQ(v.events[0].words[0], 0u);
  }
}

// In state 1 the walker plays its second standing clip and turns toward the stored bearing at rate
// 64 without leaving its place.
TEST(Walkers, StandingStatesTurnTowardThePlayer) {
  const auto town = walker_path2_town();
  RecordingHitSet hits = walker_open_ground();
  auto w = *MoggleWalker::make(town, 2, *town, hits);
  w.state = 1;
  w.sub_step = 0;
  w.range.bearing = bits(3.0f);
  const std::uint32_t before = w.heading;
  Lcg64 random(1);
  w.step({hits, random, walker_at(0, 0)});
  EXPECT_EQ(w.clip.index, static_cast<std::int32_t>(*town->find("ANM_cdg1nut1")));
  EXPECT_EQ(w.heading, battle::turn_toward(before, bits(3.0f), 64));
  EXPECT_EQ(w.position, walker_at(0, 0));
}

// The four rows are looked up one by one, but the model is loaded once, from the first row's file,
// and shared by the four walkers.
TEST(Walkers, TownMogglesShareOneModel) {
  const auto town = walker_path2_town();
  int loads = 0;
  std::vector<std::int32_t> rows;
  WalkerFiles files{[&](std::int32_t row) -> std::expected<std::string, std::string> {
                      rows.push_back(row);
                      return fmt::format("cdog{}", row);
                    },
                    [&](std::string_view file, std::string_view object)
                        -> std::expected<std::shared_ptr<const desktop::QrsFile>, std::string> {
                      ++loads;
                      EXPECT_EQ(file, "cdog141");
                      EXPECT_EQ(object, "CMP_trall");
                      return town;
                    }};
  RecordingHitSet hits;
  const auto walkers = town_moggles(files, *town, hits, 1);
  ASSERT_TRUE(walkers);
  EXPECT_EQ(walkers->size(), 4u);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(rows, (std::vector<std::int32_t>{141, 142, 143, 144}));
  EXPECT_EQ((*walkers)[3].body.id, 515);
  // A last argument of 0 succeeds with an empty list, so having no moggles isn't an error.
  EXPECT_EQ(town_moggles(files, *town, hits, 0)->size(), 0u);

  WalkerFiles bad_row = files;
  bad_row.row_file = [](std::int32_t row) -> std::expected<std::string, std::string> {
    if (row == 143) return std::unexpected(std::string("npcTbl row 143"));
    return fmt::format("cdog{}", row);
  };
  // An error from either callback comes back unchanged as the error of the whole call, even though
  // rows 141 and 142 had resolved.
  EXPECT_EQ(town_moggles(bad_row, *town, hits, 1).error(), "npcTbl row 143");
  WalkerFiles bad_model = files;
  bad_model.load = [](std::string_view, std::string_view)
      -> std::expected<std::shared_ptr<const desktop::QrsFile>, std::string> {
    return std::unexpected(std::string("no such file"));
  };
  EXPECT_EQ(town_moggles(bad_model, *town, hits, 1).error(), "no such file");
}

// Kept goes from 0 to 1 only when the character is far and its remembered value is above zero: 5
// does it, 0 and -1 don't. Remembered is set while the character is not far and not kept, which
// includes the band between near and far.
TEST(WalkerRange, DistanceFacingAndFlags) {
  struct Case {
    const char* name;
    float x;
    std::uint8_t kept;
    std::int32_t remembered_value;
    std::uint8_t near, far, kept_after, remembered_after;
  } cases[] = {
      {"near", 100.0f, 0, 5, 1, 0, 0, 1},
      {"at 7000.0 still near", 7000.0f, 0, 5, 1, 0, 0, 1},
      {"between", 8000.0f, 0, 5, 0, 0, 0, 1},
      {"far keeps a remembered value", 12000.0f, 0, 5, 0, 1, 1, 0},
      {"far with nothing remembered", 12000.0f, 0, -1, 0, 1, 0, 0},
      {"far with a zero value", 12000.0f, 0, 0, 0, 1, 0, 0},
      {"kept stays as it is", 12000.0f, 1, -1, 0, 1, 1, 0},
      {"kept and near", 100.0f, 1, 5, 1, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WalkerView v;
    v.kept = c.kept;
    // Starts at 0, so a 1 afterwards can only have been written by the step.
    v.remembered = 0;
    v.remembered_value = c.remembered_value;
    std::uint32_t heading = 0, shown = 0;
    npc_range_step(v, 0, walker_at(c.x, 0), heading, shown, walker_at(0, 0));
    // The tolerance grows with the distance: 0.0001 at 100.0 and 0.012 at 12000.0, in keeping with
    // float precision.
    EXPECT_NEAR(real(v.length), c.x, c.x * 1e-6f);
    // The player lies toward -x: facing it is the heading from the character to it.
    EXPECT_NEAR(real(v.bearing), real(battle::heading(walker_at(c.x, 0), walker_at(0, 0))), 1e-6f);
    EXPECT_EQ(v.near, c.near);
    EXPECT_EQ(v.far, c.far);
    EXPECT_EQ(v.kept, c.kept_after);
    EXPECT_EQ(v.remembered, c.remembered_after);
    EXPECT_EQ(shown, 0u);  // no fade running
  }
  // Across the world's wrap the player 47000.0 away stands 1000.0 off.
  WalkerView v;
  std::uint32_t heading = 0, shown = 0;
  npc_range_step(v, 0, walker_at(47000, 0), heading, shown, walker_at(0, 0));
  EXPECT_NEAR(real(v.length), 1000.0f, 0.01f);
}

// The change per frame is one over the step count: 4 steps add 0.25 a frame, 2 steps take away
// 0.5. The fade then rests at its end value and the mode returns to 0. These fractions are exact
// in binary, so plain equality holds.
TEST(WalkerRange, FadesInAndOut) {
  struct Case {
    std::uint16_t mode;
    float start;
    std::int16_t steps;
    std::vector<float> values;
  } cases[] = {
      {1, 0.0f, 4, {0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f}},  // 1.0 itself does not end it
      {2, 1.0f, 2, {0.5f, 0.0f, 0.0f, 0.0f}},
      {0, 0.3f, 2, {0.3f, 0.3f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    WalkerView v;
    v.fade_mode = c.mode;
    v.fade = bits(c.start);
    v.fade_steps = c.steps;
    std::vector<float> seen;
    // A value no fade can produce. If it is still 9.0 at the end, the step left the shown alpha
    // alone, as it must in mode 0.
    std::uint32_t shown = bits(9.0f);
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      std::uint32_t heading = 0;
      npc_range_step(v, 0, walker_at(10, 0), heading, shown, walker_at(0, 0));
      seen.push_back(real(v.fade));
    }
    EXPECT_EQ(seen, c.values);
    EXPECT_EQ(v.fade_mode, 0u);
    EXPECT_EQ(real(shown), c.mode == 0 ? 9.0f : c.values.back());
  }
}

TEST(WalkerRange, CommandTurnEndsNearItsTarget) {
  WalkerView v;
  v.target_angle = bits(1.0f);
  v.turn_rate = 64;
  std::uint32_t heading = 0, shown = 0;
  int frames = 0;
  // The step clears turn_rate itself once the heading is close enough, and that is the only normal
  // way out of this loop.
  while (v.turn_rate != 0 && frames < 1000) {
    npc_range_step(v, 0, walker_at(10, 0), heading, shown, walker_at(0, 0));
    ++frames;
  }
  EXPECT_LT(frames, 1000);
  EXPECT_NEAR(real(heading), 1.0f, 0.003f);
}

TEST(WalkerRange, WorldStepsUseTheRangeStepAndTheViewFade) {
  WorldWalkerSteps steps;
  WalkerView v;
  v.fade_mode = 2;
  v.fade_steps = 4;
  std::uint32_t heading = 0;
  steps.view_step(v, 0, walker_at(500, 0), heading, walker_at(0, 0));
  // One frame of a four-step fade-out from the default full fade: 1.0 - 0.25.
  EXPECT_EQ(real(v.fade), 0.75f);
  EXPECT_NEAR(real(v.length), 500.0f, 1e-3f);
  battle::Camera camera;
  camera.presets[0].eye = walker_at(0, 0);
  WalkerFade fade;
  fade.base_alpha = bits(0.5f);
  // Within the far distance of the eye: drawn at its base alpha.
  EXPECT_EQ(steps.fade_step(fade, walker_at(1000, 0), camera, walker_at(0, 0)), 1);
  EXPECT_EQ(fade.shown_alpha, bits(0.5f));
  EXPECT_EQ(steps.fade_step(fade, walker_at(9000, 0), camera, walker_at(0, 0)), 0);
}

}  // namespace
}  // namespace tovel::chara
