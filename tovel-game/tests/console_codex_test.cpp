/*
 * Checks the console's gate and item commands against a small codex built by hand, comparing the
 * reply text exactly. The gate test fills in its target step by step, first without tables, then
 * with a codex and a callback that records the area asked for, so it can tell a refused jump from
 * one that was made. The item test passes the codex straight in and goes through the forms of the
 * argument: empty, a category, a category with an ID, and free text. Item counts and prices in the
 * expected replies follow from the hand-made codex, so a change there means new numbers in the
 * tests.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "tovel/codex/codex.h"
#include "tovel/game/session_console.h"

namespace tovel {
namespace {

codex::CodexKeyword keyword(std::string_view name, std::int32_t id, std::uint8_t position) {
  codex::CodexKeyword k;
  k.name = codex::GameText::parse(name);
  k.id = id;
  k.position = position;
  return k;
}

codex::CodexItem item(std::string_view name, codex::ItemKey key, std::int32_t price) {
  codex::CodexItem i;
  i.name = codex::GameText::parse(name);
  i.key = key;
  i.price = price;
  return i;
}

// A hand-made volume 2 codex: three gate words and a few recovery items.
codex::Codex console_codex() {
  codex::Codex c;
  c.volume = 1;
  c.areas.keywords = {keyword("Bright", 1, 0), keyword("Green", 2, 1), keyword("Field", 3, 2)};
  // The last number of a key is the ID the console shows. Keys that begin with 2 are listed under
  // category 10, and the Cap's, which begins with 1, under category 6. The name of two blanks is
  // there for the searches that must skip it.
  c.items = {item("Potion", {2, 0, 1}, 30), item("Hi\u2026Potion\u2605", {2, 0, 2}, 90), item("  ", {2, 0, 3}, 5)};
  // IDs 10 to 51 add 42 items, which with the three above make the 45 Recovery rows, enough to
  // pass the forty-line cut.
  for (std::uint16_t i = 10; i < 52; ++i) c.items.push_back(item(fmt::format("Tonic {}", i), {2, 0, i}, i));
  c.items.push_back(item("Cap", {1, 0, 4}, 80));
  return c;
}

TEST(ConsoleCodex, GateJumpsByThreeKeywords) {
  const codex::Codex c = console_codex();
  bool god = false;
  std::optional<std::array<std::int32_t, 3>> asked;
  ConsoleTarget t{nullptr, nullptr, "", god};
  EXPECT_EQ(console_gate(t, "Bright Green Field"), "gate: no tables");
  // The lambda holds c by reference, so c has to outlive the calls made through t.
  t.codex = [&c] { return &c; };
  t.go_to_area = [&asked](const std::array<std::int32_t, 3>& w) { asked = w; };
  // The three words are known but out of order, which gives the usage line and leaves the callback
  // uncalled.
  EXPECT_EQ(console_gate(t, "Green Bright Field"),
            "gate A B C: three keywords, A B C in order (the launcher's Database lists them)");
  EXPECT_FALSE(asked);
  EXPECT_EQ(console_gate(t, "Bright Green Field"), "to Bright Green Field");
  EXPECT_EQ(asked, (std::array<std::int32_t, 3>{1, 2, 3}));
  t.server = 1;
  // Numbers work in place of words, and the reply still spells out the names.
  EXPECT_EQ(console_gate(t, "1 2 3"), "to Bright Green Field on the Theta");
  // Words the console's font cannot draw are folded, as the item lines are.
  codex::Codex odd = c;
  // In the reply the star becomes an asterisk and the kana, which has no ASCII likeness, a
  // question mark.
  odd.areas.keywords[1] = keyword("Gr\u2605\u3042n", 2, 1);
  t.codex = [&odd] { return &odd; };
  EXPECT_EQ(console_gate(t, "1 2 3"), "to Bright Gr*?n Field on the Theta");
}

TEST(ConsoleCodex, ItemsByCategoryNameAndId) {
  const codex::Codex c = console_codex();
  EXPECT_EQ(console_items(nullptr, ""), "items: no tables");
  const std::string all = console_items(&c, "");
  EXPECT_TRUE(all.starts_with("items 0           Twin Blade (0 rows)\n")) << all;
  EXPECT_NE(all.find("\nitems 6           Head armour (1 rows)\n"), std::string::npos);
  EXPECT_NE(all.find("\nitems 10          Recovery (45 rows)\n"), std::string::npos);
  EXPECT_TRUE(all.ends_with("\nitems TEXT  the items whose name has TEXT; item CAT ID [N] gives one"));
  // One item: its line, then its page's rows folded to ASCII.
  EXPECT_EQ(console_items(&c, "10 2"), "item 10 2         Hi.Potion* (90 GP)\n  A shop asks 90 GP\n  A shop pays 45 GP\n"
                                       "  Not used from the menu");
  EXPECT_EQ(console_items(&c, "10 99"), "no item 10 99 in .murk//Gleamrot");
  EXPECT_EQ(console_items(&c, "16 1"), "no item 16 1 in .murk//Gleamrot");
  EXPECT_EQ(console_items(&c, "-1 1"), "no item -1 1 in .murk//Gleamrot");
  // The search ignores case and matches inside a name, so both potions are found.
  EXPECT_EQ(console_items(&c, "potion"), "item 10 1         Potion (30 GP)\nitem 10 2         Hi.Potion* (90 GP)");
  EXPECT_EQ(console_items(&c, "dragon"), "no item named like dragon in .murk//Gleamrot");
  EXPECT_EQ(console_items(&c, "6"), "item 6 4          Cap (80 GP)");
  // A whole category, blank names and all, cut at forty lines.
  const std::string recovery = console_items(&c, "10");
  // Forty item lines and the closing line are parted by forty newlines, and 45 - 40 leaves the 5
  // more.
  EXPECT_EQ(std::count(recovery.begin(), recovery.end(), '\n'), 40);
  EXPECT_TRUE(recovery.ends_with("\n... 5 more: a longer TEXT narrows it"));
  // A search leaves out blank titles; the "CAT ID" form still finds one.
  const std::string threes = console_items(&c, "item 10 3");
  EXPECT_TRUE(threes.starts_with("item 10 13        Tonic 13 (13 GP)\n")) << threes;
  // The blank after the 3 matters: without it the needle would also match a line for item 10 30.
  EXPECT_EQ(threes.find("item 10 3 "), std::string::npos);
  // The command is padded to 18 columns, then come the name's two blanks and one more before the
  // price: 9 characters and 12 blanks.
  EXPECT_TRUE(console_items(&c, "10 3").starts_with("item 10 3            (5 GP)\n"));
  // A bare number is taken as a category and not as text to look for, or Tonic 15 would have
  // matched.
  EXPECT_EQ(console_items(&c, "5"), "no item named like 5 in .murk//Gleamrot");
}

}  // namespace
}  // namespace tovel
