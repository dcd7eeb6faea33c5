/*
 * Checks the callback that starts a character for each packed entry of an area: it unpacks kind
 * and row, looks the row up, and sends it by class to the walking PCs or to the party motion.
 * Recording fakes stand in for both paths and write to one shared list, so a test can see which
 * path ran, for which row and where. The outcome tells a deliberate skip from a failure. The last
 * test checks that the world's area entry step hands the callback to combat with its fields filled
 * in.
 */
#include "tovel/world/cast_row.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/combat_fakes.h"
#include "support/frame_fakes.h"
#include "tovel/data/log.h"
#include "support/load_fakes.h"
#include "support/world_fakes.h"
#include "tovel/world/systems/npc_cast.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

struct RowStart {
  std::string how;
  std::int32_t row = 0;
  ps2f::Vec4 position;
};

class RecordingWalkingPcs final : public chara::WalkingPcsState {
 public:
  // The list belongs to the RecordingRowStarter that made this state, so the starter's list must
  // live as long as the state is used.
  explicit RecordingWalkingPcs(std::vector<RowStart>& starts) : starts_(starts) {}
  Made<void> start_row(NpcCast&, const NpcRow& row, const chara::RowPlacement& at, AreaCommon&,
                       EffectHostView&) override {
    // Noted before the refusal, so a refused row 66 still shows that the walking path was reached.
    starts_.push_back({"walking", row.row, at.position});
    if (row.row == 66) return std::unexpected(std::string("no room to walk"));
    return {};
  }

 private:
  std::vector<RowStart>& starts_;
};

class RecordingRowStarter final : public chara::RowStarter {
 public:
  std::vector<RowStart> starts;
  std::vector<std::array<std::int32_t, 3>> made;
  bool refuse = false;
  Made<std::unique_ptr<chara::WalkingPcsState>> make_walking_pcs(std::uint8_t volume, std::int32_t a,
                                                                 std::int32_t b) override {
    // Refused requests are noted too, which lets a test count how often the state was asked for.
    made.push_back({volume, a, b});
    if (refuse) return std::unexpected(std::string("no walking PCs here"));
    return std::make_unique<RecordingWalkingPcs>(starts);
  }
  Made<void> party_motion_start(WorldState&, const NpcRow& row, const chara::RowPlacement& at, AreaCommon&,
                                EffectHostView&) override {
    starts.push_back({"party", row.row, at.position});
    return {};
  }
};

// Rows below 200: rows 11 and 158 of class 11, row 12 of class 12, the rest class 10.
Made<NpcRow> cast_test_row(std::int32_t n) {
  // Stands for a row number past the end of the table, such as the 300 used below.
  if (n >= 200) return std::unexpected(fmt::format("npcTbl row {}", n));
  NpcRow row;
  row.row = n;
  row.byte = n == 11 || n == 158 ? 11 : n == 12 ? 12 : 10;
  return row;
}

// The kind goes in the low half and the row in the high half: kind 3, row 40 gives 0x00280003.
std::uint32_t packed_ref(std::uint32_t kind, std::uint32_t row) { return kind | row << 16; }

// The effect keeps the addresses of its neighbours and a lambda over this, so a copied fixture
// would go on working with the original's members.
struct CastRowFixture {
  WorldState world;
  NpcCast cast;
  RecordingRowStarter starter;
  AreaCommon area;
  EmptyEffectView fx;
  // The row numbers looked up. An entry turned away by its kind or row leaves this empty, while
  // one turned away by its class does not.
  std::vector<std::int32_t> asked;
  CastRowEffect effect{&cast, [this](std::int32_t n) {
                         asked.push_back(n);
                         return cast_test_row(n);
                       },
                       &starter, 2, 2, 5, &world};
  const chara::RowPlacement at{{1, 2, 3, 4}, {0, 0, 9, 1}};
  CastRowOut::Outcome run(std::uint32_t packed) {
    CastRowOut out;
    effect(packed, at, area, fx, out);
    return out.outcome;
  }
};

TEST(CastRow, EntriesStartTheirRowsCharactersByKindRowAndClass) {
  struct Case {
    const char* name;
    std::uint32_t packed;
    CastRowOut::Outcome outcome;
    std::optional<std::string> how;
    bool asked;
  } cases[] = {
      {"kind 3, class 10 walks through the walking PCs", packed_ref(3, 40), CastRowOut::Started, "walking", true},
      {"kind 3, class 11 goes through the party motion", packed_ref(3, 11), CastRowOut::Started, "party", true},
      {"kind 4 takes row 29", packed_ref(4, 29), CastRowOut::Started, "walking", true},
      {"kind 4 takes row 158", packed_ref(4, 158), CastRowOut::Started, "party", true},
      {"kind 4 leaves row 30 alone", packed_ref(4, 30), CastRowOut::Skipped, std::nullopt, false},
      {"kind 5 starts nothing", packed_ref(5, 40), CastRowOut::Skipped, std::nullopt, false},
      {"a row of another class starts nothing", packed_ref(3, 12), CastRowOut::Skipped, std::nullopt, true},
      {"bit 31 is not the row's", packed_ref(3, 40) | 0x80000000u, CastRowOut::Started, "walking", true},
      {"a row past the table is told and skipped", packed_ref(3, 300), CastRowOut::Failed, std::nullopt, true},
      {"the walking PCs refusing the row is told", packed_ref(3, 66), CastRowOut::Failed, "walking", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CastRowFixture f;
    EXPECT_EQ(f.run(c.packed), c.outcome);
    // Tells the two kinds of skip apart: row 30 under kind 4 is dropped before the lookup, but row
    // 12 has to be looked up before its class can rule it out.
    EXPECT_EQ(!f.asked.empty(), c.asked);
    ASSERT_EQ(f.starter.starts.size(), c.how ? 1u : 0u);
    if (!c.how) continue;
    EXPECT_EQ(f.starter.starts[0].how, *c.how);
    EXPECT_EQ(f.starter.starts[0].position, f.at.position);
    // The row is bits 16 to 30. With bit 31 set, 0x80280003 shifts down to 0x8028, and the mask
    // leaves 0x28, which is row 40.
    EXPECT_EQ(f.starter.starts[0].row, static_cast<std::int32_t>((c.packed >> 16) & 0x7FFF));
  }
}

TEST(CastRow, TheWalkingPcStateIsMadeOnceWithTheVolumeAndPlaceValues) {
  CastRowFixture f;
  EXPECT_EQ(f.run(packed_ref(3, 40)), CastRowOut::Started);
  EXPECT_EQ(f.run(packed_ref(3, 41)), CastRowOut::Started);
  EXPECT_EQ(f.run(packed_ref(3, 11)), CastRowOut::Started);
  // One request for two walkers, with volume 2 and the place values 2 and 5 from the fixture. The
  // party row asks for no state.
  EXPECT_EQ(f.starter.made, (std::vector<std::array<std::int32_t, 3>>{{2, 2, 5}}));
  EXPECT_NE(f.cast.walking_pcs, nullptr);
  EXPECT_EQ(f.starter.starts.size(), 3u);
}

TEST(CastRow, AStateThatCannotBeMadeLeavesTheHolderEmptyAndIsAskedAgain) {
  CastRowFixture f;
  f.starter.refuse = true;
  EXPECT_EQ(f.run(packed_ref(3, 40)), CastRowOut::Failed);
  EXPECT_EQ(f.cast.walking_pcs, nullptr);
  // The party motion does not need the state.
  EXPECT_EQ(f.run(packed_ref(3, 11)), CastRowOut::Started);
  f.starter.refuse = false;
  EXPECT_EQ(f.run(packed_ref(3, 40)), CastRowOut::Started);
  // One request was refused and one succeeded. A failure is not remembered, and the party row in
  // between added none.
  EXPECT_EQ(f.starter.made.size(), 2u);
}

TEST(CastRow, WithoutTheCharactersOrPeopleAWalkerIsToldAndSkipped) {
  CastRowFixture f;
  f.effect.starter = nullptr;
  EXPECT_EQ(f.run(packed_ref(3, 40)), CastRowOut::Failed);
  EXPECT_EQ(f.run(packed_ref(3, 11)), CastRowOut::Failed);
  f.effect.starter = &f.starter;
  f.effect.cast = nullptr;
  // The walking PCs' state is kept in the cast, so without a cast the walker fails before a state
  // is even requested; made stays empty.
  EXPECT_EQ(f.run(packed_ref(3, 40)), CastRowOut::Failed);
  EXPECT_EQ(f.run(packed_ref(3, 11)), CastRowOut::Started);
  EXPECT_TRUE(f.starter.made.empty());
  // The party motion needs the world whose party it changes.
  f.effect.world = nullptr;
  EXPECT_EQ(f.run(packed_ref(3, 11)), CastRowOut::Failed);
}

TEST(CastRow, TheWorldsOwnStarterSaysWhatARowStillLacks) {
  CastRowFixture f;
  f.effect.starter = f.world.chara->row_starter();
  // Capturing has to be on before the runs, and the take() after it throws away lines left from
  // earlier, so the exact comparison below sees just these two.
  testing::capture_warnings();
  (void)log::ConsoleLog::take();
  EXPECT_EQ(f.run(packed_ref(3, 40)), CastRowOut::Failed);
  EXPECT_EQ(f.run(packed_ref(3, 11)), CastRowOut::Failed);
  EXPECT_EQ(log::ConsoleLog::take(),
            (std::vector<std::string>{"WARN: entry character 40: the walking PCs' town data is not ported yet",
                                      "WARN: entry character 11: the party motion has no place for character 11"}));
  EXPECT_EQ(f.cast.walking_pcs, nullptr);
}

class StarterServices final : public CharaServices {
 public:
  explicit StarterServices(chara::RowStarter& starter) : starter_(starter) {}
  chara::RowStarter* row_starter() override { return &starter_; }

 private:
  chara::RowStarter& starter_;
};

TEST(CastRow, TheAreaEntryStepHandsWorldCombatTheCallback) {
  WorldState world;
  world.save_record.save = SaveData::zeroed();
  world.area = std::make_unique<testing::RecordingArea>(AreaType::Dungeon, 0);
  auto ops = std::make_shared<testing::RecordingCombatOps>();
  world.combat.ops = ops;
  world.volume = 1;
  world.place.kind = 2;
  world.place.dungeon = 7;
  RecordingRowStarter starter;
  world.chara = std::make_unique<StarterServices>(starter);
  NpcCast cast;
  const CastRowEffect* seen = nullptr;
  std::optional<CastRowEffect> copy;
  // The hook copies the callback while the entry step is still running. Afterwards the pointer is
  // only compared with null and the fields are read from the copy, so the test does not depend on
  // how long the callback lives.
  ops->use_entry = [&](CombatEntryContext& entry) {
    seen = entry.place_chara;
    if (seen) copy = *seen;
  };
  world.area_entry_step({}, cast);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(copy->cast, &cast);
  EXPECT_EQ(copy->starter, &starter);
  EXPECT_EQ(copy->volume, 1);
  // The two place values are the place's kind and dungeon, set to different numbers so that a swap
  // would show.
  EXPECT_EQ(copy->a, 2);
  EXPECT_EQ(copy->b, 7);
  EXPECT_EQ(copy->world, &world);
  EXPECT_TRUE(copy->rows);
}

}  // namespace
}  // namespace tovel::world
