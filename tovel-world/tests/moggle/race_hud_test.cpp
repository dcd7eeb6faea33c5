/*
 * Pins down the race display and the rules around it by running each function on small made-up
 * inputs and comparing the result exactly. The display tests build a hud from loaded assets, set
 * its time, laps and flags by hand, then call the countdown or timer function, which fills the
 * request or sprite list that is read back. The record tests file times in a zeroed save block and
 * compare the whole block. The flag tests build flags from tables whose entries are partly absent,
 * and the last test checks placement along a heading.
 */
#include "tovel/world/moggle/race_hud.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <functional>

#include "race_fixture.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/chara/angle.h"

namespace tovel::moggle {
namespace {

using chara::RaceRequest;
using world::testing::race_archive;
using world::testing::RaceFileSet;

// Positions and angles are held as raw float bits, so most expectations compare the exact bit
// pattern and not a rounded value.
std::uint32_t race_bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// A failed load is reported as a test failure but does not stop the caller, which then gets a null
// reference.
RaceHudAssetsRef race_assets(const RaceFileSet& file_set = {}) {
  auto assets = load_race_hud_assets(*race_archive(file_set));
  if (!assets) ADD_FAILURE() << assets.error().display();
  return assets ? *assets : nullptr;
}

// The timer's cells in order, as the eight main sprites show them.
std::array<std::int32_t, 8> main_cells(const RaceHud& hud) {
  // Cells without a sprite stay 0, so a short sprite list looks like zeros here. Tests that care
  // about the number of sprites check the list's size themselves.
  std::array<std::int32_t, 8> out{};
  for (std::size_t i = 0; i < 8 && i < hud.sprites.size(); ++i) out[i] = hud.sprites[i].cell;
  return out;
}

// Eight cells 16 apart. The sprites come out 20 lower than these positions: the cell at y 10 gives
// a sprite at y 30.
constexpr std::array<race::TimerCell, 8> kTimerCells = {{{300, 10}, {316, 10}, {332, 10}, {348, 10},
                                                         {364, 10}, {380, 10}, {396, 10}, {412, 10}}};

TEST(RaceHud, StartsWithTheCountdownAndTheCupIdleAndFourEmptySlots) {
  const RaceHud hud = RaceHud::make(race_assets(), 2, 3);
  EXPECT_TRUE(hud.slots[kCountdown]);
  EXPECT_TRUE(hud.slots[kCupIdle]);
  for (std::size_t s : {kCup, kPlace, kOut, kOver}) EXPECT_FALSE(hud.slots[s]) << s;
  EXPECT_EQ(hud.moggle, 2);
  EXPECT_EQ(hud.race, 3);
  EXPECT_EQ(hud.countdown, 4);
  EXPECT_EQ(hud.marker, -1);
  EXPECT_EQ(hud.lap_flags, (std::array<std::int8_t, 3>{-1, -1, -1}));

  // Without text animations the countdown slot stays empty while the idle cup is still there, so a
  // hud can be made from assets that lack them.
  RaceFileSet bare;
  bare.text_anims = {};
  const RaceHud without = RaceHud::make(race_assets(bare), 0, 1);
  EXPECT_FALSE(without.slots[kCountdown]);
  EXPECT_TRUE(without.slots[kCupIdle]);
}

// Each case takes one thing out of a complete file set, and the error must carry the name of what
// was taken out.
TEST(RaceHud, AssetsThatFailToLoadGiveTheLoadersError) {
  struct Case {
    const char* name;
    std::function<void(RaceFileSet&)> change;
    bool not_found;
    std::string text;
  } kCases[] = {
      {"no cup file", [](RaceFileSet& s) { s.cup_file = false; }, true, "xp_cup"},
      {"no last flag icon", [](RaceFileSet& s) { s.textures.pop_back(); }, true, "TEX_xpflag04"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    RaceFileSet file_set;
    c.change(file_set);
    auto assets = load_race_hud_assets(*race_archive(file_set));
    ASSERT_FALSE(assets);
    EXPECT_EQ(assets.error().is_not_found(), c.not_found);
    EXPECT_NE(assets.error().text().find(c.text), std::string::npos) << assets.error().text();
  }
}

// Four ticks of 30 frames end at frame 120, and the go follows on call 121. The loop's bound of
// 140 keeps a countdown that never answers true from running on for ever; go would then still be
// -1.
TEST(RaceHud, CountdownTicksEveryThirtyFramesThenGoesOnTheNextCall) {
  RaceHud hud = RaceHud::make(race_assets(), 0, 1);
  std::vector<std::pair<int, RaceRequest>> seen;
  int go = -1;
  for (int frame = 1; frame <= 140 && go < 0; ++frame) {
    // Requests pile up in the hud from call to call, so the size before the call marks which ones
    // belong to this frame.
    const std::size_t before = hud.requests.size();
    if (race_countdown_tick(hud)) go = frame;
    for (std::size_t i = before; i < hud.requests.size(); ++i) seen.emplace_back(frame, hud.requests[i]);
  }
  const std::vector<std::pair<int, RaceRequest>> want = {
      {30, RaceRequest::with_value(0, 236)}, {60, RaceRequest::with_value(0, 237)},
      {90, RaceRequest::with_value(0, 238)}, {120, RaceRequest::with_value(0, 239)},
      {121, RaceRequest::with_half(8, 1)},   {121, RaceRequest::with_value(3, 0)}};
  EXPECT_EQ(seen, want);
  // The go comes on the call after the last tick, which answers true.
  EXPECT_EQ(go, 121);
  EXPECT_TRUE(hud.running);
  EXPECT_EQ(hud.countdowns_done, 1);
}

// Time counts 30 frames to the second, and the digits are cut off, not rounded. 599 frames are 19
// seconds and 29/30, shown as 19.96. The digits show the time from before the step, so the hud
// then holds 600. Cell 10 is the separator between the pairs of digits.
TEST(RaceHud, TimerShowsTheTimeAndStopsAtTheLimitOrTheThirdLap) {
  struct Case {
    const char* name;
    std::int16_t time;
    std::uint8_t laps;
    std::array<std::int8_t, 3> flags;
    int calls;
    std::array<std::int32_t, 8> shown;
    std::int16_t time_after;
    bool finished;
    std::uint8_t laps_after;
  } kCases[] = {
      {"599 frames are 00:19.96", 599, 0, {-1, -1, -1}, 1, {0, 0, 10, 1, 9, 10, 9, 6}, 600, false, 0},
      {"one frame before the limit", 17999, 0, {-1, -1, -1}, 1, {0, 9, 10, 5, 9, 10, 9, 6}, 18000, false, 0},
      {"the limit shows 10:00.00", 17999, 0, {-1, -1, -1}, 2, {1, 0, 10, 0, 0, 10, 0, 0}, 18000, true, 0},
      {"held at the limit", 17999, 0, {-1, -1, -1}, 5, {1, 0, 10, 0, 0, 10, 0, 0}, 18000, true, 0},
      {"a lap counts and time goes on", 450, 0, {2, -1, -1}, 1, {0, 0, 10, 1, 5, 10, 0, 0}, 451, false, 1},
      {"the third lap adds no frame", 500, 2, {0, 1, 2}, 1, {0, 0, 10, 1, 6, 10, 6, 6}, 500, true, 3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    RaceHud hud = RaceHud::make(race_assets(), 0, 1);
    hud.running = true;
    hud.time = c.time;
    hud.laps = c.laps;
    hud.lap_flags = c.flags;
    // The limit takes two calls from 17999: the first shows 09:59.96 and steps to 18000, the
    // second shows 10:00.00 and finishes. Further calls change nothing.
    for (int i = 0; i < c.calls; ++i) race_timer_hud(hud, kTimerCells);
    EXPECT_EQ(main_cells(hud), c.shown);
    EXPECT_EQ(hud.time, c.time_after);
    EXPECT_EQ(hud.finished, c.finished);
    EXPECT_EQ(hud.running, !c.finished);
    EXPECT_EQ(hud.laps, c.laps_after);
  }
}

// A lap is taken when the flag entry at the current lap count is no longer -1. The time is then
// kept for that lap, and a row of nine sprites, one icon and eight digits, joins the eight of the
// timer.
TEST(RaceHud, LapRowsShowEachLapsFlagAndTime) {
  RaceHud hud = RaceHud::make(race_assets(), 0, 1);
  hud.running = true;
  hud.time = 18000;
  hud.lap_flags = {1, -1, -1};
  race_timer_hud(hud, kTimerCells);
  ASSERT_EQ(hud.sprites.size(), 8u + 9u);
  EXPECT_EQ(hud.lap_times[0], 18000);
  EXPECT_EQ(hud.sprites[0], (HudSprite{0, 1, 300, 30, 16, 32, 32, 64}));
  // Picture 0 is the digit sheet and the icons follow it, so flag kind 1 uses picture 2.
  EXPECT_EQ(hud.sprites[8], (HudSprite{2, 0, 0, 60, 24, 24, 64, 64}));
  const std::array<std::int32_t, 8> ten_minutes = {1, 0, 10, 0, 0, 10, 0, 0};
  for (std::size_t k = 0; k < 8; ++k)
    EXPECT_EQ(hud.sprites[9 + k], (HudSprite{0, ten_minutes[k], float(34 + 12 * k), 64, 12, 24, 32, 64})) << k;

  // A lap whose flag kind reads negative shows the first icon; the second row is 24 lower.
  RaceHud two = RaceHud::make(race_assets(), 0, 1);
  // Two laps are already counted and the third flag is still -1, so the call draws two rows and
  // takes no new lap.
  two.laps = 2;
  two.lap_flags = {-5, 0, -1};
  two.lap_times = {30, 60, 0};
  race_timer_hud(two, kTimerCells);
  ASSERT_EQ(two.sprites.size(), 8u + 18u);
  EXPECT_EQ(two.sprites[8].texture, 1u);
  // Sprite 17 is the second row's icon, after 8 timer sprites and the first row's 9. Its y of 84
  // is the first row's 60 plus 24.
  EXPECT_EQ(two.sprites[17], (HudSprite{1, 0, 0, 84, 24, 24, 64, 64}));
  EXPECT_EQ(two.sprites[18 + 4].cell, 2);  // 00:02.00
}

// The icons split the digits into separate runs, so the digit sheet is flushed again for each row:
// 1 for the timer and 2 for each of three rows make 7.
TEST(RaceHud, DrawFlushesOneSheetPerRunOfTheSamePicture) {
  RaceHud hud = RaceHud::make(race_assets(), 0, 1);
  hud.laps = 3;
  hud.lap_flags = {0, 1, 2};
  race_timer_hud(hud, kTimerCells);
  desktop::Layers layers;
  draw_race_overlay(hud, layers, desktop::View{});
  // The timer, then per row its icon and its digits.
  const auto counts = layers.batch_counts();
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts[0], (std::pair<std::int16_t, std::uint64_t>{kRaceHudLayer, 7}));

  // A sprite naming a picture the display does not have is left out.
  hud.sprites.push_back({9, 0, 0, 0, 8, 8, 8, 8});
  desktop::Layers again;
  draw_race_overlay(hud, again, desktop::View{});
  EXPECT_EQ(again.batch_counts()[0].second, 7u);
}

// Kinds 1 to 3 look only in the cup file, 4 and 5 only in the text file. A name that exists in the
// other file is therefore not found, as with kind 1 and the out animation.
TEST(RaceHud, ResultAnimationsComeFromTheCupOrTheTextFile) {
  const RaceHudAssetsRef assets = race_assets();
  struct Case {
    std::int32_t which;
    const char* name;
    bool found;
  } kCases[] = {{1, "ANM_xpcup1", true},     {2, "ANM_xpplace1", true},    {3, "ANM_xpchnut0", true},
                {4, "ANM_xp_out_a", true},   {5, "ANM_xp_over_a", true},   {1, "ANM_xp_out_a", false},
                {4, "ANM_xpcup1", false},    {2, "ANM_nothing", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto player = race_result_anim(*assets, c.which, c.name);
    ASSERT_EQ(player.has_value(), c.found);
    if (player) {
      EXPECT_EQ(player->file, c.which <= 3 ? assets->cup : assets->text);
    }
  }
}

// Race n's record and every other byte of the block.
struct RaceRecordCase {
  const char* name;
  // Three pairs of 16-bit values, 12 bytes in all, best time first. A time of 0 means the place is
  // empty.
  std::array<std::uint16_t, 6> before;  // (time, row) x 3
  std::uint16_t time;
  // 1 to 3 is the place taken, 4 a near miss that is not stored, 0 neither.
  std::uint8_t rank;
  std::array<std::uint16_t, 6> after;
};

// A new time takes the first place whose time it beats, and the places below move down. An empty
// place compares as a default but stays empty when passed over: 1500 is not below 1000 but is
// below 2000, so it goes second and the first remains 0. A near miss is less than 30 frames behind
// the third time: 2729 against 2700 counts, 2730 does not.
TEST(RaceRecords, TimesAreFiledAmongTheThreeBest) {
  const std::array<std::uint16_t, 3> defaults = {1000, 2000, 3000};
  const RaceRecordCase kCases[] = {
      {"all empty: 1500 takes the second place only", {}, 1500, 2, {0, 0, 1500, 150, 0, 0}},
      {"all empty: 999 is first", {}, 999, 1, {999, 150, 0, 0, 0, 0}},
      {"all empty: 2500 is third", {}, 2500, 3, {0, 0, 0, 0, 2500, 150}},
      {"kept times move down", {900, 1, 1800, 2, 2700, 3}, 800, 1, {800, 150, 900, 1, 1800, 2}},
      {"second place pushes the third out", {900, 1, 1800, 2, 2700, 3}, 1000, 2, {900, 1, 1000, 150, 1800, 2}},
      {"an equal time is no better", {900, 1, 1800, 2, 2700, 3}, 2700, 4, {900, 1, 1800, 2, 2700, 3}},
      {"20 frames slower is the near miss", {900, 1, 1800, 2, 2700, 3}, 2720, 4, {900, 1, 1800, 2, 2700, 3}},
      {"29 frames slower still is", {900, 1, 1800, 2, 2700, 3}, 2729, 4, {900, 1, 1800, 2, 2700, 3}},
      {"30 frames slower is not", {900, 1, 1800, 2, 2700, 3}, 2730, 0, {900, 1, 1800, 2, 2700, 3}},
      {"40 frames slower is not", {900, 1, 1800, 2, 2700, 3}, 2740, 0, {900, 1, 1800, 2, 2700, 3}},
      {"an empty third compares as the first unused default", {900, 1, 1800, 2, 0, 0}, 1500, 2,
       {900, 1, 1500, 150, 1800, 2}},
      {"an empty first compares as the first default", {0, 0, 1800, 2, 2700, 3}, 1200, 2,
       {0, 0, 1200, 150, 1800, 2}},
  };
  // 1 and 198 are the first and last races with a record, so the offset read below has a value.
  for (const std::int32_t race : {1, 7, 198}) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(::testing::Message() << "race " << race << ": " << c.name);
      SaveData save = SaveData::zeroed();
      const std::size_t base = *race_record_offset(race);
      for (std::size_t i = 0; i < 6; ++i) save.set_u16(base + 2 * i, c.before[i]);
      // Copied after the old record is written, so the two blocks differ only in the expected
      // entries, and comparing all bytes also catches a write outside the record.
      SaveData want = save;
      for (std::size_t i = 0; i < 6; ++i) want.set_u16(base + 2 * i, c.after[i]);
      EXPECT_EQ(record_race_time(save, defaults, race, c.time, 150), c.rank);
      EXPECT_TRUE(std::ranges::equal(save.bytes(), want.bytes()));
    }
  }
}

TEST(RaceRecords, RacesWithoutARecordChangeNoByte) {
  SaveData save = SaveData::zeroed();
  // A varied pattern makes a stray write of zeros show up, which a zeroed block would hide.
  for (std::size_t i = 0; i < SaveData::kSize; ++i) save.set_u8(i, static_cast<std::uint8_t>(i * 7 + 3));
  const SaveData before = save;
  const std::array<std::uint16_t, 3> defaults = {1000, 2000, 3000};
  for (const std::int32_t race : {0, -1, 199, 200, 0x7FFFFFFF, -0x7FFFFFFF - 1}) {
    SCOPED_TRACE(race);
    // A time of 1 would beat every default, so only the race number can be the reason for the 0.
    EXPECT_EQ(record_race_time(save, defaults, race, 1, 150), 0);
    EXPECT_FALSE(race_record_offset(race));
  }
  EXPECT_TRUE(std::ranges::equal(save.bytes(), before.bytes()));
  // The last race with a record ends 10 bytes before the block's end; the next would not fit.
  EXPECT_EQ(*race_record_offset(198) + 12 + 10, SaveData::kSize);
}

// With one default, 1500 fails against 1000 and then against 0 twice, while 20 is below 1000 and
// comes first.
TEST(RaceRecords, FewerDefaultsCompareAsZero) {
  SaveData save = SaveData::zeroed();
  const std::array<std::uint16_t, 1> one = {1000};
  // Entries 2 and 3 are empty and have no default: 0, which no time is below.
  EXPECT_EQ(record_race_time(save, one, 1, 1500, 150), 0);
  EXPECT_EQ(record_race_time(save, one, 1, 20, 150), 1);
}

// Markers are picked by flag and then by variant, textures by variant alone. The gaps are
// deliberate: flag 1 is absent, flag 2 has an empty name and a dummy the area lacks, and variant 2
// names a texture that cannot be found.
struct FlagTablesFixture {
  std::vector<std::optional<race::Markers>> markers{
      race::Markers{"DMY_flag0_0", "DMY_flag0_1", "DMY_flag0_2"}, std::nullopt,
      race::Markers{"DMY_flag2_0", "", "DMY_gone"}};
  std::vector<std::optional<std::string_view>> cluts{std::nullopt, "TEX_flagred", "TEX_flagmissing"};
  // 46 rows, so that row 45, from which a flag takes its size, exists.
  std::vector<qrGimmickTable> gimmicks = std::vector<qrGimmickTable>(46);
  RaceFlagTables tables() const { return {markers, cluts, gimmicks}; }
};

// The result has two layers: an error outside, and inside it either a flag or none. Nothing to
// place is no error. Flag 2 with variant 2 also names a missing texture, yet gives none, so the
// dummy has to be looked for before the texture swap.
TEST(RaceFlags, BuildsAFlagAtItsDummyOrNone) {
  FlagTablesFixture f;
  f.gimmicks[45].e6 = 77;
  const auto area = world::testing::race_area_file();
  const auto archive = race_archive();
  struct Case {
    const char* name;
    std::int32_t flag, variant;
    bool built;
  } kNone[] = {{"a negative flag", -1, 0, false}, {"a flag past the list", 3, 0, false},
               {"an absent flag", 1, 0, false},   {"an empty name", 2, 1, false},
               {"a missing dummy", 2, 2, false},  {"a variant past the three", 0, 3, false},
               {"a negative variant", 0, -1, false}};
  for (const auto& c : kNone) {
    SCOPED_TRACE(c.name);
    const auto flag = build_race_flag(*archive, f.tables(), *area, c.flag, c.variant);
    ASSERT_TRUE(flag) << flag.error();
    EXPECT_FALSE(flag->has_value());
  }

  const auto plain = build_race_flag(*archive, f.tables(), *area, 2, 0);
  ASSERT_TRUE(plain && *plain);
  const RaceFlag& p = **plain;
  EXPECT_EQ(p.position, (ps2f::Vec4{race_bits(2000), race_bits(50), race_bits(7), ps2f::kOne}));
  EXPECT_EQ(p.rotation, (ps2f::Vec4{0, 0, ps2f::neg(chara::kPi), 0}));
  EXPECT_EQ(p.scale, ps2f::kOne);
  EXPECT_EQ(p.size, 77);
  EXPECT_FALSE(p.swap);
  EXPECT_EQ(p.object, *p.file->object_index("CMP_trall"));
  EXPECT_EQ(p.nodes, (std::vector<std::int32_t>{*p.file->object_index("OBJ_pole"), *p.file->object_index("OBJ_cloth")}));
  EXPECT_TRUE(p.anim.file);
  EXPECT_EQ(p.anim.speed, 256u);

  const auto red = build_race_flag(*archive, f.tables(), *area, 0, 1);
  ASSERT_TRUE(red && *red);
  const RaceFlag& r = **red;
  // The swap pairs the index of the material with that of its new texture, both within the flag's
  // own file. Variant 0 has no texture and so leaves the swap empty.
  ASSERT_TRUE(r.swap);
  EXPECT_EQ(r.swap->first, *r.file->object_index("MAT_clut"));
  EXPECT_EQ(r.swap->second, *r.file->object_index("TEX_flagred"));
  EXPECT_EQ(r.position.x, race_bits(100));
}

// Here the dummy is found, so the missing texture is reached and becomes an error, unlike the
// cases that quietly give no flag.
TEST(RaceFlags, AFailingLoadOrSwapGivesItsError) {
  FlagTablesFixture f;
  const auto area = world::testing::race_area_file();
  const auto missing_texture = build_race_flag(*race_archive(), f.tables(), *area, 0, 2);
  ASSERT_FALSE(missing_texture);
  EXPECT_EQ(missing_texture.error(), "TEX_flagmissing");

  RaceFileSet no_flag;
  no_flag.flag_file = false;
  const auto no_file = build_race_flag(*race_archive(no_flag), f.tables(), *area, 0, 0);
  ASSERT_FALSE(no_file);
  EXPECT_NE(no_file.error().find("xp_flag"), std::string::npos) << no_file.error();
}

// With a yaw of 0 forward is along +y, so 200 becomes 700. A height of 0 keeps the z of the
// starting point.
TEST(RacePlacement, GoesForwardAlongTheHeadingAtTheGivenHeight) {
  const ps2f::Vec4 p{race_bits(100), race_bits(200), race_bits(30), ps2f::kOne};
  const Placement level = place_along_heading({0, 0, 0, 0}, p, race_bits(500), 0);
  EXPECT_EQ(level.translation, (ps2f::Vec4{race_bits(100), race_bits(700), race_bits(30), ps2f::kOne}));
  // A yaw of 0 is the 16-bit angle 0; the half turn makes it -pi.
  EXPECT_EQ(level.rotation, (ps2f::Vec4{0, 0, ps2f::neg(chara::kPi), ps2f::kOne}));

  const Placement raised = place_along_heading({0, 0, 0, 0}, p, race_bits(500), race_bits(-800));
  // A height other than zero replaces z instead of being added: the result is -800, not -770.
  EXPECT_EQ(raised.translation.z, race_bits(-800));
  // These are the bits of -0.0, which must count as zero too, so z stays 30. A plain test for zero
  // bits would miss it.
  const Placement negative_zero = place_along_heading({0, 0, 0, 0}, p, race_bits(500), 0x80000000u);
  EXPECT_EQ(negative_zero.translation.z, race_bits(30));

  // A quarter turn of yaw moves along x instead, and faces the other way round.
  const Placement turned = place_along_heading({0, race_bits(1.5707964f), 0, 0}, p, race_bits(500), 0);
  // Only the distance along x is checked, not its sign, and with a tolerance because the sine and
  // cosine of a quarter turn are not exact.
  EXPECT_NEAR(std::abs(std::bit_cast<float>(turned.translation.x) - 100.0f), 500.0f, 0.01f);
  EXPECT_NEAR(std::bit_cast<float>(turned.translation.y), 200.0f, 0.01f);
  EXPECT_NEAR(std::bit_cast<float>(turned.rotation.z), -1.5707964f, 0.001f);
}

}  // namespace
}  // namespace tovel::moggle
