/*
 * Tests the field generator through whole runs of Field::generate and through single Builder steps
 * on a Field filled by hand. Many tests predict the random stream: they replay the same seed with
 * skipped, then compare the next draws with what the generator stored. This works only while the
 * number of draws before each step stays the same, and quiet_table keeps that number easy to
 * count. Cells lie in a 40 by 40 grid at x * 40 + y, height points in an 80 by 80 grid at x * 80 +
 * y, two points to a cell each way.
 */
#include "tovel/data/field/generate.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <optional>

#include "field/builder.h"
#include "field_fixture.h"
#include "float_bits.h"
#include "tovel/data/ps2f.h"

namespace tovel {
namespace {

using test::bits;
using test::expected_field_table;
using test::real;

// The expected generator state after n draws. The count starts at 0 and rises by one a draw, so it
// can be compared with the field's own.
Rng skipped(std::uint32_t seed, std::uint64_t n) {
  Rng r{seed, 0};
  for (std::uint64_t i = 0; i < n; ++i) r.next();
  return r;
}

// A table whose steps after the heights draw nothing but the covers and the start.
FieldTable quiet_table() {
  // These changes remove hills, entrance, lake and scattered objects. A test can then switch one
  // step back on and count by hand the draws that come before it.
  FieldTable t = expected_field_table();
  t.large_hill = {};
  t.no_entrance.push_back(0);
  t.lake_fields.clear();
  t.divide = {};
  return t;
}

// A field generated where a failure was expected shows as "a field" in the comparison; error() may
// only be asked when there is no value.
std::string failure(const std::expected<Field, FieldError>& f) {
  return f ? std::string("a field") : f.error().display();
}

TEST(FieldGenerate, RejectsTheFieldTypeBeforeTheGround) {
  const FieldTable t = expected_field_table();
  // The first row breaks both rules and expects the type's message, which fixes the order of the
  // checks.
  struct Case {
    Params params;
    const char* text;
  } kCases[] = {
      {{.field_type = 11, .ground = 3}, "field type 11 is not 0-10"},
      {{.field_type = 11}, "field type 11 is not 0-10"},
      {{.field_type = 0xFFFFFFFF}, "field type 4294967295 is not 0-10"},
      {{.field_type = 10, .ground = 3}, "ground 3 is not 0-2"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(failure(Field::generate(t, c.params)), c.text);
  }
}

TEST(FieldGenerate, DrawsTheInitialCountThenOneHeightAPoint) {
  const FieldTable t = quiet_table();
  struct Case {
    const char* name;
    Params params;
    std::uint32_t init;
  } kCases[] = {
      {"type 0 skips 112", {.seed = 77, .field_type = 0, .weather = 3}, 112},
      {"type 5 below weather 4 skips 721", {.seed = 77, .field_type = 5, .weather = 3}, 721},
      {"type 5 at weather 40 skips 1621", {.seed = 77, .field_type = 5, .weather = 40}, 1621},
      {"type 1 skips nothing", {.seed = 77, .field_type = 1}, 0},
      {"skip_init skips nothing", {.seed = 77, .field_type = 5, .weather = 9, .skip_init = true}, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto f = Field::generate(t, c.params);
    ASSERT_TRUE(f) << failure(f);
    EXPECT_EQ(f->init_draws, c.init);
    // Heights begin right after the skipped draws, 80 * 80 = 6400 of them, one draw modulo 64
    // each. For type 0 the first height is draw 113.
    Rng r = skipped(c.params.seed, c.init);
    bool same = true;
    // Stops at the first mismatch, so a shifted stream gives a few failures in place of thousands.
    for (std::size_t i = 0; i < 6400 && same; ++i) same = f->map[i] == ps2f::from_i32(std::int32_t(r.next() % 64));
    EXPECT_TRUE(same);
    EXPECT_EQ(r.count, c.init + 6400);
    EXPECT_TRUE(f->hills.empty());
    EXPECT_FALSE(f->entrance);
    EXPECT_TRUE(f->objects.empty());
    EXPECT_EQ(f->covers.size(), 1600u);  // two draws each, then the start's
  }
}

TEST(FieldGenerate, TakesTheReplacedSeedAfterTheTopTwoValues) {
  // 109 * seed + 1021 = 0xFFFFFFFE, so the draw is 109 * seed + 1023 = 0, then 1021.
  std::uint32_t inverse = 109;  // Newton's steps double the correct low bits
  // 109 * 109 is 1 modulo 8, so 109 starts with three correct bits; the steps give 6, 12, 24 and
  // 48, past the 32 needed.
  for (int i = 0; i < 5; ++i) inverse *= 2 - 109 * inverse;
  const std::uint32_t seed = (0xFFFFFFFEu - 1021u) * inverse;
  ASSERT_EQ(seed * 109u + 1021u, 0xFFFFFFFEu);
  auto f = Field::generate(quiet_table(), {.seed = seed, .field_type = 1, .skip_init = true});
  ASSERT_TRUE(f) << failure(f);
  EXPECT_EQ(real(f->map[0]), 0.0f);
  // The second draw is 1021, and 1021 modulo 64 is 61. With no initial draws, the first two
  // heights are the first two draws.
  EXPECT_EQ(real(f->map[1]), float(1021 % 64));
}

TEST(FieldGenerate, LaysTheEventBlockAndStartsOnIt) {
  FieldTable t = quiet_table();
  auto f = Field::generate(t, {.seed = 9, .field_type = 1, .event = 28});
  ASSERT_TRUE(f) << failure(f);
  for (std::uint32_t x = 0; x < 40; ++x)
    for (std::uint32_t y = 0; y < 40; ++y) {
      const bool block = x >= 19 && x <= 21 && y >= 19 && y <= 21;
      ASSERT_EQ(f->check[x * 40 + y], block) << x << ", " << y;
      ASSERT_EQ(f->mnt[x * 40 + y], block) << x << ", " << y;
    }
  // Points 40 and 41 belong to cell 20, the middle of the block, and 42 is its far edge.
  for (std::uint32_t x = 40; x <= 42; ++x)
    for (std::uint32_t y = 40; y <= 42; ++y) EXPECT_EQ(f->map[x * 80 + y], 0u);
  EXPECT_EQ(f->start, (std::array<std::uint32_t, 2>{20, 20}));
  // Cells are 1200 units wide and the start is a cell's centre: 20 * 1200 + 600 = 24600.
  EXPECT_EQ(f->start_pos, (std::array{bits(24600.0f), bits(24600.0f), 0u}));
  EXPECT_FALSE(f->entrance);
}

TEST(FieldGenerate, KeepsTheEntranceNearTheEventSiteOnlyForEvent14) {
  const FieldTable t = expected_field_table();
  for (std::uint32_t seed = 1; seed <= 20; ++seed)
    for (std::int32_t event : {14, 3}) {
      SCOPED_TRACE(fmt::format("seed {} event {}", seed, event));
      auto f = Field::generate(t, {.seed = seed, .field_type = 1, .event = event});
      ASSERT_TRUE(f) << failure(f);
      ASSERT_TRUE(f->dungeon_pos);
      // Positions are stored as float bits, hence real(). 24600 is the centre of cell 20, the
      // event site. Event 14 must stay below a distance of 8000 from it, event 3 at or beyond it.
      const float dx = real((*f->dungeon_pos)[0]) - 24600.0f, dy = real((*f->dungeon_pos)[1]) - 24600.0f;
      const float d = std::sqrt(dx * dx + dy * dy);
      if (event == 14) {
        EXPECT_LT(d, 8000.0f);
      } else {
        EXPECT_GE(d, 8000.0f);
      }
      EXPECT_EQ(f->objects.front().kind, ObjectKind::Entrance);
      EXPECT_EQ((*f->dungeon_pos)[2], 0u);
    }
}

// The draws after the heights with one hill class of a fixed size and count 1: size,
// grid, then positions until the first free one.
TEST(FieldGenerate, MakesSmallHillsOnTheirFirstAttempt) {
  for (std::int32_t size : {0, 1, 2, 3}) {
    SCOPED_TRACE(size);
    FieldTable t = quiet_table();
    t.large_hill = {0, 1, 0, 0, 0, 0};
    // A size is the second number plus a draw modulo the first. Modulo 1 is 0, so the size is
    // fixed, yet it still costs the one draw counted below.
    t.small_hill = {1, size, 0, 0};
    const Params p{.seed = 1234, .field_type = 1, .skip_init = true};
    auto f = Field::generate(t, p);
    ASSERT_TRUE(f) << failure(f);
    Rng r = skipped(p.seed, 6400 + 1 + 25);
    // The range leaves room for the hill: size 3 gives corners 0 to 76.
    const std::uint32_t x = r.next() % std::uint32_t(80 - size), y = r.next() % std::uint32_t(80 - size);
    ASSERT_EQ(f->hills.size(), 1u);
    EXPECT_EQ(f->hills[0], (Hill{x, y, std::uint32_t(size)}));
    // Every stamped value is a height of 0 or more: negative spline values become +0.
    for (std::uint32_t X = 0; X < std::uint32_t(size); ++X)
      for (std::uint32_t Y = 0; Y < std::uint32_t(size); ++Y) {
        // Stamping starts on the even point at or below the corner, which lines it up with a cell:
        // x 7 starts at point 6, in cell 3.
        const std::uint32_t v = f->map[((x / 2 * 2 + X) % 80) * 80 + (y / 2 * 2 + Y) % 80];
        EXPECT_FALSE(ps2f::lt(v, 0)) << fmt::format("{:#x}", v);
      }
    // A hill of size 0 is still listed but marks no cell.
    EXPECT_EQ(f->mnt[(x / 2) * 40 + y / 2], size > 0 ? 1 : 0);
  }
}

TEST(FieldGenerate, DropsAHillAfterAHundredAttemptsAndDrawsTheNext) {
  // Sizes 1 to 79 around the event block: a hill of 40 or more cannot miss it.
  FieldTable t = quiet_table();
  t.large_hill = {0, 1, 0, 0, 0, 0};
  t.small_hill = {79, 1, 0, 0};
  std::uint32_t seed = 1;
  for (;; ++seed) {
    Rng r = skipped(seed, 6400);
    const std::uint32_t first = 1 + r.next() % 79;
    // 25 grid draws and 100 failed attempts of two draws each lie between the first size and the
    // second.
    for (int i = 0; i < 225; ++i) r.next();
    const std::uint32_t second = 1 + r.next() % 79;
    if (first >= 40 && second == 1) break;
  }
  const Params p{.seed = seed, .field_type = 1, .event = 28, .skip_init = true};
  auto f = Field::generate(t, p);
  ASSERT_TRUE(f) << failure(f);
  // 226 is the dropped hill's size and those 225 draws; then come the second hill's size and its
  // grid.
  Rng r = skipped(seed, 6400 + 226 + 1 + 25);
  ASSERT_EQ(f->hills.size(), 1u);
  const std::uint32_t x = r.next() % 79, y = r.next() % 79;
  EXPECT_EQ(f->hills[0], (Hill{x, y, 1}));
}

TEST(FieldGenerate, AnswersNoSiteForAHillThatCanNeverFit) {
  FieldTable t = quiet_table();
  t.large_hill = {0, 2, 0, 0, 0, 0};
  // Even a hill of 60 points starts at 19 at most, so wherever it lies it covers points 19 to 59
  // and with them the block in the middle.
  t.small_hill = {10, 60, 0, 0};  // 60 to 69 always cross the event block
  auto f = Field::generate(t, {.seed = 5, .field_type = 1, .event = 28});
  EXPECT_EQ(failure(f), "no site for the hill");
}

// A hill iteration places one hill at most, so a class asking for more hills than the
// loop's 2^24 iterations answers before its first draw; a class that can be met runs.
// A rule that can draw a size of 80 or more answers that size's error instead, also
// once no smaller hill fits. The first case is a fuzzed field group's.
TEST(FieldHills, AnswersAtOnceForAClassThatCanNoLongerBeMet) {
  constexpr std::int32_t kPastLimit = 0x1000001;
  struct Case {
    const char* name;
    std::uint32_t ground;
    // Each ground owns a pair of counts, at 2 * ground and the index after it. The odd entry is
    // for the first class, sized by small_hill[0] and [1], the even one for the second, sized by
    // [2] and [3]. Ground 2 thus reads entries 4 and 5.
    std::array<std::int32_t, 6> large_hill;
    // In each pair the range comes first, then the smallest size: {79, 1} gives 1 to 79. The sum
    // wraps as unsigned, so {80, -1} begins at 4294967295 and ends at 78.
    std::array<std::int32_t, 4> small_hill;
    const char* text;
    // A placed hill costs 28 draws: its size, 25 for the grid and two for a corner that fits at
    // once. A dropped one costs 1 + 25 + 200 = 226.
    std::optional<std::uint32_t> draws;  // none: the loop ran and drew
    bool event = false;                   // the event block's cells are taken
  } kCases[] = {
      {"the second class one past the limit, hills of size 1", 0, {kPastLimit, 0, 0, 0, 0, 0}, {0, 0, 1, 1},
       "no site for the hill", 0},
      {"the first class at the largest count, sizes 1 to 79", 1, {0, 0, 0, 0x7FFFFFFF, 0, 0}, {79, 1, 0, 0},
       "no site for the hill", 0},
      {"one hill of size 1, then the second class past the limit", 2, {0, 0, 0, 0, kPastLimit, 1}, {1, 1, 1, 0},
       "no site for the hill", 1 + 25 + 2},
      {"the limit itself, sizes 10 to 19 until the ground is full", 0, {0, 0x1000000, 0, 0, 0, 0}, {10, 10, 0, 0},
       "no site for the hill", std::nullopt},
      {"past the limit with sizes 1 to 80", 0, {0, kPastLimit, 0, 0, 0, 0}, {80, 1, 0, 0},
       "field table: small_hill[1] gives a hill of size 80", 0},
      {"the second class past the limit, sizes wrapping from 4294967295 to 78", 1, {0, 0, kPastLimit, 0, 0, 0},
       {0, 0, 80, -1}, "field table: small_hill[3] gives a hill of size 4294967295", 0},
      {"sizes 60 to 80 across the event block, after the first is dropped", 0, {0, 5, 0, 0, 0, 0}, {21, 60, 0, 0},
       "field table: small_hill[1] gives a hill of size 80", 1 + 25 + 200, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FieldTable t = quiet_table();
    t.large_hill = c.large_hill;
    t.small_hill = c.small_hill;
    Field f;
    f.params.ground = c.ground;
    // Only the hill step runs here, so the grids it works on get their full sizes by hand.
    f.map.assign(6400, 0);
    f.mnt.assign(1600, 0);
    if (c.event)
      for (std::size_t x = 19; x <= 21; ++x)
        for (std::size_t y = 19; y <= 21; ++y) f.mnt[x * 40 + y] = 1;
    f.rng = {77, 0};  // the first size of 60 to 80 is 66
    // The builder works on f itself, so the draw count can be read from f afterwards.
    field::Builder b{t, f, {}, std::nullopt};
    auto r = b.hills();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display(), c.text);
    if (c.draws)
      EXPECT_EQ(f.rng.count, *c.draws);
    else
      EXPECT_GT(f.rng.count, 0u);
  }
}

TEST(FieldGenerate, PutsTheLakeOneCellInFromItsDrawnCorner) {
  FieldTable t = quiet_table();
  t.lake_fields = {1};
  const Params p{.seed = 31, .field_type = 1, .skip_init = true};
  auto f = Field::generate(t, p);
  ASSERT_TRUE(f) << failure(f);
  // One draw picks the lake's table entry, then two give the corner, 37 being 40 - 3 for the 3 by
  // 3 block.
  Rng r = skipped(p.seed, 6400 + 1);
  const std::uint32_t x = r.next() % 37, y = r.next() % 37;
  ASSERT_EQ(f->objects.size(), 1u);
  const Object& lake = f->objects[0];
  EXPECT_EQ(lake.kind, ObjectKind::Lake);
  EXPECT_EQ(lake.x, x + 1);
  EXPECT_EQ(lake.y, y + 1);
  EXPECT_TRUE(lake.level);
  EXPECT_EQ(f->check3[(x + 1) * 40 + y + 1], 1);
  // Nine points each way are flattened, wrapping at the edge: x 36 covers 72 to 80, and 80 becomes
  // point 0.
  for (std::uint32_t X = 2 * x; X <= 2 * x + 8; ++X)
    for (std::uint32_t Y = 2 * y; Y <= 2 * y + 8; ++Y) EXPECT_EQ(f->map[(X % 80) * 80 + Y % 80], 0u);
  for (std::uint32_t i = 0; i < 3; ++i)
    for (std::uint32_t j = 0; j < 3; ++j) EXPECT_EQ(f->check[(x + i) * 40 + y + j], 1);
}

TEST(FieldGenerate, EndsAScatterAfterThreeHundredFailures) {
  FieldTable t = quiet_table();
  t.divide = {20, 0, 0, 0};
  t.hills = {0x3F800000, 0x3F800000, 0x3F800000};
  // Any two 39 by 39 footprints on a 40 by 40 grid overlap, so no attempt after the first object
  // can succeed.
  t.object_tables[test::kKey] = {{.name = "CLP_huge", .extent_a = 39, .extent_b = 39}};
  const Params p{.seed = 8, .field_type = 1, .skip_init = true};
  auto f = Field::generate(t, p);
  ASSERT_TRUE(f) << failure(f);
  ASSERT_EQ(f->objects.size(), 1u);
  EXPECT_EQ(f->objects[0].x, 0u);
  // The first object, the second object's index and its 300 failed attempts: the
  // covers draw next.
  Rng r = skipped(p.seed, 6400 + 3 + 1 + 600);
  ASSERT_EQ(f->covers.size(), 1600u);
  const std::uint32_t a = r.next(), b = r.next();
  // The low two bits of the first draw pick the quadrant; the second draw picks one of three
  // meshes in the row of field type 1.
  EXPECT_EQ(f->covers[0].quadrant, a & 3);
  EXPECT_EQ(f->covers[0].mesh, t.small_mesh_names[1][b % 3]);
}

TEST(FieldGenerate, ReportsEachBrokenTableMember) {
  struct Case {
    const char* text;
    std::function<void(FieldTable&)> change;
    // Type 2 is the row index seen in the messages about objects and meshes; the tree case
    // overrides it with type 1.
    Params params{.seed = 3, .field_type = 2};
  } kCases[] = {
      {"field table: small_hill[0] is 0 with 1 hills to draw", [](FieldTable& t) { t.small_hill[0] = 0; }},
      {"field table: small_hill[1] gives a hill of size 80", [](FieldTable& t) { t.small_hill = {1, 80, 10, 10}; }},
      {"field table: large_hill[1] is -1", [](FieldTable& t) { t.large_hill[1] = -1; }},
      {"field table: enter_objects[2] is empty", [](FieldTable& t) { t.object_tables[test::kEnter].clear(); }},
      {"field table: lake_objects[2] is empty", [](FieldTable& t) { t.object_tables[test::kLake].clear(); }},
      {"field table: key_objects[2] is empty with 16 objects to place",
       [](FieldTable& t) { t.object_tables[test::kKey].clear(); }},
      {"field table: enter_objects[2][0] has an extent of 40",
       [](FieldTable& t) { t.object_tables[test::kEnter][0].extent_b = 40; }},
      {"field table: sub_objects[2][0] has an extent of -2",
       [](FieldTable& t) { t.object_tables[test::kSub] = {{.name = "CLP_bad", .extent_a = -2}}; }},
      {"field table: tree_objects[1] has 4 entries for rows of trees, fewer than 5",
       [](FieldTable& t) { t.object_tables[test::kTree].pop_back(); },
       {.seed = 3, .field_type = 1}},
      {"field table: small_mesh_names[2] is empty", [](FieldTable& t) { t.small_mesh_names[2].clear(); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    // A new table for each case keeps one broken member from hiding the next.
    FieldTable t = expected_field_table();
    c.change(t);
    EXPECT_EQ(failure(Field::generate(t, c.params)), c.text);
  }
}

TEST(FieldPlaceStart, AnswersNoSiteAtOnceWhenNoBlockCanStart) {
  const FieldTable t = expected_field_table();
  struct Case {
    const char* name;
    std::function<void(Field&)> change;
  } kCases[] = {
      {"every block taken", [](Field& f) { std::fill(f.check.begin(), f.check.begin() + 1600, 1); }},
      {"every other byte taken, into layer 1", [](Field& f) {
         // Of two neighbouring indexes one is odd, so no 2 by 2 block is free, not even one that
         // runs past a row's end or into the second 1600 bytes.
         for (std::size_t i = 0; i < f.check.size(); ++i) f.check[i] = i % 2;
       }},
      {"the free blocks too near the dungeon", [](Field& f) {
         f.params = {.event = 3, .protect = true};
         // The dungeon stands at the centre of cell 20. A start in the free cells 18 to 21 is at
         // most two cells, or 2400 units, away on each axis, which protect refuses.
         f.dungeon_pos = {bits(24600.0f), bits(24600.0f), 0};
         std::fill(f.check.begin(), f.check.begin() + 1600, 1);
         for (std::size_t x = 18; x < 22; ++x)
           for (std::size_t y = 18; y < 22; ++y) f.check[x * 40 + y] = 0;
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Field f;
    f.check.assign(3200, 0);
    c.change(f);
    field::Builder b{t, f, {}, std::nullopt};
    auto r = b.place_start();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display(), "no site for the start");
    // No draw at all: the answer comes from the grid, not from a search that gives up.
    EXPECT_EQ(f.rng.count, 0u);
  }
}

TEST(FieldPlaceStart, TakesTheFirstLuckyBlockInYMajorOrder) {
  const FieldTable t = expected_field_table();
  Field f;
  f.check.assign(3200, 0);
  f.rng = {99, 0};
  field::Builder b{t, f, {}, std::nullopt};
  ASSERT_TRUE(b.place_start());
  Rng r{99, 0};
  // With the whole grid free, each block costs one draw and is taken when the draw modulo 100 is
  // 96 or more, so n counts the blocks passed over.
  std::uint32_t n = 0;
  while (r.next() % 100 <= 95) ++n;
  // x runs fastest: n = 83 would be cell (3, 2), with a start position of 3 * 1200 + 600 = 4200 in
  // x.
  EXPECT_EQ(f.start, (std::array{n % 40, n / 40}));
  EXPECT_EQ(f.start_pos[0], bits(float(n % 40) * 1200 + 600));
  EXPECT_EQ(f.rng, r);
}

TEST(FieldMap, AnswersTheGroundOrNoneAndLayerZero) {
  auto f = Field::generate(expected_field_table(), {.seed = 21, .field_type = 3});
  ASSERT_TRUE(f) << failure(f);
  const std::uint32_t x = bits(1234.5f), y = bits(30000.0f);
  EXPECT_EQ(FieldMap::height_at(*f, x, y), field::ground_height(f->map, f->check3, x, y));
  EXPECT_EQ(FieldMap::height_at(*f, bits(-300.0f), y), std::nullopt);  // a local coordinate below 0
  const auto layer = occupancy(*f);
  ASSERT_EQ(layer.size(), 1600u);
  // The same address: the layer is a view into the field's check bytes, so the field must outlive
  // it.
  EXPECT_EQ(layer.data(), f->check.data());
}

TEST(FieldPlaceSites, AnswersNoSiteAtOnceWhenNoCornerPasses) {
  FieldTable t = expected_field_table();
  const FieldObject gate{.name = "CLP_gate", .extent_a = 8, .extent_b = 8};
  for (bool lake : {false, true}) {
    SCOPED_TRACE(lake ? "lake" : "dungeon entrance");
    Field f;
    f.check.assign(3200, 0);
    f.check3.assign(1600, 0);
    f.map.assign(6400, 0);
    f.mnt.assign(1600, 1);
    f.mnt[39 * 40 + 39] = 0;  // free, but no corner's footprint lies in it alone
    field::Builder b{t, f, {}, std::nullopt};
    const ObjectList lakes{gate};
    auto r = lake ? b.place_lake(lakes, "lake_objects") : b.place_entrance(gate);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display(), lake ? "no site for the lake" : "no site for the dungeon entrance");
    // Even a list of one entry costs an index draw; the entrance is handed its object directly and
    // draws nothing.
    EXPECT_EQ(f.rng.count, lake ? 1u : 0u);  // the lake has drawn its index
  }
}

}  // namespace
}  // namespace tovel
