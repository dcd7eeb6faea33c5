/*
 * Table-driven tests of the town state: where the party is, how a change by kind or by record
 * moves it, and what that writes into the save. A case pairs a starting state with a small edit.
 * The expected state is the start with its current values copied to the previous ones, then the
 * edit, then the listed counters, and it is compared whole so that a stray write shows. The save
 * byte starts at a marker, so a case can also show that a call left it alone. The other tests
 * cover the comparison that predicts a move, the cap on the counters and the town-to-row table.
 */
#include "tovel/world/town.h"

#include <gtest/gtest.h>

#include <functional>

namespace tovel::world {
namespace {

constexpr std::int32_t kCap = TownState::kCounterCap;
// Put in the save byte before a call. No case moves to a town of this number, so finding it
// afterwards means that the call wrote nothing there.
constexpr std::uint8_t kUntouched = 0x55;

// The four counters start at different nonzero values, so an expected list such as 0, 20, 0, 40
// shows which of them restarted. Of the previous values only the kind is set; the others keep
// their defaults.
TownState at(std::int32_t kind, std::int32_t place, std::int32_t dungeon, std::int32_t section,
             std::int32_t floor, std::int32_t room, std::int32_t previous_kind = 0) {
  TownState s;
  s.counters = {10, 20, 30, 40};
  s.kind = kind;
  s.previous_kind = previous_kind;
  s.place = place;
  // The row has to agree with the place, because states are compared whole: place 6 gives row 1.
  s.row = row_of(place);
  s.dungeon = dungeon;
  s.section = section;
  s.floor = floor;
  s.room = room;
  return s;
}

// Every change makes the current values the previous ones.
TownState shifted(const TownState& before) {
  // The counters and current values stay as they were, so the caller must apply its edit after
  // this; editing first would put the new values among the previous ones.
  TownState s = before;
  s.previous_kind = before.kind;
  s.previous_row = before.row;
  s.previous_place = before.place;
  s.previous_dungeon = before.dungeon;
  s.previous_section = before.section;
  s.previous_floor = before.floor;
  s.previous_room = before.room;
  return s;
}

SaveData save_with_town(std::uint8_t byte) {
  SaveData save = SaveData::zeroed();
  save.set_u8(TownState::kSaveTown, byte);
  return save;
}

// The byte is read as signed: 0x7F is town 127 and lands in the last row, 2, while 0x80 and 0xFF
// both become -1 for place and row.
TEST(TownState, FromSaveReadsAnyTownByte) {
  struct Case {
    std::uint8_t byte;
    std::int32_t place, row;
  } kCases[] = {{0, 0, 0}, {4, 4, 4}, {5, 5, 0}, {6, 6, 1}, {7, 7, 2}, {9, 9, 2},
                {0x7F, 127, 2}, {0x80, -1, -1}, {0xFF, -1, -1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    TownState expected;
    expected.place = c.place;
    expected.row = c.row;
    EXPECT_EQ(TownState::from_save(save_with_town(c.byte)), expected);
  }
  // These defaults are spelled out because the loop above compares against a default state and
  // would pass whatever the defaults were.
  const TownState fresh = TownState::from_save(save_with_town(3));
  EXPECT_EQ(fresh.counters, (std::array<std::int32_t, 4>{}));
  EXPECT_EQ(fresh.kind, 0);
  EXPECT_EQ(fresh.previous_kind, 0);
  EXPECT_EQ(fresh.dungeon, -1);
  EXPECT_EQ(fresh.previous_place, -1);
  EXPECT_EQ(fresh.previous_room, -1);
}

// A value of -1 for kind 0 is stored as no town, while a value below -1 means keep. That is why -1
// writes 0xFF to the save and -5 leaves the byte alone.
TEST(TownState, SetChangesOneThingByKind) {
  const TownState field = at(1, 6, 5, 2, 3, 4);
  // The same dungeon as the field state but with section, floor and room already at -1, so
  // entering dungeon 5 again changes none of the current values.
  const TownState quiet_field = at(1, 6, 5, -1, -1, -1);
  const TownState town = at(0, 2, -1, -1, -1, -1);
  const TownState first_town = at(0, 0, -1, -1, -1, -1);
  const TownState nowhere = at(-1, 2, -1, -1, -1, -1);
  using Edit = std::function<void(TownState&)>;
  struct Case {
    const char* name;
    TownState before;
    std::int32_t kind, value;
    Edit edit;  // the current values after the call
    // In these rows the first counter restarts on each call, the second when place, kind, dungeon
    // or section changes, and the third when the state before had kind 0 or -1. The fourth is left
    // alone.
    std::array<std::int32_t, 4> counters;
    // The flags say what stayed the same, in the order place, kind, dungeon, section. Going from
    // kind 1 to kind 2 in dungeon 5 with a new section gives true, false, true, false.
    TownChange change;
    std::uint8_t save_byte;
  } kCases[] = {
      {"kind 0 moves to a town", field, 0, 3,
       [](TownState& s) { s.kind = 0; s.place = 3; s.row = 3; s.dungeon = s.section = s.floor = s.room = -1; },
       {0, 0, 30, 40}, {false, false, false, false}, 3},
      {"kind 0 below -1 keeps the town but leaves the dungeon", field, 0, -5,
       [](TownState& s) { s.kind = 0; s.dungeon = s.section = s.floor = s.room = -1; },
       {0, 0, 30, 40}, {true, false, false, false}, kUntouched},
      {"kind 0 with -1 leaves no town and keeps the row", field, 0, -1,
       [](TownState& s) { s.kind = 0; s.place = -1; s.dungeon = s.section = s.floor = s.room = -1; },
       {0, 0, 30, 40}, {false, false, false, false}, 0xFF},
      {"kind 1 enters another dungeon", field, 1, 8,
       [](TownState& s) { s.dungeon = 8; s.section = s.floor = s.room = -1; },
       {0, 0, 30, 40}, {true, true, false, false}, kUntouched},
      {"kind 1 into the same dungeon keeps the second counter", quiet_field, 1, 5,
       [](TownState&) {},
       {0, 20, 30, 40}, {true, true, true, true}, kUntouched},
      {"kind 2 keeps the dungeon and starts a section at its first room", field, 2, 3,
       [](TownState& s) { s.kind = 2; s.section = 3; s.floor = s.room = 0; },
       {0, 0, 30, 40}, {true, false, true, false}, kUntouched},
      {"kind 2 below -1 keeps the section", field, 2, -2,
       [](TownState& s) { s.kind = 2; s.floor = s.room = 0; },
       {0, 0, 30, 40}, {true, false, true, true}, kUntouched},
      {"an unknown kind goes back to town 0", field, 7, 3,
       [](TownState& s) { s.kind = 0; s.place = 0; s.row = 0; s.dungeon = s.section = s.floor = s.room = -1; },
       {0, 0, 30, 40}, {false, false, false, false}, 0},
      {"an unknown kind in town 0 changes nothing that counts", first_town, 9, 1,
       [](TownState&) {},
       {0, 20, 0, 40}, {true, true, true, true}, 0},
      {"the same town again restarts only the counters of a town", town, 0, 2,
       [](TownState&) {},
       {0, 20, 0, 40}, {true, true, true, true}, 2},
      {"leaving kind -1 restarts the third counter", nowhere, 1, 4,
       [](TownState& s) { s.kind = 1; s.dungeon = 4; },
       {0, 0, 0, 40}, {true, false, false, true}, kUntouched},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SaveData save = save_with_town(kUntouched);
    TownState state = c.before;
    const TownChange change = state.set(c.kind, c.value, save);
    // The previous values are expected to move even when the call changes nothing else, as when
    // the same town is set again.
    TownState expected = shifted(c.before);
    c.edit(expected);
    expected.counters = c.counters;
    EXPECT_EQ(state, expected);
    EXPECT_EQ(change, c.change);
    EXPECT_EQ(save.u8_at(TownState::kSaveTown), c.save_byte);
  }
}

// The start has kind 2 with previous kind 1, so a shift that failed to happen would show as a
// previous kind of 1 instead of 2.
TEST(TownState, ApplyTakesEachFormOfTheDungeonsRecords) {
  const TownState dungeon = at(2, 6, 5, 0, 2, 7, 1);
  using Edit = std::function<void(TownState&)>;
  // Keep is a different value from -1: a kept field holds what it had, while -1 is stored. The
  // record that moves to town 3 therefore passes -1 for dungeon, section, floor and room to clear
  // them.
  constexpr std::int32_t k = TownRecord::kKeep;
  struct Case {
    const char* name;
    TownRecord record;
    Edit edit;
    std::array<std::int32_t, 4> counters;
    bool same_place, same_section;
    std::uint8_t save_byte;
  } kCases[] = {
      {"up a floor to its exit room", {TownRecord::kFull, 2, k, k, k, 1, 9},
       [](TownState& s) { s.floor = 1; s.room = 9; }, {0, 20, 30, 40}, true, true, kUntouched},
      // Every value but the room kept: the town stays, the party only changes room.
      {"through a door keeps everything but the room", {TownRecord::kFull, k, k, k, k, k, 3},
       [](TownState& s) { s.room = 3; }, {0, 20, 30, 40}, true, true, kUntouched},
      {"down to the lower section", {TownRecord::kFull, 2, k, k, 1, 0, 0},
       [](TownState& s) { s.section = 1; s.floor = 0; s.room = 0; }, {0, 0, 30, 40}, true, false, kUntouched},
      {"a full record with a town writes the save byte", {TownRecord::kFull, 0, 3, -1, -1, -1, -1},
       [](TownState& s) { s.kind = 0; s.place = 3; s.row = 3; s.dungeon = s.section = s.floor = s.room = -1; },
       {0, 0, 30, 40}, false, false, 3},
      // The exit value names the dungeon side to return to, not a town.
      {"the exit record is a change by kind", TownRecord::by_kind(1, 4),
       [](TownState& s) { s.kind = 1; s.dungeon = 4; s.section = s.floor = s.room = -1; },
       {0, 0, 30, 40}, true, false, kUntouched},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SaveData save = save_with_town(kUntouched);
    TownState state = dungeon;
    const TownChange change = state.apply(c.record, save);
    TownState expected = shifted(dungeon);
    c.edit(expected);
    expected.counters = c.counters;
    EXPECT_EQ(state, expected);
    EXPECT_EQ(change.same_place, c.same_place);
    EXPECT_EQ(change.same_section, c.same_section);
    EXPECT_EQ(save.u8_at(TownState::kSaveTown), c.save_byte);
  }
}

// Without the change of form this record would move the party to town 3. An unaccepted form must
// do nothing at all: no shift of the previous values, no counter restarted, no save write.
TEST(TownState, ApplyOfNoRecordChangesNothing) {
  for (std::int32_t form : {static_cast<std::int32_t>(TownRecord::kNone), 3, -1}) {
    SCOPED_TRACE(form);
    SaveData save = save_with_town(kUntouched);
    TownState state = at(2, 6, 5, 0, 2, 7, 1);
    const TownState before = state;
    TownRecord record = TownRecord::by_kind(0, 3);
    record.form = form;
    EXPECT_EQ(state.apply(record, save), TownChange{});
    EXPECT_EQ(state, before);
    EXPECT_EQ(save.u8_at(TownState::kSaveTown), kUntouched);
    EXPECT_FALSE(state.differs(record));
  }
}

// Floor and room do not count as a difference, so a record to floor 9 and room 9 of the same
// section compares equal.
TEST(TownState, DiffersComparesKindPlaceDungeonAndSection) {
  const TownState dungeon = at(2, 6, 5, 0, 2, 7);
  const TownState first_town = at(0, 0, -1, -1, -1, -1);
  constexpr std::int32_t k = TownRecord::kKeep;
  struct Case {
    const char* name;
    TownState state;
    TownRecord record;
    bool differs;
  } kCases[] = {
      {"full, same four values, other floor and room", dungeon, {TownRecord::kFull, 2, 6, 5, 0, 9, 9}, false},
      {"full, every value kept", dungeon, {TownRecord::kFull, k, k, k, k, k, 1}, false},
      {"full, another town", dungeon, {TownRecord::kFull, k, 4, k, k, k, k}, true},
      {"full, another section", dungeon, {TownRecord::kFull, k, k, k, 1, k, k}, true},
      {"kind 2, the current section", dungeon, TownRecord::by_kind(2, 0), false},
      {"kind 2, another section", dungeon, TownRecord::by_kind(2, 1), true},
      {"kind 2, section kept", dungeon, TownRecord::by_kind(2, -3), false},
      {"kind 1, the same dungeon but another kind", dungeon, TownRecord::by_kind(1, 5), true},
      {"kind 0 into a dungeon's town", dungeon, TownRecord::by_kind(0, 6), true},
      {"kind 0, the same town", first_town, TownRecord::by_kind(0, 0), false},
      {"kind 0, town kept", first_town, TownRecord::by_kind(0, -2), false},
      {"an unknown kind in town 0", first_town, TownRecord::by_kind(7, 3), false},
      {"an unknown kind elsewhere", dungeon, TownRecord::by_kind(7, 3), true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.state.differs(c.record), c.differs);
    // Whatever differs says, applying the record agrees with it.
    SaveData save = SaveData::zeroed();
    TownState applied = c.state;
    applied.apply(c.record, save);
    // Floor and room are left out here too, or a record that only changes the room would count as
    // a move while differs returns false.
    const bool moved = applied.kind != c.state.kind || applied.place != c.state.place ||
                       applied.dungeon != c.state.dungeon || applied.section != c.state.section;
    EXPECT_EQ(moved, c.differs);
  }
}

// The sum has to stop at the cap and not wrap. With 0xFFFFFFFF frames, a wrapping 32-bit add would
// turn 0, 1, 2, 3 into -1, 0, 1, 2 instead of four capped counters.
TEST(TownState, CountersStopAtTheCap) {
  struct Case {
    std::array<std::int32_t, 4> before;
    std::uint32_t frames;
    std::array<std::int32_t, 4> after;
  } kCases[] = {
      {{kCap - 40, 0, kCap, 5}, 100, {kCap, 100, kCap, 105}},
      {{0, 1, 2, 3}, 0xFFFFFFFFu, {kCap, kCap, kCap, kCap}},
      {{kCap - 1, 0, 0, 0}, 1, {kCap, 1, 1, 1}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.frames);
    TownState state;
    state.counters = c.before;
    state.add_frames(c.frames);
    EXPECT_EQ(state.counters, c.after);
  }
}

// Towns 0 to 4 are their own rows; from 5 on, the row is the town less 5, held at 2. Town 6 gives
// 1 and 1000000 gives 2, and negative towns give -1.
TEST(TownState, RowOfNeverLeavesTheTable) {
  struct Case {
    std::int32_t town, row;
  } kCases[] = {{0, 0}, {4, 4}, {5, 0}, {6, 1}, {7, 2}, {1000000, 2}, {INT32_MAX, 2}, {-1, -1}, {INT32_MIN, -1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.town);
    EXPECT_EQ(row_of(c.town), c.row);
  }
}

}  // namespace
}  // namespace tovel::world
