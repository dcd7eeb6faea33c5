/*
 * Unpacks a 32-bit effect code and answers which record row and which member rows the effect is
 * built from. The low byte is the kind, the next the variant and the third the sub-variant;
 * effect_rows splits them and either answers directly or hands variant and sub-variant to the
 * helper for kinds 18, 19 and 20. The answers are built through effect_row_of, and a code without
 * an entry gives nullopt. No state is kept, so the same code gives the same rows each time.
 */
#include "tovel/battle/boss/zenthra/effect_codes.h"

#include <initializer_list>

namespace tovel::battle::zenthra {
namespace {

// Members are copied in list order, and the list must fit r.members because the loop does not
// check its length. The row is narrowed to its low byte.
EffectRows effect_row_of(std::uint8_t table, std::uint32_t row, std::initializer_list<std::uint8_t> members,
                         std::uint8_t flag, std::uint8_t member_table) {
  EffectRows r;
  r.record_table = table;
  r.record_row = static_cast<std::uint8_t>(row);
  r.member_table = member_table;
  r.flag = flag;
  for (std::uint8_t m : members) r.members[r.member_count++] = m;
  return r;
}
// Most rows take their members from the table of the same index.
EffectRows effect_row(std::uint8_t table, std::uint32_t row, std::initializer_list<std::uint8_t> members,
                      std::uint8_t flag) {
  return effect_row_of(table, row, members, flag, table);
}

// The sub-variant matters only for variants 0 and 3. Code 0x00010012 is kind 18, variant 0,
// sub-variant 1, and gives table 5, row 12 with members 13 and 23.
std::optional<EffectRows> kind18_rows(std::uint32_t v, std::uint32_t s) {
  switch (v) {
    case 0: return effect_row(5, 12, {13, static_cast<std::uint8_t>(s == 0 ? 22 : 23)}, 0);
    case 1: return effect_row(5, 10, {11}, 0);
    case 2: return effect_row(5, 14, {14, 22}, 0);
    case 3:
      if (s >= 2) return effect_row(5, 16, {15}, 0);
      return effect_row(5, 15, {15, static_cast<std::uint8_t>(s == 0 ? 22 : 23)}, 0);
    default: return std::nullopt;
  }
}

std::optional<EffectRows> kind19_rows(std::uint32_t v, std::uint32_t s) {
  const bool third = s == 3;
  switch (v) {
    // With sub-variant 3 the record comes from table 0 while its member 17 comes from table 5, so
    // the short form, which uses one table for both, cannot express it.
    case 0: return third ? effect_row_of(0, 25, {17}, 0, 5) : effect_row(0, 11, {18, 6}, 0);
    case 1: return third ? effect_row(0, 26, {20, 7, 9}, 0) : effect_row(0, 18, {18, 6}, 0);
    case 2: return effect_row(0, third ? 23 : 10, {16}, 0);
    case 3: return third ? effect_row(0, 24, {20, 7, 17}, 0) : effect_row(0, 9, {15, 17}, 0);
    case 4: return effect_row(0, 27, {7, 25}, 0);
    // The sub-variant is an offset into consecutive rows: 0 gives row 28 and 2 gives row 30.
    case 5: return effect_row(0, s + 28, {6, 26}, 0);
    case 6:
      switch (s) {
        case 0: return effect_row(0, 12, {21, 20}, 0);
        case 1: return effect_row(0, 13, {2}, 0);
        case 2: return effect_row(0, 14, {2}, 0);
        case 3: return effect_row(0, 15, {22}, 0);
        case 4: return effect_row(0, 16, {21, 20}, 0);
        // Sub-variants from 5 up share row 16 with sub-variant 4 but leave out member 21.
        default: return effect_row(0, 16, {20}, 0);
      }
    case 7: return s == 0 ? effect_row(0, 20, {22}, 0) : effect_row(0, s + 20, {22, 26, 27}, 0);
    case 8: return effect_row_of(5, 29, {10, 21}, 0, 5);
    case 9: return effect_row(0, 8, {static_cast<std::uint8_t>(s == 0 ? 13 : 14)}, 1);
    case 10: return effect_row(0, 19, {25}, 0);
    // Variants 11 to 15 are codes 0 to 4 without their flag but for 15: fight 4's bolts.
    case 11: return effect_row(0, 0, {0}, 0);
    case 12: return effect_row(0, 7, {10, 11}, 0);
    case 13: return effect_row(0, 5, {1}, 0);
    case 14: return effect_row(0, 5, {8}, 0);
    case 15: return effect_row(0, 3, {12, 4}, 1);
    case 16: return effect_row(1, 0, {4, 1}, 1);
    default: return std::nullopt;
  }
}

// In variants 0, 2 and 4 the last row also catches sub-variants above 2. Variant 2's last row has
// no members, which is still a found row and not the same as nullopt.
std::optional<EffectRows> kind20_rows(std::uint32_t v, std::uint32_t s) {
  switch (v) {
    case 0:
      if (s == 0) return effect_row(5, 18, {13}, 0);
      if (s == 1) return effect_row(5, 19, {13}, 0);
      return effect_row(5, 21, {17}, 0);
    case 1: return effect_row(5, 20, {16}, 0);
    case 2:
      if (s == 0) return effect_row(5, 26, {19, 20}, 0);
      if (s == 1) return effect_row(5, 27, {10, 21}, 0);
      return effect_row(5, 28, {}, 0);
    case 3: return effect_row(5, 22, {9}, 0);
    case 4:
      if (s == 0) return effect_row(5, 23, {9, 17}, 0);
      if (s == 1) return effect_row(5, 24, {13, 18}, 0);
      return effect_row(5, 25, {17}, 0);
    default: return std::nullopt;
  }
}

}  // namespace

// Code 0x00030713 splits into kind 19, variant 7 and sub-variant 3, which kind19_rows turns into
// row 3 + 20 = 23 with members 22, 26 and 27.
std::optional<EffectRows> effect_rows(std::uint32_t code) {
  const std::uint32_t kind = code & 0xFFu, v = (code >> 8) & 0xFFu, s = (code >> 16) & 0xFFu;
  if ((code >> 24) != 0) return std::nullopt;
  switch (kind) {
    case 0: return effect_row(0, 0, {0}, 1);
    case 1: return effect_row(0, 7, {10, 11}, 1);
    case 2: return effect_row(0, 5, {1}, 1);
    case 3: return effect_row(0, 5, {8}, 1);
    case 4: return effect_row(0, 3, {12, 4}, 1);
    case 5: return effect_row(1, 0, {0, 1}, 1);
    // Only fight 1's defeat effect carries the flag.
    case 6: return effect_row(1, 1, {2, 3}, v == 0 ? 1 : 0);
    case 7: return effect_row(2, 0, {0}, 1);
    // Kinds 8 and 9 share table 2: variants 0 to 5 of kind 9 fill rows 1 to 6, and kind 8 starts
    // at row 7.
    case 8: return effect_row(2, v + 7, {3}, 1);
    case 9: return effect_row(2, v + 1, {1}, 1);
    case 10: return v == 0 ? effect_row(3, 5, {6, 5}, 1) : effect_row(3, 6, {7, 5}, 1);
    case 11: return effect_row(3, 0, {10, 9}, 1);
    case 12: return v == 0 ? effect_row(3, 1, {0, 2, 4}, 1) : effect_row(3, 2, {3, 4}, 1);
    // The variant picks the row and the sub-variant the member, held at 2: sub-variant 5 also
    // gives member 2.
    case 13: return effect_row(4, v, {static_cast<std::uint8_t>(s < 2 ? s : 2)}, 1);
    case 14: return effect_row(4, v + 4, {0}, 1);
    // The storm's length rides in the sub-variant; the engine reads it from the code.
    case 15: return effect_row(5, 17, {9}, 0);
    case 16: return effect_row(5, v, {}, 0);
    case 17: return effect_row(6, v, {}, 0);
    case 18: return kind18_rows(v, s);
    case 19: return kind19_rows(v, s);
    case 20: return kind20_rows(v, s);
    default: return std::nullopt;
  }
}

}  // namespace tovel::battle::zenthra
