#include "third_battle.h"

#include <fmt/format.h>

#include "battle_kit.h"
#include "damage_kit.h"
#include "tovel/battle/boss/systems.h"

namespace tovel::battle::testkit {
namespace {

// The first list revives the great eyes, fires the volley, captures, summons one of the
// great eyes (in the fight by then, their entrances over), waits for them and waves; the
// second plunges, revives the eyes it took and goes on with the volley, a summon, the wave
// and the circling.
// The small eyes have clips of their own for the acts they play, so that they flash.
Combat battle_lists() {
  Combat c = third_lists({17, 2, 30, 14, 2, 30, 15, 2, 30, 18, -1, 2, 30, 2, -3, 1, 2, 30, -1},
                         {16, 2, 30, 17, 2, 30, 14, 2, 30, 18, -1, 2, 30, 1, 2, 30, 7, 2, 30, -1});
  c.ulvareth_eye_anims = {"ANM_xx31eye0", std::nullopt, std::nullopt, "ANM_xx31eye3", std::nullopt, "ANM_xx31eye5"};
  // The killer eyes: eye 0 grabs, eye 1 circles in, eye 2 casts from its two tables.
  c.ulvareth_killer_anims = {"ANM_xx31kil0", std::nullopt, std::nullopt, "ANM_xx31kil3", "ANM_xx31kil4"};
  c.ulvareth_killer_acts = {17, 2, 40, -1};
  c.ulvareth_downner_acts = {7, 90, 2, 20, -1};
  c.ulvareth_rips_acts = {2, 20, 14, 2, 45, 15, 2, 45, -1};
  c.ulvareth_killer_skills = {30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42};
  c.ulvareth_killer_compels = {50, 51, 52};
  c.ulvareth_killer_turns = {0.0f, 2.0f, -2.0f};
  return c;
}

constexpr std::uint32_t kThirdStrikeEvery = 23;
constexpr std::int16_t kThirdHealth = 2200, kThirdBlow = 70;
// The world's event a capture waits on lasts this long.
constexpr std::uint32_t kThirdEventFrames = 25;

}  // namespace

ThirdBattle::ThirdBattle(std::uint32_t seed) {
  for (std::uint32_t i = 0; i < seed; ++i) rand.next_u32();
  BattleCtx& ctx = fight.ctx;
  fight.combat = battle_lists();
  while (fight.tables.bosses.size() < 10) fight.tables.bosses.push_back(fighter_row(0x80));
  // The killer eyes' own rows 45 to 47, which name them to the form's slave attack.
  while (fight.tables.bosses.size() < 48) fight.tables.bosses.push_back(fighter_row(0x80));
  for (std::int16_t row = 45; row <= 47; ++row) {
    FoeRow& r = fight.tables.bosses[static_cast<std::size_t>(row)];
    r.head.char_id = row;
    r.max_hp = 400;
  }
  if (fight.tables.skills.size() < 160) fight.tables.skills.resize(160);
  ctx.rand = &rand;
  ctx.anim_lookup = [](std::string_view) { return AnimInfo{90, 0}; };
  ctx.current = kBossSlot;
  eyes.own_small_eyes = true;
  eyes.own_killer_eyes = true;
  Boss body = ulvareth::third::setup(
      ctx, {pt(0.0f, 500.0f), {0, 0, 0, ps2f::kOne}, pt(0.0f, 0.0f), pt(0.0f, 0.0f, 200.0f)}, eyes);
  fight.boss().hp = fight.boss().max_hp = kThirdHealth;
  body.begin_frame(ctx);
  fight.boss().foe()->boss.emplace(std::move(body));
  bodies_.push_back(kBossSlot);
  ulvareth::third::ThirdForm* form = nullptr;
  if (auto own = systems::take_kind(this->body().systems, 24)) form = dynamic_cast<ulvareth::third::ThirdForm*>(own->state);
  if (form != nullptr) {
    bodies_.insert(bodies_.end(), form->great_slots.begin(), form->great_slots.end());
    bodies_.insert(bodies_.end(), form->small_slots.begin(), form->small_slots.end());
  }
  ctx.commands.clear();
}

void ThirdBattle::script() {
  BossPart& part = body().part;
  // The capture's world event holds for a while once the member is named.
  if (part.act == 4 && part.act_step() == 2 && event_frames_ == 0) {
    fight.situation.event_word = 1;
    event_frames_ = kThirdEventFrames;
  }
  if (event_frames_ > 0 && --event_frames_ == 0) fight.situation.event_word = -1;
  if (frame_ % kThirdStrikeEvery != 0) return;
  // The killer eyes in the fight take a blow of their own every fourth time, so that they
  // break apart, but stand long enough to be summoned.
  ulvareth::third::ThirdForm* form = nullptr;
  const bool eyes_struck = frame_ / kThirdStrikeEvery % 4 == 0;
  if (auto own = systems::take_kind(body().systems, 24)) form = dynamic_cast<ulvareth::third::ThirdForm*>(own->state);
  for (std::size_t i = 0; eyes_struck && form != nullptr && i < form->great_slots.size(); ++i) {
    const Slot s = form->great_slots[i];
    Chara& e = fight.scene.at(s);
    if (!fight.scene.contains(s) || e.state != 0 || e.foe() == nullptr || !e.foe()->boss) continue;
    e.affect_kind = 1;
    e.affect_amount = kThirdBlow;
    e.cause = Slot{i};
    fight.ctx.current = s;
    systems::run_hit_list(*e.foe()->boss, fight.ctx);
    e.affect_kind = 0;
  }
  // Blows land while the body is listed and on the field.
  Chara& b = fight.boss();
  if (!fight.scene.contains(kBossSlot) || b.state != 0) return;
  b.affect_kind = 1;
  b.affect_amount = kThirdBlow;
  b.cause = Slot{frame_ / kThirdStrikeEvery % 3};
  fight.ctx.current = kBossSlot;
  systems::run_hit_list(body(), fight.ctx);
  b.affect_kind = 0;
  acts_.insert(part.act);
}

void ThirdBattle::step() {
  BattleCtx& ctx = fight.ctx;
  ++frame_;
  script();
  replay_hits(HitDelivery{fight.scene, ctx.settings, &fight.party, rand, ctx.notes}, kBossSlot);
  Box<Boss> taken = std::move(fight.boss().foe()->boss);
  ctx.current = kBossSlot;
  systems::run_second_list(*taken, ctx);
  std::vector<std::string> lines;
  for (const cmd::Instruction& i : taken->take_instructions()) {
    lines.push_back(fmt::format("instruction {}", battle::describe(BattleCommand{i})));
  }
  systems::run_first_list(*taken, ctx);
  systems::change_form(*taken, ctx);
  taken->begin_frame(ctx);
  acts_.insert(taken->part.act);
  fight.boss().foe()->boss = std::move(taken);
  for (const BattleCommand& c : ctx.commands) lines.push_back("command " + battle::describe(c));
  for (const BattleNote& n : ctx.notes) lines.push_back("note " + describe(n));
  // What the eyes were asked, but the follow steps, which run every frame.
  for (const std::string& e : eyes.log) lines.push_back("eyes " + e);
  eyes.log.clear();
  ctx.commands.clear();
  ctx.notes.clear();
  transcript_ = std::move(lines);
}

BossBattleHash ThirdBattle::hash() const { return hash_bodies(fight, bodies_, transcript_); }

std::optional<std::vector<BossBattleFrame>> run_third_scenario(std::string_view name, std::uint32_t frames,
                                                               std::uint32_t seed) {
  if (name != "ulvareth-third") return std::nullopt;
  ThirdBattle battle(seed);
  return run_frames(battle, frames);
}

}  // namespace tovel::battle::testkit
