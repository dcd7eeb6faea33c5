// The battle's console rows: entry kinds by their whole name, the bytes an EquipBefore
// takes, and the row types held against the console row list.
#include <gtest/gtest.h>

#include "console_rows_check.h"
#include "placement_builder.h"
#include "tovel/data/battle_rows.h"
#include "tovel/data/console_rows.h"

namespace tovel {
namespace {

// Matching is exact: another case, a trailing space or a present but empty text stops the reader
// with that text quoted back, while an absent text is a good value and reads as nullopt.
TEST(BattleRows, EntryKindsByTheirWholeName) {
  struct Case {
    std::optional<std::string> text;
    std::optional<EntryFunc> kind;
    std::optional<std::string> stop;
  } cases[] = {
      {"GimGate", EntryFunc::GimGate, std::nullopt},
      {"SmallMogglesu", EntryFunc::SmallMogglesu, std::nullopt},
      {"RtownPC", EntryFunc::RtownPC, std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
      {"gimgate", std::nullopt, "no EntryFunc named gimgate"},
      {"GimGate ", std::nullopt, "no EntryFunc named GimGate "},
      {"", std::nullopt, "no EntryFunc named "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.value_or("(absent)"));
    test::TableBytes b;
    // The 7 behind the text is a marker: reading it back next shows that the reader took nothing
    // beyond the text, even when the text is absent.
    b.option_text(c.text).u8(7);
    store::TableReader r("Saltwhirl's battle", b.bytes());
    auto kind = store::read_member<std::optional<EntryFunc>>(r);
    EXPECT_EQ(r.stop(), c.stop);
    if (!c.stop) {
      EXPECT_EQ(kind, c.kind);
      EXPECT_EQ(r.u8(), 7);  // the text, and only the text, was taken
    }
  }
  EXPECT_EQ(static_cast<int>(EntryFunc::GimGate), 6);
  EXPECT_EQ(entry_func_name(EntryFunc::RtownMerchant), "RtownMerchant");
}

// The row adds up as 16 words (32 bytes), 5 words (42), the level (44), three skills (50) and a
// four-byte price (54). A count in front of an array would shift everything behind it, and the 15
// and 104 that end the two arrays would come out wrong.
TEST(BattleRows, EquipBeforeTakesFiftyFourBytesWithoutACount) {
  test::TableBytes b;
  for (int i = 0; i < 16; ++i) b.u16(static_cast<std::uint16_t>(i));
  for (int i = 0; i < 5; ++i) b.u16(static_cast<std::uint16_t>(100 + i));
  // 0xFFFF must come back as level -1, so the field is read as signed. The closing 9 is no part of
  // the row: the buffer is 55 bytes long and the position must stop at 54, in front of it.
  b.u16(0xFFFF).u16(1).u16(2).u16(3).i32(-5).u8(9);
  ASSERT_EQ(b.size(), 55u);
  store::TableReader r("Saltwhirl's battle", b.bytes());
  auto row = EquipBefore::read(r);
  ASSERT_FALSE(r.stopped()) << *r.stop();
  EXPECT_EQ(r.position(), 54u);
  EXPECT_EQ(row.elm.e15, 15);
  EXPECT_EQ(row.beff.e4, 104);
  EXPECT_EQ(row.level, -1);
  EXPECT_EQ(row.skill_id, (EquipSkills{1, 2, 3}));
  EXPECT_EQ(row.price, -5);
}

TEST(BattleRows, RowTypesReadTheConsoleRowsMembers) {
  test::expect_row_reads_its_console_members<qrCharParamElement>("qrCharParamElement");
  test::expect_row_reads_its_console_members<qrBattleEffect>("qrBattleEffect");
  test::expect_row_reads_its_console_members<qrLevelUpTbl>("qrLevelUpTbl");
  // The type and its console row have different names here, so the string has to be given by hand.
  test::expect_row_reads_its_console_members<ItemEntry>("qrItemList");
  test::expect_row_reads_its_console_members<qrSkillParam>("qrSkillParam");
  test::expect_row_reads_its_console_members<qrItemParam>("qrItemParam");
  test::expect_row_reads_its_console_members<qrEquipmentParam>("qrEquipmentParam");
  test::expect_row_reads_its_console_members<qrEntry>("qrEntry");
  test::expect_row_reads_its_console_members<qrBossParamData>("qrBossParamData");
  test::expect_row_reads_its_console_members<qrEnemySkill>("qrEnemySkill");
  test::expect_row_reads_its_console_members<qrEnemyTable>("qrEnemyTable");
  test::expect_row_reads_its_console_members<qrGimmickTable>("qrGimmickTable");
  test::expect_row_reads_its_console_members<qrNpcTable>("qrNpcTable");
  test::expect_row_reads_its_console_members<qrEnemyList>("qrEnemyList");
  test::expect_row_reads_its_console_members<qrEnemyRace>("qrEnemyRace");
  test::expect_row_reads_its_console_members<qrAIParam>("qrAIParam");
  EXPECT_EQ(store::console_row("qrNothing"), nullptr);
  for (const store::ConsoleRow& row : store::console_rows()) {
    SCOPED_TRACE(row.type);
    const store::ConsolePlace place = store::console_place(row);
    // Offsets must rise strictly, so no two members share a place. The loop starts at 1 to have a
    // predecessor, and a row with a single member compares nothing.
    for (std::size_t i = 1; i < place.offsets.size(); ++i) EXPECT_GT(place.offsets[i], place.offsets[i - 1]);
  }
}

// The sizes the tables' addresses leave for each row, and the places the game reads.
TEST(BattleRows, ConsoleRowsFitBetweenTheirTables) {
  struct Case {
    std::string_view type;
    std::uint32_t size;
  } cases[] = {{"qrCharParamElement", 32}, {"qrBattleEffect", 10}, {"qrLevelUpTbl", 36}, {"qrItemList", 4},
               {"qrItemParam", 20},        {"qrEquipmentParam", 72}, {"qrEnemyList", 8}, {"qrEnemyRace", 12},
               {"qrAIParam", 36},          {"qrLandmark", 48},     {"ICONPOS", 36},     {"FIELDMAPICON", 24},
               {"qrSkillParam", 56},       {"qrEnemyTable", 448},  {"qrEnemySkill", 232}, {"qrBossParamData", 108}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // console_row gives nullptr for an unknown name, as the qrNothing check shows, so a type added
    // to these cases must be in the console row list before it is dereferenced.
    EXPECT_EQ(store::console_place(*store::console_row(c.type)).size, c.size);
  }
  // Only an upper bound is held for this row, not an exact size.
  EXPECT_LE(store::console_place(*store::console_row("qrNpcTable")).size, 106u);
  EXPECT_EQ(store::console_shape(*store::console_row("qrEntry")), "{opt(text),opt(list(text)),text}");
}

}  // namespace
}  // namespace tovel
