/*
 * Drives weapon trails through whole swings, one WeaponTrail::step per frame, and checks the
 * segments, ribbons and glow that come out. Rows are built in code by blade, SweepCallbacks stands
 * in for the moving hand, and a TrailDrawList collects what each step draws. Key events go in
 * before the step of their frame, since they set the glow timer that later steps use up. Tables of
 * cases cover single rules, a seeded random run covers the ring's bounds, and a golden transcript
 * pins the exact output.
 */
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <random>

#include <fmt/core.h>

#include "tovel/battle/weapon.h"

namespace tovel::battle {
namespace {

// Rows, points and matrices here hold floats as 32-bit words, so 1.0f goes in as 0x3f800000 and
// comparisons are exact to the bit.
std::uint32_t wbits(float f) { return std::bit_cast<std::uint32_t>(f); }
ps2f::Vec4 blade_point(float x, float y, float z) { return {wbits(x), wbits(y), wbits(z), wbits(1.0f)}; }

std::vector<std::uint8_t> name(std::string_view s) { return {s.begin(), s.end()}; }

// Four points are filled in whatever `points` says; the default count of 2 leaves a blade from x =
// 10 to x = 100. A test that raises the count to 3 takes in the point at the origin unless it sets
// its own.
WeaponTrailRow blade(std::uint16_t life, std::uint16_t subdivisions, std::uint32_t flags, std::int16_t points = 2) {
  WeaponTrailRow r;
  r.node = name("R_HAND");
  r.points = {blade_point(10.0f, 0, 0), blade_point(100.0f, 0, 0), blade_point(0, 0, 0), blade_point(0, 0, 0)};
  r.flags = flags;
  r.life = life;
  r.subdivisions = subdivisions;
  r.point_count = points;
  r.glow_size = wbits(1.0f);
  r.tension = wbits(0.5f);
  return r;
}

// The hand sweeps about z, 0.1 radians a frame, so every segment stands somewhere new.
struct SweepCallbacks : TrailCallbacks {
  // The test moves this on by hand before each step; where it stays 0 the hand stands still. The
  // wrap at 60 keeps the angle at 5.9 radians or less, short of a full turn.
  std::uint32_t frame = 0;
  std::optional<ps2f::Mat4> node_matrix(std::span<const std::uint8_t>, bool) override {
    return ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), wbits(0.1f * static_cast<float>(frame % 60)));
  }
};

// A row names a swing slot by the bit 0x80 shifted left by the slot, so slot 0 is 0x80 and slot 2
// is 0x200. One row may name several.
constexpr std::uint32_t kSlot0 = 0x80u, kListA = 4u, kBezier = 0x20u;

std::size_t chain_length(const WeaponTrail& t) {
  std::size_t n = 0;
  // Walks from the newest segment to the oldest. The bound ends the walk if the links form a loop:
  // a ring of 10 then gives 11, which no valid chain can reach.
  for (auto at = t.newest; at && n <= t.segments.size(); at = t.segments[*at].older) ++n;
  return n;
}

TEST(BattleWeaponTrail, SpawnsAgesAndInterpolatesByItsRow) {
  struct Case {
    const char* name;
    WeaponTrailRow row;
    std::uint16_t slot;
    int frames;
    // `ring` is the life times one more than the subdivisions, so a life of 10 with 2 subdivisions
    // needs 30 places. `live` counts stepped and inserted segments together: four steps and two
    // curve points make 6.
    std::size_t ring, live, inserted;
  } kCases[] = {
      {"a life of 1 keeps one segment", blade(1, 0, kSlot0 | kListA), 0, 5, 1, 1, 0},
      {"slot 6 spawns nothing", blade(10, 0, kSlot0 | (0x80u << 6)), 6, 5, 10, 0, 0},
      {"a slot the row does not name", blade(10, 0, kSlot0), 1, 5, 10, 0, 0},
      {"no subdivisions, no curve", blade(10, 0, kSlot0 | kBezier), 0, 6, 10, 6, 0},
      {"three live segments, no curve", blade(10, 2, kSlot0 | kBezier), 0, 3, 30, 3, 0},
      {"four make two curve points", blade(10, 2, kSlot0 | kBezier), 0, 4, 30, 6, 2},
      {"the spline too", blade(10, 1, kSlot0 | 0x40u), 0, 5, 20, 7, 2},
      {"segments run out of life", blade(3, 0, kSlot0), 0, 8, 3, 3, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<WeaponTrail> trails{WeaponTrail::make(c.row)};
    ASSERT_EQ(trails[0].segments.size(), c.ring);
    SweepCallbacks cb;
    TrailDrawList out;
    // Steps run without a gap from frame 0 with the swing on, so the number of frames is also the
    // number of chances to spawn a segment.
    for (int f = 0; f < c.frames; ++f) {
      cb.frame = static_cast<std::uint32_t>(f);
      WeaponTrail::step(trails, Swing{.kind = 6, .frame = static_cast<std::int16_t>(f), .slot = c.slot, .on = 1}, cb, out);
    }
    EXPECT_EQ(static_cast<std::size_t>(trails[0].live), c.live);
    EXPECT_EQ(chain_length(trails[0]), c.live);
    std::size_t inserted = 0;
    for (auto at = trails[0].newest; at; at = trails[0].segments[*at].older) inserted += trails[0].segments[*at].inserted;
    EXPECT_EQ(inserted, c.inserted);
  }
}

TEST(BattleWeaponTrail, DrawsRibbonsOnlyFromPointsAndTwoSegments) {
  struct Case {
    const char* name;
    std::int16_t points;
    std::uint32_t lists;
    int frames;
    // `items` counts over all frames, as `out` is not emptied between steps: three frames draw
    // nothing, then one item, then another, which makes 2. `a` and `b` are the list sizes of the
    // last item alone.
    std::size_t items, a, b;
  } kCases[] = {
      {"one segment draws nothing", 2, kListA, 1, 0, 0, 0},
      {"two segments, one pair", 2, kListA, 2, 1, 2, 0},
      {"both lists", 3, kListA | 8u, 3, 2, 6, 6},
      {"no points, no ribbon", 0, kListA | 8u, 4, 0, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<WeaponTrail> trails{WeaponTrail::make(blade(20, 0, kSlot0 | c.lists | 1u, c.points))};
    SweepCallbacks cb;
    TrailDrawList out;
    for (int f = 0; f < c.frames; ++f) {
      cb.frame = static_cast<std::uint32_t>(f);
      WeaponTrail::step(trails, Swing{.kind = 6, .frame = static_cast<std::int16_t>(f), .on = 1}, cb, out);
    }
    EXPECT_EQ(out.items.size(), c.items);
    // back() on an empty list is undefined, so cases that expect no item end here.
    if (c.items == 0) continue;
    const TrailDrawItem& last = out.items.back();
    EXPECT_EQ(last.list_a.size(), c.a);
    EXPECT_EQ(last.list_b.size(), c.b);
    EXPECT_EQ(last.list_a[0].cont, 0);
    EXPECT_EQ(last.list_a[1].cont, 1);
    EXPECT_EQ(last.tag, 255);
    if (c.b > 0) {
      // The shift leaves the top byte of each colour word, so only that byte is compared, at the
      // same place in both lists.
      EXPECT_GT(last.list_b[1].colour_a >> 24, last.list_a[1].colour_a >> 24);
    }
  }
}

TEST(BattleWeaponTrail, KeyEventsStartTheGlowOfTheTrailTheyName) {
  struct Case {
    const char* name;
    std::uint16_t slot;
    std::uint32_t code;
    std::int32_t argument;
    // The glow timers expected after the events, one for each of the two trails.
    std::array<std::int32_t, 2> timers;
  } kCases[] = {
      {"0x8005 with 0 names the first", 0, 0x8005, 0, {20, 0}},
      {"0x8005 past the count names the last", 0, 0x8005, 9, {0, 20}},
      {"0x8003 on slot 2 starts every named trail", 2, 0x8003, 0, {80, 80}},
      {"0x8003 on slot 0 does nothing", 0, 0x8003, 1, {0, 0}},
      {"0x8005 on slot 2 does nothing", 2, 0x8005, 1, {0, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // 0x280 names slots 0 and 2 in both rows, so a case that starts nothing does so because of its
    // code and slot, not because the row lacks the slot.
    const std::uint32_t slots = 0x80u | (0x80u << 2);
    std::vector<WeaponTrail> trails = WeaponTrail::from_rows({blade(5, 0, slots), blade(5, 0, slots)});
    WeaponTrail::key_event(trails, Swing{.kind = 6, .slot = c.slot}, c.code, c.argument);
    // An event of kind 5 must change no timer. In the fourth case both timers are still 0 here,
    // and the same event with kind 6 would start a glow on slot 0.
    WeaponTrail::key_event(trails, Swing{.kind = 5, .slot = c.slot}, 0x8005, 1);
    EXPECT_EQ(trails[0].glow_timer, c.timers[0]);
    EXPECT_EQ(trails[1].glow_timer, c.timers[1]);
  }
}

TEST(BattleWeaponTrail, AStartedGlowDrawsUntilItsTimerEnds) {
  WeaponTrailRow row = blade(5, 0, kSlot0 | 0x10u);
  row.node = name("EXT_SWORD");
  std::vector<WeaponTrail> trails{WeaponTrail::make(row)};
  EXPECT_EQ(trails[0].ext, 1);
  EXPECT_EQ(trails[0].params[1], wbits(1.0f));
  WeaponTrail::key_event(trails, Swing{.kind = 6, .slot = 0}, 0x8005, 1);
  SweepCallbacks cb;
  int drawn = 0;
  for (int f = 0; f < 30; ++f) {
    // A fresh list each frame makes a filled `glow` mean that this very step drew. The event sets
    // the timer to 20, so 20 of the 30 frames draw and the last ten show that it stops.
    TrailDrawList out;
    WeaponTrail::step(trails, Swing{.kind = 6, .frame = static_cast<std::int16_t>(f + 1), .on = 1}, cb, out);
    if (!out.glow.empty()) {
      ++drawn;
      EXPECT_EQ(out.glow.front().kind, PrimKind::Place);
      EXPECT_EQ(out.glow.back().kind, PrimKind::Close);
    }
  }
  EXPECT_EQ(drawn, 20);
  EXPECT_EQ(trails[0].glow.active, 0);
}

TEST(BattleWeaponTrail, RandomRowsAndSwingsStayInsideTheRing) {
  // The fixed seed repeats the same draws on each run, so a failure can be reproduced.
  std::mt19937 rng(175);
  for (int n = 0; n < 10000; ++n) {
    // Life runs from 0 to 11, subdivisions from 0 to 3 and the point count from -2 to 4, with
    // arbitrary flag bits. Zero and negative counts are meant to be among them.
    WeaponTrailRow r = blade(static_cast<std::uint16_t>(rng() % 12), static_cast<std::uint16_t>(rng() % 4), rng(),
                             static_cast<std::int16_t>(static_cast<int>(rng() % 7) - 2));
    r.sub_node = (rng() & 1) ? std::optional{name("SUB")} : std::nullopt;
    std::vector<WeaponTrail> trails{WeaponTrail::make(r)};
    SweepCallbacks cb;
    TrailDrawList out;
    for (int f = 0; f < 8; ++f) {
      const Swing s{.colour = static_cast<std::int32_t>(rng() % 20) - 5, .kind = static_cast<std::int16_t>(5 + rng() % 2),
                    .frame = static_cast<std::int16_t>(rng() % 3), .slot = static_cast<std::uint16_t>(rng() % 8),
                    .on = static_cast<std::uint8_t>(rng() & 1)};
      // The code is either 0x8003 or 0x8005, the two that the key event test covers.
      WeaponTrail::key_event(trails, s, 0x8003 + 2 * (rng() & 1), static_cast<std::int32_t>(rng() % 4));
      WeaponTrail::step(trails, s, cb, out);
    }
    // A looped chain counts one more than the ring holds, so this catches loops as well as chains
    // that are too long.
    ASSERT_LE(chain_length(trails[0]), trails[0].segments.size());
  }
}

// Each frame: the draw items with every ribbon entry's positions and colours, and the glow's
// commands with their first corners, as words.
std::vector<std::string> swing_transcript(int frames) {
  WeaponTrailRow spline = blade(8, 2, kSlot0 | kListA | 8u | 2u | 0x10u | 0x40u, 3);
  spline.points[2] = blade_point(150.0f, 0, 5.0f);
  std::vector<WeaponTrail> trails = WeaponTrail::from_rows({blade(12, 1, kSlot0 | kListA | 1u | kBezier), spline});
  SweepCallbacks cb;
  std::vector<std::string> lines;
  for (int f = 0; f < frames; ++f) {
    cb.frame = static_cast<std::uint32_t>(f);
    // Each swing takes 45 frames, 30 on and 15 off, so 90 frames hold two swings. The pause is
    // longer than either row's life of 12 or 8.
    const Swing swing{.colour = 3, .kind = 6, .frame = static_cast<std::int16_t>(f % 45), .on = f % 45 < 30 ? std::uint8_t{1} : std::uint8_t{0}};
    if (f % 45 == 5) WeaponTrail::key_event(trails, swing, 0x8005, 2);
    TrailDrawList out;
    WeaponTrail::step(trails, swing, cb, out);
    for (const TrailDrawItem& item : out.items) {
      std::string line = fmt::format("{:02} trail {} a={} b={}", f, item.index, item.list_a.size(), item.list_b.size());
      for (const auto* list : {&item.list_a, &item.list_b}) {
        for (const RibbonEntry& e : *list) {
          // Positions are written as raw words, not decimals, so a change in the last bit of a
          // float alters the line.
          line += fmt::format(" {:08x},{:08x},{:08x}/{:08x},{:08x}/{}", e.a.x, e.a.y, e.a.z, e.colour_a, e.colour_b, e.cont);
        }
      }
      lines.push_back(line);
    }
    for (const PrimCommand& c : out.glow) {
      std::string line = fmt::format("{:02} glow {} rgb={:06x} row3={:08x},{:08x}", f, static_cast<int>(c.kind), c.rgb,
                                     c.matrix[3].x, c.matrix[3].y);
      // Some commands carry no corners, and corners[0] may be read only when there is one.
      if (!c.corners.empty()) line += fmt::format(" {} corners {:08x}", c.corners.size(), c.corners[0].colour);
      lines.push_back(line);
    }
  }
  return lines;
}

TEST(BattleWeaponTrail, ANinetyFrameSwingMatchesItsGoldenDrawItems) {
  const std::vector<std::string> lines = swing_transcript(90);
  // Both runs share one process, so state left over from the first would show up as a difference
  // here.
  EXPECT_EQ(swing_transcript(90), lines) << "a second run gives the same items";
  std::ifstream in(TOVEL_SOURCE_ROOT "/tovel-battle/tests/golden/weapon_trail_90.txt");
  std::vector<std::string> golden;
  for (std::string line; std::getline(in, line);) golden.push_back(line);
  // A golden file that can't be opened reads as no lines and fails in the same way. The file
  // written below has one transcript line per line, so it reads back equal to this run.
  if (golden != lines) {
    std::filesystem::create_directories(TOVEL_TEST_TMP);
    std::ofstream out(TOVEL_TEST_TMP "/weapon_trail_90.txt");
    for (const std::string& line : lines) out << line << '\n';
    ADD_FAILURE() << "the draw items differ from the golden ones; this run's are in " TOVEL_TEST_TMP "/weapon_trail_90.txt";
  }
}

TEST(BattleWeaponTrail, ACombatGroupRowSaysItsNodeNamesAreMissing) {
  const auto row = weapon_trail_row(qrEnemyWpInfo{});
  // error() may be called only when there is no value, so the test has to stop here if a row came
  // back.
  ASSERT_FALSE(row.has_value());
  EXPECT_EQ(row.error(), "the weapon-trail rows' node names are not ported yet: no swing trail is made");
}

TEST(BattleWeaponTrailDeath, APointPastThreeStops) {
  // Four segments make the indices 0 to 3 valid, which leaves the point number as the cause of the
  // death.
  std::vector<TrailSegment> segments(4);
  EXPECT_DEATH(trail_points(segments, {0, 1, 2, 3}, 4), "trail point 4");
}

}  // namespace
}  // namespace tovel::battle
