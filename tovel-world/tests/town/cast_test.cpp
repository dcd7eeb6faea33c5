/*
 * Drives a town's cast set-up through FlagRace::on_entry and script_signal, with a fake source of
 * characters in place of the town's files. The fixture writes the volume and town into the world
 * and hangs the fake on the cast's state, so a test states its conditions first and enters the
 * town afterwards. Entries are then compared as pairs of kind and id, the id telling which fake
 * method built the body. Signals sent before the set-up wait in a pending list, while later ones
 * are placed at once. Failures surface as console warnings, so a test drains the log before the
 * step it measures.
 */
#include "tovel/world/town/cast.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <variant>
#include <vector>

#include "support/frame_fakes.h"
#include "support/world_fakes.h"
#include "tovel/data/log.h"
#include "tovel/world/moggle/race_cast.h"
#include "tovel/world/town.h"
#include "tovel/world/world.h"

namespace tovel::town {
namespace {

using world::NpcBody;
using world::NpcRow;

// The town's files as a table: rows by number (a set of failing ones), bodies with ids
// that tell where each came from.
class FakeSources final : public TownCastSources {
 public:
  std::vector<systems::WalkerCandidate> extra;
  std::size_t extra_asked = 0, begun = 0;
  bool has_data = true;
  std::set<std::int32_t> failing_rows;
  std::int32_t standing = 0, dog_count = 0;
  std::vector<std::int32_t> moggle_list;
  // -1 matches none of the ids the tests list, so by default no creature is left out.
  std::int32_t skipped_moggle = -1;
  // Indexed directly by the flag number in race_flag, with no range check, so a test that replaces
  // this must keep three values.
  std::vector<bool> flags_present{true, true, true};
  std::uint16_t placement_column = 0xFFFF;
  bool placement_found = true;

  world::Made<void> begin(world::WorldState&, world::NpcCast&) override {
    ++begun;
    return {};
  }
  std::vector<systems::WalkerCandidate> extra_walkers(const SaveData&) override {
    ++extra_asked;
    return extra;
  }
  world::Made<std::optional<TownNpcData>> town_npc_data() override {
    // An empty optional is a successful answer meaning "no data". The error for it is raised
    // later, when a walking PC has to be placed.
    if (!has_data) return std::optional<TownNpcData>{};
    return std::optional<TownNpcData>{TownNpcData{}};
  }
  world::Made<NpcRow> chara_row(std::int32_t n) override {
    // This text reaches the log unchanged behind "the town's entries: ", which is how the tests
    // recognise which row failed.
    if (failing_rows.contains(n)) return std::unexpected(fmt::format("npcTbl row {}", n));
    NpcRow row;
    row.row = n;
    return row;
  }
  std::optional<PlacePoint> marker(std::int16_t n) override {
    // The marker number is stored as a raw integer in x, not as float bits, so a test can read
    // back which marker was used: marker 3 gives a position.x of 3u.
    return PlacePoint{1, {static_cast<std::uint32_t>(n), 0, 0, ps2f::kOne}, {0, 0, 7, ps2f::kOne}};
  }
  world::Made<std::vector<NpcBody>> standing_npcs(const ps2f::Vec4&, bool) override {
    std::vector<NpcBody> out;
    // Standing people get ids from 300 and dogs from 400, apart from the row numbers that
    // standing_npc keeps as they are.
    for (std::int32_t i = 0; i < standing; ++i) out.push_back(body<world::NpcWalker>(300 + i));
    return out;
  }
  world::Made<NpcBody> standing_npc(const NpcRow& row, const PlacePoint&) override {
    return body<world::NpcWalker>(row.row);
  }
  world::Made<std::vector<NpcBody>> dogs() override {
    std::vector<NpcBody> out;
    for (std::int32_t i = 0; i < dog_count; ++i) out.push_back(body<chara::MoggleWalker>(400 + i));
    return out;
  }
  std::vector<std::int32_t> moggle_ids(SaveData&) override { return moggle_list; }
  world::Made<std::shared_ptr<const world::SharedMoggle>> shared_moggle() override {
    return std::make_shared<const world::SharedMoggle>();
  }
  world::Made<std::optional<NpcBody>> moggle(const world::SharedMoggle&, const SaveData&, std::int32_t id,
                                             std::size_t) override {
    // Empty without an error: the set-up has to pass over this creature and go on with the next
    // one.
    if (id == skipped_moggle) return std::optional<NpcBody>{};
    return std::optional<NpcBody>{body<moggle::Moggle>(id)};
  }
  world::Made<std::optional<moggle::RaceTownFlag>> race_flag(std::int32_t n) override {
    if (!flags_present[static_cast<std::size_t>(n)]) return std::optional<moggle::RaceTownFlag>{};
    moggle::RaceTownFlag flag;
    // The number travels in the flag so that a test can tell which flags remain once an absent one
    // has been dropped from the list.
    flag.marker_slot = static_cast<std::uint64_t>(n);
    return std::optional<moggle::RaceTownFlag>{flag};
  }
  world::Made<NpcBody> walking_pc(TownNpcData&, const NpcRow& row, const world::PlacementRequest& place) override {
    // Records which alternative of the placement variant was chosen: 0 for the placement table, 1
    // for a marker and 2 for an explicit point. Slots and columns are filled just for the first
    // and the last of these.
    modes.push_back(static_cast<std::int32_t>(place.index()));
    if (const auto* table = std::get_if<world::TablePlacement>(&place)) slots.push_back(table->kind);
    if (const auto* at = std::get_if<world::ExplicitPlacement>(&place)) columns.push_back(at->v);
    // The offset keeps PCs apart from standing people built from the same row: row 6 gives 1006
    // here but 6 from standing_npc.
    return body<world::TownNpc>(1000 + row.row);
  }
  NpcPlacement npc_placement(const TownNpcData&, std::uint16_t, std::uint16_t column) override {
    placement_column = column;
    NpcPlacement p;
    p.found = placement_found ? 1 : 0;
    // The column is echoed back so that it can be followed from the save's progress byte into the
    // ExplicitPlacement that walking_pc receives.
    p.column = column;
    return p;
  }

  std::vector<std::int32_t> modes, slots;
  std::vector<std::uint16_t> columns;

 private:
  // T selects the alternative held by the body's record. Everything else but the id stays at its
  // default, since the tests compare little more than kinds and ids.
  template <class T>
  static NpcBody body(std::int32_t id) {
    NpcBody b{.record = T{}};
    b.id = id;
    return b;
  }
};

// A world, a race that owns the cast, and the fake sources, ready for on_entry. The src pointer is
// shared with the cast's state, so a test can change the fake's answers after construction and
// still read its counters.
struct TownFixture {
  world::WorldState world;
  moggle::FlagRace race{std::nullopt, nullptr};
  std::shared_ptr<FakeSources> src = std::make_shared<FakeSources>();

  TownFixture(std::uint8_t volume, std::int8_t town) {
    world.volume = volume;
    world.save_record.save.set_u8(world::TownState::kSaveTown, static_cast<std::uint8_t>(town));
    town_cast_state(*race.npcs_edit()).sources = src;
    // A visit whose walking PCs the world keeps: none unless a test names some.
    world.stored_walkers.emplace();
    // -1 is an empty slot. The list being present is what matters here: it stops the set-up from
    // picking walking PCs itself, which happens once the optional is reset.
    world.stored_walkers->fill(-1);
  }
  world::NpcCast& npcs() { return *race.npcs_edit(); }
  std::vector<std::pair<std::int32_t, std::int32_t>> kinds_and_ids() {
    std::vector<std::pair<std::int32_t, std::int32_t>> out;
    for (const world::NpcEntry& e : npcs().entries) out.emplace_back(e.kind, e.record.id);
    return out;
  }
  // Saves a creature with stage 4 and all three form flags set, so that nothing in the save holds
  // back the town's creatures or flags. The slot has to be the one for the town under test.
  void every_form(std::int32_t slot) {
    moggle::SavedMoggle own;
    own.stage = 4;
    own.form_flags = {1, 1, 1};
    moggle::write_saved(world.save_record.save, slot, own);
  }
};

using KindsAndIds = std::vector<std::pair<std::int32_t, std::int32_t>>;

// Fixes the order in which the groups join the cast: pending entries, standing people, dogs,
// creatures, then the visit's walking PCs. Creature 3 is skipped by the fake, and stored rows 10
// and 11 come out as 1010 and 1011.
TEST(TownCast, SetUpFillsTheCastInOrderOnce) {
  TownFixture f(1, 2);
  f.src->standing = 2;
  f.src->dog_count = 1;
  f.src->moggle_list = {150, 3, 160};
  f.src->skipped_moggle = 3;
  f.src->flags_present = {true, false, true};
  (*f.world.stored_walkers)[0] = 10;
  (*f.world.stored_walkers)[5] = 11;
  f.every_form(2);
  // The first value packs the row in its low 16 bits and the marker in the next 16. The second is
  // 1 for a standing person and 0 for a walking PC, so these are person 5 with 0xFFFF as its
  // marker and PC 6 at marker 3.
  town_cast_state(f.npcs()).pending = {{5 | 0xFFFFu << 16, 1, 0}, {6 | 3u << 16, 0, 0}};

  f.race.on_entry(&f.world);
  const KindsAndIds want{{0, 5},   {1, 1006}, {0, 300}, {0, 301},  {2, 400},
                         {3, 150}, {3, 160},  {1, 1010}, {1, 1011}};
  EXPECT_EQ(f.kinds_and_ids(), want);
  EXPECT_EQ(f.src->modes, (std::vector<std::int32_t>{1, 0, 0})) << "a placed PC is mode 1, the visit's mode 0";
  EXPECT_EQ(f.src->slots, (std::vector<std::int32_t>{0, 5})) << "each by its slot's row of the placement table";
  EXPECT_EQ(f.npcs().entries[1].record.position.x, 3u) << "placed at its marker";
  ASSERT_EQ(f.race.flags.size(), 2u) << "an absent flag is skipped";
  // Flag 1 is absent, so the list closes up and its second element is flag 2.
  EXPECT_EQ(f.race.flags[1].marker_slot, 2u);
  EXPECT_TRUE(f.npcs().parts->moggles);
  EXPECT_EQ(f.src->extra_asked, 0u) << "the world's list is taken as it is";
  EXPECT_EQ(f.src->begun, 1u);

  // A second set-up changes nothing.
  f.src->standing = 5;
  // The fake would now offer five standing people, so a repeated set-up would show up as extra
  // entries, not just as a higher begun count.
  f.race.on_entry(&f.world);
  EXPECT_EQ(f.kinds_and_ids(), want);
  EXPECT_EQ(f.race.flags.size(), 2u);
  EXPECT_EQ(f.src->begun, 1u);
}

// Without a stored list the pick starts from 16 and takes off the town's PCs, the party and the
// slots the server keeps back. For server 4 that is 16 - 2 - 1 - 10 = 3, and for town 6 it is 16 -
// 0 - 2 - 2 = 12.
TEST(TownCast, TheWorldsListOrAPickAroundTheTownsPcsAndThePartyDecidesTheWalkingPcs) {
  struct Case {
    const char* name;
    std::uint8_t volume;
    std::int8_t town;
    bool stored;
    std::uint32_t town_pcs, members;
    std::size_t walkers, extra_asked;
  } kCases[] = {
      {"the world's list as it is, whatever the counts", 1, 2, true, 16, 3, 2, 0},
      {"a full town count picks none", 1, 0, false, 15, 1, 0, 1},
      {"the first volume picks 16 less the party, without extra ones", 0, 2, false, 0, 3, 13, 0},
      {"server 2 keeps six slots back", 1, 2, false, 0, 1, 9, 1},
      {"server 4 keeps ten back beside the town's PCs", 2, 4, false, 2, 1, 3, 1},
      {"town 6 is server 1's and keeps two back", 1, 6, false, 0, 2, 12, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TownFixture f(c.volume, c.town);
    f.src->extra = {{200, 1}, {201, 0}};
    if (c.stored) {
      (*f.world.stored_walkers)[3] = 40;
      (*f.world.stored_walkers)[9] = 41;
    } else {
      // Removing the list altogether, as opposed to leaving it full of -1, is what makes the
      // set-up pick.
      f.world.stored_walkers.reset();
    }
    f.world.town_pc_count = c.town_pcs;
    f.world.party.member_count = c.members;
    f.race.on_entry(&f.world);
    std::size_t walkers = 0;
    for (const world::NpcEntry& e : f.npcs().entries) walkers += e.kind == world::kWalkingPc ? 1 : 0;
    EXPECT_EQ(walkers, c.walkers);
    EXPECT_EQ(f.src->extra_asked, c.extra_asked);
    // 1201 is extra candidate 201 plus the fake's offset of 1000; its second value of 0 bars it.
    // The check is a negative one because the test does not fix which of the admitted candidates
    // are picked.
    for (const world::NpcEntry& e : f.npcs().entries)
      EXPECT_NE(e.record.id, 1201) << "a candidate the save does not let in never walks";
  }
}

TEST(TownCast, APendingListStartingWithTheEndPlacesNothing) {
  TownFixture f(1, 0);
  // A 2 in the third value marks the end of the list. It stands on the first entry, so neither
  // that entry nor the ordinary one behind it is placed.
  town_cast_state(f.npcs()).pending = {{5, 1, 2}, {6, 1, 0}};
  f.race.on_entry(&f.world);
  EXPECT_TRUE(f.npcs().entries.empty());
  EXPECT_TRUE(town_cast_state(f.npcs()).pending.empty()) << "the pending list is taken out";
}

TEST(TownCast, MogglesAndFlagsBelongToTheirTowns) {
  struct Case {
    const char* name;
    std::uint8_t volume;
    std::int8_t town;
    std::size_t moggles, flags;
  } kCases[] = {
      {"town 0", 1, 0, 0, 0},
      {"town 4 in the first volume", 0, 4, 0, 0},
      {"town 5 in the first volume", 0, 5, 0, 0},
      {"town 3 in the first volume has no flags", 0, 3, 1, 0},
      {"town 4 from the second volume", 1, 4, 1, 3},
      {"town 5 from the second volume", 1, 5, 0, 0},
      {"town 1 in the fourth volume", 3, 1, 1, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TownFixture f(c.volume, c.town);
    f.src->moggle_list = {150};
    // Slots 0 to 4 are all filled, so a count of zero must come from the rule for volume and town
    // and not from an empty save.
    for (std::int32_t slot = 0; slot < 5; ++slot) f.every_form(slot);
    f.race.on_entry(&f.world);
    // The fake has no standing people or dogs here and the stored list is empty, so the size of
    // the cast is the number of creatures.
    EXPECT_EQ(f.npcs().entries.size(), c.moggles);
    EXPECT_EQ(f.race.flags.size(), c.flags);
  }
}

TEST(TownCast, AWalkingListOfNoneAddsNoWalkingPcs) {
  TownFixture f(1, 0);
  f.src->standing = 1;
  f.race.on_entry(&f.world);
  EXPECT_EQ(f.kinds_and_ids(), (KindsAndIds{{0, 300}}));
  EXPECT_TRUE(f.src->modes.empty());
}

TEST(TownCast, EventControlledPcsStandByTheirProgressByte) {
  TownFixture f(1, 0);
  f.race.on_entry(&f.world);
  // Before the set-up is done a signal would just be queued, and the checks below would then prove
  // nothing.
  ASSERT_EQ(f.race.set_up_done, 1);
  // The progress byte of an event-controlled PC lies at 0x6483 plus its number. The 3 written for
  // PC 117 must come back as the placement column.
  f.world.save_record.save.set_u8(0x6483 + 117, 3);
  const std::uint64_t controlled = std::uint64_t{1} << 40;
  f.race.script_signal(&f.world, controlled | 116);
  EXPECT_TRUE(f.npcs().entries.empty()) << "116 is no event-controlled PC and no error";
  f.race.script_signal(&f.world, controlled | 117);
  EXPECT_EQ(f.kinds_and_ids(), (KindsAndIds{{1, 1117}}));
  EXPECT_EQ(f.src->columns, (std::vector<std::uint16_t>{3}));
  EXPECT_EQ(f.src->modes, (std::vector<std::int32_t>{2}));
  // The same PC is signalled again with no point to be found: the entry made earlier stays and no
  // second one joins it.
  f.src->placement_found = false;
  f.race.script_signal(&f.world, controlled | 117);
  EXPECT_EQ(f.npcs().entries.size(), 1u) << "no point for the column places nothing";
}

TEST(TownCast, AFailingRowIsLoggedAndTheEarlierCharactersKept) {
  TownFixture f(1, 0);
  f.src->failing_rows = {99};
  f.src->standing = 2;
  // Row 99 fails in the middle of the list. Row 7 behind it and the two standing people are then
  // not built, which leaves row 5 alone in the cast.
  town_cast_state(f.npcs()).pending = {{5 | 0xFFFFu << 16, 1, 0}, {99, 1, 0}, {7, 1, 0}};
  world::testing::capture_warnings();
  (void)log::ConsoleLog::take();
  f.race.on_entry(&f.world);
  EXPECT_EQ(log::ConsoleLog::take(), std::vector<std::string>{"WARN: the town's entries: npcTbl row 99"});
  EXPECT_EQ(f.kinds_and_ids(), (KindsAndIds{{0, 5}})) << "the set-up ends at the failure";

  // After the set-up an event's entry is placed at once; a failure is logged.
  f.race.script_signal(&f.world, std::uint64_t{1} << 32 | 0xFFFFu << 16 | 8);
  // A set-up that failed still counts as done, so signals are placed directly and not queued. Row
  // 8 therefore appears at once, and the failure of row 99 leaves it in place.
  f.race.script_signal(&f.world, std::uint64_t{1} << 32 | 99);
  EXPECT_EQ(log::ConsoleLog::take(), std::vector<std::string>{"WARN: the town's entries: npcTbl row 99"});
  EXPECT_EQ(f.kinds_and_ids(), (KindsAndIds{{0, 5}, {0, 8}}));
}

TEST(TownCast, APcPlacedWithoutTownDataIsAnError) {
  TownFixture f(1, 0);
  f.src->has_data = false;
  // Entering without town data gives no entries. Capture starts after it, so the warning checked
  // below belongs to the signal alone.
  f.race.on_entry(&f.world);
  world::testing::capture_warnings();
  (void)log::ConsoleLog::take();
  // Bit 32 is clear, which asks for a walking PC, the kind that needs the town data.
  f.race.script_signal(&f.world, 0xFFFFu << 16 | 12);
  EXPECT_EQ(log::ConsoleLog::take(), std::vector<std::string>{"WARN: the town's entries: the walking PCs' state"});
  EXPECT_TRUE(f.npcs().entries.empty());
}

TEST(TownCast, EntriesBeforeTheSetUpWaitForIt) {
  TownFixture f(1, 0);
  // Bit 32 asks for a standing person. The town is not set up yet, so the entry has to survive in
  // the pending list until on_entry takes it out.
  f.race.script_signal(&f.world, std::uint64_t{1} << 32 | 0xFFFFu << 16 | 21);
  EXPECT_TRUE(f.npcs().entries.empty());
  f.race.on_entry(&f.world);
  EXPECT_EQ(f.kinds_and_ids(), (KindsAndIds{{0, 21}}));
}

}  // namespace
}  // namespace tovel::town

namespace tovel::town {
namespace {

// Built without the fixture, because that would install the fake sources. The second entry adds no
// warning: the failed attempt already used up the set-up.
TEST(TownCast, ATownWithoutItsSourcesSaysSoOnce) {
  world::WorldState world;
  moggle::FlagRace race{std::nullopt, nullptr};
  world::testing::capture_warnings();
  (void)log::ConsoleLog::take();
  race.on_entry(&world);
  race.on_entry(&world);
  EXPECT_EQ(log::ConsoleLog::take(),
            std::vector<std::string>{"WARN: the town's entries: the town's characters are not ported yet"});
  EXPECT_TRUE(race.npcs()->entries.empty());
}

}  // namespace
}  // namespace tovel::town
