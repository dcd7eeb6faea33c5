// The page of the area three words make: where it comes from, what each word sets, who
// is met where and what treasure lies where.
#include <algorithm>
#include <array>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "tovel/codex/codex.h"
#include "tovel/codex/lists.h"

namespace tovel::codex {

namespace {

// Turns one AreaDetail into a page of four sections, reading only the area and the open codex.
// area_page calls one builder per section, and none needs another's result, so their order is just
// the order on the page. The first two sections are rows of text; the enemy and treasure sections
// are tables whose columns are places and whose marks say whether the row's enemy or item is found
// there. The small name functions turn stored numbers into words and answer numbers past their
// lists with a fallback text.
std::string_view weather_name(std::uint32_t w) {
  static constexpr std::array<std::string_view, 6> kNames = {"fine", "cloudy", "rain", "storm", "light snow",
                                                             "heavy snow"};
  return w < kNames.size() ? kNames[w] : "fine";
}
std::string_view time_name(std::uint32_t t) {
  static constexpr std::array<std::string_view, 3> kNames = {"day", "evening", "night"};
  return t < kNames.size() ? kNames[t] : "night";
}
// The argument is an index, not the number of hills: 1 gives "5". From 3 up the field row reads
// "some small hills".
std::string_view hills_text(std::uint32_t h) {
  static constexpr std::array<std::string_view, 3> kTexts = {"3", "5", "8"};
  return h < kTexts.size() ? kTexts[h] : "some";
}
// Each text has to fit before the word "scenery" in the field row, so the fallback leaves "its
// scenery".
std::string_view scenery_text(std::uint32_t s) {
  static constexpr std::array<std::string_view, 3> kTexts = {"most of its", "more of its", "all its"};
  return s < kTexts.size() ? kTexts[s] : "its";
}

// An id past the enemy list counts as level 0, so it can be sorted with the others without reading
// out of bounds.
std::int16_t enemy_level(const Codex& codex, std::uint16_t id) {
  return id < codex.enemies.size() ? codex.enemies[id].level : 0;
}

// Which rows appear depends on the area: a story area gets no row about other servers, and one on
// the story's own map gets that row without its field state being looked at.
CodexSection area_section(const Codex& codex, const AreaDetail& area) {
  CodexSection s{{}, "The area"};
  // 1. Origin.
  if (area.story)
    s.blocks.push_back(
        text_row(fmt::format("Story area {}, fixed by the story, on the {}", *area.story, server_name(codex, area.server))));
  else
    s.blocks.push_back(text_row(fmt::format("A generated area on the {}", server_name(codex, area.server))));
  // 2. The same words as a story area on another server: the first such record only.
  if (!area.story) {
    for (const CodexStoryArea& r : codex.areas.story_areas) {
      if (!has_words(r) || r.words != area.words || r.server == area.server) continue;
      // The break below stands outside this test: a first match that has no server adds no row and
      // still ends the search.
      if (r.server != kNoServer)
        s.blocks.push_back(CodexRow{
            {fmt::format("On the {} these words make story area {}: ", server_name(codex, r.server), r.number),
             std::nullopt},
            area_link(codex, r.server, area.words)});
      break;
    }
  }
  // 3. Battle.
  s.blocks.push_back(text_row(fmt::format("Battle level {}, {} element, {} by {}", area.battle_level,
                                          element_name(area.element), weather_name(area.weather),
                                          time_name(area.time))));
  // 4. Field.
  if (area.story_map) s.blocks.push_back(text_row("Its field is the story's own map"));
  else if (area.field.field_state == 2) s.blocks.push_back(text_row("No field: its gate leads into a lake"));
  else
    s.blocks.push_back(text_row(fmt::format("Its field has {} small hills and {} scenery",
                                            hills_text(area.field.hills), scenery_text(area.field.scenery))));
  // 5. Dungeon.
  const std::string_view plural = area.floors == 1 ? "" : "s";
  // Changes only the dungeon's wording, for a generated dungeon and the story's own alike.
  const bool lake = area.field.field_kind == 4;
  if (area.generated_dungeon)
    s.blocks.push_back(text_row(lake ? fmt::format("A dungeon of {} floor{} below the lake", area.floors, plural)
                                     : fmt::format("A dungeon of {} floor{}", area.floors, plural)));
  else
    s.blocks.push_back(text_row(lake ? fmt::format("The story's own dungeon below the lake, {} floor{}", area.floors, plural)
                                     : fmt::format("The story's own dungeon, {} floor{}", area.floors, plural)));
  // 6.
  if (area.record.first_is_131) s.blocks.push_back(text_row("Its dungeon ends at a time attack idol"));
  return s;
}

// One row per word of the area, in the area's order; a word without a keyword record is passed
// over. A row lists what its word sets by itself and does not work out which word wins.
CodexSection words_section(const Codex& codex, const AreaDetail& area) {
  CodexSection s{{}, "Its words"};
  s.blocks.push_back(text_row("Where two words set the same thing, the one of higher priority wins; what no word sets "
                              "the address's own draw decides."));
  for (std::int32_t id : area.words) {
    const CodexKeyword* k = codex.areas.keyword(id);
    if (!k) continue;
    std::vector<std::string> settings;
    for (const WordSetting& w : k->settings) settings.push_back(w.text());
    const std::string sets = settings.empty() ? "sets nothing" : fmt::format("sets {}", fmt::join(settings, ", "));
    // Position 0 gives A, 1 gives B, and 2 or more gives C; the cap keeps the index on the three
    // letters.
    s.blocks.push_back(text_row(fmt::format("{} word {}: {} (priority {})", "ABC"[std::min<std::uint8_t>(k->position, 2)],
                                            trimmed_text(spans_text(k->name)), sets, k->priority)));
  }
  return s;
}

// One table with a column per place and a row per distinct enemy. The table is put in the section
// even when it has no rows.
CodexSection enemies_section(const Codex& codex, const AreaDetail& area) {
  CodexTable t{"Where each enemy appears", {}, {}};
  std::vector<std::uint16_t> ids;
  for (const AreaPlace& p : area.places) {
    t.columns.push_back(place_label(p.kind, p.floor));
    ids.insert(ids.end(), p.enemies.begin(), p.enemies.end());
  }
  // Sorting by level and then id puts equal ids side by side, which the unique below relies on:
  // ids 7, 4, 7 with levels 3 and 5 for 7 and 4 become 7, 7, 4 and then 7, 4.
  std::stable_sort(ids.begin(), ids.end(), [&](std::uint16_t a, std::uint16_t b) {
    return std::pair{enemy_level(codex, a), a} < std::pair{enemy_level(codex, b), b};
  });
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  for (std::uint16_t id : ids) {
    CodexTableRow row;
    row.cells.push_back(enemy_link(codex, id));
    // An id past the enemy list still gets this second cell, left empty, so every row has the same
    // number of cells.
    row.cells.push_back(
        {id < codex.enemies.size() ? fmt::format(" level {}", codex.enemies[id].level) : std::string{}, std::nullopt});
    // Goes through the places in the order that made the columns, so each mark falls under its own
    // place.
    for (const AreaPlace& p : area.places)
      row.marks.push_back(std::ranges::find(p.enemies, id) != p.enemies.end() ? 1 : 0);
    t.rows.push_back(std::move(row));
  }
  return {{std::move(t)}, "Enemies"};
}

// One table for each category from 0 to 5 that holds any item; a category without items leaves no
// empty table behind.
CodexSection treasure_section(const Codex& codex, const AreaDetail& area) {
  CodexSection s{{}, "Treasure"};
  for (std::uint8_t c = 0; c < 6; ++c) {
    // These point into area.treasure, which does not change during the call, and fix the order
    // that columns and marks share.
    std::vector<const TreasureSource*> sources;
    std::vector<ItemKey> keys;
    for (const TreasureSource& t : area.treasure)
      if (t.category == c) {
        sources.push_back(&t);
        keys.insert(keys.end(), t.items.begin(), t.items.end());
      }
    // Looks at the items, not the sources: a category whose sources are all empty is skipped, but
    // an empty source beside a filled one keeps its column.
    if (keys.empty()) continue;
    // item_before orders by group, then table, then the bytes of the name, so rows read by name
    // within a table.
    std::stable_sort(keys.begin(), keys.end(),
                     [&](const ItemKey& a, const ItemKey& b) { return item_before(codex, a, b); });
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    CodexTable t{capitalised(treasure_kind_name(c)), {}, {}};
    for (const TreasureSource* src : sources) t.columns.push_back(place_label(src->place_kind, src->floor));
    for (const ItemKey& key : keys) {
      CodexTableRow row{{item_link(codex, key)}, {}};
      // One mark per source, in the order of the columns above.
      for (const TreasureSource* src : sources)
        row.marks.push_back(std::ranges::find(src->items, key) != src->items.end() ? 1 : 0);
      t.rows.push_back(std::move(row));
    }
    s.blocks.push_back(std::move(t));
  }
  return s;
}

}  // namespace

CodexPage area_page(const Codex& codex, const AreaDetail& area) {
  return {{area_section(codex, area), words_section(codex, area), enemies_section(codex, area),
           treasure_section(codex, area)}};
}

}  // namespace tovel::codex
