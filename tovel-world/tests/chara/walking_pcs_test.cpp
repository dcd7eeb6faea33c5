// The characters' row starter: the town NPC data made from the disc's sources (none yet),
// a walking PC of a row joining the cast where the entry stands, and a party row
// joining the party through the party motion.
#include "tovel/world/chara/walking_pcs.h"

#include <gtest/gtest.h>

#include "frame_fakes.h"
#include "member_fakes.h"
#include "tovel/world/moggle/race_cast.h"
#include "tovel/world/systems/npcs.h"
#include "tovel/world/town/cast.h"
#include "tovel/world/world.h"

namespace tovel::chara {
namespace {

using world::Made;
using world::NpcBody;
using world::NpcRow;

// Logs the arguments before looking at fail, so refused requests are counted too. Tests flip fail
// between calls through the shared pointer they keep.
class RowDataSources final : public RowSources {
 public:
  std::vector<std::array<std::int32_t, 3>> asked;
  bool fail = false;
  Made<town::TownNpcData> town_npc_data(std::uint8_t volume, std::int32_t a, std::int32_t b) override {
    asked.push_back({volume, a, b});
    if (fail) return std::unexpected(std::string("no route table"));
    town::TownNpcData data;
    data.town_index = 3;
    return data;
  }
};

// Only the walking PCs are asked for; the rest answers nothing.
class RowPcSources final : public town::TownCastSources {
 public:
  std::vector<std::pair<std::int32_t, std::int32_t>> made;  // row, mode
  bool fail = false;
  std::vector<systems::WalkerCandidate> extra_walkers(const SaveData&) override { return {}; }
  // An expected that holds an empty optional: success without town data, as distinct from an
  // error.
  Made<std::optional<town::TownNpcData>> town_npc_data() override { return std::nullopt; }
  Made<NpcRow> chara_row(std::int32_t n) override { return NpcRow{.row = n}; }
  std::optional<town::PlacePoint> marker(std::int16_t) override { return std::nullopt; }
  Made<std::vector<NpcBody>> standing_npcs(const ps2f::Vec4&, bool) override { return std::vector<NpcBody>{}; }
  Made<NpcBody> standing_npc(const NpcRow&, const town::PlacePoint&) override { return NpcBody{}; }
  Made<std::vector<NpcBody>> dogs() override { return std::vector<NpcBody>{}; }
  std::vector<std::int32_t> moggle_ids(SaveData&) override { return {}; }
  Made<std::shared_ptr<const world::SharedMoggle>> shared_moggle() override { return nullptr; }
  Made<std::optional<NpcBody>> moggle(const world::SharedMoggle&, const SaveData&, std::int32_t,
                                      std::size_t) override {
    return std::optional<NpcBody>{};
  }
  Made<std::optional<moggle::RaceTownFlag>> race_flag(std::int32_t) override {
    return std::optional<moggle::RaceTownFlag>{};
  }
  Made<NpcBody> walking_pc(town::TownNpcData&, const NpcRow& row, const world::PlacementRequest& place) override {
    // Index 1 is the second alternative of the placement request, the one both row starts below
    // are expected to ask with.
    made.push_back({row.row, static_cast<std::int32_t>(place.index())});
    if (fail) return std::unexpected(std::string("a walking PC's file has animations"));
    NpcBody b{.record = world::TownNpc{}};
    // Row 40 becomes id 296, which the cast entry's record must then carry.
    b.id = 256 + row.row;
    return b;
  }
  town::NpcPlacement npc_placement(const town::TownNpcData&, std::uint16_t, std::uint16_t) override { return {}; }
};

// Starts each user with an empty cast and one fixed placement. Its position is nonzero, so a body
// left at its default can't pass for one that was placed.
struct RowFixture {
  world::NpcCast cast;
  world::AreaCommon area;
  world::EmptyEffectView fx;
  const RowPlacement at{{5, 6, 7, ps2f::kOne}, {0, 0, 0x3F000000u, ps2f::kOne}};
};

// Covers three outcomes: a starter without sources reports its own error, one with sources wraps
// their town data in a state object, and a failing source has its error passed on as it is.
TEST(RowStarter, TheWalkingPcStateIsTheTownDataOfItsSourcesOrNotPortedYet) {
  WalkingPcStarter bare;
  const auto none = bare.make_walking_pcs(1, 2, 7);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "the walking PCs' town data is not ported yet");

  auto sources = std::make_shared<RowDataSources>();
  WalkingPcStarter starter(sources);
  auto made = starter.make_walking_pcs(1, 2, 7);
  ASSERT_TRUE(made) << made.error();
  // The starter hands back a base pointer, so the cast both proves the concrete type and gives
  // access to the data inside.
  const auto* town = dynamic_cast<world::TownWalkingPcs*>(made->get());
  ASSERT_NE(town, nullptr);
  EXPECT_EQ(town->data.town_index, 3u);
  sources->fail = true;
  const auto failed = starter.make_walking_pcs(1, 2, 7);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "no route table");
  // The three arguments arrive in the order given, and the second call asks the sources again
  // instead of reusing the first answer.
  EXPECT_EQ(sources->asked, (std::vector<std::array<std::int32_t, 3>>{{1, 2, 7}, {1, 2, 7}}));
}

// The state holds the town data, but the sources that build the body are looked up through the
// cast, so the same state fails before they are set and works after.
TEST(RowStarter, AWalkingPcOfTheRowJoinsTheCastWhereTheEntryStands) {
  RowFixture f;
  world::TownWalkingPcs state{town::TownNpcData{}};
  const NpcRow row{.row = 40};

  // Without the town's sources there is nothing to build it from.
  const Made<void> none = state.start_row(f.cast, row, f.at, f.area, f.fx);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "the town's characters are not ported yet");
  EXPECT_TRUE(f.cast.entries.empty());

  auto sources = std::make_shared<RowPcSources>();
  // Kept as a shared pointer here as well, so the test can switch the same object to failing
  // later.
  town::town_cast_state(f.cast).sources = sources;
  ASSERT_TRUE(state.start_row(f.cast, row, f.at, f.area, f.fx));
  ASSERT_EQ(f.cast.entries.size(), 1u);
  const world::NpcEntry& e = f.cast.entries[0];
  EXPECT_EQ(e.kind, world::kWalkingPc);
  EXPECT_EQ(e.record.id, 296);
  const auto& pc = std::get<world::TownNpc>(e.body.get()->record);
  // The fake returns a body without a position or rotation, so these values can only have come
  // from the placement given to start_row.
  EXPECT_EQ(pc.position, f.at.position);
  EXPECT_EQ(pc.rotation, f.at.rotation);

  // A PC that cannot be built is told, and the cast keeps what it had.
  sources->fail = true;
  const Made<void> failed = state.start_row(f.cast, NpcRow{.row = 41}, f.at, f.area, f.fx);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "a walking PC's file has animations");
  // The body has to be built before the cast is touched. A failure then leaves the earlier entry
  // for row 40 alone and adds no half-made one.
  EXPECT_EQ(f.cast.entries.size(), 1u);
  // The first attempt, made before the sources were set, isn't in this log, while the failed one
  // for row 41 is.
  EXPECT_EQ(sources->made, (std::vector<std::pair<std::int32_t, std::int32_t>>{{40, 1}, {41, 1}}));
}

// Swaps in a member lookup that the test fills by hand. It keeps only a reference, so the
// FakeMembers object must outlive the world that owns this service.
class RowMembers final : public world::CharaServices {
 public:
  explicit RowMembers(world::testing::FakeMembers& members) : members_(members) {}
  MemberLookup& member_lookup(world::WorldState&) override { return members_; }

 private:
  world::testing::FakeMembers& members_;
};

// Character 29 gets a place only if it is registered in the party's cast entries and the lookup
// finds it. Missing either gives the same error and leaves the party ids as they were. If it is in
// the party already, the ids stay {0, 29, -1} and only its position and rotation change.
TEST(RowStarter, APartyRowJoinsThroughThePartyMotionAndStandsAtItsPoint) {
  struct Case {
    const char* name;
    bool registered, found, in_party;
    bool started;
    std::array<std::int32_t, 3> ids;
  } kCases[] = {
      {"a registered member the lookup finds joins and stands there", true, true, false, true, {0, 29, -1}},
      {"one in the party already is only moved", true, true, true, true, {0, 29, -1}},
      {"an unregistered one finds no place", false, true, false, false, {0, -1, -1}},
      {"one world combat does not keep finds no place", true, false, false, false, {0, -1, -1}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Declared before the world, and so destroyed after it, which the reference held by RowMembers
    // needs.
    world::testing::FakeMembers members;
    world::testing::FrameWorld w;
    w.world.chara = std::make_unique<RowMembers>(members);
    w.add_chara(0);
    // The scene slot is kept because the position and rotation checks below are made by slot and
    // not by character number.
    const std::uint64_t slot = w.add_chara(29);
    world::PartyBlock& p = w.world.party;
    p.party_ids = {0, c.in_party ? 29 : -1, -1};
    p.places = {world::PartyPlace{1, 0}, c.in_party ? world::PartyPlace{1, 29} : world::PartyPlace{},
                world::PartyPlace{}};
    p.member_count = c.in_party ? 2 : 1;
    if (c.registered) {
      // The second number mirrors whether 29 is in the party, so the entry agrees with party_ids
      // and places. Entry 0 keeps its default, and a count of 2 takes in both.
      p.cast_entries.entries[1] = {29, static_cast<std::uint8_t>(c.in_party ? 1 : 0), 0};
      p.cast_entries.count = 2;
    }
    members.add(0, {1, 0});
    if (c.found) members.add(29, {1, 0});

    RowFixture f;
    // Made without sources: the party motion works on the world's own party and never needs the
    // town data.
    WalkingPcStarter starter;
    const Made<void> started = starter.party_motion_start(w.world, NpcRow{.row = 29}, f.at, f.area, f.fx);
    EXPECT_EQ(started.has_value(), c.started);
    if (!c.started) {
      EXPECT_EQ(started.error(), "the party motion has no place for character 29");
    }
    EXPECT_EQ(p.party_ids, c.ids);
    const bool moved = w.world.combat.scene.at(slot).pos == f.at.position;
    // Also checks the refusals: a character that finds no place must not have been moved to the
    // point.
    EXPECT_EQ(moved, c.started);
    if (c.started) {
      EXPECT_EQ(w.world.combat.party_ai.follow_ais.at(slot).rot, f.at.rotation);
    }
  }
}

// A default world already comes with the row starter in place, so callers can start rows without
// setting one up.
TEST(RowStarter, TheWorldsCharactersStartRowsThroughTheWalkingPcStarter) {
  world::WorldState w;
  ASSERT_NE(w.chara->row_starter(), nullptr);
  EXPECT_NE(dynamic_cast<WalkingPcStarter*>(w.chara->row_starter()), nullptr);
}

}  // namespace
}  // namespace tovel::chara
