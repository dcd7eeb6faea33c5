// An item's page: what it costs and does, every way the game hands it out, and everyone
// who takes it.
#include <algorithm>
#include <array>
#include <map>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "tovel/codex/codex.h"
#include "tovel/codex/lists.h"

namespace tovel::codex {

namespace {

// Turns one item's record and the codex's prebuilt source and taker lists into a page of titled
// sections made of text and link rows. The page builder puts prices first, then use, and adds the
// origin and taker sections only when they have rows. Origins come from a single mixed list of
// variants, which is scanned once or more per kind of source, so the page's order is set by the
// order of the scans and not by the list. Nothing here changes the codex, but both indexes must be
// filled before a page is asked for.
constexpr std::int32_t kGiftWorth = 50000;

// Indexed by a drain's rarity number, so the order of the names matters: 0 is common and 2 is
// rare.
constexpr std::array<std::string_view, 3> kRarities = {"common", "uncommon", "rare"};
constexpr std::array<std::string_view, 5> kAddedEffects = {"Life drain", "Skill drain", "Critical hit", "Death",
                                                           "No damage"};
constexpr std::array<std::string_view, 3> kShops = {"item shop", "weapon shop", "magic shop"};
constexpr std::array<std::string_view, 3> kUses = {"Not used from the menu", "Used on a target", "Used at once"};

// An index past the table gives empty text instead of a read out of bounds, so an unexpected
// number in the data leaves a gap in the row.
template <std::size_t N>
std::string_view named(const std::array<std::string_view, N>& names, std::size_t i) {
  return i < N ? names[i] : std::string_view{};
}

// "{count} x ", the item's link, and " and " between the items.
void push_wanted(const Codex& codex, const TownTradeSource::Wanted& wanted, CodexRow& row) {
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (i > 0) row.push_back(text_span(" and "));
    row.push_back(text_span(fmt::format("{} x ", wanted[i].second)));
    row.push_back(item_link(codex, wanted[i].first));
  }
}

// Gathers the sources by category and server, so an item found in several elements' rows gets one
// line per pair. The map also sorts the lines by category, then server.
void treasure_rows(const Codex& codex, const std::pmr::vector<ItemSource>& list, std::vector<CodexRow>& rows) {
  std::map<std::pair<std::uint8_t, std::uint8_t>, std::vector<std::uint8_t>> groups;
  for (const ItemSource& s : list)
    if (const auto* t = std::get_if<TreasureTableSource>(&s)) {
      // The group is made even when the element is unknown. An empty element list therefore still
      // yields a row, just without a suffix.
      auto& elements = groups[{t->category, t->server}];
      if (t->element_known && t->element < 6) elements.push_back(t->element);
    }
  for (const auto& [kind_server, elements] : groups) {
    std::string suffix;
    // A count of six stands for all six elements because the index lists an item once per table
    // row, and each row has its own server and element. Adding a source twice would break this
    // test: five elements with one repeated would also read as every element.
    if (elements.size() == 6) {
      suffix = " (every element's fields)";
    } else if (!elements.empty()) {
      std::vector<std::string> names;
      for (std::uint8_t e : elements) names.emplace_back(element_name(e));
      suffix = fmt::format(" ({} fields)", and_list(names));
    }
    rows.push_back(text_row(fmt::format("Can be in a {} on the {}{}, by the area's level",
                                        treasure_kind_name(kind_server.first),
                                        server_name(codex, kind_server.second), suffix)));
  }
}

// Gives one row per story area, in order of area number, with the places grouped by treasure
// category inside it.
void story_rows(const Codex& codex, const std::pmr::vector<ItemSource>& list, std::vector<CodexRow>& rows) {
  using Places = std::vector<std::pair<std::uint8_t, std::uint8_t>>;
  std::map<std::int32_t, std::map<std::uint8_t, Places>> areas;
  for (const ItemSource& s : list)
    if (const auto* t = std::get_if<StorySource>(&s)) areas[t->number][t->category].emplace_back(t->place_kind, t->floor);
  for (const auto& [number, kinds] : areas) {
    // Takes the first record with this number, which is also the one the index walked, since later
    // records with a repeated number are passed over there. An area that can't be linked is named
    // by its number alone.
    const auto record = std::ranges::find(codex.areas.story_areas, number, &CodexStoryArea::number);
    CodexRow row;
    if (record != codex.areas.story_areas.end() && has_words(*record) && record->server != kNoServer)
      row.push_back(area_link(codex, record->server, record->words));
    else
      row.push_back(text_span(fmt::format("Story area {}", number)));
    std::vector<std::string> parts;
    for (const auto& [kind, places] : kinds)
      parts.push_back(fmt::format("{} on {}", treasure_kind_name(kind), places_text(places)));
    row.push_back(text_span(fmt::format(": {}", fmt::join(parts, "; "))));
    rows.push_back(std::move(row));
  }
}

// Puts all drains in a single row, rarest first and, within a rarity, from the lowest enemy level
// up.
void drain_row(const Codex& codex, const std::pmr::vector<ItemSource>& list, std::vector<CodexRow>& rows) {
  std::vector<DrainSource> drains;
  for (const ItemSource& s : list)
    if (const auto* d = std::get_if<DrainSource>(&s)) drains.push_back(*d);
  if (drains.empty()) return;
  const auto level = [&codex](const DrainSource& d) -> std::int32_t {
    // The enemy's index is used as its position in the enemy list; one past the end counts as
    // level 0 and sorts first within its rarity.
    return d.enemy < codex.enemies.size() ? codex.enemies[d.enemy].level : 0;
  };
  // Stable, so enemies equal in rarity and level stay in the list's order, which is enemy order. A
  // rare drain at level 40 comes before a common one at level 5.
  std::ranges::stable_sort(drains, [&level](const DrainSource& a, const DrainSource& b) {
    if (a.rarity != b.rarity) return a.rarity > b.rarity;
    return level(a) < level(b);
  });
  CodexRow row{text_span("A Quell Drain of ")};
  for (std::size_t i = 0; i < drains.size(); ++i) {
    if (i > 0) row.push_back(text_span(","));
    row.push_back(enemy_link(codex, drains[i].enemy));
    row.push_back(text_span(fmt::format("({})", named(kRarities, drains[i].rarity))));
  }
  rows.push_back(std::move(row));
}

}  // namespace

std::vector<CodexRow> item_uses(const Codex& codex, const CodexItem& item) {
  std::vector<CodexRow> rows;
  // Having no wearer list at all marks an item that isn't worn, and it gets only its menu use and
  // cast skill. A list that is present but empty is different: it goes on below and reads "Worn by
  // nobody".
  if (!item.wearers) {
    rows.push_back(text_row(std::string(named(kUses, item.use_kind))));
    if (item.cast_skill)
      rows.push_back(
          {text_span("Casts "), skill_link(codex, *item.cast_skill), text_span(skill_cost(codex, *item.cast_skill))});
    return rows;
  }
  std::vector<std::string> classes;
  for (std::uint8_t c : *item.wearers) classes.emplace_back(item_table_name(0, c));
  rows.push_back(text_row(fmt::format("Worn by {}{}", classes.empty() ? "nobody" : and_list(classes),
                                      item.key.group != 0 ? fmt::format(" (weight {})", item.weight) : "")));
  if (!item.stat_changes.empty()) {
    std::vector<std::string> parts;
    // The plus in the format prints a sign on gains too, so 5 shows as "+5" and -3 as "-3".
    for (const auto& [kind, value] : item.stat_changes) parts.push_back(fmt::format("{} {:+}", stat_name(kind), value));
    rows.push_back(text_row(fmt::format("{}", fmt::join(parts, ", "))));
  }
  if (!item.added_effects.empty()) {
    std::vector<std::string> parts;
    for (const auto& [kind, value] : item.added_effects)
      parts.push_back(fmt::format("{} {}", named(kAddedEffects, kind), value));
    rows.push_back(text_row(fmt::format("Added effects: {}", fmt::join(parts, ", "))));
  }
  for (std::uint16_t skill : item.taught_skills)
    rows.push_back({text_span("Teaches "), skill_link(codex, skill), text_span(skill_cost(codex, skill))});
  return rows;
}

// An item with no listed source gives no rows, which the page takes as a reason to leave the
// section out.
std::vector<CodexRow> item_sources(const Codex& codex, const ItemKey& key) {
  std::vector<CodexRow> rows;
  const auto found = codex.sources.find(key);
  if (found == codex.sources.end()) return rows;
  const std::pmr::vector<ItemSource>& list = found->second;
  const CodexItem* item = codex.item(key);
  const std::int32_t price = item ? item->price : 0;
  for (const ItemSource& s : list)
    if (const auto* shop = std::get_if<ShopSource>(&s))
      rows.push_back(text_row(fmt::format("Sold at {}'s {} for {} GP", town_name(codex, shop->town),
                                          named(kShops, shop->kind), price)));
  treasure_rows(codex, list, rows);
  story_rows(codex, list, rows);
  drain_row(codex, list, rows);
  // These three kinds are collected over the whole list first, because each becomes one sentence
  // naming all its places or people.
  std::vector<std::string> places, carried;
  std::vector<CodexSpan> offered;
  for (const ItemSource& s : list) {
    if (const auto* t = std::get_if<TimeAttackSource>(&s)) places.push_back(fmt::format("{}", t->place));
    // The count is part of what makes a source distinct, so one person can appear twice here with
    // different counts.
    if (const auto* n = std::get_if<NewGameSource>(&s))
      carried.push_back(n->whose == 0 ? fmt::format("Coryl ({})", n->count)
                                      : fmt::format("{} ({})", member_name(codex, n->member), n->count));
    if (const auto* o = std::get_if<OfferedSource>(&s))
      offered.push_back(o->whose == 0 ? text_span(member_name(codex, o->id))
                                      : trader_link(codex, static_cast<std::int16_t>(o->id)));
  }
  if (!places.empty())
    rows.push_back(text_row(fmt::format("A time attack idol's reward for place {}", and_list(places))));
  if (!carried.empty()) rows.push_back(text_row(fmt::format("Carried from a new game's start by {}", and_list(carried))));
  if (!offered.empty()) {
    CodexRow row{text_span("Offered in trade by ")};
    for (CodexSpan& span : and_span_list(std::move(offered))) row.push_back(std::move(span));
    rows.push_back(std::move(row));
  }
  // Town trades get a row each, since what is wanted differs from trade to trade.
  for (const ItemSource& s : list)
    if (const auto* trade = std::get_if<TownTradeSource>(&s)) {
      CodexRow row{trader_link(codex, trade->id), text_span(" trades it in town for ")};
      push_wanted(codex, trade->wanted, row);
      rows.push_back(std::move(row));
    }
  return rows;
}

// The food case must stay last: it is fetched without a test, and std::get throws if the taker
// holds another kind.
CodexRow taker_row(const Codex& codex, const ItemTaker& taker) {
  if (const auto* t = std::get_if<TradeTaker>(&taker))
    return {trader_link(codex, t->id), text_span(fmt::format(" takes {} of it in trade for ", t->count)),
            item_link(codex, t->given)};
  if (const auto* g = std::get_if<GiftTaker>(&taker))
    return text_row(fmt::format("{} wants it as a gift: worth {} to them{}", member_name(codex, g->member), kGiftWorth,
                                codex.volume == 0 ? "" : " unless it is equipment they already carry or wear"));
  const auto& v = std::get<MoggleFoodTaker>(taker).values;
  return text_row(fmt::format("Moggle food: size {:+}, smell {:+}, crooked {:+}, cruel {:+}, IQ {:+}, pure {:+}", v[0],
                              v[1], v[2], v[3], v[4], v[5]));
}

CodexPage item_page(const Codex& codex, const CodexItem& item) {
  CodexPage page;
  CodexSection price{{}, "Price"};
  price.blocks.push_back(text_row(fmt::format("A shop asks {} GP", item.price)));
  // Items of group 2, table 5 get no selling price. For the others the half is rounded down by
  // integer division: 75 GP sells for 37.
  if (!(item.key.group == 2 && item.key.table == 5))
    price.blocks.push_back(text_row(fmt::format("A shop pays {} GP", item.price / 2)));
  page.sections.push_back(std::move(price));
  // Appends straight to the page, so the order of the calls below is the order of the sections.
  const auto section = [&page](std::vector<CodexRow> rows, std::string_view title) {
    CodexSection s{{}, title};
    for (CodexRow& r : rows) s.blocks.push_back(std::move(r));
    page.sections.push_back(std::move(s));
  };
  section(item_uses(codex, item), "What it does");
  if (auto sources = item_sources(codex, item.key); !sources.empty()) section(std::move(sources), "Where it comes from");
  if (const auto takers = codex.takers.find(item.key); takers != codex.takers.end() && !takers->second.empty()) {
    std::vector<CodexRow> rows;
    for (const ItemTaker& t : takers->second) rows.push_back(taker_row(codex, t));
    section(std::move(rows), "What takes it");
  }
  return page;
}

}  // namespace tovel::codex
