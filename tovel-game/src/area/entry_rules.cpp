/*
 * Decides what entering a place means, from the current and previous values of its scene words,
 * and converts the save between its desktop context and its world record. The rule functions only
 * compute an answer: a restock kind, an event to report, a loading kind or a number of frames to
 * hold. They depend on the previous words still naming the place that was left. The two converters
 * mirror each other field by field, so a change to one layout has to be made in both.
 */
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "save_words.h"
#include "tovel/data/area.h"
#include "tovel/game/area_entry.h"
#include "tovel/game/session.h"
#include "tovel/game/settings.h"

namespace tovel {
namespace {

std::uint32_t u32_le(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
void put_u32_le(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint8_t byte_clamp(std::int32_t v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }
std::uint16_t word_clamp(std::int32_t v) { return static_cast<std::uint16_t>(std::clamp(v, 0, 65535)); }

events::Floor floor_of(const Scene& s) { return {byte_clamp(s.dungeon), byte_clamp(s.floor)}; }

// The floor is left out on purpose of the comparison: moving between floors counts as staying in
// the same place, and place_report handles it separately.
bool same_place(const Scene& s) {
  return s.area == s.area_prev && s.town == s.town_prev && s.field == s.field_prev && s.dungeon == s.dungeon_prev;
}

// The dungeon types whose descriptor has no flag: only type 4.
constexpr std::uint8_t kUnflaggedType = 4;
constexpr std::uint8_t kDungeonTypes = 11;
// Field 8 is entered from a town without a loading card.
constexpr std::int32_t kCardlessField = 8;

}  // namespace

// Takes the context by value so that the save can be moved out of it. A context without a save
// leaves the record's save as it was constructed.
world::WorldSaveRecord world_record_of(desktop::SaveContext c) {
  world::WorldSaveRecord r;
  r.field_state_tag = static_cast<std::int32_t>(c.state);
  // Each entry is four little-endian words, 16 bytes in all, so word 2 of entry 1 is read from
  // byte 24.
  for (std::size_t v = 0; v < r.field_state.size(); ++v)
    for (int i = 0; i < 4; ++i) r.field_state[v][i] = u32_le(&c.state_block[16 * v + 4 * static_cast<std::size_t>(i)]);
  r.field_value = c.state_value;
  if (c.save) r.save = std::move(*c.save);
  r.mt_words = c.rng.words();
  r.mt_index = c.rng.index();
  r.host_word = static_cast<std::int64_t>(c.words[0]);
  r.world_random = c.words[1];
  r.area_mark = area_detail::area_mark_of(c);
  r.story_block = c.block_a;
  for (std::size_t i = 0; i < c.characters.size(); ++i)
    std::copy(c.characters[i].begin(), c.characters[i].end(), r.carried_block.begin() + i * c.characters[i].size());
  for (std::size_t i = 0; i < r.system_values.size(); ++i)
    r.system_values[i] = static_cast<std::int32_t>(u32_le(&c.block_b[4 * i]));
  // One word carries two halves: 0x00051234 splits into host_half 0x1234 and mt_counter 5.
  // save_context_of joins them the same way.
  r.host_half = static_cast<std::uint16_t>(c.last_word & 0xFFFFu);
  r.mt_counter = static_cast<std::uint16_t>(c.last_word >> 16);
  return r;
}

// The inverse of world_record_of, except that the result is built around a save even when the
// first context had none.
desktop::SaveContext save_context_of(world::WorldSaveRecord r) {
  desktop::SaveContext c = desktop::SaveContext::from_data(std::make_unique<SaveData>(std::move(r.save)));
  c.state = static_cast<std::uint32_t>(r.field_state_tag);
  for (std::size_t v = 0; v < r.field_state.size(); ++v)
    for (int i = 0; i < 4; ++i) put_u32_le(&c.state_block[16 * v + 4 * static_cast<std::size_t>(i)], r.field_state[v][i]);
  c.state_value = r.field_value;
  c.rng.set_state(std::move(r.mt_words), static_cast<std::int32_t>(r.mt_index));
  c.words[0] = static_cast<std::uint64_t>(r.host_word);
  c.words[1] = r.world_random;
  area_detail::set_area_mark(c, r.area_mark);
  c.block_a = r.story_block;
  for (std::size_t i = 0; i < c.characters.size(); ++i)
    std::copy_n(r.carried_block.begin() + i * c.characters[i].size(), c.characters[i].size(), c.characters[i].begin());
  for (std::size_t i = 0; i < r.system_values.size(); ++i)
    put_u32_le(&c.block_b[4 * i], static_cast<std::uint32_t>(r.system_values[i]));
  c.last_word = std::uint32_t{r.host_half} | std::uint32_t{r.mt_counter} << 16;
  return c;
}

// Gives 1 for going from area 0 to area 1 or 2, or from one town to another, 2 for coming back to
// area 0 from elsewhere, and 0 for no restock. Moves between areas 1 and 2 give 0.
std::int32_t restock_kind(const world::TownState& place) {
  const Scene s = scene_of(place);
  if (same_place(s)) return 0;
  if (s.area == 1 || s.area == 2) return s.area_prev == 0 ? 1 : 0;
  if (s.area == 0) return s.area_prev == 0 ? 1 : 2;
  return 0;
}

std::optional<events::Event> place_report(const world::TownState& place, const std::optional<GateArea>& gate,
                                          const AreaTable* table, const SaveData& save) {
  const Scene s = scene_of(place);
  if (same_place(s)) {
    if (s.area == 2 && s.floor != s.floor_prev) return events::FloorChanged{floor_of(s)};
    return std::nullopt;
  }
  const std::optional<events::Floor> floor = s.area == 2 ? std::optional(floor_of(s)) : std::nullopt;
  const events::Place story = events::Story{word_clamp(s.field)};
  if (s.area == 0) {
    if (s.town >= 0 && s.town <= 4) return events::Entered{static_cast<events::Town>(s.town), floor};
    return events::Entered{story, floor};
  }
  // A special row for the field and the save's flag overrides the server in the scene words;
  // without a table or a row the scene's own server stands.
  std::int32_t server = s.server;
  if (s.field > 0 && table != nullptr) {
    if (const EventArea* row = table->special_area(static_cast<std::uint32_t>(s.field), area_detail::asked_flag(save)))
      server = row->server;
  }
  const bool known_server = server >= 0 && server <= 4;
  // The gate's words are used only when they belong to this place: a known server, area 1 or 2, a
  // matching code and no negative word. A field of -1 is compared as 0, so it matches a gate whose
  // code is 0. Anything else is reported as a story place.
  const bool by_words = known_server && gate && (s.area == 1 || s.area == 2) && gate->code == std::max(s.field, 0) &&
                        std::ranges::all_of(gate->words, [](std::int32_t w) { return w >= 0; });
  if (!by_words) return events::Entered{story, floor};
  events::Area area{static_cast<events::Server>(server), gate->words, std::nullopt};
  if (s.field >= 1 && s.field <= 65535) area.story = static_cast<std::uint16_t>(s.field);
  return events::Entered{area, floor};
}

std::optional<std::uint32_t> loading_kind(const world::TownState& place, const std::optional<GateArea>& gate,
                                          bool one_shot) {
  const Scene s = scene_of(place);
  // With no gate, or a type of 11 and up, the flag counts as set, which steers area 2 to kind 2.
  const bool type_flag = gate && gate->dungeon_type < kDungeonTypes ? gate->dungeon_type != kUnflaggedType : true;
  switch (s.area) {
    case 0:
      return 0;
    case 2:
      // Kind 1 needs all four conditions: dungeon 0, no one-shot, a type 4 gate and arrival from
      // area 0. The same entry with a type 3 gate gives 2.
      return s.dungeon == 0 && !one_shot && !type_flag && s.area_prev == 0 ? 1 : 2;
    case 1:
      if (s.area_prev == 0) return one_shot || s.field == kCardlessField ? std::nullopt : std::optional(1u);
      if (s.area_prev == 2) return 2;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

std::uint32_t load_hold_frames(const DiscModel& model, const std::set<ArchiveRead>& reads,
                               const std::set<std::string>& already_read) {
  // Files whose names were read before cost nothing; the rest are passed on in the set's own
  // order.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> extents;
  for (const ArchiveRead& r : reads)
    if (!already_read.contains(r.name)) extents.emplace_back(r.offset, r.length);
  return load_frames(model, extents);
}

}  // namespace tovel
