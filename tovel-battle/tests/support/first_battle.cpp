#include "first_battle.h"

#include <bit>
#include <cstring>
#include <string>

#include <fmt/format.h>

#include "battle_kit.h"
#include "damage_kit.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/boss/ulvareth/first.h"

namespace tovel::battle::testkit {
namespace {

// Hop, wait, throw, wait, walk, the staged attack, throw again and wait.
const std::vector<std::int32_t> kFirstBattleList{1, 2, 30, 15, 0, 2, 40, 3, 14, 15, 0, 2, 30, -1};
constexpr std::uint32_t kFirstStrikeEvery = 29, kSeedStrikeEvery = 37;
constexpr std::int16_t kFirstHealth = 1500, kFirstBlow = 60, kSeedBlow = 25;
constexpr std::size_t kFirstSeedRowAt = 44;
// The second form's lists: waits, then from half its value shorter ones; its value is
// small enough that the blows take it through half and a fifth to its barrier.
const std::vector<std::int32_t> kSecondBattleNormal{2, 30, -1}, kSecondBattleSuper{2, 20, -1};
constexpr std::int16_t kSecondHealth = 3000;
// The second form's own run: the wave, the charge, skill 244, the stardust and the walk,
// then from half its value skill 157 on every member, the images, the roots and the wave.
const std::vector<std::int32_t> kSecondRunNormal{1, 2, 20, 6, 300, 14, 2, 20, 15, 2, 20, 3, 2, 20, -1};
const std::vector<std::int32_t> kSecondRunSuper{17, 2, 20, 16, 2, 20, 18, 2, 20, 1, 2, 20, -1};
constexpr std::int16_t kSecondRunHealth = 3000, kSecondRunBlow = 200;
constexpr std::int16_t kDanceAct = 20;

void first_reach(SkillRow& row, float reach) {
  const auto r = std::bit_cast<std::uint32_t>(reach);
  std::memcpy(row.block.data() + 4, &r, 4);
}

}  // namespace

FirstBattle::FirstBattle(std::uint32_t seed, FirstRun run) : run_(run) {
  for (std::uint32_t i = 0; i < seed; ++i) rand.next_u32();
  // The second source runs apart from the first: the seeds' spins differ from its draws.
  for (std::uint32_t i = 0; i < 1000 + seed; ++i) second.next_u32();
  BattleCtx& ctx = fight.ctx;
  fight.combat = first_lists(kFirstBattleList);
  const bool own_run = run == FirstRun::second;
  fight.combat.ulvareth_b_normal = own_run ? kSecondRunNormal : kSecondBattleNormal;
  fight.combat.ulvareth_b_super = own_run ? kSecondRunSuper : kSecondBattleSuper;
  static const std::vector<std::string> kSecondBattleClips = [] {
    std::vector<std::string> v;
    for (int i = 0; i < 25; ++i) v.push_back("ANM_ex8b_" + std::to_string(i));
    return v;
  }();
  for (const std::string& clip : kSecondBattleClips) fight.combat.ulvareth_b_anims.emplace_back(clip);
  fight.combat.ulvareth_dmg_barrier.emplace_back("ANM_ex8bria");
  while (fight.tables.bosses.size() <= 48) fight.tables.bosses.push_back(fighter_row(0x80));
  while (fight.tables.bosses.size() <= kFirstSeedRowAt) fight.tables.bosses.push_back(fighter_row(0x80));
  fight.tables.bosses[kFirstSeedRowAt].max_hp = 40;
  if (fight.tables.skills.size() < 253) fight.tables.skills.resize(253);
  first_reach(fight.tables.skills[27], 400.0f);
  first_reach(fight.tables.skills[31], 600.0f);
  // A hole off to one side swallows the seeds thrown that way.
  ground.hole_centre = pt(-1500.0f, 0.0f);
  ground.hole_half = 400.0f;
  ctx.world = &ground;
  ctx.rand = &rand;
  ctx.second_rand = &second;
  ctx.anim_lookup = [](std::string_view) { return AnimInfo{90, 0}; };
  // The second form's own run plays its shock wave's clips to their strike and past it.
  if (own_run) {
    ctx.anim_lookup = [](std::string_view clip) {
      return clip == "ANM_ex8act3" || clip == "ANM_xx11wave" ? AnimInfo{120, 0} : AnimInfo{90, 0};
    };
  }
  ctx.current = kBossSlot;
  Boss body = ulvareth::first::set_up(ctx, pt(0.0f, 500.0f), {0, 0, 0, ps2f::kOne}, pt(0.0f, 0.0f));
  fight.boss().hp = fight.boss().max_hp = kFirstHealth;
  body.begin_frame(ctx);
  fight.boss().foe()->boss.emplace(std::move(body));
  if (auto own = systems::take_kind(this->body().systems, ulvareth::first::kFirstKind)) {
    if (auto* form = dynamic_cast<ulvareth::first::FirstForm*>(own->state)) {
      seed_slots_.assign(form->seed_slots.begin(), form->seed_slots.end());
    }
  }
  ctx.commands.clear();
}

void FirstBattle::script() {
  BattleCtx& ctx = fight.ctx;
  // The player's slot comes once the defeat has begun.
  if (body().part.act == 14 && !ctx.player) ctx.player = Slot{0};
  Chara& b = fight.boss();
  if (!second_valued_ && body().def == &second_form_def()) {
    second_valued_ = true;
    b.hp = b.max_hp = run_ == FirstRun::second ? kSecondRunHealth : kSecondHealth;
  }
  // No list code names the dance: once the second form idles after its first attack, the
  // run sets it.
  if (run_ == FirstRun::second && !danced_ && second_valued_ && second_acts_.contains(3) && body().part.act == 0) {
    danced_ = true;
    ctx.current = kBossSlot;
    body().part.set_act(ctx, kDanceAct, 3, true);
  }
  if (frame_ % kFirstStrikeEvery == 0 && fight.scene.contains(kBossSlot) && b.state == 0) {
    b.affect_kind = 1;
    b.affect_amount = run_ == FirstRun::second && second_valued_ ? kSecondRunBlow : kFirstBlow;
    b.cause = Slot{frame_ / kFirstStrikeEvery % 3};
    ctx.current = kBossSlot;
    systems::run_hit_list(body(), ctx);
    b.affect_kind = 0;
  }
  // Now and then a member strikes the first rooted seed.
  if (frame_ % kSeedStrikeEvery != 0) return;
  for (const Slot s : seed_slots_) {
    Chara& c = fight.scene.at(s);
    FoeRecord* foe = c.foe();
    if (foe == nullptr || !foe->boss || !fight.scene.contains(s) || c.state != 0) continue;
    c.affect_kind = 1;
    c.affect_amount = kSeedBlow;
    c.cause = Slot{1};
    ctx.current = s;
    systems::run_hit_list(*foe->boss, ctx);
    fight.scene.at(s).affect_kind = 0;
    break;
  }
  ctx.current = kBossSlot;
}

void FirstBattle::step() {
  BattleCtx& ctx = fight.ctx;
  ++frame_;
  script();
  Box<Boss> taken = std::move(fight.boss().foe()->boss);
  ctx.current = kBossSlot;
  systems::run_second_list(*taken, ctx);
  std::vector<std::string> lines;
  for (const cmd::Instruction& i : taken->take_instructions()) {
    lines.push_back(fmt::format("instruction {}", battle::describe(BattleCommand{i})));
  }
  systems::run_first_list(*taken, ctx);
  const BossDef* before = taken->def;
  systems::change_form(*taken, ctx);
  if (taken->def != before) {
    changed_ = true;
    lines.push_back("form changed");
  }
  taken->begin_frame(ctx);
  acts_.insert(taken->part.act);
  // The second form's own run lists each act the first time the form reaches it.
  if (run_ == FirstRun::second && second_valued_ && second_acts_.insert(taken->part.act).second) {
    lines.push_back(fmt::format("second form's act {} reached", taken->part.act));
  }
  fight.boss().foe()->boss = std::move(taken);
  std::size_t out = 0;
  for (const Slot s : seed_slots_) {
    const FoeRecord* foe = fight.scene.at(s).foe();
    out += foe != nullptr && foe->boss && foe->boss->part.hold == 0 ? 1 : 0;
  }
  most_out_ = std::max(most_out_, out);
  for (const BattleCommand& c : ctx.commands) lines.push_back("command " + battle::describe(c));
  for (const BattleNote& n : ctx.notes) lines.push_back("note " + describe(n));
  ctx.commands.clear();
  ctx.notes.clear();
  transcript_ = std::move(lines);
}

BossBattleHash FirstBattle::hash() const {
  // The seeds' bodies leave with the form change; the slots that still hold one count.
  std::vector<Slot> bodies{kBossSlot};
  for (const Slot s : seed_slots_) {
    const FoeRecord* foe = fight.scene.at(s).foe();
    if (foe != nullptr && foe->boss) bodies.push_back(s);
  }
  return hash_bodies(fight, bodies, transcript_);
}

std::optional<std::vector<BossBattleFrame>> run_first_scenario(std::string_view name, std::uint32_t frames,
                                                               std::uint32_t seed) {
  if (name != "ulvareth-first" && name != "ulvareth-second") return std::nullopt;
  FirstBattle battle(seed, name == "ulvareth-second" ? FirstRun::second : FirstRun::first);
  return run_frames(battle, frames);
}

}  // namespace tovel::battle::testkit
