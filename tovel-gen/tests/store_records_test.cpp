// The table store's records against the manifest's groups: each member reads the shape
// its field writes, and the files written from the synthetic programs read back member
// for member.
#include <gtest/gtest.h>

#include <thread>

#include "manifest_programs.h"
#include "record_shapes.h"
#include "tovel/data/desktop_tables.h"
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

}  // namespace
}  // namespace tovel
