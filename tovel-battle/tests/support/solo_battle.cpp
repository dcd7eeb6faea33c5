#include "solo_battle.h"

#include <fmt/format.h>

#include "battle_kit.h"
#include "damage_kit.h"
#include "tovel/battle/boss/pool.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::testkit {
namespace {

// Vorrakh's lists: every code of his, the shared moves, a skill of each kind and waits.
Combat vorrakh_lists() {
  Combat c;
  c.vorrakh_acts = {{14, 2, 20, 1, 2, 20, 15, 2, 20, 16, 2, 20, 6, 800, 7, 3, 5, 4, 9, 0, 161, 10, 0, 11, 162, 2, 30, -1, 0},
                    {1, 2, 20, 16, 2, 20, 14, 2, 20, 3, 4, -1, 0},
                    {1, 2, 20, 8, 2, 20, 15, 4, 2, 20, -1, 0}};
  c.vorrakh_rand_skills = {161, 162, 163};
  for (int i = 0; i < 22; ++i) c.vorrakh_anims.emplace_back(i % 7 == 6 ? std::optional<std::string_view>() : "ANM_ex11act");
  return c;
}

// Veyla's: her storm, waves, embrace, beams, leap, seize, spells and skills, and the
// shared circle and rush.
Combat veyla_lists() {
  Combat c;
  c.veyla_normal = {14, 2, 20, 1, 2, 20, 15, 2, 20, 16, 2, 20, 6, 800, 17, 18, 9, -1, 161, 10, -1, 11, 162, 3, 4, 2, 20, -1};
  c.veyla_expert = {16, 2, 20, 3, 14, 10, 0, 18, 2, 20, -1};
  c.veyla_epitaph = {2, 20, 1, 2, 20, 8, 17, 4, 2, 20, -1};
  c.veyla_magic_skills = {204, 220, 228, 300};
  for (int i = 0; i < 25; ++i) c.veyla_anims.emplace_back("ANM_ex6xact");
  return c;
}

// Kormat's: his beam, wave, seal, form change, spell, curse and ring, his skills and the
// shared circling walk, rush, side step and charge.
Combat kormat_lists() {
  Combat c;
  c.kormat_normal = {14, 2, 20, 1, 2, 20, 15, 2, 20, 17, 2, 20, 9, -1, 161, 10, 0, 11, 162, 3, 4, 5, 6, 800, 2, 20, -1};
  c.kormat_super = {14, 2, 20, 21, 2, 20, 19, 2, 20, 1, -1};
  c.kormat_epitaph = {2, 20, 20, 14, 2, 20, 1, -1};
  c.kormat_skills = {161, 162, 163};
  c.kormat_magic_skills = {240, 268};
  for (int i = 0; i < 27; ++i) c.kormat_anims.emplace_back(i == 21 ? "ANM_ex7xform" : "ANM_ex7xact");
  return c;
}

// Quillan's: three runs by gauge level that reach every word between them, the loop
// and the target rules, the epitaph, the skills, the images' clips and ring models.
Combat quillan_lists() {
  Combat c;
  c.quillan_pattern = {25, 26, 1, 22, 27, 28, 12, 18, 23, 24, 6, 9, 13, 21, 4, 16, 3, 5, 7, 8, 11, 0, 10, 29,
                       2,  17, 19, 20, 0, 29,
                       16, 19, 20, 1, 17, 14, 29};
  // A vanish a heavy blow cut short skips a word: the epitaph ends twice.
  c.quillan_epitaph = {1, 16, 20, 1, 19, 5, 17, 11, 700, 29, 29};
  c.quillan_various_skills = {161, 162, 163, 161, 162, 163, 161};
  c.quillan_downer_skills = {164};
  for (int i = 0; i < 15; ++i) c.quillan_anims.emplace_back(i == 10 ? std::optional<std::string_view>() : "ANM_ex21act");
  for (int set = 0; set < 2; ++set) {
    combat_types::OptClips15 clips{};
    for (auto& name : clips) name = set == 0 ? "ANM_ex21mon1" : "ANM_ex21mon2";
    c.quillan_monster_anims.push_back(clips);
  }
  c.quillan_ring_models = {301, 302};
  return c;
}

// Brannoch's: his waves, skills and waits, his walk, charge and rush, the curse, the
// prediction, the spin shots and the spell.
Combat brannoch_lists() {
  Combat c;
  c.brannoch_normal = {1, 2, 20, 9, -1, 161, 2, 20, 3, 2, 20, 16, 2, 20, 6, 500, 2, 20, 14, 2, 20, 4, 2, 20, 10, 0, -1};
  c.brannoch_super = {1, 2, 20, 15, 2, 20, 11, 162, 2, 20, -1};
  c.brannoch_epitaph = {2, 20, 1, 2, 20, 18, 2, 20, 17, 2, 20, -1};
  c.brannoch_magic_skills = {227, 259, 203, 219};
  c.brannoch_skills = {161, 162, 163};
  for (int i = 0; i < 26; ++i) c.brannoch_anims.emplace_back("ANM_ex4xact");
  return c;
}

const Combat& lists_of(std::uint16_t number) {
  static const Combat vorrakh = vorrakh_lists(), veyla = veyla_lists(), kormat = kormat_lists(),
                      quillan = quillan_lists(), brannoch = brannoch_lists();
  return number == 0 ? vorrakh : number == 6 ? kormat : number == 1 ? quillan : number == 3 ? brannoch : veyla;
}

// The field's hit meshes are its ground: a ray that ends below it hits.
class GroundField final : public BattleWorld {
 public:
  std::uint32_t ray_distance(const ps2f::Vec4&, const ps2f::Vec4& to, std::uint32_t, bool) override {
    return ps2f::lt(to.z, 0) ? 0 : 0xBF800000u;
  }
};

GroundField& ground() {
  static GroundField field;
  return field;
}

constexpr std::uint32_t kStrikeEvery = 37;
constexpr std::uint32_t kGaugeFrame = 900, kVanishFrame = 600, kDrainFrame = 1800;
// Kormat's longer fight walks his whole first list before the gauge fills.
constexpr std::uint32_t kKormatGaugeFrame = 2400, kKormatDrainFrame = 3600;
// His form change's clips run past the frames its steps wait for.
AnimInfo solo_clip(std::string_view name) {
  if (name == "ANM_ex7xform") return AnimInfo{160, 0};
  if (name == "ANM_ex71out0") return AnimInfo{110, 0};
  return AnimInfo{48, 0};
}
// Quillan's gauge fills to its top run later, and its drain waits until the third run had
// its turn; it cries once, from a standing act.
constexpr std::uint32_t kQuillanGaugeFrame = 1250, kQuillanFullFrame = 1750, kQuillanDrainFrame = 2300, kQuillanCryFrame = 1300;
constexpr std::int16_t kQuillanHealth = 20000;
// A skill the boss started runs for a while, as the action step would let it.
constexpr std::uint32_t kSoloSkillFrames = 60;

}  // namespace

SoloBattle::SoloBattle(std::uint16_t number, std::uint32_t seed, const Combat* lists) : number_(number) {
  for (std::uint32_t i = 0; i < seed; ++i) rand.next_u32();
  BattleCtx& ctx = fight.ctx;
  fight.combat = lists != nullptr ? *lists : lists_of(number);
  fight.tables.bosses = {fighter_row(0x80)};
  ctx.rand = &rand;
  ctx.world = &ground();
  ctx.anim_lookup = solo_clip;
  ctx.model_point = [this](Slot s, std::string_view name) -> std::optional<ps2f::Vec4> {
    ps2f::Vec4 p = fight.scene.at(s).pos;
    p.z = ps2f::add(p.z, name == "OBJ_dummy_r_eye" ? 0x43960000u : 0x438C0000u);  // 300.0, 280.0
    return p;
  };
  ctx.current = kBossSlot;
  if (number == 1) {
    // Foe row 1 gives the gauge's maximum and row 10 the images'.
    fight.tables.bosses.assign(11, fighter_row(0x80));
    fight.boss().hp = kQuillanHealth;
    fight.boss().max_hp = kQuillanHealth;
  }
  Boss body = boss_def(number)->set_up(ctx, {pt(0.0f, 500.0f), pt(0.0f, 0.0f), {0, 0, 0, ps2f::kOne}, pt(0.0f, 0.0f)});
  body.begin_frame(ctx);
  fight.boss().foe()->boss.emplace(std::move(body));
  transcript_.clear();
  ctx.commands.clear();
}

void SoloBattle::land(std::uint16_t kind, std::int16_t amount) {
  Chara& b = fight.boss();
  b.affect_kind = kind;
  b.affect_amount = amount;
  b.cause = Slot{0};
  // The blow is resolved in the boss call's own context, whose situation picks the flinch;
  // a hit delivered from outside the step reads a placeholder situation instead.
  fight.ctx.current = kBossSlot;
  systems::run_hit_list(body(), fight.ctx);
  fight.boss().affect_kind = 0;
  acts_.insert(body().part.act);
}

void SoloBattle::script() {
  BossPart& part = body().part;
  const bool kormat = number_ == 6, quillan = number_ == 1;
  const std::uint32_t gauge_frame = kormat ? kKormatGaugeFrame : quillan ? kQuillanGaugeFrame : kGaugeFrame;
  const std::uint32_t drain_frame = kormat ? kKormatDrainFrame : quillan ? kQuillanDrainFrame : kDrainFrame;
  if (frame_ == gauge_frame) fight.boss().foe()->shared.write().protect = 60;
  if (quillan && frame_ == kQuillanFullFrame) fight.boss().foe()->shared.write().protect = 90;
  if (quillan && frame_ >= kQuillanCryFrame && !cried_ && part.act == 0 && part.act_lock == 0) {
    part.set_act(fight.ctx, 7, 0, true);
    acts_.insert(part.act);
    cried_ = true;
  }
  // The drain lands once the body can take it, the gauge's end right behind it.
  if (frame_ >= drain_frame && drained_at_ == 0 && part.act_lock != 2 && part.defeated == 0 &&
      fight.scene.contains(kBossSlot)) {
    land(13, 0);
    drained_at_ = frame_;
    return;
  }
  // Vorrakh's gauges end right behind his drain, and Kormat's drain is told to him then.
  if ((number_ == 0 || number_ == 3 || number_ == 6 || quillan) && drained_at_ != 0 && frame_ == drained_at_ + 1) {
    land(21, 0);
    return;
  }
  // Veyla's vanish and then her zigzag, Kormat's roam, and Brannoch's leap and then his
  // restart, each from the idle act (Brannoch's waits hold theirs with a lock).
  const std::uint32_t scripted_acts = number_ == 5 || number_ == 3 ? 2 : number_ == 6 ? 1 : 0;
  const bool idle = part.act == 0 && (part.act_lock == 0 || (number_ == 3 && part.defeated == 0));
  if (idle && frame_ >= kVanishFrame && scripted_done_ < scripted_acts) {
    part.set_act(fight.ctx, (number_ == 5 || number_ == 3) && scripted_done_ == 0 ? 21 : 20, 3, true);
    acts_.insert(part.act);
    ++scripted_done_;
  }
  // Blows land while the boss is listed; each flinch makes the next the other one.
  if (frame_ % kStrikeEvery == 0 && fight.scene.contains(kBossSlot) && (!quillan || fight.boss().state == 0)) {
    const std::int16_t before = part.act;
    // Quillan's blows: two light ones, then one heavy enough to make it vanish.
    const std::int16_t heavy = frame_ / kStrikeEvery % 3 == 0 ? 150 : 30;
    land(1, drained_at_ != 0 ? 500 : quillan ? heavy : 200);
    if (before == 0 && (part.act == 1 || part.act == 2)) ++fight.situation.reaction_word;
  }
}

void SoloBattle::step() {
  BattleCtx& ctx = fight.ctx;
  ++frame_;
  ctx.instruction_done = instruction_asked_ ? 1 : 0;
  instruction_asked_ = false;
  script();
  Chara& self = fight.boss();
  if (self.skill != 0 && ++skill_frames_ > kSoloSkillFrames) self.skill = 0;
  if (self.skill == 0) skill_frames_ = 0;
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
  for (const BattleCommand& c : ctx.commands) {
    if (const auto* i = std::get_if<cmd::Instruction>(&c); i && i->sub_kind == 6) instruction_asked_ = true;
    lines.push_back("command " + battle::describe(c));
  }
  for (const BattleNote& n : ctx.notes) lines.push_back("note " + describe(n));
  ctx.commands.clear();
  ctx.notes.clear();
  transcript_ = std::move(lines);
}

BossBattleHash SoloBattle::hash() const {
  const Slot bodies[] = {kBossSlot};
  return hash_bodies(fight, bodies, transcript_);
}

std::optional<std::vector<BossBattleFrame>> run_solo_scenario(std::string_view name, std::uint32_t frames,
                                                              std::uint32_t seed) {
  std::uint16_t number = 0;
  if (name == "veyla") {
    number = 5;
  } else if (name == "kormat") {
    number = 6;
  } else if (name == "quillan") {
    number = 1;
  } else if (name == "brannoch") {
    number = 3;
  } else if (name != "vorrakh") {
    return std::nullopt;
  }
  SoloBattle battle(number, seed);
  return run_frames(battle, frames);
}

std::vector<std::int32_t> random_code_list(Mt19937& r, std::uint32_t longest) {
  const auto below = [&](std::uint32_t n) { return n == 0 ? 0u : r.next_u32() % n; };
  std::vector<std::int32_t> v(below(longest + 1));
  for (std::int32_t& w : v) w = below(4) == 0 ? static_cast<std::int32_t>(below(700)) - 3 : static_cast<std::int32_t>(below(24)) - 3;
  if (!v.empty() && below(2) == 0) v.back() = -1;
  return v;
}

LongestAct longest_act(SoloBattle& b, std::uint32_t frames, bool full, std::set<std::int16_t>& reached) {
  std::int16_t act = b.body().part.act;
  std::uint32_t since = 0;
  LongestAct longest{0, act};
  for (std::uint32_t n = 1; n <= frames; ++n) {
    if (full) {
      while (b.body().part.pool.alloc(PoolBlueprint::of_type(1)) >= 0) {
      }
    }
    b.step();
    const BossPart& part = b.body().part;
    reached.insert(part.act);
    if (part.act != act || part.act_timer == 0) {
      act = part.act;
      since = n;
    }
    const bool waiting = act == 0 || act == 12 || (act == 14 && part.hold != 0);
    if (!waiting && n - since > longest.frames) longest = {n - since, act};
  }
  return longest;
}

}  // namespace tovel::battle::testkit
