/*
 * Runs a boss fight from a fixed script and writes down what each frame produced, so that whole
 * runs can be compared by transcript and hash. The constructor fills the tables, sets up the boss
 * and finds the brothers' slots; each step then runs the script, the boss's second and first
 * lists, and last the transcript. Hits and lists share one context, whose commands and notes are
 * gathered and cleared at the end of the step.
 */
#include "duskel_battle.h"

#include <fmt/format.h>

#include "battle_kit.h"
#include "damage_kit.h"
#include "tovel/battle/boss/duskel.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/param.h"
#include "tovel/data/combat_tables.h"

namespace tovel::battle::testkit {
namespace {

// Every code of his: Hask, the wave, both grabs, the charge, the dash, the wander,
// circling, the brothers' skill and spells, the Tornade and the party skill, with waits.
Combat duskel_battle_lists() {
  Combat c;
  c.duskel_normal = {15, 2, 20, 5, 1, 2, 20, 16, 2, 20, 18, 2, 20, 4, 2, 20, 6, 800, 7, 3, 2, 20, 10, 0, 2, 20,
                     19, 2, 20, 17, 2, 20, 9, -1, 161, 11, 162, 2, 20, -1};
  c.duskel_super = {17, 2, 20, 1, 2, 20, 19, 2, 20, 10, 0, 2, 20, -1};
  c.duskel_epitaph = {1, 2, 20, 7, 2, 20, 3, 2, 20, -1};
  c.duskel_skills = {157, 158, 159, 160};
  c.duskel_magic_skills = {161, 162, 163, 164};
  c.duskel_tornade_skills = {165, 166, 167, 168};
  // The names need not differ by act, since the lookup installed by the constructor ignores them
  // and gives every clip the same length.
  for (int i = 0; i < 23; ++i) {
    c.duskel_anims.emplace_back("ANM_ex51act");
    c.duskel_brother_anims.emplace_back("ANM_ex51act");
    c.duskel_brother2_anims.emplace_back("ANM_ex52act");
  }
  return c;
}

constexpr std::uint32_t kDuskelStrikeEvery = 41;
// The gauge frame is exact, while the drain frame is only the earliest: the drain is tried on each
// frame from there until the boss and the first brother allow it.
constexpr std::uint32_t kDuskelGaugeFrame = 1100, kDuskelDrainFrame = 1900;
constexpr std::uint32_t kDuskelSkillFrames = 60;

}  // namespace

DuskelBattle::DuskelBattle(std::uint32_t seed) {
  for (std::uint32_t i = 0; i < seed; ++i) rand.next_u32();
  BattleCtx& ctx = fight.ctx;
  fight.combat = duskel_battle_lists();
  // Rows to the brothers' 40 and 41; row 4's protect maximum sets the half-gauge switch.
  fight.tables.bosses.clear();
  // The bound is inclusive because the second brother's own row must exist: a last row of 41 makes
  // 42 rows.
  for (std::size_t i = 0; i <= duskel::kBrotherRows[1]; ++i) {
    FoeRow row = fighter_row(0x80);
    row.protect_max = 100;
    row.max_hp = 10000;
    fight.tables.bosses.push_back(row);
  }
  ctx.rand = &rand;
  // Long enough for Hask to come (his fade starts at frame 80 of the clip).
  ctx.anim_lookup = [](std::string_view) { return AnimInfo{120, 0}; };
  ctx.current = kBossSlot;
  fight.boss().hp = fight.boss().max_hp = 10000;
  Boss body = boss_def(4)->set_up(ctx, {pt(0.0f, 500.0f), pt(0.0f, 0.0f), {0, 0, 0, ps2f::kOne}, pt(0.0f, 0.0f)});
  body.begin_frame(ctx);
  // The brothers' slots are known only from the state that the set-up left in system 4, so they
  // are copied out here for the script, the transcript and the hash.
  for (auto& [k, s] : body.systems) {
    if (const auto* held = k == 4 ? dynamic_cast<duskel::BrothersState*>(s.owned.get()) : nullptr) {
      brothers_ = held->brothers.slots;
    }
  }
  for (std::size_t i = 0; i < 2; ++i) {
    Chara& b = fight.scene.at(brothers_[i]);
    b.hp = b.max_hp = 10000;
    b.head().id = static_cast<std::uint32_t>(duskel::kBrotherRows[i]);
  }
  // body() reads through this box, so it may be used only from here on.
  fight.boss().foe()->boss.emplace(std::move(body));
  transcript_.clear();
  ctx.commands.clear();
}

// Puts a hit on a brother and runs his hit list at once. The brother must hold a body, which
// script checks first. The kind is cleared afterwards so the same hit is not taken twice, while
// ctx.current stays on the brother until step sets it back.
void DuskelBattle::land(std::size_t i, std::uint16_t kind, std::int16_t amount) {
  const Slot slot = brothers_[i];
  Chara& b = fight.scene.at(slot);
  b.affect_kind = kind;
  b.affect_amount = amount;
  b.cause = Slot{0};
  fight.ctx.current = slot;
  systems::run_hit_list(*b.foe()->boss, fight.ctx);
  fight.scene.at(slot).affect_kind = 0;
  ++hits_;
  // The flinch and the drain change last less than a frame; they count as reached here.
  acts_.insert(body().part.act);
}

// Lands at most one hit a frame: the drain and the finishing hit both return before the ordinary
// blows.
void DuskelBattle::script() {
  const BossPart& part = body().part;
  if (frame_ == kDuskelGaugeFrame) {
    // 60 of a maximum of 100 lies past the half at which the switch sits.
    for (const Slot s : {kBossSlot, brothers_[0], brothers_[1]}) fight.scene.shared_param_write(s)->protect = 60;
  }
  const auto hittable = [&](std::size_t i) {
    const Chara& b = fight.scene.at(brothers_[i]);
    return fight.scene.contains(brothers_[i]) && b.state == 0 && b.foe() != nullptr && b.foe()->boss;
  };
  // Zero can stand for "not drained yet" because step raises frame_ before calling this, so the
  // first frame is 1.
  if (frame_ >= kDuskelDrainFrame && drained_at_ == 0 && part.act_lock != 2 && part.defeated == 0 && hittable(0)) {
    land(0, 13, 0);
    drained_at_ = frame_;
    return;
  }
  // Tried on one frame only: a drain on 1900 puts it on 1901.
  if (drained_at_ != 0 && frame_ == drained_at_ + 1 && hittable(1)) {
    land(1, 21, 0);
    return;
  }
  // Blows land now and then, and whenever he stands unlocked, so that he flinches both ways.
  if (frame_ % kDuskelStrikeEvery != 0 && (part.act_lock != 0 || flinches_ >= 2)) return;
  // Even hit counts strike the first brother and odd ones the second; the drain counts too. If the
  // chosen brother cannot be hit, the blow is dropped and the count stays, so the next try picks
  // him again.
  const std::size_t i = hits_ % 2;
  if (!hittable(i)) return;
  const std::int16_t before = body().part.act;
  land(i, 1, drained_at_ != 0 ? 700 : 900);
  // Only a change into act 1 or 2 counts as a flinch; a blow that leaves him in the act he was in
  // does not.
  if (body().part.act != before && (body().part.act == 1 || body().part.act == 2)) {
    ++fight.situation.reaction_word;
    ++flinches_;
  }
}

void DuskelBattle::step() {
  BattleCtx& ctx = fight.ctx;
  ++frame_;
  script();
  Chara& self = fight.boss();
  // A skill is left running for 60 steps and cleared on the next, when the counter reaches 61. The
  // line below then resets the counter for the next skill.
  if (self.skill != 0 && ++skill_frames_ > kDuskelSkillFrames) self.skill = 0;
  if (self.skill == 0) skill_frames_ = 0;
  // The body is out of its record while its lists run, so body() must not be called until it is
  // moved back.
  Box<Boss> taken = std::move(fight.boss().foe()->boss);
  ctx.current = kBossSlot;
  systems::run_second_list(*taken, ctx);
  std::vector<std::string> lines;
  // Taken between the two lists, so these lines come first and hold nothing that the first list
  // adds this frame.
  for (const cmd::Instruction& i : taken->take_instructions()) {
    lines.push_back(fmt::format("instruction {}", battle::describe(BattleCommand{i})));
  }
  systems::run_first_list(*taken, ctx);
  taken->begin_frame(ctx);
  acts_.insert(taken->part.act);
  fight.boss().foe()->boss = std::move(taken);
  for (const Slot s : brothers_) {
    if (const FoeRecord* f = fight.scene.at(s).foe(); f != nullptr && f->boss) brother_acts_.insert(f->boss->part.act);
  }
  // These include commands queued by the script's hits earlier in this step.
  for (const BattleCommand& c : ctx.commands) lines.push_back("command " + battle::describe(c));
  for (const BattleNote& n : ctx.notes) lines.push_back("note " + describe(n));
  std::string shared = "shared";
  for (const Slot s : {kBossSlot, brothers_[0], brothers_[1]}) {
    const FoeStats* stats = fight.scene.shared_param(s);
    shared += fmt::format(" #{} hp={} protect={}", s, fight.scene.at(s).hp, stats != nullptr ? stats->protect : 0);
  }
  lines.push_back(fmt::format("duskel act={} step={} list={} {}", body().part.act, body().part.act_step(),
                              body().part.pattern_set, shared));
  ctx.commands.clear();
  ctx.notes.clear();
  transcript_ = std::move(lines);
}

BossBattleHash DuskelBattle::hash() const {
  const Slot bodies[] = {kBossSlot, brothers_[0], brothers_[1]};
  return hash_bodies(fight, bodies, transcript_);
}

std::optional<std::vector<BossBattleFrame>> run_duskel_scenario(std::string_view name, std::uint32_t frames,
                                                                std::uint32_t seed) {
  if (name != "duskel") return std::nullopt;
  DuskelBattle battle(seed);
  return run_frames(battle, frames);
}

}  // namespace tovel::battle::testkit
