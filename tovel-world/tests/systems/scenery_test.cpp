/*
 * Builds the scenery systems from small model files made in memory, steps them frame by frame and
 * checks what they ask for. A step changes the system's state and appends to the command and
 * request lists that the test owns and hands over through FrameContext pointers. Generators have
 * fixed seeds, so draws can be replayed and counted, and a null generator has its own expected
 * result. Some tests call the build and step functions directly; others go through
 * Systems::from_descs to see how a failed build is reported.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <set>

#include <fmt/core.h>

#include "float_bits.h"
#include "archive_builder.h"
#include "body_fixture.h"
#include "marker_fixtures.h"
#include "qrs_builder.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/fx.h"
#include "tovel/world/systems/fireflies.h"
#include "tovel/world/systems/scenery.h"

namespace tovel::systems {
namespace {

using test::bits;
using test::real;

// Writes a value at a byte offset and grows the body when it is too short, filling the gap with 0.
// A 4-byte id at 0 and a 2-byte count at 14 thus make 16 bytes with 4 to 13 zero. The value is
// copied as raw bytes, so T must be trivially copyable.
template <class T>
void scenery_put(std::vector<std::uint8_t>& body, std::size_t at, T v) {
  if (body.size() < at + sizeof v) body.resize(at + sizeof v);
  std::memcpy(body.data() + at, &v, sizeof v);
}

// The se1_1 stage's file: the effect marker with its frame count and the points the
// `points` list places, point n at (100 n, 10 n, 5).
desktop::QrsFileRef flicker_file(std::optional<std::uint16_t> frames, std::initializer_list<int> points) {
  test::QrsBuilder q("se1_1");
  q.object("_");
  // Without a count the marker object itself is left out, which is a different case from a count
  // of 0.
  if (frames) {
    const std::int32_t marker = q.object("EFF_se1_1ef1");
    std::vector<std::uint8_t> body;
    scenery_put(body, 0, marker);
    // The body's first word ties the chunk to its object and the frame count sits at byte 14.
    scenery_put(body, 14, *frames);
    q.chunk(0x0E00, std::move(body));
  }
  for (const int n : points) {
    const std::int32_t id = q.object(fmt::format("DMY_effpoint{:02}", n));
    std::vector<std::uint8_t> body;
    scenery_put(body, 0, id);
    scenery_put(body, 4, 100.0f * static_cast<float>(n));
    scenery_put(body, 8, 10.0f * static_cast<float>(n));
    scenery_put(body, 12, 5.0f);
    q.chunk(0x1300, std::move(body));
  }
  return test::parse_qrs(q, "se1_1");
}

// The same file's bytes, for mutating.
std::vector<std::uint8_t> flicker_bytes() {
  test::QrsBuilder q("se1_1");
  q.object("_");
  const std::int32_t marker = q.object("EFF_se1_1ef1");
  std::vector<std::uint8_t> body;
  scenery_put(body, 0, marker);
  scenery_put(body, 14, std::uint16_t{6});
  q.chunk(0x0E00, std::move(body));
  for (int n = 1; n <= 7; ++n) {
    const std::int32_t id = q.object(fmt::format("DMY_effpoint{:02}", n));
    std::vector<std::uint8_t> point;
    scenery_put(point, 0, id);
    scenery_put(point, 4, 1.0f);
    scenery_put(point, 12, 0.0f);
    q.chunk(0x1300, std::move(point));
  }
  return q.build();
}

TEST(FlickerPoints, MutatedFilesGiveTheirErrorsOrPoints) {
  const std::vector<std::uint8_t> clean = flicker_bytes();
  Rng pick{2024, 0};
  int built = 0, refused = 0;
  for (int round = 0; round < 400; ++round) {
    std::vector<std::uint8_t> bytes = clean;
    // Each round spoils up to four bytes of a fresh copy; the fixed seed makes every run try the
    // same files.
    for (int k = 0; k < 4; ++k) bytes[pick.next() % bytes.size()] = static_cast<std::uint8_t>(pick.next());
    auto file = desktop::QrsFile::parse("se1_1", std::move(bytes));
    // A file the parser itself refuses says nothing about the build and is left out of both
    // counts.
    if (!file) continue;
    Rng rng{7, 0};
    const auto made = flicker_points_build(file->get(), rng);
    if (made) {
      ++built;
      // The frame is a remainder by the count, or by 1 when the count is 0, so it lies below the
      // larger of the two.
      for (const FlickerPoint& p : made->points) EXPECT_LT(p.frame, std::max<std::int32_t>(made->frame_count, 1));
    } else {
      ++refused;
      EXPECT_EQ(made.error().rfind("se1_1: ", 0), 0u) << made.error();
    }
    // The 21 draws are taken whenever the marker is found.
    EXPECT_TRUE(rng.count == 0 || rng.count == 21);
  }
  // Fails if no spoiled file got through the parser, as the loop would then have checked nothing.
  EXPECT_GT(built + refused, 0);
}

TEST(FlickerPoints, BuiltFromTheStagesFileWithTwentyOneDraws) {
  const auto all = {1, 2, 3, 4, 5, 6, 7};
  Rng rng{77, 0};
  const auto built = flicker_points_build(flicker_file(12, all).get(), rng);
  ASSERT_TRUE(built) << built.error();
  EXPECT_EQ(rng.count, 21u);
  EXPECT_EQ(built->frame_count, 12);
  // Replays the same seed to pin the order of the draws: frame, hold and countdown for one point,
  // then the next point, 7 * 3 = 21. Holds fall in 30 to 129 and countdowns in 1 to 15.
  Rng again{77, 0};
  for (const FlickerPoint& p : built->points) {
    EXPECT_EQ(p.frame, static_cast<std::int32_t>(again.next() % 12));
    EXPECT_EQ(p.hold, static_cast<std::int32_t>(again.next() % 100 + 30));
    EXPECT_EQ(p.countdown, static_cast<std::int32_t>(again.next() % 15 + 1));
  }
  EXPECT_EQ(built->points[2].position, (ps2f::Vec4{bits(300.0f), bits(30.0f), bits(5.0f), ps2f::kOne}));
  EXPECT_EQ(built->frames, (std::array<std::int32_t, 7>{}));

  // One frame: every point's frame is 0.
  Rng one{5, 0};
  const auto single = flicker_points_build(flicker_file(1, all).get(), one);
  ASSERT_TRUE(single);
  for (const FlickerPoint& p : single->points) EXPECT_EQ(p.frame, 0);
  // No frames: the remainder by 1.
  Rng none{5, 0};
  for (const FlickerPoint& p : flicker_points_build(flicker_file(0, all).get(), none)->points) EXPECT_EQ(p.frame, 0);

  // A missing point does not cut the draws short, while a missing marker ends the build before the
  // first one. A null file fails in the same way as a file without the marker.
  struct Case {
    const char* name;
    desktop::QrsFileRef file;
    std::string error;
    std::uint32_t draws;
  } cases[] = {
      {"no marker", flicker_file(std::nullopt, all), "se1_1: EFF_se1_1ef1", 0},
      {"a missing point still draws 21", flicker_file(12, {1, 2, 4, 5, 6, 7}), "se1_1: DMY_effpoint03", 21},
      {"no file", nullptr, "se1_1: EFF_se1_1ef1", 0},
  };
  // Through the framework: a stage's file without the marker ends the build; an area
  // with no model file at all keeps a stand-in.
  BuildContext context;
  context.scene = flicker_file(std::nullopt, all);
  EXPECT_EQ(Systems::from_descs(std::array{SystemDesc{30, nullptr}}, context).error(), "se1_1: EFF_se1_1ef1");
  context.scene = flicker_file(3, all);
  const auto framed = Systems::from_descs(std::array{SystemDesc{30, nullptr}}, context);
  ASSERT_TRUE(framed);
  EXPECT_TRUE(std::holds_alternative<std::shared_ptr<FlickerPoints>>(framed->entries[0].state));
  context.scene = desktop::QrsFile::empty();
  EXPECT_TRUE(std::holds_alternative<Inert>(Systems::from_descs(std::array{SystemDesc{30, nullptr}}, context)->entries[0].state));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rng r{9, 0};
    const auto made = flicker_points_build(c.file.get(), r);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error(), c.error);
    EXPECT_EQ(r.count, c.draws);
  }
}

TEST(FlickerPoints, FlickerThenPlayInOrder) {
  FlickerPoints s;
  s.frame_count = 10;
  // The braces give position, frame, hold and countdown; with 10 frames, 9 is followed by 0.
  s.points[0] = {{}, 8, 3, 5};  // holding: plays 8, 9, 0, then flickers
  s.points[1] = {{}, 0, 0, 1};  // flickers once, then holds
  std::vector<DrawCommand> commands;
  Rng rng{3, 0};
  FrameContext frame;
  frame.commands = &commands;
  frame.rng = &rng;
  std::vector<std::int32_t> shown;
  for (int i = 0; i < 3; ++i) {
    flicker_points_step(s, UpdateMessage::kStep, frame);
    shown.push_back(s.frames[0]);
  }
  EXPECT_EQ(shown, (std::vector<std::int32_t>{8, 9, 0}));
  EXPECT_EQ(s.points[0].hold, 0);
  // Point 1 draws a hold of 30 to 129 in the first step, and the two steps after it each take one
  // off.
  EXPECT_GE(s.points[1].hold, 30 - 2);
  EXPECT_LE(s.points[1].hold, 129);
  ASSERT_EQ(commands.size(), 21u);
  for (std::uint64_t i = 0; i < 7; ++i) EXPECT_EQ(commands[i], (DrawCommand{9, 0, i, {}, 30}));

  // A draw-only pass does nothing; without a generator the frames are 0 but drawn.
  commands.clear();
  flicker_points_step(s, UpdateMessage::kDrawOnly, frame);
  EXPECT_TRUE(commands.empty());
  frame.rng = nullptr;
  flicker_points_step(s, UpdateMessage::kStep, frame);
  EXPECT_EQ(s.frames, (std::array<std::int32_t, 7>{}));
  EXPECT_EQ(commands.size(), 7u);

  // A count of 0 shows frame 0 whether flickering or holding.
  FlickerPoints zero;
  zero.points[0] = {{}, 0, 40, 1};
  zero.points[1] = {{}, 0, 0, 2};
  frame.rng = &rng;
  // 200 steps take point 0 through its 40 holding frames and on into flickering, so both ways of
  // choosing a frame meet the count of 0.
  for (int i = 0; i < 200; ++i) {
    flicker_points_step(zero, UpdateMessage::kStep, frame);
    ASSERT_EQ(zero.frames, (std::array<std::int32_t, 7>{}));
  }
}

// A viewer at the origin in a box 48000 units wide on both axes; the glitter test relies on that
// width for wrapping.
AmbientContext scenery_view() {
  AmbientContext view;
  view.viewer = {0, 0, 0, ps2f::kOne};
  view.box = {bits(-24000.0f), bits(-24000.0f), bits(24000.0f), bits(24000.0f)};
  return view;
}

TEST(WeatherBursts, EightBurstsThenARest) {
  WeatherState s;
  Rng rng{1234, 0};
  std::vector<world::EffectNote> requests;
  std::vector<DrawCommand> commands;
  FrameContext frame;
  frame.rng = &rng;
  frame.requests = &requests;
  frame.commands = &commands;
  const AmbientContext view = scenery_view();
  struct Burst {
    int frame;
    std::size_t sparks;
    bool sound;
  };
  std::vector<Burst> bursts;
  for (int t = 0; t < 10000; ++t) {
    requests.clear();
    weather_bursts_step(s, UpdateMessage::kStep, frame, view);
    // Runs before the requests are read: a spark added by this pass, or a countdown it moved,
    // would upset the burst sizes or the gaps.
    weather_bursts_step(s, UpdateMessage::kDrawOnly, frame, view);
    if (requests.empty()) continue;
    // The sound, when there is one, is the first request, and the sparks start after it at index
    // 1.
    const bool sound = requests.front().kind == 3;
    if (sound) {
      EXPECT_EQ(requests.front().value, 43u);
      EXPECT_EQ(requests.front().position.z, bits(20.0f));
    }
    const std::size_t sparks = requests.size() - (sound ? 1 : 0);
    for (std::size_t i = sound ? 1 : 0; i < requests.size(); ++i) {
      const world::EffectNote& n = requests[i];
      ASSERT_EQ(n.kind, 1u);
      EXPECT_EQ(n.words[5], 109u);
      EXPECT_EQ(n.words[6], 0x200200u);
      const auto size = n.words[4];
      EXPECT_TRUE(size == 10 || size == 20 || size == 30) << size;
      const float life = real(n.words[3]);
      EXPECT_GE(life, 3.0f);
      EXPECT_LE(life, 7.0f);
    }
    bursts.push_back({t, sparks, sound});
  }
  // More than 64 bursts cover at least eight rests between groups of eight.
  ASSERT_GT(bursts.size(), 64u);
  std::set<int> rests;
  for (std::size_t i = 0; i < bursts.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(bursts[i].sparks, 2u);
    EXPECT_LE(bursts[i].sparks, 6u);
    // Each group of eight sounds once, on its first burst.
    EXPECT_EQ(bursts[i].sound, i % 8 == 0);
    if (i == 0) continue;
    const int gap = bursts[i].frame - bursts[i - 1].frame;
    // A rest is 120 frames plus 30 times 0 to 5, so 120, 150 and on to 270; the set checks that
    // more than three of these six lengths turn up.
    if (i % 8 == 0) {
      EXPECT_EQ((gap - 120) % 30, 0) << gap;
      EXPECT_GE(gap, 120);
      EXPECT_LE(gap, 270);
      rests.insert(gap);
    } else {
      EXPECT_GE(gap, 3);
      EXPECT_LE(gap, 6);
    }
  }
  EXPECT_GT(rests.size(), 3u);

  // Without the area's generator nothing happens.
  WeatherState still;
  frame.rng = nullptr;
  requests.clear();
  weather_bursts_step(still, UpdateMessage::kStep, frame, view);
  EXPECT_TRUE(requests.empty());
  // The state keeps its bytes too, so no countdown runs without a generator.
  EXPECT_EQ(still.bytes, WeatherState{}.bytes);
}

TEST(LayoutGlitter, OnlyPointsNearTheViewGlitter) {
  LayoutObjects s;
  // The first w is 2.0 to show that a step resets it to 1.0. The third point is outside the box
  // and comes back one width closer: 50000 - 48000 = 2000.
  s.positions = {{bits(1000.0f), 0, bits(30.0f), bits(2.0f)}, {bits(7000.0f), 0, 0, ps2f::kOne}, {bits(50000.0f), 0, 0, ps2f::kOne}};
  std::vector<world::EffectNote> requests;
  FrameContext frame;
  frame.requests = &requests;
  const AmbientContext view = scenery_view();
  // Without a random source the points follow the view and nothing glitters.
  layout_glitter_step(s, UpdateMessage::kStep, frame, view);
  EXPECT_TRUE(requests.empty());
  EXPECT_EQ(s.positions[2].x, bits(2000.0f));
  EXPECT_EQ(s.positions[0].w, ps2f::kOne);
  std::uint64_t random = 99;
  // The glitter draws from this 64-bit state and not from frame.rng, which this test does not set.
  frame.random = &random;
  layout_glitter_step(s, UpdateMessage::kDrawOnly, frame, view);
  EXPECT_TRUE(requests.empty());
  layout_glitter_step(s, UpdateMessage::kStep, frame, view);
  // The first and the wrapped third lie within 6500.0; the second does not.
  ASSERT_EQ(requests.size(), 2u);
  for (const world::EffectNote& n : requests) {
    EXPECT_EQ(n.kind, 1u);
    EXPECT_EQ(n.words[4], 8u);
    EXPECT_EQ(n.words[5], 208u);
    EXPECT_EQ(n.words[6], 0x200200u);
    EXPECT_EQ(n.words[3], ps2f::kOne);
  }
  // The spark starts 10.0 from its point; the wrapped point's w is 1.0.
  const world::EffectNote& first = requests[0];
  // The spark's start spans two fields: x in value, y and z in position.x and position.y, and w in
  // position.z. A distance of 10 gives a squared sum of 100.
  const float dx = real(first.value) - 1000.0f, dy = real(first.position.x), dz = real(first.position.y) - 30.0f;
  EXPECT_NEAR(dx * dx + dy * dy + dz * dz, 100.0f, 0.01f);
  EXPECT_EQ(first.position.z, ps2f::kOne);
}

TEST(Counter, BobsStaticsSixToEight) {
  auto statics_with = [](std::size_t n) {
    StaticsObjects o;
    o.records.resize(n);
    return SystemEntry{0, o};
  };
  // Seven records is the smallest list that has index 6, the record followed below.
  std::array<SystemEntry, 2> entries{statics_with(7), SystemEntry{34, Counter{}}};
  Rng rng{8, 0};
  FrameContext frame;
  frame.rng = &rng;
  const OtherSystems others(entries, 1);
  auto& counter = std::get<Counter>(entries[1].state);
  float low = 0, high = 0;
  bool rose = false;
  for (int i = 0; i < 10000; ++i) {
    counter_step(counter, UpdateMessage::kStep, frame, others);
    const float z = real(std::get<StaticsObjects>(entries[0].state).records[6].position.z);
    low = std::min(low, z);
    high = std::max(high, z);
    rose = rose || counter.a == 1;
  }
  // Record 6 starts falling; it turns below -50.0 and above 50.0, by at most 4 a frame.
  EXPECT_TRUE(rose);
  EXPECT_LT(low, -50.0f);
  EXPECT_GE(low, -54.0f);
  EXPECT_GT(high, 50.0f);
  EXPECT_LE(high, 54.0f);
  // One draw per step, whichever way the record moves.
  EXPECT_EQ(rng.count, 10000u);

  // Fewer than seven records: nothing moves and nothing is drawn.
  std::array<SystemEntry, 2> few{statics_with(6), SystemEntry{34, Counter{}}};
  Rng still{8, 0};
  frame.rng = &still;
  counter_step(std::get<Counter>(few[1].state), UpdateMessage::kStep, frame, OtherSystems(few, 1));
  // A list that is too short takes no draw, so the generator's sequence is untouched.
  EXPECT_EQ(still.count, 0u);
}

TEST(AnimatedObject, PlaysTheNamedClipOfItsFile) {
  // The area's scene file, and a file of its own in the archive.
  BuildContext c;
  // ANM_mill is in the scene but not in wmill, and ANM_sail the other way round, so a clip found
  // shows which file was searched.
  c.scene = world::testing::marker_file({}, {"ANM_wheel", "ANM_mill"}, 8);
  test::QrsBuilder own("wmill");
  own.object("_");
  const std::int32_t sail = own.object("OBJ_sail");
  test::AnimBuilder spin(own.object("ANM_sail"), 4);
  test::at(spin, sail, {0, 0, 1});
  own.anim(spin);
  test::ArchiveBuilder archive;
  // Stored with the .qrs ending, while ClipParams names the file without it.
  archive.add("wmill.qrs", own.build());
  c.assets = Archive::open(archive.build()).value();

  ClipParams params;
  params.clip_name = "ANM_mill";
  params.speed = 128;
  const ParamRecord record = params;
  // With no file named, the clip is looked up in the scene.
  Systems systems = *Systems::from_descs(std::array{SystemDesc{8, &record}}, c);
  const auto& player = std::get<ClipPlayer>(systems.entries[0].state);
  EXPECT_EQ(player.clip, *c.scene->find("ANM_mill"));
  EXPECT_EQ(player.file, c.scene);
  EXPECT_EQ(player.speed, 128u);
  std::vector<DrawCommand> commands;
  FrameContext frame;
  frame.commands = &commands;
  const ScheduleStep schedule[] = {run(8, message(UpdateMessage::kStep))};
  systems.update(schedule, frame);
  EXPECT_EQ(std::get<ClipPlayer>(systems.entries[0].state).time, 128u);
  EXPECT_EQ(commands.size(), 1u);

  ClipParams mine;
  mine.clip_name = "ANM_sail";
  mine.file = "wmill";
  const auto loaded = animated_object_build(mine, c);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->file->name, "wmill");
  EXPECT_EQ(loaded->clips->size(), loaded->file->anims.size());

  // The error names what was not found. ANM_mill exists in the scene, so the second case shows
  // that a named file is searched without falling back to the scene.
  struct Case {
    const char* name;
    std::optional<std::string> file;
    std::string clip, error;
  } cases[] = {
      {"a clip the scene lacks", std::nullopt, "ANM_gone", ": ANM_gone"},
      {"a clip its file lacks", "wmill", "ANM_mill", "wmill: ANM_mill"},
      {"a file the archive lacks", "wnone", "ANM_sail", "wnone"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ClipParams p;
    p.clip_name = k.clip;
    p.file = k.file;
    const ParamRecord r = p;
    const auto built = Systems::from_descs(std::array{SystemDesc{8, &r}}, c);
    ASSERT_FALSE(built);
    EXPECT_NE(built.error().find(k.error), std::string::npos) << built.error();
  }
}

}  // namespace
}  // namespace tovel::systems
