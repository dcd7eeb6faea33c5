/*
 * Checks the small helpers that turn codex data into page text: English lists, capitals, link
 * collection, place phrases, and server and area names. Most cases are tables of input and
 * expected text run in a loop, and the list cases put the same items through the plain and the
 * linked form to hold both to one wording. The last test alone builds a whole codex, since names
 * of servers and keywords come from its tables.
 */
#include "tovel/codex/lists.h"

#include <gtest/gtest.h>

#include "codex_fixture.h"
#include "tovel/codex/codex.h"

namespace tovel::codex {
namespace {

TEST(CodexLists, EnglishListsOfOneTwoAndThree) {
  struct Case {
    std::vector<std::string> items;
    std::string text;
  } kCases[] = {
      {{}, ""},
      {{"Earth"}, "Earth"},
      {{"a", "b"}, "a and b"},
      {{"Earth", "Water", "Fire"}, "Earth, Water and Fire"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(and_list(c.items), c.text);
    std::vector<CodexSpan> spans;
    for (const std::string& item : c.items) spans.push_back({item, CodexLink{SkillLink{1}}});
    const CodexRow row = and_span_list(spans);
    EXPECT_EQ(row_text(row), c.text);
    // Three items give five spans, with links at 0, 2 and 4 and separators between. Empty is its
    // own case because 2 * 0 - 1 would wrap in an unsigned size.
    ASSERT_EQ(row.size(), c.items.empty() ? 0 : 2 * c.items.size() - 1);
    for (std::size_t i = 0; i < row.size(); ++i) EXPECT_EQ(row[i].target.has_value(), i % 2 == 0) << i;
  }
}

TEST(CodexLists, CapitalisedByTheFullMapping) {
  struct Case {
    // "é" takes two bytes in UTF-8 and "ß" becomes two letters, so raising the first byte alone
    // would fail here.
    std::string in, out;
  } kCases[] = {{"", ""}, {"uncommon", "Uncommon"}, {"éclair", "Éclair"}, {"ß", "SS"}, {"ßa", "SSa"}, {"1st", "1st"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(capitalised(c.in), c.out);
  }
}

TEST(CodexLists, SectionLinksWalkRowsThenTableCells) {
  const CodexLink item{ItemLink{{0, 1, 2}}}, enemy{EnemyLink{3}}, skill{SkillLink{4}}, member{MemberLink{5}};
  CodexSection plain{{CodexRow{{"only text", std::nullopt}}}, "Plain"};
  EXPECT_TRUE(section_links(plain).empty());
  CodexTable table{"T", {"a", "b"}, {{{{"x", enemy}, {"y", std::nullopt}}, {1, 0}}, {{{"z", skill}, {"w", member}}, {0, 1}}}};
  CodexSection mixed{{CodexRow{{"i", item}, {" and ", std::nullopt}}, table}, "Mixed"};
  EXPECT_EQ(section_links(mixed), (std::vector<CodexLink>{item, enemy, skill, member}));
}

// Pairs are (kind, floor) with floors counted from 0, so floors 0, 1, 5 and 2 read "1-3, 6":
// sorted, joined into runs and raised by one. Repeats count once, and the field hides the lake.
TEST(CodexLists, PlacesTextNamesOneLeadAndFloorRanges) {
  using Places = std::vector<std::pair<std::uint8_t, std::uint8_t>>;
  struct Case {
    Places places;
    std::string text;
  } kCases[] = {
      {{{0, 0}, {2, 1}, {2, 2}, {2, 3}}, "the field and floors 2-4"},
      {{{2, 0}, {2, 4}}, "floors 1, 5"},
      {{{2, 6}}, "floor 7"},
      {{{1, 0}, {1, 0}}, "the lake"},
      {{{1, 0}, {0, 0}}, "the field"},
      {{{2, 3}, {2, 3}}, "floor 4"},
      {{{2, 0}, {2, 1}, {2, 5}, {2, 2}}, "floors 1-3, 6"},
      {{}, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(places_text(c.places), c.text);
  }
  EXPECT_EQ(place_label(0, 0), "Field");
  EXPECT_EQ(place_label(1, 0), "Lake");
  EXPECT_EQ(place_label(2, 254), "F255");
  EXPECT_EQ(place_phrase(2, 0), "floor 1");
}

TEST(CodexLists, ServerAndAreaNames) {
  static const test::FixtureGroups groups = test::case_volume();
  const Codex c = Codex::from_groups(groups.groups(), Volume::from_index(0));
  // The case volume names two servers; the third has no text.
  ASSERT_EQ(c.server_names.size(), 2u);
  EXPECT_EQ(server_name(c, 2), "Lambda");
  EXPECT_EQ(server_label(c, 4), "Omega");
  EXPECT_EQ(server_name(c, 1), "TH server");  // the game text reads full-width letters as ASCII
  // An id with no keyword, here 99, shows as its number.
  EXPECT_EQ(words_area(c, {1, 2, 99}), "Hidden Holy #99");
  const CodexSpan link = area_link(c, 3, {131, 3, 5});
  EXPECT_EQ(link.text, "Sigma Twin Bright Rain");
  EXPECT_EQ(link.target, (CodexLink{AreaLink{3, {131, 3, 5}}}));
}

}  // namespace
}  // namespace tovel::codex
