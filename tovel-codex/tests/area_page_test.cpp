/*
 * Builds whole area pages and checks the words and links on them. Each test makes a codex from the
 * case volume's tables, finds an area by its server number and three words with area_detail, and
 * hands it to area_page. Many checks search the page flattened by page_text; where a link's target
 * matters, the sections and blocks are read directly.
 */
#include <gtest/gtest.h>

#include "codex_fixture.h"
#include "tovel/codex/codex.h"
#include "tovel/codex/lists.h"

namespace tovel::codex {
namespace {

// The groups stand before the codex because they must be filled before from_groups reads them, and
// members are destroyed in reverse order, so the codex goes first.
struct PageCase {
  test::FixtureGroups groups = test::case_volume();
  Codex codex;
  explicit PageCase(std::uint8_t volume = 1) {
    // Thirty lists of 140 equal entries, each (2 << 16) | 1 = 131073, so whichever list and entry
    // within those bounds is read gives the same value.
    groups.fieldui.item_box_list = std::vector<std::vector<std::int32_t>>(
        30, std::vector<std::int32_t>(140, (2 << 16) | 1));
    codex = Codex::from_groups(groups.groups(), Volume::from_index(volume));
  }
};

TEST(CodexAreaPage, AStoryAreaAndTheSameWordsElsewhere) {
  const PageCase c;
  const auto story = area_detail(c.codex.areas, 1, 1, 2, 4);
  ASSERT_TRUE(story);
  const std::string text = test::page_text(area_page(c.codex, *story));
  EXPECT_NE(text.find("Story area 20, fixed by the story, on the TH server\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("these words make story area"), std::string::npos);
  // On another server the same words point at the story area, linked by its server label.
  const auto elsewhere = area_detail(c.codex.areas, 3, 1, 2, 4);
  ASSERT_TRUE(elsewhere);
  const CodexPage page = area_page(c.codex, *elsewhere);
  ASSERT_EQ(page.sections.size(), 4u);
  const auto& second = std::get<CodexRow>(page.sections[0].blocks[1]);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0].text, "On the TH server these words make story area 20: ");
  EXPECT_EQ(second[1].text, "TH Hidden Holy Ground");
  // The link carries server 1, where the story area lies, not server 3, whose page this is.
  EXPECT_EQ(second[1].target, (CodexLink{AreaLink{1, {1, 2, 4}}}));
  EXPECT_EQ(row_text(std::get<CodexRow>(page.sections[0].blocks[0])), "A generated area on the Sigma");
}

TEST(CodexAreaPage, WordsEnemiesAndTreasure) {
  const PageCase c;
  const auto area = area_detail(c.codex.areas, 0, 131, 3, 5);
  ASSERT_TRUE(area);
  const std::string text = test::page_text(area_page(c.codex, *area));
  EXPECT_NE(text.find("## Its words\nWhere two words set the same thing, the one of higher priority wins; what no "
                      "word sets the address's own draw decides.\nA word Twin: sets the dungeon's size (priority 1)\n"
                      "B word Bright: sets the enemies' strength (-3) (priority 0)\n"
                      "C word Rain: sets the dungeon's size (priority 0)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Its dungeon ends at a time attack idol\n"), std::string::npos) << text;
  EXPECT_NE(text.find("## Enemies\n[Where each enemy appears] | Field | F1"), std::string::npos) << text;
  EXPECT_NE(text.find("## Treasure\n[Treasure box] | Field"), std::string::npos) << text;
  // One category has items; the others read entry 0, item (0, 0, 0), and so have a row.
  EXPECT_NE(text.find("★Blade"), std::string::npos) << text;
}

TEST(CodexAreaPage, FloorsWeatherAndTimeTexts) {
  const PageCase c;
  auto area = *area_detail(c.codex.areas, 0, 1, 2, 4);
  // Time 5 reads as night just as 2 does, and weather 7 still gives a text. Kind 4 adds the lake,
  // after the floor count in a generated dungeon and before it in the story's own.
  struct Case {
    std::uint32_t floors, weather, time;
    bool generated;
    std::uint32_t kind;
    const char* battle;
    const char* dungeon;
  } kCases[] = {
      {1, 7, 5, true, 0, "fine by night", "A dungeon of 1 floor"},
      {0, 4, 1, true, 4, "light snow by evening", "A dungeon of 0 floors below the lake"},
      {3, 3, 0, false, 4, "storm by day", "The story's own dungeon below the lake, 3 floors"},
      {2, 1, 2, false, 7, "cloudy by night", "The story's own dungeon, 2 floors"},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.dungeon);
    area.floors = k.floors, area.weather = k.weather, area.time = k.time;
    area.generated_dungeon = k.generated, area.field.field_kind = k.kind;
    const std::string text = test::page_text(area_page(c.codex, area));
    EXPECT_NE(text.find(k.battle), std::string::npos) << text;
    // The newline ties the match to the line's end: "1 floor" can't pass on "1 floors", nor can an
    // unwanted lake slip in after the count.
    EXPECT_NE(text.find(std::string(k.dungeon) + "\n"), std::string::npos) << text;
  }
  // The second word has no entry: its line is left off the page, while the area's name shows the
  // number in its place.
  area.words = {1, 99, 4};
  const std::string text = test::page_text(area_page(c.codex, area));
  EXPECT_EQ(text.find("B word"), std::string::npos);
  EXPECT_EQ(words_area(c.codex, area.words), "Hidden #99 Ground");
}

}  // namespace
}  // namespace tovel::codex
