// The item records the item menus show, as the personal set-up builds them from the
// battle group: the ten equipment tables and the six item tables by category, each row's
// first text its name and the next three its description, missing texts empty.
#include <gtest/gtest.h>

#include "fieldui_fixture.h"
#include "tovel/data/battle_tables.h"
#include "tovel/fieldui/menus/item.h"

namespace tovel::fieldui {
namespace item_records_test {

Bytes b(std::string_view s) { return Bytes(s.begin(), s.end()); }

TEST(ItemRecords, EachCategorysRowsGiveTheirNameDescriptionSkillAndPrice) {
  Battle battle = testing::small_battle();
  static const std::vector<std::string_view> potion{"Potion", "Heals", "a little", "now", "ignored"};
  static const std::vector<std::string_view> blade{"Blade"};
  qrItemParam item;
  item.str = potion, item.skill = 12, item.price = 30;
  battle.item_d = {qrItemParam{}, item};
  qrEquipmentParam weapon;
  weapon.str = blade, weapon.price = 700;
  battle.weapon3 = {weapon};
  battle.leg = {weapon, weapon};
  const PersonalSources base = testing::small_sources();
  const PersonalData p = personal_set_up({base.fieldui, base.dtmenu, battle, base.newgame, base.tables}, 1);
  ASSERT_EQ(p.item_records.size(), 16u);
  EXPECT_EQ(p.item_records[2].size(), 1u);
  EXPECT_EQ(p.item_records[9].size(), 2u);
  EXPECT_EQ(p.item_records[11].size(), 2u);
  const ItemRecord* r = item_record_at(p, 11, 1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(*r, (ItemRecord{b("Potion"), {b("Heals"), b("a little"), b("now")}, 12, 30}));
  EXPECT_EQ(*item_record_at(p, 11, 0), (ItemRecord{{}, {}, 0, 0}));  // a row without texts
  EXPECT_EQ(*item_record_at(p, 2, 0), (ItemRecord{b("Blade"), {}, -1, 700}));
  struct Case {
    std::int32_t category, id;
  } kPast[] = {{11, 2}, {2, 1}, {16, 0}, {-1, 0}, {10, -1}};
  for (const Case& c : kPast) {
    SCOPED_TRACE(c.category * 100 + c.id);
    EXPECT_EQ(item_record_at(p, c.category, c.id), nullptr);
  }
}

}  // namespace item_records_test
}  // namespace tovel::fieldui
