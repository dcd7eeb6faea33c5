/*
 * Checks the Mobbles, the boss's smaller helpers, from their lookup tables up to complete flights,
 * actions and deaths. MobbleRig places one straight into play and steps it for a frame, passing
 * along the acts of its fellows, since one may have to wait for another. Results are read from the
 * Mobble's words, its part, the scene and the emitted commands. A release runs through set-up,
 * entry, countdown and action, and a recall through death and fading back to hiding; tests enter
 * that path at different points.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "support/battle_kit.h"
#include "support/boss_parts_kit.h"
#include "tovel/battle/boss/zenthra/core.h"
#include "tovel/battle/boss/zenthra/mobble.h"
#include "tovel/data/combat_tables.h"

namespace tovel::battle {
namespace {

using testkit::CoreRig;
using testkit::f32;
using testkit::kBossSlot;
using testkit::pt;
namespace mobble = zenthra::mobble;

// One final-boss effect start (command 22, sub-kind 5) or state (sub-kind 6).
struct Started {
  // One record serves both sub-kinds, and fields a request does not carry stay 0: code and z are
  // filled for sub-kind 5, state for sub-kind 6.
  std::uint32_t sub_kind = 0, code = 0;
  std::uint8_t key_kind = 0, key_index = 0, state = 0;
  std::uint32_t z = 0;
};
std::vector<Started> mobble_effects_of(const Commands& commands) {
  std::vector<Started> out;
  for (const BattleCommand& c : commands) {
    const auto* e = std::get_if<cmd::EffectStart>(&c);
    if (e == nullptr) continue;
    Started s;
    std::memcpy(&s.sub_kind, e->request.data(), 4);
    if (s.sub_kind == 5) {
      std::memcpy(&s.z, e->request.data() + 20, 4);
      // The key's two bytes sit at 30 and 31 in a start but at 8 and 9 in a state change, so they
      // must be read by sub-kind. The height is kept as raw bits.
      s.key_kind = e->request[30];
      s.key_index = e->request[31];
      std::memcpy(&s.code, e->request.data() + 32, 4);
    } else if (s.sub_kind == 6) {
      s.key_kind = e->request[8];
      s.key_index = e->request[9];
      s.state = e->request[10];
    } else {
      continue;
    }
    out.push_back(s);
  }
  return out;
}

bool has_cue(const Commands& commands, std::int32_t cue, std::uint8_t byte) {
  for (const BattleCommand& c : commands) {
    // Cue and byte have to match in the same command; two commands that each match one of them do
    // not count.
    if (const auto* k = std::get_if<cmd::CueAtByte>(&c); k != nullptr && k->cue == cue && k->byte == byte) return true;
  }
  return false;
}

// A rig whose Mobbles can be put straight into play and stepped one at a time.
struct MobbleRig {
  explicit MobbleRig(std::int32_t fight = 1) : rig(fight) {}

  // The Mobbles take the slots straight after the boss, so Mobble 0 is in kBossSlot + 1.
  Slot slot(std::size_t i) const { return kBossSlot + 1 + i; }
  // Mobble i entered and idle, its countdown at its reload.
  void in_play(std::size_t i, std::int32_t attribute, std::int32_t reload) {
    BossPart& part = rig.mobble_part(i);
    part.hold = 0;
    part.shown = 1;
    zenthra::MobbleWords& m = rig.mobble(i);
    // Writes by hand the words an entry flight leaves behind: set-up done, entered, appearance 3
    // and full alpha. The release test ends on the same values, so a change to the entry has to be
    // followed here.
    m.setup_byte = 0;
    m.entered = 1;
    m.appearance = 3;
    m.attribute = attribute;
    m.countdown = m.reload = reload;
    m.launch_flag = 1;
    m.mode = 0;
    m.alpha = ps2f::kOne;
    m.home = rig.fight.scene.at(kBossSlot).pos;
    // A Mobble in play is listed in the scene and has a target; here that is party slot 0.
    rig.fight.scene.enlist(slot(i));
    rig.fight.scene.at(slot(i)).target = 0;
  }
  // One frame of Mobble i with every Mobble's act.
  void step(std::size_t i) {
    rig.with_parts([&](boss::LentPart& /*core*/, std::vector<boss::LentPart>& ms) {
      std::vector<std::int16_t> acts;
      // The acts are gathered before the frame runs and cover the whole group, so an act set by
      // hand on another Mobble is seen even though that one is not stepped.
      for (const boss::LentPart& m : ms) acts.push_back(m.body->part.act);
      mobble::frame(rig.fight.ctx, ms[i].slot, ms[i], acts, nullptr);
    });
  }
  Commands& commands() { return rig.fight.ctx.commands; }

  CoreRig rig;
};

TEST(ZenthraMobble, TheAttributeReadsItsFightsListAndFallsBackToFour) {
  CoreRig rig(1);
  const Combat& combat = rig.fight.combat;
  struct Case {
    const char* name;
    std::uint16_t fight;
    // These become the words list_index and list_position: the first picks a list, the second a
    // pass within it.
    std::uint64_t deaths, pass;
    std::int32_t index, attribute;
    std::uint64_t pass_after;
  } kCases[] = {
      {"fight 1, first pass", 1, 0, 0, 1, 1, 0},
      {"fight 1, second pass sits the last out", 1, 0, 1, 4, 4, 1},
      {"fight 1 only while the core has not died", 1, 1, 0, 0, 4, 0},
      {"fight 2 by the core's deaths", 2, 1, 0, 2, 1, 0},
      {"a pass past the list starts it again", 2, 1, 7, 2, 1, 0},
      {"deaths past the lists", 2, 3, 0, 0, 4, 0},
      {"an index past the pass", 2, 0, 0, 5, 4, 0},
      {"fight 3 without lists", 3, 0, 0, 0, 4, 0},
      {"a fight outside 1 to 4", 5, 0, 0, 0, 4, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    zenthra::MobbleWords m;
    m.family = c.fight;
    m.list_index = c.deaths;
    m.list_position = c.pass;
    m.index = c.index;
    EXPECT_EQ(mobble::attribute(m, combat), c.attribute);
    // The lookup can write to the words it reads. A pass of 7 lies past the list, so it is put
    // back to 0 and gives the same attribute, 1, as the case before it; the other cases keep their
    // pass.
    EXPECT_EQ(m.list_position, c.pass_after);
  }
}

TEST(ZenthraMobble, RowsCountdownsPowersAndDiveAttacksGoByFightAndAttribute) {
  // These values fit 16 + 4 * (fight - 1) + attribute: fight 2 with attribute 3 gives 16 + 4 + 3 =
  // 23, and fight 4 gives 16 + 12 + 3 = 31.
  EXPECT_EQ(mobble::row_for(1, 0), 16u);
  EXPECT_EQ(mobble::row_for(2, 3), 23u);
  EXPECT_EQ(mobble::row_for(4, 3), 31u);
  // One row for each fight, one column for each attribute. Just the first column changes with the
  // fight; the others stay at 270, 600 and 150.
  const std::int32_t countdowns[4][4] = {{270, 270, 600, 150}, {390, 270, 600, 150}, {360, 270, 600, 150},
                                         {360, 270, 600, 150}};
  for (std::int32_t f = 1; f <= 4; ++f) {
    for (std::int32_t a = 0; a < 4; ++a) EXPECT_EQ(mobble::countdown_for(f, a), countdowns[f - 1][a]);
  }
  EXPECT_EQ(mobble::power_for(1), 200);
  EXPECT_EQ(mobble::power_for(2), 400);
  EXPECT_EQ(mobble::power_for(4), 600);
  EXPECT_EQ(mobble::dive_attack(1), 35u);
  EXPECT_EQ(mobble::dive_attack(2), 39u);
  EXPECT_EQ(mobble::dive_attack(3), 54u);
  EXPECT_EQ(mobble::dive_attack(4), 35u);
  // Outside fights 1 to 4 there is no attack at all rather than a default one, which is why a dive
  // in fight 5 makes its sound and nothing else.
  EXPECT_EQ(mobble::dive_attack(0), std::nullopt);
  EXPECT_EQ(mobble::dive_attack(5), std::nullopt);
}

TEST(ZenthraMobble, AReleasedMobbleFliesInEntersAndStartsItsCountdown) {
  MobbleRig r(1);
  r.rig.fight.scene.at(kBossSlot).pos = pt(0, -500, 800);
  // The core releases Mobble 0, whose first pass gives it attribute 0.
  r.rig.mobble_part(0).hold = 0;
  r.rig.mobble(0).mode = zenthra::kLaunched;
  r.rig.mobble(0).launch_flag = 1;
  r.step(0);
  const zenthra::MobbleWords& m = r.rig.mobble(0);
  EXPECT_EQ(m.attribute, 0);
  EXPECT_EQ(m.countdown, 270);
  EXPECT_EQ(m.power, 200);
  EXPECT_EQ(m.appearance, 1);
  EXPECT_EQ(r.rig.fight.scene.at(r.slot(0)).foe()->row.max_hp, 1700);  // row 16 of the rig's rows
  EXPECT_TRUE(has_cue(r.commands(), 193, 56));
  std::vector<std::uint32_t> codes;
  for (const Started& s : mobble_effects_of(r.commands())) {
    if (s.sub_kind == 5) codes.push_back(s.code);
  }
  // The second code is the first plus 256, so the two share their low byte, 10.
  EXPECT_EQ(codes, (std::vector<std::uint32_t>{10, 266}));
  // During the flight in, the Mobble is not yet listed in the scene. That comes with the entry,
  // checked further down.
  EXPECT_FALSE(r.rig.fight.scene.contains(r.slot(0)));
  // Starts at 1 because the set-up step above has already used a frame.
  std::int32_t frames = 1;
  while (r.rig.mobble(0).appearance != 3 && frames < 100) {
    r.step(0);
    ++frames;
  }
  // Three segments of about seven frames each, then the entry.
  EXPECT_GE(frames, 20);
  EXPECT_LE(frames, 26);
  EXPECT_TRUE(r.rig.fight.scene.contains(r.slot(0)));
  EXPECT_EQ(r.rig.mobble(0).setup_byte, 0);
  EXPECT_EQ(r.rig.mobble(0).entered, 1);
  EXPECT_EQ(r.rig.mobble(0).alpha, ps2f::kOne);
  EXPECT_EQ(r.rig.mobble(0).contact.registered, 1);
}

TEST(ZenthraMobble, AMobbleOfTheThirdFightWithoutListsGoesBackToHiding) {
  MobbleRig r(3);
  // Releasing the Mobble is not enough to keep it out: with no list for this fight it sits out, so
  // a single step holds it again and it never reaches the scene.
  r.rig.mobble_part(2).hold = 0;
  r.step(2);
  EXPECT_EQ(r.rig.mobble(2).attribute, zenthra::kSitsOut);
  EXPECT_EQ(r.rig.mobble_part(2).hold, 1);
  EXPECT_EQ(r.rig.mobble(2).mode, zenthra::kHome);
  EXPECT_FALSE(r.rig.fight.scene.contains(r.slot(2)));
}

TEST(ZenthraMobble, TheThreeWarningsOfAttributeTwoComeAtTheirShareOfTheReload) {
  MobbleRig r(1);
  r.in_play(1, 2, 600);
  std::vector<std::pair<std::int32_t, std::uint32_t>> warnings;
  std::vector<std::int32_t> ends;
  for (std::int32_t frame = 1; frame <= 600; ++frame) {
    r.commands().clear();
    r.step(1);
    for (const Started& s : mobble_effects_of(r.commands())) {
      // The low byte, 13, marks a warning. The next byte is the attribute and the bits from 16 up
      // number the warning: 525 is 2 * 256 + 13, 66061 is 65536 + 525, and 131597 is 131072 + 525.
      if (s.sub_kind == 5 && s.key_kind == 5 && s.code % 256 == 13) warnings.emplace_back(frame, s.code);
      if (s.sub_kind == 6 && s.key_kind == 5 && s.state == 2 && s.key_index == r.slot(1)) ends.push_back(frame);
    }
  }
  // Below 480, 300 and 180 of its 600 frames; each later warning ends the one before.
  EXPECT_EQ(warnings, (std::vector<std::pair<std::int32_t, std::uint32_t>>{{122, 525}, {302, 66061}, {422, 131597}}));
  // Just the first two endings are compared, those caused by the next warning. Each falls on the
  // frame on which its successor starts.
  EXPECT_EQ(std::vector<std::int32_t>(ends.begin(), ends.begin() + 2), (std::vector<std::int32_t>{302, 422}));
}

TEST(ZenthraMobble, EveryActionStartsItsEffectAboveTheMobble) {
  for (std::int32_t a = 0; a < 4; ++a) {
    SCOPED_TRACE(a);
    MobbleRig r(1);
    r.in_play(0, a, 100);
    // Clearing the countdown makes the next step act, while the reload of 100 stays for the check
    // below.
    r.rig.mobble(0).countdown = 0;
    r.rig.fight.scene.at(r.slot(0)).pos = pt(0, 0, 40);
    r.step(0);
    bool found = false;
    for (const Started& s : mobble_effects_of(r.commands())) {
      // The code is 14 in the low byte with the attribute above it, so attribute 2 looks for 526.
      if (s.sub_kind != 5 || s.code != static_cast<std::uint32_t>(14 + 256 * a)) continue;
      found = true;
      // 230 above the Mobble's own height of 40, compared bit for bit.
      EXPECT_EQ(s.z, f32(270.0f));
      EXPECT_EQ(s.key_kind, 5);
    }
    EXPECT_TRUE(found);
    // Attribute 3 dives, which is act 3; the others cast in act 4. The countdown is back at its
    // reload on the same frame.
    EXPECT_EQ(r.rig.mobble_part(0).act, a == 3 ? 3 : 4);
    EXPECT_EQ(r.rig.mobble(0).countdown, 100);
    EXPECT_EQ(r.rig.mobble(0).warning_shown, 0);
  }
}

TEST(ZenthraMobble, ACountdownEndingWaitsForACasterOrForAParty) {
  {
    SCOPED_TRACE("another Mobble casts");
    MobbleRig r(1);
    r.in_play(0, 1, 270);
    r.rig.mobble(0).countdown = 0;
    // Marks Mobble 3 as casting without stepping it. Mobble 0 must then put its own action off by
    // 60 frames instead of starting a second cast.
    r.rig.mobble_part(3).act = 4;
    r.step(0);
    EXPECT_EQ(r.rig.mobble(0).countdown, 60);
    EXPECT_EQ(r.rig.mobble_part(0).act, 0);
  }
  {
    SCOPED_TRACE("no party listed");
    MobbleRig r(1);
    r.in_play(0, 3, 150);
    // The loop runs over a copy because delist changes the very list being walked.
    for (const Slot s : std::vector<Slot>(r.rig.fight.scene.party.begin(), r.rig.fight.scene.party.end())) {
      r.rig.fight.scene.delist(s);
    }
    // Repeated to show that the wait does not wear out: each time the countdown ends without a
    // party, it is set to 2 and tried again, and no act starts.
    for (std::int32_t round = 0; round < 3; ++round) {
      r.rig.mobble(0).countdown = 0;
      r.step(0);
      EXPECT_EQ(r.rig.mobble(0).countdown, 2);
      EXPECT_EQ(r.rig.mobble_part(0).act, 0);
    }
  }
}

// Frames from the dive's start to its hit, and what the hit did, for a fight.
struct DiveSeen {
  std::int32_t hit_frame = -1;
  std::uint16_t kind_on_target = 0;
};
DiveSeen dive_of(std::int32_t fight, std::size_t index) {
  MobbleRig r(fight);
  // The dive picks its attack by the Mobble's family, so the fight number is written there too,
  // including 5, which has no attack.
  r.rig.mobble(index).family = static_cast<std::uint16_t>(fight);
  r.in_play(index, 3, 150);
  r.rig.fight.scene.at(r.slot(index)).pos = pt(0, -600, 300);
  r.rig.mobble(index).countdown = 0;
  DiveSeen seen;
  for (std::int32_t frame = 1; frame <= 200; ++frame) {
    r.commands().clear();
    r.step(index);
    // The sound marks the frame of the hit. The target is read on that same frame, before the
    // flight back can change it.
    if (has_cue(r.commands(), 31, 57)) {
      seen.hit_frame = frame;
      const std::optional<Slot> t = r.rig.fight.scene.at(r.slot(index)).target;
      if (t) seen.kind_on_target = r.rig.fight.scene.at(*t).affect_kind;
    }
    // Act 0 means the dive is over, but not on the first frame, when it may not have begun.
    if (r.rig.mobble_part(index).act == 0 && frame > 1) break;
  }
  // A finished dive must also reset its flight segment, or the next one would begin partway along.
  EXPECT_EQ(r.rig.mobble_part(index).act, 0);
  EXPECT_EQ(r.rig.mobble(index).flight_segment, 0);
  return seen;
}

TEST(ZenthraMobble, ADiveHitsWithItsFightsAttackAndComesBack) {
  for (std::int32_t fight : {1, 2, 3, 4}) {
    SCOPED_TRACE(fight);
    const DiveSeen seen = dive_of(fight, 0);
    EXPECT_GT(seen.hit_frame, 0);
    EXPECT_EQ(seen.kind_on_target, 1);
  }
  SCOPED_TRACE("fight 5: the sound alone");
  const DiveSeen seen = dive_of(5, 0);
  EXPECT_GT(seen.hit_frame, 0);
  EXPECT_NE(seen.kind_on_target, 1);
}

TEST(ZenthraMobble, MobbleThreeDivesFifteenFramesAfterMobbleZero) {
  // The two dives differ in the Mobble's index alone, so the 15 frames between their hits come
  // from it.
  EXPECT_EQ(dive_of(1, 3).hit_frame - dive_of(1, 0).hit_frame, 15);
}

TEST(ZenthraMobble, ADiveWithoutATargetEndsInsteadOfHolding) {
  MobbleRig r(1);
  r.in_play(0, 3, 150);
  r.step(0);
  r.rig.mobble_part(0).act = 3;
  r.rig.mobble_part(0).act_timer = 0;
  // With the three party members at 0 health the dive finds nobody to aim at. It must end within
  // three frames, as a Mobble stuck in its dive would never act again.
  for (Slot s = 0; s < 3; ++s) r.rig.fight.scene.at(s).hp = 0;
  std::int32_t frames = 0;
  while (r.rig.mobble_part(0).act == 3 && frames < 50) {
    r.step(0);
    ++frames;
  }
  EXPECT_EQ(r.rig.mobble_part(0).act, 0);
  EXPECT_LE(frames, 3);
}

TEST(ZenthraMobble, ARecalledMobbleDiesFadesAndHidesAtHome) {
  MobbleRig r(1);
  r.in_play(4, 1, 270);
  r.rig.with_parts([&](boss::LentPart& core, std::vector<boss::LentPart>& ms) {
    // The recall answers how many Mobbles it called back: one, as Mobble 4 is the only one in
    // play.
    EXPECT_EQ(zenthra::core::recall_mobbles(core, ms, r.rig.fight.ctx), 1);
  });
  EXPECT_EQ(r.rig.mobble_part(4).act, 14);
  // Drops what the recall itself sent. From here the commands are left to pile up over the whole
  // fade, so the codes and the missing sound are judged on all of it.
  r.commands().clear();
  std::vector<std::uint32_t> codes;
  std::int32_t frames = 0;
  while (r.rig.mobble_part(4).hold == 0 && frames < 100) {
    r.step(4);
    ++frames;
  }
  for (const Started& s : mobble_effects_of(r.commands())) {
    if (s.sub_kind == 5) codes.push_back(s.code);
  }
  EXPECT_EQ(codes, (std::vector<std::uint32_t>{12, 268}));
  // The recall made the sound for it.
  EXPECT_FALSE(has_cue(r.commands(), 194, 48));
  EXPECT_FALSE(r.rig.fight.scene.contains(r.slot(4)));
  EXPECT_EQ(r.rig.mobble(4).mode, zenthra::kHomeToo);
  // The set-up byte is up again, the opposite of a Mobble in play, and the position is back at the
  // origin.
  EXPECT_EQ(r.rig.mobble(4).setup_byte, 1);
  EXPECT_EQ(r.rig.fight.scene.at(r.slot(4)).pos, (ps2f::Vec4{0, 0, 0, ps2f::kOne}));
  // The first step on the recall's frame, twenty frames of fading at 0.05 (the last of
  // them finds the alpha out), and the reset.
  EXPECT_EQ(frames, 21);
}

}  // namespace
}  // namespace tovel::battle
