// A blow between rows that came through a synthetic volume: its programs hold a foe, its
// skills and a party character at the tables' addresses, the build's layouts write the
// battle and new-game groups' files, the store reads them back, and the battle tables
// built from those records decide the hit as the fight would.
#include <gtest/gtest.h>

#include <bit>
#include <thread>

#include "group_files.h"
#include "late_disc.h"
#include "manifest_values.h"
#include "record_writer.h"
#include "support/battle_kit.h"
#include "tovel/battle/affect.h"
#include "tovel/battle/damage.h"
#include "tovel/battle/refresh.h"
#include "tovel/data/sjis.h"

namespace tovel::battle {
namespace {
namespace store_blow {

const Volume kOne = Volume::from_index(0);

// A magic skill of fire (flags 0x12: magic, element bit 4; masked with 0x70003 it is 2, a
// plain attack), power 30, accuracy bonus 20, rate 120, fire power 100 and a reach of
// 400.0, which the foe uses as its first attack.
qrSkillParam fire_strike() {
  qrSkillParam s;
  s.str = std::vector<std::string_view>{"Fire Strike", "Burns one foe.", "Water puts it out."};
  s.motion_name = "ANM_emagic";
  s.element = {0, 0, 100, 0, 0, 0};
  s.block = {0, std::bit_cast<std::uint32_t>(400.0f), 0, 0};
  s.sp_cost = 0;
  s.flags = 0x12;
  s.tail = {30, 20, 120, 0};
  return s;
}

qrEnemyTable foe_row(std::uint32_t flags, std::int32_t kind_source, std::uint32_t kind_word) {
  qrEnemyTable e;
  e.e0.name = "Ember";
  e.e0.flags = flags;
  e.e0.kind_source = kind_source;
  e.e0.body_radius = 80.0f;
  e.e0.level = 7;
  // Magic attack 150, magic accuracy 80, fire strength 200.
  e.e0.base[4] = 150;
  e.e0.base[6] = 80;
  e.e0.base[10] = 200;
  e.e0.max_hp = 500;
  e.e0.max_sp = 40;
  e.skill.atc0 = fire_strike();
  e.kind_words = {kind_word, 0, 0, 0};
  return e;
}

Battle battle_rows() {
  Battle b;
  b.skills = {fire_strike()};
  // Row 0 the foe; row 1 marked to take the kind block of a row past the table, row 2
  // of row 0's, row 3 of a negative row.
  b.enemies = {foe_row(0x20, 0, 100), foe_row(0x40, 303, 101), foe_row(0x40, 0, 102), foe_row(0x40, -1, 103)};
  b.exp_calc.resize(21);
  b.drain_erosion.resize(5);
  b.erosion.resize(16);
  b.debuff_priority.resize(3);
  b.buff_priority.resize(3);
  for (auto* list : {&b.debuff_skill_ability, &b.debuff_skill_attribute, &b.buff_skill_ability, &b.buff_skill_attribute})
    list->resize(6);
  return b;
}

// A party character on the party's side at level 5 with 1000 HP, no equipment, magic
// defence 60, magic evasion 45 and fire resistance 50.
NewGame newgame_rows() {
  CharacterRow c;
  c.field1 = "Coryl";
  c.field3 = 0x01;
  c.field5 = 5;
  c.field11 = 1000;
  c.field12 = 100;
  c.field13.e5 = 60;
  c.field13.e7 = 45;
  c.field13.e10 = 50;
  c.field14 = c.field15 = c.field16 = c.field17 = c.field18 = -1;
  NewGame n;
  n.chars = {c};
  return n;
}

// The two groups' records as the synthetic volume's files give them back.
struct StoreRows {
  Battle battle;
  NewGame newgame;
  std::deque<store::LoadedGroup> kept;
};

void read_through_the_volume(StoreRows& out) {
  const auto groups = test::synthetic_groups();
  const std::map<std::string, Bytes> files{{"battle", test::record_bytes(battle_rows())},
                                           {"newgame", test::record_bytes(newgame_rows())}};
  auto values = test::given_values(*groups, files);
  ASSERT_TRUE(values) << values.error();
  test::ManifestPrograms made = test::manifest_programs(kOne, *values);
  for (const char* f : {"battle.skills", "battle.enemies", "newgame.chars"})
    for (const test::NotPlaced& n : made.not_placed)
      EXPECT_FALSE(n.field == f && n.seeded) << test::not_placed_report(made.not_placed);
  std::thread([&] {
    test::insert_manifest_programs(kOne, std::move(made));
    auto built = manifest::groups();
    ASSERT_TRUE(built) << built.error();
    test::Volumes v{**built, {}};
    out.battle = v.record<Battle>("battle", kOne);
    out.newgame = v.record<NewGame>("newgame", kOne);
    out.kept = std::move(v.kept);
  }).join();
}

// The foe's first attack on the party character, rolled 60 by the first draw, then the
// loss it deals, by the hand:
//   hit test: t = -(2 x 45) / 3 = -30; hit value = 60 + (80 + 20 - 30) / 10 = 60 + 7 = 67;
//   base = (180 x 180 / (2 x 60)) x 67 / 100 = 270 x 67 / 100 = 180 (A = 150 + 30 = 180);
//   fire: E = (200 + 100) / 10 = 30, R = 50 / 10 = 5, part = 30 x 30 / (2 x 5) = 90;
//   damage = (180 + 90) x 120 / 100 = 324, below the 9999 cap;
//   the member's HP 1000 - 324 = 676, its condition the HP loss (kind 1) of 324, and its
//   reaction to its first attacker: it takes the foe as its target and flinches (the
//   second draw, 8), shaking its panel.
TEST(StoreBlow, AStoreFoesPlainAttackHurtsAStorePartyMemberAsTheRowsSay) {
  StoreRows rows;
  read_through_the_volume(rows);
  if (HasFatalFailure()) return;
  TableSources sources = sources_from_store(rows.battle, rows.newgame);
  const Tables tables = Tables::build(std::move(sources), 0);
  ASSERT_GE(tables.enemies.size(), 4u);
  ASSERT_FALSE(tables.chars.empty());

  // The kind fix-up on the store's rows: only a valid row number is followed.
  EXPECT_EQ(tables.enemies[1].kind_block.a, 101u);
  EXPECT_EQ(tables.enemies[2].kind_block.a, 100u);
  EXPECT_EQ(tables.enemies[3].kind_block.a, 103u);

  const EnemyEntry& ember = tables.enemies[0];
  const SkillRow& skill = ember.skills[0];
  EXPECT_EQ(skill.flags & 0x70003u, 2u);
  EXPECT_EQ(skill.range(), std::bit_cast<std::uint32_t>(400.0f));
  EXPECT_EQ(ember.row.head.body_radius, std::bit_cast<std::uint32_t>(80.0f));
  EXPECT_EQ(ember.row.name, sjis::encode("Ember"));
  EXPECT_EQ(ember.row.head.level, 7);
  EXPECT_EQ(ember.row.max_hp, 500);
  EXPECT_EQ(skill.motion_name, sjis::encode("ANM_emagic"));
  EXPECT_EQ(tables.skills.at(0).texts.size(), 2u);

  testkit::SceneBuilder b;
  b.member(tables.chars[0].second);
  b.last().reaction = kMemberReaction;
  b.last().party_bits = 1;
  b.last().ai = 1;
  b.last().motion = 2;
  b.foe(ember.row);
  Scene scene = b.build();
  constexpr Slot kMember = 0, kFoe = 1;
  Notes notes;
  refresh_params(tables, scene.at(kMember), kMember, true, FrameInfo{}, notes);
  EXPECT_EQ(scene.at(kMember).hp, 1000);

  testkit::ScriptedRand rand({60, 8});
  const HitOutcome hit =
      hit_one(tables, scene, kFoe, kMember, skill, ps2f::kOne, HitType::Rolled, 0, rand, HitOptions{}, notes);
  EXPECT_EQ(hit.roll, 60);
  EXPECT_EQ(hit.hit, 67);
  EXPECT_EQ(hit.damage, 324);
  EXPECT_EQ(hit.absorb, 0);
  const Party party{{kMember, std::nullopt, std::nullopt}, {0, 0, 0}, 1};
  AffectEnv env;
  env.party = &party;
  env.hit_notes = true;
  env.current_action = [](Slot) { return 0u; };
  notes.clear();
  affect::inflict(tables.skills, scene, env, kMember, kFoe, kHpLoss, {static_cast<std::int16_t>(hit.damage), 0, 0}, rand, notes);
  const Chara& member = scene.at(kMember);
  EXPECT_EQ(member.hp, 676);
  EXPECT_EQ(member.affect_kind, kHpLoss);
  EXPECT_EQ(member.affect_amount, 324);
  EXPECT_EQ(member.target, std::optional<Slot>{kFoe});
  EXPECT_EQ(member.motion, 8);
  EXPECT_EQ(testkit::transcript(notes),
            "FlyFont kind=2 value=324 on=#0\nHitMark on=#0 by=#1\nNoteHit value=324 ai=1 on=#0\n"
            "PanelBure slot=0 n=10\nChatDamage hp=1000 value=324 on=#0\n");
}

}  // namespace store_blow
}  // namespace
}  // namespace tovel::battle
