/*
 * Checks how the running systems write their state into a save and take it back. State goes to
 * three places: an array of signed values, 56 bytes of phase pairs and the field's 17-word block,
 * of which the last two may be null. The tests compare the written words one by one, then restore
 * into a second list. Restoring fills entries that already exist, so the list has to be built with
 * its kinds and parameters first.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "tovel/world/neighbours.h"
#include "tovel/world/systems/mod.h"

namespace tovel::systems {
namespace {

std::uint32_t saved_bits(float v) { return std::bit_cast<std::uint32_t>(v); }

using Values = std::array<std::int32_t, kSavedValues>;

// Block word i of the field's 68-byte weather block.
std::uint32_t word(const world::FieldSave& b, std::size_t i) {
  // Words 0 to 15 lie in four vectors of four and word 16 is the signed value: word 9 is
  // state[2][1].
  return i == 16 ? static_cast<std::uint32_t>(b.value) : b.state[i / 4][static_cast<int>(i % 4)];
}
void set_word(world::FieldSave& b, std::size_t i, std::uint32_t v) {
  if (i == 16) b.value = static_cast<std::int32_t>(v);
  else b.state[i / 4][static_cast<int>(i % 4)] = v;
}

// Byte i holds i + 1, so a saved word tells which bytes it came from: bytes 16 to 19 are 0x11 to
// 0x14 and read as 0x14131211 in little-endian order.
WeatherState counting_weather() {
  WeatherState w;
  for (std::size_t i = 0; i < 32; ++i) w.bytes[i] = static_cast<std::uint8_t>(i + 1);
  return w;
}

// The entries store pointers to these records, so they are constants at file level that outlive
// each Systems.
const ParamRecord kWater7{WaterParams{7}};
// A first field of 0 sends the phases to the values, starting at the slot in the second field; 1
// sends them to the pairs, at eight bytes a pair.
const ParamRecord kPhasesAt3{ScrollParams{0, 3}};
const ParamRecord kPhasesInPair5{ScrollParams{1, 5}};

// A field and a story map's worth of saved kinds.
Systems saved_systems() {
  Systems s;
  s.entries.push_back({16, RainState{{std::nullopt, 640, 12, 1}, {}}});
  s.entries.push_back({13, counting_weather()});
  s.entries.push_back({19, TobjWords{{0x1111222233334444ull, 0x5555666677778888ull}}});
  s.entries.push_back({4, WaterValue{&kWater7, -9}});
  s.entries.push_back({15, SurfaceValue{0xAABBCCDD00112233ull}});
  s.entries.push_back({21, RoomWater{nullptr, nullptr, 19}});
  s.entries.push_back({25, LakeSkyValue{2020}});
  s.entries.push_back({2, ScrollPhases{&kPhasesAt3, {saved_bits(0.25f), saved_bits(0.5f)}}});
  s.entries.push_back({2, ScrollPhases{&kPhasesInPair5, {saved_bits(0.125f), saved_bits(0.75f), saved_bits(0.375f)}}});
  s.entries.push_back({33, StorySwitch{1}});
  return s;
}

TEST(SystemsSave, WritesTheRecordsFields) {
  const Systems s = saved_systems();
  Values values{};
  std::array<std::uint8_t, 56> pairs{};
  world::FieldSave block;
  s.save({values, &pairs, &block});

  EXPECT_EQ(values[7], -9);
  // The 64-bit surface value is split with its low half in the lower slot, 22, and its high half
  // in 23.
  EXPECT_EQ(static_cast<std::uint32_t>(values[22]), 0x00112233u);
  EXPECT_EQ(static_cast<std::uint32_t>(values[23]), 0xAABBCCDDu);
  EXPECT_EQ(values[19], 19);
  EXPECT_EQ(values[20], 2020);
  EXPECT_EQ(static_cast<std::uint32_t>(values[3]), saved_bits(0.25f));
  EXPECT_EQ(static_cast<std::uint32_t>(values[4]), saved_bits(0.5f));
  // Pair 5 takes phases 0 and 1, pair 6 phase 2 in its first half.
  auto pair_word = [&](std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, pairs.data() + at, 4);
    return v;
  };
  // Pair 5 starts at byte 5 * 8 = 40.
  EXPECT_EQ(pair_word(40), saved_bits(0.125f));
  EXPECT_EQ(pair_word(44), saved_bits(0.75f));
  EXPECT_EQ(pair_word(48), saved_bits(0.375f));
  // Three phases fill one and a half pairs; the rest keeps the 0 it was created with.
  EXPECT_EQ(pair_word(52), 0u);

  // Thunder takes words 0 to 4, the 32 weather bytes words 5 to 12 and the two 64-bit TOBJ words
  // 13 to 16. Weather and TOBJ are both stored with their second half first.
  struct Case {
    const char* name;
    std::size_t word;
    std::uint32_t value;
  } kCases[] = {
      {"an absent flash countdown: presence 0", 0, 0},
      {"and value 0", 1, 0},
      {"the roll countdown", 2, 640},
      {"the echo countdown", 3, 12},
      {"echo pending", 4, 1},
      {"weather bytes 16 to 19 first", 5, 0x14131211},
      {"weather bytes 28 to 31", 8, 0x201F1E1D},
      {"then weather bytes 0 to 3", 9, 0x04030201},
      {"weather bytes 12 to 15", 12, 0x100F0E0D},
      {"the TOBJ's second word first", 13, 0x77778888},
      {"its high half", 14, 0x55556666},
      {"then its first word", 15, 0x33334444},
      {"and its high half", 16, 0x11112222},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(word(block, c.word), c.value);
  }
}

TEST(SystemsSave, TheFieldsBlockKeepsWhatNoSystemWrites) {
  Systems s;
  s.entries.push_back({13, counting_weather()});
  Values values{};
  world::FieldSave block;
  // Marks each word with 0xA0 plus its index, so a word that the save touched stands out. The
  // weather's own words, 5 to 12, are left out of the list below.
  for (std::size_t i = 0; i < 17; ++i) set_word(block, i, 0xA0 + static_cast<std::uint32_t>(i));
  s.save({values, nullptr, &block});
  for (const std::size_t i : {0u, 1u, 2u, 3u, 4u, 13u, 14u, 15u, 16u}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(word(block, i), 0xA0 + i);
  }
  EXPECT_EQ(word(block, 5), 0x14131211u);
}

TEST(SystemsSave, ThunderFieldsWithAFlashCountdown) {
  Systems s;
  s.entries.push_back({16, RainState{{33u, 0, 0, 0}, {}}});
  Values values{};
  world::FieldSave block;
  // Starts non-zero, so the 0 expected after the save must have been written for echo_pending.
  set_word(block, 4, 5);
  s.save({values, nullptr, &block});
  EXPECT_EQ(word(block, 0), 1u);
  EXPECT_EQ(word(block, 1), 33u);
  EXPECT_EQ(word(block, 4), 0u);
  // Back in: any non-zero presence or pending word counts as set.
  set_word(block, 0, 7);
  set_word(block, 4, 9);
  s.restore({values, nullptr, &block});
  const auto& t = std::get<RainState>(s.entries[0].state).thunder;
  EXPECT_EQ(t.flash, std::optional<std::uint32_t>(33));
  EXPECT_EQ(t.echo_pending, 1);
}

TEST(SystemsSave, RestoresWhatWasSaved) {
  const Systems saved = saved_systems();
  Values values{};
  std::array<std::uint8_t, 56> pairs{};
  world::FieldSave block;
  saved.save({values, &pairs, &block});

  Systems back;
  // The flash of 5 must be cleared by the restore, since the save recorded none; the other
  // starting values also differ from the saved ones.
  back.entries.push_back({16, RainState{{5u, 1, 1, 0}, {}}});
  back.entries.push_back({13, WeatherState{}});
  back.entries.push_back({19, TobjWords{}});
  back.entries.push_back({4, WaterValue{&kWater7, 0}});
  back.entries.push_back({15, SurfaceValue{}});
  back.entries.push_back({21, RoomWater{}});
  back.entries.push_back({25, LakeSkyValue{}});
  back.entries.push_back({2, ScrollPhases{&kPhasesAt3, {0, 0}}});
  back.entries.push_back({2, ScrollPhases{&kPhasesInPair5, {0, 0, 0}}});
  back.restore({values, &pairs, &block});

  const auto& t = std::get<RainState>(back.entries[0].state).thunder;
  EXPECT_EQ(t.flash, std::nullopt);
  EXPECT_EQ(t.roll, 640);
  EXPECT_EQ(t.echo, 12);
  EXPECT_EQ(t.echo_pending, 1);
  // Bytes 0 to 19 come back; 20 to 31 restart as 0, 0.5 and 0.
  WeatherState expect = counting_weather();
  // Bytes 28 to 31 do reach the block on saving, as tested above, but restoring ignores the stored
  // bytes from 20 on.
  const std::array<std::uint32_t, 3> restart = {0, saved_bits(0.5f), 0};
  std::memcpy(expect.bytes.data() + 20, restart.data(), 12);
  EXPECT_EQ(std::get<WeatherState>(back.entries[1].state).bytes, expect.bytes);
  EXPECT_EQ(std::get<TobjWords>(back.entries[2].state).words, std::get<TobjWords>(saved.entries[2].state).words);
  EXPECT_EQ(std::get<WaterValue>(back.entries[3].state).saved, -9);
  EXPECT_EQ(std::get<SurfaceValue>(back.entries[4].state).value, 0xAABBCCDD00112233ull);
  EXPECT_EQ(std::get<RoomWater>(back.entries[5].state).saved, 19);
  EXPECT_EQ(std::get<LakeSkyValue>(back.entries[6].state).saved, 2020);
  EXPECT_EQ(std::get<ScrollPhases>(back.entries[7].state).phases, (std::vector<std::uint32_t>{saved_bits(0.25f), saved_bits(0.5f)}));
  EXPECT_EQ(std::get<ScrollPhases>(back.entries[8].state).phases,
            (std::vector<std::uint32_t>{saved_bits(0.125f), saved_bits(0.75f), saved_bits(0.375f)}));
}

TEST(SystemsSave, WithoutABlockTheWeatherKindsKeepTheirBuiltValues) {
  Systems s;
  s.entries.push_back({16, RainState{{5u, 1, 2, 1}, {}}});
  s.entries.push_back({13, counting_weather()});
  s.entries.push_back({19, TobjWords{{1, 2}}});
  s.entries.push_back({2, ScrollPhases{&kPhasesInPair5, {saved_bits(1.0f)}}});
  Values values{};
  // Here -1 marks a slot that nobody wrote. None of these four entries keeps state in the values,
  // so the mark must survive both the restore and the save.
  values.fill(-1);
  s.restore({values, nullptr, nullptr});
  EXPECT_EQ(std::get<RainState>(s.entries[0].state).thunder.flash, std::optional<std::uint32_t>(5));
  EXPECT_EQ(std::get<WeatherState>(s.entries[1].state).bytes, counting_weather().bytes);
  EXPECT_EQ(std::get<TobjWords>(s.entries[2].state).words, (std::array<std::uint64_t, 2>{1, 2}));
  // Pair-area phases stay without a pair area.
  EXPECT_EQ(std::get<ScrollPhases>(s.entries[3].state).phases, std::vector<std::uint32_t>{saved_bits(1.0f)});
  // A save without a block or pairs writes only the values.
  s.save({values, nullptr, nullptr});
  for (const std::int32_t v : values) EXPECT_EQ(v, -1);
}

TEST(SystemsSaveDeathTest, AWaterSlotPastTheValuesIsBrokenData) {
  // Slots run from 0 to 34, so 35 is the first one out of range.
  const ParamRecord slot35{WaterParams{35}};
  Systems s;
  s.entries.push_back({4, WaterValue{&slot35, 1}});
  Values values{};
  // A death test runs its statement in a child process, so the test goes on to the build check,
  // which refuses the same slot before anything is saved.
  EXPECT_DEATH(s.save({values, nullptr, nullptr}), "save slot 35 is past the 35 values");
  BuildContext c;
  EXPECT_DEATH((void)build_system({4, &slot35}, c), "save slot 35 is past the 35 values");
}

}  // namespace
}  // namespace tovel::systems
