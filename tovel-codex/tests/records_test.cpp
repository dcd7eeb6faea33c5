// The records' texts and lists where they may live apart from their codex: copies that
// outlive it, a codex moved to another thread or over another, and texts kept in each of
// their places comparing equal.
#include <gtest/gtest.h>

#include <memory_resource>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "codex_fixture.h"
#include "lib/records.h"
#include "lib/row_texts.h"
#include "tovel/codex/codex.h"

namespace tovel::codex {
namespace {

// Names and help lines too long to be kept inside a text, so the codex's arena holds them.
constexpr std::string_view kLongName = "#YA blade of a name too long#R to keep inside";
constexpr std::string_view kLongHelp = "A help line long enough to need a place of its own.";
constexpr std::string_view kLongSkill = "#GA skill whose name runs past the inside room";
constexpr std::string_view kLongFoe = "#RAn enemy named at a length past the room";

test::FixtureGroups long_text_volume() {
  test::FixtureGroups f = test::case_volume();
  f.battle.weapon1[0].str = f.packed(std::string(kLongName), std::string(kLongHelp), std::string(kLongHelp) + " Two.");
  f.battle.skills[0].str = f.packed(std::string(kLongSkill), std::string(kLongHelp), "");
  f.battle.enemies[0].e0.name = f.keep(std::string(kLongFoe));
  return f;
}

void expect_long_texts(const CodexItem& blade, const CodexSkill& skill, const CodexEnemy& foe) {
  EXPECT_EQ(blade.name, GameText::parse(kLongName));
  EXPECT_EQ(spans_text(blade.name), "A blade of a name too long to keep inside");
  ASSERT_EQ(blade.help.size(), 2u);
  EXPECT_EQ(spans_text(blade.help[0]), kLongHelp);
  EXPECT_EQ(spans_text(blade.help[1]), std::string(kLongHelp) + " Two.");
  EXPECT_EQ(skill.name, GameText::parse(kLongSkill));
  ASSERT_EQ(skill.help.size(), 1u);
  EXPECT_EQ(foe.name, GameText::parse(kLongFoe));
  ASSERT_EQ(foe.name.run_count(), 1u);
  EXPECT_EQ(foe.name.run(0).colour, 0);
}

TEST(CodexRecords, CopiesOutliveTheirCodex) {
  const test::FixtureGroups f = long_text_volume();
  std::optional<CodexItem> blade;
  std::optional<CodexSkill> skill;
  std::optional<CodexEnemy> foe;
  std::vector<CodexItem> items;
  {
    const Codex c = Codex::from_groups(f.groups(), Volume::from_index(0));
    blade = *c.item({0, 0, 0});
    skill = c.skills[0];
    foe = c.enemies[0];
    items = c.items;
    EXPECT_EQ(*blade, *c.item({0, 0, 0}));
    EXPECT_EQ(items, c.items);
  }
  // The codex and its arena are gone; the copies read their own bytes.
  expect_long_texts(*blade, *skill, *foe);
  EXPECT_EQ(items.front(), *blade);
}

TEST(CodexRecords, ACodexMovesWholeToAnotherThreadAndOverAnother) {
  const test::FixtureGroups f = long_text_volume();
  Codex c = Codex::from_groups(f.groups(), Volume::from_index(0));
  const CodexItem kept = *c.item({0, 0, 0});
  // Moved over a codex of its own kind: the old one's records and arena both go.
  Codex moved = Codex::from_groups(f.groups(), Volume::from_index(0));
  moved = std::move(c);
  std::optional<CodexItem> read;
  std::thread reader([codex = std::move(moved), &read]() mutable {
    read = *codex.item({0, 0, 0});
    expect_long_texts(*codex.item({0, 0, 0}), codex.skills[0], codex.enemies[0]);
    const Codex gone = std::move(codex);  // the codex ends on this thread
  });
  reader.join();
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, kept);
}

TEST(GameText, EqualWhereverItsBytesAre) {
  std::pmr::monotonic_buffer_resource arena;
  struct Case {
    const char* name;
    std::string_view text;
  } kCases[] = {
      {"a short plain text, kept inside", "Ale"},
      {"a short coloured text, kept inside", "#YAle#R 2"},
      {"a long plain text", "A plain text long enough to leave the inside"},
      {"a long coloured text", "#GA coloured#R text long enough #Bto leave"},
      {"the empty text", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const GameText heap = GameText::parse(c.text);
    GameText in_arena = GameText::parse(c.text, &arena);
    EXPECT_EQ(in_arena, heap);
    const GameText copy = in_arena;
    EXPECT_EQ(copy, heap);
    GameText assigned = GameText::parse("something else entirely, and long too");
    assigned = in_arena;
    EXPECT_EQ(assigned, heap);
    const GameText moved = std::move(in_arena);
    EXPECT_EQ(moved, heap);
    EXPECT_TRUE(in_arena.empty());
    ASSERT_EQ(moved.run_count(), heap.run_count());
    for (std::size_t i = 0; i < heap.run_count(); ++i) EXPECT_EQ(moved.run(i), heap.run(i));
    EXPECT_NE(GameText::parse("other"), heap);
  }
}

TEST(TextLines, CopiesOwnTheirLinesAndMovesKeepThem) {
  std::pmr::monotonic_buffer_resource arena;
  const GameText first = GameText::parse("A first help line that is long enough");
  const GameText second = GameText::parse("#YSecond");
  TextLines lines(3, &arena);
  lines.push_back(GameText::parse("A first help line that is long enough", &arena));
  lines.push_back(GameText::parse("#YSecond", &arena));
  lines.push_back(GameText::parse(" ", &arena));
  lines.pop_back();
  const TextLines expected = {first, second};
  EXPECT_EQ(lines, expected);
  EXPECT_NE(lines, (TextLines{first}));
  TextLines copy = lines;
  EXPECT_EQ(copy, expected);
  TextLines assigned = {second};
  assigned = lines;
  EXPECT_EQ(assigned, expected);
  const TextLines moved = std::move(lines);
  EXPECT_EQ(moved, expected);
  EXPECT_TRUE(lines.empty());
  copy = TextLines{};
  EXPECT_TRUE(copy.empty());

  // A room of one line, its long bytes in the arena, moved over a list and copied.
  TextLines one(1, &arena);
  one.push_back(GameText::parse("A first help line that is long enough", &arena));
  EXPECT_EQ(one, (TextLines{first}));
  TextLines moved_one = std::move(one);
  EXPECT_TRUE(one.empty());
  EXPECT_EQ(moved_one, (TextLines{first}));
  TextLines over = {first, second};
  over = std::move(moved_one);
  EXPECT_EQ(over, (TextLines{first}));
  const TextLines copied_one = over;
  over.pop_back();
  EXPECT_TRUE(over.empty());
  EXPECT_EQ(copied_one, (TextLines{first}));
}

TEST(TextLines, RoomFromOneBlockServesManyRecordsAndTheirCopies) {
  // Lists of one line past a block's worth, a list longer than a block, and none: each
  // keeps its own lines, and a copy outlives the arena they were read into.
  std::vector<TextLines> copies;
  std::vector<std::string> texts;
  {
    std::pmr::monotonic_buffer_resource arena;
    LineRoom room(arena);
    std::vector<TextLines> kept;
    for (int r = 0; r < 300; ++r) {
      texts.push_back("#YHelp line " + std::to_string(r) + " of a row long enough for the arena");
      TextLines lines = room.lines(1);
      lines.push_back(GameText::parse(texts.back(), room.arena()));
      kept.push_back(std::move(lines));
    }
    TextLines many = room.lines(400);
    for (int k = 0; k < 400; ++k) many.push_back(GameText::parse("line", room.arena()));
    EXPECT_TRUE(room.lines(0).empty());
    for (int r = 0; r < 300; ++r) EXPECT_EQ(kept[r], (TextLines{GameText::parse(texts[r])})) << r;
    EXPECT_EQ(many.size(), 400u);
    EXPECT_EQ(many.back(), GameText::parse("line"));
    copies = {kept.front(), kept.back(), many};
  }
  EXPECT_EQ(copies[0], (TextLines{GameText::parse(texts.front())}));
  EXPECT_EQ(copies[1], (TextLines{GameText::parse(texts.back())}));
  EXPECT_EQ(copies[2].size(), 400u);
}

TEST(TextLines, ARowsNameAndHelpReadInOneCallMatchTheTextsReadApart) {
  // Rows of every shape the tables give: no texts, a name alone, blank lines at the end
  // of each kind (plain blanks dropped unread, texts that read as blanks dropped after),
  // a blank line kept before a line that is not, and texts long enough for the arena.
  const std::string long_help = "#GA help line long enough#R to be kept in the arena.";
  const std::string long_name = "#YA name of a row that is long#R %9";
  struct Case {
    const char* name;
    PackedTexts texts;
    std::vector<std::string_view> help;  // the lines the help reads as
  } kCases[] = {
      {"no texts", std::nullopt, {}},
      {"an empty list", std::vector<std::string_view>{}, {}},
      {"a name alone", std::vector<std::string_view>{"#YBlade#R 2 %9"}, {}},
      {"a name and a blank", std::vector<std::string_view>{"Blade", " "}, {}},
      {"a line and an empty one", std::vector<std::string_view>{"Blade", "Sharp.", ""}, {"Sharp."}},
      {"blanks of every kind at the end",
       std::vector<std::string_view>{"Blade", "Sharp.", "\t", "\u3000", "#R", "%F", "  "},
       {"Sharp."}},
      {"a blank kept before a line", std::vector<std::string_view>{"Blade", " ", "Two.", " "}, {" ", "Two."}},
      {"a no-break space at the end", std::vector<std::string_view>{"Blade", "Sharp.", "\u00A0"}, {"Sharp."}},
      {"a last line of a character past ASCII", std::vector<std::string_view>{"Blade", "\u00E9"}, {"\u00E9"}},
      {"a last line that begins with an escape", std::vector<std::string_view>{"Blade", "#Yx"}, {"#Yx"}},
      {"a last line that begins with a symbol", std::vector<std::string_view>{"Blade", "%9 hot"}, {"%9 hot"}},
      {"a last line that begins with a wide space", std::vector<std::string_view>{"Blade", "\u3000x"}, {"\u3000x"}},
      {"a last line that begins with a control byte", std::vector<std::string_view>{"Blade", "\x01"}, {"\x01"}},
      {"a last line that begins with a tab, then a letter", std::vector<std::string_view>{"Blade", "\tx"}, {"\tx"}},
      {"blanks of each kind kept before a last line of a letter",
       std::vector<std::string_view>{"Blade", " ", "\u3000", "#Y", "x", " ", ""},
       {" ", "\u3000", "#Y", "x"}},
      {"only blanks after the name", std::vector<std::string_view>{"Blade", " ", "\u3000", "#Y", " "}, {}},
      {"long texts", std::vector<std::string_view>{long_name, long_help, "Short.", long_help},
       {long_help, "Short.", long_help}},
  };
  std::pmr::monotonic_buffer_resource arena;
  LineRoom room(arena);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TextLines expected_help;
    if (!c.help.empty()) expected_help = TextLines(c.help.size(), nullptr);
    for (const std::string_view line : c.help) expected_help.push_back(GameText::parse(line));
    const GameText expected_name = c.texts && !c.texts->empty() ? GameText::parse(c.texts->front()) : GameText{};
    // Read over a record that held texts of the heap's before.
    GameText name = GameText::parse(long_name);
    TextLines help = {GameText::parse(long_help), GameText::parse("old")};
    name_and_help(c.texts, room, name, help);
    EXPECT_EQ(name, expected_name);
    EXPECT_EQ(help, expected_help);
    EXPECT_EQ(name, first_text(c.texts));
    EXPECT_EQ(help, help_lines(c.texts));
    EXPECT_EQ(help, help_lines(c.texts, &arena));
    EXPECT_EQ(help, help_lines(c.texts, room));
    // The records' own step, into a name and help as a record is first made.
    GameText fresh_name;
    TextLines fresh_help;
    row_texts::into_fresh(c.texts, room, fresh_name, fresh_help);
    EXPECT_EQ(fresh_name, expected_name);
    EXPECT_EQ(fresh_help, expected_help);
  }
}

TEST(BoundedList, KeepsOrderDropsAndCompares) {
  TaughtSkills skills = {4, 9, 2};
  EXPECT_EQ(skills.size(), 3u);
  EXPECT_EQ(erase_if(skills, [](std::uint16_t s) { return s == 9; }), 1u);
  EXPECT_EQ(skills, (TaughtSkills{4, 2}));
  EXPECT_NE(skills, (TaughtSkills{4}));
  skills.push_back(7);
  EXPECT_EQ(skills.back(), 7);
  const TaughtSkills copy = skills;
  skills.clear();
  EXPECT_TRUE(skills.empty());
  EXPECT_EQ(copy, (TaughtSkills{4, 2, 7}));
}

// A list's entries past its size are never cleared: whatever a list held before, or the
// room a record is made in held, what was put since is all a look, a copy or a compare
// sees.
TEST(BoundedList, HoldsOnlyWhatWasPutSinceWhateverItsRoomHeld) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> before;  // put, then cleared
    std::vector<std::uint16_t> after;
  } kCases[] = {
      {"empty after full", {1, 2, 3}, {}},
      {"shorter after full", {1, 2, 3}, {7}},
      {"the same values again", {4, 5}, {4, 5}},
      {"longer after shorter", {8}, {9, 8, 7}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TaughtSkills list;
    for (const std::uint16_t v : c.before) list.push_back(v);
    list.clear();
    TaughtSkills expected;
    for (const std::uint16_t v : c.after) {
      list.push_back(v);
      expected.emplace_back(v);
    }
    EXPECT_EQ(list, expected);
    EXPECT_EQ(std::vector<std::uint16_t>(list.begin(), list.end()), c.after);
    TaughtSkills copy;
    copy.push_back(99);
    copy = list;
    EXPECT_EQ(copy, list);
    EXPECT_EQ(copy.size(), c.after.size());
    // Texts are whole objects, the list's room all made with it.
    EnemyAttacks names;
    for (const std::uint16_t v : c.before) names.push_back(GameText::parse(std::to_string(v)));
    names.clear();
    for (const std::uint16_t v : c.after) names.push_back(GameText::parse(std::to_string(v)));
    ASSERT_EQ(names.size(), c.after.size());
    for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(spans_text(names[i]), std::to_string(c.after[i]));
    const EnemyAttacks names_copy = names;
    EXPECT_EQ(names_copy, names);
  }
}

// A list holding `held`, pushed one by one.
AddedEffects holding(const std::vector<std::pair<std::uint8_t, std::int16_t>>& held) {
  AddedEffects list;
  for (const auto& e : held) list.push_back(e);
  return list;
}

// Entries appended with the size kept aside are what pushes of them one by one give,
// after whatever the list held, and a later push follows them.
TEST(BoundedList, AppendedEntriesAreThoseOfPushesOneByOne) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::uint8_t, std::int16_t>> held;
    std::vector<std::pair<std::uint8_t, std::int16_t>> appended;
  } kCases[] = {
      {"nothing to nothing", {}, {}},
      {"nothing to a list", {{1, 5}}, {}},
      {"to an empty list", {}, {{0, -1}, {4, 2}}},
      {"to a held list, up to its length", {{1, 1}, {2, 2}}, {{3, 3}, {4, 4}, {5, 5}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    AddedEffects appended = holding(c.held);
    AddedEffects pushed = holding(c.held);
    appended.append([&c](auto put) {
      for (const auto& [kind, value] : c.appended) put(kind, value);
    });
    for (const auto& e : c.appended) pushed.push_back(e);
    EXPECT_EQ(appended, pushed);
    EXPECT_EQ(appended.size(), c.held.size() + c.appended.size());
    if (appended.size() < appended.capacity()) {
      appended.push_back({9, 9});
      EXPECT_EQ(appended.back(), (std::pair<std::uint8_t, std::int16_t>{9, 9}));
      EXPECT_EQ(appended.size(), c.held.size() + c.appended.size() + 1);
    }
  }
}

// Lists of plain entries stay plain bytes to copy, as the records that hold them are.
static_assert(std::is_trivially_copyable_v<StatValues> && std::is_trivially_copyable_v<MemberWears>);
static_assert(!std::is_trivially_copyable_v<EnemyAttacks> && std::is_nothrow_move_constructible_v<EnemyAttacks>);

// Texts in a list are made as they are put and ended with it: every way of making a list
// from another, or over another, gives the other's texts, long ones (which own their
// bytes) too, and leaves no text behind (the sanitizers' build finds one left or ended
// twice).
TEST(BoundedList, TextsAreMadeAndEndedWithTheirList) {
  const std::string long_a(40, 'a');
  const std::string long_b(60, 'b');
  const auto list_of = [](std::initializer_list<std::string_view> texts) {
    EnemyAttacks list;
    for (const std::string_view t : texts) list.push_back(GameText::parse(t));
    return list;
  };
  const auto texts_of = [](const EnemyAttacks& list) {
    std::vector<std::string> out;
    for (const GameText& t : list) out.push_back(spans_text(t));
    return out;
  };
  struct Case {
    const char* name;
    std::vector<std::string> from;  // the list made or assigned from
    std::vector<std::string> over;  // what the assigned list held
  } kCases[] = {
      {"empty over empty", {}, {}},
      {"short texts over none", {"Bite", "Claw"}, {}},
      {"long texts over more", {long_a, long_b}, {"x", long_b, "y", long_a}},
      {"fewer over a full list", {"one"}, {long_a, long_a, long_b, long_b}},
      {"a full list over one", {long_a, "two", long_b, "four"}, {long_b}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EnemyAttacks from;
    for (const std::string& t : c.from) from.push_back(GameText::parse(t));
    const EnemyAttacks copied = from;
    EXPECT_EQ(texts_of(copied), c.from);
    EnemyAttacks assigned;
    for (const std::string& t : c.over) assigned.push_back(GameText::parse(t));
    assigned = from;
    EXPECT_EQ(texts_of(assigned), c.from);
    EXPECT_EQ(assigned, copied);
    EnemyAttacks& same = assigned;
    assigned = same;
    EXPECT_EQ(texts_of(assigned), c.from);
    EnemyAttacks moved(std::move(assigned));
    EXPECT_EQ(texts_of(moved), c.from);
    EnemyAttacks move_assigned;
    for (const std::string& t : c.over) move_assigned.push_back(GameText::parse(t));
    move_assigned = std::move(moved);
    EXPECT_EQ(texts_of(move_assigned), c.from);
    EXPECT_EQ(texts_of(from), c.from);
  }
  // Texts dropped from the middle and the end are ended; those kept keep their order, and
  // a list cleared takes new texts.
  EnemyAttacks list = list_of({long_a, "keep", long_b, "also"});
  EXPECT_EQ(erase_if(list, [](const GameText& t) { return t.flat().size() > 10; }), 2u);
  EXPECT_EQ(texts_of(list), (std::vector<std::string>{"keep", "also"}));
  list.push_back(GameText::parse(long_b));
  EXPECT_EQ(texts_of(list), (std::vector<std::string>{"keep", "also", long_b}));
  list.pop_back();
  EXPECT_EQ(texts_of(list), (std::vector<std::string>{"keep", "also"}));
  list.emplace_back().assign_parsed(long_a);
  EXPECT_EQ(texts_of(list), (std::vector<std::string>{"keep", "also", long_a}));
  list.clear();
  EXPECT_TRUE(list.empty());
  list.push_back(GameText::parse(long_a));
  EXPECT_EQ(texts_of(list), (std::vector<std::string>{long_a}));
  // In a list of records, the texts move with their record when the list grows.
  std::vector<EnemyAttacks> lists;
  for (int i = 0; i < 20; ++i) lists.push_back(list_of({long_a, std::to_string(i)}));
  for (int i = 0; i < 20; ++i) EXPECT_EQ(texts_of(lists[static_cast<std::size_t>(i)]),
                                         (std::vector<std::string>{long_a, std::to_string(i)}));
}

// Entries tried with a keep flag are what pushes of the kept ones alone give, after
// whatever the list held; one left out is not counted even when written, so a list
// held full takes any number of tries that keep nothing.
TEST(BoundedList, KeptEntriesAreThosePushedAlone) {
  struct Try {
    bool keep;
    std::uint8_t kind;
    std::int16_t value;
  };
  struct Case {
    const char* name;
    std::vector<std::pair<std::uint8_t, std::int16_t>> held;
    std::vector<Try> tries;
  } kCases[] = {
      {"nothing tried", {{1, 5}}, {}},
      {"none kept", {}, {{false, 1, 1}, {false, 2, 2}}},
      {"every other kept", {}, {{true, 0, -1}, {false, 1, 7}, {true, 4, 2}, {false, 3, 3}}},
      {"the last left out after kept ones", {{1, 1}}, {{true, 2, 2}, {true, 3, 3}, {false, 9, 9}}},
      {"up to its length", {{1, 1}, {2, 2}}, {{true, 3, 3}, {false, 8, 8}, {true, 4, 4}, {true, 5, 5}}},
      {"held full, more tried and none kept", {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}},
       {{false, 6, 6}, {false, 7, 7}, {false, 8, 8}, {false, 9, 9}, {false, 9, 9}, {false, 9, 9}}},
      {"more tries than its length, five kept", {},
       {{false, 0, 0}, {true, 1, 1}, {true, 2, 2}, {false, 0, 0}, {true, 3, 3}, {true, 4, 4}, {true, 5, 5},
        {false, 6, 6}, {false, 7, 7}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    AddedEffects kept = holding(c.held);
    AddedEffects pushed = holding(c.held);
    kept.append_kept([&c](auto put) {
      for (const Try& t : c.tries) put(t.keep, t.kind, t.value);
    });
    for (const Try& t : c.tries)
      if (t.keep) pushed.push_back({t.kind, t.value});
    EXPECT_EQ(kept, pushed);
    EXPECT_EQ(kept.size(), pushed.size());
    if (kept.size() < kept.capacity()) {
      kept.push_back({9, 9});
      EXPECT_EQ(kept.back(), (std::pair<std::uint8_t, std::int16_t>{9, 9}));
      EXPECT_EQ(kept.size(), pushed.size() + 1);
    }
  }
}

// A record made in its list's room takes none of what a record there held before: it
// equals a record made empty, and its lists hold what is put in them.
template <class Record, class Fill>
void expect_blank_over_used_room(Fill fill) {
  std::vector<Record> list;
  list.reserve(2);
  fill(list.emplace_back());
  ASSERT_NE(list.back(), Record{});
  list.pop_back();
  Record& made = add_blank(list);
  EXPECT_EQ(&made, list.data());
  EXPECT_EQ(made, Record{});
  fill(made);
  Record expected;
  fill(expected);
  EXPECT_EQ(made, expected);
}

TEST(CodexRecords, ARecordMadeInUsedRoomEqualsOneMadeEmpty) {
  expect_blank_over_used_room<CodexItem>([](CodexItem& item) {
    item.name = GameText::parse("Blade");
    item.key = {0, 1, 2};
    item.price = 30;
    item.wearers = Wearers{0, 3};
    item.weight = 2;
    for (std::uint8_t k = 0; k < 16; ++k) item.stat_changes.emplace_back(k, static_cast<std::int16_t>(k + 1));
    for (std::uint8_t k = 0; k < 5; ++k) item.added_effects.emplace_back(k, std::int16_t{-4});
    item.taught_skills = {1, 2, 3};
    item.cast_skill = 5;
    item.use_kind = 2;
  });
  expect_blank_over_used_room<CodexSkill>([](CodexSkill& skill) {
    skill.name = GameText::parse("Fire");
    for (std::uint8_t e = 0; e < 6; ++e) skill.elements.emplace_back(e, std::int16_t{9});
    skill.kinds = {0, 1, 2, 3, 4, 5, 6};
    skill.sp_cost = 12;
    skill.range = 1.5f;
    skill.on_party = true;
  });
  expect_blank_over_used_room<CodexEnemy>([](CodexEnemy& enemy) {
    enemy.name = GameText::parse("Goblin");
    for (std::uint8_t k = 0; k < 16; ++k) enemy.stats.emplace_back(k, std::int16_t{3});
    enemy.guards = {0, 1, 2, 3, 4, 5, 6, 7};
    enemy.drain_items.emplace_back(std::uint8_t{1}, ItemKey{2, 0, 4});
    enemy.attacks.push_back(GameText::parse("Bite"));
    enemy.casts = {1, 2};
    enemy.behaviour.target_mode = 2;
    enemy.gp = 40;
    enemy.boss = true;
  });
}

}  // namespace
}  // namespace tovel::codex
