/*
 * Checks the variable-length code tables and the bit reader under them, by packing codes written
 * as bit strings into bytes and reading them back. Each test on codes compares the decoded value
 * and also the reader's position, since a wrong length would put every later read out of step. One
 * test walks the tables' own code lists, two pin chosen codes by hand, and the last covers peeking
 * beyond the data.
 */
#include "tovel/mpeg/vlc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovel::mpeg {
namespace {

// A bit string packed into bytes, the rest of the last byte zero.
std::vector<std::uint8_t> pack(std::string_view bits) {
  // The size rounds up to whole bytes: 11 bits take 2 bytes, with 5 zero bits left over.
  std::vector<std::uint8_t> out((bits.size() + 7) / 8);
  for (std::size_t i = 0; i < bits.size(); ++i)
    if (bits[i] == '1') out[i / 8] = static_cast<std::uint8_t>(out[i / 8] | 0x80 >> (i % 8));
  return out;
}

// The order here must follow the numbering of `table_codes`, as must the counts in the test below;
// otherwise codes of one table would be read with another. A name left out would leave a null
// pointer at the end of the array.
const VlcTable& table_number(std::size_t i) {
  const CodeTables& t = CodeTables::get();
  const VlcTable* all[kCodeTableCount] = {&t.macroblock_address_increment, &t.macroblock_type_i, &t.macroblock_type_p,
                                          &t.macroblock_type_b, &t.coded_block_pattern, &t.motion_code,
                                          &t.dct_dc_size_luminance, &t.dct_dc_size_chrominance, &t.dct_zero,
                                          &t.dct_one};
  return *all[i];
}

TEST(Vlc, EveryCodeOfEveryTableReadsBackAsItsValue) {
  // The code counts of the standard's tables, the DCT tables with escape and end of block.
  const std::size_t counts[kCodeTableCount] = {35, 2, 7, 11, 64, 33, 12, 12, 113, 113};
  for (std::size_t i = 0; i < kCodeTableCount; ++i) {
    SCOPED_TRACE(i);
    const auto codes = table_codes(i);
    EXPECT_EQ(codes.size(), counts[i]);
    for (const auto& c : codes) {
      SCOPED_TRACE(std::string(c.bits));
      // Trailing ones make sure the lookup stops at the code's own length.
      const auto bytes = pack(std::string(c.bits) + std::string(24, '1'));
      BitReader reader(bytes);
      EXPECT_EQ(table_number(i).read(reader), c.value);
      // Reading must consume the code and none of the ones behind it.
      EXPECT_EQ(reader.pos(), c.bits.size());
    }
  }
}

// Where no code matches, the expected value is nullopt and the position stays 0, so a failed read
// consumes nothing.
TEST(Vlc, ReadsTheCasesTheTablesSingleOut) {
  const CodeTables& t = CodeTables::get();
  struct Case {
    const char* name;
    const VlcTable& table;
    const char* bits;
    std::optional<std::int32_t> value;
    std::uint64_t pos;
  } cases[] = {
      {"motion -1", t.motion_code, "011", -1, 3},
      {"motion +1", t.motion_code, "010", 1, 3},
      {"motion 16", t.motion_code, "00000011000", 16, 11},
      {"increment escape", t.macroblock_address_increment, "00000001000", kIncrementEscape, 11},
      {"increment stuffing", t.macroblock_address_increment, "00000001111", kIncrementStuffing, 11},
      {"pattern 0", t.coded_block_pattern, "000000001", 0, 9},
      {"no pattern code", t.coded_block_pattern, "000000000", std::nullopt, 0},
      {"no increment code", t.macroblock_address_increment, "00000000000", std::nullopt, 0},
      {"B type quant forward backward", t.macroblock_type_b, "00010", 30, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bytes = pack(c.bits);
    BitReader reader(bytes);
    EXPECT_EQ(c.table.read(reader), c.value);
    EXPECT_EQ(reader.pos(), c.pos);
  }
}

// An escape is 6 bits of code, 6 of run and 12 of two's complement level, 24 in all. A forbidden
// level is reported after all 24 are consumed, while an unknown code leaves the position at 0. For
// other codes the sign follows the code: "0111" is 011 for run 1, level 1, then a 1 that makes it
// -1.
TEST(Vlc, DecodesCoefficientCodesWithTheirEscapeAndSign) {
  const CodeTables& t = CodeTables::get();
  struct Case {
    const char* name;
    bool table_one;
    const char* bits;
    Result<DctCode> code;
    std::uint64_t pos;
  } cases[] = {
      {"table one 10 then +", true, "100", DctCode{.run = 0, .level = 1}, 3},
      {"table zero 10 ends the block", false, "10", DctCode{.end_of_block = true}, 2},
      {"table one 0110 ends the block", true, "0110", DctCode{.end_of_block = true}, 4},
      {"sign bit 1 is negative", false, "0111", DctCode{.run = 1, .level = -1}, 4},
      {"escape run 3 level 5", false, "000001" "000011" "000000000101", DctCode{.run = 3, .level = 5}, 24},
      {"escape negative level", false, "000001" "111111" "111111111111", DctCode{.run = 63, .level = -1}, 24},
      {"escape level -2048", false, "000001" "000011" "100000000000", error("a forbidden escape level"), 24},
      {"escape level 0", true, "000001" "000011" "000000000000", error("a forbidden escape level"), 24},
      {"no code", false, "0000000000000000", error("bad DCT coefficient code"), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bytes = pack(c.bits);
    BitReader reader(bytes);
    EXPECT_EQ(read_dct_code(reader, c.table_one ? t.dct_one : t.dct_zero), c.code);
    EXPECT_EQ(reader.pos(), c.pos);
  }
}

TEST(Vlc, PeeksZeroBitsPastTheEnd) {
  const std::vector<std::uint8_t> bytes{0xAB, 0xCD, 0xEF};
  struct Case {
    std::uint64_t pos;
    unsigned n;
    std::uint64_t value;
  } cases[] = {{0, 24, 0xABCDEF}, {0, 32, 0xABCDEF00}, {20, 8, 0xF0}, {24, 57, 0}, {4, 57, 0xBCDEFull << 37}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pos);
    EXPECT_EQ(BitReader(bytes, c.pos).peek(c.n), c.value);
  }
}

}  // namespace
}  // namespace tovel::mpeg
