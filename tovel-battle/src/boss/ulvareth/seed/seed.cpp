// A seed's spawn, its throw, root and burst entries, its drawing and its hit reaction:
// the parts of a seed that run while it stands in its own slot, or as the form throws it.
#include "tovel/battle/boss/state_hash.h"
#include "tovel/battle/boss/ulvareth/seed.h"

#include <algorithm>
#include <cstring>

#include "boss/boss_detail.h"
#include "boss/ulvareth/seed/detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/part_services.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/enemy_ai/shared.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/fatal.h"

namespace tovel::battle::ulvareth::seed {

namespace {

using boss_detail::bits;
// Builds a seed and handles what happens to it outside its frame step: entering an act, being
// drawn and being hit. spawn makes the part and its own state, and enter_act with the throw act
// brings it into play by placing it, giving it speed and spin and clearing what an earlier flight
// left. Rooting lists the slot, starts the countdown and lights the glow. Since remove only puts a
// seed to rest, the same seed can go through this again.
constexpr std::uint32_t kThrowRise = bits(500.0f), kThrowSpeed = bits(60.0f);
constexpr std::uint32_t kPitchBase = 0x3FA0D97Cu;     // 1.2566371, 0.4 pi
constexpr std::uint32_t kPitchSpread = 0x3EA0D97Cu;   // 0.31415927
constexpr std::uint32_t kSeedPi = boss_detail::kPiBits;
constexpr std::uint16_t kSeedHeld = 3;
constexpr std::uint32_t kGlowRooted = 3, kGlowHit = 5;

Rand& seed_second_rand(BattleCtx& ctx) { return ctx.second_rand != nullptr ? *ctx.second_rand : ctx.random(); }

// Restores everything a used seed may have lost, then starts the flight. Hits stay off until the
// seed roots.
void seed_throw(BossPart& part, Seed& seed, BattleCtx& ctx, const ps2f::Vec4& point) {
  Scene& scene = *ctx.scene;
  Chara& me = scene.at(ctx.current);
  // 1.
  ps2f::Vec4 p = point;
  p.z = ps2f::add(p.z, kThrowRise);
  me.pos = p;
  // 2.
  const std::uint32_t pitch = ps2f::sub(kPitchBase, enemy_ai::random_signed(ctx.random(), kPitchSpread));
  // Drawn after the pitch from the same generator, so swapping the two would change the throws a
  // given seed value produces.
  const std::uint32_t yaw = enemy_ai::random_signed(ctx.random(), kSeedPi);
  // 3.
  ps2f::Mat4 m = ps2f::Mat4::rotate_x(ps2f::Mat4::identity(), 0);
  m = ps2f::Mat4::rotate_y(m, ps2f::neg(pitch));
  m = ps2f::Mat4::rotate_z(m, yaw);
  // The unit x axis is turned by minus the pitch about y and then by the yaw about z, which gives
  // a direction to stretch to the speed of 60.
  const ps2f::Vec4 d = ps2f::Mat4::apply(m, {ps2f::kOne, 0, 0, ps2f::kOne});
  part.act_vector = {ps2f::mul(kThrowSpeed, d.x), ps2f::mul(kThrowSpeed, d.y), ps2f::mul(kThrowSpeed, d.z),
                     ps2f::mul(kThrowSpeed, d.w)};
  // 4.
  const std::uint32_t e = seed_second_rand(ctx).next_u32();
  // The two spins use separate bits of one draw, bits 19 to 22 and 23 to 26. Each is a multiple of
  // 0x1000, a sixteenth of a turn per frame, and may be 0.
  seed.spin_x = static_cast<std::uint16_t>((e >> 7) & 0xF000u);
  seed.spin_z = static_cast<std::uint16_t>((e >> 11) & 0xF000u);
  // 5.
  part.hold = 0;
  part.disable_hits(ctx);
  // 6.
  part.shown = 1;
  part.collision = 1;
  me.hp = me.max_hp;
  part.fade = ps2f::kOne;
  part.fade_base = ps2f::kOne;
  // Needed for a seed thrown again: with the flag left set, both enter_act and the countdown would
  // refuse to start its burst.
  seed.bursting = 0;
  // 7.
  part.set_act(ctx, kThrowAct, kSeedHeld, true);
}

// Sets the glow flag and pushes the matching effect together, so that glow_off later knows there
// is something to switch off.
void seed_root(BossPart& part, Seed& seed, BattleCtx& ctx) {
  Scene& scene = *ctx.scene;
  // 1.
  scene.enlist(ctx.current);
  seed.countdown = kCountdown;
  seed.pulse = kFirstPulse;
  seed.glow = 1;
  // 2.
  const ps2f::Vec4 p = scene.at(ctx.current).pos;
  detail::push_seed_effect(ctx, kGlowRooted, ctx.current, &p, 1);
  // 3.
  if (part.hold == 0 && scene.contains(ctx.current)) {
    scene.at(ctx.current).state = 0;
    part.enable_hits(ctx);
  }
  // 4.
  part.set_act(ctx, kRootAct, kSeedHeld, true);
}

void prepare_seed(BossSystem& /*system*/, Boss& body, BattleCtx& ctx) { (void)prepare(body.part, body, ctx); }

void step_seed_system(BossSystem& /*system*/, std::uint8_t phase, BossPart& part, BossSystems& /*others*/,
                      BattleCtx& ctx) {
  if (phase == 9) react_to_hit(part, ctx);
}

// A blow that lands: the shown damage, the spark and what is left of the seed.
void seed_blow(BossPart& part, BattleCtx& ctx, Chara& me) {
  const std::int32_t amount = me.affect_amount;
  ctx.push_command(cmd::NumberShown{2, amount});
  if (amount < 0) return;
  ctx.push_command(cmd::HitSpark{me.cause});
  std::int32_t left = 0;
  if (part.tough != 0) {
    const std::int32_t half = me.max_hp / 2;
    // A tough seed takes a fifth of the blow and is not brought under half its maximum: with a
    // maximum of 1000, hp 520 and a blow of 200, 480 is raised to 500.
    left = std::max<std::int32_t>(me.hp - static_cast<std::uint16_t>(amount) / 5, half);
  } else {
    left = me.hp - amount;
  }
  if (left <= 0) {
    boss::clear_conditions(me);
    part.set_act(ctx, kDyingAct, 2, true);
    // Stores 0 rather than the negative rest, and returns before the flinch could replace the
    // dying act.
    ctx.scene->at(ctx.current).hp = 0;
    return;
  }
  if (me.affect_kind == 1) {
    // An odd reaction word gives act 1, an even one act 2. Blows of kind 3 cause no flinch.
    const auto flinch = static_cast<std::int16_t>(2 - (ctx.situation->reaction_word & 1));
    part.set_act(ctx, flinch, 0, true);
  }
  ctx.scene->at(ctx.current).hp = static_cast<std::int16_t>(left);
}

}  // namespace

const BossSystemOps kOps{prepare_seed, step_seed_system, nullptr};

void hash_value(StateHash& h, const SeedBody& w) { h.add(w.handle, w.word, w.first, w.second, w.position, w.push_out); }

void hash_value(StateHash& h, const SeedWords& w) {
  // Words are listed by hand, so a field added to SeedWords has to be added here too or it will
  // not count in the hash.
  h.add(w.blast_wait, w.blast_object, w.owner, w.body, w.index, w.countdown, w.pulse, w.spin_x, w.spin_z, w.sinking,
        w.bursting, w.glow);
}

void Seed::hash(StateHash& h) const { h.add(static_cast<const SeedWords&>(*this)); }

bool Seed::same(const SystemState& other) const { return boss::same_words<Seed, SeedWords>(*this, other); }

// An empty state fails the cast just as a foreign one does, so both are fatal and callers get a
// valid reference.
Seed& state_of(boss::LentPart& seed) {
  auto* s = dynamic_cast<Seed*>(seed.own.owned.get());
  if (s == nullptr) tovel::fatal("a seed's own state");
  return *s;
}

boss::LentPart spawn(BattleCtx& ctx, Slot slot, Slot owner, std::int32_t index) {
  // 1.
  BossPart part = BossPart::reset();
  // 2.
  boss::spawn_shared_part(ctx, slot, kSeedFoeRow, slot);
  // 3.
  ctx.scene->at(slot).pos = {0, 0, 0, ps2f::kOne};
  // 4.
  part.act_table = boss::clip_table(ctx.combat_tables().ulvareth_seed_anims);
  if (!part.act_table.empty() && part.act_table[0]) {
    const Slot was = ctx.current;
    // The clip is looked up with the seed's slot as the current one, and the caller's slot is put
    // back straight after.
    ctx.current = slot;
    part.motion.set(*part.act_table[0], ctx.anim_lookup);
    ctx.current = was;
  }
  // 5.
  auto state = std::make_unique<Seed>();
  state->owner = owner;
  state->index = index;
  // 6.
  BossSystem own;
  own.kind = kSeedKind;
  own.ops = &kOps;
  own.owned = CloneBox<SystemState>(std::move(state));
  const BossDef& def = part_def(PartDef::seed);
  return boss::LentPart::make(def, std::move(part), systems::from_kinds(def.kinds), std::move(own), slot);
}

// The point matters to the throw alone. A burst asked for twice does nothing the second time, as
// the flag is already set. Other acts are ignored.
void enter_act(BossPart& part, Seed& seed, BattleCtx& ctx, std::int16_t act, const ps2f::Vec4& point) {
  switch (act) {
    case kThrowAct: seed_throw(part, seed, ctx, point); return;
    case kRootAct: seed_root(part, seed, ctx); return;
    case kBurstAct:
      detail::glow_off(seed, ctx);
      if (seed.bursting != 0) return;
      seed.bursting = 1;
      part.set_act(ctx, kBurstAct, kSeedHeld, true);
      return;
    default: return;
  }
}

// Fills the output even for a hidden seed and leaves it to the returned flag to say so. The matrix
// is raised by 50 and scaled by three, while output.position stays the slot's own.
bool prepare(BossPart& part, Boss& body, BattleCtx& ctx) {
  const Chara& me = ctx.scene->at(ctx.current);
  const ps2f::Vec4 at{me.pos.x, me.pos.y, ps2f::add(me.pos.z, bits(50.0f)), ps2f::kOne};
  const std::uint32_t three = bits(3.0f);
  const ps2f::Mat4 m = ps2f::Mat4::from_srt_zyx(at, part.rotation, {three, three, three, three});
  std::array<std::uint8_t, 64> record{};
  static_assert(sizeof(m) == 64);
  std::memcpy(record.data(), &m, 64);
  body.output.record = record;
  body.output.position = me.pos;
  body.output.rotation = part.rotation;
  body.output.shown = part.shown;
  body.output.byte = part.shown != 0 && part.hold == 0 ? 1 : 0;
  return part.shown != 0;
}

void react_to_hit(BossPart& part, BattleCtx& ctx) {
  Chara& me = ctx.scene->at(ctx.current);
  const std::uint16_t kind = me.affect_kind;
  // 1.
  if (kind == 21) {
    // Placed before the lock and defeat test, so kind 21 reaches take_hit even when other hits are
    // refused.
    part.take_hit(ctx);
    return;
  }
  // 2.
  if (part.act_lock == 2 || part.defeated != 0) return;
  if (kind != 1 && kind != 3) {
    // 5.
    part.take_hit(ctx);
    return;
  }
  // 3.
  seed_blow(part, ctx, me);
  // 4. A blow of the element that withers the seed marks it.
  const std::int16_t skill = me.affect_skill;
  const auto& skills = ctx.tables->skills;
  // The index is checked before the table is read. The mask wants bit 1 set with bit 0 and bits 16
  // to 18 clear: flags of 2 pass, 3 and 0x10002 do not.
  if (skill != 1 && skill >= 0 && static_cast<std::size_t>(skill) < skills.size() &&
      (skills[static_cast<std::size_t>(skill)].flags & 0x70003u) == 2) {
    detail::push_seed_effect(ctx, kGlowHit, ctx.current, nullptr, 0);
  }
}

namespace detail {

// Safe to call repeatedly: once the flag is cleared no second effect goes out, so burst, countdown
// and remove may all call it.
void glow_off(Seed& seed, BattleCtx& ctx) {
  if (seed.glow == 0) return;
  seed.glow = 0;
  const ps2f::Vec4 origin{0, 0, 0, ps2f::kOne};
  push_seed_effect(ctx, kGlowRooted, ctx.current, &origin, 0);
}

// Does not clear bursting or refill hp; seed_throw does that when the seed is used again. It acts
// on ctx.current, which must be the seed's slot.
void remove(BossPart& part, Seed& seed, BattleCtx& ctx) {
  part.hold = 1;
  part.shown = 0;
  part.collision = 0;
  seed.sinking = 0;
  ctx.scene->delist(ctx.current);
  ctx.push_command(cmd::Kind17{});
  glow_off(seed, ctx);
}

}  // namespace detail
}  // namespace tovel::battle::ulvareth::seed
