// The title's and loading display's records through the process's store: the getters'
// bounds, and the rank texts a fresh save is made from.
#include <gtest/gtest.h>

#include "iso_builder.h"
#include "tovel/data/bytes.h"
#include "tovel/data/store.h"
#include "tovel/data/title_tables.h"

namespace tovel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a table file in memory. Both methods return the builder, so the calls can be chained in
// file order.
struct File {
  Bytes out;
  File& u32(std::uint32_t v) {
    // Lowest byte first, whatever the host's own order: 5 becomes 05 00 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  File& text(std::string_view t) {
    // The length counts bytes, not characters: "ランク0" is 3 * 3 + 1 = 10 in UTF-8.
    u32(static_cast<std::uint32_t>(t.size()));
    out.insert(out.end(), t.begin(), t.end());
    return *this;
  }
};

Bytes loaddisp_file() {
  File f;
  f.u32(5);
  // Each row is a pair of texts, and the last pair's second one is empty, to show that an empty
  // text loads as a value.
  for (int i = 0; i < 5; ++i) f.text(fmt::format("town {}", i)).text(i == 4 ? "" : fmt::format("sub {}", i));
  f.u32(5);
  for (auto s : {"Δ", "Θ", "Λ", "Σ", "Ω"}) f.text(s);
  return f.text("Server").out;
}

Bytes title_file() {
  File f;
  // Counts texts, not pairs: the loop below writes five pairs, ten texts in all.
  f.u32(10);
  for (int i = 0; i < 5; ++i) f.text(fmt::format("ランク{}", i)).text(fmt::format("{}:00", i));
  // These fourteen texts have no count in front, so their number is part of the layout.
  for (int i = 0; i < 14; ++i) f.text(fmt::format("word {}", i));
  f.u32(2);
  f.out.push_back(0);
  f.out.push_back(1);
  f.u32(5);
  for (int i = 0; i < 5; ++i) f.text("piece");
  f.u32(4);
  for (int i = 0; i < 4; ++i) f.text(fmt::format("/DIR{}", i));
  return f.out;
}

// Hands the two files to the process's store for the test, and its own source back after.
struct Files {
  Files() {
    // The store is shared by the whole process, so this source stays in force until the destructor
    // replaces it. Groups other than these two get an error instead of bytes.
    store::instance().set_byte_source([](Volume, store::Group g) -> store::GroupBytes {
      if (g == store::Group::LoadDisp) return loaddisp_file();
      if (g == store::Group::Title) return title_file();
      return std::unexpected(std::string("not in this test"));
    });
  }
  ~Files() {
    store::instance().set_byte_source(
        [](Volume v, store::Group g) { return store::instance().read_from_disc_or_dev(v, g); });
  }
};

TEST(TitleTables, LoadingDisplayGettersHoldToTheirLists) {
  // Must be a named object: a temporary would put the store's own source back before the getters
  // run.
  Files files;
  const TownCard fifth = tables::loaddisp::town_card(4);
  EXPECT_EQ(fifth.name, "town 4");
  EXPECT_EQ(fifth.sub, "");
  EXPECT_EQ(tables::loaddisp::server_symbol(4), "Ω");
  // The same references on every call: texts view into the kept file.
  EXPECT_EQ(tables::loaddisp::server_symbol(0).data(), tables::loaddisp::server_symbol(0).data());
  EXPECT_EQ(store::loaddisp_current().server, "Server");
  EXPECT_DEATH((void)tables::loaddisp::town_card(5), "index 5 out of range for a list of 5");
  EXPECT_DEATH((void)tables::loaddisp::server_symbol(5), "index 5 out of range for a list of 5");
}

TEST(TitleTables, NewSaveTextsAreTheCurrentVolumesRanksInShiftJis) {
  TOVEL_NEED_TOOL("xorriso");
  Files files;
  const auto dir = test::scratch_dir("title_tables");
  const Volume v = Volume::from_index(2);
  const Bytes gcmn = test::synthetic_gcmn(v);
  const GcmnRow row = test::gcmn_row_for(v, gcmn);
  set_known_gcmn_for_tests({&row, 1});
  ASSERT_TRUE(test::series_disc(v.serial(), gcmn).write(dir / "v3.iso"));
  auto source = DiscSource::open(dir / "v3.iso");
  ASSERT_TRUE(source);
  auto texts = store::new_save_texts(*source);
  // Cleared before the next ASSERT, which returns from the test when it fails, and because the
  // last check needs the table empty.
  set_known_gcmn_for_tests({});
  ASSERT_TRUE(texts) << texts.error().display();
  EXPECT_EQ(texts->volume, v);
  ASSERT_EQ(texts->rank_texts.size(), 10u);
  // Three characters of two bytes each and an ASCII digit: 7 bytes in Shift-JIS, where the file's
  // UTF-8 text has 10.
  EXPECT_EQ(texts->rank_texts[0], (Bytes{0x83, 0x89, 0x83, 0x93, 0x83, 0x4e, '0'}));
  EXPECT_EQ(texts->rank_texts[1], (Bytes{'0', ':', '0', '0'}));

  // The same image as before still opens; only the emptied table of known discs makes the call
  // fail.
  auto unknown = DiscSource::open(dir / "v3.iso");
  ASSERT_TRUE(unknown);
  EXPECT_FALSE(store::new_save_texts(*unknown));  // no known disc: the volume is not told
}

}  // namespace
}  // namespace tovel
