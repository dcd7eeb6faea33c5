/*
 * Decodes the table of keywords and event rows, and works out the area that three keyword ids, a
 * code or a number lead to. The ids are resolved to keywords, their words are matched against the
 * event rows, and an overriding row may be chosen; the area is then made from the keywords'
 * attributes, seeded draws and that row. Lookups by number or code first turn a row's words back
 * into ids and then take the same path, and the random search repeats it until an area suits.
 * Searches take the first match, so the order of rows in the table matters.
 */
#include "tovel/data/area.h"

#include "area_made.h"
#include "tovel/data/store.h"

namespace tovel {
namespace {

using store::TableReader;

// The reads follow the order of the stored record; moving or dropping one shifts each field after
// it.
Keyword read_keyword(TableReader& r) {
  Keyword k;
  k.word = r.text();
  k.position = r.u32();
  k.table = r.u8();
  k.id = r.i32();
  k.rank = r.i32();
  k.field_type = r.i32();
  k.dungeon_size = r.i32();
  k.sky = r.i32();
  k.hills = r.i32();
  k.scenery = r.i32();
  k.area_level = r.i32();
  k.enemy_strength = r.i32();
  k.treasure_worth = r.i32();
  k.magic_circles = r.i32();
  return k;
}

EventArea read_event_area(TableReader& r) {
  EventArea e;
  e.code = r.u32();
  // A word may be absent. Such a row can match no address in event_code, and special_keyword finds
  // nothing for that position.
  for (auto& w : e.words) w = r.option_text();
  for (std::int32_t* v : {&e.server, &e.magic_circles, &e.enemy_strength, &e.treasure_worth, &e.value_4,
                          &e.dungeon_kind, &e.field_type, &e.sky, &e.value_8, &e.value_9, &e.flag, &e.value_11,
                          &e.value_12, &e.value_13, &e.value_14, &e.value_15, &e.value_16})
    *v = r.i32();
  return e;
}

using area_rows::code_row_allowed;

const EventArea* first_with_code(const std::vector<EventArea>& rows, std::uint32_t code, std::size_t limit) {
  const std::size_t n = std::min(limit, rows.size());
  for (std::size_t i = 0; i < n; ++i)
    if (rows[i].code == code) return &rows[i];
  return nullptr;
}


// Ids are compared as unsigned, so a stored negative id matches the argument with the same 32
// bits.
const Keyword* first_keyword(const std::vector<Keyword>& keywords, std::uint32_t position, std::uint32_t id) {
  for (const auto& k : keywords)
    if (k.position == position && static_cast<std::uint32_t>(k.id) == id) return &k;
  return nullptr;
}

const Keyword* first_with_id(const std::vector<Keyword>& keywords, std::uint32_t id) {
  for (const auto& k : keywords)
    if (static_cast<std::uint32_t>(k.id) == id) return &k;
  return nullptr;
}

// The index-th keyword of table 1 at a position, in list order.
const Keyword* table1_word(const std::vector<Keyword>& keywords, std::uint32_t position, std::uint32_t index) {
  for (const auto& k : keywords) {
    // Only keywords that qualify use up the index: index 2 is the third table 1 word at this
    // position, however many others lie between.
    if (k.table != 1 || k.position != position) continue;
    if (index == 0) return &k;
    --index;
  }
  return nullptr;
}

}  // namespace

AreaTable AreaTable::read(TableReader& r) {
  AreaTable t;
  t.keywords = r.vec(read_keyword);
  // Braces evaluate their elements from left to right, so the first number of the pair is read
  // first.
  for (auto& pair : t.dungeon_data) pair = {r.i32(), r.i32()};
  t.event_areas = r.vec(read_event_area);
  t.code_areas = r.vec(read_event_area);
  t.volume_num = r.i32();
  return t;
}

// The code row wins if it is allowed. Otherwise the event rows are searched, but only as many as
// searched_rows gives, unlike in area_from_words.
const EventArea* AreaTable::special_area(std::uint32_t code, bool code_g_flag) const {
  const EventArea* row = first_with_code(code_areas, code, code_areas.size());
  if (row != nullptr && code_row_allowed(code, volume_num, code_g_flag)) return row;
  return first_with_code(event_areas, code, area_rows::searched_rows(*this));
}

bool AreaTable::special_area_flag(std::uint32_t code, bool code_g_flag) const {
  // Code 0 stands for no event area, so a row that happens to carry it must not answer here.
  if (code == 0) return false;
  const EventArea* row = special_area(code, code_g_flag);
  return row != nullptr && row->flag != 0;
}

const Keyword* AreaTable::special_keyword(std::uint32_t code, std::uint32_t position, bool code_g_flag) const {
  const EventArea* row = special_area(code, code_g_flag);
  // The range test must come before words[position] is indexed, as there are three words.
  if (row == nullptr || position > 2 || !row->words[position]) return nullptr;
  for (const auto& k : keywords)
    if (k.position == position && k.word == *row->words[position]) return &k;
  return nullptr;
}

const Keyword* AreaTable::keyword_by_id(std::int32_t id) const {
  return first_with_id(keywords, static_cast<std::uint32_t>(id));
}

// The first member says whether all three ids exist, not whether a row matched: {true, 0} is an
// address without an event area. The ids are looked up at any position, and the rows are matched
// by text and server.
EventCode AreaTable::event_code(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::int32_t server) const {
  const std::array<const Keyword*, 3> words = {first_with_id(keywords, a), first_with_id(keywords, b),
                                               first_with_id(keywords, c)};
  for (const Keyword* k : words)
    if (k == nullptr) return {false, 0};
  for (const auto& e : event_areas) {
    bool same = e.server == server;
    for (std::size_t i = 0; same && i < 3; ++i) same = e.words[i] && *e.words[i] == words[i]->word;
    if (same) return {true, e.code};
  }
  return {true, 0};
}

std::optional<AreaInfo> AreaTable::area_from_words(std::uint32_t a, std::uint32_t b, std::uint32_t c,
                                                   std::int32_t server, bool code_g_flag) const {
  // 1. The three words, each at its own position.
  const std::array<const Keyword*, 3> words = {first_keyword(keywords, 0, a), first_keyword(keywords, 1, b),
                                               first_keyword(keywords, 2, c)};
  // Each id must exist at its own position, so the same three ids in another order may give no
  // area.
  if (words[0] == nullptr || words[1] == nullptr || words[2] == nullptr) return std::nullopt;

  // 6. The event area at this address.
  const EventCode event = event_code(a, b, c, server);
  if (!event.found) return std::nullopt;

  // 7. The row that overrides it; the whole event list is searched here, with no row limit.
  const EventArea* row = nullptr;
  if (event.code != 0) {
    row = first_with_code(code_areas, event.code, code_areas.size());
    if (row == nullptr || !code_row_allowed(event.code, volume_num, code_g_flag))
      row = first_with_code(event_areas, event.code, event_areas.size());
  }
  return area_rows::made_area(*this, words, event.code, row, a, b, c, code_g_flag);
}

// The three keywords must not be null. `row` may be: a nonzero code without a row skips the
// overrides but still reaches the fixed values below.
AreaInfo area_rows::made_area(const AreaTable& t, const std::array<const Keyword*, 3>& given, std::uint32_t code,
                              const EventArea* row, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                              bool code_g_flag) {
  // 2. Ordered by rank; a tie leaves the first word lower and makes the third the high one.
  const std::array<std::size_t, 3> ranked = rank_order({given[0]->rank, given[1]->rank, given[2]->rank});

  // 3. Thirteen draws from the address's seed.
  const std::uint32_t seed = a * 1000000u + b * 1000u + c;
  Rng rng{seed, 0};
  std::array<std::uint32_t, 13> d{};
  // All thirteen are drawn even where the words leave some unused, so each attribute keeps its own
  // draw whatever the others do. The last one is also handed on as the state of the area's
  // generator.
  for (auto& v : d) v = rng.next();

  // 4. What no word sets is drawn.
  const auto random_field = d[4] % 11;
  // This sky is limited by the drawn field, which the words may yet replace, so the merged sky is
  // limited again further down.
  const auto random_sky = limit_sky(random_field, static_cast<std::int32_t>(d[5] % 10));

  // 5. Each attribute from the strongest word that sets it.
  auto merged = [&](std::int32_t Keyword::*member, std::int32_t unset, std::int32_t fallback) {
    return ranked_value(ranked, {given[0]->*member, given[1]->*member, given[2]->*member}, unset, fallback);
  };
  // The attributes are worked out apart and the area made whole at the end: an area
  // cleared first and then filled was cleared by a string instruction that the first
  // stores after it waited on, once for every area the codex describes at an open.
  auto field_type = static_cast<std::uint32_t>(merged(&Keyword::field_type, kUnset, static_cast<std::int32_t>(random_field)));
  // Dungeon size marks an unset word with 0 where the others use kUnset. The draw gives 1 to 10.
  std::int32_t dungeon_size = merged(&Keyword::dungeon_size, 0, static_cast<std::int32_t>(d[6] % 10 + 1));
  std::int32_t sky = merged(&Keyword::sky, kUnset, random_sky);
  const std::int32_t hills = merged(&Keyword::hills, kUnset, static_cast<std::int32_t>(d[7] % 3));
  const std::int32_t scenery = merged(&Keyword::scenery, kUnset, static_cast<std::int32_t>(d[8] % 3));
  const std::int32_t area_level = merged(&Keyword::area_level, kUnset, static_cast<std::int32_t>(d[9] % 5 + 1));
  // A draw modulo 20 less 9 gives -9 to 10; the cast comes first so that the subtraction is
  // signed.
  std::int32_t enemy_strength = merged(&Keyword::enemy_strength, kUnset, static_cast<std::int32_t>(d[10] % 20) - 9);
  std::int32_t treasure_worth = merged(&Keyword::treasure_worth, kUnset, static_cast<std::int32_t>(d[11] % 20) - 9);
  std::int32_t magic_circles = merged(&Keyword::magic_circles, kUnset, static_cast<std::int32_t>(d[12] % 3));

  // 6, 7. The event area at this address and its overrides.
  if (code != 0) {
    if (row != nullptr) {
      auto take = [](std::int32_t value, auto& into) {
        // An unset column of the row leaves the merged value as it was.
        if (value != kUnset) into = static_cast<std::remove_reference_t<decltype(into)>>(value);
      };
      take(row->magic_circles, magic_circles);
      take(row->enemy_strength, enemy_strength);
      take(row->treasure_worth, treasure_worth);
      take(row->field_type, field_type);
      take(row->sky, sky);
    }
    // Fixed strengths apply only to a table with no code rows at all. They come after the row's
    // overrides and replace them.
    if (t.code_areas.empty()) {
      if (code == 'G' && code_g_flag) {
        enemy_strength = 119;
        treasure_worth = 119;
      } else if (code == '/' && t.volume_num >= 3) {
        enemy_strength = 78;
        treasure_worth = 122;
      }
    }
  }

  // 8, 9. The sky the merged field allows; sizes past ten fall back to one.
  sky = limit_sky(field_type, sky);
  // A size of 11 becomes 1, so the index into dungeon_data below stays at ten or less; sizes under
  // 1 are kept but use entry 0.
  if (dungeon_size >= 11) dungeon_size = 1;

  // 10.
  return AreaInfo{
      .words = {a, b, c},
      .seed = static_cast<std::int32_t>(seed),
      .draws = {d[0], d[1], d[2], d[3]},
      .field_type = field_type,
      .dungeon_size = dungeon_size,
      .sky = sky,
      .hills = hills,
      .scenery = scenery,
      .area_level = area_level,
      .enemy_strength = enemy_strength,
      .treasure_worth = treasure_worth,
      .magic_circles = magic_circles,
      .code = code,
      .dungeon_entry = t.dungeon_data[static_cast<std::size_t>(dungeon_size < 1 ? 0 : dungeon_size)],
      .rng = Rng{d[12], 13},
      .first_is_131 = a == 131,
      .code_g_flag = code_g_flag,
  };
}

AreaLookup AreaTable::area_by_number(std::uint32_t number, std::int32_t server, bool code_g_flag) const {
  // These numbers are answered before any row is looked at, so an event row with code 5 is not
  // reached this way. 126 is a story area in volume 4 only.
  if ((number >= 1 && number <= 13) || (number == 126 && volume_num == 4)) return StoryArea{number};
  std::array<std::uint32_t, 3> ids{};
  for (std::uint32_t p = 0; p < 3; ++p) {
    const Keyword* k = special_keyword(number, p, code_g_flag);
    if (k == nullptr) return AreaNotFound{};
    // The code gives words and the area needs ids, so each word's keyword at its position is
    // fetched first.
    ids[p] = static_cast<std::uint32_t>(k->id);
  }
  if (auto area = area_from_words(ids[0], ids[1], ids[2], server, code_g_flag)) return *area;
  return AreaNotFound{};
}

std::optional<AreaInfo> AreaTable::area_of_code(std::uint32_t code, bool code_g_flag) const {
  const EventArea* row = special_area(code, code_g_flag);
  if (row == nullptr) return std::nullopt;
  // The row's own server is passed, since event_code matches it along with the words. A number
  // that is a story area ends as nullopt.
  auto found = area_by_number(code, row->server, code_g_flag);
  if (auto* area = std::get_if<AreaInfo>(&found)) return *area;
  return std::nullopt;
}

std::uint32_t AreaTable::random_area(std::uint32_t start, std::int32_t server, bool code_g_flag) const {
  std::uint32_t s = start;
  for (int round = 0; round < 10000; ++round) {
    const std::uint32_t e1 = Rng::step(s);
    const std::uint32_t e2 = Rng::step(e1);
    const std::uint32_t e3 = Rng::step(e2);
    // The draws are used in reverse: the third picks the first word and the first picks the third.
    // Swapping them would change which area a start value leads to.
    const Keyword* first = table1_word(keywords, 0, e3 % 29);
    const Keyword* second = table1_word(keywords, 1, e2 % 28);
    const Keyword* third = table1_word(keywords, 2, e1 % 28);
    // A missing keyword or area ends the search with the latest draw instead of trying again.
    if (first == nullptr || second == nullptr || third == nullptr) return e3;
    auto area = area_from_words(static_cast<std::uint32_t>(first->id), static_cast<std::uint32_t>(second->id),
                                static_cast<std::uint32_t>(third->id), server, code_g_flag);
    if (!area) return e3;
    if (area->code != 0) {
      // An event area is refused and the search goes on from its generator state plus one; field
      // type 4 goes on from the state itself. An area that suits returns that state.
      s = area->rng.seed + 1;
    } else if (area->field_type == 4) {
      s = area->rng.seed;
    } else {
      return area->rng.seed;
    }
  }
  // After 10000 refused areas the current state is returned as it stands.
  return s;
}

// Fields 0 to 4 keep skies below 4, so 7 becomes 0. Fields 5 and 6 do the same but turn 8 into 4
// and 9 into 5. Fields 7 to 10 keep skies below 8, and higher fields keep any. Negative skies pass
// unchanged.
std::int32_t limit_sky(std::uint32_t field_type, std::int32_t sky) {
  if (field_type <= 4) return sky >= 4 ? 0 : sky;
  if (field_type <= 6) {
    if (sky == 8) return 4;
    if (sky == 9) return 5;
    return sky >= 4 ? 0 : sky;
  }
  if (field_type <= 10) return sky >= 8 ? 0 : sky;
  return sky;
}

// Returns word indices from lowest to highest rank. Ranks {5, 5, 3} start with low 0 and high 1; 3
// is below both, so the result is {2, 0, 1}. Three equal ranks give {0, 1, 2}.
std::array<std::size_t, 3> rank_order(std::array<std::int32_t, 3> ranks) {
  // The console's insertion: the second against the first, then the third against the
  // higher of those; only a strictly lower rank moves a word down.
  std::size_t low = ranks[1] < ranks[0] ? 1 : 0;
  std::size_t high = 1 - low;
  std::size_t middle;
  if (ranks[2] >= ranks[high]) {
    middle = high;
    high = 2;
  } else if (ranks[2] < ranks[low]) {
    middle = low;
    low = 2;
  } else {
    middle = 2;
  }
  return {low, middle, high};
}

// Walks from the highest rank down and stops at the first set value. With order {2, 0, 1} and
// values {7, unset, 3}, word 1 is unset, so word 0 gives 7.
std::int32_t ranked_value(const std::array<std::size_t, 3>& order, const std::array<std::int32_t, 3>& values,
                          std::int32_t unset, std::int32_t fallback) {
  for (std::size_t n = 3; n-- > 0;)
    if (values[order[n]] != unset) return values[order[n]];
  return fallback;
}

namespace store {

std::expected<const AreaTable*, std::string> area_checked(Volume volume) {
  return instance().group_checked<AreaTable>(volume, Group::Area, &AreaTable::read);
}

}  // namespace store

// The value matters only for types 4, 8, 9 and 10. For type 9, value 3 gives 3, value 5 gives 1
// and value 6 gives 4. Types without a case, 0 to 3 among them, give 2.
std::int32_t area_kind(std::int32_t type, std::int32_t value) {
  switch (type) {
    case 4: return value < 6 ? 3 : 4;
    case 5:
    case 6: return 1;
    case 7: return 0;
    case 8: return value < 6 ? 5 : 4;
    case 9: return value < 4 ? 3 : value < 6 ? 1 : 4;
    case 10: return value < 4 ? 3 : value < 6 ? 5 : 4;
    default: return 2;
  }
}

}  // namespace tovel
