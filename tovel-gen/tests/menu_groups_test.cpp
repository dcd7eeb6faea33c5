// The system menu's and the text drawer's groups: their fields' edge cases byte for byte
// over small memory images, and their files from the synthetic volumes read back by the
// table store's records.
#include <gtest/gtest.h>

#include <deque>
#include <thread>

#include "group_files.h"
#include "manifest_programs.h"
#include "memory_image.h"
#include "tovel/data/bytes.h"
#include "tovel/data/fatal.h"
#include "tovel/data/desktop_tables.h"
#include "tovel/data/store.h"
#include "tovel/gen/manifest.h"
#include "tovel/gen/volume.h"

namespace tovel {
namespace {

using test::encoded;
using test::field_of;
using test::Out;
using test::Volumes;
using test::with_groups;
// The address the small images start at. Fields are encoded from here rather than from their
// places in a real volume.
constexpr std::uint32_t kMenuGroupsBase = 0x00200000;

// A row is three pointers, 12 bytes: name, title and data. Data is two 16-bit numbers, a signed
// 16-bit count and then the items. A NULL pointer becomes a 0 presence byte, and the count is held
// between 0 and 16.
TEST(MenuGroups, MenuElementsWriteAbsentPartsAndClampTheirItems) {
  with_groups([](const std::vector<Group>& groups) {
    test::MemoryImage m(kMenuGroupsBase, 0x2000);
    // Row 0: all three pointers NULL. Row 1: a name, a title and 20 items (16 kept).
    // Row 2: only data, whose count is negative. The other ten rows: NULL.
    m.put32(kMenuGroupsBase + 12, m.text("Sound"));
    m.put32(kMenuGroupsBase + 16, m.text("SOUND"));
    // Both blocks lie clear of the 13 rows, which take 156 bytes. The first needs 6 + 2 * 20 = 46
    // bytes, so it ends before the second begins.
    const std::uint32_t many = kMenuGroupsBase + 0x400, negative = kMenuGroupsBase + 0x480;
    m.put16(many, 0xfff0);
    m.put16(many + 2, 120);
    m.put16(many + 4, 20);
    // Each item holds its own index, so a list that starts late or drops the wrong end shows in
    // the bytes.
    for (std::uint16_t k = 0; k < 20; ++k) m.put16(many + 6 + 2 * k, k);
    m.put32(kMenuGroupsBase + 20, many);
    // 0xffff is -1 as a signed count and gives no items; read as unsigned it would give 16. The
    // two numbers before it stay 0.
    m.put16(negative + 4, 0xffff);
    // Row 2 starts at + 24, and its data pointer is 8 bytes further.
    m.put32(kMenuGroupsBase + 32, negative);

    Out want;
    want.u32(13).u8(0).u8(0).u8(0);
    // The count is 16 bits in memory but 32 in the file, and it is the clamped 16, not the stored
    // 20.
    want.u8(1).text("Sound").u8(1).text("SOUND").u8(1).u16(0xfff0).u16(120).u32(16);
    for (std::uint16_t k = 0; k < 16; ++k) want.u16(k);
    want.u8(0).u8(0).u8(1).u16(0).u16(0).u32(0);
    for (int row = 3; row < 13; ++row) want.u8(0).u8(0).u8(0);
    auto got = encoded(field_of(groups, "dtmenu", "elements"), m.handle(), kMenuGroupsBase);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, want.b);
  });
}

// A length that divides evenly must not leave an empty piece at the end: 32 bytes give two pieces,
// while 40 give 16, 16 and 8.
TEST(MenuGroups, TextChunksCutTheirTextEverySixteenBytes) {
  with_groups([](const std::vector<Group>& groups) {
    const std::string a(16, 'a'), b(16, 'b'), c(8, 'c');
    struct Case {
      const char* name;
      std::string text;
      std::vector<std::string> pieces;
    } cases[] = {
        {"32 bytes, two pieces", a + b, {a, b}},
        {"40 bytes, the last piece 8", a + b + c, {a, b, c}},
        {"an empty text, no piece", "", {}},
    };
    for (const Case& k : cases) {
      SCOPED_TRACE(k.name);
      test::MemoryImage m(kMenuGroupsBase, 0x1000);
      m.put32(kMenuGroupsBase, m.text(k.text));
      Out want;
      want.u32(static_cast<std::uint32_t>(k.pieces.size()));
      for (const std::string& p : k.pieces) want.text(p);
      auto got = encoded(field_of(groups, "dtmenu", "dialog"), m.handle(), kMenuGroupsBase);
      ASSERT_TRUE(got) << got.error();
      EXPECT_EQ(*got, want.b);
    }
  });
}

// The image is left at zero, so each field finds a NULL pointer. Unlike the parts of a menu
// element, these fields have no presence byte to write, so encoding must fail.
TEST(MenuGroups, ANullPointerFailsThePointerFields) {
  with_groups([](const std::vector<Group>& groups) {
    test::MemoryImage m(kMenuGroupsBase, 0x1000);
    for (const char* name : {"dialog", "reset_info", "reset_info2", "help"}) {
      SCOPED_TRACE(name);
      EXPECT_FALSE(encoded(field_of(groups, "dtmenu", name), m.handle(), kMenuGroupsBase));
    }
  });
}

TEST(MenuGroups, EachVolumeKeepsItsOwnQuestionAndTrims) {
  test::with_groups(
      [](const std::vector<Group>& groups) {
        test::Volumes files{groups, {}};
        for (std::uint8_t index : {0, 2}) {
          SCOPED_TRACE(int(index));
          const Volume v = Volume::from_index(index);
          const std::uint32_t s = test::manifest_shift(v);
          const Program& main = **volume::program(index);

          // clearFlagStr's entry of the volume: the address itself on Saltwhirl, + 8 on Fernhold.
          const DtMenu& menu = files.record<DtMenu>("dtmenu", v);
          ASSERT_EQ(menu.clear_flag.size(), 3u);
          EXPECT_EQ(menu.clear_flag[1], fmt::format("clear_flag 1 v{}", index + 1));
          EXPECT_EQ(menu.elements.size(), 13u);
          EXPECT_EQ(menu.help.size(), 4u);
          EXPECT_EQ(menu.help[3].size(), 2u);
          // The last character is outside ASCII, so this also covers the conversion to UTF-8 on
          // the way to the record.
          EXPECT_EQ(menu.time_max, fmt::format("time_max 0 v{}あ", index + 1));

          const Kanji& kanji = files.record<Kanji>("kanji", v);
          ASSERT_EQ(kanji.english_font_ofs_s.size(), 128u);
          ASSERT_EQ(kanji.english_font_ofs_s_past.size(), 3u);
          for (std::uint32_t k = 0; k < 3; ++k) {
            // The cast reduces the record's entry to the 16 bits that number_at reads, so a sign
            // cannot make equal entries differ.
            EXPECT_EQ(static_cast<std::uint16_t>(kanji.english_font_ofs_s_past[k]), test::number_at(main, 0x002fb6f0 + s + 2 * k, 2));
            // The large table ends where the small one begins.
            EXPECT_EQ(kanji.english_font_ofs_l_past[k], kanji.english_font_ofs_s[k]);
          }
          ASSERT_EQ(kanji.sprite_color_table.size(), 24u);
          // Entries are 8 bytes apart in the program but only their first 4 are kept. The last
          // one, at + 184, would show a wrong stride that the first cannot.
          for (std::uint32_t k : {0u, 23u}) {
            auto entry = main.read(0x002fb430 + s + 8 * k, 4);
            ASSERT_TRUE(entry);
            EXPECT_TRUE(std::equal(entry->begin(), entry->end(), kanji.sprite_color_table[k].begin()));
          }
          ASSERT_EQ(kanji.alpha_blend_tbl.size(), 9u);
          // Entries are 8 bytes wide, so the ninth is at + 64.
          EXPECT_EQ(kanji.alpha_blend_tbl[8], test::number_at(main, 0x00348580 + s + 64, 8));
        }
      },
      {0, 1, 2});
}

TEST(MenuGroups, AKanjiFileIsItsFieldsWithNothingBetween) {
  std::thread([] {
    test::insert_manifest_programs(Volume::from_index(0));
    auto groups = manifest::groups();
    ASSERT_TRUE(groups) << groups.error();
    auto bytes = layout::write_group(*manifest::find_group(**groups, "kanji"), Volume::from_index(0));
    ASSERT_TRUE(bytes) << bytes.error();
    // Each pair is a 4-byte count and its data: 128 and 3 offsets of 2 bytes for each of the two
    // fonts, 24 colours of 4 and 9 blend values of 8, 716 bytes in all.
    EXPECT_EQ(bytes->size(), (4 + 256) + (4 + 6) + (4 + 256) + (4 + 6) + (4 + 24 * 4) + (4 + 9 * 8));
  }).join();
}

}  // namespace
}  // namespace tovel
