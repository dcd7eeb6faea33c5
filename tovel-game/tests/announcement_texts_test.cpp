/*
 * Checks the texts shown for announcements, along with the special-area index and the host core's
 * starting values, against small hand-made tables. The announcement tests build an
 * AnnouncementTexts from a demo program and a StoryTables, then ask it for the lines of one
 * announcement and compare them as strings. The tables are read when the object is built, so a
 * test that changes them must build again to see the change. A new member's name is instead found
 * through the save passed with the call.
 */
#include "tovel/game/announcement_texts.h"

#include <string>

#include <gtest/gtest.h>

#include "story_tables.h"
#include "tovel/game/host_core.h"
#include "tovel/game/special_areas.h"

namespace tovel {
namespace {

using test::StoryTables;

std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

std::vector<std::string> texts(const std::vector<AnnouncementTexts::Bytes>& lines) {
  std::vector<std::string> out;
  for (const auto& line : lines) out.push_back(text(line));
  return out;
}

// A failed build is recorded with its error text and the test goes on with an empty
// AnnouncementTexts, so callers never dereference a missing result. ADD_FAILURE is used because
// the fatal ASSERT macros cannot return from a function that yields a value.
AnnouncementTexts built(const StoryTables& t) {
  auto made = AnnouncementTexts::build(test::demo_prg(), t.tables());
  if (!made) ADD_FAILURE() << made.error();
  return made ? std::move(*made) : AnnouncementTexts{};
}

// A special-area row of the second list with a code, its words and its server.
EventArea row(std::uint32_t code, std::array<std::optional<std::string_view>, 3> words = {},
              std::int32_t server = 0) {
  EventArea a;
  a.code = code;
  a.words = words;
  a.server = server;
  return a;
}

TEST(SpecialAreaIndex, KeepsTheFirstRowOfACodeWithItsKeywordsAndKeyItems) {
  AreaTable table;
  table.keywords = {Keyword{.word = "Hidden", .position = 0, .id = 7}, Keyword{.word = "Deep", .position = 0, .id = 8},
                    Keyword{.word = "Gate", .position = 2, .id = 9}, Keyword{.word = "Gate", .position = 2, .id = 10}};
  EventArea first = row(12, {"Hidden", "Deep", "Gate"}, 3);
  // The upper half is filled to show that the item id is the low 16 bits: 0x7FFF0021 must come out
  // as 0x21.
  first.value_8 = 0x7FFF0021;
  first.value_9 = 4;
  first.value_15 = 5;
  first.value_16 = 1;
  // Four rows leave two entries. The second row of code 12 is dropped as a duplicate, and 40000
  // does not fit a signed 16-bit code, so it must not wrap round to -25536. 0xFFFFFFFF is -1 as a
  // signed word, which does fit, and is kept.
  table.event_areas = {first, row(12, {"Hidden", std::nullopt, std::nullopt}, 1), row(40000), row(0xFFFFFFFF)};
  const SpecialAreaIndex index = SpecialAreaIndex::build(table);
  EXPECT_EQ(index.size(), 2u);
  EXPECT_EQ(index.find(40000 - 65536), nullptr);
  ASSERT_NE(index.find(-1), nullptr);
  const SpecialAreaEntry* entry = index.find(12);
  ASSERT_NE(entry, nullptr);
  // "Deep" is a word of the first position only; the first "Gate" wins.
  EXPECT_EQ(entry->words, (std::array<std::optional<std::int32_t>, 3>{7, std::nullopt, 9}));
  EXPECT_EQ(entry->value, 3);
  EXPECT_EQ(entry->key_items[0], (SpecialAreaEntry::KeyItem{0x21, 4}));
  EXPECT_EQ(entry->key_items[1].count, 0u);
  EXPECT_EQ(entry->key_items[3], (SpecialAreaEntry::KeyItem{5, 1}));
}

TEST(SpecialAreaIndex, ReadsAsManyRowsAsTheConsolesSearch) {
  struct Case {
    const char* name;
    bool first_list;
    std::size_t size;
  } kCases[] = {{"with a first list", true, 127}, {"without one", false, 126}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    AreaTable table;
    for (std::uint32_t code = 1; code <= 130; ++code) table.event_areas.push_back(row(code));
    if (c.first_list) table.code_areas.push_back(row(200));
    const SpecialAreaIndex index = SpecialAreaIndex::build(table);
    EXPECT_EQ(index.size(), c.size);
    // Codes count up from 1 in row order, so the code equal to the size is the last row read and
    // the next one is the first left out: 127 and 128 with a first list, 126 and 127 without.
    EXPECT_NE(index.find(static_cast<std::int16_t>(c.size)), nullptr);
    EXPECT_EQ(index.find(static_cast<std::int16_t>(c.size + 1)), nullptr);
    EXPECT_EQ(index.find(200), nullptr);  // the first list is not indexed
  }
}

TEST(HostCore, TakesItsTownFromTheSave) {
  struct Case {
    std::uint8_t byte;
    // Bytes 0 and 4 are their own index, while 5 and 7 give 0 and 2, five less. Byte 9 keeps its
    // town but has no index. 0xFF and 0xFE both become town -1, so 0xFE does not come through as
    // -2.
    std::int32_t town, index;
  } kCases[] = {{0, 0, 0}, {4, 4, 4}, {5, 5, 0}, {7, 7, 2}, {9, 9, -1}, {0xFF, -1, -1}, {0xFE, -1, -1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.byte));
    SaveData save = SaveData::zeroed();
    save.set_u8(33830, c.byte);
    const HostCore core = HostCore::make(save, SpecialAreaIndex{});
    EXPECT_EQ(core.town, c.town);
    EXPECT_EQ(core.town_index, c.index);
  }
  HostCore core = HostCore::make(SaveData::zeroed(), SpecialAreaIndex{});
  EXPECT_EQ(core.change_scene.kind, -1);
  EXPECT_EQ(core.game_over_started, 2);
  EXPECT_FALSE(core.frame_rate_override);
  core.frame = 57;
  // A trace line takes the frame current when it is pushed, so the frame has to be set first.
  core.push_trace("menu_ban 3");
  EXPECT_EQ(core.trace.back(), (TraceLine{57, "menu_ban 3"}));
}

TEST(AnnouncementTexts, AMemberIsNamedByWhereItsRecordPoints) {
  StoryTables t;
  const AnnouncementTexts a = built(t);
  constexpr std::uint32_t kSaveBlock = 0x01810000;
  struct Case {
    const char* name;
    std::int16_t member;
    std::uint32_t address;
    std::string want;
  } kCases[] = {
      {"a table row", 0, test::kNameTable, "Vesk"},
      {"the middle of a row", 1, test::kNameTable + 2, "sk"},
      {"past a row's name", 2, test::kNameTable + 7, ""},
      {"a name cut to its row", 18, test::kNameTable + 24, "Marrowind of the lon"},
      {"the save block", 20, kSaveBlock + 40, "Save"},
      {"the save block's end", 3, kSaveBlock + SaveData::kBlockSize - 3, "end"},
      {"the overlay", 4, test::demo_name_address(), "Pell"},
      {"nowhere", 5, 0x10, ""},
      {"past the table", 6, test::kNameTable + 48, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SaveData save = SaveData::zeroed();
    // The save block's addresses map straight to save offsets: the name written at offset 40 is
    // the one a record reaches with kSaveBlock + 40.
    const std::string held = "Save";
    for (std::size_t i = 0; i < held.size(); ++i) save.set_u8(40 + i, std::uint8_t(held[i]));
    // No NUL before the block ends: the name stops with the block.
    for (std::size_t i = 0; i < 3; ++i) save.set_u8(SaveData::kBlockSize - 3 + i, std::uint8_t("end"[i]));
    // This byte lies just past the block, so a read that ran on would give "endX".
    save.set_u8(SaveData::kBlockSize, 'X');
    // Member records are 220 bytes apart, but those from member 18 on start 1508 bytes later than
    // the same stride would put them: member 17 is at 33572 and member 18 at 35300, not 33792.
    const std::size_t record = c.member < 18 ? 29832 + 220 * std::size_t(c.member) : 31340 + 220 * std::size_t(c.member);
    save.set_u32(record, c.address);
    EXPECT_EQ(texts(a.lines(announcement(0, c.member), save)),
              (std::vector<std::string>{"New member!", "#Y" + c.want + " joined."}));
  }
}

TEST(AnnouncementTexts, AStoryAreaShowsItsServerAndWords) {
  StoryTables t;
  const AnnouncementTexts a = built(t);
  const SaveData save = SaveData::zeroed();
  // Code 5's first row wins over its second; code 9 lies on server -1, shown as server 0.
  EXPECT_EQ(texts(a.lines(announcement(1, 5), save)),
            (std::vector<std::string>{"#BL Hidden Deep Gate", "Words added."}));
  // The two spaces between A and C show that a place without a word still keeps its separator.
  EXPECT_EQ(texts(a.lines(announcement(1, 9), save)), (std::vector<std::string>{"#BD A  C", "Words added."}));
  EXPECT_TRUE(a.lines(announcement(1, 71), save).empty());
  EXPECT_EQ(a.volume(), 1);
  ASSERT_NE(a.special_areas().find(5), nullptr);
  EXPECT_EQ(a.special_areas().find(5)->key_items[0], (SpecialAreaEntry::KeyItem{0x33, 2}));
}

TEST(AnnouncementTexts, ADesktopItemShowsItsKindWordNumberAndNotice) {
  StoryTables t;
  const AnnouncementTexts a = built(t);
  // The first object was built from the full book and must still show its words, so the resize has
  // to come between the two builds.
  t.book.resize(1);
  const AnnouncementTexts short_book = built(t);
  struct Case {
    const char* name;
    const AnnouncementTexts* texts;
    std::int16_t kind, number;
    // Word, space, number and notice run together, with no space before the notice. Without a word
    // its space goes too, and a number keeps its last three digits: 1234 is shown as 234.
    std::string want;
  } kCases[] = {
      {"wallpaper", &a, 0, 7, "Wallpaper 7arrived."},
      {"music", &a, 1, 123, "Music 123arrived."},
      {"a movie without its word", &a, 2, 40, "40arrived."},
      {"kind 3", &a, 3, 5, "5arrived."},
      {"a four-digit number", &a, 0, 1234, "Wallpaper 234arrived."},
      {"a short book", &short_book, 1, 2, "2arrived."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(texts(c.texts->lines(announcement(2, c.kind, c.number), SaveData::zeroed())), std::vector<std::string>{c.want});
  }
}

TEST(AnnouncementTexts, MissingTablesGiveEmptyTextsAndABadOverlayItsSentence) {
  StoryTables t;
  t.item_texts.resize(1);
  t.servers.clear();
  const AnnouncementTexts a = built(t);
  // With no servers the letter after #B drops out, and the missing notice leaves an empty string,
  // so there are still two lines.
  EXPECT_EQ(texts(a.lines(announcement(1, 5), SaveData::zeroed())), (std::vector<std::string>{"#B Hidden Deep Gate", ""}));
  // A zeroed save holds address 0 in the member's record, which names nothing, so the colour mark
  // stands alone.
  EXPECT_EQ(texts(a.lines(announcement(0, 0), SaveData::zeroed())), (std::vector<std::string>{"New member!", "#Y"}));
  // Two bytes of program fail the build itself, where short tables merely blank the texts.
  auto bad = AnnouncementTexts::build({'M', 'W'}, t.tables());
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().starts_with("the announcements' text: ")) << bad.error();
}

}  // namespace
}  // namespace tovel
