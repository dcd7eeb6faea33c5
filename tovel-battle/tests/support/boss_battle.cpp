/*
 * Runs a small two-bodied boss fight without a display and reduces each frame to hashes that can
 * be compared between runs. The constructor places two bodies built from shared definitions, and
 * step() takes them through hits, the second list, the first list, the form change and the next
 * frame's start, in that order. The bodies' systems share the battle context and keep their own
 * counters, so a change of order changes the result. hash_bodies then digests bodies, pools,
 * camera context, slots and transcript separately, which shows where two runs part.
 * run_boss_scenario picks the fight by its name.
 */
#include "boss_battle.h"

#include <fmt/format.h>

#include "battle_fnv.h"
#include "battle_kit.h"
#include "damage_kit.h"
#include "duskel_battle.h"
#include "defs_battle.h"
#include "first_battle.h"
#include "float_bits.h"
#include "parts_battle.h"
#include "solo_battle.h"
#include "step_lines.h"
#include "tessik_battle.h"
#include "zenthra_battle.h"
#include "third_battle.h"
#include "tovel/battle/boss/group.h"
#include "tovel/battle/boss/lend.h"
#include "tovel/battle/boss/patterns.h"
#include "tovel/battle/boss/state_hash.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/data/bytes.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle::testkit {
namespace {

// --- The stub fight's two systems. Each keeps a frame counter in its state. ---

std::uint32_t stub_counter(BossSystem& s) {
  // The counter is made on first use, as four zero bytes. It lives in the system's state so that
  // hash_bodies covers it.
  if (!s.state) s.state.emplace(std::vector<std::uint8_t>(4, 0));
  return le::u32(s.state->data());
}

std::uint32_t count_stub_frame(BossSystem& s) {
  const std::uint32_t n = stub_counter(s) + 1;
  le::store32(s.state->data(), n);
  return n;
}

// System 1 leaves a stateless object every 20 frames and steers the body in a wide circle
// aimed at the first member.
void mover_step(BossSystem& s, std::uint8_t phase, BossPart& part, BossSystems&, BattleCtx& ctx) {
  // Phase 0 alone advances this system's counter.
  if (phase == 0) {
    const std::uint32_t n = count_stub_frame(s);
    if (n % 20 == 0) {
      // The type goes round 0 to 7: frame 20 gives 1, frame 140 gives 7 and frame 160 gives 8 % 8
      // = 0.
      PoolBlueprint blueprint = PoolBlueprint::of_type(static_cast<std::uint8_t>(n / 20 % 8));
      blueprint.set_blueprint_word(1, 1);
      blueprint.set_blueprint_word(2, f32(0.125f));
      part.spawn_object(ctx, blueprint);
    }
  } else if (phase == 1) {
    part.speed = f32(3.0f);
    // The heading grows by 0.05 at each call while the speed stays fixed, which bends the path
    // into the circle.
    part.move_heading = ps2f::add(part.move_heading, f32(0.05f));
    part.aim_point = ctx.scene->at(0).center;
  }
}

// System 2 keeps a cue timer going every 50 frames, stuns the body now and then and cuts
// the fight's camera between its presets.
void timer_step(BossSystem& s, std::uint8_t phase, BossPart& part, BossSystems&, BattleCtx& ctx) {
  // Phase 5 sits in the second list, which step() runs before the first list, so phases 2 and 8
  // read a counter that has already moved on in the same step. Counting in those phases as well
  // would advance it more than once a step.
  if (phase == 5) {
    count_stub_frame(s);
    part.pool.step_kind5(ctx, false);
    return;
  }
  const std::uint32_t n = stub_counter(s);
  // True at counts 1, 51, 101 and so on, so the ramp is given 101, 151, 201.
  if (phase == 2 && n % 50 == 1) {
    auto timer = std::make_unique<CueTimer>();
    const ps2f::Vec4 at = ctx.scene->at(ctx.current).pos;
    timer->ramp = Ramp::make(ctx.random(), at, ps2f::from_i32(static_cast<std::int32_t>(100 + n)), f32(1.0f), 0, 2,
                             3, 4);
    timer->position = at;
    // Spawned as kind 5, the kind that phase 5 steps through step_kind5.
    part.pool.spawn(ctx, 5, PoolBlueprint::of_type(11), std::move(timer), at, part.rotation);
  } else if (phase == 8) {
    // Stuns at counts 45, 135, 225.
    if (n % 90 == 45) part.stun = 1;
    // The selector goes round 1 to 3: count 30 gives 1, 90 gives 2, 150 gives 3 and 210 gives 1
    // again.
    if (n % 60 == 30) ctx.boss_camera_write()->camera.selector = static_cast<std::uint8_t>(n / 60 % 3 + 1);
  }
}

// The first body's preparation begins the second with it.
void mover_prepare(BossSystem&, Boss& body, BattleCtx& ctx) {
  // Both bodies carry this system, so without the slot test the second body would list itself as
  // its own sub-body.
  if (ctx.current == kBossSlot) body.sub_bodies.push_back(BossBattle::kSecondBody);
}

const BossSystemOps kMoverOps{mover_prepare, mover_step, nullptr};
const BossSystemOps kTimerOps{nullptr, timer_step, nullptr};

// A step of kind 11 names a system by its id and the phase to pass to it. The id has to match one
// that stub_body or patterns_body adds.
constexpr BossStep stub_system(std::uint8_t id, std::uint8_t phase) { return {11, id, phase, nullptr, 0}; }
constexpr BossStep kStubNested[] = {{1, 0, 0, nullptr, 0}, {2, 0, 0, nullptr, 0}, stub_system(1, 1),
                                    {4, 0, 0, nullptr, 0}, stub_system(2, 2),     {9, 0, 0, nullptr, 0},
                                    {6, 0, 0, nullptr, 0}, {8, 0, 0, nullptr, 0}};

// Built once and kept for the whole run, because each body holds only a pointer to it. System 1
// gets phase 0 before the nested list brings phase 1, and system 2 gets phase 8 after its phase 2.
// Phase 10, in the form steps, only reads the counter.
const BossDef& stub_def() {
  static const BossDef def = [] {
    BossDef d;
    d.kinds = {1, 2};
    d.first_steps = {{0, 0, 0, nullptr, 0}, stub_system(1, 0), {10, 0, 0, kStubNested, std::size(kStubNested)},
                     stub_system(2, 8)};
    d.reaction_steps = {{9, 0, 0, nullptr, 0}};
    d.second_steps = {stub_system(2, 5)};
    d.form_steps = {stub_system(2, 10)};
    d.hit_hook = systems::run_hit_list;
    return d;
  }();
  return def;
}

// Each system's id is written twice, as the list's key and inside the system, and the two must
// agree. The states start empty and are filled by the first count.
Boss stub_body() {
  Boss b;
  b.def = &stub_def();
  b.part.hold = 0;
  b.systems.push_back({1, BossSystem{1, {}, &kMoverOps}});
  b.systems.push_back({2, BossSystem{2, {}, &kTimerOps}});
  return b;
}

using boss::LentPart;
using boss::PatternList;
using boss::PatternOwner;

// --- The patterns fight: the first body walks an attack pattern, its acts handed to the
// second body, which it lends out of its slot for the step. ---

// Casts on the farthest member and on the whole party, an attack, waits, a move ahead.
constexpr std::int32_t kStubPattern[] = {9, 1, 200, 3, 2, 20, 12, 200, 6, 300, 8, -1};
// Frames an attack act lasts before the pattern resumes.
constexpr std::uint16_t kAttackFrames = 40;
// Compared with `>`, so the wait ends when the counter reaches 61, while an attack act ends at
// exactly 40.
constexpr std::int32_t kSkillFrames = 60;

// Carries the pattern's acts to the leading part and to the lent ones together. It holds only a
// span, so the vector behind it must outlive the owner and must not grow after the owner is made.
class StubPatternOwner final : public PatternOwner {
 public:
  explicit StubPatternOwner(std::span<LentPart> group) : group_(group) {}
  void set_act(BossPart& part, BattleCtx& ctx, std::int16_t act, std::uint16_t mode, bool animate) override {
    boss::set_group_act(part, group_, ctx, act, mode, animate);
  }
  // Starts the same pattern again; the call's result is dropped on purpose, as there is nothing to
  // choose between here.
  void restart(BossPart& part, BattleCtx& ctx) override { (void)boss::restart_pattern(*this, part, ctx, kStubPattern); }

 private:
  std::span<LentPart> group_;
};

void pattern_step(BossSystem&, std::uint8_t phase, BossPart& part, BossSystems&, BattleCtx& ctx) {
  // Both bodies run this system, and the slot test keeps the second from walking a pattern of its
  // own. Leaving here is harmless to the loan, since nothing has been lent yet.
  if (phase != 1 || ctx.current != kBossSlot) return;
  std::vector<LentPart> group;
  // If nothing can be lent, the group stays empty and the first body walks the pattern alone.
  if (auto lent = LentPart::take(*ctx.scene, BossBattle::kSecondBody, 2)) group.push_back(std::move(*lent));
  StubPatternOwner owner(group);
  // No action flow runs here: a skill the boss waits on ends after a while of its own.
  if (part.wait == -2 && ++part.wait_counter > kSkillFrames) ctx.scene->at(ctx.current).skill = 0;
  // Acts 0 and 12 let the pattern take its next turn. Any other act counts as an attack and is
  // timed below.
  if (part.act == 0 || part.act == 12) {
    boss::idle_turn(part, owner, ctx, true);
  } else {
    const auto counter = static_cast<std::uint16_t>(part.act_counter() + 1u);
    // The timer packs the frame counter into the high 16 bits and the act's step into the low 16:
    // counter 5 with step 2 is 0x00050002. The step is written back unchanged.
    part.act_timer = static_cast<std::int32_t>(std::uint32_t{counter} << 16 | part.act_step());
    if (counter >= kAttackFrames) owner.restart(part, ctx);
  }
  // The loan must end within this call, because each_body goes on to take the second body out of
  // its own slot.
  for (LentPart& g : group) std::move(g).give_back(*ctx.scene);
}

const BossSystemOps kPatternOps{nullptr, pattern_step, nullptr};

const BossDef& patterns_def() {
  static const BossDef def = [] {
    BossDef d = stub_def();
    d.kinds = {1, 2, 3};
    // Goes at the end of the copied list, so the pattern moves after the stub systems have had
    // their phases of the first list.
    d.first_steps.push_back(stub_system(3, 1));
    return d;
  }();
  return def;
}

// Both bodies carry the pattern system the def names; only the first body's walks.
Boss patterns_body() {
  Boss b = stub_body();
  b.def = &patterns_def();
  b.systems.push_back({3, BossSystem{3, {}, &kPatternOps}});
  return b;
}

}  // namespace

// Hashes the part digests in their fixed order, so a change in any part also shows in the whole.
std::uint64_t BossBattleHash::whole() const {
  BattleFnv h;
  for (std::uint64_t p : parts) h.u64(p);
  return h.value();
}

BossBattle::BossBattle(std::uint32_t seed, bool patterns) {
  // The seed is a number of draws to throw away, not a seed for the generator: 0 starts at the
  // first draw and 3 at the fourth.
  for (std::uint32_t i = 0; i < seed; ++i) rand.next_u32();
  // The context keeps the address of this object's own generator, so the battle has to stay where
  // it was made.
  fight.ctx.rand = &rand;
  Chara second = foe_fighter(0x80);
  second.hp = 800;
  second.max_hp = 800;
  second.pos = second.center = pt(300.0f, 0.0f);
  // The second fighter has to be in the scene before a body can be put into slot kSecondBody
  // below.
  fight.scene.push(second, 1);
  fight.boss().foe()->boss.emplace(patterns ? patterns_body() : stub_body());
  fight.scene.at(kSecondBody).foe()->boss.emplace(patterns ? patterns_body() : stub_body());
  // Set before begin_frame, since mover_prepare tells the first body by the current slot.
  fight.ctx.current = kBossSlot;
  fight.boss().foe()->boss->begin_frame(fight.ctx);
}

// Needs the body to be in its slot, so it cannot be used on a body that each_body is running.
Boss& BossBattle::body(Slot slot) { return *fight.scene.at(slot).foe()->boss; }

void BossBattle::step() {
  BattleCtx& ctx = fight.ctx;
  ++frame_;
  // The party lands a blow on each body every 70 frames.
  if (frame_ % 70 == 0) {
    for (Slot s : {kBossSlot, kSecondBody}) {
      Chara& c = fight.scene.at(s);
      c.affect_kind = 1;
      c.affect_amount = 25;
      c.cause = Slot{0};
    }
  }
  const HitDelivery at{fight.scene, ctx.settings, &fight.party, *ctx.rand, ctx.notes};
  const Slot bodies[] = {kBossSlot, kSecondBody};
  // World combat's boss order; each body runs out of its slot, with its slot current.
  auto each_body = [&](auto&& run) {
    for (Slot s : bodies) {
      // The box is moved out while the body runs and moved back before the next one starts. Until
      // then the slot's box is empty, so code that runs here must use the body it was given
      // instead of looking it up.
      Box<Boss> taken = std::move(fight.scene.at(s).foe()->boss);
      ctx.current = s;
      run(*taken);
      fight.scene.at(s).foe()->boss = std::move(taken);
    }
    ctx.current = kBossSlot;
  };
  for (Slot s : bodies) replay_hits(at, s);
  each_body([&](Boss& b) { systems::run_second_list(b, ctx); });
  std::vector<std::string> instructions;
  for (Slot s : bodies) {
    // Collected between the two lists, so an instruction raised by a first list waits for the next
    // step's transcript.
    for (const cmd::Instruction& i : body(s).take_instructions()) {
      instructions.push_back(fmt::format("instruction {}", battle::describe(BattleCommand{i})));
    }
  }
  each_body([&](Boss& b) { systems::run_first_list(b, ctx); });
  each_body([&](Boss& b) { systems::change_form(b, ctx); });
  {
    // Only the first body is begun here; the second is reached through the sub-body list filled by
    // mover_prepare.
    Box<Boss> first = std::move(fight.boss().foe()->boss);
    ctx.current = kBossSlot;
    first->begin_frame(ctx);
    fight.boss().foe()->boss = std::move(first);
  }
  // Replaces the last step's lines. Instructions come first, then commands, then notes, whatever
  // order they arose in. What the constructor's begin_frame left in the context is printed with
  // the first step.
  transcript_ = std::move(instructions);
  for (const BattleCommand& c : ctx.commands) transcript_.push_back("command " + battle::describe(c));
  for (const BattleNote& n : ctx.notes) transcript_.push_back("note " + describe(n));
  ctx.commands.clear();
  ctx.notes.clear();
  // World combat clears a pending hit once the frame took it.
  for (Slot s : bodies) fight.scene.at(s).affect_kind = 0;
}

BossBattleHash BossBattle::hash() const {
  const Slot bodies[] = {kBossSlot, kSecondBody};
  return hash_bodies(fight, bodies, transcript_);
}

// The digest depends on the order and width of every value fed in, so adding, dropping or moving a
// field makes hashes kept from earlier runs differ. Each listed slot must hold its body.
BossBattleHash hash_bodies(const BossFight& fight, std::span<const Slot> bodies,
                           const std::vector<std::string>& transcript) {
  BossBattleHash out;
  BattleFnv h;
  // take() also resets the hash, so each part starts afresh and a difference in one does not
  // spread to the next.
  auto part = [&](BossBattlePart p) { out.parts[static_cast<std::size_t>(p)] = h.take(); };
  for (Slot s : bodies) {
    const Boss& b = *fight.scene.at(s).foe()->boss;
    const BossPart& p = b.part;
    h.u32(p.speed), h.u32(p.move_heading), h.vec(p.rotation), h.vec(p.aim_point), h.vec(p.aim_image);
    h.u32(p.aim_distance), h.u32(p.aim_heading), h.u8(p.stun), h.u16(static_cast<std::uint16_t>(p.stun_counter));
    h.u16(static_cast<std::uint16_t>(p.act)), h.u8(p.motion_ended), h.u8(p.hold), h.u8(p.defeated);
    h.u32(b.motion_frame), h.vec(b.output.position), h.vec(b.output.rotation), h.u8(b.output.shown);
    h.u32(static_cast<std::uint32_t>(b.sub_bodies.size()));
    for (Slot sub : b.sub_bodies) h.u64(sub);
    for (const auto& [id, system] : b.systems) {
      h.u8(id);
      if (system.state) {
        for (std::uint8_t byte : *system.state) h.u8(byte);
      }
      // The owned state, nested bodies and all, as its own digest.
      if (system.owned) {
        StateHash owned;
        system.owned.get()->hash(owned);
        h.u64(owned.value());
      }
    }
  }
  part(BossBattlePart::Bodies);
  std::vector<std::uint32_t> words;
  for (Slot s : bodies) {
    const ObjectPool& pool = fight.scene.at(s).foe()->boss->part.pool;
    h.u32(static_cast<std::uint32_t>(pool.size()));
    for (std::size_t i = 0; i < pool.size(); ++i) {
      const PoolObject& o = pool.at(i);
      // Free places add nothing, but the pool's size and each live object's index are hashed, so
      // the same object in another place gives another digest.
      if (o.kind == kPoolFree) continue;
      h.u32(static_cast<std::uint32_t>(i)), h.u64(static_cast<std::uint64_t>(o.kind)), h.i32(o.age);
      h.u32(o.fade), h.u8(o.alive), h.u8(o.blueprint.type());
      // append_words adds to the list, so the previous object's words must go first.
      words.clear();
      if (o.state) o.state.get()->append_words(words);
      for (std::uint32_t w : words) h.u32(w);
    }
  }
  part(BossBattlePart::Pools);
  {
    const auto context = fight.camera.borrow();
    h.u8(context->camera.selector);
    for (const CameraState& preset : context->camera.presets) h.vec(preset.eye), h.vec(preset.target);
    h.i32(context->stage);
  }
  part(BossBattlePart::Context);
  // Covers every slot of the scene, the party's included, not just the bodies.
  for (const Chara& c : fight.scene.slots) {
    h.vec(c.pos), h.vec(c.center), h.u16(c.state), h.u16(static_cast<std::uint16_t>(c.hp)), h.u16(c.event_mark);
    h.u16(c.affect_kind);
  }
  part(BossBattlePart::Slots);
  // Each line's length is hashed before its text, so "ab" then "c" differs from "a" then "bc".
  for (const std::string& line : transcript) h.text(line);
  part(BossBattlePart::Transcript);
  return out;
}

std::optional<std::vector<BossBattleFrame>> run_boss_scenario(std::string_view name, std::uint32_t frames,
                                                              std::uint32_t seed) {
  // The runners are tried in turn and the first that knows the name gives the frames. The two
  // names of this kit come last, and an unknown name gives nullopt.
  if (auto solo = run_solo_scenario(name, frames, seed)) return solo;
  if (auto third = run_third_scenario(name, frames, seed)) return third;
  if (auto parts = run_parts_scenario(name, frames, seed)) return parts;
  if (auto first = run_first_scenario(name, frames, seed)) return first;
  if (auto tessik = run_tessik_scenario(name, frames, seed)) return tessik;
  if (auto duskel = run_duskel_scenario(name, frames, seed)) return duskel;
  if (auto zenthra = run_zenthra_scenario(name, frames, seed)) return zenthra;
  if (auto defs = run_defs_scenario(name, frames, seed)) return defs;
  if (name != "boss-stub" && name != "patterns") return std::nullopt;
  BossBattle battle(seed, name == "patterns");
  return run_frames(battle, frames);
}

std::string boss_battle_line(std::uint32_t n, const BossBattleHash& hash) {
  std::string line = fmt::format("frame {} {:016x}", n, hash.whole());
  for (std::size_t i = 0; i < kBossBattleParts; ++i) {
    // A part is folded to 8 digits by XOR of its halves: 0x0000000100000003 prints as 00000002.
    // The whole keeps all 16.
    line += fmt::format(" {}={:08x}", kBossBattlePartNames[i], folded_hash(hash.parts[i]));
  }
  return line;
}

std::vector<std::string> differing_boss_battle_parts(std::string_view kept, std::string_view now) {
  return test::differing_hash_parts(kept, now, kBossBattlePartNames);
}

}  // namespace tovel::battle::testkit
