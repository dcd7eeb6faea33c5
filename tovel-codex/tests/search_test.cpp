// The Database's search rules, which the game's console shares for items: tokens in a
// lower-cased name, the number a story area or an enemy may be found by, and the item
// rule's "item {category} {index}" form.
#include <gtest/gtest.h>

#include "tovel/codex/codex.h"
#include "tovel/codex/search.h"
#include "tovel/codex/text.h"
#include "tovel/data/utf8.h"

namespace tovel::codex {
namespace {

TEST(CodexSearch, TheItemRule) {
  const ItemKey ale{2, 0, 5};  // category 10, index 5
  struct Case {
    const char* search;
    const char* name;
    bool matches;
  } cases[] = {
      {"item 10 5", "ale", true},       {"  item   10   5 ", "ale", true}, {"10 5", "ale", true},
      {"item 10 6", "ale", false},      {"item 10 6", "ale 6", true},     {"item", "ale", true},
      {"item    ", "ale", true},        {"", "ale", true},                {"al", "ale", true},
      {"ALE", "ale", true},             {"5", "bread", true},             {"10", "bread", true},
      {"11", "bread", false},           {"-5", "bread", false},           {"items", "ale", false},
      {"item ale", "ale", true},        {"item x", "ale", false},         {"item10", "ale", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(item_matches(SearchQuery::make(c.search), ale, c.name), c.matches) << c.search << " / " << c.name;
  CodexItem item;
  item.key = ale;
  item.name = GameText::parse("#YGreat#R Ale");
  EXPECT_TRUE(item_matches(item, "great ale"));
  EXPECT_FALSE(item_matches(item, "great bread"));
}

TEST(CodexSearch, NamesAndNumbers) {
  const auto q = [](const char* s) { return SearchQuery::make(s); };
  EXPECT_TRUE(name_matches(q(""), "anything"));
  EXPECT_TRUE(name_matches(q("Ho ly"), "holy ground"));
  EXPECT_FALSE(name_matches(q("holy sky"), "holy ground"));
  // A story area by its number; a token that reads as no number must be in the name.
  EXPECT_TRUE(name_or_number_matches(q("20"), "hidden holy ground", 20));
  EXPECT_TRUE(name_or_number_matches(q("holy 20"), "hidden holy ground", 20));
  EXPECT_FALSE(name_or_number_matches(q("21"), "hidden holy ground", 20));
  EXPECT_FALSE(name_or_number_matches(q("99999999999"), "", -1));
  // An enemy by its level; a blank name never matches, not even the empty search.
  EXPECT_TRUE(enemy_matches(q("30"), "foe", false, 30));
  EXPECT_TRUE(enemy_matches(q("30"), "foe 30", false, 2));
  EXPECT_FALSE(enemy_matches(q("70000"), "foe", false, 4464));
  EXPECT_FALSE(enemy_matches(q(""), "", true, 30));
  EXPECT_FALSE(skill_matches(q(""), "   ", true));
  EXPECT_TRUE(skill_matches(q("he"), "heal", false));
}

// The lowered name is the joined text lowered, whatever its runs: a sequence a colour
// escape broke in two joins again, and a stray byte reads as the joined text reads it.
TEST(CodexSearch, ALoweredNameIsTheJoinedTextLowered) {
  struct Case {
    const char* name;
    std::vector<std::string> runs;
    std::string lowered;
  } kCases[] = {
      {"ASCII runs", {"Long ", "ARM 2"}, "long arm 2"},
      {"a character in each run", {"\u00C0", "\u00C9B"}, "\u00E0\u00E9b"},
      {"a sequence broken across runs", {"\xC3", "\x80X"}, "\u00E0x"},
      {"a stray continuation byte", {"A\x80Z"}, "a\uFFFDz"},
      {"a U+FFFD of the text", {"\uFFFD", "Q"}, "\uFFFDq"},
      {"no runs", {}, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    GameText name;
    // Each run in a colour of its own, so the runs stay apart.
    std::uint8_t colour = 0;
    for (const std::string& run : c.runs) name.push(run, colour++);
    EXPECT_EQ(lowered_name(name), c.lowered);
    EXPECT_EQ(lowered_name(name), text::lower_case(spans_text(name)));
  }
}

// Each loading thread keeps the characters it mapped last: a second pass over a block,
// partly from that table, gives what the first gave from ICU, one character or several.
TEST(CodexSearch, CharactersMappedAgainMapAsTheFirstTime) {
  std::string block;
  for (char32_t c = 0xC0; c < 0x600; ++c) utf8::append(c, block);
  const std::string lower = text::lower_case(block);
  const std::string upper = text::upper_case(block);
  EXPECT_EQ(text::lower_case(block), lower);
  EXPECT_EQ(text::upper_case(block), upper);
  EXPECT_EQ(text::lower_case("\u00C0\u00C0b"), "\u00E0\u00E0b");
  EXPECT_EQ(text::upper_case("\u00DF\u00DF"), "SSSS");
  EXPECT_EQ(text::lower_case("\u00DF"), "\u00DF");
}

}  // namespace
}  // namespace tovel::codex
