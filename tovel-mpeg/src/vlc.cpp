/*
 * Holds the variable-length codes of MPEG video as bit strings and turns them into lookup tables.
 * table_codes delivers a list by number, VlcTable::build expands it into entries indexed by the
 * coming bits, and CodeTables::get does this once and shares the result with all decoders.
 * Coefficient codes are then read in single steps by read_dct_code. Bad stream data comes back as
 * an error text, while a mistake in the lists themselves is fatal.
 */
#include "tovel/mpeg/vlc.h"

#include <algorithm>
#include <mutex>

#include <fmt/format.h>

#include "tovel/data/fatal.h"

namespace tovel::mpeg {

std::unexpected<std::string> error(std::string_view message) {
  return std::unexpected(fmt::format("mpeg: {}", message));
}

// Gathers eight bytes, first byte highest, with zeros in place of those past the end. For ten
// bytes of data and byte 8, the top two bytes are data and the other six are zero. This lets a
// reader look beyond the data without touching memory outside it.
std::uint64_t BitReader::last_bytes(std::uint64_t byte) const {
  std::uint64_t word = 0;
  for (std::uint64_t i = 0; i < 8; ++i) {
    word <<= 8;
    if (byte + i < data_.size()) word |= data_[byte + i];
  }
  return word;
}

// Builds a flat table with one entry for every value of the next table.bits bits, then a smaller
// two-level form of it. The longest code sets the width.
VlcTable VlcTable::build(std::span<const Code> codes) {
  VlcTable table;
  for (const auto& c : codes) table.bits = std::max<std::uint32_t>(table.bits, std::uint32_t(c.bits.size()));
  table.entries.assign(std::size_t{1} << table.bits, 0);
  for (const auto& c : codes) {
    std::uint32_t number = 0;
    for (const char bit : c.bits) {
      if (bit != '0' && bit != '1') fatal("a bit string");
      number = number << 1 | std::uint32_t(bit - '0');
    }
    const auto length = std::uint32_t(c.bits.size());
    // A shorter code owns every index that begins with it. In a table three bits wide, code 01
    // fills entries 2 and 3, so whatever bit follows the code does not matter.
    const std::uint32_t first = number << (table.bits - length);
    const std::uint32_t last = (number + 1) << (table.bits - length);
    // The length sits in the low eight bits and the value above them. As no listed code is empty,
    // an entry of 0 is free to mean that no code matches.
    const std::uint32_t entry = length | static_cast<std::uint32_t>(c.value) << 8;
    for (std::uint32_t i = first; i < last; ++i) {
      // Catches duplicates and codes that are the beginning of another, either of which would make
      // the reading ambiguous.
      if (table.entries[i] != 0) fatal(fmt::format("code {} overlaps another", c.bits));
      table.entries[i] = entry;
    }
  }
  // The two-level form is indexed by the top bits alone. A slot whose entries are all the same
  // keeps that entry; the others link to a copy of their part of the flat table. If the codes fit
  // in kTopBits, each part is a single entry and no links arise.
  const std::uint32_t top = std::min(table.bits, kTopBits);
  const std::size_t span = std::size_t{1} << (table.bits - top);
  const std::size_t tops = std::size_t{1} << top;
  table.nested.resize(tops);
  for (std::size_t t = 0; t < tops; ++t) {
    const auto first = table.entries.begin() + std::ptrdiff_t(t * span);
    if (std::all_of(first, first + std::ptrdiff_t(span), [&](std::uint32_t e) { return e == *first; })) {
      table.nested[t] = *first;
      continue;
    }
    // The link holds where the part will start, which is the size before the insertion. Taking it
    // afterwards would point past the part.
    table.nested[t] = kLink | std::uint32_t(table.nested.size()) << 8;
    table.nested.insert(table.nested.end(), first, first + std::ptrdiff_t(span));
  }
  return table;
}

namespace {

// Distances to the next macroblock, from 1 to 33. The last two rows are no distances: the slice
// decoder adds 33 for the escape and drops the stuffing.
constexpr Code kIncrement[] = {
    {"1", 1},            {"011", 2},          {"010", 3},          {"0011", 4},         {"0010", 5},
    {"00011", 6},        {"00010", 7},        {"0000111", 8},      {"0000110", 9},      {"00001011", 10},
    {"00001010", 11},    {"00001001", 12},    {"00001000", 13},    {"00000111", 14},    {"00000110", 15},
    {"0000010111", 16},  {"0000010110", 17},  {"0000010101", 18},  {"0000010100", 19},  {"0000010011", 20},
    {"0000010010", 21},  {"00000100011", 22}, {"00000100010", 23}, {"00000100001", 24}, {"00000100000", 25},
    {"00000011111", 26}, {"00000011110", 27}, {"00000011101", 28}, {"00000011100", 29}, {"00000011011", 30},
    {"00000011010", 31}, {"00000011001", 32}, {"00000011000", 33}, {"00000001000", kIncrementEscape},
    {"00000001111", kIncrementStuffing},
};

// The values in the three type tables are sets of flag bits, which the slice decoder tests with
// the kMb masks: 26 is 16 + 8 + 2, so three flags are set. Changing a mask would mean changing
// these values too.
constexpr Code kTypeI[] = {{"1", 1}, {"01", 17}};
constexpr Code kTypeP[] = {{"1", 10},    {"01", 2},     {"001", 8},     {"00011", 1},
                           {"00010", 26}, {"00001", 18}, {"000001", 17}};
constexpr Code kTypeB[] = {{"10", 12},    {"11", 14},     {"010", 4},      {"011", 6},      {"0010", 8},     {"0011", 10},
                           {"00011", 1},  {"00010", 30},  {"000011", 26},  {"000010", 22},  {"000001", 17}};

// The values have one bit for each of the six blocks, the highest for the first luminance block.
// The shortest code, 111, stands for 60, which is binary 111100: all luminance and no chrominance.
constexpr Code kPattern[] = {
    {"111", 60},       {"1101", 4},       {"1100", 8},       {"1011", 16},      {"1010", 32},      {"10011", 12},
    {"10010", 48},     {"10001", 20},     {"10000", 40},     {"01111", 28},     {"01110", 44},     {"01101", 52},
    {"01100", 56},     {"01011", 1},      {"01010", 61},     {"01001", 2},      {"01000", 62},     {"001111", 24},
    {"001110", 36},    {"001101", 3},     {"001100", 63},    {"0010111", 5},    {"0010110", 9},    {"0010101", 17},
    {"0010100", 33},   {"0010011", 6},    {"0010010", 10},   {"0010001", 18},   {"0010000", 34},   {"00011111", 7},
    {"00011110", 11},  {"00011101", 19},  {"00011100", 35},  {"00011011", 13},  {"00011010", 49},  {"00011001", 21},
    {"00011000", 41},  {"00010111", 14},  {"00010110", 50},  {"00010101", 22},  {"00010100", 42},  {"00010011", 15},
    {"00010010", 51},  {"00010001", 23},  {"00010000", 43},  {"00001111", 25},  {"00001110", 37},  {"00001101", 26},
    {"00001100", 38},  {"00001011", 29},  {"00001010", 45},  {"00001001", 53},  {"00001000", 57},  {"00000111", 30},
    {"00000110", 46},  {"00000101", 54},  {"00000100", 58},  {"000000111", 31}, {"000000110", 47}, {"000000101", 55},
    {"000000100", 59}, {"000000011", 27}, {"000000010", 39}, {"000000001", 0},
};

// motion_code without its sign bit, for 0 to 16.
constexpr std::string_view kMotion[] = {
    "1",        "01",        "001",       "0001",       "000011",     "0000101",
    "0000100",  "0000011",   "000001011", "000001010",  "000001001",  "0000010001",
    "0000010000", "0000001111", "0000001110", "0000001101", "0000001100",
};

// The value is the number of bits of the DC difference that follows the code. At 0 nothing
// follows.
constexpr Code kDcLuminance[] = {{"100", 0},    {"00", 1},       {"01", 2},        {"101", 3},
                                 {"110", 4},    {"1110", 5},     {"11110", 6},     {"111110", 7},
                                 {"1111110", 8}, {"11111110", 9}, {"111111110", 10}, {"111111111", 11}};
constexpr Code kDcChrominance[] = {{"00", 0},       {"01", 1},         {"10", 2},          {"110", 3},
                                   {"1110", 4},     {"11110", 5},      {"111110", 6},      {"1111110", 7},
                                   {"11111110", 8}, {"111111110", 9},  {"1111111110", 10}, {"1111111111", 11}};

// A code for a number of zeros followed by one coefficient. The level is a magnitude: no row holds
// a negative one, so the sign is not part of the bit string.
struct RunLevel {
  std::string_view bits;
  int run;
  int level;
};

// The codes both coefficient tables share: every row of table zero from twelve bits on,
// except those table one gives shorter codes (only_in_zero).
constexpr RunLevel kDctLong[] = {
    {"000000011101", 0, 8},    {"000000011000", 0, 9},    {"000000010011", 0, 10},   {"000000010000", 0, 11},
    {"000000011011", 1, 5},    {"000000010100", 2, 4},    {"000000011100", 3, 3},    {"000000010010", 4, 3},
    {"000000011110", 6, 2},    {"000000010101", 7, 2},    {"000000010001", 8, 2},    {"000000011111", 17, 1},
    {"000000011010", 18, 1},   {"000000011001", 19, 1},   {"000000010111", 20, 1},   {"000000010110", 21, 1},
    {"0000000011010", 0, 12},  {"0000000011001", 0, 13},  {"0000000011000", 0, 14},  {"0000000010111", 0, 15},
    {"0000000010110", 1, 6},   {"0000000010101", 1, 7},   {"0000000010100", 2, 5},   {"0000000010011", 3, 4},
    {"0000000010010", 5, 3},   {"0000000010001", 9, 2},   {"0000000010000", 10, 2},  {"0000000011111", 22, 1},
    {"0000000011110", 23, 1},  {"0000000011101", 24, 1},  {"0000000011100", 25, 1},  {"0000000011011", 26, 1},
    {"00000000011111", 0, 16}, {"00000000011110", 0, 17}, {"00000000011101", 0, 18}, {"00000000011100", 0, 19},
    {"00000000011011", 0, 20}, {"00000000011010", 0, 21}, {"00000000011001", 0, 22}, {"00000000011000", 0, 23},
    {"00000000010111", 0, 24}, {"00000000010110", 0, 25}, {"00000000010101", 0, 26}, {"00000000010100", 0, 27},
    {"00000000010011", 0, 28}, {"00000000010010", 0, 29}, {"00000000010001", 0, 30}, {"00000000010000", 0, 31},
    {"000000000011000", 0, 32}, {"000000000010111", 0, 33}, {"000000000010110", 0, 34}, {"000000000010101", 0, 35},
    {"000000000010100", 0, 36}, {"000000000010011", 0, 37}, {"000000000010010", 0, 38}, {"000000000010001", 0, 39},
    {"000000000010000", 0, 40}, {"000000000011111", 1, 8},  {"000000000011110", 1, 9},  {"000000000011101", 1, 10},
    {"000000000011100", 1, 11}, {"000000000011011", 1, 12}, {"000000000011010", 1, 13}, {"000000000011001", 1, 14},
    {"0000000000010011", 1, 15}, {"0000000000010010", 1, 16}, {"0000000000010001", 1, 17},
    {"0000000000010000", 1, 18}, {"0000000000010100", 6, 3},  {"0000000000011010", 11, 2},
    {"0000000000011001", 12, 2}, {"0000000000011000", 13, 2}, {"0000000000010111", 14, 2},
    {"0000000000010110", 15, 2}, {"0000000000010101", 16, 2}, {"0000000000011111", 27, 1},
    {"0000000000011110", 28, 1}, {"0000000000011101", 29, 1}, {"0000000000011100", 30, 1},
    {"0000000000011011", 31, 1},
};

// Must match the rows that kDctOneShort repeats with shorter codes: run 0 with levels 8 to 15, run
// 1 with level 5 and run 2 with level 4. Otherwise table one would hold two codes for a pair, or
// none.
bool only_in_zero(const RunLevel& r) {
  return (r.run == 0 && r.level >= 8 && r.level <= 15) || (r.run == 1 && r.level == 5) ||
         (r.run == 2 && r.level == 4);
}

constexpr RunLevel kDctZeroShort[] = {
    {"11", 0, 1},         {"011", 1, 1},        {"0100", 0, 2},       {"0101", 2, 1},       {"00101", 0, 3},
    {"00111", 3, 1},      {"00110", 4, 1},      {"000110", 1, 2},     {"000111", 5, 1},     {"000101", 6, 1},
    {"000100", 7, 1},     {"0000110", 0, 4},    {"0000100", 2, 2},    {"0000111", 8, 1},    {"0000101", 9, 1},
    {"00100110", 0, 5},   {"00100001", 0, 6},   {"00100101", 1, 3},   {"00100100", 3, 2},   {"00100111", 10, 1},
    {"00100011", 11, 1},  {"00100010", 12, 1},  {"00100000", 13, 1},  {"0000001010", 0, 7}, {"0000001100", 1, 4},
    {"0000001011", 2, 3}, {"0000001111", 4, 2}, {"0000001001", 5, 2}, {"0000001110", 14, 1}, {"0000001101", 15, 1},
    {"0000001000", 16, 1},
};

// Favours large levels without zeros before them: run 0 with level 8 takes seven bits here and
// twelve in table zero.
constexpr RunLevel kDctOneShort[] = {
    {"10", 0, 1},        {"010", 1, 1},       {"110", 0, 2},       {"00101", 2, 1},     {"0111", 0, 3},
    {"00111", 3, 1},     {"000110", 4, 1},    {"00110", 1, 2},     {"000111", 5, 1},    {"0000110", 6, 1},
    {"0000100", 7, 1},   {"11100", 0, 4},     {"0000111", 2, 2},   {"0000101", 8, 1},   {"1111000", 9, 1},
    {"11101", 0, 5},     {"000101", 0, 6},    {"1111001", 1, 3},   {"00100110", 3, 2},  {"1111010", 10, 1},
    {"00100001", 11, 1}, {"00100101", 12, 1}, {"00100100", 13, 1}, {"000100", 0, 7},    {"00100111", 1, 4},
    {"11111100", 2, 3},  {"11111101", 4, 2},  {"000000100", 5, 2}, {"000000101", 14, 1}, {"000000111", 15, 1},
    {"0000001101", 16, 1}, {"0000001100", 2, 4}, {"1111011", 0, 8},  {"1111100", 0, 9},   {"00100011", 0, 10}, {"00100010", 0, 11},
    {"00100000", 1, 5},  {"11111010", 0, 12}, {"11111011", 0, 13}, {"11111110", 0, 14}, {"11111111", 0, 15},
};

// Joins the short rows of one table with the shared long ones and the two special codes. Run and
// level are packed into one value, the level in the low eight bits: run 3 with level 2 becomes
// 770. The largest level listed is 40, so it cannot spill into the run.
std::vector<Code> dct_codes(std::span<const RunLevel> short_rows, bool table_one) {
  std::vector<Code> codes;
  auto add = [&](const RunLevel& r) { codes.push_back({r.bits, r.run << 8 | r.level}); };
  for (const auto& r : short_rows) add(r);
  for (const auto& r : kDctLong)
    if (!table_one || !only_in_zero(r)) add(r);
  codes.push_back({"000001", kDctEscape});
  codes.push_back({table_one ? "0110" : "10", kDctEndOfBlock});
  return codes;
}

std::vector<Code> motion_codes() {
  // Each code carries its sign in one more bit: 0 for +n, 1 for -n. The strings live as
  // long as the process, like the tables built from them.
  static const std::vector<std::string> signed_bits = [] {
    std::vector<std::string> out;
    for (std::size_t n = 1; n < std::size(kMotion); ++n) {
      out.push_back(std::string(kMotion[n]) + "0");
      out.push_back(std::string(kMotion[n]) + "1");
    }
    return out;
  }();
  // Zero has no sign, so its code stands alone without an extra bit.
  std::vector<Code> codes{{kMotion[0], 0}};
  for (std::size_t n = 1; n < std::size(kMotion); ++n) {
    // The strings for n are at 2 * (n - 1) and the place after it, so n = 3 uses 4 and 5. They are
    // referred to only after the vector is complete, since growing it could move them.
    codes.push_back({signed_bits[2 * (n - 1)], std::int32_t(n)});
    codes.push_back({signed_bits[2 * (n - 1) + 1], -std::int32_t(n)});
  }
  return codes;
}

}  // namespace

// The numbers must follow the order of the pointers in CodeTables::get, or a table would be filled
// with another's codes.
std::vector<Code> table_codes(std::size_t index) {
  auto list = [](std::span<const Code> codes) { return std::vector<Code>(codes.begin(), codes.end()); };
  switch (index) {
    case 0: return list(kIncrement);
    case 1: return list(kTypeI);
    case 2: return list(kTypeP);
    case 3: return list(kTypeB);
    case 4: return list(kPattern);
    case 5: return motion_codes();
    case 6: return list(kDcLuminance);
    case 7: return list(kDcChrominance);
    case 8: return dct_codes(kDctZeroShort, false);
    case 9: return dct_codes(kDctOneShort, true);
    default: fatal("no code table of that number");
  }
}

// Built on the first call and constant afterwards. The language makes that first call safe for
// several threads, and the reference stays valid, so decoders can keep it.
const CodeTables& CodeTables::get() {
  static const CodeTables tables = [] {
    CodeTables t;
    VlcTable* order[kCodeTableCount] = {&t.macroblock_address_increment, &t.macroblock_type_i,
                                        &t.macroblock_type_p,            &t.macroblock_type_b,
                                        &t.coded_block_pattern,          &t.motion_code,
                                        &t.dct_dc_size_luminance,        &t.dct_dc_size_chrominance,
                                        &t.dct_zero,                     &t.dct_one};
    for (std::size_t i = 0; i < kCodeTableCount; ++i) *order[i] = VlcTable::build(table_codes(i));
    // Both coefficient tables must be exactly kDctCodeBits wide. A changed row that alters the
    // longest code is caught here, on first use.
    if (t.dct_zero.bits != kDctCodeBits || t.dct_one.bits != kDctCodeBits) fatal("coefficient codes of another length");
    return t;
  }();
  return tables;
}

// Meant for refused reads only: everything except kNoCode gets the escape message, even an end of
// block.
std::unexpected<std::string> dct_error(DctRead refused) {
  return error(refused == DctRead::kNoCode ? "bad DCT coefficient code" : "a forbidden escape level");
}

// Reads one coefficient code and moves the reader past it. It has no special case for the first
// coefficient of a non-intra block, so with table zero the bits 10 are an end of block here.
Result<DctCode> read_dct_code(BitReader& reader, const VlcTable& table) {
  std::uint32_t run = 0;
  std::int32_t level = 0;
  const DctStep step = decode_dct(static_cast<std::uint32_t>(reader.peek(32)), table, run, level);
  reader.skip(step.bits);
  switch (step.read) {
    case DctRead::kCoefficient: return DctCode{.run = run, .level = level};
    case DctRead::kEndOfBlock: return DctCode{.end_of_block = true};
    default: return dct_error(step.read);
  }
}

}  // namespace tovel::mpeg
