// The personal data: the fields taken straight from the groups, the shapes made of
// rows of pieces, the lengths that fall back to zeros, the help maps from the scripts.
#include "tovel/fieldui/menus/personal.h"

#include <gtest/gtest.h>

#include "fieldui_fixture.h"

namespace tovel::fieldui {
namespace {

// Texts in the personal data are byte vectors, so expected values hold the view's characters with
// no closing zero byte.
Bytes b(std::string_view s) { return {s.begin(), s.end()}; }

TEST(PersonalSetUp, MenuTemplatesComeFromTheMenuRows) {
  const PersonalData p = testing::small_personal();
  ASSERT_EQ(p.menu_templates.size(), 4u);
  EXPECT_EQ(p.menu_templates[0].name, b("Top"));
  EXPECT_EQ(p.menu_templates[0].items, (std::vector<std::int16_t>{3, 4}));
  EXPECT_EQ(p.menu_templates[0].display, 4);
  EXPECT_EQ(p.menu_templates[0].width, 10);
  // A row without a title, and one without anything.
  EXPECT_TRUE(p.menu_templates[1].title.empty());
  EXPECT_EQ(p.menu_templates[1].parent, -1);
  EXPECT_EQ(p.menu_templates[2], MenuList{});
}

// text_pieces takes the pieces in order: one piece fills the first text and leaves two empty, a
// fourth is dropped, and an empty list equals a default Message. The members checked after it are
// padded in the same way, a TwoLines to two texts.
TEST(PersonalSetUp, PiecesFillThreeTextsAndLeaveTheMissingOnesEmpty) {
  const std::vector<std::string_view> one{"only"}, four{"a", "b", "c", "d"};
  EXPECT_EQ(text_pieces(one), (Message{b("only"), {}, {}}));
  EXPECT_EQ(text_pieces(four), (Message{b("a"), b("b"), b("c")}));
  EXPECT_EQ(text_pieces({}), Message{});
  const PersonalData p = testing::small_personal();
  EXPECT_EQ(p.personal_help[0], (Message{b("one"), {}, {}}));
  EXPECT_EQ(p.help_words, (TextList{b("Help"), {}}));
  EXPECT_EQ(p.party_in_info[1], (TwoLines{b("full"), {}}));
  EXPECT_EQ(p.target_info, (TwoLines{b("aim"), {}}));
}

TEST(PersonalSetUp, SixItemGetEntriesGiveThePrefixAndNoSuffix) {
  const PersonalData p = testing::small_personal();
  EXPECT_EQ(p.announce_prefix, b("Got "));
  EXPECT_TRUE(p.announce_suffix.empty());
  EXPECT_EQ(p.item_get_lines.size(), 6u);
  // The breeder's texts hold their own pair of prefix and suffix, which must agree with
  // announce_prefix and announce_suffix.
  EXPECT_EQ(p.menu_texts.breeder.item_get, (std::array<Bytes, 2>{b("Got "), {}}));
}

TEST(PersonalSetUp, NamesWordsAndFixedTextsAreShiftJis) {
  const PersonalData p = testing::small_personal();
  EXPECT_EQ(p.character_names, (TextList{b("Coryl"), b("Wren")}));
  EXPECT_EQ(p.person_names, (TextList{b("Townsman"), {}}));
  // Each answer is padded with spaces to 16 bytes, the width of the blank word checked next, so
  // the second answer starts at byte 16.
  EXPECT_EQ(p.yes_no, b("Yes             No              "));
  EXPECT_EQ(p.fixed_words[3], Bytes(16, ' '));
  EXPECT_EQ(p.slash, b("/"));
  EXPECT_EQ(p.enemy_word, b("ENEMY"));
  EXPECT_EQ(p.faces[0], (std::pair<std::string, std::string>{"xface01", "TEX_xface01"}));
  // The town trader's first offer of each list as an item word: id, kind, count.
  ASSERT_EQ(p.tpc_offers.size(), 1u);
  // Read from the low end, 0x0005 is id 5, 0x0A is kind 10 and 0x01 a count of one. The word at
  // index 2 has id 0xFFFF, which is -1 as a signed 16-bit number, with kind 0x80 and count 0.
  EXPECT_EQ(p.tpc_offers[0][0], 0x010A0005u);
  EXPECT_EQ(p.tpc_offers[0][2], 0x0080FFFFu);
}

// A list of the wrong length is neither cut nor padded to fit. The whole array stays zero, so even
// the two gate colours that are present are lost.
TEST(PersonalSetUp, ListsOfAnotherLengthGiveZeros) {
  const PersonalData p = testing::small_personal();
  EXPECT_EQ(p.panel_flash, (std::array<std::uint32_t, 5>{1, 2, 3, 4, 5}));
  EXPECT_EQ(p.gate_colours, (std::array<std::int32_t, 3>{}));  // two entries, not three
  EXPECT_EQ(p.text_set.item_icons[15], 3);
  EXPECT_EQ(p.text_set.item_pages, (std::array<std::int32_t, 5>{}));  // three, not five
}

TEST(PersonalSetUp, ControlTextsCarryTheReadableItemsPages) {
  const PersonalData p = testing::small_personal();
  ASSERT_EQ(p.control.item_pages.size(), 11u);
  EXPECT_EQ(p.control.item_pages[0].item, 42);
  ASSERT_EQ(p.control.item_pages[0].first.size(), 2u);
  EXPECT_EQ(p.control.item_pages[0].first[1], (Message{b("page two"), b("more"), {}}));
  // The later items' pages are one list for both readings.
  EXPECT_EQ(p.control.item_pages[7].item, 287);
  EXPECT_EQ(p.control.item_pages[7].first, p.control.item_pages[7].second);
  EXPECT_EQ(p.control.status_up[1], b("decreased by "));
  EXPECT_EQ(p.control.install_warn, (Message{b("w1"), b("w2"), {}}));
}

TEST(PersonalSetUp, LaterVolumesCarryTheRaceTextsAndTheFirstDoesNot) {
  // The argument is the volume counted from 0, so 1 stands for a later volume and 0 for the first.
  const PersonalData later = testing::small_personal(1);
  ASSERT_TRUE(later.menu_texts.breeder.race);
  EXPECT_EQ(later.menu_texts.breeder.race->title, b("Rankings"));
  EXPECT_EQ(later.menu_texts.breeder.race->ranks.size(), 3u);
  EXPECT_EQ(later.menu_texts.breeder.feeding_question, (Message{b("feed"), b("how"), b("many")}));
  EXPECT_EQ(later.menu_texts.breeder.no_food, b("no food"));
  EXPECT_EQ(later.volume, 1);
  const PersonalData first = testing::small_personal(0);
  // With volume 0 the race texts are absent, so code that reads them has to test for them before
  // it dereferences.
  EXPECT_FALSE(first.menu_texts.breeder.race);
  EXPECT_EQ(first.volume, 0);
}

TEST(PersonalSetUp, TheGateRefusalIsCopied) {
  const PersonalData p = testing::small_personal();
  ASSERT_TRUE(p.gate_refusal);
  EXPECT_EQ(p.gate_refusal->areas, (std::vector<std::int32_t>{3, 4}));
  EXPECT_EQ(p.gate_refusal->text, b("Gate"));
  EXPECT_EQ(p.gate_refusal->line, (Message{b("no"), {}, {}}));
  EXPECT_EQ(p.gate_refusal->status, 7);
  EXPECT_EQ(p.gate_refusal->value, 9u);
  // Entry 14 repeats entry 0 but still has to be present: the death test below cuts this list to
  // 14 entries and expects set-up to stop.
  EXPECT_EQ(p.menus.category_order[14], p.menus.category_order[0]);
}

TEST(PersonalSetUp, HelpMapsHoldEventsTwoToFour) {
  PersonalData p = testing::small_personal();
  const auto events = testing::help_events({1, 2, 3, 4, 5});
  ASSERT_TRUE(personal_event_lines(p, event::ScriptSet(events, 1)));
  ASSERT_EQ(p.help_1.size(), 3u);
  EXPECT_EQ(p.help_1.begin()->first, 2);
  // The map is ordered and has three keys, so a first key of 2 and a last of 4 leave room for 3
  // alone. Events 1 and 5 were given and passed over.
  EXPECT_EQ(p.help_1.rbegin()->first, 4);
  EXPECT_EQ(p.help_1.at(3)[0].lines, (std::vector<std::string>{"event 3"}));
  EXPECT_EQ(p.help_1.at(3)[0].name, "Guide");
  EXPECT_EQ(p.help_2.at(4)[0].lines, (std::vector<std::string>{"twin 4"}));
  // A second call replaces the entries.
  ASSERT_TRUE(personal_event_lines(p, event::ScriptSet(events, 1)));
  // Appending on the second call would make this 2.
  EXPECT_EQ(p.help_1.at(2).size(), 1u);
}

TEST(PersonalSetUp, AMissingHelpEventIsNamed) {
  // Each case leaves out one of the events 2 to 4 and expects the error to name it. An
  // initializer_list does not own its numbers; their arrays live as long as kCases because the
  // cases are brace-initialised in place.
  struct Case {
    std::initializer_list<std::uint16_t> events;
    const char* error;
  } kCases[] = {{{2, 4}, "no event 3"}, {{3, 4}, "no event 2"}, {{2, 3}, "no event 4"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.error);
    PersonalData p = testing::small_personal();
    const auto events = testing::help_events(c.events);
    const auto lines = personal_event_lines(p, event::ScriptSet(events, 1));
    ASSERT_FALSE(lines);
    EXPECT_EQ(lines.error(), c.error);
  }
}

TEST(PersonalSetUpDeathTest, ShortListsStopTheProcess) {
  struct Case {
    const char* name;
    void (*shorten)(FieldUi&);
  } kCases[] = {
      {"party in", [](FieldUi& f) { f.party_in_info.resize(1); }},
      {"party out", [](FieldUi& f) { f.party_out_info.resize(1); }},
      {"breeding help", [](FieldUi& f) { f.breeding_help.resize(1); }},
      {"category order", [](FieldUi& f) { f.category_order.resize(14); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case starts from fresh tables, so exactly one list is short when set-up runs.
    FieldUi f = testing::small_fieldui();
    c.shorten(f);
    PersonalSources s = testing::small_sources();
    // The call runs in a child process, and the text is matched against what that process writes
    // to stderr before it dies. The commas in the braces do not split the macro's arguments
    // because the call's parentheses enclose them.
    EXPECT_DEATH(personal_set_up({f, s.dtmenu, s.battle, s.newgame, s.tables}, 1), "out of range for a list of");
  }
}

}  // namespace
}  // namespace tovel::fieldui
