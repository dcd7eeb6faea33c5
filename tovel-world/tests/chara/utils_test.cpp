/*
 * Checks separate helpers that share no state with each other: taking and fading a race flag,
 * wrapping a value by a period, projecting vertices onto a grid, walking table rows, counting
 * flagged equipment slots and resolving model names. Most tests are tables of cases placed on
 * either side of a limit. Floats are passed as 32-bit words and compared bit for bit. The flag and
 * row helpers keep their progress in a frame or range owned by the caller, so the order of calls
 * matters in those tests.
 */
#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "float_bits.h"
#include "tovel/data/model.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/utils.h"

namespace tovel::chara {
namespace {

using test::bits;

// State and fade keep their defaults, so the flag starts out not yet taken.
RaceFlagFrame flag_at(float distance) {
  RaceFlagFrame f;
  f.distance = bits(distance);
  f.base_scale = bits(2.0f);
  return f;
}

// Follows one flag through its three states: 0 standing, 1 taken and fading, 2 gone. True is
// returned only by the call that takes it.
TEST(RaceFlag, TakenCloseThenFadesAndGoes) {
  RaceFlagFrame f = flag_at(199.0f);
  int steps = 0;
  // Gives the factor for the flag's scale and counts its calls: base scale 2.0 times 0.5 makes the
  // 1.0 expected below.
  const FlagApproach approach = [&] {
    ++steps;
    return bits(0.5f);
  };
  ASSERT_TRUE(race_flag_taken(f, approach));
  EXPECT_EQ(f.state, 1);
  EXPECT_EQ(f.taken, 1);
  EXPECT_EQ(f.aim_word, kFlagTakenAim);
  EXPECT_EQ(f.fade, ps2f::kOne);
  EXPECT_EQ(f.fade_frames, 0u);
  EXPECT_EQ(f.visible, 1u);
  EXPECT_EQ(f.scale, bits(1.0f));

  int gone_on = 0;
  int faded_on = 0;
  for (int frame = 1; frame <= 20 && gone_on == 0; ++frame) {
    EXPECT_FALSE(race_flag_taken(f, approach)) << frame;
    // The fade reaches 0 on frame 15, but the flag stays visible and goes on stepping through
    // frame 16, then goes on frame 17.
    if (faded_on == 0 && f.fade == 0) faded_on = frame;
    if (f.state == 2) {
      gone_on = frame;
      EXPECT_EQ(f.fade_frames, 0u);
      EXPECT_EQ(f.visible, 0u);
    } else {
      EXPECT_EQ(f.visible, 1u) << frame;
    }
  }
  EXPECT_EQ(gone_on, 17);
  EXPECT_EQ(faded_on, 15);
  EXPECT_EQ(steps, 17);  // the take and the 16 fading frames before it went

  // Once the flag has gone, each call writes fade and visible to 0 again and leaves the approach
  // alone. Fade is raised by hand here to show that write.
  f.fade = ps2f::kOne;
  EXPECT_FALSE(race_flag_taken(f, approach));
  EXPECT_EQ(f.fade, 0u);
  EXPECT_EQ(f.visible, 0u);
  EXPECT_EQ(steps, 17);
}

// Both reaches are strict: 8500 is not drawn and 8499 is, 200 is not taken and 199.99 is. The
// distance is compared with its sign, so a negative one is within both reaches however large it
// is. A word with a zero exponent counts as 0.
TEST(RaceFlag, TakesAndDrawsByDistance) {
  struct Case {
    const char* name;
    std::uint32_t distance;
    bool taken;
    bool drawn;
  } kCases[] = {
      {"far away", bits(9000.0f), false, false},
      {"at the draw reach", bits(8500.0f), false, false},
      {"just inside the draw reach", bits(8499.0f), false, true},
      {"at the take reach", bits(200.0f), false, true},
      {"just inside the take reach", bits(199.99f), true, true},
      {"negative", bits(-5.0f), true, true},
      {"far and negative", bits(-9000.0f), true, true},
      {"zero", 0u, true, true},
      {"zero exponent", 0x00000001u, true, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RaceFlagFrame f;
    f.distance = c.distance;
    f.base_scale = bits(3.0f);
    // Starts visible, so the cases out of reach show the flag being cleared and not just left at
    // its default.
    f.visible = 1;
    int steps = 0;
    EXPECT_EQ(race_flag_taken(f, [&] {
                ++steps;
                return bits(0.25f);
              }),
              c.taken);
    EXPECT_EQ(f.visible, c.drawn ? 1u : 0u);
    EXPECT_EQ(steps, c.drawn ? 1 : 0);
    if (c.drawn) {
      // Base scale 3.0 times the approach's 0.25.
      EXPECT_EQ(f.scale, bits(0.75f));
    }
    EXPECT_EQ(f.state, c.taken ? 1 : 0);
  }
}

// The limits -1 and 1 are 2 apart, and that is the period. Starting from 10, a crossing with y
// below 0 adds it and gives 12, a crossing with y at or above 0 takes it off and gives 8, and
// without a crossing 10 is returned unchanged.
TEST(WrapStep, MovesByOnePeriodOnlyWhenTheStepCrosses) {
  struct Case {
    const char* name;
    float y, x;
    float expected;
  } kCases[] = {
      {"below, crossing the low side", -0.5f, -0.2f, 12.0f},
      {"below, not crossing", -0.5f, -1.5f, 10.0f},
      {"above, crossing the high side", 0.5f, 0.2f, 8.0f},
      {"above, not crossing", 0.5f, 1.5f, 10.0f},
      {"level counts as above", 0.0f, 0.2f, 8.0f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wrap_step(bits(10.0f), bits(c.x), bits(c.y), 0, bits(-1.0f), bits(1.0f)), bits(c.expected));
  }
  // A zero-exponent y is 0, level with the current value.
  EXPECT_EQ(wrap_step(bits(10.0f), bits(0.2f), 0x80000001u, 0, bits(-1.0f), bits(1.0f)), bits(8.0f));
}

using Points = std::vector<std::pair<std::uint16_t, std::uint16_t>>;

// The distance is measured on x and y alone: 3 and 4 give 5.0, and the 100 in z is ignored. A
// radius of 4.99 yields nothing, while exactly 5.0 is still in range. A record without vertices
// yields nothing even in range.
TEST(ProjectPoints, NoneWhenTheTwoPointsAreFarApartOrThereAreNoVertices) {
  const std::array<std::int16_t, 3> one{2048, 2048, 0};
  const VertexRecord record{bits(4096.0f), std::span(&one, 1)};
  const auto id = ps2f::Mat4::identity();
  const ps2f::Vec4 a{0, 0, 0, ps2f::kOne};
  const ps2f::Vec4 b{bits(3.0f), bits(4.0f), bits(100.0f), ps2f::kOne};  // 5.0 apart on the plane
  for (std::uint8_t sel : {0, 2}) {
    SCOPED_TRACE(sel);
    EXPECT_FALSE(project_points_in_range(sel, record, id, a, b, bits(4.99f), id));
    EXPECT_FALSE(project_points_in_range(sel, VertexRecord{bits(4096.0f), {}}, id, a, b, bits(5.0f), id));
    const auto at_radius = project_points_in_range(sel, record, id, a, b, bits(5.0f), id);
    ASSERT_TRUE(at_radius);
    EXPECT_EQ(*at_radius, (Points{{128, 128}}));
  }
}

// The 512 by 448 window starting at (1792, 1824) maps onto a 256 by 256 grid. For 3000, x gives
// (3000 - 1792) / 2 = 604 and y gives (3000 - 1824) * 256 / 448 = 672. Results below the window
// become 0 with either selector; the upper limit of 256 applies with selector 2 and not with 0.
TEST(ProjectPoints, MapsTheScreenOntoTheGridAndClampsFromSelectorTwo) {
  // Through identity matrices a vertex lands at its own GS pixel.
  struct Case {
    const char* name;
    // A coordinate is multiplied by scale / 4096, so 4096 at half scale lands on 2048. In the last
    // case 32767 * 64 gives (2097088 - 1792) / 2 = 1047648, whose low 16 bits are 64608.
    std::uint32_t scale;
    std::int16_t x, y;
    std::uint8_t sel;
    std::pair<std::uint16_t, std::uint16_t> expected;
  } kCases[] = {
      {"the centre", bits(4096.0f), 2048, 2048, 0, {128, 128}},
      {"the window origin", bits(4096.0f), 1792, 1824, 0, {0, 0}},
      {"left of the window", bits(4096.0f), 1000, 1000, 0, {0, 0}},
      {"past the window", bits(4096.0f), 3000, 3000, 0, {604, 672}},
      {"past the window, clamped", bits(4096.0f), 3000, 3000, 2, {256, 256}},
      {"left of the window, clamped", bits(4096.0f), 1000, 1000, 2, {0, 0}},
      {"half scale", bits(2048.0f), 4096, 4096, 0, {128, 128}},
      {"beyond 16 bits keeps the low half", bits(4096.0f * 64), 32767, 0, 0, {64608, 0}},
  };
  const auto id = ps2f::Mat4::identity();
  const ps2f::Vec4 a{0, 0, 0, ps2f::kOne};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::array<std::int16_t, 3> v{c.x, c.y, 7};
    // The same point is given twice with radius 0, which is in range because the radius is
    // inclusive, so each case reaches the projection.
    const auto out = project_points_in_range(c.sel, VertexRecord{c.scale, std::span(&v, 1)}, id, a, a, 0, id);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, (Points{c.expected}));
  }
}

TEST(ProjectPoints, KeepsTheVertexOrderThroughTheMatrix) {
  const std::array<std::array<std::int16_t, 3>, 2> vs{{{0, 0, 0}, {256, 0, 0}}};
  // Moves the first vertex to the centre, grid (128, 128). The second lands at x 2304, and (2304 -
  // 1792) / 2 = 256 is exactly the clamp limit, so it passes unchanged.
  const auto moved = ps2f::Mat4::from_translation({bits(2048.0f), bits(2048.0f), 0, ps2f::kOne});
  const ps2f::Vec4 a{0, 0, 0, ps2f::kOne};
  const auto out =
      project_points_in_range(2, VertexRecord{bits(4096.0f), vs}, moved, a, a, 0, ps2f::Mat4::identity());
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, (Points{{128, 128}, {256, 128}}));
}

// Each call returns the next row that exists and moves the range past it. From 3 to 8, the calls
// give 3, skip 4, give 5, then fail on 6.
TEST(ExistingCharaRows, SkipsAbsentRowsAndEndsOnAnError) {
  std::vector<std::int32_t> read;
  const CharaRowReader reader = [&](std::int32_t row) -> std::expected<bool, std::string> {
    read.push_back(row);
    if (row == 6) return std::unexpected(std::string("npcTbl row 6"));
    return row != 4;
  };
  CharaRowRange range{3, 8};
  // Holds an old message to show that error is written only when a read fails, not cleared by a
  // success.
  std::optional<std::string> error = "an older error";
  EXPECT_EQ(existing_chara_rows(range, reader, error), 3);
  EXPECT_EQ(existing_chara_rows(range, reader, error), 5);
  EXPECT_EQ(error, "an older error");
  EXPECT_EQ(existing_chara_rows(range, reader, error), std::nullopt);
  EXPECT_EQ(error, "npcTbl row 6");
  // A failure ends the range for good: this call reads nothing, so rows 7 and 8 never appear in
  // the list below.
  EXPECT_EQ(existing_chara_rows(range, reader, error), std::nullopt);
  EXPECT_EQ(read, (std::vector<std::int32_t>{3, 4, 5, 6}));
}

TEST(ExistingCharaRows, EndsAfterTheLastRowWithoutAnError) {
  const CharaRowReader all = [](std::int32_t) -> std::expected<bool, std::string> { return true; };
  std::optional<std::string> error;
  // The last row is included, and here it is INT32_MAX, so stepping past it must not overflow. The
  // two calls after it both report the end.
  CharaRowRange top{INT32_MAX - 1, INT32_MAX};
  EXPECT_EQ(existing_chara_rows(top, all, error), INT32_MAX - 1);
  EXPECT_EQ(existing_chara_rows(top, all, error), INT32_MAX);
  EXPECT_EQ(existing_chara_rows(top, all, error), std::nullopt);
  EXPECT_EQ(existing_chara_rows(top, all, error), std::nullopt);
  // A first row above the last is an empty range.
  CharaRowRange empty{5, 4};
  EXPECT_EQ(existing_chara_rows(empty, all, error), std::nullopt);
  const CharaRowReader none = [](std::int32_t) -> std::expected<bool, std::string> { return false; };
  CharaRowRange absent{0, 3};
  EXPECT_EQ(existing_chara_rows(absent, none, error), std::nullopt);
  EXPECT_EQ(error, std::nullopt);
}

// The first field is the kind of slot: 1 looks up the item table by the second field, 0 looks up
// the member's class row by the third, and 2 counts for nothing.
MemberSlot item(std::int32_t index) { return {1, index, 0}; }
MemberSlot class_word(std::uint8_t payload) { return {0, 0, payload}; }
constexpr MemberSlot kEmpty{2, 0, 0};

TEST(FlaggedSlotCount, CountsSlotsWhoseRowCarriesTheFlag) {
  // The flag is bit 0x20000. The middle row has each lower bit set but not this one, so a test for
  // any nonzero or large value would miscount it.
  const std::array<std::uint32_t, 3> items{0x20000u, 0x1FFFFu, 0xFFFFFFFFu};
  // Payloads 0, 1, 4 and 5 reach the four words of a class row, and three of these carry the flag.
  // Payloads 2, 3 and 6 reach none and count 0.
  const std::array<std::array<std::uint32_t, 4>, 1> classes{{{0x20000u, 0, 0x20000u, 0x20000u}}};
  struct Case {
    const char* name;
    // The fields are a presence word, the number of slots in use, the slots and the class row. A
    // presence of 2 gives 0 whatever the slots hold, and a slot number above six, such as 99, is
    // cut to six.
    MemberRecord member;
    std::uint32_t expected;
  } kCases[] = {
      {"absent member", {2, 2, {item(0), item(2)}, 0}, 0},
      {"no slots", {0, 0, {item(0)}, 0}, 0},
      {"item rows", {0, 4, {item(0), item(1), item(2), kEmpty}, 0}, 2},
      {"item index negative or past the table", {0, 2, {item(-1), item(3)}, 0}, 0},
      {"class words 0, 1, 4 and 5", {0, 4, {class_word(0), class_word(1), class_word(4), class_word(5)}, 0}, 3},
      {"other class words", {0, 3, {class_word(2), class_word(3), class_word(6)}, 0}, 0},
      {"no class row: only items count", {0, 3, {class_word(0), item(0), item(2)}, 1}, 2},
      {"negative class", {0, 2, {class_word(0), item(0)}, -1}, 1},
      {"at most six slots", {0, 99, {item(0), item(0), item(0), item(0), item(0), item(0)}, 0}, 6},
      {"only the first n slots", {0, 1, {item(0), item(0)}, 0}, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::array<MemberRecord, 1> one{c.member};
    EXPECT_EQ(flagged_slot_count(one, 0, 1, items, classes), std::vector<std::uint32_t>{c.expected});
  }
}

// The result has one entry for each position asked for, counted from the start index. Starting at
// -1 for 4, positions -1 and 2 have no member and give 0, while 0 and 1 give 1 and 2. Starting at
// INT32_MAX must not wrap round into the list, and a count of zero or less gives an empty result.
TEST(FlaggedSlotCount, AnswersZeroForMembersOutsideTheList) {
  const std::array<std::uint32_t, 1> items{0x20000u};
  const std::array<MemberRecord, 2> members{MemberRecord{0, 1, {item(0)}, -1}, MemberRecord{0, 2, {item(0), item(0)}, -1}};
  EXPECT_EQ(flagged_slot_count(members, -1, 4, items, {}), (std::vector<std::uint32_t>{0, 1, 2, 0}));
  EXPECT_EQ(flagged_slot_count(members, INT32_MAX, 2, items, {}), (std::vector<std::uint32_t>{0, 0}));
  EXPECT_TRUE(flagged_slot_count(members, 0, 0, items, {}).empty());
  EXPECT_TRUE(flagged_slot_count(members, 0, -3, items, {}).empty());
}


TEST(ModelDescriptor, NamesTakeTheAreasSubstitution) {
  struct Case {
    const char* name;
    std::string model;
    // The text to look for, then its replacement. The search goes on after the inserted text, so
    // "ab" with "a" to "aa" becomes "aab" and does not grow without end. An empty search text
    // leaves the name alone.
    std::optional<std::pair<std::string, std::string>> substitution;
    std::string expected;
  } kCases[] = {
      {"no substitution", "tree01", std::nullopt, "tree01"},
      {"every occurrence", "aa_b_aa", std::pair<std::string, std::string>{"aa", "c"}, "c_b_c"},
      {"replacement holding the pattern", "ab", std::pair<std::string, std::string>{"a", "aa"}, "aab"},
      {"pattern absent", "rock", std::pair<std::string, std::string>{"x", "y"}, "rock"},
      {"empty pattern", "rock", std::pair<std::string, std::string>{"", "y"}, "rock"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    AreaModels area;
    area.substitution = c.substitution;
    EXPECT_EQ(resolve_model_descriptor(ModelByName{c.model}, area).names, std::vector<std::string>{c.expected});
  }
}

TEST(ModelDescriptor, AreaNameOnlyWhenTheAreaHasOne) {
  AreaModels area;
  EXPECT_EQ(resolve_model_descriptor(AreaModelName{}, area), ResolvedModels{});
  area.model_name = "town_sea";
  EXPECT_EQ(resolve_model_descriptor(AreaModelName{}, area).names, std::vector<std::string>{"town_sea"});
}

TEST(ModelDescriptor, AreaObjectGivesTheDrawnPartsOfItsFirstMember) {
  desktop::QrsFile file;
  // An object's position in this list is its key among the clumps: "water" is second, so its
  // members are 10 and 20.
  file.index.objects = {{"other", 0}, {"water", 0}};
  file.objects.clumps = {{0, {40}}, {1, {10, 20}}};
  // Parts 5 and 3 belong to the first member, 7 is a silhouette, 8 has no model record,
  // 9 belongs to the second member and 6 to another object.
  file.objects.owners = {{5, 10}, {3, 10}, {7, 10}, {8, 10}, {9, 20}, {6, 40}};
  for (std::int32_t part : {3, 5, 6, 9}) file.models[part] = {};
  file.models[7].flags = model::flag::kSilhouette;

  AreaModels area;
  area.first_model_file = &file;
  // The file is set but no object is named yet, which resolves to nothing.
  EXPECT_EQ(resolve_model_descriptor(AreaModelObject{}, area), ResolvedModels{});
  area.object_name = "water";
  // The parts come out in ascending order, though their owners were listed as 5, then 3.
  EXPECT_EQ(resolve_model_descriptor(AreaModelObject{}, area).parts, (std::vector<std::uint32_t>{3, 5}));
  area.object_name = "missing";
  EXPECT_EQ(resolve_model_descriptor(AreaModelObject{}, area), ResolvedModels{});
  // The object is still found by name but has no members, so there is no first one to take parts
  // from.
  file.objects.clumps = {{0, {40}}, {1, {}}};
  area.object_name = "water";
  EXPECT_EQ(resolve_model_descriptor(AreaModelObject{}, area), ResolvedModels{});
  area.first_model_file = nullptr;
  EXPECT_EQ(resolve_model_descriptor(AreaModelObject{}, area), ResolvedModels{});
}

}  // namespace
}  // namespace tovel::chara
