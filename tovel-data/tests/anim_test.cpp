// Animation chunks read from files the test-side writer builds, their keyed controllers,
// and playing and sampling them.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "float_bits.h"
#include "qrs_builder.h"
#include "tovel/data/anim.h"
#include "tovel/data/ps2f.h"

namespace tovel::anim {
namespace {

using test::bits;
using test::real;
using test::AnimBuilder;
using test::QrsBuilder;
namespace ctl = test::ctl;

// The bits of 1.0f. Controllers and poses hold floats as raw words, so most checks here compare
// exact bits.
constexpr std::uint32_t kOne = 0x3F800000;

// What one file yields, kept together so that tests can look at the index and objects beside the
// animations. The result starts as an error, so a read that stops early can't pass for an empty
// list.
struct Read {
  qrs::QrsIndex index;
  qrs::QrsObjects objects;
  DataResult<std::vector<Anim>> anims = std::unexpected(DataError::format("not read"));
  // File offset of the first animation chunk, to which the expected error positions are added; 0
  // if there is none.
  std::uint64_t first() const { return objects.animations.empty() ? 0 : objects.animations[0].offset; }
};

// A bad index or object list fails the test here, since the builder should not write one. An error
// from read_anims is handed back unreported, because some tests expect it.
Read read(const QrsBuilder& q) {
  Read r;
  auto index = qrs::QrsIndex::read(q.build());
  if (!index) {
    ADD_FAILURE() << index.error().display();
    return r;
  }
  r.index = std::move(*index);
  auto objects = qrs::read_objects(r.index);
  if (!objects) {
    ADD_FAILURE() << objects.error().display();
    return r;
  }
  r.objects = std::move(*objects);
  r.anims = read_anims(r.index, r.objects);
  return r;
}

// For tests that need exactly one animation. Any other outcome is recorded as a failure and gives
// an empty Anim, and the test runs on, so callers should assert sizes before indexing.
Anim one(const AnimBuilder& a) {
  QrsBuilder q;
  q.anim(a);
  auto r = read(q);
  if (!r.anims || r.anims->size() != 1) {
    ADD_FAILURE() << (r.anims ? "not one animation" : r.anims.error().display());
    return {};
  }
  return std::move(r.anims->front());
}

// A scalar controller read alone from its bytes.
ScalarController scalar_of(const ctl::Bytes& bytes, std::uint32_t kind, std::int32_t frames) {
  // Reading starts at byte 0. The frame count matters for keyed controllers, whose last key is
  // held up to it.
  ControllerRead r{bytes, 0, frames};
  auto c = read_scalar(r, kind);
  if (!c) ADD_FAILURE() << c.error().display();
  return c ? *c : ScalarController{};
}

// Keys are Euler angles in degrees, read as kind 2, the keyed form.
RotationController rotation_of_keys(const std::vector<ctl::Key3>& keys, std::int32_t frames) {
  const auto bytes = ctl::vec3_keys(keys);
  ControllerRead r{bytes, 0, frames};
  auto c = read_rotation(r, 2);
  if (!c) ADD_FAILURE() << c.error().display();
  return c ? *c : RotationController{};
}

// A tolerance of 0 asks for equal values, though 0 and -0 still pass as equal.
void expect_near(const ps2f::Mat4& got, const ps2f::Mat4& want, float tolerance) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(real(got[i][j]), real(want[i][j]), tolerance) << i << "," << j;
}

TEST(KeyedControllers, ScalarSegmentsAndValues) {
  struct Case {
    const char* name;
    std::vector<ctl::Key1> keys;
    // Each segment is a duration in 256ths of a frame and the change of value across it. A key at
    // frame 4 of 10 gives a hold of 4 × 256 = 1024, then a final hold of 6 × 256 = 1536. Keys at
    // frames 10 and 5 give 5 - 10 frames, or -1280, which wraps to 0xFFFFFB00.
    std::vector<ScalarSegment> segments;
    // Times are in the same 256ths. From 1.0 at frame 0 to 3.0 at frame 10, time 1280 is halfway
    // and gives 2.0; times past the last segment hold the end value.
    std::vector<std::pair<std::uint32_t, float>> values;  // time, value
  } cases[] = {
      {"one key at frame 0", {{0, 2.5f}}, {{2560, 0}}, {{0, 2.5f}, {1000, 2.5f}, {9000, 2.5f}}},
      {"one key at frame 4 holds first", {{4, 2.5f}}, {{1024, 0}, {1536, 0}}, {{0, 2.5f}, {2000, 2.5f}}},
      {"two keys and an empty final segment",
       {{0, 1.0f}, {10, 3.0f}},
       {{2560, bits(2.0f)}, {0, 0}},
       {{1280, 2.0f}, {2560, 3.0f}, {4000, 3.0f}}},
      {"keys out of order wrap and still end",
       {{10, 1.0f}, {5, 2.0f}},
       {{2560, 0}, {0xFFFFFB00u, bits(1.0f)}, {1280, 0}},
       // the long segment is never left: just short of 2.0 at the last time there is
       {{0xFFFFFFFFu, std::bit_cast<float>(0x3FFFFFFCu)}, {2000, 1.0f}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScalarController s = scalar_of(ctl::scalar_keys(c.keys), 2, 10);
    EXPECT_EQ(s.segments, c.segments);
    for (const auto& [t, v] : c.values) EXPECT_EQ(eval(s, t), bits(v)) << "at " << t;
  }
}

TEST(KeyedControllers, VectorLanesStepTogether) {
  const auto bytes = ctl::vec3_keys({{2, {1.0f, -2.0f, 0.0f}}, {6, {3.0f, 2.0f, 8.0f}}});
  ControllerRead r{bytes, 0, 8};
  auto c = read_vec3(r, 2);
  ASSERT_TRUE(c) << c.error().display();
  // The read must end exactly after the controller, since whatever follows it in a chunk is read
  // from there.
  EXPECT_EQ(r.at, bytes.size());
  ASSERT_EQ(c->segments.size(), 3u);
  EXPECT_EQ(c->segments[1], (Vec3Segment{1024, {bits(2.0f), bits(4.0f), bits(8.0f)}}));
  // The first key is held for 512, so time 1024 is 512 into a segment of 1024. Half of the changes
  // 2, 4 and 8 is added to 1, -2 and 0.
  EXPECT_EQ(eval(*c, 512 + 512), (Vec3{bits(2.0f), 0, bits(4.0f)}));
  EXPECT_EQ(eval(*c, 0), (Vec3{bits(1.0f), bits(-2.0f), 0}));
}

TEST(KeyedControllers, RotationBetweenKeysAboutOneAxis) {
  // 0 and 90 degrees about z: the axis is z and the angle carries the first key to the second.
  const RotationController c = rotation_of_keys({{0, {0, 0, 0}}, {10, {0, 0, 90.0f}}}, 10);
  ASSERT_EQ(c.segments.size(), 1u);  // the last key is at the frame count: no final hold
  const RotationSegment& s = c.segments[0];
  EXPECT_NEAR(real(s.axis[0]), 0.0f, 1e-6f);
  EXPECT_NEAR(real(s.axis[1]), 0.0f, 1e-6f);
  // Only magnitudes are checked here, as turning by -90 degrees about -z is the same rotation. The
  // matrix comparisons below settle the direction.
  EXPECT_NEAR(std::fabs(real(s.axis[2])), 1.0f, 1e-6f);
  EXPECT_NEAR(std::fabs(real(s.angle)), 1.5707963f, 1e-6f);
  const ps2f::Mat4 second = ps2f::Mat4::rotate_zyx(ps2f::Mat4::identity(), {0, 0, 0x3FC90FDB, 0});
  expect_near(eval(c, 2560), second, 1e-6f);
  // Time 1280 is half of the 2560 between the keys, so the turn is 45 degrees.
  expect_near(eval(c, 1280), ps2f::Mat4::rotate_zyx(ps2f::Mat4::identity(), {0, 0, 0x3F490FDB, 0}), 1e-6f);

  // Equal keys: no axis, and the hold gives the key's matrix back.
  const RotationController same = rotation_of_keys({{0, {10.0f, 20.0f, 30.0f}}, {4, {10.0f, 20.0f, 30.0f}}}, 10);
  ASSERT_EQ(same.segments.size(), 2u);  // and the final hold to frame 10
  EXPECT_EQ(same.segments[0].axis, (Vec3{0, 0, 0}));
  EXPECT_EQ(same.segments[0].angle, 0u);
  // From the key at frame 4 to frame 10 is 6 × 256.
  EXPECT_EQ(same.segments[1].duration, 1536u);
  expect_near(eval(same, 2000), same.matrix, 0.0f);
}

TEST(KeyedControllers, ConstantsAndPoseDefaults) {
  // A controller with no channels must give the identity pose at full opacity, not zeros.
  ObjectController none;
  const ObjectPose p = none.eval(100);
  EXPECT_EQ(p.translation, (Vec3{0, 0, 0}));
  EXPECT_EQ(p.rotation, (Mat3{kOne, 0, 0, 0, kOne, 0, 0, 0, kOne}));
  EXPECT_EQ(p.scale, (Vec3{kOne, kOne, kOne}));
  EXPECT_EQ(p.opacity, kOne);

  // The second argument packs a kind of three bits for each channel: translation, rotation, scale,
  // then opacity from the low end. Kind 1 is a constant, and the data follows in the same order.
  const Anim a = one(AnimBuilder(1, 10).controller(
      4, 1 | 1 << 3 | 1 << 6 | 1 << 9,
      {ctl::vec3({1.0f, 2.0f, 3.0f}), ctl::vec3({0, 0, 90.0f}), ctl::vec3({2.0f, 2.0f, 2.0f}), ctl::scalar(0.5f)}));
  ASSERT_EQ(a.controllers.size(), 1u);
  const ObjectPose q = a.controllers[0].eval(0);
  EXPECT_EQ(q.translation, (Vec3{kOne, bits(2.0f), bits(3.0f)}));
  EXPECT_EQ(q.scale, (Vec3{bits(2.0f), bits(2.0f), bits(2.0f)}));
  EXPECT_EQ(q.opacity, bits(0.5f));
  // Scale, then rotation, then translation: x goes to 2y, then moves by t.
  const ps2f::Mat4 m = q.matrix();
  // The x axis is scaled to 2 and then turned 90 degrees onto y, so row 0 holds 2 in column 1.
  // Translation sits in row 3 and is not scaled, which shows it is applied last.
  EXPECT_NEAR(real(m[0][1]), 2.0f, 1e-6f);
  EXPECT_NEAR(real(m[0][0]), 0.0f, 1e-6f);
  EXPECT_EQ(m[3], (ps2f::Vec4{kOne, bits(2.0f), bits(3.0f), kOne}));
}

// Each bad chunk must give its exact text and position. A controller's channel data starts 8 bytes
// into its payload, so a bad first channel is reported at payload + 8. After a constant scale of
// three words the position is 12 further on, at payload + 20.
TEST(ReadAnims, EveryFailureText) {
  const std::uint64_t payload = 28;  // from the chunk start: header, id, frames, words, sub-chunk header
  struct Case {
    const char* name;
    AnimBuilder anim;
    std::string text;  // {0} is the chunk offset plus the named position
    // Offset from the start of the chunk. For the overrun it is the claimed end of the last
    // sub-chunk: 12 bytes of event words, 8 of header and 4 for the one word past the area.
    std::uint64_t at;
  } cases[] = {
      {"rotation kind", AnimBuilder(1, 4).controller(2, 3 << 3, {}), "rotation controller kind 3 at 0x{:x}", payload + 8},
      {"translation kind", AnimBuilder(1, 4).controller(2, 5, {}), "controller kind 5 at 0x{:x}", payload + 8},
      {"opacity kind after a constant scale",
       AnimBuilder(1, 4).controller(2, 1 << 6 | 7 << 9, {ctl::vec3({1, 1, 1})}), "controller kind 7 at 0x{:x}",
       payload + 20},
      {"channel kind", AnimBuilder(1, 4).channel_pair(2, 1 | 4 << 3, {ctl::scalar(1)}), "controller kind 4 at 0x{:x}",
       payload + 12},
      {"keys without keys", AnimBuilder(1, 4).controller(2, 2, {ctl::vec3_keys({})}),
       "keyed controller without keys at 0x{:x}", payload + 8},
      {"last sub-chunk ends past the area", AnimBuilder(1, 4).event(2, 0, 0).sub(0x0500, {}, 1),
       "anime sub-chunks overrun at 0x{:x}", payload + 12 + 8 + 4},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    QrsBuilder q;
    q.anim(c.anim);
    auto r = read(q);
    ASSERT_FALSE(r.anims);
    // The format text comes from the table and is not a compile-time constant, so fmt needs
    // runtime() to accept it.
    EXPECT_EQ(r.anims.error().text(), fmt::format(fmt::runtime(c.text), r.first() + c.at));
  }

  // A sub-chunk area longer than the file: its next header is a read past the end.
  QrsBuilder q;
  q.anim(AnimBuilder(1, 4).event(2, 0, 0), 10);
  auto r = read(q);
  ASSERT_FALSE(r.anims);
  const auto size = r.index.bytes.size();
  // The failing read starts exactly at the end of the file, so the position and the size print as
  // the same number.
  EXPECT_EQ(r.anims.error().text(), fmt::format("read of 2 bytes at 0x{:x} runs past the end (0x{:x})", size, size));
}

TEST(ReadAnims, RecordsFramesAndObjects) {
  QrsBuilder q;
  // Translation, rotation and scale take three values each, then opacity; the last one comes back
  // as the flags.
  const std::array<float, 11> xf{1, 2, 3, 0, 0, 0, 1, 1, 1, 1, 1};
  q.chunk(0x0A00, {5, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0});  // pair link: first of 5 is 6
  q.anim(AnimBuilder(3, 12)
             .event(5, 10, 11)  // before any marker: frame 0
             .sub(0x0500, {})
             .frame(3)
             .stepped(5, xf)
             .pair_track(9, {{1, 2}})
             .controller(5, 0, {})
             .sub(0x0601, {0, 0, 0, 0})
             .sub(0x0500, {})
             .frame(7)
             .pair_track(9, {{3, 4}, {5, 6}})
             .pair_track(8, {})
             .channel_pair(77, 0, {})
             .sub(0x0500, {1, 2, 3, 4})
             .event(2, 1, 1));
  auto r = read(q);
  ASSERT_TRUE(r.anims) << r.anims.error().display();
  ASSERT_EQ(r.anims->size(), 1u);
  const Anim& a = r.anims->front();
  EXPECT_EQ(a.id, 3);
  EXPECT_EQ(a.frames, 12);
  // Each event carries the frame of the last marker before it: 0 for the first, 7 for the one
  // written after frame(7).
  EXPECT_EQ(a.events, (std::vector<AnimEvent>{{0, 5, 10, 11}, {7, 2, 1, 1}}));
  ASSERT_EQ(a.step_keys.size(), 1u);
  EXPECT_EQ(a.step_keys[0].frame, 3u);
  // Object 5 goes through the pair link to 6. Object 2 has no link and resolves to itself.
  EXPECT_EQ(a.step_keys[0].resolved, 6);
  EXPECT_EQ(a.step_keys[0].transform.flags, 1u);
  ASSERT_EQ(a.controllers.size(), 1u);
  EXPECT_EQ(a.controllers[0].resolved, 6);
  // Channel pairs are not entered among the object ids.
  EXPECT_EQ(a.object_ids, (std::vector<std::pair<std::int32_t, std::int32_t>>{{5, 6}, {2, 2}}));
  // Sub-chunks of kinds the reader does not take are counted by kind and skipped, whatever their
  // length: 0x0500 appears three times, once with data.
  EXPECT_EQ(a.unknown, (std::vector<std::pair<std::uint16_t, std::uint32_t>>{{0x0500, 3}, {0x0601, 1}}));
  // Entries are grouped by key across frames, in order of first appearance: key 9 gets entries at
  // frames 3 and 7, and key 8 gets one.
  ASSERT_EQ(a.pair_tracks.size(), 2u);
  EXPECT_EQ(a.pair_tracks[0].key, 9);
  ASSERT_EQ(a.pair_tracks[0].entries.size(), 2u);
  EXPECT_EQ(a.pair_tracks[0].entries[1].frame, 7u);
  EXPECT_EQ(a.pair_tracks[0].entries[1].pairs, (std::vector<Pair>{{3, 4}, {5, 6}}));
  // An entry without pairs is still kept.
  EXPECT_TRUE(a.pair_tracks[1].entries[0].pairs.empty());
  ASSERT_EQ(a.channel_pairs.size(), 1u);
  EXPECT_EQ(a.channel_pairs[0].object, 77);
  EXPECT_FALSE(a.loops);
}

TEST(ReadAnims, SpecialFrameMarkersAndAnEmptyArea) {
  struct Case {
    const char* name;
    // 0xFFFFFFFE turns looping on, and the other special values here turn it off. The last special
    // marker decides, while an ordinary frame number changes nothing.
    std::vector<std::uint32_t> markers;
    bool loops;
  } cases[] = {
      {"none", {}, false},
      {"loop then stop", {0xFFFFFFFE, 0xFFFFFFFF}, false},
      {"stop then loop", {0xFFFFFFFF, 0xFFFFFFFE}, true},
      {"another special value", {0xFFFFFFFE, 0xFFFFFF00}, false},
      {"an ordinary frame leaves it", {0xFFFFFFFE, 5}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AnimBuilder b(1, 10);
    for (std::uint32_t m : c.markers) b.frame(m);
    b.event(1, 0, 0);
    const Anim a = one(b);
    EXPECT_EQ(a.loops, c.loops);
    ASSERT_EQ(a.events.size(), 1u);
    // The marker's value becomes the current frame even when it is a special one, so an event
    // after 0xFFFFFFFF carries that number as its frame.
    EXPECT_EQ(a.events[0].frame, c.markers.empty() ? 0 : c.markers.back());
  }
}

TEST(ResolveObject, AliasChains) {
  EXPECT_EQ(resolve_object({}, 4), 4);
  // An object that is linked to itself ends the chain.
  EXPECT_EQ(resolve_object({{1, 2}, {2, 2}}, 1), 2);
  EXPECT_EQ(resolve_object({{1, 2}, {2, 3}}, 1), 3);
  EXPECT_EQ(resolve_object({{1, 2}}, 9), 9);
  EXPECT_EQ(resolve_object({{1, 2}, {2, 1}}, 1), 1);  // a cycle ends after 64 lookups
  // 64 lookups around a cycle of three are 21 full turns and one step more, so the result is 2. In
  // the cycle of two above, an even count comes back to 1.
  EXPECT_EQ(resolve_object({{1, 2}, {2, 3}, {3, 1}}, 1), 2);
}

// Time stops at the start of the last frame, (frames - 1) × 256, or 2304 for 10 frames; counts of
// 1 or less give 0. From 2200, a delta of 256 would reach 2456 and is clamped to 2304. A looping
// animation then returns time 0 and has not ended, but one that already stands at the end does not
// move and reports ended. The sum is taken in 32 bits, so 0xFFFFFF00 + 0x200 is 0x100.
TEST(AnimAdvance, ClampsLoopsAndEnds) {
  struct Case {
    const char* name;
    std::int32_t frames;
    bool loops;
    std::uint32_t time, delta;
    AdvanceResult want;  // moved, clamped, time, ended
  } cases[] = {
      {"into the last frame", 10, false, 2200, 256, {true, 2304, 2304, true, {}}},
      {"into the last frame, looping", 10, true, 2200, 256, {true, 2304, 0, false, {}}},
      {"at the end", 10, false, 2304, 256, {false, 2304, 2304, true, {}}},
      {"at the end, looping, stays", 10, true, 2304, 256, {false, 2304, 2304, true, {}}},
      {"within a frame", 10, false, 300, 100, {true, 400, 400, false, {}}},
      {"to a later frame", 10, true, 300, 512, {true, 812, 812, false, {}}},
      {"no delta", 10, false, 1000, 0, {false, 1000, 1000, false, {}}},
      {"frame count 0", 0, false, 0, 100, {false, 0, 0, true, {}}},
      {"frame count 1", 1, true, 0, 256, {false, 0, 0, true, {}}},
      {"a negative frame count", -5, false, 0, 1, {false, 0, 0, true, {}}},
      {"the sum wraps", 10, false, 0xFFFFFF00u, 0x200, {true, 0x100, 0x100, false, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Anim a;
    a.frames = c.frames;
    a.loops = c.loops;
    const AdvanceResult r = a.advance(c.time, c.delta);
    EXPECT_EQ(r.moved, c.want.moved);
    EXPECT_EQ(r.clamped, c.want.clamped);
    EXPECT_EQ(r.time, c.want.time);
    EXPECT_EQ(r.ended, c.want.ended);
  }
}

TEST(AnimAdvance, EventsPassedLatestFirst) {
  const Anim a = one(AnimBuilder(1, 10).frame(1).event(1, 1, 10).frame(2).event(1, 2, 20).frame(3).event(1, 3, 30));
  // The start is excluded and the end included: going from 256 to 768 skips the event at frame 1
  // (256) and takes those at 512 and 768.
  EXPECT_EQ(a.advance_events(256, 512).events, (std::vector<Pair>{{3, 30}, {2, 20}}));
  EXPECT_EQ(a.advance_events(0, 255).events, std::vector<Pair>{});
  // The step runs far past the end, yet each event is reported just once.
  EXPECT_EQ(a.advance_events(0, 5000).events, (std::vector<Pair>{{3, 30}, {2, 20}, {1, 10}}));
}

TEST(AnimSample, StepKeysControllersAndTracks) {
  const std::array<float, 11> at_zero{9, 9, 9, 0, 0, 0, 1, 1, 1, 0.25f, 0};
  const std::array<float, 11> at_five{1, 2, 3, 0, 0, 0, 1, 1, 1, 1.5f, 0};
  const Anim a = one(AnimBuilder(1, 10)
                         .stepped(4, at_zero)
                         .pair_track(1, {{7, 7}})
                         .frame(5)
                         .stepped(4, at_five)
                         .stepped(6, at_five)
                         .controller(6, 1, {ctl::vec3({5, 5, 5})})
                         .pair_track(2, {{8, 8}}));
  // The last time before frame 5, so neither step key of that frame counts yet. Results follow the
  // order in which objects first appear: 4, then 6.
  auto sampled = a.sample_at(4 * 256 + 255);
  ASSERT_EQ(sampled.size(), 2u);
  EXPECT_FALSE(sampled[0].present);  // the key at frame 0 never counts
  EXPECT_TRUE(sampled[1].present);   // the controller does
  sampled = a.sample_at(5 * 256);
  ASSERT_TRUE(sampled[0].present);
  EXPECT_EQ(sampled[0].opacity, kOne);  // 1.5 clamped
  EXPECT_EQ(sampled[0].matrix[3], (ps2f::Vec4{kOne, bits(2.0f), bits(3.0f), kOne}));

  const auto m = a.object_matrices(9000);  // clamped to the end
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m.at(6)[3].x, bits(5.0f));  // the controller wins over the step key
  EXPECT_EQ(m.at(4)[3].x, kOne);

  // Unlike sample_at, this leaves out objects that are not present, so only 6 with its controller
  // remains.
  EXPECT_EQ(a.sample(0).size(), 1u);
  EXPECT_EQ(a.sample(0)[0].first, 6);
  // The argument is a frame number, not a time in 256ths as for sample_at.
  auto tracks = a.tracks_of(4);
  ASSERT_EQ(tracks.size(), 1u);  // track 2 starts at frame 5
  EXPECT_EQ(tracks[0].key, 1);
  EXPECT_EQ(a.tracks_of(5).size(), 2u);
}

TEST(AnimSample, ChannelPairsAndTransforms) {
  ChannelPair p;
  p.first = scalar_of(ctl::scalar(0.5f), 1, 10);
  p.second = scalar_of(ctl::scalar(-0.25f), 1, 10);
  // Each value becomes 16 bits with 12 of fraction, the first in the low half: 0.5 is 0x0800, and
  // -0.25 is -1024, or 0xFC00.
  EXPECT_EQ(p.eval_fixed(0, 0, 0), 0xFC000800u);
  // The other two arguments are subtracted from the halves: 0x800 - 0x800 = 0 and 0xFC00 - 1 =
  // 0xFBFF, with no borrow from one half to the other.
  EXPECT_EQ(p.eval_fixed(0, 0x800, 1), 0xFBFF0000u);
  EXPECT_EQ(ChannelPair{}.eval_fixed(0, 0, 0), 0u);

  struct Case {
    float opacity, want;
  } opacities[] = {{1.5f, 1.0f}, {-0.5f, 0.0f}, {0.25f, 0.25f}};
  for (const auto& c : opacities) {
    ObjectXform x;
    x.opacity = bits(c.opacity);
    EXPECT_EQ(x.opacity_clamped(), bits(c.want)) << c.opacity;
  }
  ObjectXform denormal;
  // A negative denormal. An ordinary float comparison would find it below zero and clamp it to 0,
  // but it must come back bit for bit.
  denormal.opacity = 0x80000001;
  EXPECT_EQ(denormal.opacity_clamped(), 0x80000001u);

  ObjectXform x;
  x.flags = 0x101;
  // Bit 0 stays set in all three results, and bit 1 is what varies. Passing true drops it while
  // the translation is zero, and it returns once y is 1.0.
  EXPECT_EQ(x.draw_flags(false), 3);
  EXPECT_EQ(x.draw_flags(true), 1);
  x.translation[1] = bits(1.0f);
  EXPECT_EQ(x.draw_flags(true), 3);
}

}  // namespace
}  // namespace tovel::anim
