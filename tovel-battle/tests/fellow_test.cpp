/*
 * Checks the party and foe lists of a scene, the lookups of weapon and breath blocks, the filling
 * in of note subjects, the running of Affect notes, and the follow records that shadow a slot. The
 * small lookups sit in a table of named lambdas whose rows share no state. The Affect test builds
 * its expected notes by calling affect::inflict directly and compares them with what
 * run_affect_notes returns. The follow tests cover both directions: FollowAi::find copies a slot
 * into its record, and sync_follow_to_chara writes the record back.
 */
#include "tovel/battle/fellow.h"

#include <functional>

#include <gtest/gtest.h>

#include "battle_kit.h"
#include "damage_kit.h"
#include "tovel/battle/blocks.h"

namespace tovel::battle {
namespace {

// Slot 0 a party member, 1 a foe at 600 of 1000 HP, 2 a second foe.
Scene fellow_scene() {
  testkit::SceneBuilder b;
  b.slot(testkit::member_fighter(0x02, 1));
  b.last().reaction = kMemberReaction;
  b.slot(testkit::foe_fighter(0x20));
  b.last().reaction = kFoeReaction;
  b.slot(testkit::foe_fighter(0x20));
  b.last().reaction = kFoeReaction;
  Scene scene = b.build();
  // The loop covers all three slots, so the party member stands at 600 HP too. The Affect test
  // relies on that 600 to see that an effect really ran.
  for (Chara& c : scene.slots) {
    c.max_hp = 1000;
    c.hp = 600;
    c.max_sp = 100;
    c.sp = 50;
  }
  return scene;
}

// Blocks sorted by name as the store keeps them; "elBrInfo" is a prefix of the third.
std::vector<WpInfos> weapon_blocks() {
  auto rows = [](int n) {
    std::vector<qrEnemyWpInfo> r(static_cast<std::size_t>(n));
    // e0 holds the row number plus one, so a returned row tells its own position: a lookup
    // starting at row 1 must begin with 2.0.
    for (int i = 0; i < n; ++i) r[static_cast<std::size_t>(i)].e0 = static_cast<float>(i + 1);
    return r;
  };
  // Keep the names in ascending byte order. \xE0 comes last because std::string_view compares
  // chars as unsigned; as a signed char it would sort before 'a'. "elBrInf" and "elBrInfoX" lie on
  // either side of where "elBrInfo" would go, so a lookup that compares too few characters lands
  // on a wrong neighbour.
  return {{"aWpInfo", 1, rows(2)}, {"elBrInf", 2, rows(1)}, {"elBrInfoX", 3, rows(3)}, {"zWpInfo", 4, rows(4)},
          {"\xE0WpInfo", 5, rows(1)}};
}

std::size_t weapon_rows_of(std::string_view name, std::size_t start) {
  const std::vector<WpInfos> blocks = weapon_blocks();
  // The size is taken while the local blocks are still alive, because the rows handed back point
  // into them.
  return blocks::weapon_info(blocks, name, start).size();
}

bool empty_info(const qrEnemyBrInfo& e) { return e.e0 == 0 && e.e1 == 0 && !e.e2 && !e.e3 && !e.e4; }
// Samples four fields of the row, among them e0, which breath_combat sets to 11, so a row wrongly
// taken from that list is noticed.
bool empty_param(const BreathParamRow& p) { return p.e0 == 0 && p.e3 == 0 && p.e4 == 0.0f && p.e15 == 0.0f; }

Combat breath_combat() {
  Combat c;
  // The lists hold different numbers, so the answer shows which one was read: 7 and 8 come from
  // el_br_info, 1 and 2 from ehk_breath_info, 11 from el_br_param.
  c.el_br_info.push_back({7, 8, std::string_view("obj"), std::nullopt, std::string_view("qrs")});
  c.ehk_breath_info.push_back({1, 2, std::nullopt, std::nullopt, std::nullopt});
  c.el_br_param.push_back({});
  c.el_br_param[0].e0 = 11;
  return c;
}

TEST(Fellow, SceneListsNotesAndBlockLookups) {
  struct Case {
    const char* name;
    std::function<bool()> holds;
  } kCases[] = {
      {"enlisting twice lists once",
       [] {
         Scene s = fellow_scene();
         s.foes.clear();
         // && runs left to right, so the list is compared after both calls: the first adds slot 1
         // and reports true, the second finds it there and reports false.
         return s.enlist(1) && !s.enlist(1) && s.foes.items() == std::vector<Slot>{1};
       }},
      {"delisting an unlisted slot does nothing",
       [] {
         Scene s = fellow_scene();
         s.foes.clear();
         s.foes.push_back(2);
         return !s.delist(1) && s.foes.items() == std::vector<Slot>{2} && s.party.items() == std::vector<Slot>{0};
       }},
      {"delisting takes the first occurrence only from the chosen list",
       [] {
         Scene s = fellow_scene();
         s.foes.clear();
         // With {2, 1, 2}, taking out the first 2 leaves {1, 2}; taking out the last would leave
         // {2, 1}, and taking out both would leave {1}.
         for (Slot x : {Slot{2}, Slot{1}, Slot{2}}) s.foes.push_back(x);
         return s.delist(2) && s.foes.items() == std::vector<Slot>{1, 2};
       }},
      {"a slot turned from party to foe stays in the party list",
       [] {
         Scene s = fellow_scene();
         // delist picks its list by the slot's present flags. With 0x20 set, slot 0 is looked for
         // among the foes, is not found there, and its party entry stays.
         s.at(0).head().flags = 0x20;
         return !s.delist(0) && s.party.items() == std::vector<Slot>{0};
       }},
      {"a weapon block from a row", [] { return weapon_rows_of("zWpInfo", 1) == 3; }},
      {"a weapon block at its row count is empty", [] { return weapon_rows_of("zWpInfo", 4) == 0; }},
      {"a weapon block past its row count is empty", [] { return weapon_rows_of("zWpInfo", 5) == 0; }},
      {"the first and the last names", [] { return weapon_rows_of("aWpInfo", 0) == 2 && weapon_rows_of("\xE0WpInfo", 0) == 1; }},
      {"a prefix of a name is no match", [] { return weapon_rows_of("elBrInfo", 0) == 0; }},
      {"a name longer than the block's is no match", [] { return weapon_rows_of("elBrInfoXY", 0) == 0; }},
      {"no blocks", [] { return blocks::weapon_info(std::span<const WpInfos>{}, "aWpInfo", 0).empty(); }},
      {"the rows are the store's",
       [] {
         // The blocks need a name of their own here, since the test compares the returned pointer
         // with the address of row 1 inside b[2].
         const std::vector<WpInfos> b = weapon_blocks();
         const auto rows = blocks::weapon_info(b, "elBrInfoX", 1);
         return rows.size() == 2 && rows.data() == b[2].rows.data() + 1 && rows[0].e0 == 2.0f;
       }},
      {"an elBrInfo entry", [] {
         // Copied into a value because the Combat is a temporary that is gone after this
         // statement. The text it names is a string literal and outlives it.
         const qrEnemyBrInfo e = blocks::breath_info(breath_combat(), "elBrInfo", 0);
         return e.e0 == 7 && e.e2 == std::optional<std::string_view>("obj") && !e.e3;
       }},
      {"an elBrInfo index past the list", [] { return empty_info(blocks::breath_info(breath_combat(), "elBrInfo", 1)); }},
      {"a prefix of elBrInfo", [] { return empty_info(blocks::breath_info(breath_combat(), "elBr", 0)); }},
      {"ehkBreathInfo", [] { return blocks::breath_info(breath_combat(), "ehkBreathInfo", 0).e1 == 2; }},
      {"elBrParam and an unknown symbol", [] {
         return blocks::breath_param(breath_combat(), "elBrParam", 0).e0 == 11 &&
                empty_param(blocks::breath_param(breath_combat(), "ehkBrParam", 0)) &&
                empty_param(blocks::breath_param(breath_combat(), "elBrInfo", 0));
       }},
      {"a Me note is filled with the actor",
       [] {
         BattleNote n = note::Affect{1, {5, 0, 0}, Who::me(), Who::target()};
         // The 4 replaces Me alone; the Target subject of the same note must come through
         // untouched.
         resolve_me(n, 4);
         return n == BattleNote{note::Affect{1, {5, 0, 0}, Who::chara(4), Who::target()}};
       }},
      {"a HitMark's target and actor are resolved",
       [] {
         BattleNote n = note::HitMark{Who::target(), Who::me()};
         // The actor comes first and the target second, so Me becomes 4 and Target becomes 9.
         resolve_subjects(n, 4, 9);
         return n == BattleNote{note::HitMark{Who::chara(9), Who::chara(4)}};
       }},
      {"Char and Nobody stay",
       [] {
         BattleNote n = note::HitMark{Who::chara(2), Who::nobody()};
         resolve_subjects(n, 4, 9);
         return n == BattleNote{note::HitMark{Who::chara(2), Who::nobody()}};
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.holds());
  }
}

TEST(Fellow, AffectNotesRunInPlaceAndOthersAreCopied) {
  const std::vector<SkillRow> skills(4, testkit::skill_row({}));
  const Party party{{0, std::nullopt, std::nullopt}, {1, 0, 0}, 1};
  AffectEnv env;
  // env keeps a pointer to party, so party has to outlive every use of env.
  env.party = &party;
  env.current_action = [](Slot) { return 0u; };
  const BattleNote hit = note::Affect{1, {300, 0, 0}, Who::chara(1), Who::chara(0)};
  // Same effect as hit except that its actor is still Me. It must come out as a plain copy, with
  // no effect run for it.
  const BattleNote unresolved = note::Affect{1, {300, 0, 0}, Who::me(), Who::chara(0)};
  const BattleNote mark = note::HitMark{Who::chara(2), Who::chara(0)};
  const BattleNote uncaused = note::Affect{1, {100, 0, 0}, Who::chara(2), Who::nobody()};
  // What the effects raise when run by themselves.
  auto raised = [&](Slot on, std::optional<Slot> by, EffectPayload p, Scene& s) {
    testkit::ScriptedRand rand({});
    Notes n;
    affect::inflict(skills, s, env, on, by, 1, p, rand, n);
    return n;
  };
  // Both raised calls work on this one scene, in the order the notes will be run, so the second
  // effect meets the state the first one left.
  Scene expected_scene = fellow_scene();
  // A note that runs stays in the output, directly followed by what it raised: mark, hit, the
  // notes of hit, unresolved, uncaused, the notes of uncaused.
  Notes want{mark, hit};
  for (BattleNote& n : raised(1, 0, {300, 0, 0}, expected_scene)) want.push_back(n);
  want.push_back(unresolved);
  want.push_back(uncaused);
  for (BattleNote& n : raised(2, std::nullopt, {100, 0, 0}, expected_scene)) want.push_back(n);
  // Four of the notes are the input itself, so more than five means at least two were raised.
  // Without raised notes the transcripts could not tell running from copying.
  ASSERT_GT(want.size(), 5u) << "the effects raise notes of their own";

  Scene scene = fellow_scene();
  testkit::ScriptedRand rand({});
  const Notes got = run_affect_notes(skills, scene, env, {mark, hit, unresolved, uncaused}, rand);
  EXPECT_EQ(testkit::transcript(got), testkit::transcript(want));
  EXPECT_EQ(scene.at(1).hp, expected_scene.at(1).hp);
  EXPECT_EQ(scene.at(2).hp, expected_scene.at(2).hp);
  // The two equalities above would also hold if neither scene had changed, hence this check
  // against the starting 600.
  EXPECT_NE(scene.at(1).hp, 600) << "the resolved Affect ran";
  EXPECT_TRUE(run_affect_notes(skills, scene, env, {}, rand).empty());
}

}  // namespace
}  // namespace tovel::battle

namespace tovel::battle {
namespace {

// Three plain slots for the follow records.
Scene follow_scene() {
  testkit::SceneBuilder b;
  for (int i = 0; i < 3; ++i) b.member(Param{});
  return b.build();
}

TEST(FellowFollow, FindMirrorsTheSlotIntoItsRecord) {
  struct Case {
    const char* name;
    std::uint32_t flags;
    // The four bits together are 0x08 + 0x10 + 0x20 + 0x40 = 0x78, and 0xFFFFFF87 is its
    // complement, which must leave all four bytes at 0.
    std::array<std::uint8_t, 4> want;  // moving, running, lit, stopped
  } kCases[] = {
      {"no bits", 0x0, {0, 0, 0, 0}},
      {"bit 3 moves", 0x08, {1, 0, 0, 0}},
      {"bit 4 stops", 0x10, {0, 0, 0, 1}},
      {"bit 5 runs", 0x20, {0, 1, 0, 0}},
      {"bit 6 lights", 0x40, {0, 0, 1, 0}},
      {"all four", 0x78, {1, 1, 1, 1}},
      {"other bits only", 0xFFFFFF87u, {0, 0, 0, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Scene scene = follow_scene();
    scene.at(1).motion_flags = c.flags;
    scene.at(1).motion = 17;
    scene.at(1).target = 2;
    PartyAi ai;
    FollowAi::entry(ai, 1).speed = 0x40000000u;
    // Set beforehand so that rows without bit 3 prove find clears the byte as well as setting it.
    FollowAi::entry(ai, 1).moving = 1;
    const FollowAi& f = FollowAi::find(scene, ai, 1);
    EXPECT_EQ((std::array<std::uint8_t, 4>{f.moving, f.running, f.lit, f.stopped}), c.want);
    EXPECT_EQ(f.follow_state, 17);
    EXPECT_EQ(f.target, std::optional<Slot>{2});
    EXPECT_EQ(f.speed, 0x40000000u) << "the rest of the record stays";
    EXPECT_EQ(ai.follow_ais.size(), 1u);
  }
  PartyAi fresh;
  Scene scene = follow_scene();
  const FollowAi& made = FollowAi::find(scene, fresh, 0);
  EXPECT_EQ(made.fade_shown, ps2f::kOne) << "made with its defaults";
  EXPECT_FALSE(made.target);
  // The scene has slots 0 to 2, so 3 is the first one out of range. The death test runs the call
  // in a child process, which leaves this one going.
  EXPECT_DEATH((void)FollowAi::find(scene, fresh, 3), "scene slot 3");
}

TEST(FellowFollow, TheRecordCopiesBackIntoItsSlot) {
  struct Case {
    const char* name;
    std::array<std::uint8_t, 4> bytes;  // moving, running, lit, stopped
    // Only the bits of 0x78 may change: 0x80000001 with all four set becomes 0x80000079. The row
    // from 0x30 to 0x48 clears bits 4 and 5 and sets 3 and 6 in one call.
    std::uint32_t before;
    std::uint32_t after;
    bool member;
    std::int16_t msg_id;
  } kCases[] = {
      {"all set over none", {1, 1, 1, 1}, 0x80000001u, 0x80000079u, true, 6},
      {"all clear over all", {0, 0, 0, 0}, 0xFFFFFFFFu, 0xFFFFFF87u, true, 6},
      {"moving and lit", {1, 0, 1, 0}, 0x30, 0x48, false, -1},
      {"running and stopped", {0, 1, 0, 1}, 0x48, 0x30, false, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Scene scene = follow_scene();
    scene.at(2).motion_flags = c.before;
    PartyAi ai;
    // The message id is taken from the member AI keyed by the slot; with no such member it becomes
    // -1.
    if (c.member) ai.member_ais[2].id = 6;
    FollowAi& f = FollowAi::entry(ai, 2);
    f.moving = c.bytes[0];
    f.running = c.bytes[1];
    f.lit = c.bytes[2];
    f.stopped = c.bytes[3];
    f.follow_state = 23;
    // Slot 0 is a real target and must not be mistaken for having none.
    f.target = 0;
    f.up_copy = 0;
    sync_follow_to_chara(scene, ai, 2);
    const Chara& chara = scene.at(2);
    EXPECT_EQ(chara.motion_flags, c.after);
    EXPECT_EQ(chara.motion, 23);
    EXPECT_EQ(chara.target, std::optional<Slot>{0});
    EXPECT_EQ(chara.up, 0);
    EXPECT_EQ(chara.msg_id, c.msg_id);
  }
  Scene scene = follow_scene();
  scene.at(1).motion_flags = 0x08;
  const Chara before = scene.at(1);
  PartyAi none;
  sync_follow_to_chara(scene, none, 1);
  EXPECT_EQ(scene.at(1).motion_flags, before.motion_flags) << "nothing without a record";
  EXPECT_EQ(scene.at(1).msg_id, before.msg_id);
  // Unlike find, the copy back does not make a missing record.
  EXPECT_TRUE(none.follow_ais.empty());
}

TEST(FellowFollow, HaltStopsOnlyTheMoving) {
  PartyAi ai;
  FollowAi& f = FollowAi::entry(ai, 4);
  f.moving = 1;
  f.running = 1;
  EXPECT_EQ(&FollowAi::halt(ai, 4), &f);
  EXPECT_EQ(f.moving, 0);
  EXPECT_EQ(f.running, 1);
  // Halting a slot without a record makes one, which brings the count to two.
  const FollowAi& made = FollowAi::halt(ai, 5);
  EXPECT_EQ(made.moving, 0);
  EXPECT_EQ(ai.follow_ais.size(), 2u);
}

TEST(FellowFollow, FacingGoesToTheMemberOfTheSlotAndTheHeading) {
  struct Case {
    const char* name;
    // A full turn is 65536 units and the heading is a float's bit pattern in radians: 16384 gives
    // pi/2 (0x3FC90FDB) and -32768 gives -pi (0xC0490FDB).
    std::int16_t angle;
    std::uint32_t heading;
  } kCases[] = {
      {"a quarter turn", 16384, 0x3FC90FDBu},
      {"a half turn back", -32768, 0xC0490FDBu},
      {"straight on", 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PartyAi ai;
    // Keyed by 1 but placed in slot 3: the member of slot 3 is it, not the one keyed 3.
    ai.member_ais[1].slot = 3;
    ai.member_ais[3].slot = 7;
    set_member_facing(ai, 3, c.angle);
    EXPECT_EQ(ai.member_ais[1].facing_angle, c.angle);
    EXPECT_EQ(ai.member_ais[3].facing_angle, 0);
    // Follow records are keyed by slot, not by position: this is the sole record so far, yet it is
    // found under 3.
    EXPECT_EQ(ai.follow_ais.at(3).rot.z, c.heading);
    // No member is placed in slot 8 or keyed by it, so only the follow record can take the angle.
    set_member_facing(ai, 7 + 1, c.angle);
    EXPECT_EQ(ai.follow_ais.at(8).rot.z, c.heading) << "a slot without a member still turns";
    // With member 1 moved away nobody is placed in slot 3, so the key decides, even though the
    // member keyed 3 has its own slot set to 7.
    ai.member_ais[1].slot = 9;
    set_member_facing(ai, 3, 5);
    EXPECT_EQ(ai.member_ais[3].facing_angle, 5) << "else the one keyed by the slot";
  }
}

}  // namespace
}  // namespace tovel::battle
