// The staff roll: the first lines' places, the logo's fade and hold, the scroll and the
// replaced line, the end pages' wait, the comets' linger, drawn ranges and speeds, the
// clips, the tables it refuses, and a whole run from the first logo to "finished".
#include "tovel/effect/stfroll.h"

#include <gtest/gtest.h>

#include <set>

#include "task_fixture.h"
#include "tovel/data/effect_tables.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"

namespace tovel::effect::stfroll {
namespace {

using test::bits;
using test::real;

// Builds a small set of roll tables in memory, steps the staff roll's scene one frame at a time,
// and checks the draw records, the events and the scene's own state. Each RollRig owns its tables
// and a scene opened by start, and frame() steps that scene with the same tables. Tests of a late
// stage write mode, state or a line's height straight into the scene, so they need not run the
// earlier stages. Both line lists close with a default row as their end, so sixteen credits make
// seventeen rows and the end row has index 16.
StfRollTables tables(std::size_t credit_lines = 16, std::size_t end_pages = 2) {
  StfRollTables t;
  for (std::size_t n = 0; n < credit_lines; ++n) t.lines.push_back({"credit " + std::to_string(n), bits(10), 0});
  t.lines.push_back({});
  for (std::size_t n = 0; n < end_pages; ++n) t.end_lines.push_back({"page " + std::to_string(n), bits(20), 0});
  t.end_lines.push_back({});
  t.rand_x = {bits(100), bits(200), bits(300), bits(400), bits(500), bits(600)};
  t.rand_y = t.rand_y2 = t.rand_x;
  return t;
}

struct RollRig : test::TaskRig {
  StfRollTables t = tables();
  StaffRollScene scene;
  std::vector<SceneEvent> start_events;
  explicit RollRig(std::optional<ClipInfo> ring = ClipInfo{40, false}, std::optional<ClipInfo> book = ClipInfo{400, false},
                   StfRollTables with = tables()) {
    // The tables must be in place before start reads them, and step is handed this same member on
    // each later frame.
    t = std::move(with);
    // tables() leaves gens empty, so nine rows are filled in here, each a copy of the fixture's
    // first generator.
    for (std::size_t r = 0; r < 9; ++r) t.gens.push_back(world.files.particle_tables.generators.at(0));
    auto s = start(t, ring, book);
    if (!s) ADD_FAILURE() << s.error();
    scene = std::move(s->scene);
    start_events = s->events;
  }
  SceneFrame frame() {
    EffectCx cx = this->cx();
    return step(scene, world.elements, cx, t);
  }
};

// Picks one record type out of a frame's mixed draws and keeps their order, so index 0 is the
// first one drawn. It returns copies, which lets a caller pass the temporary from rig.frame() and
// still hold the result afterwards.
template <class T>
std::vector<T> records(const SceneFrame& f) {
  std::vector<T> out;
  for (const SceneDraw& d : f.draws)
    if (const auto* r = std::get_if<T>(&d)) out.push_back(*r);
  return out;
}

TEST(StaffRoll, TheFirstSixteenLinesStand25Apart) {
  RollRig rig;
  ASSERT_EQ(rig.scene.active.size(), 16u);
  for (std::size_t n = 0; n < 16; ++n) EXPECT_EQ(real(rig.scene.tables[0][n].y), 400.0f + 25.0f * float(n)) << n;
  // The counter holds the index of the last line placed, not the number of lines.
  EXPECT_EQ(rig.scene.line_counter, 15u);
  ASSERT_EQ(rig.start_events.size(), 1u);
  EXPECT_EQ(rig.start_events[0].kind, 2u);
  EXPECT_EQ(rig.start_events[0].first, test::point(0, -350, 0));
}

TEST(StaffRoll, RefusesTablesItCannotRun) {
  // The row count includes the end row: 14 credits and the end make the 15 that is refused.
  // Dropping the end from the default 17 leaves 16, which passes the count, so the second case can
  // fail for nothing but the missing end.
  struct Case {
    const char* name;
    StfRollTables t;
    const char* message;
  } kCases[] = {
      {"15 rows", tables(14), "the staff roll's tables: lines holds 15 rows, want 16"},
      {"no end row", [] { auto t = tables(); t.lines.pop_back(); return t; }(),
       "the staff roll's tables: lines has no row that ends it"},
      {"no end page row", [] { auto t = tables(); t.end_lines.pop_back(); return t; }(),
       "the staff roll's tables: end_lines has no row that ends it"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto s = start(c.t, std::nullopt, std::nullopt);
    ASSERT_FALSE(s.has_value());
    EXPECT_EQ(s.error(), c.message);
  }
}

TEST(StaffRoll, TheLogoFadesInHolds240FramesAndFadesOutBeforeTheCredits) {
  RollRig rig;
  int full = 0, frames = 0;
  bool over = false;
  // The cap makes a logo that never finishes fail the checks below instead of hanging the run.
  while (!over && frames < 1000) {
    const SceneFrame f = rig.frame();
    ++frames;
    const auto logos = records<LogoRecord>(f);
    ASSERT_EQ(logos.size(), 1u);
    EXPECT_TRUE(records<LineRecord>(f).empty());
    // Counts the frames at exactly full alpha, so no frame of either fade adds to the hold.
    full += logos[0].alpha == ps2f::kOne;
    // The event of kind 0 with value 2 marks the end of the logo; the loop stops after the frame
    // that carries it.
    for (const SceneEvent& e : f.events) over |= e.kind == 0 && e.value == 2;
  }
  EXPECT_EQ(full, 240);
  // A hold of 240 leaves 40 frames for each fade, 320 in all, with two frames of slack for where
  // the fades begin and end.
  EXPECT_NEAR(frames, 240 + 2 * 40, 2);
  EXPECT_EQ(rig.scene.mode, 1);
  EXPECT_EQ(rig.scene.state, 1);
  EXPECT_EQ(rig.scene.logo, Logo::kSecond);
}

TEST(StaffRoll, CreditsScrollAndALineAboveTheTopMakesRoomForTheNext) {
  RollRig rig;
  rig.scene.mode = 1;
  rig.scene.state = 0;  // the model scene is not under test here
  const SceneFrame f = rig.frame();
  const auto lines = records<LineRecord>(f);
  ASSERT_EQ(lines.size(), 16u);
  // One frame lowers a line by 0.55, so the first goes from 400 to 399.45.
  EXPECT_NEAR(real(lines[0].y), 399.45f, 1e-3f);
  EXPECT_EQ(lines[3].number, 3u);
  EXPECT_EQ(lines[3].text, "credit 3");
  // Scrolled to just above -20, the first line gives way to line 16 (the end row) 25 below the last.
  rig.scene.tables[0][0].y = bits(-19.9f);
  // The same step of 0.55 takes -19.9 to -20.45, past the limit of -20, so the swap happens within
  // this one frame.
  rig.frame();
  ASSERT_EQ(rig.scene.active.size(), 16u);
  EXPECT_EQ(rig.scene.active.front().first, 1u);
  EXPECT_EQ(rig.scene.active.back().first, 16u);
  // Row 16 is the end row, and placing it is what sets this flag; no further line can follow it.
  EXPECT_TRUE(rig.scene.lines_ended);
  // Both heights are read after the frame, so they are compared at the same moment of the scroll.
  const float last = real(rig.scene.tables[0][15].y);
  EXPECT_NEAR(real(rig.scene.tables[0][16].y), last + 25.0f, 1e-3f);
}

TEST(StaffRoll, TheEndRowBelowZeroTurnsToTheEndPagesWhichWaitBetweenPages) {
  RollRig rig;
  rig.scene.mode = 1;
  // With state 0 the model scene adds no draws, which the check for wholly empty frames further
  // down depends on.
  rig.scene.state = 0;
  // An active entry pairs a row with the list it belongs to: 0 for the credits, 1 for the end
  // pages. Here the end row is the one line left, as at the close of the credits.
  rig.scene.active = {{16, 0}};
  rig.scene.tables[0][16].y = bits(-1);
  rig.frame();
  EXPECT_EQ(rig.scene.mode, 2);
  ASSERT_EQ(rig.scene.active.size(), 1u);
  EXPECT_EQ(rig.scene.active[0], (std::pair<std::size_t, std::uint8_t>{0, 1}));
  // The first page fades in at once; the next waits 180 frames with nothing drawn.
  int frames = 0;
  // page_delay stays 0 while a page is shown and turns nonzero when the wait begins, so the loop
  // measures one whole page.
  while (rig.scene.page_delay == 0 && frames < 1000) {
    EXPECT_TRUE(records<LineRecord>(rig.frame()).empty());
    ++frames;
  }
  // A page lasts as long as the opening logo: 240 frames held and 40 for each fade.
  EXPECT_NEAR(frames, 320, 2);
  EXPECT_EQ(rig.scene.logo, Logo::kWebAddress);
  for (int k = 0; k < 180; ++k) EXPECT_TRUE(rig.frame().draws.empty()) << k;
  // The frame after the 180 empty ones already draws the next page.
  EXPECT_EQ(records<LogoRecord>(rig.frame()).size(), 1u);
}

TEST(StaffRoll, ACometLingers91FramesOr151FromMinus60) {
  struct Case {
    // The count climbs by one a frame, so a start below zero buys that many extra frames: 91 from
    // 0, and 91 + 60 = 151 from -60.
    std::int32_t linger;
    int frames;
  } kCases[] = {{0, 91}, {-60, 151}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.linger);
    RollRig rig;
    rig.scene.state = 0;
    Comet comet;
    // Segment 4 puts the comet straight into its linger, so no flight frames are mixed into the
    // count.
    comet.segment = 4;
    comet.linger = c.linger;
    comet.anchor = 0x53540001;
    rig.scene.comets.push_back(comet);
    int frames = 0;
    while (!rig.scene.comets.empty() && frames < 500) {
      rig.frame();
      ++frames;
    }
    EXPECT_EQ(frames, c.frames);
  }
}

TEST(StaffRoll, DrawnCoordinatesAndSpeeds) {
  struct Case {
    const char* name;
    // The first word sets the speed: the highest value gives 0.0045, and the cases at half or
    // below give 0.003. In each pair the first word picks a range entry and the second scales it
    // as a fraction of 0x7FFFFFFF. Index 2 picks 300, and half of that is 150; -3 comes out at
    // entry 3, 400, so half is 200. An index beyond the table gives 0.
    std::vector<std::uint32_t> battle;  // r0, then (r, r') pairs
    std::size_t range_entries;
    float x1, speed;
  } kCases[] = {
      {"index 2 at half", {0x7FFFFFFFu, 2, 0x40000000u}, 6, 150.0f, 0.0045f},
      {"a slow draw", {0x40000000u, 2, 0x40000000u}, 6, 150.0f, 0.003f},
      {"index past a short table", {0, 5, 0x40000000u}, 3, 0.0f, 0.003f},
      {"a zero fraction", {0, 1, 0}, 6, 0.0f, 0.003f},
      {"a negative remainder", {0x10000000u, std::uint32_t(-3), 0x40000000u}, 6, 200.0f, 0.003f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RollRig rig;
    rig.t.rand_x.resize(c.range_entries);
    rig.host.battle = c.battle;
    // Thirteen words are the speed's word and six pairs. The padding is 0, a zero fraction, so
    // coordinates a case does not name come out as 0.
    rig.host.battle.resize(13, 0);
    const Comet comet = spawn_comet(rig.scene, rig.host, rig.t, 0);
    EXPECT_NEAR(real(comet.path[0].x), c.x1, 1e-3f);
    EXPECT_NEAR(real(comet.speed), c.speed, 1e-6f);
    EXPECT_EQ(comet.anchor, 0x53540001u);
    EXPECT_EQ(comet.position, comet.path[0]);
    // The last point of the path is fixed and takes nothing from the drawn words.
    EXPECT_EQ(comet.path[3], test::point(0, 0, -140));
  }
}

TEST(StaffRoll, TheSplineRunsThroughItsInnerPoints) {
  const std::array<ps2f::Vec4, 4> p{test::point(0, 0, 0), test::point(10, 0, 0), test::point(20, 10, 0),
                                    test::point(30, 30, 0)};
  // The curve runs from the second point at 0 to the third at 1; the outer two points are not
  // reached and just shape it. The start is exact, while the far end is compared with a tolerance
  // for rounding.
  EXPECT_EQ(spline_point(0, p), p[1]);
  const ps2f::Vec4 end = spline_point(ps2f::kOne, p);
  EXPECT_NEAR(real(end.x), 20.0f, 1e-4f);
  EXPECT_NEAR(real(end.y), 10.0f, 1e-4f);
}

TEST(StaffRoll, ClipsAdvanceEndAndLoop) {
  struct Case {
    const char* name;
    ClipInfo info;
    // Time counts 256ths of a frame, and a clip of 10 frames ends at 9 * 256 = 2304. From 2248 a
    // step of 256 gives 2504, which is held at 2304 and reported as ended. A looping clip goes
    // back to 0 instead, dropping the excess, and does not report an end.
    std::uint32_t time, speed;
    bool ended;
    std::uint32_t after;
  } kCases[] = {{"within a frame", {10, false}, 0, 25, false, 25},
                {"into the next frame", {10, false}, 250, 25, false, 275},
                {"onto the last frame", {10, false}, 8 * 256 + 200, 256, true, 9 * 256},
                {"a loop goes back", {10, true}, 8 * 256 + 200, 256, false, 0},
                {"cut at the last frame", {10, false}, 9 * 256, 25, true, 9 * 256}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SceneClip clip{c.time, ps2f::kOne, std::uint16_t(c.speed), true};
    EXPECT_EQ(advance_clip(clip, c.info), c.ended);
    EXPECT_EQ(clip.time, c.after);
  }
}

TEST(StaffRoll, AMissingRingClipDrawsTheRingAtItsFirstFrame) {
  RollRig rig(std::nullopt);
  rig.scene.mode = 1;
  rig.scene.state = 1;
  for (int k = 0; k < 5; ++k) {
    const auto rings = records<ModelRecord>(rig.frame());
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0].kind, 2);
    EXPECT_EQ(rings[0].time, 0u);
  }
  // Without a clip the ring neither advances nor counts as finished.
  EXPECT_FALSE(rig.scene.ring_done);
  EXPECT_FALSE(rig.scene.ring_clip.present);
}

TEST(StaffRoll, RunsFromTheFirstLogoToFinished) {
  // A ring that turns long enough for the credits and the end pages to run out first.
  RollRig rig(ClipInfo{400, false});
  std::vector<std::uint32_t> kinds;
  std::set<std::int32_t> modes, states;
  std::set<std::uint16_t> models;
  int frames = 0;
  while (!rig.scene.done && frames < 40000) {
    const SceneFrame f = rig.frame();
    for (const SceneEvent& e : f.events) kinds.push_back(e.kind);
    for (const ModelRecord& m : records<ModelRecord>(f)) models.insert(m.kind);
    modes.insert(rig.scene.mode);
    states.insert(rig.scene.state);
    ++frames;
  }
  EXPECT_TRUE(rig.scene.done);
  // The whole run sends two events, the logo's end and then one of kind 1. The event of kind 2
  // came from start and sits in start_events, so it is not in this list.
  EXPECT_EQ(kinds, (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(modes, (std::set<std::int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(states, (std::set<std::int32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(models, (std::set<std::uint16_t>{2, 258}));
  // Reaching done does not clear the particles; some are still live in the world.
  EXPECT_FALSE(rig.world.particles.live.empty());
}

}  // namespace
}  // namespace tovel::effect::stfroll

namespace tovel::effect::stfroll {
namespace {

TEST(StaffRoll, TakesTheStoresGroup) {
  StfRoll g;
  g.gens.resize(2);
  g.gens_va = 0x5CEE00;
  g.ffs.resize(3);
  g.ffs_va = 0x5CF000;
  g.rand_x = {1.5f, -2};
  g.lines = {{0, 400, "a"}, {3, 0, std::nullopt}};
  const StfRollTables t = tables_from(g);
  ASSERT_EQ(t.gens.size(), 2u);
  ASSERT_EQ(t.ffs.size(), 3u);
  // Each row's identity is the group's base plus 0x20 for each index, so row 1 of 0x5CF000 is
  // 0x5CF020.
  EXPECT_EQ(t.ffs[1].identity, 0x5CF020u);
  // The store holds floats while the tables hold their bit patterns, so the conversion must keep
  // the bits, sign and fraction included.
  EXPECT_EQ(t.rand_x, (std::vector<std::uint32_t>{bits(1.5f), bits(-2)}));
  ASSERT_EQ(t.lines.size(), 2u);
  EXPECT_EQ(t.lines[0].text, "a");
  EXPECT_EQ(t.lines[0].y, bits(400));
  // A row without text must stay without one and not turn into an empty string, while its x of 3
  // is still carried over.
  EXPECT_FALSE(t.lines[1].text.has_value());
  EXPECT_EQ(t.lines[1].x, bits(3));
}

}  // namespace
}  // namespace tovel::effect::stfroll
