/*
 * Checks the wording and order of the codex's item, trader and random-offer pages, plus the rule
 * that matches search text to an item. Codexes are filled in by hand, a page is built from one,
 * and its sections are flattened to plain strings for comparison. The trade fixture starts from
 * the shop fixture, so a change to the shop records can reach both groups of tests. Tests pick
 * items by position and traders by id, which makes the order of the items part of the fixture.
 */
#include <gtest/gtest.h>

#include "tovel/codex/codex.h"
#include "tovel/codex/lists.h"
#include "tovel/codex/search.h"

namespace tovel::codex {
namespace {

// Joins the rows of each section with this title, in page order. A missing section gives an empty
// list, so a wrong title shows up as a failed comparison. std::get throws if a block is not a
// CodexRow, so this can't read a section that holds a table.
std::vector<std::string> page_rows(const CodexPage& page, std::string_view title) {
  std::vector<std::string> out;
  for (const CodexSection& s : page.sections)
    if (s.title == title)
      for (const CodexBlock& b : s.blocks) out.push_back(row_text(std::get<CodexRow>(b)));
  return out;
}

// The views point at the sections' title text, so keep the page in a named variable while the
// result is in use.
std::vector<std::string_view> page_titles(const CodexPage& page) {
  std::vector<std::string_view> out;
  for (const CodexSection& s : page.sections) out.push_back(s.title);
  return out;
}

CodexItem named_item(std::string_view name, ItemKey key, std::int32_t price) {
  CodexItem item;
  item.name = GameText::parse(name);
  item.key = key;
  item.price = price;
  return item;
}

CodexEnemy leveled(std::string_view name, std::uint16_t index, std::int16_t level) {
  CodexEnemy e;
  e.name = GameText::parse(name);
  e.index = index;
  e.level = level;
  return e;
}

// A hand-made codex: the pages read only its records and indexes.
Codex shop_codex(std::uint8_t volume) {
  Codex c;
  c.volume = volume;
  // The odd price shows the rounding: half of 301 is 150.5, and the page is expected to say 150.
  CodexItem potion = named_item("Potion", {2, 0, 3}, 301);
  potion.use_kind = 1;
  potion.cast_skill = 0;
  CodexItem helm = named_item("Helm", {1, 0, 4}, 80);
  // Wearers 0 and 2 come out as Twin Blade and Heavy Blade. The potion and the key leave wearers
  // unset and get no "Worn by" row, unlike the sword's empty list, which gives "Worn by nobody".
  helm.wearers = Wearers{0, 2};
  helm.weight = 3;
  helm.stat_changes = {{7, 5}, {0, -10}};
  helm.added_effects = {{2, 5}};
  // The codex holds one skill, so 0 resolves to Heal while 9 has no record and falls back to
  // "Teaches skill 9".
  helm.taught_skills = {0, 9};
  CodexItem sword = named_item("Sword", {0, 1, 2}, 100);
  sword.wearers = Wearers{};
  CodexItem key = named_item("Key", {2, 5, 1}, 40);
  // Tests index this list: 0 is the sword, 1 the helm, 2 the potion, 3 the key. Add new items at
  // the end.
  c.items = {sword, helm, potion, key};
  CodexSkill heal;
  heal.name = GameText::parse("Heal");
  heal.sp_cost = 12;
  heal.kinds = {1, 3};
  c.skills = {heal};
  // The levels set the order of the common drains: Imp at 10 comes before Goblin and Bat, which
  // tie at 20 and stay in index order. Ogre is the rare one and leads despite its level of 30.
  c.enemies = {leveled("Goblin", 0, 20), leveled("Ogre", 1, 30), leveled("Imp", 2, 10), leveled("Bat", 3, 20)};
  CodexMember hero;
  hero.name = GameText::parse("Coryl");
  CodexMember second;
  second.name = GameText::parse("Ysolde");
  c.members = {hero, second};
  c.town_names = {GameText::parse("Sel Varin")};
  // The padding is deliberate: the expected rows print Delta without the spaces around it.
  c.server_names = {GameText::parse(" Delta ")};
  Trader alda;
  alda.id = 30;
  alda.name = GameText::parse("Alda");
  c.traders = {alda};
  CodexStoryArea story;
  story.number = 7;
  story.complete = 1;
  story.server = 0;
  c.areas.story_areas = {story};
  // Eighteen sources must fold into ten rows, and they are not listed in page order: area 9 comes
  // before area 7 here but after it on the page. Entries that differ in one value merge, so the
  // two trapped-box entries for elements 1 and 2 become "Water and Fire fields", and area 9's last
  // values 1 and 2 become "floors 2-3". Trader id 99 matches no trader, which gives "a PC".
  c.sources[potion.key] = {
      ShopSource{0, 0},
      TreasureTableSource{true, 1, 0, 2, 0, 0},
      TreasureTableSource{true, 2, 0, 2, 0, 0},
      TreasureTableSource{false, 0, 1, 0, 0, 0},
      StorySource{9, 0, 2, 1},
      StorySource{7, 1, 0, 0},
      StorySource{9, 0, 2, 2},
      DrainSource{0, 0},
      DrainSource{1, 2},
      DrainSource{2, 0},
      DrainSource{3, 0},
      TimeAttackSource{3},
      TimeAttackSource{5},
      NewGameSource{0, 0, 2},
      NewGameSource{1, 1, 1},
      OfferedSource{0, 1},
      OfferedSource{1, 30},
      TownTradeSource{{{sword.key, 2}, {key.key, 1}}, 99},
  };
  // The Moggle values cover both signs and a zero, which is still printed, as "crooked +0".
  c.takers[potion.key] = {TradeTaker{3, 30, key.key}, GiftTaker{1}, MoggleFoodTaker{{1, -2, 0, 3, -4, 5}}};
  return c;
}

TEST(CodexItemPage, PriceAndWhatItDoes) {
  const Codex c = shop_codex(0);
  const CodexPage potion = item_page(c, c.items[2]);
  EXPECT_EQ(page_rows(potion, "Price"), (std::vector<std::string>{"A shop asks 301 GP", "A shop pays 150 GP"}));
  EXPECT_EQ(page_rows(potion, "What it does"),
            (std::vector<std::string>{"Used on a target", "Casts Heal (12 SP, magic, area)"}));
  const CodexPage key = item_page(c, c.items[3]);
  // The key has no sources or takers, and those sections are left out rather than shown empty.
  EXPECT_EQ(page_titles(key), (std::vector<std::string_view>{"Price", "What it does"}));
  EXPECT_EQ(page_rows(key, "Price"), (std::vector<std::string>{"A shop asks 40 GP"}));
  EXPECT_EQ(page_rows(key, "What it does"), (std::vector<std::string>{"Not used from the menu"}));
  // Armour shows its weight; a weapon never does, and nobody wears an empty list.
  EXPECT_EQ(page_rows(item_page(c, c.items[1]), "What it does"),
            (std::vector<std::string>{"Worn by Twin Blade and Heavy Blade (weight 3)", "Physical defence +5, Earth -10",
                                      "Added effects: Critical hit 5", "Teaches Heal (12 SP, magic, area)",
                                      "Teaches skill 9"}));
  EXPECT_EQ(page_rows(item_page(c, c.items[0]), "What it does"), (std::vector<std::string>{"Worn by nobody"}));
}

TEST(CodexItemPage, EverySourceKindInItsOrder) {
  const Codex c = shop_codex(0);
  EXPECT_EQ(page_rows(item_page(c, c.items[2]), "Where it comes from"),
            (std::vector<std::string>{
                "Sold at Sel Varin's item shop for 301 GP",
                "Can be in a treasure box on the Theta, by the area's level",
                "Can be in a set-off trap box on the Delta server (Water and Fire fields), by the area's level",
                "Delta #0 #0 #0: trapped treasure box on the field",
                "Story area 9: treasure box on floors 2-3",
                "A Quell Drain of Ogre(rare),Imp(common),Goblin(common),Bat(common)",
                "A time attack idol's reward for place 3 and 5",
                "Carried from a new game's start by Coryl (2) and Ysolde (1)",
                "Offered in trade by Ysolde and Alda",
                "a PC trades it in town for 2 x Sword and 1 x Key",
            }));
  // The story area with a server is a link; the trader is one, the unknown PC is text.
  const CodexPage page = item_page(c, c.items[2]);
  for (const CodexSection& s : page.sections)
    if (s.title == "Where it comes from") {
      // Row 3 is area 7, which has a story record to link to. Row 4 is area 9, which has none, and
      // row 9 is the trader id with no record.
      EXPECT_TRUE(std::get<CodexRow>(s.blocks[3])[0].target);
      EXPECT_FALSE(std::get<CodexRow>(s.blocks[4])[0].target);
      EXPECT_FALSE(std::get<CodexRow>(s.blocks[9])[0].target);
    }
}

TEST(CodexItemPage, SixElementsAndTakersByVolume) {
  Codex c = shop_codex(0);
  std::pmr::vector<ItemSource> six;
  // One entry for each element from 0 to 5, alike otherwise, so the row says "every element's
  // fields" instead of listing six names.
  for (std::uint8_t e = 0; e < 6; ++e) six.push_back(TreasureTableSource{true, e, 0, 0, 0, 0});
  c.sources[c.items[3].key] = six;
  EXPECT_EQ(page_rows(item_page(c, c.items[3]), "Where it comes from"),
            (std::vector<std::string>{
                "Can be in a treasure box on the Delta server (every element's fields), by the area's level"}));
  EXPECT_EQ(page_rows(item_page(c, c.items[2]), "What takes it"),
            (std::vector<std::string>{"Alda takes 3 of it in trade for Key", "Ysolde wants it as a gift: worth 50000 to them",
                                      "Moggle food: size +1, smell -2, crooked +0, cruel +3, IQ -4, pure +5"}));
  // The volume is read when the page is built, so the same records give a longer gift row once the
  // page is built again.
  c.volume = 2;
  EXPECT_EQ(page_rows(item_page(c, c.items[2]), "What takes it")[1],
            "Ysolde wants it as a gift: worth 50000 to them unless it is equipment they already carry or wear");
}

TEST(CodexItemSearch, ItemRule) {
  const CodexItem potion = named_item("Blue Potion", {2, 0, 5}, 10);
  struct Case {
    std::string_view text;
    bool matches;
  };
  // Letter case and extra spaces don't matter, and "item" with nothing after it matches like empty
  // text. Each part has to fit: "potion" matches but "potion 7" does not.
  for (const Case& t : std::vector<Case>{{"", true},
                                         {"item   ", true},
                                         {"item 10 5", true},
                                         {" 10   5 ", true},
                                         {"potion", true},
                                         {"blue pot", true},
                                         {"5", true},
                                         {"10", true},
                                         {"11", false},
                                         {"red", false},
                                         {"potion 7", false}})
    EXPECT_EQ(item_matches(potion, t.text), t.matches) << t.text;
}

Codex trade_codex() {
  Codex c = shop_codex(1);
  Trader walker;
  walker.id = 31;
  walker.name = GameText::parse("Wen");
  TradeList list;
  list.offers = {{{2, 0, 3}, 1, 0}, {{1, 0, 4}, 4, 0}};
  // Rates are in tenths, so 10 prints as x1, 15 as x1.5 and 8 as x0.8. The slot picks the label: 0
  // is Recovery, 5 is armour of weight class 1 and 13 is Veduveduda.
  list.rates.fill(10);
  list.rates[0] = 15;
  list.rates[5] = 8;
  list.rates[13] = 12;
  walker.dealings = list;
  Trader moggle;
  moggle.id = 32;
  moggle.name = GameText::parse("Mog");
  moggle.whereabouts = GrownMoggle{{0, 2}};
  Swaps swaps;
  swaps.swaps = {{{2, 0, 3}, 1, {{{0, 1, 2}, 2, 0}, {{2, 5, 1}, 1, 0}}}, {{2, 5, 1}, 3, {}}};
  moggle.dealings = swaps;
  // Copied after the dealings are set, so it starts with the same offers and rates. The copy is
  // separate: the restock change below leaves the first trader's potion under "Once".
  Trader late = walker;
  late.id = 33;
  late.whereabouts = WalkingPc{300};
  std::get<TradeList>(late.dealings).offers[0].restock = 1;
  // Replaces the shop fixture's trader list, so id 30 has no record in this codex.
  c.traders = {walker, moggle, late};
  Ladder ladder;
  ladder.group = 0;
  ladder.table = 1;
  ladder.items = {{0, 1, 0}, {0, 1, 1}, {0, 1, 2}, {0, 1, 3}};
  // Each value is the last row that server's column reaches, counted from 0. For row 3, the values
  // 2, 5, 3, 0, 9 give marks 0, 1, 1, 0, 1. Row 0 is marked in all five columns, and values past
  // the fourth row simply mark the whole column.
  ladder.last_row = {2, 5, 3, 0, 9};
  c.ladders = {ladder};
  return c;
}

TEST(CodexTradesPage, WalkingTraderOffersAndRates) {
  const Codex c = trade_codex();
  // An id with no trader gives a page without sections.
  EXPECT_TRUE(trades_page(c, 77).sections.empty());
  const CodexPage wen = trades_page(c, 31);
  EXPECT_EQ(page_titles(wen), (std::vector<std::string_view>{"Where", "Offers", "Takes in trade"}));
  EXPECT_EQ(page_rows(wen, "Where"), (std::vector<std::string>{"Each visit to a root town draws its walking PCs at random, "
                                                             "so it may stand in any town: it is one of the fifty "
                                                             "they are drawn from"}));
  EXPECT_EQ(page_rows(wen, "Offers"),
            (std::vector<std::string>{"Once: Potion and Helm", "Helm comes 4 at a time",
                                      "A town may add one piece of equipment to its list on arrival: see Random offers"}));
  const std::vector<std::string> takes = page_rows(wen, "Takes in trade");
  // Stops the test here if the count is off, since the lines below index into the list.
  ASSERT_EQ(takes.size(), 3u);
  EXPECT_EQ(takes[1], "Recovery x1.5, Scrolls x1, Books x1, Tools x1, Treasure x1, armour of weight class 1 x0.8, "
                      "armour of weight class 2 x1, armour of weight class 3 x1, Twin Blade x1, Blademaster x1, "
                      "Heavy Blade x1, Heavy Axe x1, Long Arm x1, Veduveduda x1.2");
  EXPECT_EQ(takes[2], "Anything else is rated x1");
  const CodexPage late = trades_page(c, 33);
  EXPECT_EQ(page_rows(late, "Where")[0].substr(page_rows(late, "Where")[0].find(':')),
            ": it joins those they are drawn from once story event 300 is done");
  EXPECT_EQ(page_rows(late, "Offers")[0], "Back on each arrival in a town once traded: Potion");
  EXPECT_EQ(page_rows(late, "Offers")[1], "Once: Helm");
}

TEST(CodexTradesPage, MoggleSwapsAndLadders) {
  const Codex c = trade_codex();
  const CodexPage mog = trades_page(c, 32);
  EXPECT_EQ(page_titles(mog), (std::vector<std::string_view>{"Where", "Swaps"}));
  EXPECT_EQ(page_rows(mog, "Where"),
            (std::vector<std::string>{"In the Moggle pens of Sel Varin or OrlaTenmire, once a Moggle raised there has "
                                      "grown into it"}));
  EXPECT_EQ(page_rows(mog, "Swaps"),
            (std::vector<std::string>{"Potion for 2 x Sword and 1 x Key", "Key x 3 for ",
                                      "Never offered: a new game opens its swaps only when the first gives an item"}));
  const CodexPage offers = random_offers_page(c);
  EXPECT_EQ(page_titles(offers), (std::vector<std::string_view>{"Random offers", "Ladders"}));
  // This section holds a table, so it is read directly instead of through page_rows.
  const auto& table = std::get<CodexTable>(offers.sections[1].blocks[0]);
  EXPECT_EQ(table.title, "Blademaster");
  EXPECT_EQ(table.columns, (std::vector<std::string>{"Delta", "Theta", "Lambda", "Sigma", "Omega"}));
  EXPECT_EQ(table.rows[0].marks, (std::vector<std::uint8_t>{1, 1, 1, 1, 1}));
  EXPECT_EQ(table.rows[3].marks, (std::vector<std::uint8_t>{0, 1, 1, 0, 1}));
  EXPECT_EQ(or_list({}), "");
  EXPECT_EQ(or_list({"a", "b", "c"}), "a, b or c");
}

}  // namespace
}  // namespace tovel::codex
