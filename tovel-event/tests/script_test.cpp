/*
 * Checks how numbered records are decoded from 16-bit words and how a set of events is searched.
 * The decoders for instructions, conditions and settings take a type number and its words, and
 * answer nothing when the number is unknown or the word count is wrong. Equality and list search
 * then work on the decoded records, looking only at the fields a type has. The last tests build
 * events by hand, pass them to a set and look up events and messages by number, where a missing
 * entry comes back as a null pointer.
 */
#include "tovel/event/script.h"

#include <gtest/gtest.h>

#include <vector>

namespace tovel::event {
namespace {

using Words = std::vector<std::uint16_t>;

TEST(Script, RecordsAreBuiltOnlyFromTheirWordCount) {
  struct Case {
    const char* name;
    char family;  // 'i' instruction, 'c' condition, 's' setting
    std::uint16_t id;
    Words words;
    bool built;
  } kCases[] = {
      {"repeatable from no word", 'i', 3, {}, true},
      {"repeatable from one word", 'i', 3, {1}, false},
      {"wait from its count", 'i', 4, {9}, true},
      {"wait from nothing", 'i', 4, {}, false},
      {"radiator from eight words", 'i', 44, {1, 2, 3, 4, 5, 6, 7, 8}, true},
      {"radiator from seven words", 'i', 44, {1, 2, 3, 4, 5, 6, 7}, false},
      {"a type past the table", 'i', 169, {}, false},
      {"no_menu from no word", 'c', 31, {}, true},
      {"phase from one word", 'c', 2, {4}, false},
      {"has_item from five words", 'c', 32, {0, 3, 10, 2, 2}, true},
      {"a kind past the table", 'c', 40, {}, false},
      {"setting scene from six words", 's', 4, {1, 2, 3, 4, 5, 6}, true},
      {"setting scene from five words", 's', 4, {1, 2, 3, 4, 5}, false},
      {"an id past the table", 's', 10, {1}, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Keeps two outcomes apart: an empty optional means the decoder refused, while an engaged one
    // with no words is a success. Type 3 with no words gives the second, type 169 the first.
    std::optional<Words> fields;
    if (c.family == 'i') {
      const auto r = decode_instruction(c.id, c.words);
      if (r) {
        fields = Words(r->fields().begin(), r->fields().end());
        EXPECT_EQ(r->type, c.id);
      }
    } else if (c.family == 'c') {
      const auto r = decode_condition(c.id, c.words);
      if (r) {
        fields = Words(r->fields().begin(), r->fields().end());
        EXPECT_EQ(r->kind, c.id);
      }
    } else {
      const auto r = decode_setting(c.id, c.words);
      if (r) {
        fields = Words(r->fields().begin(), r->fields().end());
        EXPECT_EQ(r->id, c.id);
      }
    }
    ASSERT_EQ(fields.has_value(), c.built);
    if (fields) {
      EXPECT_EQ(*fields, c.words);
    }
  }
}

// Words 0, 1 and 2 have kinds of their own, and the larger ones tried here share Other. The raw
// word has to survive in either case, so 7 and 65535 stay distinguishable although their kind is
// the same.
TEST(Script, ComparisonWordsKeepTheirWord) {
  struct Case {
    std::uint16_t word;
    ComparisonKind kind;
  } kCases[] = {
      {0, ComparisonKind::Eq}, {1, ComparisonKind::Ge},    {2, ComparisonKind::Le},
      {3, ComparisonKind::Other}, {7, ComparisonKind::Other}, {65535, ComparisonKind::Other},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.word);
    const auto cond = decode_condition(38, Words{2, c.word});  // volume num comp
    ASSERT_TRUE(cond);
    EXPECT_EQ(cond->comparison(1).kind(), c.kind);
    EXPECT_EQ(cond->comparison(1).word, c.word);
    EXPECT_EQ(cond->fields()[1], c.word);
  }
}

// Pins that both tables list the same six field names in the same order, so the words of one can
// be compared with the other's by position.
TEST(Script, SceneSettingAndConditionCarryTheSameKeys) {
  const Words words{1, 2, 3, 4, 5, 6};
  const auto setting = decode_setting(4, words);
  const auto condition = decode_condition(5, words);
  ASSERT_TRUE(setting && condition);
  EXPECT_TRUE(std::ranges::equal(setting->fields(), condition->fields()));
  EXPECT_TRUE(std::ranges::equal(setting_fields(4), condition_fields(5)));
  EXPECT_EQ(condition_fields(5).front(), "area");
  EXPECT_EQ(condition_fields(5).back(), "block");
}

TEST(Script, EqualityLooksOnlyAtTheFieldsATypeHas) {
  auto mail = [](std::uint16_t m) { return *decode_instruction(107, Words{m}); };
  ScriptInstruction stray = mail(5);
  stray.words[3] = 99;  // past the type's one field
  ScriptInstruction repeatable{3, {}};
  // Type 3 has no fields, so even its first word lies outside them and the two must count as
  // equal.
  ScriptInstruction stray_repeatable = repeatable;
  stray_repeatable.words[0] = 1;
  const auto entry = *decode_instruction(10, Words{2, 15, 0, 0xFFFF});
  const auto entry_last = *decode_instruction(10, Words{2, 15, 0, 0});

  struct Case {
    const char* name;
    std::vector<ScriptInstruction> list;
    ScriptInstruction wanted;
    bool found;
  } kCases[] = {
      {"an empty list", {}, mail(5), false},
      {"a type without fields by its type alone", {mail(5), stray_repeatable}, repeatable, true},
      {"the same mail", {mail(4), mail(511), mail(5)}, mail(511), true},
      {"words past the fields do not count", {stray}, mail(5), true},
      {"another mail", {mail(4)}, mail(5), false},
      {"a differing last field", {entry}, entry_last, false},
      {"another type with the same word", {*decode_instruction(110, Words{5})}, mail(5), false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(contains_instruction(c.list, c.wanted), c.found);
  }
  // Kind 31 takes no words, so the 7 is ignored. Kinds 1 and 4 with the same word stay unequal, as
  // the kind itself is part of the comparison.
  ScriptCondition a{31, {}}, b{31, {7}};
  EXPECT_EQ(a, b);
  EXPECT_NE((ScriptCondition{1, {7}}), (ScriptCondition{4, {7}}));
}

ScriptEvent event(std::uint16_t number, std::string label) {
  ScriptEvent e;
  e.number = number;
  e.label = std::move(label);
  return e;
}

// The highest number kept is 499. Event 7 comes twice and the later label wins, 500 is dropped
// though the list contains it, and a gap such as 4 gives null just like the numbers out of range.
TEST(Script, SetKeepsTheLaterOfTwoEventsAndDropsNumbersPastIt) {
  std::vector<ScriptEvent> list{event(7, "first"), event(3, "three"), event(7, "second"), event(500, "past"),
                                event(499, "last")};
  const ScriptSet set(list, 2);
  EXPECT_EQ(set.volume(), 2);
  struct Case {
    std::int32_t n;
    const char* label;  // nullptr: nothing
  } kCases[] = {
      {7, "second"}, {3, "three"}, {499, "last"}, {0, nullptr},
      {4, nullptr},  {-1, nullptr}, {500, nullptr}, {65535, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.n);
    const ScriptEvent* e = set.event(c.n);
    ASSERT_EQ(e != nullptr, c.label != nullptr);
    if (e) {
      EXPECT_EQ(e->label, c.label);
    }
  }
  EXPECT_EQ(ScriptSet().event(0), nullptr);
}

// make_message drops empty lines only from the end: {hello, empty, empty} becomes one line, {a,
// empty, c} keeps three, and three empty ones leave none. A missing name and an empty name stay
// different values, nullopt against an empty string.
TEST(Script, MessageLookupGivesRecordsOfEitherList) {
  const std::string three[] = {"hello", "", ""};
  const std::string middle[] = {"a", "", "c"};
  const std::string none[] = {"", "", ""};
  ScriptEvent e = event(12, "");
  e.messages = {make_message(1, std::nullopt, three), make_message(0x1234, std::string(), middle)};
  e.parody = {make_message(2, std::string("\x82\xa0"), none)};
  const std::vector<ScriptEvent> list{e};
  const ScriptSet set(list, 0);

  struct Case {
    const char* name;
    // `i` counts within the chosen list: event 12 has two messages but one parody record, so index
    // 1 is found in the first list and not in the second.
    std::int32_t n, i;
    MessageList list;
    std::optional<ScriptMessage> want;
  } kCases[] = {
      {"no name and trailing empty lines dropped", 12, 0, MessageList::Messages,
       ScriptMessage{1, std::nullopt, {"hello"}}},
      {"an empty name and an inner empty line kept", 12, 1, MessageList::Messages,
       ScriptMessage{0x1234, std::string(), {"a", "", "c"}}},
      {"a parody twin without lines", 12, 0, MessageList::Parody, ScriptMessage{2, std::string("\x82\xa0"), {}}},
      {"a record past the messages", 12, 2, MessageList::Messages, std::nullopt},
      {"a record past the parody twins", 12, 1, MessageList::Parody, std::nullopt},
      {"a negative record", 12, -1, MessageList::Messages, std::nullopt},
      {"a hole", 13, 0, MessageList::Messages, std::nullopt},
      {"a negative event", -1, 0, MessageList::Messages, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const ScriptMessage* m = set.message(c.n, c.i, c.list);
    ASSERT_EQ(m != nullptr, c.want.has_value());
    if (m) {
      EXPECT_EQ(*m, *c.want);
    }
  }
}

}  // namespace
}  // namespace tovel::event
