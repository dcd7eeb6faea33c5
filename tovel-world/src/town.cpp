/*
 * Tracks the current place, dungeon, section, floor and room, with their previous values and some
 * frame counters. set moves by one kind and value, while apply takes a full record or passes a
 * by-kind one to set; both save a newly given place, which from_save restores later. differs
 * answers beforehand whether a record would change the kind, place, dungeon or section, so its
 * cases must agree with set and apply. The row is derived from the place, and add_frames advances
 * the counters that changes restart.
 */
#include "tovel/world/town.h"

#include <algorithm>

namespace tovel::world {
namespace {

constexpr std::array<std::int32_t, 8> kRows = {0, 1, 2, 3, 4, 0, 1, 2};

// -1 is a real value meaning none, so it counts as given; anything lower asks to keep the current
// value.
bool given(std::int32_t value) { return value >= -1; }

void write_town(SaveData& save, std::int32_t town) {
  // The block keeps one signed byte; -1 is stored as 0xFF and reads back as none.
  save.set_u8(TownState::kSaveTown, static_cast<std::uint8_t>(town));
}

}  // namespace

// Numbers above 7 share the last entry: 5 gives row 0, and both 7 and 9 give row 2. A negative
// number has no row.
std::int32_t row_of(std::int32_t n) {
  if (n < 0) return -1;
  return kRows[static_cast<std::size_t>(std::min(n, 7))];
}

// A negative saved byte leaves place and row at their defaults, and the other fields are not
// restored here.
TownState TownState::from_save(const SaveData& save) {
  TownState state;
  const std::int8_t town = save.i8_at(kSaveTown);
  if (town >= 0) {
    state.place = town;
    state.row = row_of(town);
  }
  return state;
}

// A coarser move clears what lies below it: kind 0 clears dungeon and section, kind 1 clears the
// section, kind 2 clears neither. From dungeon 2, section 5, set(1, 4) gives dungeon 4, section
// -1.
TownChange TownState::set(std::int32_t k, std::int32_t v, SaveData& save) {
  // Taken before any field is overwritten, as the comparisons and some previous values below need
  // the state on entry.
  const TownState old = *this;
  TownChange change;
  previous_place = place;
  previous_row = row;
  switch (k) {
    case 0:
      if (given(v)) {
        place = v;
        write_town(save, v);
      }
      change.same_place = !given(v) || v == old.place;
      dungeon = -1;
      section = -1;
      break;
    case 1:
      if (given(v)) dungeon = v;
      section = -1;
      break;
    case 2:
      if (given(v)) section = v;
      break;
    default:
      // An unknown kind is taken as a return to the first town.
      place = 0;
      write_town(save, 0);
      change.same_place = old.place == 0;
      dungeon = -1;
      section = -1;
      // Makes the code below record and compare this as a move of kind 0.
      k = 0;
      break;
  }
  // A place of -1 keeps the old row.
  if (place >= 0) row = row_of(place);
  previous_dungeon = old.dungeon;
  previous_section = old.section;
  change.same_dungeon = dungeon == old.dungeon;
  change.same_section = section == old.section;
  previous_floor = floor;
  previous_room = room;
  floor = room = (k == 2) ? 0 : -1;
  previous_kind = kind;
  kind = k;
  change.same_kind = k == old.kind;

  counters[0] = 0;
  // counters[0] restarts on any call, counters[1] when something compared here changed, and
  // counters[2] when the kind being left was 0 or -1.
  if (!(change.same_section && change.same_dungeon && change.same_kind && change.same_place)) counters[1] = 0;
  if (previous_kind == 0 || previous_kind == -1) counters[2] = 0;
  return change;
}

// Unlike set, a full record clears nothing by itself: a dungeon or section it does not give stays,
// and floor and room come from the record.
TownChange TownState::apply(const TownRecord& r, SaveData& save) {
  switch (r.form) {
    case TownRecord::kFull:
      break;
    case TownRecord::kByKind:
      return set(r.kind, r.value, save);
    default:
      // The none form, and any form no area writes, leave the state alone.
      return {};
  }
  const TownState old = *this;
  previous_place = place;
  if (given(r.value)) {
    place = r.value;
    write_town(save, r.value);
  }
  previous_row = row;
  if (place >= 0) row = row_of(place);
  previous_dungeon = dungeon;
  if (given(r.dungeon)) dungeon = r.dungeon;
  previous_section = section;
  if (given(r.section)) section = r.section;
  previous_floor = floor;
  if (given(r.floor)) floor = r.floor;
  previous_room = room;
  if (given(r.room)) room = r.room;
  previous_kind = kind;
  if (given(r.kind)) kind = r.kind;

  // Floor and room are left out, so moving between rooms alone does not restart counters[1].
  const TownChange change{.same_place = place == old.place,
                          .same_kind = kind == old.kind,
                          .same_dungeon = dungeon == old.dungeon,
                          .same_section = section == old.section};
  counters[0] = 0;
  if (!(change.same_dungeon && change.same_kind && change.same_place && change.same_section)) counters[1] = 0;
  if (previous_kind == 0 || previous_kind == -1) counters[2] = 0;
  return change;
}

// Builds the state the record would lead to, then compares it without changing anything. False
// does not mean applying is without effect: floor and room are not compared, and counters[0] would
// still restart.
bool TownState::differs(const TownRecord& r) const {
  constexpr std::int32_t keep = TownRecord::kKeep;
  struct Target {
    std::int32_t kind, place, dungeon, section;
  } t{};
  switch (r.form) {
    case TownRecord::kFull:
      t = {r.kind, r.value, r.dungeon, r.section};
      break;
    case TownRecord::kByKind:
      switch (r.kind) {
        case 0: t = {0, r.value, -1, -1}; break;
        // Place is kept, but the section is expected to become -1, just as set does for kind 1.
        case 1: t = {1, keep, r.value, -1}; break;
        case 2: t = {2, keep, keep, r.value}; break;
        default: t = {0, 0, -1, -1}; break;
      }
      break;
    default:
      return false;
  }
  auto or_current = [](std::int32_t v, std::int32_t current) { return given(v) ? v : current; };
  return or_current(t.kind, kind) != kind || or_current(t.place, place) != place ||
         or_current(t.dungeon, dungeon) != dungeon || or_current(t.section, section) != section;
}

void TownState::add_frames(std::uint32_t frames) {
  for (auto& counter : counters) {
    // Summing in 64 bits keeps a large frame count from overflowing before the cap is applied.
    const std::int64_t sum = std::int64_t{counter} + frames;
    counter = static_cast<std::int32_t>(std::min<std::int64_t>(sum, kCounterCap));
  }
}

}  // namespace tovel::world
