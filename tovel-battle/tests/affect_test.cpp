/*
 * Applies effects through affect::inflict and checks what they leave behind, both in the struck
 * slot and in the exact text of the notes sent out. A table supplies target, cause, kind, payload
 * and random draws; each row starts from the same small scene, may adjust it, and is then applied
 * once. Separate tests take settle_state through a reviving, a down and an active member, and
 * check that clear_motion dies on a foe whose shared data is elsewhere.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "support/battle_kit.h"
#include "support/damage_kit.h"
#include "tovel/battle/affect.h"

namespace tovel::battle {
namespace {
namespace affect_cases {

// These numbers follow the order of the b.slot calls in field(), so the two must change together.
// The notes print them as well: on=#2 is the foe and by=#1 the member.
constexpr Slot kPlayer = 0, kMember = 1, kFoe = 2, kFlag = 3, kMage = 4;

// Slot 0 the player character (id 0), 1 a party member (id 1), 2 a foe at 600 of 1000 HP,
// 3 a gimmick that only notes hits, 4 a second party member (id 2) as a friendly cause.
Scene field() {
  testkit::SceneBuilder b;
  b.slot(testkit::member_fighter(0x01, 0));
  // last() is the slot just added, so its settings must come before the next slot call.
  b.last().reaction = kPlayerReaction;
  b.last().party_bits = 1;
  b.last().msg_id = 7;
  b.slot(testkit::member_fighter(0x02, 1));
  b.last().reaction = kMemberReaction;
  b.last().party_bits = 2;
  b.last().msg_id = 8;
  b.slot(testkit::foe_fighter(0x20));
  b.last().reaction = kFoeReaction;
  b.slot(Chara::new_inline(CharaHead{.flags = 0x20}, {}));
  b.last().reaction = kHitFlagOnly;
  b.slot(testkit::member_fighter(0x02, 2));
  b.last().reaction = kMemberReaction;
  Scene scene = b.build();
  for (Chara& c : scene.slots) {
    // Shared by all five slots. 900 of 1000 HP and 90 of 100 SP leave room for a loss and a gain:
    // a heal of 500 has only 100 to fill, an SP gain of 50 only 10.
    c.ai = 1;
    c.motion = 2;
    c.max_hp = 1000;
    c.max_sp = 100;
    c.hp = 900;
    c.sp = 90;
  }
  // The foe's own figures must come after the loop, which would overwrite them. 600 HP lies above
  // the 500 that is the floor for a hardened foe.
  scene.at(kFoe).hp = 600;
  scene.at(kFoe).sp = 50;
  scene.at(kFoe).ai = 0;
  return scene;
}

// One row of the table. The slot is struck by cause, with nullopt for an effect nobody caused, and
// draws serve as the random numbers in order. Setup alters the scene before the effect, check sees
// only the struck slot afterwards, and either may be left out.
struct Case {
  const char* name;
  Slot slot;
  std::optional<Slot> cause;
  std::uint16_t kind;
  EffectPayload p;
  std::vector<std::uint32_t> draws;
  const char* notes;
  std::function<void(Scene&)> setup;
  std::function<void(const Chara&)> check;
  bool hit_notes = true;
  // What env.current_action answers, whichever slot it is asked about. Only the row where a member
  // goes down sets it, to 1, and only that row expects CancelAttack.
  std::uint32_t action = 0;
};

void hp_sp(const Chara& c, std::int16_t hp, std::int16_t sp) {
  EXPECT_EQ(c.hp, hp);
  EXPECT_EQ(c.sp, sp);
}

TEST(BattleAffect, EffectsReachEachReactionWithTheirNotes) {
  // The first three rows set react_flags 0x40 on the foe: a hit then takes a tenth, and HP is held
  // to at least half the maximum. 600 less 30 is 570; 600 less 300 would be 300 and becomes 500.
  // The notes still show the full 300 or 3000.
  const Case kCases[] = {
      {"a hardened foe hit for 300 loses a tenth", kFoe, kMember, 1, {300, 10, 0}, {},
       "FlyFont kind=2 value=300 on=#2\nHitMark on=#2 by=#1\nEnemyRetarget on=#2\n",
       [](Scene& s) { s.at(kFoe).react_flags = 0x40; }, [](const Chara& c) { hp_sp(c, 570, 50); }},
      {"a hardened foe hit for 3000 stops at half", kFoe, kMember, 1, {3000, 10, 0}, {},
       "FlyFont kind=2 value=3000 on=#2\nHitMark on=#2 by=#1\nEnemyRetarget on=#2\n",
       [](Scene& s) { s.at(kFoe).react_flags = 0x40; }, [](const Chara& c) { hp_sp(c, 500, 50); }},
      {"a hardened foe below half is raised to half", kFoe, kMember, 1, {1, 10, 0}, {},
       "FlyFont kind=2 value=1 on=#2\nHitMark on=#2 by=#1\nEnemyRetarget on=#2\n",
       [](Scene& s) {
         s.at(kFoe).react_flags = 0x40;
         // Starts below the floor, so a hit of 1 leaves the foe with more HP than before: 300
         // becomes 500.
         s.at(kFoe).hp = 300;
       },
       [](const Chara& c) { hp_sp(c, 500, 50); }},
      {"a foe's loss without a cause names the target", kFoe, std::nullopt, 3, {700, 0, 0}, {},
       "FlyFont kind=2 value=700 on=#2\nHitMark on=#2 by=target\nEnemyRetarget on=#2\n", {},
       [](const Chara& c) {
         hp_sp(c, 0, 50);
         EXPECT_EQ(c.motion_flags, 8u);
         EXPECT_EQ(c.flash_colour, 0xFFu);
         EXPECT_EQ(c.flash_frames, 12);
         EXPECT_EQ(c.flash_level, 70);
       }},
      {"a negative amount on a foe still marks and retargets", kFoe, kMember, 1, {-1, 0, 0}, {},
       "FlyFont kind=2 value=-1 on=#2\nHitMark on=#2 by=#1\nEnemyRetarget on=#2\n", {},
       [](const Chara& c) { hp_sp(c, 600, 50); }},
      {"an unranked side-4 attacker does no damage to a foe", kFoe, kMage, 1, {300, 0, 0}, {},
       "FlyFont kind=2 value=300 on=#2\nHitMark on=#2 by=#4\nEnemyRetarget on=#2\n",
       [](Scene& s) { s.at(kMage).head().flags = 0x04; }, [](const Chara& c) { hp_sp(c, 600, 50); }},
      {"kinds 2 and 8 leave a foe's SP", kFoe, kMember, 2, {30, 0, 0}, {}, "", {},
       [](const Chara& c) { hp_sp(c, 600, 50); }},
      {"kind 4 moves a foe's SP", kFoe, kMember, 4, {30, 0, 0}, {}, "FlyFont kind=3 value=30 on=#2\n", {},
       [](const Chara& c) { hp_sp(c, 600, 20); }},
      {"a foe's heal stops at its maximum, flashing green", kFoe, kMember, 7, {500, 0, 0}, {},
       "FlyFont kind=20 value=500 on=#2\n", {},
       [](const Chara& c) {
         // 600 plus 500 would be 1100 and is cut to the maximum of 1000, while the note still
         // shows the 500 asked for.
         hp_sp(c, 1000, 50);
         EXPECT_EQ(c.flash_colour, 0xD0FF60u);
         EXPECT_EQ(c.flash_step, -5);
       }},
      {"a drained foe ignores a heal", kFoe, kMember, 7, {500, 0, 0}, {}, "",
       [](Scene& s) { s.at(kFoe).affect_kind = 13; }, [](const Chara& c) { hp_sp(c, 600, 50); }},
      {"a drain marks the foe drained", kFoe, kMember, 13, {0, 0, 0}, {}, "", {},
       [](const Chara& c) {
         // A drain takes nothing from a foe, unlike a member, whose HP and SP drop to half the
         // maximum. What counts is the recorded kind 13: the row above shows that a foe holding it
         // gets nothing from a heal.
         hp_sp(c, 600, 50);
         EXPECT_EQ(c.react_flags, 4);
         EXPECT_EQ(c.affect_kind, 13);
       }},
      {"a physical shield shows while defence holds", kFoe, kMember, 1, {10, 10, 0}, {},
       "FlyFont kind=2 value=10 on=#2\nHitMark on=#2 by=#1\nEnemyRetarget on=#2\nResistantShield magic=0 on=#2\n",
       [](Scene& s) { s.at(kFoe).foe()->row.immunity = 3; }},
      {"a magic shield shows for a magic skill", kFoe, kMember, 1, {10, 11, 0}, {},
       "FlyFont kind=2 value=10 on=#2\nHitMark on=#2 by=#1\nEnemyRetarget on=#2\nResistantShield magic=1 on=#2\n",
       [](Scene& s) { s.at(kFoe).foe()->row.immunity = 3; }},
      {"a down foe is revived to full HP and no SP", kFoe, kMember, 20, {0, 0, 0}, {}, "",
       [](Scene& s) { s.at(kFoe).state = 2; }, [](const Chara& c) { hp_sp(c, 1000, 0); }},
      {"a hit-flag slot only notes the hit", kFlag, kMember, 1, {50, 0, 0}, {}, "", {},
       [](const Chara& c) {
         hp_sp(c, 900, 90);
         EXPECT_EQ(c.motion_flags, 8u);
         EXPECT_EQ(c.affect_kind, 1);
       }},
      {"a member's first attacker takes its aggro and it flinches", kMember, kFoe, 1, {100, 0, 0}, {8},
       "FlyFont kind=2 value=100 on=#1\nHitMark on=#1 by=#2\nNoteHit value=100 ai=1 on=#1\nPanelBure slot=1 n=10\n"
       "ChatDamage hp=900 value=100 on=#1\n",
       {},
       [](const Chara& c) {
         // Draw 8 leads to motion 8 here, and draw 0 to motion 7 in the next row. ChatDamage
         // carries hp=900, the value before the loss, though the slot ends at 800.
         hp_sp(c, 800, 90);
         EXPECT_EQ(c.target, std::optional<Slot>{kFoe});
         EXPECT_EQ(c.aggro_flags, 2);
         EXPECT_EQ(c.motion, 8);
         EXPECT_EQ(c.motion_flags, 0x11u);
       }},
      {"a later attacker leaves the member's target", kMember, kFlag, 1, {100, 0, 0}, {0},
       "FlyFont kind=2 value=100 on=#1\nHitMark on=#1 by=#3\nNoteHit value=100 ai=1 on=#1\nPanelBure slot=1 n=10\n"
       "ChatDamage hp=900 value=100 on=#1\n",
       [](Scene& s) {
         // With aggro_flags already set, the member keeps the foe as its target although slot 3
         // now strikes it. The hit still makes it flinch.
         s.at(kMember).aggro_flags = 3;
         s.at(kMember).target = kFoe;
       },
       [](const Chara& c) {
         EXPECT_EQ(c.target, std::optional<Slot>{kFoe});
         EXPECT_EQ(c.aggro_flags, 3);
         EXPECT_EQ(c.motion, 7);
       }},
      {"a member with no_loss shows the loss and keeps its HP", kMember, kFoe, 1, {5000, 0, 0}, {0},
       "FlyFont kind=2 value=5000 on=#1\nHitMark on=#1 by=#2\nNoteHit value=5000 ai=1 on=#1\nPanelBure slot=1 n=10\n"
       "ChatDamage hp=900 value=5000 on=#1\n",
       [](Scene& s) { s.at(kMember).no_loss = 1; },
       [](const Chara& c) {
         // no_loss stops the subtraction but not the notes: 5000 is shown as usual, yet HP stays
         // at 900 and the member stays up.
         hp_sp(c, 900, 90);
         EXPECT_EQ(c.state, 0);
       }},
      {"a member hit to 0 goes down", kMember, kFoe, 1, {5000, 0, 0}, {},
       "FlyFont kind=2 value=5000 on=#1\nHitMark on=#1 by=#2\nNoteHit value=5000 ai=1 on=#1\nPanelBure slot=1 n=10\n"
       "CancelAttack on=#1\nHitDisable on=#1\nClearConditionEffect on=#1\nChatResurrectPlz on=#1\n"
       "SysMsgDown id=8 on=#1\n",
       [](Scene& s) {
         s.at(kMember).poison_timer = 40;
         s.at(kMember).motion_flags = 0xFFF;
       },
       [](const Chara& c) {
         hp_sp(c, 0, 0);
         EXPECT_EQ(c.state, 2);
         EXPECT_EQ(c.up, 0);
         EXPECT_EQ(c.motion, 9);
         // 0xFFF becomes 0x7F3, so bits 0x80C are dropped and the rest are kept. settle_state
         // drops the same bits for a down member.
         EXPECT_EQ(c.motion_flags, 0x7F3u);
         EXPECT_EQ(c.down_clock, 90u);
         EXPECT_EQ(c.poison_timer, 0);
         EXPECT_EQ(c.look, -1);
       },
       true, 1},
      {"a member whose exp is past 999 stays up at 0", kMember, kFoe, 1, {5000, 0, 0}, {0},
       "FlyFont kind=2 value=5000 on=#1\nHitMark on=#1 by=#2\nPanelBure slot=1 n=10\nChatDamage hp=900 value=5000 "
       "on=#1\n",
       [](Scene& s) { s.at(kMember).head().exp = 1000; },
       [](const Chara& c) {
         // State stays 0 and SP is kept, so an HP of 0 alone does not mean that a member is down.
         hp_sp(c, 0, 90);
         EXPECT_EQ(c.state, 0);
       },
       false},
      {"a reviving member loses HP but neither flinches nor goes down", kMember, kFoe, 1, {5000, 0, 0}, {},
       "FlyFont kind=2 value=5000 on=#1\nHitMark on=#1 by=#2\nNoteHit value=5000 ai=1 on=#1\n",
       [](Scene& s) { s.at(kMember).state = 5; },
       [](const Chara& c) {
         hp_sp(c, 0, 90);
         EXPECT_EQ(c.state, 5);
       }},
      {"a poison tick that leaves HP does nothing more", kMember, kMember, 3, {100, 0, 0}, {},
       "FlyFont kind=2 value=100 on=#1\nHitMark on=#1 by=#1\nNoteHit value=100 ai=1 on=#1\nPanelBure slot=1 n=10\n",
       {}, [](const Chara& c) { hp_sp(c, 800, 90); }},
      {"an amount of -1 shows nothing moved", kMember, kFoe, 1, {-1, 0, 0}, {}, "FlyFont kind=2 value=-1 on=#1\n", {},
       [](const Chara& c) { hp_sp(c, 900, 90); }},
      {"the player shakes its panel and flinches", kPlayer, kFoe, 1, {100, 0, 0}, {8},
       "FlyFont kind=2 value=100 on=#0\nHitMark on=#0 by=#2\nDamageActuate act=2 value=100\nPanelBure slot=0 n=10\n"
       "NoteHit value=100 ai=1 on=#0\n",
       {},
       [](const Chara& c) {
         // The player's flinch gives flags 0x14 where the member's gave 0x11. DamageActuate
         // carries the motion held before the flinch, so it says act=2 here although the motion
         // ends at 8.
         hp_sp(c, 800, 90);
         EXPECT_EQ(c.motion, 8);
         EXPECT_EQ(c.motion_flags, 0x14u);
       }},
      {"the player in motion 6 still flinches", kPlayer, kFoe, 1, {100, 0, 0}, {0},
       "FlyFont kind=2 value=100 on=#0\nHitMark on=#0 by=#2\nDamageActuate act=6 value=100\nPanelBure slot=0 n=10\n"
       "NoteHit value=100 ai=1 on=#0\n",
       [](Scene& s) { s.at(kPlayer).motion = 6; },
       [](const Chara& c) {
         // Motion 6 does not hold off a flinch. Motions 7 and 8, which a flinch itself sets, do,
         // as the next two rows show.
         EXPECT_EQ(c.motion, 7);
         EXPECT_EQ(c.motion_flags, 0x14u);
       }},
      {"the player in motion 7 does not flinch again", kPlayer, kFoe, 1, {100, 0, 0}, {},
       "FlyFont kind=2 value=100 on=#0\nHitMark on=#0 by=#2\nDamageActuate act=7 value=100\nPanelBure slot=0 n=10\n"
       "NoteHit value=100 ai=1 on=#0\n",
       [](Scene& s) { s.at(kPlayer).motion = 7; },
       [](const Chara& c) {
         EXPECT_EQ(c.motion, 7);
         EXPECT_EQ(c.motion_flags, 0u);
       }},
      {"the player at 1 HP in a flinch does not flinch again", kPlayer, kFoe, 1, {899, 0, 0}, {},
       "FlyFont kind=2 value=899 on=#0\nHitMark on=#0 by=#2\nDamageActuate act=8 value=899\nPanelBure slot=0 n=10\n"
       "NoteHit value=899 ai=1 on=#0\n",
       [](Scene& s) { s.at(kPlayer).motion = 8; }, [](const Chara& c) { hp_sp(c, 1, 90); }},
      {"a down player keeps its HP", kPlayer, kFoe, 1, {100, 0, 0}, {},
       "FlyFont kind=2 value=100 on=#0\nHitMark on=#0 by=#2\nDamageActuate act=14 value=100\n",
       [](Scene& s) {
         s.at(kPlayer).state = 2;
         s.at(kPlayer).motion = 14;
       },
       [](const Chara& c) { hp_sp(c, 900, 90); }},
      {"SP loss stops at 0", kMember, kFoe, 2, {500, 0, 0}, {}, "FlyFont kind=3 value=500 on=#1\nHitMark on=#1 by=#2\n",
       {}, [](const Chara& c) { hp_sp(c, 900, 0); }},
      {"a heal from a friend is announced", kMember, kMage, 7, {500, 0, 0}, {},
       "FlyFont kind=20 value=500 on=#1\nAffectMessages hp=900 kind=7 n=1000 on=#1 by=#4\n", {},
       [](const Chara& c) { hp_sp(c, 1000, 90); }},
      {"a heal on a down member is refused", kMember, kMage, 9, {500, 0, 0}, {}, "FlyFont kind=20 value=-1 on=#1\n",
       [](Scene& s) { s.at(kMember).state = 2; }, [](const Chara& c) { hp_sp(c, 900, 90); }},
      {"an SP gain stops at the maximum", kMember, kMage, 8, {50, 0, 0}, {}, "FlyFont kind=5 value=50 on=#1\n", {},
       [](const Chara& c) { hp_sp(c, 900, 100); }},
      {"a drained member is halved and conditioned", kMember, kMage, 13, {0, 33, 0}, {},
       "AfterDrain on=#1\nDrainCtrl kind=0 a=5 b=3 from=#4 to=#1\nDrainCtrl kind=1 a=5 b=3 from=#4 to=#1\n"
       "AffectMessages hp=900 kind=13 n=33 on=#1 by=#4\n",
       {},
       [](const Chara& c) {
         // Half means half of the maximum, not of what is left: 1000 gives 500 and 100 gives 50,
         // where halving 900 and 90 would give 450 and 45.
         hp_sp(c, 500, 50);
         EXPECT_EQ(c.poison_timer, 5400);
         EXPECT_EQ(c.speed_timer, 900);
         EXPECT_EQ(c.look, 1);
       }},
      {"a greeting", kMember, kMage, 15, {0, 0, 0}, {}, "Greeting n=1 on=#1 by=#4\n"},
      {"assistance by a friend", kMember, kMage, 18, {0, 40, 0}, {}, "AffectMessages hp=900 kind=18 n=40 on=#1 by=#4\n"},
      {"a marker turns chatter off", kMember, std::nullopt, 0, {0, 0, 0}, {}, "TalkOff on=#1\n"},
      {"a revive raises a down member", kMember, kMage, 20, {0, 0, 0}, {},
       "HitEnable on=#1\nAffectMessages hp=0 kind=20 n=0 on=#1 by=#4\nSysMsgUp id=8 on=#1\n",
       [](Scene& s) {
         s.at(kMember).state = 2;
         s.at(kMember).hp = 0;
         s.at(kMember).motion = 9;
         s.at(kMember).up = 0;
       },
       [](const Chara& c) {
         // The member is raised to state 5 and not straight to 0; settle_state is what turns 5
         // into 0 and fills HP.
         EXPECT_EQ(c.state, 5);
         EXPECT_EQ(c.up, 1);
         EXPECT_EQ(c.motion, 2);
         EXPECT_EQ(c.motion_sub, -1);
       }},
      {"a revive on an active member does nothing", kMember, kMage, 20, {0, 0, 0}, {}, "", {},
       [](const Chara& c) { EXPECT_EQ(c.state, 0); }},
      {"a revive on a reviving member does nothing", kMember, kMage, 20, {0, 0, 0}, {}, "",
       [](Scene& s) { s.at(kMember).state = 5; }, [](const Chara& c) { EXPECT_EQ(c.state, 5); }},
      {"an event mark needs no reaction", kFlag, kMember, 5, {0, 0, 0}, {}, "",
       [](Scene& s) { s.at(kFlag).reaction = 0; },
       [](const Chara& c) {
         // Kind 5 sets its mark even with reaction 0, but nothing is recorded: affect_kind stays
         // 0, just as in the next row.
         EXPECT_EQ(c.event_mark, 1);
         EXPECT_EQ(c.affect_kind, 0);
       }},
      {"reaction 0 records nothing", kMember, kFoe, 1, {100, 0, 0}, {}, "",
       [](Scene& s) { s.at(kMember).reaction = 0; }, [](const Chara& c) { EXPECT_EQ(c.affect_kind, 0); }},
      {"a muted kind is recorded and flashes only", kMember, kFoe, 1, {100, 0, 0}, {}, "",
       [](Scene& s) { s.at(kMember).muted_kinds = 2; },
       [](const Chara& c) {
         hp_sp(c, 900, 90);
         EXPECT_EQ(c.affect_amount, 100);
         EXPECT_EQ(c.flash_colour, 0xFFu);
       }},
      {"an unlisted slot is left alone", kMember, kFoe, 1, {100, 0, 0}, {}, "",
       [](Scene& s) { s.party.clear(); }, [](const Chara& c) { EXPECT_EQ(c.affect_kind, 0); }},
      {"a boss part without boss settings only records the effect", kFoe, kMember, 1, {100, 0, 0}, {}, "",
       [](Scene& s) { s.at(kFoe).reaction = kBossPartReaction; },
       [](const Chara& c) {
         hp_sp(c, 600, 50);
         EXPECT_EQ(c.affect_kind, 1);
       }},
  };
  // Slots, character ids and their count, with the ids matching those given in field(). This is
  // separate from scene.party, which one row clears to leave its member unlisted.
  const Party party{{kPlayer, kMember, kMage}, {0, 1, 2}, 3};
  testkit::SkillShape magic;
  magic.flags = 0x02;
  // For a hit, the payload's second value picks a skill row, so twelve rows are needed to reach
  // index 11. Only that one has flag 0x02, and it turns ResistantShield magic=0 into magic=1; the
  // other shield row uses 10.
  std::vector<SkillRow> skills(12, testkit::skill_row({}));
  skills[11] = testkit::skill_row(magic);
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    Scene scene = field();
    if (k.setup) k.setup(scene);
    AffectEnv env;
    env.party = &party;
    env.hit_notes = k.hit_notes;
    env.current_action = [&k](Slot) { return k.action; };
    testkit::ScriptedRand rand(k.draws);
    Notes notes;
    affect::inflict(skills, scene, env, k.slot, k.cause, k.kind, k.p, rand, notes);
    // The whole transcript is compared, so a note that is missing, extra or out of order fails the
    // row.
    EXPECT_EQ(testkit::transcript(notes), k.notes);
    if (k.check) k.check(scene.at(k.slot));
  }
}

// The three members share one Notes, and the transcript at the end checks them together, in the
// order they were settled.
TEST(BattleAffect, SettlingPlacesTheParty) {
  Notes notes;
  Chara reviving = testkit::member_fighter(0x02, 1);
  reviving.state = 5;
  reviving.max_hp = 1000;
  reviving.sp = 40;
  reviving.motion = 9;
  reviving.motion_flags = 0xFF;
  // State 5 ends as state 0 with full HP and no SP. Motion flags go from 0xFF to 0xBB, so bits
  // 0x44 are dropped.
  settle_state(reviving, Who::chara(1), notes);
  EXPECT_EQ(reviving.hp, 1000);
  EXPECT_EQ(reviving.sp, 0);
  EXPECT_EQ(reviving.state, 0);
  EXPECT_EQ(reviving.motion, 2);
  EXPECT_EQ(reviving.motion_flags, 0xBBu);
  EXPECT_EQ(reviving.down_level, ps2f::kOne);

  Chara down = testkit::member_fighter(0x02, 2);
  down.state = 2;
  down.hp = 5;
  down.motion = 10;
  down.motion_flags = 0xFFF;
  down.member()->mods[3] = 9;
  // State 2 moves on to 4, the leftover HP of 5 falls to 0, and the 9 in mods[3] is wiped.
  settle_state(down, Who::chara(2), notes);
  EXPECT_EQ(down.state, 4);
  EXPECT_EQ(down.hp, 0);
  EXPECT_EQ(down.motion_flags, 0x7F3u);
  EXPECT_EQ(down.motion, 2);
  EXPECT_EQ(down.member()->mods[3], 0);
  // 0x3F000000 is 0.5 as single-precision bits, half of the 1.0 that the reviving member gets.
  EXPECT_EQ(down.down_level, 0x3F000000u);

  Chara active = testkit::member_fighter(0x02, 3);
  active.hp = 7;
  settle_state(active, Who::chara(3), notes);
  EXPECT_EQ(active.hp, 7);
  EXPECT_EQ(testkit::transcript(notes), "HitEnable on=#1\nHitDisable on=#2\nClearConditionEffect on=#2\n");
}

TEST(BattleAffectDeathTest, ALentFoeStopsTheClearing) {
  Chara foe = testkit::foe_fighter(0x20);
  // Elsewhere marks the foe's shared part as lent out. clear_motion would write to it, so the call
  // has to end the program; EXPECT_DEATH runs it in a child process and looks for the message.
  foe.foe()->shared.state = SharedState::Elsewhere;
  EXPECT_DEATH(clear_motion(foe), "a shared param written without Scene::lend");
}

}  // namespace affect_cases
}  // namespace
}  // namespace tovel::battle
