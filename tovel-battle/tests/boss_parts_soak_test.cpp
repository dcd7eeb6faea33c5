// Soaks of the later fights' parts over random combat groups: no list content hangs the
// core's scheduler or a leaf, and every act they enter is left within 600 frames.
#include <gtest/gtest.h>

#include "support/boss_parts_kit.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle {
namespace {

using testkit::kBossSlot;

combat_types::Mobbles random_passes(Mt19937& r) {
  // Up to three passes of up to six entries valued 0 to 5. Empty lists and empty passes are both
  // possible, and they are the likeliest to make a scheduler loop without progress.
  combat_types::Mobbles passes(r.next_u32() % 4);
  for (auto& pass : passes) {
    pass.resize(r.next_u32() % 7);
    for (auto& e : pass) e = static_cast<std::int16_t>(r.next_u32() % 6);
  }
  return passes;
}

// Frames each body has been in its current act, reset when the act changes.
struct ActWatch {
  std::int16_t act = 0;
  std::uint32_t frames = 0;
  // A change of act or a rest sets the count back, and the current frame then counts as 1. The
  // assert returns from this function alone, so callers have to check HasFatalFailure themselves.
  void see(std::int16_t now, bool resting) {
    if (now != act || resting) {
      act = now;
      frames = 0;
    }
    ASSERT_LT(++frames, 600u) << "act " << act << " held 600 frames";
  }
};

TEST(BossPartsSoak, TheCoreLeavesEveryActOverRandomMobbleLists) {
  Mt19937 lists;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    Mt19937 rand;
    // Each round starts its generator a few draws further on, so rounds do not replay the same
    // choices. The list generator lives outside the loop and just runs on.
    for (int n = 0; n < round; ++n) rand.next_u32();
    const std::int32_t fight = 1 + round % 4;
    testkit::CoreRig rig(fight, &rand);
    Combat& c = rig.fight.combat;
    // Round 0 always has an empty first list, so that case does not depend on the draws.
    c.zenthra_mobble_lists = round == 0 ? combat_types::Mobbles{} : random_passes(lists);
    c.zenthra_mobble_lists_2.resize(lists.next_u32() % 3);
    for (auto& l : c.zenthra_mobble_lists_2) l = random_passes(lists);
    c.zenthra_mobble_lists_3.clear();
    c.zenthra_mobble_lists_4.resize(lists.next_u32() % 3);
    for (auto& l : c.zenthra_mobble_lists_4) l = random_passes(lists);
    std::array<ActWatch, 6> watch{};
    std::uint32_t held = 0, hidden = 0;
    for (std::uint32_t frame = 1; frame <= 3000; ++frame) {
      BattleCtx& ctx = rig.fight.ctx;
      Chara& core = rig.fight.scene.at(kBossSlot);
      // The rig releases a held core after 60 held frames. The chained assignment clears both the
      // hold and the counter.
      if (rig.core_part().hold != 0 && ++held >= 60) rig.core_part().hold = held = 0;
      // An idle core in mode 0 is pushed into mode 8, but not before every part is idle, so no
      // part is switched in the middle of an act.
      if (rig.state().mode == 0 && core.state == 1 && rig.core_part().act == 0) {
        rig.with_parts([&](boss::LentPart& k, std::vector<boss::LentPart>& ms) {
          if (zenthra::core::all_idle(k, ms)) zenthra::set_part_mode(k, ms, ctx, 8);
        });
      }
      // Mode 6 is left by hand after 30 frames, as the loop has to supply the order that ends it.
      if (rig.state().mode == 6 && ++hidden >= 30) {
        hidden = 0;
        rig.with_parts([&](boss::LentPart& k, std::vector<boss::LentPart>& ms) { zenthra::set_part_mode(k, ms, ctx, 7); });
      }
      // The interval of 13 to 32 frames is drawn anew on every frame, before the other conditions
      // are looked at, so the list generator advances equally whether or not a hit lands.
      if (frame % (13 + lists.next_u32() % 20) == 0 && rig.fight.scene.contains(kBossSlot) && core.state == 0) {
        core.affect_kind = 1;
        core.affect_amount = static_cast<std::int16_t>(50 + lists.next_u32() % 300);
        core.affect_skill = 1;
        // The hit list works on the current slot, so that must name the boss before the call. The
        // affect kind is cleared afterwards, or the same hit would still be pending on the next
        // frame.
        ctx.current = kBossSlot;
        systems::run_hit_list(*core.foe()->boss, ctx);
        core.affect_kind = 0;
      }
      rig.step();
      for (Slot b = kBossSlot; b < kBossSlot + 6; ++b) {
        BossPart& p = rig.fight.scene.at(b).foe()->boss->part;
        // Clips move after the rig's step, so an act sees motion_ended one frame later. Hidden
        // bodies keep their old flag.
        if (p.shown != 0) p.motion_ended = p.motion.step() ? 1 : 0;
      }
      // Nothing draws these commands, and over 3000 frames they would pile up.
      ctx.commands.clear();
      ctx.notes.clear();
      // Flight is act 0; a held body rests.
      for (std::size_t i = 0; i < 6; ++i) {
        // Watch 0 is the core and watches 1 to 5 are the mobbles, whose own numbering starts at 0.
        const BossPart& p = i == 0 ? rig.core_part() : rig.mobble_part(i - 1);
        watch[i].see(p.act, p.act == 0 || p.hold != 0);
        if (HasFatalFailure()) return;
      }
      // The exposure ends too.
      ASSERT_TRUE(rig.state().mode != 4 || watch[0].frames < 600);
    }
  }
}

TEST(BossPartsSoak, LeavesLeaveEveryActUnderRandomOrders) {
  Mt19937 r;
  testkit::LeafRig rig(12);
  std::array<ActWatch, 12> watch{};
  for (std::uint32_t frame = 1; frame <= 4000; ++frame) {
    if (frame % 7 == 0) {
      const std::size_t i = r.next_u32() % 12;
      // Orders run from 23 to 31 and may come in the middle of an act, which is the point of the
      // test.
      rig.order(i, static_cast<std::int32_t>(23 + r.next_u32() % 9));
      // A new order starts the leaf's timetable again.
      watch[i].frames = 0;
    }
    if (frame % 11 == 0) {
      const std::size_t i = r.next_u32() % 12;
      // A leaf outside the scene's lists cannot be hit, so the blow is skipped, though its draw
      // has been used.
      if (rig.fight.scene.contains(rig.leaves.entries[i].slot)) {
        Chara& c = rig.leaf_chara(i);
        c.affect_kind = static_cast<std::uint16_t>(1 + r.next_u32() % 3);
        c.affect_amount = static_cast<std::int16_t>(r.next_u32() % 500);
        rig.fight.ctx.current = rig.leaves.entries[i].slot;
        // The hit function wants the body's other systems too, and an empty set stands in for
        // them.
        BossSystems none;
        tessik::leaf::take_hit(rig.state(i), 9, rig.leaf_part(i), none, rig.fight.ctx);
        c.affect_kind = 0;
      }
    }
    for (std::size_t i = 0; i < 12; ++i) rig.step_leaf(i);
    // Tessik retires the leaves that burst on it, as its act 27 does.
    for (std::size_t i = 0; i < 12; ++i) {
      // This comes after all twelve leaves have stepped, so no leaf is retired while others still
      // have to move in that frame. A leaf that is still held waits for a later frame.
      if (rig.state(i).burst != 0 && rig.leaf_part(i).act == 22 && rig.leaf_part(i).hold == 0) rig.order(i, 27);
    }
    // Tessik is put back to act 0 at once, so a burst in one frame does not leave it in act 27 or
    // 28 for the leaves of the next.
    if (rig.tessik.act == 27 || rig.tessik.act == 28) rig.tessik.set_act(rig.fight.ctx, 0, 1, true);
    rig.fight.ctx.commands.clear();
    rig.fight.ctx.notes.clear();
    for (std::size_t i = 0; i < 12; ++i) {
      const BossPart& p = rig.leaf_part(i);
      watch[i].see(p.act, p.act == 0 || p.hold != 0);
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace tovel::battle
