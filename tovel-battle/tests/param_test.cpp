/*
 * Checks the 220-byte battle record: its round trip through bytes, its field offsets, its place in
 * the save, and what a parameter refresh leaves alone. Records pass from the save to a Param, into
 * a Chara and back through load, new_member and store. The rest covers clamped addition, signed
 * remainders, and the stops on bad records or on shared values held elsewhere.
 */
#include <gtest/gtest.h>

#include <random>

#include "battle_kit.h"
#include "tovel/battle/param.h"
#include "tovel/battle/refresh.h"

namespace tovel::battle {
namespace {

TEST(BattleParam, RecordsComeBackByteForByte) {
  for (std::uint32_t seed : {1u, 2u, 3u, 77u, 0xFFFFu}) {
    SCOPED_TRACE(seed);
    std::mt19937 gen(seed);
    std::array<std::uint8_t, Param::kBytes> bytes{};
    for (auto& b : bytes) b = static_cast<std::uint8_t>(gen());
    std::array<std::uint8_t, Param::kBytes> out = bytes;
    // Written back over the record it came from, bytes 18 and 19 included.
    Param::from_bytes(bytes).to_bytes(out);
    EXPECT_EQ(out, bytes);
    // Bytes 18 and 19 are not kept in Param. Writing over an existing record leaves them alone,
    // while a fresh record gets 0 there.
    const auto fresh = Param::from_bytes(bytes).to_bytes();
    for (std::size_t i = 0; i < Param::kBytes; ++i) {
      if (i != 18 && i != 19) {
        EXPECT_EQ(fresh[i], bytes[i]) << i;
      }
    }
    EXPECT_EQ(fresh[18], 0);
    EXPECT_EQ(fresh[19], 0);
  }
}

TEST(BattleParam, FieldsLieAtTheirOffsets) {
  const Param p = testkit::sample_param(1);
  const auto b = p.to_bytes();
  struct Case {
    std::size_t offset;
    std::uint32_t value;
    std::size_t width;
  } cases[] = {{0, 101, 4},  {8, 0x01, 4},     {12, 1, 2},   {14, 10, 2},  {20, 5000, 4}, {28, 0x41200000u, 4},
               {36, 500, 2}, {38, 120, 2},     {40, 100, 2}, {70, 115, 2}, {200, 0, 2},   {210, 210, 2},
               {212, 0x212212, 4}, {216, 1, 2}, {218, 0xFF26, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    std::uint32_t v = 0;
    // Fields are little-endian: at offset 20 the bytes 0x88 and 0x13 give 0x1388, which is 5000.
    for (std::size_t i = 0; i < c.width; ++i) v |= std::uint32_t{b[c.offset + i]} << (8 * i);
    EXPECT_EQ(v, c.value);
  }
}

TEST(BattleParam, SaveRecordsLieInTwoRuns) {
  struct Case {
    // Records are 220 bytes apart, but the second run has its own base: record 17 ends at 33792
    // and record 18 starts at 35300, leaving 1508 bytes between them that belong to no record.
    std::size_t pc, offset;
  } cases[] = {{0, 29832}, {17, 29832 + 17 * 220}, {18, 31340 + 18 * 220}, {21, 31340 + 21 * 220}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pc);
    EXPECT_EQ(Param::save_offset(c.pc), c.offset);
    SaveData save = SaveData::zeroed();
    save.set_u16(c.offset + 18, 0xBEEF);
    const Param p = testkit::sample_param(static_cast<std::uint32_t>(c.pc));
    p.store(save, c.pc);
    EXPECT_EQ(save.u32_at(c.offset), p.head.id);
    EXPECT_EQ(save.u16_at(c.offset + 18), 0xBEEF);
    EXPECT_EQ(Param::load(save, c.pc), p);
  }
}

TEST(BattleParamDeathTest, APartyCharacterPast21HasNoRecord) {
  SaveData save = SaveData::zeroed();
  EXPECT_DEATH(Param::load(save, 22), "party character 22 has no battle record");
  EXPECT_DEATH(testkit::sample_param(0).store(save, 22), "party character 22 has no battle record");
  // One byte short of a record.
  const std::array<std::uint8_t, 219> short_record{};
  EXPECT_DEATH(Param::from_bytes(short_record), "a battle record of 219 bytes");
}

TEST(BattleParam, CarriedWordsSurviveALoadARefreshAndAStore) {
  const Tables tables = testkit::tables();
  SaveData save = SaveData::zeroed();
  const Param before = testkit::sample_param(2);
  before.store(save, 5);
  Chara c = Chara::new_member(Param::load(save, 5));
  Notes notes;
  refresh_params(tables, c, 0, false, FrameInfo{}, notes);
  c.member()->store(save, 5);
  const Param after = Param::load(save, 5);
  EXPECT_EQ(after.head, before.head);
  EXPECT_EQ(after.word210, before.word210);
  EXPECT_EQ(after.word212, before.word212);
  EXPECT_EQ(after.word218, before.word218);
  EXPECT_EQ(after.base, before.base);
}

TEST(BattleParam, ClampedAdditionsAreFormedWithoutWrapping) {
  struct Case {
    const char* name;
    std::int16_t a, b;
    std::int32_t high, low;
    // The sum is taken wider than 16 bits before the limits apply: 32767 + 32767 is 65534 and
    // clamps to 32767, where a 16-bit sum would wrap to -2 and end at the floor of 0.
    std::int16_t sum;
  } cases[] = {
      {"within range", 10, 20, 999, -999, 30},
      {"past the top", 600, 600, 999, -999, 999},
      {"past the bottom", -600, -600, 999, -999, -999},
      {"a sum beyond 16 bits", 32767, 32767, 32767, 0, 32767},
      {"a floor of 0", -5, 3, 32767, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParamBlock x, y;
    x[3] = c.a;
    y[3] = c.b;
    x.add_clamped(y, c.high, c.low);
    EXPECT_EQ(x[3], c.sum);
  }
}

TEST(BattleParam, RemaindersKeepTheSignOfTheDraw) {
  struct Case {
    // The result takes the sign of x, as with %, so 5 by -3 gives 2. INT32_MIN by -1 must give 0
    // without a plain %, which overflows there and is undefined in C++.
    std::int32_t x, m, r;
  } cases[] = {{1999, 1000, 999},        {-1999, 1000, -999}, {INT32_MIN, 1000, -648},
               {INT32_MAX, 1000, 647},   {INT32_MIN, -1, 0},  {5, -3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(signed_remainder(c.x, c.m), c.r);
  }
}

TEST(BattleParamDeathTest, SharedValuesHeldElsewhereStop) {
  SharedParam s;
  s.state = SharedState::Elsewhere;
  EXPECT_DEATH((void)s.read(), "a shared param read without Scene::lend");
  EXPECT_DEATH((void)s.write(), "a shared param written without Scene::lend");
  // None stops a read just as Elsewhere does, so an unset state can't pass for a value that is
  // present.
  s.state = SharedState::None;
  EXPECT_DEATH((void)s.read(), "a shared param read without Scene::lend");
}

}  // namespace
}  // namespace tovel::battle
