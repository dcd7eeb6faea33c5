/*
 * Runs a boss and its leaf slots through a scripted fight, one frame per step. The constructor
 * builds the lists, ground and model, runs the def's set-up and moves the body into the boss
 * slot's foe record. Each step lands the script's hit, lifts the body out of the slot, runs its
 * second list, first list and form change, and puts it back. The frame's commands and notes then
 * become the transcript, which is hashed together with the listed bodies. An instruction of sub
 * kind 6 seen in one frame is answered as done at the start of the next.
 */
#include "tessik_battle.h"

#include <algorithm>
#include <deque>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "battle_kit.h"
#include "boss_parts_kit.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/data/fatal.h"

namespace tovel::battle::testkit {
namespace {

// Adding at a deque's end leaves its existing strings where they are, so views handed out earlier
// stay valid; a growing vector would move them. A name already held is reused, so building the
// lists again adds nothing.
void name_tessik_clips(std::vector<std::optional<std::string_view>>& table, std::string_view stem) {
  // The tables hold views; the names live as long as the program.
  static std::deque<std::string> names;
  for (int i = 0; i < 32; ++i) {
    const std::string name = fmt::format("{}{:02}", stem, i);
    auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) it = names.insert(names.end(), name);
    table.emplace_back(*it);
  }
}

// The field's ground: a ray that ends below it hits where it crosses.
class TessikGround final : public BattleWorld {
 public:
  // Heights are float bits, and a miss is the bits of -1.0. A ray from z 300.0 to z -50.0 gives
  // 300.0, the start's height alone; x and y play no part. One that ends at exactly 0 or starts
  // below 0 misses.
  std::uint32_t ray_distance(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t, bool) override {
    if (!ps2f::lt(to.z, 0) || ps2f::lt(from.z, 0)) return 0xBF800000u;
    return from.z;
  }
};

// One ground serves every battle, as it has no state and the context keeps only a pointer to it.
TessikGround& tessik_ground() {
  static TessikGround field;
  return field;
}

template <class T>
T& tessik_owned(Boss& body, std::uint8_t kind) {
  const std::optional<systems::KindBorrow> k = systems::take_kind(body.systems, kind);
  T* state = k ? dynamic_cast<T*>(k->state) : nullptr;
  if (state == nullptr) tovel::fatal("a system the def names");
  return *state;
}

// Strikes fall on multiples of 41. The gauge frame is met exactly once, while the drain frame is
// only the earliest one: the drain waits from there until the body can take it.
constexpr std::uint32_t kTessikStrikeEvery = 41;
constexpr std::uint32_t kTessikGaugeFrame = 700, kTessikDrainFrame = 2400;
constexpr std::uint32_t kTessikSkillFrames = 60;

}  // namespace

Combat tessik_lists() {
  Combat c;
  c.tessik_epitaph = {14, 2, 20, 1, 2, 20, 3, 2, 20, 4, 2, 20, 5, 6, 800, 2, 20, 7, 9, 0, 161, 10, 0, 11, 162, 2, 30, 8, -1};
  name_tessik_clips(c.tessik_anims, "ANM_ex31act");
  name_tessik_clips(c.tessik_leaf_anims, "ANM_ex31lact");
  c.tessik_skills = {161, 162, 163};
  c.tessik_drop_skills = {171, 172, 173};
  return c;
}

// Fills the shorter of the two spans and returns true even if no node was found. Places count from
// the slot's own position and wrap after kStations, so node 3 stands 120.0 along x.
bool TessikModel::node_matrices(Slot slot, std::string_view, std::uint64_t time, std::span<const std::string> nodes,
                                std::span<NodeResult> out) {
  times.push_back(time);
  const ps2f::Vec4 at = scene_.at(slot).pos;
  for (std::size_t i = 0; i < nodes.size() && i < out.size(); ++i) {
    const bool emitter = nodes[i].starts_with("OBJ_ex31les");
    out[i] = NodeResult{};
    // The entry stays at its default while the loop goes on, so the leaf nodes are still answered
    // with the emitters off.
    if (emitter && !emitters) continue;
    const auto n = static_cast<float>(i % tessik::kStations);
    out[i].found = 1;
    out[i].position = {ps2f::add(at.x, f32(40.0f * n)), at.y, ps2f::add(at.z, f32(emitter ? 1000.0f : 900.0f)), at.w};
  }
  return true;
}

TessikBattle::TessikBattle(std::uint32_t seed, bool script, Rand* rand_source) : model(fight.scene), script_(script) {
  // The seed is a number of draws to skip in one fixed sequence: seed 3 starts at the fourth draw.
  // A caller's own source is used as it comes, without skipping.
  for (std::uint32_t i = 0; i < seed; ++i) rand.next_u32();
  BattleCtx& ctx = fight.ctx;
  fight.combat = tessik_lists();
  fight.tables.bosses = part_rows();
  ctx.rand = rand_source != nullptr ? rand_source : &rand;
  ctx.world = &tessik_ground();
  ctx.part_host = &model;
  // The idle, circling, pause and deployment clips loop; the laser's is long enough for every beam.
  ctx.anim_lookup = [](std::string_view name) {
    const bool loops = name == "ANM_ex31act00" || name == "ANM_ex31act12" || name == "ANM_ex31act20" ||
                       name == "ANM_ex31act22" || name == "ANM_ex31act30";
    return AnimInfo{name == "ANM_ex31act25" ? 230 : name == "ANM_xx11wave" ? 40 : 48, static_cast<std::uint8_t>(loops ? 1 : 0)};
  };
  // The height comes from the length of the name, so a name of 10 characters gives a point 200.0
  // above the slot's place. One leaf name has no point, which takes callers through the empty
  // answer.
  ctx.model_point = [this](Slot s, std::string_view name) -> std::optional<ps2f::Vec4> {
    if (name == "OBJ_ex31leaf11") return std::nullopt;
    ps2f::Vec4 p = fight.scene.at(s).pos;
    p.z = ps2f::add(p.z, f32(static_cast<float>(name.size()) * 20.0f));
    return p;
  };
  ctx.current = kBossSlot;
  Boss body = boss_def(2)->set_up(ctx, {pt(100.0f, 2000.0f), pt(0.0f, 0.0f), {0, 0, 0, ps2f::kOne}, pt(0.0f, 0.0f)});
  body.begin_frame(ctx);
  fight.boss().foe()->boss.emplace(std::move(body));
  bodies_.push_back(kBossSlot);
  // The leaves are found through the body in the boss slot, so this has to follow the emplace
  // above.
  for (const Slot s : leaves().slots) bodies_.push_back(s);
  fight.boss().hp = fight.boss().max_hp = 4500;
  transcript_.clear();
  // Commands from the set-up are dropped so that they don't show up in the first frame's
  // transcript.
  ctx.commands.clear();
}

// A leaf counts when its slot holds a body whose leaf system is armed; slots with no foe record or
// no body are passed over.
std::size_t TessikBattle::leaves_out() {
  std::size_t n = 0;
  for (const Slot s : leaves().slots) {
    FoeRecord* foe = fight.scene.at(s).foe();
    if (foe == nullptr || !foe->boss) continue;
    for (auto& [kind, system] : foe->boss->systems) {
      const auto* leaf = dynamic_cast<const tessik::LeafState*>(system.owned.get());
      if (kind == tessik::kLeafKind && leaf != nullptr && leaf->armed != 0) ++n;
    }
  }
  return n;
}

tessik::TessikState& TessikBattle::state() { return tessik_owned<tessik::TessikState>(body(), tessik::kOwnKind); }
tessik::TessikLeaves& TessikBattle::leaves() { return tessik_owned<tessik::TessikLeaves>(body(), tessik::kLeavesKind); }
tessik::TessikLaser& TessikBattle::laser() { return tessik_owned<tessik::TessikLaser>(body(), tessik::kLaserKind); }

// The hit is written on the boss as if slot 0 had dealt it, and the kind is cleared afterwards so
// that it does not linger. The act is noted here because the rest of the frame may change it
// again.
void TessikBattle::land(std::uint16_t kind, std::int16_t amount) {
  Chara& b = fight.boss();
  b.affect_kind = kind;
  b.affect_amount = amount;
  b.cause = Slot{0};
  fight.ctx.current = kBossSlot;
  systems::run_hit_list(body(), fight.ctx);
  fight.boss().affect_kind = 0;
  acts_.insert(body().part.act);
}

void TessikBattle::script() {
  BossPart& p = part();
  if (frame_ == kTessikGaugeFrame) fight.boss().foe()->shared.write().protect = 60;
  // If the body is locked, defeated or off the field at frame 2400, this is tried again every
  // frame. A drain on 2400 is followed by the finishing hit on 2401, and neither frame has an
  // ordinary strike. Later strikes carry 350 instead of 200.
  if (frame_ >= kTessikDrainFrame && drained_at_ == 0 && p.act_lock != 2 && p.defeated == 0 && fight.scene.contains(kBossSlot)) {
    land(13, 0);
    drained_at_ = frame_;
    return;
  }
  if (drained_at_ != 0 && frame_ == drained_at_ + 1) {
    land(21, 0);
    return;
  }
  // Act 0 meets the laser's turn once with leaves out and once more after a laser, so the
  // deployment and the grab come while the fight is short.
  tessik::TessikState& st = state();
  // The two branches need opposite leaf counts, some but not all out against none out, so one
  // frame cannot take both. Each has its own flag and happens at most once a fight.
  if (p.act == 0 && drained_at_ == 0 && st.laser_due == 0) {
    if (!deployed_ && leaves_out() != 0 && leaves_out() < tessik::kStations) {
      st.laser_due = 1;
      st.circle_flag = 0;
      deployed_ = true;
    } else if (st.circle_flag == 0 && !grabbed_ && st.half_done != 0 && st.laser_count > 0 && leaves_out() == 0) {
      st.laser_due = 1;
      grabbed_ = true;
    }
  }
  if (frame_ % kTessikStrikeEvery == 0 && fight.scene.contains(kBossSlot)) {
    const std::int16_t before = p.act;
    land(1, drained_at_ != 0 ? 350 : 200);
    // Only a hit that moves the body into act 1 or 2 raises the word; a hit that leaves it in the
    // same act does not.
    if (p.act != before && (p.act == 1 || p.act == 2)) ++fight.situation.reaction_word;
  }
}

void TessikBattle::step() {
  BattleCtx& ctx = fight.ctx;
  ++frame_;
  ctx.instruction_done = instruction_asked_ ? 1 : 0;
  instruction_asked_ = false;
  if (script_) script();
  Chara& self = fight.boss();
  // A skill is let run for 60 steps and cleared on the 61st. The count restarts only once the
  // skill is 0.
  if (self.skill != 0 && ++skill_frames_ > kTessikSkillFrames) self.skill = 0;
  if (self.skill == 0) skill_frames_ = 0;
  self.action_word = self.skill != 0 ? 1 : 0;
  replay_hits(HitDelivery{fight.scene, ctx.settings, &fight.party, *ctx.rand, ctx.notes}, kBossSlot);
  // From here until the body is put back the slot has none, so body(), state() and the other
  // accessors must not be used in between.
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
  // Without a record the commands are still searched for sub kind 6, so the fight gets the same
  // answers and runs the same way.
  if (!record) {
    for (const BattleCommand& c : ctx.commands) {
      if (const auto* i = std::get_if<cmd::Instruction>(&c); i && i->sub_kind == 6) instruction_asked_ = true;
    }
    ctx.commands.clear();
    ctx.notes.clear();
    return;
  }
  for (const BattleCommand& c : ctx.commands) {
    if (const auto* i = std::get_if<cmd::Instruction>(&c); i && i->sub_kind == 6) instruction_asked_ = true;
    std::string line = "command " + battle::describe(c);
    // The list is added as two hex digits a value with no gaps: 10 and 255 read 0aff.
    if (const auto* e = std::get_if<cmd::EffectStart>(&c); e && !e->list.empty()) {
      line += fmt::format(" list {:02x}", fmt::join(e->list, ""));
    }
    lines.push_back(std::move(line));
  }
  for (const BattleNote& n : ctx.notes) lines.push_back("note " + describe(n));
  for (const std::string& name : body().leaf_objects) lines.push_back("leaf object " + name);
  const tessik::TessikState& st = state();
  // This line puts the fight's inner counts into the hashed transcript, so a drift in them shows
  // even in a frame with no commands.
  lines.push_back(fmt::format("tessik act {} step {} hp {} leaves out {} drained {} landed {} struck {}", part().act,
                              part().act_step(), fight.boss().hp, leaves_out(), st.drained,
                              st.leaves_landed, st.order_leaves));
  ctx.commands.clear();
  ctx.notes.clear();
  transcript_ = std::move(lines);
}

BossBattleHash TessikBattle::hash() const { return hash_bodies(fight, bodies_, transcript_); }

std::optional<std::vector<BossBattleFrame>> run_tessik_scenario(std::string_view name, std::uint32_t frames,
                                                                std::uint32_t seed) {
  if (name != "tessik") return std::nullopt;
  TessikBattle battle(seed);
  return run_frames(battle, frames);
}

}  // namespace tovel::battle::testkit
