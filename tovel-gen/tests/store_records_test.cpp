// The table store's records against the manifest's groups: each member reads the shape
// its field writes, and the files written from the synthetic programs read back member
// for member.
#include <gtest/gtest.h>

#include <thread>

#include <fmt/format.h>

#include "manifest_programs.h"
#include "record_shapes.h"
#include "world_disc.h"
#include "tovel/data/battle_tables.h"
#include "tovel/data/desktop_tables.h"
#include "tovel/data/effect_tables.h"
#include "tovel/data/stream_tables.h"
#include "tovel/data/newgame.h"
#include "tovel/data/world_tables.h"
#include "tovel/data/voice_tables.h"
#include "tovel/data/party_chat_tables.h"
#include "tovel/data/talk_tables.h"
#include "tovel/data/book_tables.h"
#include "tovel/data/race_tables.h"
#include "tovel/data/fieldui.h"
#include "tovel/data/store.h"
#include "tovel/data/title_tables.h"
#include "tovel/gen/manifest.h"
#include "tovel/gen/volume.h"

namespace tovel {
namespace {

// Checks that the files the generator writes can be read by the table store's records. The first
// test compares record types with the fields of their groups; the others make a full round trip.
// Synthetic programs are inserted for a volume, layout::write_group turns a group into bytes for
// it, and store::decode_group turns the bytes back into a record whose members are compared. The
// programs must be inserted before a group is written, because write_group is given just the group
// and the volume. Many synthetic texts carry their field name, index and volume number, so a value
// taken from the wrong row or volume shows up.
TEST(StoreRecords, EveryMemberReadsWhatItsFieldWrites) {
  // A failed ASSERT returns from the lambda and not from the test, so the thread is still joined.
  std::thread([] {
    test::insert_manifest_programs(Volume::from_index(0));
    auto groups = manifest::groups();
    ASSERT_TRUE(groups) << groups.error();
    // The pairing of record type and group name is made by hand, and the two can differ, as with
    // DesktopTables and desktop. A new group is not covered until it gets a line here.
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
    test::expect_record_matches<World>(*manifest::find_group(**groups, "world"));
    test::expect_record_matches<Voice>(*manifest::find_group(**groups, "voice"));
    test::expect_record_matches<PartyChat>(*manifest::find_group(**groups, "party_chat"));
    test::expect_record_matches<Talk>(*manifest::find_group(**groups, "talk"));
    test::expect_record_matches<Book>(*manifest::find_group(**groups, "book"));
    test::expect_record_matches<Race>(*manifest::find_group(**groups, "race"));
  }).join();
}

TEST(StoreRecords, ReadTheWrittenFilesBack) {
  std::thread([] {
    // Volume indexes start at 0 while the synthetic texts count from 1, so index 1 gives texts
    // ending in v2. Volume 0 is inserted too because the font check below compares against its
    // bytes.
    const Volume v2 = Volume::from_index(1);
    test::insert_manifest_programs(Volume::from_index(0));
    test::insert_manifest_programs(v2);
    auto groups = manifest::groups();
    ASSERT_TRUE(groups);
    // ASSERT cannot be used in a lambda that returns a value, so a failed write is recorded with
    // EXPECT and empty bytes are returned.
    const auto file = [&](std::string_view name) {
      auto bytes = layout::write_group(*manifest::find_group(**groups, name), v2);
      EXPECT_TRUE(bytes) << bytes.error();
      return bytes ? *bytes : std::vector<std::uint8_t>{};
    };
    // The second volume's tables lie this far from the first volume's addresses, so an address of
    // volume 1 plus s is the same table in volume 2.
    const std::uint32_t s = test::manifest_shift(v2);
    const Program& main = **volume::program(1);

    auto title_bytes = file("title");
    auto title = store::decode_group<Title>(title_bytes, "GLE's title", &store::read_group_record<Title>);
    ASSERT_TRUE(title) << title.error();
    // The loaded record has lost its type, so this cast is right only for the type that
    // decode_group was called with.
    const Title& t = *static_cast<const Title*>(title->record);
    EXPECT_EQ(t.time_idol_rank.size(), 10u);
    // The last character is not ASCII, so the comparison also covers the conversion of the text.
    EXPECT_EQ(t.time_idol_rank[0], "time_idol_rank 0 v2あ");
    EXPECT_EQ(t.noflg_deta, "noflg_deta 0 v2あ");
    EXPECT_EQ(t.vol, "vol 0 v2あ");
    ASSERT_EQ(t.save_sys_msg.size(), 64u);
    // An absent message keeps its place as an empty optional, so the entries after it do not move:
    // 63 is still found at 63.
    EXPECT_FALSE(t.save_sys_msg[3]);
    ASSERT_TRUE(t.save_sys_msg[63]);
    EXPECT_EQ((*t.save_sys_msg[63])[4], "message 63 piece 4 v2");
    EXPECT_EQ(t.mc_dir_names[3], "/SYN2-VOL4-3");

    auto fonts_bytes = file("fonts");
    auto fonts = store::decode_group<Fonts>(fonts_bytes, "GLE's fonts", &store::read_group_record<Fonts>);
    ASSERT_TRUE(fonts) << fonts.error();
    const Fonts& f = *static_cast<const Fonts*>(fonts->record);
    // Before the shift this range starts at 0x002f5600 + 0x1c00 = 0x002f7200 and ends 2048 bytes
    // later, at 0x002f7a00.
    EXPECT_EQ(f.ef8x16_past, *main.read(0x002f5600 + s + 7168, 2048));
    // The rows past the font are the volume's own bytes there, not volume 1's.
    EXPECT_NE(f.ef8x16_past, *(**volume::program(0)).read(0x002f5600 + 7168, 2048));
    EXPECT_EQ(f.ef12x20.size(), 17280u);

    auto loaddisp_bytes = file("loaddisp");
    auto loaddisp = store::decode_group<LoadDisp>(loaddisp_bytes, "GLE's loaddisp", &store::read_group_record<LoadDisp>);
    ASSERT_TRUE(loaddisp) << loaddisp.error();
    const LoadDisp& l = *static_cast<const LoadDisp*>(loaddisp->record);
    ASSERT_EQ(l.card.size(), 5u);
    // Text 9 for card 4 fits two texts to a card, numbered in sequence: 2 * 4 + 1 = 9.
    EXPECT_EQ(l.card[4].sub, "card 9 v2");
    EXPECT_EQ(l.symbol[4], "symbol 4 v2");
    EXPECT_EQ(l.server, "server 0 v2あ");
  }).join();
}

// The group's file of the volume, written and read back by the store's checked loader.
template <class T>
std::optional<store::LoadedGroup> written_back(const std::vector<Group>& groups, std::string_view name, Volume v) {
  // Both ways to fail record their error here, so callers need only stop on an empty result. The
  // template argument picks the record and must suit the named group.
  auto bytes = layout::write_group(*manifest::find_group(groups, name), v);
  if (!bytes) {
    ADD_FAILURE() << bytes.error();
    return std::nullopt;
  }
  auto decoded = store::decode_group<T>(*bytes, std::string(name), &store::read_group_record<T>);
  if (!decoded) {
    ADD_FAILURE() << decoded.error();
    return std::nullopt;
  }
  return std::move(*decoded);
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
      // The counts share one type and are filled by position, so a swapped pair would still
      // compile. Row 1 reads as 79 boss skills, 46 gimmicks, 184 NPCs and so on.
      std::size_t boss_skills, gimmicks, npcs, weapon1, weapon4, weapon6, level_up, spc_default_items;
    } cases[] = {{0, 61, 45, 175, 82, 75, 76, 18, 18}, {1, 79, 46, 184, 83, 76, 77, 21, 21}};
    for (const Case& c : cases) {
      // The cast matters because a std::uint8_t would print as a character.
      SCOPED_TRACE(int{c.volume});
      const Volume v = Volume::from_index(c.volume);
      auto loaded = written_back<Battle>(**groups, "battle", v);
      ASSERT_TRUE(loaded);
      // This reference points into the record held by loaded, which must stay alive for the rest
      // of the round.
      const Battle& b = *static_cast<const Battle*>(loaded->record);
      EXPECT_EQ(b.skills.size(), 304u);
      EXPECT_EQ(b.boss_skills.size(), c.boss_skills);
      EXPECT_EQ(b.gimmicks.size(), c.gimmicks);
      EXPECT_EQ(b.npcs.size(), c.npcs);
      EXPECT_EQ(b.weapon1.size(), c.weapon1);
      EXPECT_EQ(b.weapon4.size(), c.weapon4);
      EXPECT_EQ(b.weapon6.size(), c.weapon6);
      EXPECT_EQ(b.level_up.size(), c.level_up);
      EXPECT_EQ(b.spc_default_items.size(), c.spc_default_items);
      // This index has one entry per level_up row, 18 or 21, so it needs no count of its own.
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
      // The fill holds the words between the end of a list and the next thing in memory, as the
      // sum above shows. This list has no such gap.
      EXPECT_TRUE(b.enemy_list_ends[0][0].fill.empty());
      ASSERT_EQ(b.item_icons.size(), 16u);
      EXPECT_EQ(b.item_icons[1], 10 + c.volume);
      EXPECT_EQ(b.item_icons[3], 0);   // loads another register
      EXPECT_EQ(b.item_icons[9], 0);   // loads nothing
      // This is the lowest value of a signed 16-bit number; a read that lost the sign would give
      // 32768.
      EXPECT_EQ(b.item_icons[15], -32768);
      EXPECT_EQ(b.player_default_items.size(), 24u);
      // The 72 bytes before `weapon2` are `weapon1`'s row 81.
      EXPECT_EQ(b.weapon2_before.price, b.weapon1[81].price);
      // Row 81 exists on both volumes: it is the last of 82 rows on the first and the last but one
      // of 83 on the second.
      EXPECT_EQ(b.weapon2_before.skill_id, b.weapon1[81].skill_id);
      EXPECT_EQ(b.weapon2_before.elm.e15, b.weapon1[81].elm.e15);
    }
  }).join();
}

// The world file of each volume read back whole: the fields Saltwhirl does not read, the
// counts that differ by volume, the navigation read by its own counts, the walking PCs'
// tables the scan's answers name, the signs by symbol name and the icons by symbol size.
TEST(StoreRecords, TheWorldFileReadsBackOnBothVolumes) {
  std::thread([] {
    // This must be a named local so that it lives until the lambda ends; a temporary would be gone
    // before the first file is written.
    const test::ManifestFinders finders;
    test::insert_manifest_programs(Volume::from_index(0));
    test::insert_manifest_programs(Volume::from_index(1));
    auto groups = manifest::groups();
    ASSERT_TRUE(groups) << groups.error();
    struct Case {
      std::uint8_t volume;
      // The zeros of the first volume stand for lists that are empty there, so their elements are
      // looked at only for the second.
      std::size_t level_str, sign_weapons, search_marks, search_dummies, walk_extra_rows;
    } cases[] = {{0, 10, 0, 0, 0, 0}, {1, 15, 4, test::kSearchRows, test::kSearchDummies, 3}};
    for (const Case& c : cases) {
      SCOPED_TRACE(int{c.volume});
      const Volume v = Volume::from_index(c.volume);
      auto loaded = written_back<World>(**groups, "world", v);
      ASSERT_TRUE(loaded);
      const World& w = *static_cast<const World*>(loaded->record);
      EXPECT_EQ(w.markers.size(), 33u);
      EXPECT_EQ(w.markers[0], fmt::format("markers 0 v{}あ", c.volume + 1));
      EXPECT_EQ(w.level_str.size(), c.level_str);
      EXPECT_EQ(w.rtpc_weapon_names.size(), 98u);
      EXPECT_EQ(w.sign_weapon_names.size(), c.sign_weapons);
      EXPECT_EQ(w.search_marks.size(), c.search_marks);
      EXPECT_EQ(w.search_dummies.size(), c.search_dummies);
      EXPECT_EQ(w.walk_extra_rows.size(), c.walk_extra_rows);
      // The file names stop at their NULL, and a clip group per name, seven clips for type 15.
      ASSERT_EQ(w.rtpc_qrs_names.size(), test::world_file_types(v));
      // Names and clip groups are parallel lists: a type indexes both, so their lengths must
      // agree.
      ASSERT_EQ(w.rtpc_anms.size(), test::world_file_types(v));
      EXPECT_EQ(w.rtpc_anms[15].size(), 7u);
      EXPECT_EQ(w.rtpc_anms[14].size(), 3u);
      // A missing clip stays in its group as an empty optional, which keeps the later clips at
      // their numbers.
      EXPECT_FALSE(w.rtpc_anms[0][2]);
      EXPECT_EQ(w.tvpc_weapon_names.size(), test::world_tvpc_weapons(v));
      // n + 1 landmarks per town, one for n below 1.
      ASSERT_EQ(w.navi_landmarks.size(), 5u);
      for (std::size_t t = 0; t < 5; ++t)
        EXPECT_EQ(w.navi_landmarks[t].size(), test::kNaviMarks[t] < 1 ? 1u : test::kNaviMarks[t] + 1u) << t;
      // The counts are stored as they stand in the program, signed. A count below 1 is raised to
      // one row for the landmarks alone: 3 marks give 4 landmark rows, while 0 gives 1.
      EXPECT_EQ(w.navi_marks, std::vector<std::int16_t>(std::begin(test::kNaviMarks), std::end(test::kNaviMarks)));
      ASSERT_EQ(w.navi_lines.size(), 5u);
      EXPECT_EQ(w.navi_lines[3].size(), 18u);
      EXPECT_FALSE(w.navi_lines[3][1]);
      ASSERT_TRUE(w.navi_lines[3][5]);
      // Line 5 of town 3: a = 2, b = 0, so 2a + b + 4 = 8 bytes.
      EXPECT_EQ(w.navi_lines[3][5]->size(), 8u);
      ASSERT_EQ(w.town_icons.size(), 2u);
      EXPECT_EQ(w.town_icons[0].name, "RT01ICONPOS");
      EXPECT_EQ(w.town_icons[0].rows.size(), test::kTownSigns[0]);
      EXPECT_EQ(w.town_icons[1].rows.size(), test::kTownSigns[1]);
      // The four icon tables share one layout and three kinds of entry. A null pointer reads as no
      // value (0), a pointer where no symbol starts as an empty list (2), and a pointer to a
      // symbol as the rows its size allows (4).
      for (const FieldIcons* icons : {&w.key_icons, &w.sub_icons, &w.base_icons, &w.tree_icons}) {
        ASSERT_EQ(icons->size(), 11u);
        EXPECT_FALSE((*icons)[0]);
        ASSERT_TRUE((*icons)[2]);
        EXPECT_TRUE((*icons)[2]->empty());  // no symbol starts at its pointer
        ASSERT_TRUE((*icons)[4]);
        EXPECT_EQ((*icons)[4]->size(), 2u);
      }
      // On the first volume search_marks is empty, so indexing it there would be out of range.
      if (c.volume != 0) {
        ASSERT_TRUE(w.search_marks[0]);
        EXPECT_EQ(w.search_marks[0]->size(), test::kSearchEntries);
        // A null row between filled ones keeps its place, so row 4 is still read from index 4.
        EXPECT_FALSE(w.search_marks[2]);
        ASSERT_TRUE(w.search_marks[4]);
        EXPECT_EQ(w.search_marks[4]->size(), test::kSearchEntries);
        EXPECT_EQ(w.walk_extra_rows, std::vector<std::int32_t>(std::begin(test::kWalkExtraRows), std::end(test::kWalkExtraRows)));
        // A null name counts towards the four entries and reads as no value.
        EXPECT_FALSE(w.sign_weapon_names[1]);
      }
    }
  }).join();
}

}  // namespace
}  // namespace tovel
