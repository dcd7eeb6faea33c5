// The table store's records against the manifest's groups: each member reads the shape
// its field writes, and the files written from the synthetic programs read back member
// for member.
#include <gtest/gtest.h>

#include <thread>

#include <fmt/format.h>

#include "manifest_programs.h"
#include "record_shapes.h"
#include "tovel/data/battle_tables.h"
#include "tovel/data/desktop_tables.h"
#include "tovel/data/effect_tables.h"
#include "tovel/data/stream_tables.h"
#include "tovel/data/newgame.h"
#include "tovel/data/fieldui.h"
#include "tovel/data/store.h"
#include "tovel/data/title_tables.h"
#include "tovel/gen/manifest.h"
#include "tovel/gen/volume.h"

namespace tovel {
namespace {

TEST(StoreRecords, EveryMemberReadsWhatItsFieldWrites) {
  std::thread([] {
    test::insert_manifest_programs(Volume::from_index(0));
    auto groups = manifest::groups();
    ASSERT_TRUE(groups) << groups.error();
    test::expect_record_matches<Title>(*manifest::find_group(**groups, "title"));
    test::expect_record_matches<Fonts>(*manifest::find_group(**groups, "fonts"));
    test::expect_record_matches<LoadDisp>(*manifest::find_group(**groups, "loaddisp"));
    test::expect_record_matches<DtMenu>(*manifest::find_group(**groups, "dtmenu"));
    test::expect_record_matches<Kanji>(*manifest::find_group(**groups, "kanji"));
    test::expect_record_matches<NameEntry>(*manifest::find_group(**groups, "nameentry"));
    test::expect_record_matches<Game>(*manifest::find_group(**groups, "game"));
    test::expect_record_matches<NewGame>(*manifest::find_group(**groups, "newgame"));
    test::expect_record_matches<DesktopTables>(*manifest::find_group(**groups, "desktop"));
    test::expect_record_matches<StaffRoll>(*manifest::find_group(**groups, "staffroll"));
    test::expect_record_matches<TopPage>(*manifest::find_group(**groups, "toppage"));
    test::expect_record_matches<Mail>(*manifest::find_group(**groups, "mail"));
    test::expect_record_matches<FieldUi>(*manifest::find_group(**groups, "fieldui"));
    test::expect_record_matches<Battle>(*manifest::find_group(**groups, "battle"));
    test::expect_record_matches<Effect>(*manifest::find_group(**groups, "effect"));
    test::expect_record_matches<Stream>(*manifest::find_group(**groups, "stream"));
  }).join();
}

TEST(StoreRecords, ReadTheWrittenFilesBack) {
  std::thread([] {
    const Volume v2 = Volume::from_index(1);
    test::insert_manifest_programs(Volume::from_index(0));
    test::insert_manifest_programs(v2);
    auto groups = manifest::groups();
    ASSERT_TRUE(groups);
    const auto file = [&](std::string_view name) {
      auto bytes = layout::write_group(*manifest::find_group(**groups, name), v2);
      EXPECT_TRUE(bytes) << bytes.error();
      return bytes ? *bytes : std::vector<std::uint8_t>{};
    };
    const std::uint32_t s = test::manifest_shift(v2);
    const Program& main = **volume::program(1);

    auto title_bytes = file("title");
    auto title = store::decode_group<Title>(title_bytes, "GLE's title", &Title::read);
    ASSERT_TRUE(title) << title.error();
    const Title& t = *static_cast<const Title*>(title->record);
    EXPECT_EQ(t.time_idol_rank.size(), 10u);
    EXPECT_EQ(t.time_idol_rank[0], "time_idol_rank 0 v2あ");
    EXPECT_EQ(t.noflg_deta, "noflg_deta 0 v2あ");
    EXPECT_EQ(t.vol, "vol 0 v2あ");
    ASSERT_EQ(t.save_sys_msg.size(), 64u);
    EXPECT_FALSE(t.save_sys_msg[3]);
    ASSERT_TRUE(t.save_sys_msg[63]);
    EXPECT_EQ((*t.save_sys_msg[63])[4], "message 63 piece 4 v2");
    EXPECT_EQ(t.mc_dir_names[3], "/SYN2-VOL4-3");

    auto fonts_bytes = file("fonts");
    auto fonts = store::decode_group<Fonts>(fonts_bytes, "GLE's fonts", &Fonts::read);
    ASSERT_TRUE(fonts) << fonts.error();
    const Fonts& f = *static_cast<const Fonts*>(fonts->record);
    EXPECT_EQ(f.ef8x16_past, *main.read(0x002f5600 + s + 7168, 2048));
    // The rows past the font are the volume's own bytes there, not volume 1's.
    EXPECT_NE(f.ef8x16_past, *(**volume::program(0)).read(0x002f5600 + 7168, 2048));
    EXPECT_EQ(f.ef12x20.size(), 17280u);

    auto loaddisp_bytes = file("loaddisp");
    auto loaddisp = store::decode_group<LoadDisp>(loaddisp_bytes, "GLE's loaddisp", &LoadDisp::read);
    ASSERT_TRUE(loaddisp) << loaddisp.error();
    const LoadDisp& l = *static_cast<const LoadDisp*>(loaddisp->record);
    ASSERT_EQ(l.card.size(), 5u);
    EXPECT_EQ(l.card[4].sub, "card 9 v2");
    EXPECT_EQ(l.symbol[4], "symbol 4 v2");
    EXPECT_EQ(l.server, "server 0 v2あ");
  }).join();
}

// The battle file of each volume read back whole: the counts that differ by volume, the
// entry kinds by name, the icons of the jump table and the rows read before a table.
TEST(StoreRecords, TheBattleFileReadsBackOnBothVolumes) {
  std::thread([] {
    test::insert_manifest_programs(Volume::from_index(0));
    test::insert_manifest_programs(Volume::from_index(1));
    auto groups = manifest::groups();
    ASSERT_TRUE(groups) << groups.error();
    struct Case {
      std::uint8_t volume;
      std::size_t boss_skills, gimmicks, npcs, weapon1, weapon4, weapon6, level_up, spc_default_items;
    } cases[] = {{0, 61, 45, 175, 82, 75, 76, 18, 18}, {1, 79, 46, 184, 83, 76, 77, 21, 21}};
    for (const Case& c : cases) {
      SCOPED_TRACE(int{c.volume});
      const Volume v = Volume::from_index(c.volume);
      auto bytes = layout::write_group(*manifest::find_group(**groups, "battle"), v);
      ASSERT_TRUE(bytes) << bytes.error();
      auto decoded = store::decode_group<Battle>(*bytes, "battle", &Battle::read);
      ASSERT_TRUE(decoded) << decoded.error();
      const Battle& b = *static_cast<const Battle*>(decoded->record);
      EXPECT_EQ(b.skills.size(), 304u);
      EXPECT_EQ(b.boss_skills.size(), c.boss_skills);
      EXPECT_EQ(b.gimmicks.size(), c.gimmicks);
      EXPECT_EQ(b.npcs.size(), c.npcs);
      EXPECT_EQ(b.weapon1.size(), c.weapon1);
      EXPECT_EQ(b.weapon4.size(), c.weapon4);
      EXPECT_EQ(b.weapon6.size(), c.weapon6);
      EXPECT_EQ(b.level_up.size(), c.level_up);
      EXPECT_EQ(b.spc_default_items.size(), c.spc_default_items);
      EXPECT_EQ(b.debuff_table_index.size(), c.level_up);
      ASSERT_TRUE(b.skills[0].str);
      EXPECT_EQ(b.skills[0].str->size(), 3u);
      EXPECT_EQ((*b.skills[0].str)[0], fmt::format("skills 0 v{}あ", c.volume + 1));
      ASSERT_TRUE(b.enemies[0].entry.func);
      ASSERT_TRUE(b.enemies[0].skill.ski1.str);
      ASSERT_EQ(b.enemy_list_ends.size(), 5u);
      ASSERT_TRUE(b.enemy_lists[4][6].list);
      // The last list's words reach up to qrEnemyListInfo itself.
      EXPECT_EQ(b.enemy_list_ends[4][6].va + 4 * b.enemy_lists[4][6].list->size() + 4 * b.enemy_list_ends[4][6].fill.size(),
                0x005da200u + test::manifest_shift(v));
      EXPECT_TRUE(b.enemy_list_ends[0][0].fill.empty());
      ASSERT_EQ(b.item_icons.size(), 16u);
      EXPECT_EQ(b.item_icons[1], 10 + c.volume);
      EXPECT_EQ(b.item_icons[3], 0);   // loads another register
      EXPECT_EQ(b.item_icons[9], 0);   // loads nothing
      EXPECT_EQ(b.item_icons[15], -32768);
      EXPECT_EQ(b.player_default_items.size(), 24u);
      // The 72 bytes before `weapon2` are `weapon1`'s row 81.
      EXPECT_EQ(b.weapon2_before.price, b.weapon1[81].price);
      EXPECT_EQ(b.weapon2_before.skill_id, b.weapon1[81].skill_id);
      EXPECT_EQ(b.weapon2_before.elm.e15, b.weapon1[81].elm.e15);
    }
  }).join();
}

}  // namespace
}  // namespace tovel
