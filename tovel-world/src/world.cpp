/*
 * Assembles a WorldState from the parts of a town entry and answers questions about it. Changes of
 * place and incoming notes are stored in the state, where place changes also queue an event for
 * the host. Entry parameters, leaving characters and polygon items are worked out on request and
 * returned by value. The free functions merge file entries into the cast table and find markers,
 * with the volume's world tables supplying the marker names.
 */
#include "tovel/world/world.h"

#include <algorithm>
#include <atomic>

#include <fmt/core.h>

#include "tovel/data/area.h"
#include "tovel/data/fatal.h"
#include "tovel/data/log.h"
#include "tovel/data/world_tables.h"

namespace tovel::world {
namespace {

constexpr std::uint8_t kSpecialFloor = 8;
// An override_level of this value leaves the computed level in place.
constexpr std::int32_t kNoOverride = 255;

// Goes through 16 unsigned bits, so a kind of -1 gives 31 and matches none of the small kinds
// tested below.
std::uint32_t low_five(std::int16_t kind) { return static_cast<std::uint16_t>(kind) & 0x1Fu; }

// Floors 0 to 2 whose kind, lowest bit aside, is 8 take no level from the room row in
// the later volumes.
bool special_floor(const AreaRecord& record, std::int32_t floor) {
  if (floor < 0 || floor > 2) return false;
  // Clearing the lowest bit lets both 8 and 9 match.
  return (record.floors[static_cast<std::size_t>(floor)] & ~1u) == kSpecialFloor;
}

std::int32_t clamp_i32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

PartyBlock PartyBlock::fresh() {
  PartyBlock block;
  block.cast_entries.entries[0] = {0, 1, 0};
  // The count has to agree with the entries filled in, because merge_cast_entries stops on it
  // rather than on a search for free slots.
  block.cast_entries.count = 1;
  return block;
}

WorldState WorldState::make(TownParts parts) {
  WorldState world;
  // The battle generator starts over from the record's counter on every town entry.
  std::uint16_t counter = parts.save_record.mt_counter;
  // The generator and its counter are set while combat still belongs to parts; after the move
  // below, these writes would miss the world. save_record later takes both from combat, not from
  // the kept record.
  parts.combat.mt = Mt19937::warmed(0, counter);
  parts.combat.mt_counter = counter;
  world.combat = std::move(parts.combat);
  world.player_model = std::move(parts.model);
  world.events = std::move(parts.events);
  world.texts = std::move(parts.texts);
  world.chara_files = std::move(parts.chara_files);
  world.save_record = std::move(parts.save_record);
  world.party = PartyBlock::fresh();
  world.area = std::move(parts.town);
  world.assets = std::move(parts.assets);
  world.cast.put(std::move(parts.cast));
  world.place = parts.place;
  world.camera = parts.camera;
  world.entry_place = parts.entry_place;
  world.loaded_kind = static_cast<std::uint32_t>(parts.place.kind);
  world.volume = parts.volume;
  return world;
}

WorldState::WorldState() = default;
WorldState::~WorldState() = default;
WorldState::WorldState(WorldState&&) = default;
WorldState& WorldState::operator=(WorldState&&) = default;

// The view points into texts, so it must not outlive a change to them. A number past the end gives
// an empty view.
std::string_view WorldState::text(std::size_t n) const { return n < texts.size() ? std::string_view(texts[n]) : ""; }

void WorldState::apply_town_change(const TownRecord& record) {
  // A record of no change changes nothing, so the host hears of nothing either.
  if (record.form != TownRecord::kFull && record.form != TownRecord::kByKind) return;
  // The place is updated before the event is queued, so whoever handles the event finds the new
  // place.
  place.apply(record, save_record.save);
  events.push_back({.tag = WorldEvent::kPlaceChanged});
}

std::int32_t world_display_class(std::uint32_t kind, std::int32_t level) {
  return kind > 10 ? 2 : tovel::area_kind(static_cast<std::int32_t>(kind), level);
}

EntryParams WorldState::entry_params(std::uint8_t volume, const AreaRecord& record, const TownState& place,
                                     const FileList* files) {
  EntryParams params;
  params.encounter_kind = world_display_class(record.field_type, record.rank);
  params.town_index = place.row;
  params.code = place.dungeon;
  if (place.kind == 1 || place.kind == 2) {
    // With level_a 2 and level_b 10 this is 50 + 10 - 15 = 45. The sum is kept in 64 bits and
    // clamped at the end, so large record values cannot overflow on the way.
    std::int64_t level = 25 * static_cast<std::int64_t>(record.level_a) + record.level_b - 15;
    if (place.dungeon > 0) {
      if (record.override_level != kNoOverride) level = record.override_level;
      // The lower bound of zero holds only for a dungeon, and is applied before the floor is
      // added. Elsewhere the level may be negative: level_a and level_b of 0 give -15.
      level = std::max<std::int64_t>(level, 0);
      params.encounter_kind = 6;
    }
    const bool deeper = volume == 0 || !special_floor(record, place.section);
    // Floors count from 0, so floor 3 adds 4 and turns 45 into 49. The largest 32-bit floor adds
    // nothing. Volume 0 takes the addition even on special floors.
    if (place.kind == 2 && place.floor < 0x7FFFFFFF && deeper) level += static_cast<std::int64_t>(place.floor) + 1;
    params.level = clamp_i32(level);
    params.level_derived = true;
  }
  if (files != nullptr) params.lists = files->halves;
  return params;
}

void WorldState::store_notes(std::vector<EffectNote> notes) {
  for (EffectNote& note : notes) {
    // Notes of kind 0 and 1 are dropped; the others join those already waiting, in their order.
    if (note.kind > 1) effect_notes.push_back(note);
  }
}

std::vector<SceneEntry> WorldState::leaving_characters() const {
  std::vector<SceneEntry> out;
  for (const SceneEntry& pair : combat.pairs) {
    // The check covers pairs with id 0 as well, although they are skipped below, so a bad slot
    // number stops the program whatever the id.
    if (pair.slot >= combat.slot_status.size()) {
      tovel::fatal(fmt::format("scene slot {} past the scene's {} slots", pair.slot, combat.slot_status.size()));
    }
    if (pair.id != 0 && (combat.slot_status[pair.slot] & CombatState::kLeaving)) out.push_back(pair);
  }
  return out;
}

std::optional<PolygonItem> WorldState::polygon_item(std::span<const PolygonPoint> points) const {
  if (points.size() < 3) return std::nullopt;
  PolygonItem item;
  // The points form a strip: each one from the third on closes a triangle with the two before it.
  // A skipped point draws no triangle of its own but still serves as a corner for later ones. Five
  // points with point 3 skipped give triangles 0-1-2 and 2-3-4, six vertices in all.
  for (std::size_t i = 2; i < points.size(); ++i) {
    if (points[i].skip) continue;
    item.vertices.push_back(points[i - 2]);
    item.vertices.push_back(points[i - 1]);
    item.vertices.push_back(points[i]);
  }
  if (item.vertices.empty()) return std::nullopt;
  item.view_projection = camera.view_projection;
  return item;
}

std::uint32_t count_kind_three_four(const FileHalf& entries) {
  return static_cast<std::uint32_t>(std::ranges::count_if(entries, [](const FileEntry& e) {
    // Higher bits of the kind are ignored, so 35 counts as 3.
    return e.kind != -1 && (low_five(e.kind) == 3 || low_five(e.kind) == 4);
  }));
}

std::optional<EntryObject> merge_cast_entries(CastEntries& cast, const FileHalf& entries, Mt19937& rng,
                                              std::uint32_t& counter, const EntryRequest* request,
                                              const EntryPicker& pick) {
  std::uint32_t added = 0;
  for (const FileEntry& e : entries) {
    // A full table ends the merge at once, also for entries that would only refresh the value of
    // an id already there.
    if (cast.count >= cast.entries.size()) break;
    if (low_five(e.kind) > 2) continue;
    const std::int32_t id = e.id;
    auto it = std::ranges::find(cast.entries, id, &CastEntry::id);
    if (it == cast.entries.end()) {
      // An id of -1 marks a free slot. A new id takes the first one and is counted; a known id
      // only gets its value replaced, so for duplicates in the file the last value wins.
      it = std::ranges::find(cast.entries, -1, &CastEntry::id);
      if (it == cast.entries.end()) continue;
      it->id = id;
      ++cast.count;
      ++added;
    }
    it->value = e.value;
  }
  // Raised before the pick, which therefore sees the new total. The merge stands even when there
  // is no request or picker.
  counter += added;
  if (request == nullptr || !pick) return std::nullopt;
  return pick(*request, rng, counter);
}

std::optional<Marker> find_marker(const Area& area, std::uint8_t volume, std::uint32_t n,
                                  std::span<const std::string_view> names, const MarkerLookup& lookup) {
  const std::shared_ptr<const QrsFile> file = area.scene_file();
  if (!file || !lookup) return std::nullopt;
  std::optional<Marker> marker = lookup(*file, volume, n);
  if (!marker) return std::nullopt;
  if (n < names.size()) {
    const auto& points = area.base().named_points;
    // The first point of that name replaces the looked-up value. Without a name or a match, the
    // marker keeps the value it came with.
    const auto named = std::ranges::find(points, names[n], &NamedPoint::name);
    if (named != points.end()) marker->value = named->value;
  }
  return marker;
}

const tovel::World* readable_world_tables(std::uint8_t volume) {
  static const log::Target kTablesLog{"tovel_world::tables"};
  static std::atomic<bool> told{false};
  auto tables = store::world_checked(Volume::from_index(volume));
  // The exchange lets one caller log, even across threads. The flag is shared by all volumes, so a
  // second volume that fails stays silent.
  if (tables) return *tables;
  // The markers and the camera's table points are looked up by the event scripts' commands;
  // a volume without the group refuses those commands rather than stop the program.
  if (!told.exchange(true)) kTablesLog.warn("the world tables: {}; no marker or table camera point is known", tables.error());
  return nullptr;
}

std::optional<Marker> find_marker(const Area& area, std::uint8_t volume, std::uint32_t n, const MarkerLookup& lookup) {
  const World* tables = readable_world_tables(volume);
  // Without the tables, the scene file is not searched either.
  if (!tables) return std::nullopt;
  return find_marker(area, volume, n, tables->markers, lookup);
}

}  // namespace tovel::world
