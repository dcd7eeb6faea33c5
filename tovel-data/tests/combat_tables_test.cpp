// The combat record's rows read from a file, and the row writers putting the store's
// rows back into the console's byte layouts: the bytes each writes and leaves, and the
// stop at a destination one byte short.
#include <gtest/gtest.h>

#include <bit>

#include <fmt/format.h>

#include "console_rows_check.h"
#include "placement_builder.h"
#include "tovel/data/bytes.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/newgame.h"
#include "tovel/data/table_reader.h"

namespace tovel {
namespace {

// The only count is the leading 2, for the rows; 2 x 22 = 44 texts follow without a break. Row 1
// must therefore begin at clip 22, and a row of any other length would move that text and leave
// the position short of or past the end.
TEST(CombatTables, AMembersClipRowHoldsTwentyTwoTextsWithoutACount) {
  test::TableBytes b;
  b.u32(2);
  for (int k = 0; k < 44; ++k) b.text(fmt::format("clip {}", k));
  store::TableReader r("Saltwhirl's combat", b.bytes());
  auto rows = store::read_member<std::vector<combat_types::Clips22>>(r);
  EXPECT_EQ(r.position(), b.size());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][21], "clip 21");
  EXPECT_EQ(rows[1][0], "clip 22");
  EXPECT_EQ(rows[1][21], "clip 43");
}

TEST(CombatTables, RowTypesReadTheConsoleRowsMembers) {
  test::expect_row_reads_its_console_members<qrEnemyWpInfo>("qrEnemyWpInfo");
  test::expect_row_reads_its_console_members<DustInfoRow>("qrEnemyDustInfo");
  test::expect_row_reads_its_console_members<BreathParamRow>("qrEnemyBrParam");
  test::expect_row_reads_its_console_members<qrEnemyBrInfo>("qrEnemyBrInfo");
  // This row is held to a shape written out here instead of to a named console row.
  EXPECT_EQ(store::member_shape<CinemaSkillRow>(), "{i32,i32,opt(text),opt(text),i32}");
}

// A character row whose every value's bytes differ from 0xFF.
CharacterRow writer_character() {
  CharacterRow c;
  c.field3 = 0x03030303;
  c.field4 = 0x0404;
  c.field5 = 0x0505;
  c.field6 = 0x0606;
  c.field7 = 0x07070707;
  c.field8 = std::bit_cast<float>(0x08080808u);
  c.field9 = std::bit_cast<float>(0x09090909u);
  c.field10 = 0x0a0a0a0a;
  // Counting up from 0x1010 gives every element its own low byte, so the 16 elements end at 0x101f
  // and a misplaced one can be told apart.
  std::int16_t k = 0x1010;
  c.field13.each([&](const char*, std::int16_t& e) { e = k++; });
  c.field14 = 0x1414;
  c.field15 = 0x1515;
  c.field16 = 0x1616;
  c.field17 = 0x1717;
  c.field18 = 0x1818;
  c.field19 = 0x1919;
  c.field20 = 2.0f;
  c.field21 = 0x2121;
  return c;
}

TEST(RowWriters, ACharacterRowFillsOnlyItsThreeRanges) {
  // The fill of 0xff marks untouched bytes, and since no value in the row contains that byte, a
  // byte differs from the fill exactly when it was written. This also covers the gap at 18 and 19
  // and the tail from 212.
  std::vector<std::uint8_t> record(220, 0xff);
  const CharacterRow c = writer_character();
  c.write_fields(record);
  // The two block writers count from the start of their own block, so they get a subspan, while
  // write_fields takes the record from byte 0.
  c.write_block40(std::span(record).subspan(40));
  c.write_block200(std::span(record).subspan(200));
  const auto written = [](std::size_t i) {
    return (i >= 8 && i <= 17) || (i >= 20 && i <= 35) || (i >= 40 && i <= 71) || (i >= 200 && i <= 211);
  };
  for (std::size_t i = 0; i < record.size(); ++i) EXPECT_EQ(record[i] != 0xff, written(i)) << i;
  EXPECT_EQ(record[8], 0x03);
  EXPECT_EQ(record[12], 0x04);
  EXPECT_EQ(record[28], 0x09);
  EXPECT_EQ(record[32], 0x0a);
  EXPECT_EQ(record[40], 0x10);
  EXPECT_EQ(record[70], 0x1f);
  EXPECT_EQ(record[71], 0x10);
  EXPECT_EQ(record[210], 0x19);
}

// Values are little-endian: e0 = -2 gives fe ff at byte 0, and e3 = 0x1234 gives 34 12 at byte 6.
// The floats start at 16 behind the gap and run to e15 at 60, twelve of four bytes each.
TEST(RowWriters, ABreathsParametersLeaveBytesEightToFifteen) {
  BreathParamRow p;
  p.e0 = -2;
  p.e3 = 0x1234;
  p.e4 = 1.0f;
  p.e15 = -0.5f;
  std::vector<std::uint8_t> block(64, 0);
  p.write(block);
  for (std::size_t i = 8; i < 16; ++i) EXPECT_EQ(block[i], 0) << i;
  EXPECT_EQ(block[0], 0xfe);
  EXPECT_EQ(block[1], 0xff);
  EXPECT_EQ(block[6], 0x34);
  EXPECT_EQ(block[7], 0x12);
  EXPECT_EQ(le::u32(block.data() + 16), std::bit_cast<std::uint32_t>(1.0f));
  EXPECT_EQ(le::u32(block.data() + 60), std::bit_cast<std::uint32_t>(-0.5f));
}

TEST(RowWriters, ADustRowReadsBackFromItsBytes) {
  DustInfoRow d;
  d.e0 = 1;
  d.e1 = 0x80;
  d.e2 = 0xfe;
  d.e3 = 4;
  d.e4 = -300;
  d.e5 = 0x7fff;
  float f = 0.25f;
  // Multiplying by -3 each time gives -0.75, 2.25, -6.75 and so on, so neighbouring floats differ
  // in sign and size and a swap would show.
  for (float* x : {&d.e6, &d.e7, &d.e8, &d.e9, &d.e10, &d.e11}) *x = (f *= -3.0f);
  // A NaN's bits go through unchanged.
  d.e11 = std::bit_cast<float>(0x7fc01234u);
  std::vector<std::uint8_t> block(32, 0xaa);
  d.write(block);
  // The console layout has no gaps: its 32 bytes are the row's fields in order, as a
  // table file holds them.
  store::TableReader r("dust", block);
  const DustInfoRow back = store::read_member<DustInfoRow>(r);
  EXPECT_EQ(r.position(), 32u);
  // This buffer starts as zeros and the first as 0xaa, so a byte that write left out would differ
  // between them. Comparing bytes also copes with the NaN in e11, which is not equal to itself as
  // a float.
  std::vector<std::uint8_t> again(32, 0);
  back.write(again);
  EXPECT_EQ(again, block);
  EXPECT_EQ(back.e4, -300);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(back.e11), 0x7fc01234u);
}

// The -1 takes two bytes, ff ff. The entry is filled with 1 to 4 beforehand, so the final 00 shows
// that the zero is really written.
TEST(RowWriters, AnEmptyItemEntry) {
  std::uint8_t entry[4] = {1, 2, 3, 4};
  ItemEntry{-1, 0xff, 0}.write(entry);
  EXPECT_EQ(std::vector<std::uint8_t>(entry, entry + 4), (std::vector<std::uint8_t>{0xff, 0xff, 0xff, 0x00}));
}

// `needed` is the smallest destination a writer accepts, counted from the start of its span:
// write_fields needs 36 because its last value ends at byte 35, though it skips some bytes before
// that.
TEST(RowWritersDeathTest, OneByteShortStopsAtTheLastField) {
  struct Case {
    const char* name;
    std::size_t needed;
    void (*write)(std::span<std::uint8_t>);
    const char* stop;
  } cases[] = {
      {"item entry", 4, [](std::span<std::uint8_t> d) { ItemEntry{}.write(d); },
       "ItemEntry::write: bytes 3..3 run past a 3-byte destination"},
      {"character fields", 36, [](std::span<std::uint8_t> d) { writer_character().write_fields(d); },
       "CharacterRow::write_fields: bytes 32..35 run past a 35-byte destination"},
      {"character block 40", 32, [](std::span<std::uint8_t> d) { writer_character().write_block40(d); },
       "CharacterRow::write_block40: bytes 30..31 run past a 31-byte destination"},
      {"character block 200", 12, [](std::span<std::uint8_t> d) { writer_character().write_block200(d); },
       "CharacterRow::write_block200: bytes 10..11 run past a 11-byte destination"},
      {"breath", 64, [](std::span<std::uint8_t> d) { BreathParamRow{}.write(d); },
       "BreathParamRow::write: bytes 60..63 run past a 63-byte destination"},
      {"dust", 32, [](std::span<std::uint8_t> d) { DustInfoRow{}.write(d); },
       "DustInfoRow::write: bytes 28..31 run past a 31-byte destination"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> exact(c.needed, 0);
    // The exact size must pass first; only then does the stop below prove that the single missing
    // byte is the cause.
    c.write(exact);
    std::vector<std::uint8_t> short_one(c.needed - 1, 0);
    EXPECT_DEATH(c.write(short_one), c.stop);
  }
  // A part of the block whose start lies past the destination stops before it.
  std::vector<std::uint8_t> sixteen(16, 0);
  // The message names 16..27 as one 12-byte part, so the block is written and checked part by
  // part, and the first part that does not fit is the one reported.
  EXPECT_DEATH(writer_character().write_block40(sixteen),
               "CharacterRow::write_block40: bytes 16..27 run past a 16-byte destination");
}

}  // namespace
}  // namespace tovel
