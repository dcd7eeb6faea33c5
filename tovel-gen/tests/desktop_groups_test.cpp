// The groups whose rows are console structs: the new game's, the desktop's, the staff
// roll's and the top page's. Their fields' edge cases byte for byte over small memory
// images with volume 1's synthetic types, and their files from the synthetic volumes read
// back by the store's records.
#include <gtest/gtest.h>

#include <thread>

#include "group_files.h"
#include "memory_image.h"
#include "tovel/data/bytes.h"
#include "tovel/data/desktop_tables.h"
#include "tovel/data/newgame.h"
#include "tovel/gen/volume.h"

namespace tovel {
namespace {

using test::Bytes;
using test::encoded;
using test::field_of;
using test::Out;
using test::with_groups;
constexpr std::uint32_t kBase = 0x00200000;

// An 8-byte trade slot: the item entry, then the value.
void put_trade(test::MemoryImage& m, std::uint32_t at, std::int16_t id, std::uint8_t num, std::uint8_t flag,
               std::int32_t value) {
  m.put16(at, static_cast<std::uint16_t>(id));
  m.put(at + 2, {num, flag});
  m.put32(at + 4, static_cast<std::uint32_t>(value));
}

TEST(DesktopGroups, TradeListsDropOnlyTheirTrailingEmptySlots) {
  with_groups([](const std::vector<Group>& groups) {
    struct Case {
      const char* name;
      std::vector<int> filled;  // the slots (0 to 15) that hold a trade
      std::uint32_t count;
    } cases[] = {
        {"all empty", {}, 0},
        {"slots 1 to 3", {0, 1, 2}, 3},
        {"an empty slot between two trades stays", {0, 2}, 3},
        {"all sixteen", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 16},
    };
    const GroupField& spc = field_of(groups, "newgame", "spc_trade");
    const Layout& row = *spc.layout.as<form::Rows>()->row;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      test::MemoryImage m(kBase, 0x1000);
      for (int slot = 0; slot < 16; ++slot) put_trade(m, kBase + 8 * slot, -1, 0xff, 0, 0);
      for (int slot : c.filled) put_trade(m, kBase + 8 * slot, static_cast<std::int16_t>(100 + slot), 1, 2, 500);
      auto v = layout::read(row, m.handle(), kBase);
      ASSERT_TRUE(v) << v.error();
      Bytes out;
      ASSERT_TRUE(layout::encode(row, *v, out));
      ASSERT_GE(out.size(), 4u);
      EXPECT_EQ(le::u32(out.data()), c.count);
      EXPECT_EQ(out.size(), 4 + 8 * c.count);
    }
  });
}

TEST(DesktopGroups, ListsEndAtTheirEndRowWhichIsNotWritten) {
  with_groups([](const std::vector<Group>& groups) {
    test::MemoryImage m(kBase, 0x2000);
    const std::uint32_t null = m.text("NULL"), other = m.text("Headline");
    // walls: the first row is the end row.
    m.put32(kBase, null);
    auto walls = encoded(field_of(groups, "desktop", "walls"), m.handle(), kBase);
    ASSERT_TRUE(walls) << walls.error();
    EXPECT_EQ(*walls, Out{}.u32(0).b);

    // news: a row whose first text is "NULL" but whose third read member (its title)
    // is not goes on; the next, titled "NULL", ends the list. html takes no bytes.
    const std::uint32_t news = kBase + 0x100;
    m.put32(news + 0, 7);
    m.put32(news + 8, other);
    m.put32(news + 12, null);
    m.put32(news + 20, 0xdeadbeef);  // html: neither read nor written
    m.put32(news + 24, 3);
    m.put32(news + 28 + 8, null);
    auto got = encoded(field_of(groups, "desktop", "news"), m.handle(), news);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, Out{}.u32(1).u32(7).u32(0).u8(1).text("Headline").u8(1).text("NULL").u8(0).u32(3).b);

    // A wallpaper with no comment: byte 0; Wall takes no bytes.
    const std::uint32_t wall = kBase + 0x200;
    m.put32(wall, other);
    m.put32(wall + 4, 2);
    m.put32(wall + 8, 0xdeadbeef);
    m.put32(wall + 24, null);
    auto one = encoded(field_of(groups, "desktop", "walls"), m.handle(), wall);
    ASSERT_TRUE(one) << one.error();
    EXPECT_EQ(*one, Out{}.u32(1).u8(1).text("Headline").u32(2).u8(0).u8(0).u8(0).b);

    // A staff roll page that is a picture alone, then the end row of two NULLs.
    const std::uint32_t pages = kBase + 0x300;
    m.put32(pages + 8, m.text("pic01"));
    auto staff = encoded(field_of(groups, "staffroll", "pages"), m.handle(), pages);
    ASSERT_TRUE(staff) << staff.error();
    EXPECT_EQ(*staff, Out{}.u32(1).u8(0).u8(1).text("pic01").b);
  });
}

TEST(DesktopGroups, BoardThreadsWithoutPostsAndPostsWithoutLines) {
  with_groups([](const std::vector<Group>& groups) {
    const Layout& thread = *field_of(groups, "toppage", "threads").layout.as<form::Rows>()->row;
    test::MemoryImage m(kBase, 0x2000);
    // A thread with no list, then one with three posts: NULL lines, a count of 0, and
    // two lines (the count lies in maxLines, the word before the pointer).
    const std::uint32_t posts = kBase + 0x100;
    for (std::uint32_t k = 0; k < 3; ++k) m.put32(posts + 20 * k, k);
    m.put32(posts + 20 + 12, 0);
    m.put32(posts + 20 + 16, m.text("never read"));
    m.put32(posts + 40 + 12, 2);
    m.put32(posts + 40 + 16, m.text("one"));
    m.text("two");
    m.put32(kBase + 12, m.text("Thread"));
    m.put32(kBase + 16, posts);
    m.put32(kBase + 20, 3);
    struct Case {
      const char* name;
      std::uint32_t at;
      Bytes want;
    } cases[] = {
        {"no list", kBase, Out{}.u8(0).u8(0).b},
        {"three posts", kBase + 12,
         Out{}.u8(1).text("Thread").u8(1).u32(3).u32(0).u8(0).u8(0).u32(0).u32(1).u8(0).u8(0).u32(0).u32(2).u8(0).u8(0)
             .u32(2).text("one").text("two").b},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      auto v = layout::read(thread, m.handle(), c.at);
      ASSERT_TRUE(v) << v.error();
      Bytes out;
      ASSERT_TRUE(layout::encode(thread, *v, out));
      EXPECT_EQ(out, c.want);
    }
  });
}

TEST(DesktopGroups, EachVolumeWritesItsOwnCountsAndEntries) {
  test::with_groups(
      [](const std::vector<Group>& groups) {
        test::Volumes files{groups, {}};
        struct Case {
          std::uint8_t volume;
          std::size_t chars, spc, npc;
        } cases[] = {{0, 18, 17, 48}, {1, 21, 20, 54}};
        for (const Case& c : cases) {
          SCOPED_TRACE(int(c.volume));
          const Volume v = Volume::from_index(c.volume);
          const std::uint32_t s = test::manifest_shift(v);
          const NewGame& game = files.record<NewGame>("newgame", v);
          EXPECT_EQ(game.chars.size(), c.chars);
          EXPECT_EQ(game.spc_trade.size(), c.spc);
          EXPECT_EQ(game.npc_trade.size(), c.npc);
          EXPECT_EQ(game.tpc_trade.size(), 24u);
          EXPECT_EQ(game.spc_name_list, 0x00387840 + s);
          EXPECT_EQ(game.qrs_name_list, 0x00387600 + s);
          ASSERT_TRUE(game.chars[0].field1);
          EXPECT_EQ(*game.chars[0].field1, fmt::format("chars 0 v{}あ", c.volume + 1));

          const DesktopTables& desk = files.record<DesktopTables>("desktop", v);
          EXPECT_EQ(desk.walls.size(), 3u);
          EXPECT_EQ(desk.news.size(), 3u);
          ASSERT_TRUE(desk.streams[2].comment);
          EXPECT_EQ(desk.streams[2].comment->size(), 2u);
          EXPECT_EQ(desk.audio_lock.size(), 11u);

          // The scene file is the volume's own entry of the table.
          const StaffRoll& roll = files.record<StaffRoll>("staffroll", v);
          EXPECT_EQ(roll.qrs, fmt::format("qrs 0 v{}あ", c.volume + 1));
          ASSERT_EQ(roll.pages.size(), 3u);
          ASSERT_TRUE(roll.pages[0].credits);
          EXPECT_EQ(roll.pages[0].credits->size(), 2u);

          const TopPage& top = files.record<TopPage>("toppage", v);
          ASSERT_EQ(top.threads.size(), 63u);
          ASSERT_TRUE(top.threads[62].posts);
          EXPECT_EQ((*top.threads[62].posts)[1].lines.size(), 2u);
          EXPECT_EQ(top.player, fmt::format("player 0 v{}あ", c.volume + 1));
        }
        // Brackmoore's desktop has no staff roll: 40 bytes of zeros.
        auto bra = layout::write_group(*manifest::find_group(groups, "staffroll"), Volume::from_index(3));
        ASSERT_TRUE(bra) << bra.error();
        EXPECT_EQ(*bra, Bytes(40, 0));
      },
      {0, 1, 3});
}

TEST(DesktopGroups, TheCurrentVolumesDesktopIsTheVolumesOwn) {
  Bytes file;
  std::thread([&] {
    for (std::uint8_t v : {0, 1}) test::insert_manifest_programs(Volume::from_index(v));
    auto groups = manifest::groups();
    ASSERT_TRUE(groups) << groups.error();
    auto bytes = layout::write_group(*manifest::find_group(**groups, "desktop"), Volume::from_index(1));
    ASSERT_TRUE(bytes) << bytes.error();
    file = *bytes;
  }).join();
  store::Store s("/nonexistent");
  s.set_byte_source([&](Volume v, store::Group g) -> store::GroupBytes {
    if (v.index() == 1 && g == store::Group::Desktop) return file;
    return std::unexpected(std::string("not in this test"));
  });
  s.set_disc(Volume::from_index(1), "/nonexistent/vol2.iso");
  const DesktopTables& current = s.current<DesktopTables>(store::Group::Desktop, &store::read_group_record<DesktopTables>);
  const DesktopTables& own =
      s.group<DesktopTables>(Volume::from_index(1), store::Group::Desktop, &store::read_group_record<DesktopTables>);
  EXPECT_EQ(current.mail_newmail, own.mail_newmail);
  EXPECT_EQ(current.walls.size(), own.walls.size());
  EXPECT_EQ(current.audio_lock, own.audio_lock);
}

}  // namespace
}  // namespace tovel
