#include "parts_battle.h"

#include <fmt/format.h>

#include "battle_fnv.h"
#include "battle_kit.h"
#include "boss_parts_kit.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle::testkit {
namespace {

// A frame's hash over the parts' acting states, the words the run names, the camera, the
// slots and the transcript.
BossBattleHash hash_parts(const BossFight& fight, const std::vector<const BossPart*>& parts,
                          const std::vector<std::uint32_t>& words, const std::vector<std::string>& transcript) {
  BossBattleHash out;
  BattleFnv h;
  auto part = [&](BossBattlePart p) { out.parts[static_cast<std::size_t>(p)] = h.take(); };
  for (const BossPart* p : parts) {
    h.u32(p->speed), h.vec(p->rotation), h.u16(static_cast<std::uint16_t>(p->act)), h.i32(p->act_timer);
    h.u8(p->act_lock), h.u8(p->motion_ended), h.u8(p->hold), h.u8(p->shown), h.u8(p->defeated);
    h.u32(p->fade), h.u32(p->motion.frame), h.text(p->motion.name.value_or(""));
  }
  for (std::uint32_t w : words) h.u32(w);
  part(BossBattlePart::Bodies);
  for (const BossPart* p : parts) h.u32(static_cast<std::uint32_t>(p->pool.size()));
  part(BossBattlePart::Pools);
  {
    const auto context = fight.camera.borrow();
    h.u8(context->camera.selector);
    for (const CameraState& preset : context->camera.presets) h.vec(preset.eye), h.vec(preset.target);
  }
  part(BossBattlePart::Context);
  for (const Chara& c : fight.scene.slots) {
    h.vec(c.pos), h.vec(c.center), h.u16(c.state), h.u16(static_cast<std::uint16_t>(c.hp)), h.u16(c.event_mark);
    h.u16(c.affect_kind);
  }
  for (Slot s = 0; s < fight.scene.slot_count(); ++s) h.u8(fight.scene.contains(s) ? 1 : 0);
  part(BossBattlePart::Slots);
  for (const std::string& line : transcript) h.text(line);
  part(BossBattlePart::Transcript);
  return out;
}

void drain(BattleCtx& ctx, std::vector<std::string>& transcript) {
  for (const BattleCommand& c : ctx.commands) transcript.push_back("command " + battle::describe(c));
  for (const BattleNote& n : ctx.notes) transcript.push_back("note " + describe(n));
  ctx.commands.clear();
  ctx.notes.clear();
}

// --- Fight 1's core: the party strikes it while it can be hit and beats the Mobbles it
// meets; the recording fight withdraws and brings back the core after each exposure, as
// its scripted attacks will, and lets it appear again a second after each revival. ---
class CoreBattle {
 public:
  explicit CoreBattle(std::uint32_t seed) : rig_(1, &rand_) {
    for (std::uint32_t i = 0; i < seed; ++i) rand_.next_u32();
  }

  void step() {
    BattleCtx& ctx = rig_.fight.ctx;
    ++frame_;
    transcript_.clear();
    script();
    rig_.step();
    // The fight's frame plays the shown bodies' clips after their logic.
    for (Slot b = kBossSlot; b < kBossSlot + 6; ++b) {
      BossPart& p = rig_.fight.scene.at(b).foe()->boss->part;
      if (p.shown != 0) p.motion_ended = p.motion.step() ? 1 : 0;
    }
    zenthra::ZenthraCoreWords& s = rig_.state();
    if (s.mode != 0 || rig_.core_part().hold != 0) idle_since_ = frame_;
    drain(ctx, transcript_);
    transcript_.push_back(fmt::format(
        "core act {} step {} mode {} segment {} t {:08x} fade {:08x} cycle {} parity {} launches {} phase {} hp {} "
        "mark {} limit {} timer {} cause {} hold {}",
        rig_.core_part().act, rig_.core_part().act_step(), s.mode, s.segment, s.t, s.fade, s.cycle, s.parity,
        s.launches, s.launch_phase, rig_.fight.scene.at(kBossSlot).hp, s.hp_mark, s.damage_limit, s.exposure_timer,
        s.exposure_cause, rig_.core_part().hold));
    for (std::size_t i = 0; i < 5; ++i) {
      const zenthra::MobbleWords& m = rig_.mobble(i);
      transcript_.push_back(fmt::format("mobble {} act {} mode {} hold {} pass {} list {}", i, rig_.mobble_part(i).act,
                                        m.mode, rig_.mobble_part(i).hold, m.list_position, m.list_index));
    }
  }

  BossBattleHash hash() const {
    std::vector<const BossPart*> parts;
    for (Slot s = kBossSlot; s < kBossSlot + 6; ++s) parts.push_back(&rig_.fight.scene.at(s).foe()->boss->part);
    return hash_parts(rig_.fight, parts, {}, transcript_);
  }
  const std::vector<std::string>& transcript() const { return transcript_; }

 private:
  void script() {
    BattleCtx& ctx = rig_.fight.ctx;
    zenthra::ZenthraCoreWords& s = rig_.state();
    Chara& core = rig_.fight.scene.at(kBossSlot);
    // A second after its revival the fight lets the core appear.
    if (rig_.core_part().hold != 0 && ++held_ >= 60) {
      rig_.core_part().hold = 0;
      held_ = 0;
    }
    // Back from an exposure, withdrawn: the fight's attack takes it away and brings it back.
    if (s.mode == 0 && core.state == 1 && frame_ - idle_since_ > 20 && rig_.core_part().act == 0) {
      rig_.with_parts([&](boss::LentPart& c, std::vector<boss::LentPart>& ms) {
        if (zenthra::core::all_idle(c, ms)) zenthra::set_part_mode(c, ms, ctx, 8);
      });
    }
    if (s.mode == 6 && ++hidden_ >= 30) {
      hidden_ = 0;
      rig_.with_parts([&](boss::LentPart& c, std::vector<boss::LentPart>& ms) { zenthra::set_part_mode(c, ms, ctx, 7); });
    }
    // The party's blows land while the core can be hit.
    if (frame_ % 20 == 0 && rig_.fight.scene.contains(kBossSlot) && core.state == 0) {
      core.affect_kind = 1;
      core.affect_amount = 150;
      core.affect_skill = 1;
      core.cause = Slot{0};
      ctx.current = kBossSlot;
      systems::run_hit_list(*core.foe()->boss, ctx);
      core.affect_kind = 0;
    }
    // And a Mobble out in the field falls now and then, to a blow as large as its health.
    if (frame_ % 45 == 0) {
      for (std::size_t i = 0; i < 5; ++i) {
        const Slot m = kBossSlot + 1 + i;
        Chara& mob = rig_.fight.scene.at(m);
        if (!rig_.fight.scene.contains(m) || mob.hp <= 0 || mob.foe() == nullptr || !mob.foe()->boss) continue;
        mob.affect_kind = 1;
        mob.affect_amount = mob.hp;
        mob.affect_skill = 1;
        mob.cause = Slot{0};
        ctx.current = m;
        systems::run_hit_list(*mob.foe()->boss, ctx);
        rig_.fight.scene.at(m).affect_kind = 0;
        ctx.current = kBossSlot;
        break;
      }
    }
  }

  Mt19937 rand_;
  CoreRig rig_;
  std::vector<std::string> transcript_;
  std::uint32_t frame_ = 0, idle_since_ = 0, held_ = 0, hidden_ = 0;
};

// --- Twelve leaves on a recording Tessik: armed together, one marked and unmarked, one
// exploded on order, two beaten by the party, the rest bursting on Tessik, who retires
// them and arms the next round. ---
class LeafBattle {
 public:
  explicit LeafBattle(std::uint32_t seed) : rig_(12), seed_(seed) {}

  void step() {
    BattleCtx& ctx = rig_.fight.ctx;
    ++frame_;
    transcript_.clear();
    const std::uint32_t round = (frame_ - 1) % 600;
    if (round == 0) {
      for (std::size_t i = 0; i < 12; ++i) rig_.order(i, 24);
    }
    if (round == 80) rig_.order(7, 29);
    if (round == 200) rig_.order(7, 30);
    if (round == 150) rig_.order((5 + seed_) % 12, 26);
    // The party beats two leaves during their fuses.
    if (round >= 100 && round < 400 && round % 10 == 0) {
      for (const std::size_t i : {std::size_t{2}, std::size_t{10}}) {
        Chara& c = rig_.leaf_chara(i);
        if (!rig_.fight.scene.contains(rig_.leaves.entries[i].slot)) continue;
        c.affect_kind = 1;
        c.affect_amount = 90;
        ctx.current = rig_.leaves.entries[i].slot;
        BossSystems none;
        tessik::leaf::take_hit(rig_.state(i), 9, rig_.leaf_part(i), none, ctx);
        c.affect_kind = 0;
      }
    }
    for (std::size_t i = 0; i < 12; ++i) rig_.step_leaf(i);
    // Tessik's act 27 retires the leaves that burst on it, then it stands again.
    if (rig_.tessik.act == 27) {
      for (std::size_t i = 0; i < 12; ++i) {
        if (rig_.state(i).burst != 0 && rig_.leaf_part(i).act == 22) rig_.order(i, 27);
      }
      if (++act_frames_ >= 40) {
        rig_.tessik.set_act(ctx, 0, 1, true);
        act_frames_ = 0;
      }
    }
    if (rig_.tessik.act == 28 && ++act_frames_ >= 40) {
      rig_.tessik.set_act(ctx, 0, 1, true);
      act_frames_ = 0;
    }
    drain(ctx, transcript_);
    for (const std::string& c : rig_.owner.calls) transcript_.push_back("tessik " + c);
    rig_.owner.calls.clear();
    const tessik::LeafBossWords& w = rig_.owner.words();
    transcript_.push_back(fmt::format("tessik act {} missed {} struck {} landed {} height {:08x}", rig_.tessik.act,
                                      w.missed, w.order_leaves, w.leaves_landed,
                                      static_cast<std::uint32_t>(w.rest_height)));
  }

  BossBattleHash hash() const {
    std::vector<const BossPart*> parts{&rig_.tessik};
    std::vector<std::uint32_t> words;
    for (const boss::LentPart& l : rig_.leaves.entries) {
      parts.push_back(&l.body->part);
      const tessik::LeafWords& s = tessik::leaf_of(const_cast<boss::LentPart&>(l));
      for (std::uint32_t v : {static_cast<std::uint32_t>(s.fuse), s.glow, s.glow_floor, s.scale,
                              static_cast<std::uint32_t>(s.blink_period), static_cast<std::uint32_t>(s.burst),
                              static_cast<std::uint32_t>(s.armed), s.glow_alpha, s.fade, s.burst_values.ramps[1].value,
                              std::uint32_t{s.lit}, std::uint32_t{s.marked}}) {
        words.push_back(v);
      }
    }
    return hash_parts(rig_.fight, parts, words, transcript_);
  }
  const std::vector<std::string>& transcript() const { return transcript_; }

 private:
  LeafRig rig_;
  std::uint32_t seed_;
  std::vector<std::string> transcript_;
  std::uint32_t frame_ = 0, act_frames_ = 0;
};

// --- Duskel and his brothers take 40 relayed hits: blows on and off their guard, a
// recovery, the drain and a message each brother asks for; at four of the hits they ask
// together for their joint spell, whose skill the random source picks. ---
class BrotherBattle {
 public:
  explicit BrotherBattle(std::uint32_t seed) : rig_(10000, &rand_) {
    for (std::uint32_t i = 0; i < seed; ++i) rand_.next_u32();
    rig_.fight.combat.duskel_tornade_skills = {161, 162, 163, 164};
    rig_.fight.scene.at(kBossSlot).target = Slot{0};
  }

  void step() {
    ++frame_;
    transcript_.clear();
    if (frame_ % 15 == 0 && hits_ < 40) {
      const std::size_t sender = hits_ % 2;
      ++hits_;
      rig_.duskel.tough = hits_ < 20 ? 1 : 0;
      if (hits_ == 10) rig_.fight.scene.at(kBossSlot).foe()->shared.write().protect = 60;
      const std::uint16_t kind = hits_ % 9 == 0 ? 7 : hits_ == 25 ? 13 : 1;
      rig_.hit_brother(sender, kind, static_cast<std::int16_t>(kind == 7 ? 400 : 180 + 20 * (hits_ % 5)));
      rig_.deliver(sender, 0);
      rig_.hit_brother(sender, 0, 0);
      // Each brother asks for the regroup in turn; it comes once both have.
      rig_.brothers.entries[sender].state.raised[4] = 1;
      rig_.deliver(sender, 5);
      if (hits_ % 10 == 3) {
        for (duskel::Brother& b : rig_.brothers.entries) b.state.raised[6] = 1;
        rig_.deliver(sender, 7);
      }
    }
    drain(rig_.fight.ctx, transcript_);
    for (const std::string& c : rig_.owner.calls) transcript_.push_back("duskel " + c);
    rig_.owner.calls.clear();
    const auto hp = rig_.hps();
    transcript_.push_back(fmt::format("hp {} {} {} phase {} act {}", hp[0], hp[1], hp[2], rig_.brothers.second_phase,
                                      rig_.duskel.act));
  }

  BossBattleHash hash() const {
    std::vector<const BossPart*> parts{&rig_.duskel};
    std::vector<std::uint32_t> words{static_cast<std::uint32_t>(rig_.brothers.second_phase)};
    for (const duskel::Brother& b : rig_.brothers.entries) {
      parts.push_back(&b.body.part);
      for (std::uint8_t f : b.state.raised) words.push_back(f);
    }
    return hash_parts(rig_.fight, parts, words, transcript_);
  }
  const std::vector<std::string>& transcript() const { return transcript_; }

 private:
  Mt19937 rand_;
  BrotherRig rig_;
  std::vector<std::string> transcript_;
  std::uint32_t frame_ = 0, hits_ = 0;
};

}  // namespace

std::optional<std::vector<BossBattleFrame>> run_parts_scenario(std::string_view name, std::uint32_t frames,
                                                               std::uint32_t seed) {
  if (name == "zenthra-core") {
    CoreBattle battle(seed);
    return run_frames(battle, frames);
  }
  if (name == "tessik-leaves") {
    LeafBattle battle(seed);
    return run_frames(battle, frames);
  }
  if (name == "duskel-messages") {
    BrotherBattle battle(seed);
    return run_frames(battle, frames);
  }
  return std::nullopt;
}

}  // namespace tovel::battle::testkit
