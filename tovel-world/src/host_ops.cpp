// The world's answers to its hosts between two steps: references and the pending
// arrival, towns and rooms, the hosts' lists, the cast's forwards and the area leave.
#include <algorithm>

#include "tovel/world/systems/field_types.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

// Two references name the same pending character: the same tag and, by tag, the same
// slot, nothing more for the ride, the same number, or the same id.
bool host_same_pending(const CharRef& a, const CharRef& b) {
  if (a.tag() != b.tag()) return false;
  switch (a.tag()) {
    case CharTag::Scene: return a.slot() == b.slot();
    case CharTag::Ride: return true;
    case CharTag::Object: return a.number() == b.number();
    // Members and NPCs end up here: the tags have already matched, so equal ids are enough.
    default: return a.id() == b.id();
  }
}

constexpr std::uint8_t kHostGateMurkA = 8;
constexpr std::uint8_t kHostGateMurkB = 9;
constexpr std::int32_t kHostAreaMarkStep = 13;

}  // namespace

// Only members and scene characters have a combat slot; an NPC, object or ride gives nullopt, and
// so does pending_slot while one of those is pending. A member's slot comes from the (id, slot)
// list as it stands, while a scene slot is checked against the scene's size.
std::optional<std::uint64_t> WorldState::resolve_char(const CharRef& ref) const {
  switch (ref.tag()) {
    case CharTag::Member: {
      const auto pair = std::ranges::find(combat.pairs, ref.id(), &SceneEntry::id);
      if (pair == combat.pairs.end()) return std::nullopt;
      return pair->slot;
    }
    case CharTag::Scene:
      if (ref.slot() < combat.scene.slot_count()) return ref.slot();
      return std::nullopt;
    default: return std::nullopt;
  }
}

// Naming the character that is already pending changes nothing. Without that test a repeated call
// would copy current over previous, and camera_toward_arrival, which aims at previous, would lose
// the character before it.
void WorldState::set_pending_arrival(const CharRef& ref) {
  if (host_same_pending(ref, talk.current)) return;
  talk.previous = talk.current;
  talk.current = ref;
}

std::optional<std::uint64_t> WorldState::pending_slot() const { return resolve_char(talk.current); }

bool WorldState::is_listed(std::int32_t id) const {
  return std::ranges::find(combat.pairs, id, &SceneEntry::id) != combat.pairs.end();
}

void WorldState::place_code(RequestQuery& query) const {
  if (!area) return;
  // The top bit marks the code, so the stored number is negative: code 5 becomes 0x80000005, or
  // -2147483643. With no area or no code, query.place keeps what the caller put there.
  if (const auto code = area->place_code()) query.place = static_cast<std::int32_t>(*code | 0x80000000u);
}

void WorldState::change_town(std::int32_t kind, std::int32_t town) {
  place.set(kind, town, save_record.save);
  events.push_back({.tag = WorldEvent::kPlaceChanged});
}

// Sets the same town again as kind 0, with a negative place taken as town 0. The change event is
// queued even though the town may be the same.
void WorldState::refresh_town() { change_town(0, place.place < 0 ? 0 : place.place); }

bool WorldState::ask_town_change(std::int32_t value) {
  if (!area) return false;
  // Field types with a layout of their own never send the party back by this request.
  const auto info = systems::field_type_info(area_record.field_type);
  // True only for a field type that is known and whose flag is zero; an unknown type gives false.
  const bool flag = info && info->flag == 0;
  const auto change = area->town_request(flag, place, value);
  if (!change || change->form == TownRecord::kNone) return false;
  apply_town_change(*change);
  return true;
}

bool WorldState::map_ready() {
  // With no area there is nothing to wait for, so the map counts as ready.
  if (!area) return true;
  const PartyRoomCheck rooms(combat.entry_chains, combat.enemy_states);
  RoomContext context{place, rooms, save_record.save, parked_floors.key, combat.mt, player_reference()};
  // A special area's record word keeps a field's map from showing the hosts' marks.
  return area->show_map(area_record.special_flag, context);
}

bool WorldState::change_room(std::int32_t floor, std::int32_t block) {
  const PartyRoomCheck rooms(combat.entry_chains, combat.enemy_states);
  if (!enter_room(floor, block, rooms)) return false;
  link.events.host.target_place_kind = place.kind;
  return true;
}

void WorldState::open_door() {
  if (area) area->room_gimmick(place.floor, place.room);
}

void WorldState::close_door() {
  if (area) area->room_reset();
}

// The area decides first: if it refuses, the function returns before the history, the counters or
// the event queue are touched. Negative rows and columns never reach it.
bool WorldState::enter_room(std::int32_t row, std::int32_t column, const RoomCheck& room_free) {
  if (!area || row < 0 || column < 0) return false;
  RoomContext context{place, room_free, save_record.save, parked_floors.key, combat.mt,
                      entry_place.position};
  if (!area->enter_room(row, column, context)) return false;

  // The history must be saved before floor, room and row are overwritten. With place at floor 2,
  // room 5, entering row 3, column 1 leaves previous_floor 2 and previous_room 5, then floor 3 and
  // room 1.
  place.previous_kind = place.kind;
  place.previous_row = place.row;
  place.previous_place = place.place;
  place.previous_dungeon = place.dungeon;
  place.previous_section = place.section;
  place.previous_floor = place.floor;
  place.previous_room = place.room;
  place.floor = row;
  place.room = column;
  place.row = row_of(place.place);
  place.counters[0] = 0;
  place.counters[1] = 0;
  // Unlike a town change, a room change outside the dungeons also restarts the last two.
  if (place.kind == 0 || place.kind == -1) {
    place.counters[2] = 0;
    place.counters[3] = 0;
  }
  // This is the same event a town change queues, so town_change_pending also answers true after a
  // room change.
  events.push_back({.tag = WorldEvent::kPlaceChanged});
  return true;
}

bool WorldState::clear_gate_murk() {
  bool murk = false;
  // A negative section reads the first gate state, and a section above 2 reads none and leaves
  // murk false.
  if (place.section <= 2) {
    const std::uint8_t state = host.gate_states[static_cast<std::size_t>(place.section < 0 ? 0 : place.section)];
    murk = state == kHostGateMurkA || state == kHostGateMurkB;
  }
  // A dungeon gate showing its murk, or a field, entered straight from a town keeps the
  // entry camera running.
  const bool keep = (place.kind == 2 && murk && place.previous_kind == 0) || (place.kind == 1 && place.previous_kind == 0);
  // The flag is only ever cleared here, never set. The result is murk alone, whether or not the
  // camera was kept.
  if (!keep) flags.entry_camera_flag = 0;
  return murk;
}

void WorldState::set_area_mark(std::int32_t value) {
  // The area's own mark is written only when its mark_flag is 1; otherwise, or with no area, the
  // mark in the save record is.
  AreaMark& mark = area && area->base().mark_flag == 1 ? area->base_edit().mark : save_record.area_mark;
  mark.value = value;
  // The sum is made unsigned so that it wraps instead of overflowing a signed value: 2147483640
  // plus 13 becomes -2147483643.
  mark.count = static_cast<std::int32_t>(static_cast<std::uint32_t>(mark.count) + kHostAreaMarkStep);
}

// A negative count adds nothing; cast directly, -1 would add 4294967295 frames.
void WorldState::add_play_frames(std::int32_t frames) { place.add_frames(frames < 0 ? 0u : static_cast<std::uint32_t>(frames)); }

EntryPlace WorldState::entry_place_now() const {
  EntryPlace now = entry_place;
  if (area)
    if (const auto own = area->own_position()) now.position = *own;
  return now;
}

bool WorldState::town_change_pending() const {
  return std::ranges::any_of(events, [](const WorldEvent& e) { return e.tag == WorldEvent::kPlaceChanged; });
}

void WorldState::set_points(std::span<const PlacementRecord> points) {
  placement_records.assign(points.begin(), points.end());
}

void WorldState::set_host_values(std::span<const std::int32_t> values) {
  host_values.clear();
  // Each value is cut to its low 16 bits, so 65537 is stored as 1.
  for (std::int32_t v : values) host_values.push_back(static_cast<std::uint16_t>(v));
}

void WorldState::push_host_flag(std::uint8_t flag) { host.flags.push_back(flag); }

void WorldState::register_cast(std::span<const CastListEntry> list) {
  CastEntries& cast_entries = party.cast_entries;
  for (const CastListEntry& e : list) {
    if (cast_entries.count >= cast_entries.entries.size()) break;
    auto entry = std::ranges::find(cast_entries.entries, std::int32_t{e.id}, &CastEntry::id);
    if (entry == cast_entries.entries.end()) {
      // An id of -1 marks a free entry. The count grows only when one is taken, so an id listed
      // twice shares one entry and the later value wins.
      entry = std::ranges::find(cast_entries.entries, -1, &CastEntry::id);
      if (entry == cast_entries.entries.end()) break;
      ++cast_entries.count;
    }
    entry->id = e.id;
    entry->value = e.value;
  }
  // The whole list is kept here, including entries that found no room in the table.
  host.registered.assign(list.begin(), list.end());
}

void WorldState::set_fx(std::unique_ptr<WorldFx> hooks) {
  // Null hooks become the empty ones, because fx_query calls through fx without testing it.
  fx = hooks ? std::move(hooks) : std::make_unique<EmptyWorldFx>();
}

bool WorldState::fx_query(std::int32_t value) const {
  (void)value;
  return fx->is_busy();
}

std::int32_t WorldState::area_requests(RequestQuery& query) { return area ? area->request_value(query) : -1; }

bool WorldState::cast_host_command(std::uint64_t packed) {
  CastGuard guard(cast);
  return guard.cast().host_command(this, packed);
}

std::int32_t WorldState::cast_script_signal(std::uint64_t packed) {
  CastGuard guard(cast);
  return guard.cast().script_signal(this, packed);
}

bool WorldState::cast_racing() {
  CastGuard guard(cast);
  return guard.cast().is_racing();
}

NpcIds WorldState::cast_npc_ids() {
  CastGuard guard(cast);
  return guard.cast().npc_ids(talk.current, talk.previous);
}

KeptArea WorldState::finish(const FinishLeave& leave) {
  KeptArea kept;
  if (area) {
    // The combat records go back into the floor before the area is parked. This needs a dungeon, a
    // finished combat entry and a callback from the caller; the callback may still return nothing.
    if (area->is_dungeon() && combat.entry_done != 0 && leave.combat) {
      // Floor and room are not compared, so moving between rooms of one section still counts as
      // unchanged.
      const bool unchanged = place.kind == place.previous_kind && place.place == place.previous_place &&
                             place.dungeon == place.previous_dungeon && place.section == place.previous_section;
      if (auto records = leave.combat(*this, unchanged))
        area->restore_floor(std::move(records->floor), std::move(records->leaves));
    }
    // The reference names the area itself, so the call does not depend on the pointer that is
    // being moved into it.
    Area& self = *area;
    kept = self.park(std::move(area), std::move(parked_floors));
  }
  parked_floors = {};
  events.clear();
  host_requests.clear();
  texts.clear();
  chara_files.clear();
  file_list.reset();
  fx = std::make_unique<EmptyWorldFx>();
  cast.put(nullptr);
  assets.reset();
  return kept;
}

}  // namespace tovel::world
