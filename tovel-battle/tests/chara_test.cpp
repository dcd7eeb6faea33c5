/*
 * Exercises the battle slot through its life: building it from a member, foe or inline record,
 * reading and writing its parameters, working out elements and identity, gaining and losing
 * levels, and sharing out experience. A slot keeps its source record inside it, so the tests
 * change that record and check what the slot then reports. Characters outside the party have no
 * slot; they live in the save image, where tests store them before a call and load them
 * afterwards. Level events are collected by a log that has to exist before the levelling call.
 */
#include <gtest/gtest.h>

#include "battle_kit.h"
#include "tovel/battle/chara.h"
#include "tovel/battle/scene.h"

namespace tovel::battle {
namespace {

using testkit::sample_param;

TEST(BattleChara, NewSlotsStartFromTheirRecords) {
  const Chara m = Chara::new_member(sample_param(0));
  EXPECT_TRUE(m.is_member());
  EXPECT_EQ(m.hp, 500);
  EXPECT_EQ(m.max_hp, 500);
  EXPECT_EQ(m.sp, 120);
  EXPECT_EQ(m.msg_id, -1);
  EXPECT_EQ(m.up, 1);
  EXPECT_EQ(m.lifetime, 1u);
  EXPECT_EQ(m.speed, ps2f::kOne);
  EXPECT_EQ(m.pos.w, ps2f::kOne);
  EXPECT_EQ(m.params(), m.member()->current);

  const Chara f = Chara::new_foe(testkit::sample_foe(0x20));
  EXPECT_EQ(f.foe()->shared.state, SharedState::Here);
  // A new foe reads as its plain base row, because the modifier block starts out all zero.
  EXPECT_EQ(f.params(), testkit::sample_foe(0x20).base);
  EXPECT_EQ(f.foe()->shared.data.mods, ParamBlock{});
  EXPECT_EQ(f.hp, 800);
  EXPECT_EQ(f.max_sp, 60);

  // A copy owns its source whole.
  Chara copy = f;
  // Writing through the copy must not reach the original, whose first parameter still reads 50.
  copy.foe()->shared.write().current[0] = 1;
  EXPECT_EQ(f.params()[0], 50);

  Chara inl = Chara::new_inline(CharaHead{.flags = 0x100}, ParamBlock{});
  // An inline record has no modifier block, so the write access comes back empty and callers have
  // to check it.
  EXPECT_FALSE(inl.mods_for_write().has_value());
}

// The three bits are sign-extended: 100 reads as -4 and 111 as -1, so the range is -4 to 3.
TEST(BattleChara, ThePlacementModeIsTheLowThreeBitsOfThePartyBitsSigned) {
  struct Case {
    const char* name;
    std::uint32_t party_bits;
    std::int32_t mode;
  } kCases[] = {
      {"zero", 0x0, 0},         {"one keeps the entry", 0x1, 1}, {"three is the largest", 0x3, 3},
      {"four reads -4", 0x4, -4}, {"seven reads -1", 0x7, -1},       {"higher bits do not count", 0xFFFFFFF9u, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Chara slot;
    slot.party_bits = c.party_bits;
    EXPECT_EQ(slot.placement_mode(), c.mode);
    // Writing the mode back changes no other bit.
    slot.set_placement_mode(c.mode);
    EXPECT_EQ(slot.party_bits, c.party_bits);
  }
  Chara slot;
  slot.party_bits = 0x120;
  // In three bits -2 is 110, so 0x120 becomes 0x126. Below, 9 is 1001, which loses its top bit and
  // stores 1.
  slot.set_placement_mode(-2);
  EXPECT_EQ(slot.party_bits, 0x126u);
  slot.set_placement_mode(9);
  EXPECT_EQ(slot.party_bits, 0x121u) << "only the low three bits of the mode are kept";
}

TEST(BattleCharaDeathTest, AFoeHeldElsewhereCannotBeRead) {
  Chara f = Chara::new_foe(testkit::sample_foe(0x80));
  // Setting the state by hand stands for a foe whose parameters are lent out. Both reading and
  // writing must then stop the program instead of working on a stale block.
  f.foe()->shared.state = SharedState::Elsewhere;
  EXPECT_DEATH((void)f.params(), "a shared param read without Scene::lend");
  EXPECT_DEATH((void)f.mods_for_write(), "a shared param written without Scene::lend");
}

// The six element values sit at parameters 8 to 13 and stand for elements 2 to 7, so a leader at
// position 2 answers 4. The opposites seen here are 4 to 3, 7 to 6 and 2 to 5. A member needs flag
// 0x04 set and a foe needs it clear; otherwise the answer is -1, as it is for a tie.
TEST(BattleChara, DominantElementsNeedAStrictLeader) {
  struct Case {
    const char* name;
    bool foe;
    std::uint32_t flags;
    std::array<std::int16_t, 6> elements;
    bool opposite;
    std::int32_t answer;
  } cases[] = {
      {"a member with 0x04", false, 0x05, {1, 2, 9, 3, 4, 5}, false, 4},
      {"its opposite", false, 0x05, {1, 2, 9, 3, 4, 5}, true, 3},
      {"a tie", false, 0x05, {9, 2, 9, 3, 4, 5}, false, -1},
      {"a tie with opposite", false, 0x05, {9, 2, 9, 3, 4, 5}, true, -1},
      {"a member without 0x04", false, 0x01, {1, 2, 9, 3, 4, 5}, false, -1},
      {"a foe", true, 0x20, {0, 0, 0, 0, 0, 7}, true, 6},
      {"a foe with 0x04", true, 0x24, {0, 0, 0, 0, 0, 7}, false, -1},
      {"element 2 leads", true, 0x80, {8, 0, 0, 0, 0, 7}, true, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Chara slot;
    if (c.foe) {
      FoeRow row = testkit::sample_foe(c.flags);
      for (std::size_t i = 0; i < 6; ++i) row.base[8 + i] = c.elements[i];
      slot = Chara::new_foe(row);
    } else {
      Param p = sample_param(0);
      p.head.flags = c.flags;
      for (std::size_t i = 0; i < 6; ++i) p.base[8 + i] = c.elements[i];
      slot = Chara::new_member(p);
    }
    EXPECT_EQ(dominant_element(slot, c.opposite), c.answer);
  }
}

// The lowest set bit gives the number: 0x90 has bits 4 and 7, so the answer is 4. An answer of 0
// does not prove that a flag was set, since empty flags give it too.
TEST(BattleChara, ElementsOfFlagsTakeTheLowestBit) {
  struct Case {
    std::uint32_t flags;
    std::int32_t element;
  } cases[] = {{0x04, 2}, {0x08, 3}, {0x80, 7}, {0x90, 4}, {0xFC, 2}, {0x103, 0}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(element_of_flags(c.flags), c.element);
  }
}

TEST(BattleChara, ARenewedSlotIsTheNewFoeWhateverItHeld) {
  // Builds a foe with leftovers in its hp, position, loan state, modifiers, boss data and name, so
  // that a field the renewal forgets to reset shows up in the comparison.
  const auto worn_foe = [] {
    Chara c = Chara::new_foe(testkit::sample_foe(0x80));
    c.hp = 3;
    c.pos.x = 0x41200000;
    c.foe()->shared.state = SharedState::Elsewhere;
    c.foe()->shared.data.mods[2] = 9;
    c.foe()->boss.emplace(Boss{});
    c.foe()->row.name = {'a', 'n', 'o', 't', 'h', 'e', 'r'};
    return c;
  };
  struct Case {
    const char* name;
    Chara before;
  } kCases[] = {
      {"a foe that fought", worn_foe()},
      {"a party member", Chara::new_member(sample_param(0))},
      {"an inline record", Chara::new_inline(CharaHead{.flags = 0x100}, ParamBlock{})},
  };
  const FoeRow row = testkit::sample_foe(0x20);
  for (Case& c : kCases) {
    SCOPED_TRACE(c.name);
    c.before.renew_foe(row);
    EXPECT_EQ(c.before, Chara::new_foe(row));
  }
  // The room of the names the foe held is the new foe's.
  Chara foe = worn_foe();
  // The address is taken before the renewal and must be the same afterwards, so the name has to be
  // assigned into its existing storage and not replaced by a new buffer.
  const std::uint8_t* name = foe.foe()->row.name.data();
  foe.renew_foe(row);
  EXPECT_EQ(foe.foe()->row.name.data(), name);
}

// The first number is 1 for a foe with flag 0x80 and 0 for the plain foe. A negative character id
// or a party member gives 2, and the second number is the character id in each case here.
TEST(BattleChara, FoesNameThemselvesByTheirHead) {
  Chara boss = Chara::new_foe(testkit::sample_foe(0x80));
  EXPECT_EQ(foe_identity(boss), (std::pair{1, 4}));
  Chara plain = Chara::new_foe(testkit::sample_foe(0x20));
  EXPECT_EQ(foe_identity(plain), (std::pair{0, 4}));
  plain.foe()->row.head.char_id = -3;
  EXPECT_EQ(foe_identity(plain), (std::pair{2, -3}));
  EXPECT_EQ(foe_identity(Chara::new_member(sample_param(1))), (std::pair{2, 1}));
}

// A level costs 1000 experience and adds 1 to the first parameter and 100 to both hp and max hp.
// From level 10, 2500 experience gives two levels and leaves 500, and hp goes from 450 to 650. At
// level 99 the remainder is thrown away. Current hp is capped at 9999 and not at max hp.
TEST(BattleChara, LevelsRiseWhileExperienceLasts) {
  const Tables tables = testkit::tables();
  struct Case {
    const char* name;
    std::int16_t level;
    std::uint16_t exp;
    std::int16_t hp;
    std::int16_t level_after;
    std::uint16_t exp_after;
    int gained;
    std::int16_t base0, max_hp, hp_after;
  } cases[] = {
      {"2500 at level 10", 10, 2500, 450, 12, 500, 2, 102, 700, 650},
      {"below 1000", 10, 999, 450, 10, 999, 0, 100, 500, 450},
      {"reaching 99 drops what is left", 98, 2500, 450, 99, 0, 1, 101, 600, 550},
      {"hp capped at 9999", 10, 1000, 9990, 11, 0, 1, 101, 600, 9999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::PlayEventLog log;
    Param p = sample_param(1);
    p.head.level = c.level;
    p.head.exp = c.exp;
    Chara slot = Chara::new_member(p);
    slot.hp = c.hp;
    EXPECT_EQ(slot.level_up(tables), c.gained);
    EXPECT_EQ(slot.member()->head.level, c.level_after);
    EXPECT_EQ(slot.member()->head.exp, c.exp_after);
    EXPECT_EQ(slot.member()->base[0], c.base0);
    EXPECT_EQ(slot.max_hp, c.max_hp);
    EXPECT_EQ(slot.hp, c.hp_after);
    const std::vector<events::Event> raised = log.take();
    if (c.gained > 0) {
      // Two levels gained in one call still raise a single event, which carries the final level.
      ASSERT_EQ(raised.size(), 1u);
      EXPECT_EQ(std::get<events::LevelUp>(raised[0]),
                (events::LevelUp{1, static_cast<std::uint8_t>(c.level_after)}));
    } else {
      EXPECT_TRUE(raised.empty());
    }
  }
}

// One row is worth 2 points of the second parameter and 100 max hp, so 5 to 1 takes away 8 and
// 400. Max hp is clamped to 9999 even when no row changes. Going from 3 to 0 removes just the two
// rows above level 1, while the level is stored as asked.
TEST(BattleChara, SetLevelAddsOrRemovesTheRowOncePerLevel) {
  const Tables tables = testkit::tables();
  struct Case {
    const char* name;
    std::int16_t from, to;
    std::int16_t max_hp_before;
    std::int16_t base1, max_hp;
  } cases[] = {
      {"5 to 1 removes four rows", 5, 1, 500, 101 - 8, 100},
      {"1 to 1 only clamps", 1, 1, 12000, 101, 9999},
      {"3 to 5 adds two rows", 3, 5, 500, 105, 700},
      {"down to 0 stops at 1", 3, 0, 500, 97, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Param p = sample_param(0);
    p.head.level = c.from;
    p.max_hp = c.max_hp_before;
    p.set_level(tables, c.to);
    EXPECT_EQ(p.head.level, c.to);
    EXPECT_EQ(p.base[1], c.base1);
    EXPECT_EQ(p.max_hp, c.max_hp);
  }
}

TEST(BattleChara, LevelDownTakesTheRowAwayAndLowersHpAndSp) {
  const Tables tables = testkit::tables();
  Chara slot = Chara::new_member(sample_param(0));
  slot.level_down(tables);
  EXPECT_EQ(slot.member()->head.level, 9);
  EXPECT_EQ(slot.member()->base[0], 99);
  EXPECT_EQ(slot.max_hp, 400);
  EXPECT_EQ(slot.hp, 400);
  EXPECT_EQ(slot.sp, 110);
  // Level 1 is the floor: a further call changes neither the level nor max hp.
  slot.member()->head.level = 1;
  slot.level_down(tables);
  EXPECT_EQ(slot.member()->head.level, 1);
  EXPECT_EQ(slot.max_hp, 400);
}

// Character 0 fights in a slot, 1 is in the party without one and gets no award, and 2 is absent
// and gets 72 in the save image. A draw of 5 lowers the taint counter from 10 to 6, but from 3 it
// stops at 0 and does not wrap.
TEST(BattleChara, ExperienceGoesToStandingMembersAndAbsentFriends) {
  const Tables tables = testkit::tables();
  struct Case {
    const char* name;
    std::uint16_t state0;
    std::int16_t level0;
    std::uint16_t taint, taint_after;
    std::uint32_t draw;
    std::vector<Award> awards;
  } cases[] = {
      // foe level 12 against level 10: d = 2, exp_calc[12] = 120; the absent share 72.
      {"both gain", 0, 10, 10, 6, 5, {{0, 120, true}, {2, 72, false}}},
      {"a down member gains nothing", 2, 10, 3, 0, 5, {{2, 72, false}}},
      {"level 99 gains nothing", 0, 99, 0, 0, 0, {{2, 72, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveData save = SaveData::zeroed();
    save.set_u16(kTaintCounter, c.taint);
    // Characters 1 and 2 have joined; 1 stands in the party without a slot.
    save.set_u32(kJoinedBits, 0b110);
    save.set_u32(kPresentBits, 0b110);
    Param absent = sample_param(2);
    absent.store(save, 2);
    Param p = sample_param(0);
    p.head.level = c.level0;
    Scene scene = testkit::SceneBuilder().member(p).build();
    scene.slots[0].state = c.state0;
    // A place pairs a character with its slot, and -1 marks an empty place.
    const PartyPlaces party{{{0, Slot{0}}, {1, std::nullopt}, {-1, std::nullopt}}};
    EXPECT_EQ(award_experience(tables, scene, party, save, 12, c.draw), c.awards);
    EXPECT_EQ(save.u16_at(kTaintCounter), c.taint_after);
    EXPECT_EQ(Param::load(save, 2).head.exp, 72);
  }
}

TEST(BattleChara, AbsentCharactersLevelInTheSaveImage) {
  const Tables tables = testkit::tables();
  testkit::PlayEventLog log;
  SaveData save = SaveData::zeroed();
  save.set_u32(kJoinedBits, 0b111);
  save.set_u32(kPresentBits, 0b111);
  for (std::uint32_t pc = 0; pc < 3; ++pc) {
    Param p = sample_param(pc);
    // Experience of 1000, 2000 and 3000 would give one, two and three levels, so the levels read
    // back show who was skipped. Max hp starts at 9950 so that two levels carry it past 9999, to
    // 10150.
    p.head.exp = static_cast<std::uint16_t>(1000 * (pc + 1));
    p.max_hp = 9950;
    p.store(save, pc);
  }
  const PartyPlaces party{{{2, std::nullopt}, {-1, std::nullopt}, {-1, std::nullopt}}};
  level_up_absent(tables, save, party, true);
  // Character 0 is never levelled here and 2 stands in the party; 1 gains two levels,
  // its maxima unclamped.
  EXPECT_EQ(Param::load(save, 0).head.level, 10);
  EXPECT_EQ(Param::load(save, 2).head.level, 10);
  EXPECT_EQ(Param::load(save, 1).head.level, 12);
  EXPECT_EQ(Param::load(save, 1).max_hp, 10150);
  const std::vector<events::Event> raised = log.take();
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(std::get<events::LevelUp>(raised[0]), (events::LevelUp{1, 12}));
  level_up_absent(tables, save, party, false);
  EXPECT_TRUE(log.take().empty());

  // With both absent, each levels and the events come in character order.
  for (std::uint32_t pc = 1; pc < 3; ++pc) {
    // Fresh records replace those the first call changed. With 2000 and 3000 experience the two
    // characters go from level 10 to 12 and 13.
    Param p = sample_param(pc);
    p.head.exp = static_cast<std::uint16_t>(1000 * (pc + 1));
    p.store(save, pc);
  }
  level_up_absent(tables, save, PartyPlaces{{{0, std::nullopt}, {-1, std::nullopt}, {-1, std::nullopt}}}, true);
  EXPECT_EQ(log.take(), (std::vector<events::Event>{events::LevelUp{1, 12}, events::LevelUp{0, 13}}));
}

// The lookup knows a single name, so the id 42 shows that this exact name was asked for. The
// vector is passed through unchanged, and a name that is not found gives animation 0 instead of an
// error.
TEST(BattleChara, TheWaveAnimationIsLookedUpByName) {
  const AnimLookup known = [](std::string_view name) -> std::optional<std::uint32_t> {
    return name == "ANM_xx11wave" ? std::optional<std::uint32_t>{42} : std::nullopt;
  };
  EXPECT_EQ(wave_anim_request(known, {1, 2, 3, 4}), (WaveAnimRequest{42, {1, 2, 3, 4}, 512}));
  EXPECT_EQ(wave_anim_request([](std::string_view) { return std::optional<std::uint32_t>{}; }, {}).anim, 0u);
}

}  // namespace
}  // namespace tovel::battle
