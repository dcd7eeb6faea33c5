/*
 * Checks how a packed effect code turns into table rows, and how starting or steering an effect is
 * laid out in bytes. The low byte of a code is its kind and the next byte its variant, so a code
 * can appear here as a plain number or through effect_code. The catalogue tests hand codes to
 * effect_rows and compare the answer with rows built by rows_of. The command test instead calls a
 * BossFight context and reads back the requests it queued, in call order.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "support/boss_kit.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/zenthra/effect_codes.h"

namespace tovel::battle {
namespace {

using testkit::BossFight;
using testkit::f32;
using zenthra::effect_code;
using zenthra::EffectRows;

// The member table comes last, after the flag. It mostly equals the record table, but rows_of(0,
// 25, {17}, 0, 5) takes its record from table 0 and its member from table 5.
EffectRows rows_of(std::uint8_t table, std::uint8_t row, std::vector<std::uint8_t> members, std::uint8_t flag,
                   std::uint8_t member_table) {
  EffectRows r;
  r.record_table = table;
  r.record_row = row;
  r.member_table = member_table;
  r.flag = flag;
  // member_count doubles as the write index, so the list must fit the members array.
  for (std::uint8_t m : members) r.members[r.member_count++] = m;
  return r;
}

// A plain number splits like a built code: 4101 is 16 * 256 + 5, kind 5 with variant 16, and 2577
// is 10 * 256 + 17, kind 17 with variant 10, whose row is that 10. Rows are bytes, so kind 8 with
// variant 250 gives 250 + 7 = 257, which wraps to row 1.
TEST(ZenthraEffectCodes, TheCatalogueAnswersEachRowOfItsTable) {
  struct Case {
    const char* name;
    std::uint32_t code;
    EffectRows rows;
  } kCases[] = {
      {"kind 0, the first bolt piece", effect_code(0, 9, 9), rows_of(0, 0, {0}, 1, 0)},
      {"kind 4 with two members", effect_code(4), rows_of(0, 3, {12, 4}, 1, 0)},
      {"kind 5, the threshold effect", 4101, rows_of(1, 0, {0, 1}, 1, 1)},
      {"kind 6 variant 0 raises the flag", effect_code(6, 0), rows_of(1, 1, {2, 3}, 1, 1)},
      {"kind 6 variant 1 keeps it clear", effect_code(6, 1), rows_of(1, 1, {2, 3}, 0, 1)},
      {"kind 6 variant 255 keeps it clear", effect_code(6, 255), rows_of(1, 1, {2, 3}, 0, 1)},
      {"kind 8 row v + 7", effect_code(8, 3), rows_of(2, 10, {3}, 1, 2)},
      {"kind 8 row v + 7 wraps", effect_code(8, 250), rows_of(2, 1, {3}, 1, 2)},
      {"kind 10 variant 0", effect_code(10, 0), rows_of(3, 5, {6, 5}, 1, 3)},
      {"kind 10 variant 1", effect_code(10, 1), rows_of(3, 6, {7, 5}, 1, 3)},
      {"kind 12 variant 0 with three members", effect_code(12, 0), rows_of(3, 1, {0, 2, 4}, 1, 3)},
      {"kind 13 sub 1", effect_code(13, 2, 1), rows_of(4, 2, {1}, 1, 4)},
      {"kind 13 sub 2 and above", effect_code(13, 2, 200), rows_of(4, 2, {2}, 1, 4)},
      {"kind 14 row v + 4", effect_code(14, 1), rows_of(4, 5, {0}, 1, 4)},
      {"kind 15, the storm, whatever its length", 15 + 65536 * 200, rows_of(5, 17, {9}, 0, 5)},
      {"kind 16 carries no member", 1552, rows_of(5, 6, {}, 0, 5)},
      {"kind 17 carries no member", 2577, rows_of(6, 10, {}, 0, 6)},
      {"kind 18 variant 0 sub 0", effect_code(18, 0, 0), rows_of(5, 12, {13, 22}, 0, 5)},
      {"kind 18 variant 0 sub 1", effect_code(18, 0, 1), rows_of(5, 12, {13, 23}, 0, 5)},
      {"kind 18 variant 3 sub 2", effect_code(18, 3, 2), rows_of(5, 16, {15}, 0, 5)},
      {"kind 19/0 not sub 3", effect_code(19, 0, 2), rows_of(0, 11, {18, 6}, 0, 0)},
      {"kind 19/0 sub 3 reads member table 5", effect_code(19, 0, 3), rows_of(0, 25, {17}, 0, 5)},
      {"kind 19/1 sub 3", effect_code(19, 1, 3), rows_of(0, 26, {20, 7, 9}, 0, 0)},
      {"kind 19/1 sub 4", effect_code(19, 1, 4), rows_of(0, 18, {18, 6}, 0, 0)},
      {"kind 19/2 sub 3", effect_code(19, 2, 3), rows_of(0, 23, {16}, 0, 0)},
      {"kind 19/2 sub 0", effect_code(19, 2, 0), rows_of(0, 10, {16}, 0, 0)},
      {"kind 19/3 sub 3", effect_code(19, 3, 3), rows_of(0, 24, {20, 7, 17}, 0, 0)},
      {"kind 19/3 sub 1", effect_code(19, 3, 1), rows_of(0, 9, {15, 17}, 0, 0)},
      {"kind 19/4 ignores sub 3", effect_code(19, 4, 3), rows_of(0, 27, {7, 25}, 0, 0)},
      {"kind 19/5 row s + 28", effect_code(19, 5, 2), rows_of(0, 30, {6, 26}, 0, 0)},
      {"kind 19/6 sub 5 and above", effect_code(19, 6, 9), rows_of(0, 16, {20}, 0, 0)},
      {"kind 19/7 sub 0", effect_code(19, 7, 0), rows_of(0, 20, {22}, 0, 0)},
      {"kind 19/7 row s + 20", effect_code(19, 7, 3), rows_of(0, 23, {22, 26, 27}, 0, 0)},
      {"kind 19/8", effect_code(19, 8), rows_of(5, 29, {10, 21}, 0, 5)},
      {"kind 19/9 sub 1", effect_code(19, 9, 1), rows_of(0, 8, {14}, 1, 0)},
      {"kind 19/10, fight 4's fixed bolt effect", 2579, rows_of(0, 19, {25}, 0, 0)},
      {"kind 19/11, fight 4's code 0", 2835, rows_of(0, 0, {0}, 0, 0)},
      {"kind 19/15, fight 4's code 4", 3859, rows_of(0, 3, {12, 4}, 1, 0)},
      {"kind 19/16, the threshold effect", 4115, rows_of(1, 0, {4, 1}, 1, 1)},
      {"kind 20/0 sub 2", effect_code(20, 0, 2), rows_of(5, 21, {17}, 0, 5)},
      {"kind 20/2 sub 1", effect_code(20, 2, 1), rows_of(5, 27, {10, 21}, 0, 5)},
      {"kind 20/2 sub 2 has row 28 and no member", effect_code(20, 2, 2), rows_of(5, 28, {}, 0, 5)},
      {"kind 20/2 sub 255 has row 28 and no member", effect_code(20, 2, 255), rows_of(5, 28, {}, 0, 5)},
      {"kind 20/4 sub 1", effect_code(20, 4, 1), rows_of(5, 24, {13, 18}, 0, 5)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto rows = zenthra::effect_rows(c.code);
    // This has to be an assertion because the next line dereferences the optional. It ends the
    // whole test, so later cases do not run and the trace names the one that stopped it.
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(*rows, c.rows);
  }
}

TEST(ZenthraEffectCodes, CodesOutsideTheCatalogueHaveNoRows) {
  // 21 and 255 are kinds past the last one, 20. The three built codes have a known kind with a
  // variant one past the highest listed above. 0x01000000 has kind 0 in its low byte but a bit set
  // in its top byte.
  for (std::uint32_t code : {21u, 255u, effect_code(18, 4), effect_code(19, 17), effect_code(20, 5), 0x01000000u}) {
    SCOPED_TRACE(code);
    EXPECT_FALSE(zenthra::effect_rows(code).has_value());
  }
}

TEST(ZenthraEffectCodes, SelectorCodesAreTheSelectorTimes256PlusTheKind) {
  EXPECT_EQ(zenthra::selector_code(2, 6), 518u);
  EXPECT_EQ(zenthra::selector_code(3, 18), effect_code(18, 3));
  // The selector is not cut to a byte: 0x70000 * 256 is 0x7000000, which lands in the top byte of
  // the code.
  EXPECT_EQ(zenthra::selector_code(0x10000 * 7, 15), 15u + 65536u * 7u * 256u);
  EXPECT_EQ(effect_code(16, 6), 1552u);
  EXPECT_EQ(effect_code(17, 11), 2833u);
}

// Rows name a table by its index, so moving an entry would point the same row numbers at another
// table.
TEST(ZenthraEffectCodes, TheFourteenTablesKeepTheirKeysInIndexOrder) {
  EXPECT_EQ(zenthra::kRecordTables.front(), 0x5F0DB0u);
  EXPECT_EQ(zenthra::kRecordTables.back(), 0x5EF9F0u);
  EXPECT_EQ(zenthra::kMemberTables[3], 0x5F07B0u);
  EXPECT_EQ(zenthra::kRecordBytes, 56u);
  EXPECT_EQ(zenthra::kMemberBytes, 32u);
}

// A command of another type gives all zeros. That cannot match the requests expected below, which
// begin with 5 or 6, so the comparison fails instead of the access throwing.
std::array<std::uint8_t, cmd::EffectStart::kBytes> request_of(const BattleCommand& c) {
  const auto* e = std::get_if<cmd::EffectStart>(&c);
  if (e == nullptr) return {};
  return e->request;
}

TEST(ZenthraEffectCommands, StartAndSteerPutEveryFieldInItsPlaceAndLeaveTheRestZero) {
  BossFight f;
  // Drops anything queued during construction, so indexes 0 to 2 below are the three calls in
  // order.
  f.ctx.commands.clear();
  f.ctx.start_effect(effect_code(6, 2), EffectPlacement::at({f32(1.0f), f32(2.0f), f32(3.0f), f32(1.0f)}),
                     EffectKey{3, 4});
  f.ctx.start_effect(4115, EffectPlacement::following(2, 1), EffectKey{});
  f.ctx.set_effect_state(EffectKey{1, 0}, 4);
  ASSERT_EQ(f.ctx.commands.size(), 3u);
  // Every byte, so a field out of place or a stray byte shows.
  auto expect = [](std::uint32_t sub, std::int32_t mode, std::array<float, 4> p, std::array<std::uint8_t, 4> bytes,
                   std::uint32_t code) {
    // Zero-filled first, so bytes 4 to 7, which no copy touches, are expected to stay zero.
    std::array<std::uint8_t, cmd::EffectStart::kBytes> r{};
    std::memcpy(r.data(), &sub, 4);
    std::memcpy(r.data() + 8, &mode, 4);
    std::memcpy(r.data() + 12, p.data(), 16);
    std::memcpy(r.data() + 28, bytes.data(), 4);
    std::memcpy(r.data() + 32, &code, 4);
    return r;
  };
  EXPECT_EQ(request_of(f.ctx.commands[0]), expect(5, 0, {1, 2, 3, 1}, {0, 0, 3, 4}, 518));
  // Following sets mode 1, leaves the point at 0, 0, 0, 1 and puts its two arguments in bytes 28
  // and 29. A default key is sent as 255, 255.
  EXPECT_EQ(request_of(f.ctx.commands[1]), expect(5, 1, {0, 0, 0, 1}, {2, 1, 255, 255}, 4115));
  std::array<std::uint8_t, cmd::EffectStart::kBytes> steer{};
  // A steer travels in the same command type, told apart by a first word of 6 instead of 5. Its
  // key sits at bytes 8 and 9, where a start has its mode, and the new state follows at 10.
  steer[0] = 6;
  steer[8] = 1;
  steer[9] = 0;
  steer[10] = 4;
  EXPECT_EQ(request_of(f.ctx.commands[2]), steer);
  for (const BattleCommand& c : f.ctx.commands) EXPECT_EQ(command_kind(c), 22);
}

}  // namespace
}  // namespace tovel::battle
