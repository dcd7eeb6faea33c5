/*
 * Checks how the flag race deals with Moggles among a town's NPCs: host commands write a
 * creature's three race bytes, and npc_ids reads them back in a snapshot along with the race's
 * status. The fixture hands the race a list with a person at entry 0 and Moggles at entries 1 and
 * 2. Cases name creatures by id and the checks look them up by entry. Each case builds a new town,
 * so neither bytes nor a started race carry over to the next.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "race_fixture.h"
#include "tovel/world/moggle/race_cast.h"
#include "tovel/world/systems/npc_cast.h"
#include "tovel/world/systems/npcs.h"
#include "tovel/world/town.h"
#include "tovel/world/world.h"

namespace tovel::moggle {
namespace {

using world::CharRef;

// A Moggle's three race bytes: eating phase, mood, growth sequence.
using RaceBytes = std::array<std::uint8_t, 3>;

// The ids differ from the list entries 0 to 2, so code that took one for the other would fail.
constexpr std::int32_t kPersonId = 10, kFirstMoggleId = 20, kSecondMoggleId = 30;

std::uint32_t moggle_cast_bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// The bytes go in as eating, mood, growing, the order that MoggleTown::bytes reads them back in.
Moggle moggle_of(std::int16_t row_id, std::uint32_t ground_bits, float view_factor, RaceBytes bytes) {
  Moggle m;
  m.row.id = row_id;
  m.ground_bits = ground_bits;
  m.view_factor = moggle_cast_bits(view_factor);
  m.heading = moggle_cast_bits(1.25f);
  m.eating = bytes[0];
  m.mood = bytes[1];
  m.growing = bytes[2];
  return m;
}

// A town whose race could start: a standing person, then two Moggles, behind the gate.
struct MoggleTown {
  world::WorldState world;
  std::unique_ptr<FlagRace> cast;

  MoggleTown() {
    // With assets, a later volume and a saved town in place a start command would succeed, so the
    // checks that no race began mean something.
    world.assets = world::testing::race_archive();
    world.volume = 1;
    world.save_record.save.set_u8(world::TownState::kSaveTown, 2);
    auto npcs = std::make_unique<world::NpcCast>();
    world::NpcBody person{.record = world::NpcWalker{}};
    person.id = kPersonId;
    npcs->entries.push_back(world::make_npc_entry(std::move(person)));
    // The two Moggles' race bytes run from 1 to 6 without a repeat, so a write to the wrong byte
    // or the wrong creature shows.
    world::NpcBody first{.record = moggle_of(147, 0x00E000E0u, 0.5f, {1, 2, 3})};
    first.id = kFirstMoggleId;
    npcs->entries.push_back(world::make_npc_entry(std::move(first)));
    world::NpcBody second{.record = moggle_of(200, 0x00100010u, 1.0f, {4, 5, 6})};
    second.id = kSecondMoggleId;
    npcs->entries.push_back(world::make_npc_entry(std::move(second)));
    // The race takes ownership of the list; from here on the NPCs are reached through
    // cast->npcs().
    cast = std::make_unique<FlagRace>(chara::RaceGate{}, std::move(npcs));
  }

  // Takes a list entry, not an id, and only 1 or 2: entry 0 holds a person, for which std::get
  // throws.
  const Moggle& moggle(std::size_t entry) const {
    return std::get<Moggle>(cast->npcs()->entries[entry].body.get()->record);
  }
  RaceBytes bytes(std::size_t entry) const {
    const Moggle& m = moggle(entry);
    return {m.eating, m.mood, m.growing};
  }
};

// Builds a host command with the target's id in the upper 32 bits and the command in the lowest
// byte. For id 20 and 0xEE01AB03 the command is 3, its value 0xAB, bit 16 is set and the top byte
// is 0xEE.
std::uint64_t race_word(std::int32_t id, std::uint32_t low) {
  return std::uint64_t{static_cast<std::uint32_t>(id)} << 32 | low;
}

TEST(FlagRaceMoggle, RaceCommandsWriteTheNamedMogglesRaceBytes) {
  struct Case {
    const char* name;
    std::uint64_t word;
    bool handled;
    RaceBytes first, second;
  } kCases[] = {
      // Bit 16 and the top byte mean nothing to command 3.
      {"3 writes the first byte from bits 8..15", race_word(kFirstMoggleId, 0xEE01AB03), true, {0xAB, 2, 3}, {4, 5, 6}},
      {"3 on the second Moggle", race_word(kSecondMoggleId, 0x00005A03), true, {1, 2, 3}, {0x5A, 5, 6}},
      {"4 with bit 16 clear writes the second byte only", race_word(kFirstMoggleId, 0xCD007704), true, {1, 0x77, 3},
       {4, 5, 6}},
      {"4 with bit 16 set writes the third from the top byte", race_word(kFirstMoggleId, 0xCD017704), true,
       {1, 0x77, 0xCD}, {4, 5, 6}},
      {"4 with bit 16 set on the second Moggle", race_word(kSecondMoggleId, 0x91010004), true, {1, 2, 3}, {4, 0, 0x91}},
      {"3 to a standing person", race_word(kPersonId, 0x00004403), false, {1, 2, 3}, {4, 5, 6}},
      {"4 to a standing person", race_word(kPersonId, 0x44014404), false, {1, 2, 3}, {4, 5, 6}},
      {"3 to an absent id", race_word(99, 0x00004403), false, {1, 2, 3}, {4, 5, 6}},
      {"4 to an absent id", race_word(99, 0x44014404), false, {1, 2, 3}, {4, 5, 6}},
      // The gate is an object, never an NPC of the list.
      {"4 to the gate's number", race_word(kRaceGateObject, 0x44014404), false, {1, 2, 3}, {4, 5, 6}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    MoggleTown town;
    EXPECT_EQ(town.cast->host_command(&town.world, c.word), c.handled);
    // Both creatures are compared in every case, so a command that also touched the other one
    // would fail.
    EXPECT_EQ(town.bytes(1), c.first);
    EXPECT_EQ(town.bytes(2), c.second);
    // A command for the race bytes never starts a race, handled or not.
    EXPECT_FALSE(town.cast->is_racing());
  }
}

TEST(FlagRaceMoggle, TheSnapshotTakesTheFirstReferenceThatNamesAMoggle) {
  struct Case {
    const char* name;
    CharRef current, previous;
    // Empty when neither reference names a Moggle; then no snapshot is expected.
    bool racing;
    // The list entry of the Moggle found and the reference that named it.
    std::optional<std::size_t> entry;
    // The snapshot must carry the reference that matched, so its tag and id are compared with this
    // one.
    CharRef named;
  } kCases[] = {
      {"the current one", CharRef::npc(kFirstMoggleId), CharRef::npc(kSecondMoggleId), false, 1,
       CharRef::npc(kFirstMoggleId)},
      {"the previous one when the current names nobody", CharRef::none(), CharRef::npc(kSecondMoggleId), false, 2,
       CharRef::npc(kSecondMoggleId)},
      {"past a standing person", CharRef::npc(kPersonId), CharRef::npc(kFirstMoggleId), false, 1,
       CharRef::npc(kFirstMoggleId)},
      {"past the gate", CharRef::object(kRaceGateObject), CharRef::npc(kSecondMoggleId), false, 2,
       CharRef::npc(kSecondMoggleId)},
      {"past an absent id", CharRef::npc(99), CharRef::npc(kFirstMoggleId), false, 1, CharRef::npc(kFirstMoggleId)},
      // A member with a Moggle's number is not that Moggle.
      {"a member is no NPC", CharRef::member(kFirstMoggleId), CharRef::none(), false, std::nullopt, {}},
      {"neither names a Moggle", CharRef::npc(kPersonId), CharRef::object(kRaceGateObject), false, std::nullopt, {}},
      {"the current one while a race runs", CharRef::npc(kSecondMoggleId), CharRef::npc(kFirstMoggleId), true, 2,
       CharRef::npc(kSecondMoggleId)},
      {"the previous one while a race runs", CharRef::ride(), CharRef::npc(kFirstMoggleId), true, 1,
       CharRef::npc(kFirstMoggleId)},
      {"no Moggle while a race runs", CharRef::npc(kPersonId), CharRef::none(), true, std::nullopt, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    MoggleTown town;
    // The first Moggle's bytes as the race commands leave them.
    ASSERT_TRUE(town.cast->host_command(&town.world, race_word(kFirstMoggleId, 0x00000403)));
    // Command 4 with bit 16 set writes mood 9 and, from the top byte, growing 1. The first Moggle
    // now holds 4, 9, 1.
    ASSERT_TRUE(town.cast->host_command(&town.world, race_word(kFirstMoggleId, 0x01010904)));
    if (c.racing) {
      // A low byte other than 1 to 4 starts a race. The display's values are then set by hand, so
      // no frames need to run.
      ASSERT_TRUE(town.cast->host_command(&town.world, race_word(0, 0x77)));
      town.cast->run->hud.time = 1234;
      town.cast->run->hud.rank = 2;
      town.cast->run->hud.running = true;
    }

    const world::NpcIds ids = town.cast->npc_ids(c.current, c.previous);
    // The id list is the same whichever references are given: every NPC in list order, the person
    // included.
    EXPECT_EQ(ids.ids, (std::vector<std::int32_t>{kPersonId, kFirstMoggleId, kSecondMoggleId}));
    // The status packs the rank from bit 24 up and the time in the low bits, here rank 2 and time
    // 1234; without a race it is 0.
    EXPECT_EQ(ids.race_status, c.racing ? 2u << 24 | 1234u : 0u);
    // 1 while the race's clock runs, 2 when there is no race at all.
    EXPECT_EQ(ids.timer_running, c.racing ? 1 : 2);
    if (!c.entry) {
      // The marker goes with the snapshot: -1 without a Moggle, 3 with one.
      EXPECT_EQ(ids.marker, -1);
      EXPECT_FALSE(ids.moggle);
      continue;
    }
    EXPECT_EQ(ids.marker, 3);
    ASSERT_TRUE(ids.moggle);
    const world::MoggleSnapshot& got = *ids.moggle;
    const Moggle& m = town.moggle(*c.entry);
    EXPECT_EQ(got.ref.tag(), c.named.tag());
    EXPECT_EQ(got.ref.id(), c.named.id());
    EXPECT_EQ(got.moggle_class, m.row.id);
    EXPECT_EQ(got.ground_bits, m.ground_bits);
    EXPECT_EQ(got.view_factor, m.view_factor);
    if (*c.entry == 1) {
      // Packed with eating lowest, then mood, then growing: 4, 9 and 1 give 0x010904. The mood
      // byte is also handed out on its own.
      EXPECT_EQ(got.race_bytes, 0x010904u);
      EXPECT_EQ(got.second_race_byte, 0x09);
    } else {
      // The commands above went to the first Moggle only, so the second still has its starting
      // bytes 4, 5, 6.
      EXPECT_EQ(got.race_bytes, 0x060504u);
      EXPECT_EQ(got.second_race_byte, 5);
    }
  }
}

}  // namespace
}  // namespace tovel::moggle
