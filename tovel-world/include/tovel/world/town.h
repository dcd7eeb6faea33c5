#pragma once
// Where in the world the party is: the kind of place, the town number the save block
// keeps, the dungeon, section, floor and room, the value of each before the last change,
// and four frame counters. Area changes, event commands, the debug console's "town N",
// the command line and saved games all change it through the operations here.
#include <array>
#include <cstdint>

#include "tovel/data/savedata.h"

namespace tovel::world {

// A town change as areas and events hand it in. A value below -1 keeps the current one.
struct TownRecord {
  // What the record carries: every value, only a kind and its value, or nothing.
  enum Form : std::int32_t { kFull = 0, kByKind = 1, kNone = 2 };
  static constexpr std::int32_t kKeep = -2;

  std::int32_t form = kNone;
  std::int32_t kind = kKeep;
  std::int32_t value = kKeep;  // the town number
  std::int32_t dungeon = kKeep;
  std::int32_t section = kKeep;
  std::int32_t floor = kKeep;
  std::int32_t room = kKeep;

  static constexpr TownRecord none() { return {}; }
  static constexpr TownRecord by_kind(std::int32_t kind, std::int32_t value) {
    return {kByKind, kind, value, kKeep, kKeep, kKeep, kKeep};
  }
  friend bool operator==(const TownRecord&, const TownRecord&) = default;
};

// What a change kept: whether the place, the kind, the dungeon and the section are the
// ones the state had before.
struct TownChange {
  bool same_place = true;
  bool same_kind = true;
  bool same_dungeon = true;
  bool same_section = true;
  friend bool operator==(const TownChange&, const TownChange&) = default;
};

// The type-table row of town n: towns 0 to 4 are their own row, 5 is row 0, 6 is row 1,
// 7 and above row 2; no town (a negative n) has no row, -1.
std::int32_t row_of(std::int32_t n);

struct TownState {
  // The save block's byte holding the town number as a signed byte (negative: none).
  static constexpr std::size_t kSaveTown = 0x8426;
  // 999:59:59 at 60 frames a second, the save block's play-time cap too.
  static constexpr std::int32_t kCounterCap = 215999940;

  // Frames since the last change of any kind; since the last real change; since the
  // last change out of kind 0 or -1; the running total.
  std::array<std::int32_t, 4> counters{};
  // 0 town (and none), 1 field or story map, 2 dungeon; a record may also set -1.
  std::int32_t kind = 0;
  std::int32_t previous_kind = 0;
  std::int32_t row = -1;
  std::int32_t place = -1;
  std::int32_t dungeon = -1;
  std::int32_t section = -1;
  std::int32_t floor = -1;
  std::int32_t room = -1;
  std::int32_t previous_row = -1;
  std::int32_t previous_place = -1;
  std::int32_t previous_dungeon = -1;
  std::int32_t previous_section = -1;
  std::int32_t previous_floor = -1;
  std::int32_t previous_room = -1;

  friend bool operator==(const TownState&, const TownState&) = default;

  // The state of a game whose save block names the town at kSaveTown; any byte is a
  // town or, negative, none.
  static TownState from_save(const SaveData& save);

  // One change by kind: 0 moves to town `value`, 1 to dungeon `value`, 2 to section
  // `value` of the current dungeon; any other kind goes back to town 0 as kind 0.
  TownChange set(std::int32_t kind, std::int32_t value, SaveData& save);

  // A record: the full form gives every value (each below -1 kept), the by-kind form is
  // set(kind, value), and the none form changes nothing.
  TownChange apply(const TownRecord& record, SaveData& save);

  // Whether applying the record would change the kind, the place, the dungeon or the
  // section.
  bool differs(const TownRecord& record) const;

  // Adds elapsed game frames to all four counters, each stopping at kCounterCap.
  void add_frames(std::uint32_t frames);
};

}  // namespace tovel::world
