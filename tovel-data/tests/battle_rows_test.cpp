// The battle's console rows: entry kinds by their whole name, the bytes an EquipBefore
// takes, and the row types held against the console row list.
#include <gtest/gtest.h>

#include "placement_builder.h"
#include "tovel/data/battle_rows.h"
#include "tovel/data/console_rows.h"

namespace tovel {
namespace {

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

TEST(BattleRows, EquipBeforeTakesFiftyFourBytesWithoutACount) {
  test::TableBytes b;
  for (int i = 0; i < 16; ++i) b.u16(static_cast<std::uint16_t>(i));
  for (int i = 0; i < 5; ++i) b.u16(static_cast<std::uint16_t>(100 + i));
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

template <class Row>
void expect_row_reads_its_console_members(std::string_view type) {
  SCOPED_TRACE(type);
  const store::ConsoleRow* row = store::console_row(type);
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->whole);
  auto members = store::record_members<Row>();
  ASSERT_EQ(members.size(), row->members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(members[i].second, row->members[i].shape);
    if (!row->members[i].name.empty()) EXPECT_EQ(members[i].first, row->members[i].name);
  }
}

TEST(BattleRows, RowTypesReadTheConsoleRowsMembers) {
  expect_row_reads_its_console_members<qrCharParamElement>("qrCharParamElement");
  expect_row_reads_its_console_members<qrBattleEffect>("qrBattleEffect");
  expect_row_reads_its_console_members<qrLevelUpTbl>("qrLevelUpTbl");
  expect_row_reads_its_console_members<ItemEntry>("qrItemList");
  EXPECT_EQ(store::console_row("qrNothing"), nullptr);
  for (const store::ConsoleRow& row : store::console_rows()) {
    SCOPED_TRACE(row.type);
    std::optional<std::uint32_t> last;
    for (const store::ConsoleMember& m : row.members) {
      if (!m.offset) continue;
      if (last) EXPECT_GT(*m.offset, *last) << "members in offset order";
      last = m.offset;
    }
  }
}

}  // namespace
}  // namespace tovel
