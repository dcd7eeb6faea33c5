/*
 * Checks the values worked out when play enters a place, and the conversion of the save context.
 * Three of the tests build a place from current and previous numbers with place_of and hand it to
 * restock_kind, place_report or loading_kind, so that each row of their tables is one move from a
 * place to another. A further test turns a set of archive reads into a wait in frames. The last
 * fills a desktop save context with marks, converts it to the world's record and back, and
 * compares both ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "tovel/data/area.h"
#include "tovel/desktop/save_context.h"
#include "tovel/game/area_entry.h"
#include "tovel/game/session.h"
#include "tovel/game/settings.h"

namespace tovel {
namespace {

// A place from the session's names: area, town, field, dungeon, floor and their previous
// values; the server is 1.
world::TownState place_of(std::array<std::int32_t, 5> now, std::array<std::int32_t, 5> before) {
  // Both arrays hold area, town, field, dungeon and floor in that order, with -1 in the rows for a
  // number the place does not have. The server stays 1, which place_report shows as Theta when no
  // area table overrides it.
  Scene s;
  s.area = now[0], s.town = now[1], s.field = now[2], s.dungeon = now[3], s.floor = now[4];
  s.area_prev = before[0], s.town_prev = before[1], s.field_prev = before[2], s.dungeon_prev = before[3];
  s.floor_prev = before[4];
  s.server = 1;
  return town_state_of(s);
}

TEST(AreaEntry, TheRestockKindFollowsTheChangeOfPlace) {
  struct Case {
    const char* name;
    std::array<std::int32_t, 5> now, before;
    std::int32_t kind;
  } kCases[] = {
      {"the same town again", {0, 2, -1, -1, -1}, {0, 2, -1, -1, -1}, 0},
      {"the same dungeon on another floor", {2, 1, 20, 3, 2}, {2, 1, 20, 3, 1}, 0},
      {"a town from a town", {0, 2, -1, -1, -1}, {0, 1, -1, -1, -1}, 1},
      {"a field from a town", {1, 1, 20, -1, -1}, {0, 1, -1, -1, -1}, 1},
      {"a dungeon from a town", {2, 1, 20, 0, 0}, {0, 1, -1, -1, -1}, 1},
      {"a town from a field", {0, 1, -1, -1, -1}, {1, 1, 20, -1, -1}, 2},
      {"a town from a dungeon", {0, 1, -1, -1, -1}, {2, 1, 20, 0, 0}, 2},
      {"a dungeon from a field", {2, 1, 20, 0, 0}, {1, 1, 20, -1, -1}, 0},
      {"a field from a dungeon", {1, 1, 21, -1, -1}, {2, 1, 20, 0, 0}, 0},
      {"a kind no area has", {3, 1, 20, 0, 0}, {0, 1, -1, -1, -1}, 0},
  };
  // The first number is the kind of place: 0 a town, 1 a field, 2 a dungeon. Setting out from a
  // town, or going from town 1 to town 2, gives 1; coming back to a town from a field or dungeon
  // gives 2. Moves between field and dungeon give 0, as does staying put.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(restock_kind(place_of(c.now, c.before)), c.kind);
  }
}

TEST(AreaEntry, TheJournalHearsThePlaceEntered) {
  GateArea gate;
  gate.code = 20;
  gate.words = {1, 2, 3};
  // One word of -1 is enough to spoil the whole name: with {1, -1, 3} the field is reported as a
  // story place by its number.
  GateArea unnamed = gate;
  unnamed.words = {1, -1, 3};
  GateArea wide = gate;
  // The code must equal the field number of the row for the words to be used, so this copy serves
  // the rows with field 70000.
  wide.code = 70000;
  const events::Floor floor{3, 2};
  using events::Entered;
  struct Case {
    const char* name;
    std::array<std::int32_t, 5> now, before;
    std::optional<GateArea> gate;
    std::optional<events::Event> want;
  } kCases[] = {
      {"the same town: nothing", {0, 2, -1, -1, -1}, {0, 2, -1, -1, -1}, gate, std::nullopt},
      {"the same dungeon, same floor: nothing", {2, 1, 20, 3, 2}, {2, 1, 20, 3, 2}, gate, std::nullopt},
      {"another floor", {2, 1, 20, 3, 2}, {2, 1, 20, 3, 1}, gate, events::FloorChanged{floor}},
      {"a town", {0, 2, -1, -1, -1}, {1, 1, 20, -1, -1}, gate, Entered{events::Town::OrlaTenmire, std::nullopt}},
      {"a town past 4 is a story place", {0, 5, 77, -1, -1}, {1, 1, 20, -1, -1}, gate,
       Entered{events::Story{77}, std::nullopt}},
      {"a field by its words", {1, 1, 20, -1, -1}, {0, 1, -1, -1, -1}, gate,
       Entered{events::Area{events::Server::Theta, {1, 2, 3}, 20}, std::nullopt}},
      {"a dungeon by its words, with its floor", {2, 1, 20, 3, 2}, {0, 1, -1, -1, -1}, gate,
       Entered{events::Area{events::Server::Theta, {1, 2, 3}, 20}, floor}},
      {"a keyword id of -1", {1, 1, 20, -1, -1}, {0, 1, -1, -1, -1}, unnamed, Entered{events::Story{20}, std::nullopt}},
      {"no gate area", {1, 1, 20, -1, -1}, {0, 1, -1, -1, -1}, std::nullopt, Entered{events::Story{20}, std::nullopt}},
      {"a gate area of another number", {1, 1, 21, -1, -1}, {0, 1, -1, -1, -1}, gate,
       Entered{events::Story{21}, std::nullopt}},
      {"a field past 65535", {1, 1, 70000, -1, -1}, {0, 1, -1, -1, -1}, wide,
       Entered{events::Area{events::Server::Theta, {1, 2, 3}, std::nullopt}, std::nullopt}},
      {"a story field past 65535", {1, 1, 70000, -1, -1}, {0, 1, -1, -1, -1}, std::nullopt,
       Entered{events::Story{65535}, std::nullopt}},
      {"floors and dungeons clamp", {2, 1, 20, -4, 300}, {0, 1, -1, -1, -1}, gate,
       Entered{events::Area{events::Server::Theta, {1, 2, 3}, 20}, events::Floor{0, 255}}},
  };
  const SaveData save = SaveData::zeroed();
  // The numbers are narrowed in different ways. Field 70000 with words keeps the words and drops
  // the number, while without words the number is all there is and becomes 65535. Dungeon -4
  // becomes 0 and floor 300 becomes 255. A new floor of the same dungeon gives FloorChanged and
  // not Entered.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(place_report(place_of(c.now, c.before), c.gate, nullptr, save), c.want);
  }
  // A special area's own server names the place; one outside the five makes it a story.
  AreaTable table;
  // Place_of puts the session on server 1, so Omega in the first result can come only from the
  // table's server 4. Server 7 names none, and area 21 falls back to a story place.
  table.event_areas = {EventArea{.code = 20, .server = 4}, EventArea{.code = 21, .server = 7}};
  GateArea other = gate;
  // The gate area must carry number 21 as well, or the place would become a story for the mismatch
  // and the server would not be tested.
  other.code = 21;
  EXPECT_EQ(place_report(place_of({1, 1, 20, -1, -1}, {0, 1, -1, -1, -1}), gate, &table, save),
            (events::Event{Entered{events::Area{events::Server::Omega, {1, 2, 3}, 20}, std::nullopt}}));
  EXPECT_EQ(place_report(place_of({1, 1, 21, -1, -1}, {0, 1, -1, -1, -1}), other, &table, save),
            (events::Event{Entered{events::Story{21}, std::nullopt}}));
}

TEST(AreaEntry, TheLoadingCardFollowsTheKindOfPlace) {
  // The two types differ only in the card for a dungeon's first part entered from a town: type 4
  // gives card 1 and type 2 gives card 2.
  GateArea unflagged;
  unflagged.dungeon_type = 4;
  GateArea flagged;
  flagged.dungeon_type = 2;
  struct Case {
    const char* name;
    std::array<std::int32_t, 5> now, before;
    std::optional<GateArea> gate;
    bool one_shot;
    std::optional<std::uint32_t> want;
  } kCases[] = {
      {"a town", {0, 1, -1, -1, -1}, {1, 1, 20, -1, -1}, std::nullopt, false, 0},
      {"a field from a town", {1, 1, 20, -1, -1}, {0, 1, -1, -1, -1}, std::nullopt, false, 1},
      {"field 8 from a town", {1, 1, 8, -1, -1}, {0, 1, -1, -1, -1}, std::nullopt, false, std::nullopt},
      {"a field from a town with the one-shot byte", {1, 1, 20, -1, -1}, {0, 1, -1, -1, -1}, std::nullopt, true,
       std::nullopt},
      {"a field from a dungeon", {1, 1, 20, -1, -1}, {2, 1, 20, 0, 0}, std::nullopt, false, 2},
      {"a field from a field", {1, 1, 21, -1, -1}, {1, 1, 20, -1, -1}, std::nullopt, false, std::nullopt},
      {"a dungeon's first part from a town, unflagged type", {2, 1, 20, 0, 0}, {0, 1, -1, -1, -1}, unflagged, false, 1},
      {"the same with a flagged type", {2, 1, 20, 0, 0}, {0, 1, -1, -1, -1}, flagged, false, 2},
      {"the same without a gate area", {2, 1, 20, 0, 0}, {0, 1, -1, -1, -1}, std::nullopt, false, 2},
      {"the same with the one-shot byte", {2, 1, 20, 0, 0}, {0, 1, -1, -1, -1}, unflagged, true, 2},
      {"a dungeon's second part", {2, 1, 20, 1, 0}, {0, 1, -1, -1, -1}, unflagged, false, 2},
      {"a kind no area has", {3, 1, 20, 0, 0}, {0, 1, -1, -1, -1}, std::nullopt, false, std::nullopt},
  };
  // An empty result is distinct from card 0, which is the town's. The one-shot byte takes the card
  // away from a field entered from a town, but turns card 1 into 2 for a dungeon's first part.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(loading_kind(place_of(c.now, c.before), c.gate, c.one_shot), c.want);
  }
}

TEST(AreaEntry, TheHoldCountsOnlyMembersNotReadBefore) {
  // The model reads 1385000 bytes a second and takes 0.12 seconds a seek. All new is 2 + 0.24 =
  // 2.24 seconds, or 134.4 frames at 60 a second, rounded up to 135. Without a it is 1.24 seconds,
  // 74.4 frames, so 75.
  const DiscModel model{1385000.0, 0.12};
  // The read b starts where a ends and so costs no seek. The read c has no bytes but lies past a
  // gap, so its seek still counts.
  const std::set<ArchiveRead> reads{{"a", 0, 1385000}, {"b", 1385000, 1385000}, {"c", 4000000, 0}};
  struct Case {
    const char* name;
    std::set<std::string> cache;
    std::uint32_t frames;
  } kCases[] = {
      // Two seconds of bytes, one seek for the first extent and one for the gap before c.
      {"all new", {}, 135},
      {"a read before", {"a"}, 75},
      {"all read before", {"a", "b", "c"}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(load_hold_frames(model, reads, c.cache), c.frames);
  }
}

TEST(AreaEntry, TheSaveRecordCrossesIntoTheWorldAndBack) {
  desktop::SaveContext c = desktop::SaveContext::from_data(std::make_unique<SaveData>(SaveData::zeroed()));
  c.save->set_u16(0x8404, 0x1234);
  c.state = 1;
  // Rising bytes make a wrong order visible: the first four, 1 2 3 4, must read as 0x04030201 in
  // the world's first field state.
  for (std::size_t i = 0; i < c.state_block.size(); ++i) c.state_block[i] = static_cast<std::uint8_t>(i + 1);
  c.state_value = -7;
  (void)c.rng.genrand();
  c.words = {0x1122334455667788u, 0x99, (std::uint64_t{13} << 32) | 4242u};
  // Marks sit near the ends of the blocks, where a wrong length or offset shows.
  c.block_a[55] = 9;
  c.characters[4][219] = 8;
  c.block_b[139] = 0x80;
  c.last_word = 0x00050006;

  const world::WorldSaveRecord w = world_record_of(c);
  EXPECT_EQ(w.field_state_tag, 1);
  EXPECT_EQ(w.field_state[0].x, 0x04030201u);
  EXPECT_EQ(w.field_value, -7);
  EXPECT_EQ(w.save.u16_at(0x8404), 0x1234);
  EXPECT_EQ(w.mt_index, c.rng.index());
  EXPECT_EQ(w.host_word, 0x1122334455667788);
  EXPECT_EQ(w.world_random, 0x99u);
  EXPECT_EQ(w.area_mark, (world::AreaMark{4242, 13}));
  // Characters are 220 bytes each and lie end to end, so byte 219 of character 4 is 4 * 220 + 219
  // = 1099.
  EXPECT_EQ(w.carried_block[1099], 8);
  // Byte 139 is the top byte of word 34, as 34 * 4 + 3 = 139, so 0x80 there sets the sign bit.
  EXPECT_EQ(w.system_values[34], static_cast<std::int32_t>(0x80000000u));
  // The last word 0x00050006 splits into a low half of 6 and a high half of 5.
  EXPECT_EQ(w.host_half, 6);
  EXPECT_EQ(w.mt_counter, 5);

  const desktop::SaveContext back = save_context_of(w);
  EXPECT_EQ(back.state, c.state);
  EXPECT_EQ(back.state_block, c.state_block);
  EXPECT_EQ(back.state_value, c.state_value);
  EXPECT_TRUE(std::ranges::equal(back.save->bytes(), c.save->bytes()));
  EXPECT_EQ(back.rng, c.rng);
  EXPECT_EQ(back.words, c.words);
  EXPECT_EQ(back.block_a, c.block_a);
  EXPECT_EQ(back.characters, c.characters);
  EXPECT_EQ(back.block_b, c.block_b);
  EXPECT_EQ(back.last_word, c.last_word);
  // A second conversion compares the record as a whole, which also covers members not checked one
  // by one above.
  EXPECT_TRUE(world_record_of(back) == w);
}

}  // namespace
}  // namespace tovel
