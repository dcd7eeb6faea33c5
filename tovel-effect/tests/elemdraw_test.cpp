// Element draws: their builders, the countdown, the start, the bolt, the shrinking
// sprite, the posed loops and the angle wrap.
#include <gtest/gtest.h>

#include <string>

#include "task_fixture.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/elemdraw.h"
#include "tovel/effect/tasks.h"

namespace tovel::effect {
namespace {

using test::bits;
using test::point;
using test::real;

// Spell tables just full enough for the builders: name slots 40 to 48 hold the nine rock models,
// and draw_kinds gives a mask per part. The first two masks carry low bits (4 | 1 and 8 | 2) so
// that a test can see them dropped.
struct DrawRig : test::TaskRig {
  DrawRig() {
    auto& t = world.tasks.tables;
    t.names.resize(53);
    for (int k = 0; k < 9; ++k) t.names[std::size_t(40 + k)] = "CMP_rock" + std::to_string(k);
    t.draw_kinds = {4 | 1, 8 | 2, 16, 32, 64, 128};
  }
  std::int32_t object(std::string_view name) {
    return *world.files.file(0).object_index(name);
  }
};

TEST(ElementDraws, ParticleModelsFoldAnIndexAboveEightIntoTheFirstEight) {
  // Indexes 0 and 8 are used as they are. Above 8 a battle random is read as signed, and the size
  // of its remainder by 8 picks the model: -11 gives 3 and 14 gives 6. Rock 8 is therefore reached
  // by asking for it, not by the random.
  struct Case {
    const char* name;
    std::uint32_t index;
    std::uint32_t random;
    const char* object;
  } kCases[] = {
      {"index 0 as given", 0, 5, "CMP_rock0"},
      {"index 8 as given", 8, 5, "CMP_rock8"},
      {"index 9 from a negative random", 9, std::uint32_t(-11), "CMP_rock3"},
      {"index 200 from a positive random", 200, 14, "CMP_rock6"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DrawRig rig;
    rig.host.battle = {c.random};
    auto cx = rig.cx();
    const ElementDraw d = particle_model(cx, c.index);
    EXPECT_EQ(d.tag(), 4);
    const auto& s = std::get<shape::ParticleClump>(d.shape);
    EXPECT_TRUE(s.clump.found);
    EXPECT_EQ(s.clump.object, rig.object(c.object));
    EXPECT_EQ(rig.host.battle_draws, c.index > 8 ? 1u : 0u);
  }
}

TEST(ElementDraws, AMissingNameBuildsAnObjectThatDrawsNothing) {
  test::TaskRig rig;  // no spell tables: every name slot is empty
  auto cx = rig.cx();
  ElementDraw d = particle_model(cx, 2);
  EXPECT_FALSE(std::get<shape::ParticleClump>(d.shape).clump.found);
  ElementDraw named = random_name_model(cx);
  EXPECT_FALSE(std::get<shape::Clump>(named.shape).clump.found);
  d.step(cx);
  named.step(cx);
  EXPECT_TRUE(rig.world.element_draws.empty());
  // sprite_model reports a missing object or file by an empty result, where the two builders above
  // hand back a draw that can be stepped but stays invisible.
  EXPECT_FALSE(sprite_model(rig.world.files, "particle", "EFF_none", 116));
  EXPECT_FALSE(sprite_model(rig.world.files, "nofile", "EFF_x006", 116));
}

TEST(ElementDraws, SpriteModelsTakeTheirTestWordAndFlagsFromTheBlend) {
  test::TaskRig rig;
  const auto blended = sprite_model(rig.world.files, "particle", "EFF_x006", 116);
  ASSERT_TRUE(blended);
  EXPECT_EQ(blended->test_word, 0x51001u);
  EXPECT_EQ(blended->blend_word, rig.world.files.blends[3]);
  EXPECT_EQ(blended->flags, 0x0023);
  EXPECT_EQ(blended->cell_count, 3);
  EXPECT_EQ(blended->texture_option, 116);
  EXPECT_EQ(blended->position, (ps2f::Vec4{0, 0, 0, ps2f::kOne}));
  const auto plain = sprite_model(rig.world.files, "particle", "EFF_plain", 84);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->test_word, 0x5100Bu);
  EXPECT_EQ(plain->flags, 0);
}

TEST(ElementDraws, ACountdownOfZeroEndsTheDrawAndMinusOneNeverDoes) {
  struct Case {
    const char* name;
    // Zero is tested before counting down: 2 goes to 1, then 0, and the third step ends the draw
    // and leaves -1. That final -1 is also the value that means no limit, so done() and not the
    // countdown tells an ended draw from an endless one.
    std::int32_t countdown;
    int steps;
    bool done;
    std::int32_t after;
  } kCases[] = {
      {"zero ends the first step", 0, 1, true, -1},
      {"two ends the third step", 2, 2, false, 0},
      {"two ends the third step", 2, 3, true, -1},
      {"minus one never ends", -1, 500, false, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::TaskRig rig;
    auto cx = rig.cx();
    ElementDraw d;
    d.countdown = c.countdown;
    for (int i = 0; i < c.steps; ++i) d.step(cx);
    EXPECT_EQ(d.done(), c.done);
    EXPECT_EQ(d.countdown, c.after);
  }
}

TEST(ElementDraws, StartPicksThePartFromTheHostAboveFive) {
  // Parts up to 5 index draw_kinds directly. Above 5 one battle random is read as signed and the
  // size of its remainder by 6 is the index: 13 and -13 both give 1, the entry 8 | 2, whose low
  // two bits are cleared to leave 8; 12 gives entry 0, which becomes 4.
  struct Case {
    const char* name;
    std::uint32_t part;
    std::uint32_t random;
    std::uint32_t mask;
    std::size_t draws;
  } kCases[] = {
      {"part 3 as given", 3, 0, 32, 0},
      {"part 5 as given", 5, 0, 128, 0},
      {"part 6 from 13", 6, 13, 8, 1},
      {"part 9 from -13", 9, std::uint32_t(-13), 8, 1},
      {"part 6 from 12, the low bits cleared", 6, 12, 4, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DrawRig rig;
    rig.host.battle = {c.random};
    auto cx = rig.cx();
    const StartResult r = ElementDraw::start(cx, point(1, 2, 3), point(0, 0, 4), bits(5), c.part);
    EXPECT_EQ(r, (StartResult{true, 0}));
    EXPECT_EQ(rig.host.battle_draws, c.draws);
    const TaskSlot& slot = rig.world.tasks.slots[0];
    ASSERT_EQ(slot.kind, task_kind::kElementDraw);
    const ElementDraw& d = *std::get<std::unique_ptr<ElementDraw>>(slot.task);
    EXPECT_EQ(d.tag(), 6);
    EXPECT_EQ(d.mask, c.mask);
    EXPECT_EQ(d.header.serial, 1u);
    EXPECT_EQ(d.scale, (ps2f::Vec4{bits(5), bits(5), bits(5), ps2f::kOne}));
    EXPECT_EQ(d.position, point(1, 2, 3));
    EXPECT_TRUE(std::get<shape::Piece>(d.shape).pose.has_value());
  }
}

TEST(ElementDraws, StartIntoAFullTableReportsFalse) {
  DrawRig rig;
  for (std::size_t i = 0; i < Tasks::kSlots; ++i)
    rig.world.tasks.insert(task_kind::kElementDraw, std::make_unique<ElementDraw>());
  auto cx = rig.cx();
  // A refused start gives 1024 as its slot and leaves the serial at the 1024 reached by filling
  // the table, so a failed insert uses up no serial.
  EXPECT_EQ(ElementDraw::start(cx, point(0, 0), point(0, 0), ps2f::kOne, 0), (StartResult{false, 1024}));
  EXPECT_EQ(rig.world.tasks.serial, 1024u);
}

TEST(ElementDraws, AFlyingPieceMovesByItsVelocityAndEndsWithItsClip) {
  DrawRig rig;
  auto cx = rig.cx();
  ElementDraw d = element_model_x305(cx, 4);
  d.position = point(10, 20, 30);
  d.velocity = {bits(1), bits(2), bits(3), 0};
  // The velocity is added once in a step, so (10, 20, 30) becomes (11, 22, 33). The piece is still
  // drawn in the step that ends its clip.
  d.step(cx);
  EXPECT_EQ(d.position, point(11, 22, 33));
  ASSERT_EQ(rig.world.element_draws.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<PosedDraw>(rig.world.element_draws[0]));
  // The piece's clip ends at once: the draw is done after its first step.
  EXPECT_TRUE(d.done());
}

TEST(ElementDraws, ABoltGrowsToNineteenSegmentsThenFadesOutOnItsFifteenthFadeStep) {
  DrawRig rig;
  auto cx = rig.cx();
  ElementDraw d = particle_model_x012(cx);
  d.bolt_start = point(0, 0, 1900);
  d.bolt_end = point(0, 0, 0);
  auto& bolt = std::get<shape::Bolt>(d.shape);
  ASSERT_TRUE(bolt.clump.found);
  // One segment is added per step: step 1 draws none, step 19 draws 18 and brings the count to 19,
  // which moves the bolt to its fading phase with alpha still at one.
  for (int step = 1; step <= 19; ++step) {
    rig.world.element_draws.clear();
    d.step(cx);
    ASSERT_EQ(bolt.count, step);
    // Each step draws the segments it had before it grew.
    ASSERT_EQ(rig.world.element_draws.size(), std::size_t(step - 1));
  }
  EXPECT_EQ(bolt.phase, 1);
  EXPECT_EQ(d.alpha, ps2f::kOne);
  for (int fade = 1; fade <= 15; ++fade) {
    rig.world.element_draws.clear();
    d.step(cx);
    EXPECT_EQ(rig.world.element_draws.size(), 19u);
    ASSERT_EQ(d.done(), fade == 15) << fade;
  }
  EXPECT_EQ(d.alpha, 0u);
  EXPECT_EQ(d.grown, 1u);
  // Each step draws two randoms for each of the 18 inner points.
  EXPECT_EQ(rig.host.battle_draws, 34u * 36u);
}

TEST(ElementDraws, ABoltsInnerPointsHangBelowItsStartAndItsSegmentsJoinThem) {
  DrawRig rig;
  rig.host.battle = {0};  // no sideways offset, no turn
  auto cx = rig.cx();
  ElementDraw d = particle_model_x012(cx);
  d.bolt_start = point(0, 0, 1900);
  d.bolt_end = point(0, 0, 0);
  for (int i = 0; i < 19; ++i) d.step(cx);
  const auto& bolt = std::get<shape::Bolt>(d.shape);
  // Points 0 and 19 are the start and the end, so 1 to 18 are the inner ones. Each hangs 100 lower
  // than the one before: point 5 is at 1900 - 500 = 1400.
  for (std::size_t k = 1; k <= 18; ++k) {
    SCOPED_TRACE(k);
    EXPECT_FLOAT_EQ(real(bolt.points[k].world.z), 1900.0f - 100.0f * float(k));
    EXPECT_EQ(bolt.points[k].world.x, 0u);
  }
  // The draws were not cleared between steps, so entry 0 is the first segment from step 2, the
  // first step with anything to draw. Its matrix row 3 holds the bolt's start.
  const auto& first = std::get<ClumpDraw>(rig.world.element_draws.at(0));
  EXPECT_EQ(first.matrix[3].z, bits(1900));
  EXPECT_FALSE(first.swap);
}

// Inner point k's offset (x, 0, z, 1) turned about z as the step whose randoms began at
// `first` turned it: x from the first random of the point's pair, the turn from the second.
ps2f::Vec4 turned_offset(const test::TaskHost& host, std::size_t first, std::size_t k, std::uint32_t z) {
  // The list must not be empty, as its length is the divisor. Point k's pair begins at first + 2 *
  // (k - 1): point 3 uses draws first + 4 and first + 5.
  const std::size_t n = host.battle.size();
  const std::uint32_t rx = host.battle[(first + 2 * (k - 1)) % n];
  const std::uint32_t ra = host.battle[(first + 2 * (k - 1) + 1) % n];
  // The random as a signed fraction of 2^31 gives x between -100 and 100: 0x40000000 is 50,
  // 0x80000000 is -100.
  const ps2f::Vec4 offset{bits(float(std::int32_t(rx)) * 0x1p-31f * 100.0f), 0, z, ps2f::kOne};
  return ps2f::Mat4::apply(ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), battle_angle(ra)), offset);
}

TEST(ElementDraws, ABoltsInnerPointsAreItsStartPlusTheTurnedOffset) {
  DrawRig rig;
  // Eleven words against 36 draws a step: each step begins three words further on (36 mod 11), and
  // the odd length makes the words change places between offset and turn.
  rig.host.battle = {0x12345678u, 0x9ABCDEF0u, 0x0u, 0x80000000u, 0x7FFFFFFFu, 0xFFFFFFFFu, 0x40000000u,
                     0xC0000001u, 0x00000001u, 0x3FFFFFFFu, 0xDEADBEEFu};
  auto cx = rig.cx();
  ElementDraw d = particle_model_x012(cx);
  d.bolt_start = point(30, -40, 1900);
  for (int step = 0; step < 6; ++step) {
    // Read before the step, because the step's own draws move the counter on.
    const std::size_t first = rig.host.battle_draws;
    d.step(cx);
    const auto& bolt = std::get<shape::Bolt>(d.shape);
    for (std::size_t k = 1; k <= 18; ++k) {
      SCOPED_TRACE(k);
      const ps2f::Vec4 turned =
          turned_offset(rig.host, first, k, ps2f::mul(bits(-100), ps2f::from_i32(std::int32_t(k))));
      ps2f::Vec4 want = ps2f::Vec4::add(bolt.points[0].local, turned);
      want.w = ps2f::kOne;
      ASSERT_EQ(bolt.points[k].local, want);
    }
  }
}

// The window's wrap brings each point into view by its own offset: about a subject near
// one edge, the points that cross the far edge come back by the window's width, from
// either side of the middle, and points far beyond the window stay where they are.
TEST(ElementDraws, ABoltsPointsComeIntoViewWhereTheWindowWraps) {
  // In the first two cases the start lies exactly 24000 from the subject on both axes (-4000 -
  // 20000, 4000 + 20000). Offsets of up to 100 either way put some inner points past that distance
  // and leave others short of it.
  struct Case {
    const char* name;
    ps2f::Vec4 subject, start;
  } kCases[] = {
      {"a subject past the middle, points crossing the low edges", point(20000, 21000, 10), point(-4000, -3000, 1900)},
      {"a subject short of the middle, points crossing the high edges", point(-20000, -21000, 10),
       point(4000, 3000, 1900)},
      {"a subject at the middle, nothing crossing", point(0, 0, 0), point(30, -40, 1900)},
      {"points far beyond the window", point(5, 5, 0), point(3e37f, -2e38f, 1900)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DrawRig rig;
    rig.host.battle = {0x12345678u, 0x9ABCDEF0u, 0x7FFFFFFFu, 0x80000000u, 0xDEADBEEFu, 0x40000000u, 0x3FFFFFFFu};
    rig.host.subject = c.subject;
    auto cx = rig.cx();
    const ps2f::Vec4 bounds = rig.host.bounds();
    ElementDraw d = particle_model_x012(cx);
    d.bolt_start = c.start;
    int crossed = 0;
    for (int step = 0; step < 8; ++step) {
      const std::size_t first = rig.host.battle_draws;
      d.step(cx);
      const auto& bolt = std::get<shape::Bolt>(d.shape);
      for (std::size_t k = 1; k <= 18; ++k) {
        SCOPED_TRACE(k);
        // A turn about z keeps height out of x and y, so 0 will do for z here.
        const ps2f::Vec4 turned = turned_offset(rig.host, first, k, 0);
        const ps2f::Vec4& local = bolt.points[k].local;
        ASSERT_EQ(local.x, ps2f::add(bolt.points[0].local.x, turned.x));
        ASSERT_EQ(local.y, ps2f::add(bolt.points[0].local.y, turned.y));
        // Local positions stay unwrapped; the wrap is applied to world x and y, each with its own
        // pair of bounds, and height is a plain sum.
        const ps2f::Vec4 want{
            wrap_toward(ps2f::add(local.x, c.subject.x), local.x, c.subject.x, bounds.x, bounds.z),
            wrap_toward(ps2f::add(local.y, c.subject.y), local.y, c.subject.y, bounds.y, bounds.w),
            ps2f::add(local.z, c.subject.z), ps2f::kOne};
        ASSERT_EQ(bolt.points[k].world, want);
        if (want.x != ps2f::add(local.x, c.subject.x)) ++crossed;
      }
    }
    // The crossing cases cross on some points and not on others.
    if (c.subject.x != 0 && c.subject.x != bits(5)) {
      // Both limits matter: no crossing, or all 144 (8 steps of 18 points), would mean the case no
      // longer straddles the edge.
      EXPECT_GT(crossed, 0);
      EXPECT_LT(crossed, 8 * 18);
    }
  }
}

// Each segment's matrix, worked out turn by turn from the angles themselves: the segment
// model stretched to the distance, a quarter turn back, the pitch, the heading and another
// quarter turn back, placed at the segment's first point.
ps2f::Mat4 segment_matrix(const shape::BoltPoint& a, const shape::BoltPoint& b, std::uint8_t volume) {
  constexpr std::uint32_t kMinusHalfPi = 0xBFC90FDBu;
  // Lengths and angles come from local positions. World positions may be wrapped, so two
  // neighbours on either side of an edge would seem a window's width apart.
  ps2f::Vec4 diff = ps2f::Vec4::sub(b.local, a.local);
  // The full length has to be taken before z is cleared; the second root then gives the flat
  // length used for the pitch.
  const std::uint32_t d2 = libm::sqrtf_sel(volume, ps2f::Vec4::dot3(diff, diff));
  diff.z = 0;
  const std::uint32_t d1 = libm::sqrtf_sel(volume, ps2f::Vec4::dot3(diff, diff));
  ps2f::Mat4 m;
  m[0].x = bits(3);
  // About 1/900 of the length: a segment 100 long gets a y scale near 0.111, while the x and z
  // scales stay at 3.
  m[1].y = ps2f::mul(bits(0.00111111f), d2);
  m[2].z = bits(3);
  m[3].w = ps2f::kOne;
  m = ps2f::Mat4::rotate_z(m, kMinusHalfPi);
  // For a straight drop of 100 the flat length is 0, and atan2f(100, 0) gives a right angle.
  m = ps2f::Mat4::rotate_y(m, libm::atan2f(ps2f::sub(a.local.z, b.local.z), d1));
  m = ps2f::Mat4::rotate_z(m, battle::heading(a.local, b.local));
  m = ps2f::Mat4::rotate_z(m, kMinusHalfPi);
  return ps2f::Mat4::translate(m, a.world);
}

TEST(ElementDraws, ABoltsSegmentsAreTurnedBitForBitAsTheirAnglesGive) {
  struct Case {
    const char* name;
    std::uint8_t volume;
    std::vector<std::uint32_t> randoms;
    ps2f::Vec4 end = point(-25, 60, 0);
  } kCases[] = {
      {"counting randoms, the library root", 0, {}},
      {"scattered randoms, the library root", 1, {0x12345678u, 0x9ABCDEF0u, 0x0u, 0x80000000u, 0x7FFFFFFFu, 0xFFFFFFFFu,
                                                  0x40000000u, 0xC0000001u, 0x00000001u, 0x3FFFFFFFu, 0xDEADBEEFu}},
      {"scattered randoms, the unit's root", 3, {0x7654321u, 0xF0000001u, 0x55555555u, 0xAAAAAAAAu, 0x1u, 0x2u, 0xFFFFFFFEu}},
      // No offsets: every segment drops straight down, its pitch a right angle and its
      // pitch's cosine zero, and the last one ends where it starts, of length zero.
      {"still randoms, a straight drop", 0, {0x0u}, point(30, -40, 100)},
      // Offsets of a few last places: pitches a few last places short of a right angle.
      {"tiny randoms, a nearly straight drop", 3, {0xD7u, 0x40000000u, 0x3E8u, 0xC0000000u}, point(30, -40, 0)},
      // The last segment's square clamps to the largest number, which the host's root
      // cannot take: it goes to the library's own, beside segments that do not.
      {"ends far apart, the last square clamped", 1, {0x12345678u, 0xFEDCBA98u}, point(3e19f, -4e19f, 0)},
      {"ends far apart, the unit's root", 2, {0x2468ACEu, 0x13579BDu}, point(-3e19f, 4e19f, 1e19f)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DrawRig rig;
    rig.world.files.volume = c.volume;
    rig.host.battle = c.randoms;
    auto cx = rig.cx();
    ElementDraw d = particle_model_x012(cx);
    d.bolt_start = point(30, -40, 1900);
    d.bolt_end = c.end;
    // 25 steps cover 19 of growth and 6 of fading, so the matrices are compared in both phases.
    for (int step = 0; step < 25; ++step) {
      SCOPED_TRACE(step);
      rig.world.element_draws.clear();
      // Count and alpha are taken first because the step draws with them and changes them
      // afterwards. The points are the other way round: they are worked out anew before drawing,
      // so they are read after the step.
      const std::int32_t count = std::get<shape::Bolt>(d.shape).count;
      const std::uint32_t alpha = d.alpha;
      d.step(cx);
      const auto& bolt = std::get<shape::Bolt>(d.shape);
      ASSERT_EQ(rig.world.element_draws.size(), std::size_t(count));
      for (std::size_t i = 0; i < std::size_t(count); ++i) {
        SCOPED_TRACE(i);
        const auto& drawn = std::get<ClumpDraw>(rig.world.element_draws[i]);
        ASSERT_EQ(drawn.matrix, segment_matrix(bolt.points[i], bolt.points[i + 1], c.volume));
        ASSERT_EQ(drawn.alpha, alpha);
      }
    }
  }
}

// The placement each turning shape draws at, from the draw as it stood before its step,
// every turn worked out from its angle.
ps2f::Mat4 turned_placement(const ElementDraw& d) {
  using ps2f::Mat4;
  constexpr std::uint32_t kHalfPi = 0x3FC90FDBu, kMinusHalfPi = 0xBFC90FDBu;
  Mat4 m;
  m[0].x = d.scale.x;
  m[1].y = d.scale.y;
  m[2].z = d.scale.z;
  m[3].w = ps2f::kOne;
  // A shape::Model has a spin of its own about y, followed by a quarter turn, and both must come
  // before the draw's rotation, as later turns act on the result.
  if (const auto* model = std::get_if<shape::Model>(&d.shape))
    m = Mat4::rotate_z(Mat4::rotate_y(m, model->spin), kHalfPi);
  // Spin shapes take the combined scale, turn and move with no quarter turn, so the m built above
  // is dropped for them.
  if (std::holds_alternative<shape::Spin>(d.shape)) return Mat4::from_srt_zyx(d.position, d.rotation, d.scale);
  m = Mat4::rotate_z(Mat4::rotate_y(Mat4::rotate_x(m, d.rotation.x), d.rotation.y), d.rotation.z);
  return Mat4::translate(Mat4::rotate_z(m, kMinusHalfPi), d.position);
}

TEST(ElementDraws, TurningShapesDrawBitForBitAtTheTurnsTheirAnglesGive) {
  DrawRig rig;
  auto cx = rig.cx();
  // Many draws at once, so that the angles they turn by far outnumber any kept results.
  std::vector<ElementDraw> draws;
  for (std::uint32_t k = 0; k < 24; ++k) {
    // The three kinds take turns. k % 9 stays at 8 or below, so particle_model uses the index as
    // given and draws no random.
    ElementDraw d = k % 3 == 0 ? spin_model_x604(cx) : k % 3 == 1 ? particle_model(cx, k % 9) : posed_x300_model(cx);
    // Unsigned products wrap past 2^32, which scatters the angles around the circle from a simple
    // count.
    d.rotation = {battle_angle(0x0B00B135u * (k + 1)), battle_angle(0x7FFFFFFFu - 0x01234567u * k),
                  battle_angle(0x80000001u + 0x10203040u * k), ps2f::kOne};
    d.position = point(float(k) * 10, -5, 3);
    d.scale = {bits(1.5f), bits(2), bits(0.25f), ps2f::kOne};
    draws.push_back(std::move(d));
  }
  for (int step = 0; step < 40; ++step) {
    SCOPED_TRACE(step);
    for (ElementDraw& d : draws) {
      rig.world.element_draws.clear();
      const ps2f::Mat4 want = turned_placement(d);
      d.step(cx);
      ASSERT_FALSE(rig.world.element_draws.empty());
      ASSERT_EQ(std::get<ClumpDraw>(rig.world.element_draws.back()).matrix, want) << int(d.tag());
    }
  }
}

TEST(ElementDraws, AShrinkingSpriteGrowsInThenShrinksAwayOverEightAndNineSteps) {
  DrawRig rig;
  auto cx = rig.cx();
  ElementDraw d = sprite_x006(cx);
  ASSERT_TRUE(std::get<shape::Shrink>(d.shape).sprite);
  // The grow-in: 1.25 a step to 10.0, alpha 0.125 a step to 1.0.
  int steps = 0;
  // Eight steps of 1.25 reach 10 and the ninth leaves the phase. The limit of 20 ends the loop if
  // the phase never changes.
  while (d.phase == 0 && steps < 20) {
    d.step(cx);
    ++steps;
  }
  EXPECT_EQ(steps, 9);
  EXPECT_EQ(d.scale.x, bits(10));
  EXPECT_EQ(d.alpha, ps2f::kOne);
  // The exit from scale 8.0.
  d.scale_start = d.scale = {bits(8), bits(8), bits(8), ps2f::kOne};
  const std::uint32_t v = ps2f::div(ps2f::sub(0, bits(8)), bits(8));
  d.scale_velocity = {v, v, v, 0};
  // With a velocity of (0 - 8) / 8 = -1 the scale reaches 0 and scaling stops on step 8; the draw
  // is done one step later. The alpha formula is checked up to step 8 because step 9 would give
  // -0.125, while alpha ends at 0.
  for (int step = 1; step <= 9; ++step) {
    SCOPED_TRACE(step);
    d.step(cx);
    EXPECT_EQ(d.scaling == 0, step >= 8);
    EXPECT_EQ(d.scale.x, step >= 8 ? 0u : bits(8.0f - float(step)));
    if (step <= 8) {
      EXPECT_FLOAT_EQ(real(d.alpha), 1.0f - 0.125f * float(step));
    }
    EXPECT_EQ(d.done(), step == 9);
  }
  EXPECT_EQ(d.alpha, 0u);
  const auto& last = std::get<SpriteDraw>(rig.world.element_draws.back());
  EXPECT_EQ(last.layer, 20);
}

TEST(ElementDraws, AShrinkingSpritesCellCounterWrapsAtTheSheetsCellCount) {
  DrawRig rig;
  auto cx = rig.cx();
  ElementDraw d = sprite_x006(cx);
  // The sheet has three cells, so the fourth step is back at cell 0. The step draws with the
  // counter before raising it, hence the first 0.
  for (int i = 0; i < 4; ++i) d.step(cx);
  std::vector<std::uint16_t> cells;
  for (const DrawItem& item : rig.world.element_draws) cells.push_back(std::get<SpriteDraw>(item).cell);
  EXPECT_EQ(cells, (std::vector<std::uint16_t>{0, 1, 2, 0}));
}

TEST(ElementDraws, PosedShapesLoopOrPlayOnce) {
  DrawRig rig;
  auto cx = rig.cx();
  ElementDraw loop = posed_x300(cx);
  ElementDraw once = posed_x502(cx);
  ElementDraw flagged = posed_x603(cx);
  EXPECT_EQ(loop.tag(), 7);
  EXPECT_EQ(once.tag(), 8);
  EXPECT_EQ(flagged.tag(), 9);
  EXPECT_EQ(std::get<shape::Posed>(flagged.shape).flag, 1);
  // Both shapes add one draw a step, 60 in all, and neither is done after 30 steps, the play-once
  // shape included.
  for (int i = 0; i < 30; ++i) {
    loop.step(cx);
    once.step(cx);
  }
  EXPECT_EQ(rig.world.element_draws.size(), 60u);
  EXPECT_FALSE(loop.done());
  EXPECT_FALSE(once.done());
  const auto& drawn = std::get<PosedDraw>(rig.world.element_draws.front());
  EXPECT_EQ(drawn.layer, 20);
  EXPECT_EQ(drawn.fogged, 1);
}

TEST(ElementDraws, AnglesThatPassPiLoseTwoPi) {
  // 0x40490FDB is pi as a float and 0x40C90FDB is twice that. The comparison is strictly greater,
  // so pi stays and the very next float wraps. The lower side is left alone: -3.5 is below -pi and
  // comes back unchanged.
  struct Case {
    const char* name;
    std::uint32_t in, out;
  } kCases[] = {
      {"pi itself stays", 0x40490FDBu, 0x40490FDBu},
      {"just above pi wraps", 0x40490FDCu, ps2f::sub(0x40490FDCu, 0x40C90FDBu)},
      {"3.2 wraps", bits(3.2f), ps2f::sub(bits(3.2f), 0x40C90FDBu)},
      {"negative stays", bits(-3.5f), bits(-3.5f)},
      {"small stays", bits(0.5f), bits(0.5f)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wrap_angle(c.in), c.out);
  }
  DrawRig rig;
  auto cx = rig.cx();
  ElementDraw spin = spin_model_x604(cx);
  // The step turns it past pi and the wrap takes off 2 pi: 3.1 plus a turn t gives t - 3.18, so
  // the two limits admit a t of about 0.08 to 0.28.
  spin.rotation.y = bits(3.1f);
  spin.step(cx);
  EXPECT_LT(real(spin.rotation.y), -2.9f);
  EXPECT_GT(real(spin.rotation.y), -3.1f);
}

TEST(ElementDraws, ARampClumpReachesItsTargetAndCountsIt) {
  DrawRig rig;
  auto cx = rig.cx();
  ElementDraw d = element_model_x031(cx, 8);
  auto& r = std::get<shape::Ramp>(d.shape);
  EXPECT_FALSE(r.swap);  // bit 3 keeps the model's palette
  // Two steps of 0.25 take 0.5 to 1. On arrival the step is zeroed, which stops the ramp, and
  // scale_ramps goes up by one.
  d.scale = {bits(0.5f), bits(0.5f), bits(0.5f), ps2f::kOne};
  r.scale_step = bits(0.25f);
  d.step(cx);
  d.step(cx);
  EXPECT_EQ(d.scale.x, ps2f::kOne);
  EXPECT_EQ(d.scale.z, ps2f::kOne);
  EXPECT_EQ(r.scale_step, 0u);
  EXPECT_EQ(d.scale_ramps, 1u);
}

TEST(ElementDraws, ARampClumpSwapsThePaletteOfItsElement) {
  DrawRig rig;
  // The last of the seven names is the palette swapped out; the replacement is chosen by mask bit,
  // with bit 4 at index 0. Mask 32 is bit 5, index 1, an empty name, so no swap is made.
  rig.world.tasks.tables.element_palettes = {"CLT_red", "", "", "", "", "", "CLT_base"};
  auto cx = rig.cx();
  const ElementDraw fire = element_model_x031(cx, 16);  // bit 4 picks the first name
  const auto& swap = std::get<shape::Ramp>(fire.shape).swap;
  ASSERT_TRUE(swap);
  EXPECT_EQ(swap->from, std::uint32_t(rig.object("CLT_base")));
  EXPECT_EQ(swap->to, std::uint32_t(rig.object("CLT_red")));
  EXPECT_FALSE(std::get<shape::Ramp>(element_model_x031(cx, 32).shape).swap);  // a name it lacks
}

TEST(ElementDraws, AFlyingPieceRecoloursItsObjectsForItsElement) {
  DrawRig rig;
  // The swap's names are built from the tables: OBJ_rock leads to CLT_rock, and with c2, the
  // suffix for mask 8, to CLT_rockc2.
  rig.world.tasks.tables.draw_subst = {"OBJ_rock"};
  rig.world.tasks.tables.draw_suffix = {"c1", "c2"};
  auto cx = rig.cx();
  const ElementDraw d = element_model_x305(cx, 8);
  const auto& pose = std::get<shape::Piece>(d.shape).pose;
  ASSERT_TRUE(pose);
  ASSERT_EQ(pose->swaps.size(), 1u);
  EXPECT_EQ(pose->swaps[0], (ClutSwap{std::uint32_t(rig.object("CLT_rock")), std::uint32_t(rig.object("CLT_rockc2"))}));
}

}  // namespace
}  // namespace tovel::effect
