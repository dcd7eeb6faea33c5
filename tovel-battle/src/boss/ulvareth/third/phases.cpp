// The third form's system phases: the pool, the act machine, the eyes following the body,
// the motion and the placement, the hits with the health checks, and the eyes lent for
// the frame and given back; the small eyes' steering and the state's own operations.
#include <algorithm>

#include "boss/ulvareth/third/detail.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"
#include "tovel/battle/boss/state_hash.h"

namespace tovel::battle::ulvareth::third {

namespace {

using namespace detail;
// Runs the third form's share of each system phase, with step choosing the work by phase number.
// Phase 1 runs the act machine, phase 2 passes the body's state to the eyes, phases 6 and 7 step
// the clip and rebuild form.frame, and phase 9 takes hits and may change the pattern or start the
// defeat. form.frame ties them together, since home_point, and through it the eyes and the
// attacks, reads whatever the last placement left. The rest hashes and compares the state, steers
// the small eyes and takes bodies out of the fight and back.
constexpr std::int16_t kPhaseDefeatAct = 14;
constexpr std::uint8_t kPhaseDefeatLock = 2;

// Eyes are compared pair by pair in list order, so the same eyes in another order count as
// different.
bool same_eyes(const boss::LentParts& a, const boss::LentParts& b) {
  if (a.entries.size() != b.entries.size() || a.taken != b.taken) return false;
  for (std::size_t i = 0; i < a.entries.size(); ++i) {
    const boss::LentPart& x = a.entries[i];
    const boss::LentPart& y = b.entries[i];
    if (x.slot != y.slot || !(x.own == y.own) || !(x.body == y.body)) return false;
  }
  return true;
}

// Every small eye runs its follow step, then every great eye.
void follow_body(ThirdForm& form, BossPart& part, BattleCtx& ctx) {
  const ps2f::Vec4 p = home_point(form);
  const Chara& self = me(ctx);
  const SmallEyeMaster small{self.target, self.center, p, part.target_heading, part.target_distance};
  for (boss::LentPart& eye : form.small_eyes.entries) form.parts->follow_small(ctx, eye, small);
  const GreatEyeMaster great = great_master(form, part, ctx);
  for (boss::LentPart& eye : form.great_eyes.entries) form.parts->follow_great(ctx, eye, part, great);
}

void advance_motion(ThirdForm& form, BossPart& part, BattleCtx& ctx) {
  // The clip stands still while the body is not shown, and motion_ended keeps its last value. The
  // anchor offset below is renewed either way.
  if (part.shown != 0) part.motion_ended = part.motion.step() ? 1 : 0;
  form.anchor_offset = ps2f::Vec4::sub(ctx.image(home_point(form)), me(ctx).center);
}

void place_form(ThirdForm& form, BossPart& part, BattleCtx& ctx) {
  // update_view is not called for a body that is not shown. On either early return the old frame
  // stays, and home_point goes on using it.
  if (part.shown == 0 || !part.update_view(ctx)) return;
  form.frame = ps2f::Mat4::translate(ps2f::Mat4::rotate_zyx(ps2f::Mat4::identity(), part.rotation), me(ctx).pos);
}

// A hit's act reaches the small eyes too; the setter the framework calls has no room for
// them, so they are at hand for the length of the call.
thread_local std::span<boss::LentPart> tl_hit_group;
void set_hit_act(BossPart& part, BattleCtx& ctx, std::int16_t act, std::uint16_t mode, bool animate) {
  boss::set_group_act(part, tl_hit_group, ctx, act, mode, animate);
}

void check_health(ThirdForm& form, BossPart& part, BattleCtx& ctx) {
  Chara& self = me(ctx);
  // Only these two kinds of effect lead to the health checks; after any other, health is not
  // looked at here.
  if (self.affect_kind != 1 && self.affect_kind != 3) return;
  // 1.
  const auto half = static_cast<std::int16_t>(self.max_hp / 2);
  // half_done lets this happen once. Integer division rounds the half down: a maximum of 5001
  // gives 2500. The new list is started at once from position 0, and the position it returns is
  // kept for the next step.
  if (self.hp <= half && part.hold == 0 && !form.half_done) {
    ctx.push_command(cmd::Kind10{88, 0});
    form.half_done = true;
    part.pattern_set = 2;
    part.pattern_position = 0;
    form.second_half = 1;
    part.pattern_position = pattern_step(form, part, ctx, ctx.combat_tables().ulvareth_c_normal, 0);
  }
  // 2.
  if (part.hold == 0 && me(ctx).hp <= 0) {
    settle(form, part, kPhaseDefeatAct, kPhaseDefeatLock);
    const auto at = static_cast<std::size_t>(kPhaseDefeatAct);
    // settle sets the act without a clip, so the defeat's clip is started here, if the act table
    // has one.
    if (part.act_table.size() > at && part.act_table[at]) part.motion.set(*part.act_table[at], ctx.anim_lookup);
  }
  // 3.
  if (me(ctx).affect_amount > 0) {
    const std::int32_t r = draw(ctx);
    // The remainder is taken first and its sign dropped after, so the byte runs from 60 to 64: a
    // draw of -7 leaves -2, then 2, and gives 62.
    ctx.push_command(cmd::CueAtByte{me(ctx).pos, 195, static_cast<std::uint8_t>(60 + mod_then_abs(r, 5))});
  }
}

void take_hits(ThirdForm& form, BossPart& part, BattleCtx& ctx) {
  // The earlier span is put back after the call, so a nested call does not lose the outer one's
  // eyes. The health check follows take_hit because it reads what the hit left in the Chara.
  const std::span<boss::LentPart> before = tl_hit_group;
  tl_hit_group = form.small_eyes.entries;
  part.take_hit(ctx, set_hit_act);
  tl_hit_group = before;
  check_health(form, part, ctx);
}

void step_third(BossSystem& system, std::uint8_t phase, BossPart& part, BossSystems& /*others*/, BattleCtx& ctx) {
  auto* form = dynamic_cast<ThirdForm*>(system.owned.get());
  // The cast gives null both for an empty owner and for another system's state, and either one is
  // fatal.
  if (form == nullptr) tovel::fatal("a system the def names");
  step(*form, phase, part, ctx);
}

}  // namespace

const BossSystemOps kOps{nullptr, step_third, nullptr};

void hash_value(StateHash& h, const SmallEyeWords& w) {
  h.add(w.start, w.goal, w.back, w.speed, w.acceleration, w.owner, w.index);
}

void hash_value(StateHash& h, const GreatEyeWords& w) { h.add(w.owner, w.index); }

void hash_value(StateHash& h, const ThirdWords& w) {
  // Members are hashed by name. One added to ThirdWords but not to this list would leave states
  // that differ only there with equal hashes.
  h.add(w.wave, w.shots, w.glow, w.orb, w.small_slots, w.great_slots, w.anchor, w.frame, w.anchor_offset,
        w.lunge_origin, w.death_point, w.hold, w.tint, w.second_half, w.summon_id, w.summon_ready, w.effect_serial,
        w.hidden, w.half_done);
}

void SmallEyeState::hash(StateHash& h) const { h.add(static_cast<const SmallEyeWords&>(*this)); }

void GreatEyeState::hash(StateHash& h) const { h.add(static_cast<const GreatEyeWords&>(*this)); }

void ThirdForm::hash(StateHash& h) const {
  // The eye code is one of two tables; which one, not where it lives.
  h.add(static_cast<const ThirdWords&>(*this), parts == &eye_parts(), small_eyes, great_eyes);
}

bool SmallEyeState::same(const SystemState& other) const {
  return boss::same_words<SmallEyeState, SmallEyeWords>(*this, other);
}
bool GreatEyeState::same(const SystemState& other) const {
  return boss::same_words<GreatEyeState, GreatEyeWords>(*this, other);
}
bool ThirdForm::same(const SystemState& other) const {
  const auto* o = dynamic_cast<const ThirdForm*>(&other);
  // Here the parts tables are compared by address, while the hash takes only whether it is the
  // eye_parts() table.
  return o != nullptr && static_cast<const ThirdWords&>(*o) == static_cast<const ThirdWords&>(*this) &&
         o->parts == parts && same_eyes(o->small_eyes, small_eyes) && same_eyes(o->great_eyes, great_eyes);
}

// The reference points into the state the eye owns, so it is good only as long as that state is.
// An eye with another kind of state is fatal.
SmallEyeWords& steering(boss::LentPart& eye) {
  auto* s = dynamic_cast<SmallEyeState*>(eye.own.owned.get());
  if (s == nullptr) tovel::fatal("a small eye's own state");
  return *s;
}

GreatEyeWords& great_state(boss::LentPart& eye) {
  auto* s = dynamic_cast<GreatEyeState*>(eye.own.owned.get());
  if (s == nullptr) tovel::fatal("a great eye's own state");
  return *s;
}

// Moves each small eye that has speed along the line from its start to its goal. Nothing tests for
// arrival: an eye stops when its acceleration has brought the speed to 0.
void steer_small_eyes(boss::LentParts& small, BattleCtx& ctx) {
  for (boss::LentPart& eye : small.entries) {
    SmallEyeWords& s = steering(eye);
    if (!ps2f::lt(0, s.speed)) continue;
    // 1.
    s.speed = ps2f::add(s.speed, s.acceleration);
    if (ps2f::le(s.speed, 0)) s.speed = 0;
    // 2.
    const ps2f::Vec4 from = ctx.image(s.start), to = ctx.image(s.goal);
    // The direction comes from start and goal, not from where the eye is now, so the course stays
    // straight while those two stand.
    const std::uint32_t dx = ps2f::sub(to.x, from.x), dy = ps2f::sub(to.y, from.y);
    const std::uint32_t h =
        libm::sqrtf_sel(ctx.volume(), ps2f::add(ps2f::add(ps2f::mul(dx, dx), ps2f::mul(dy, dy)), ps2f::mul(0, 0)));
    // Taking the start's height less the goal's makes the pitch positive when the goal lies lower.
    const std::uint32_t pitch = libm::atan2f(ps2f::sub(from.z, to.z), h);
    const std::uint32_t yaw = heading(from, to);
    // 3.
    ps2f::Mat4 m = ps2f::Mat4::rotate_y(ps2f::Mat4::identity(), pitch);
    // The speed is laid along x, so the yaw needs the further quarter turn back before the vector
    // points along the course.
    m = ps2f::Mat4::rotate_z(ps2f::Mat4::rotate_z(m, yaw), kNegHalfPi);
    const ps2f::Vec4 v = ps2f::Mat4::apply(m, {s.speed, 0, 0, ps2f::kOne});
    // 4.
    Chara& c = ctx.scene->at(eye.slot);
    c.center = boss_detail::add_xyz(c.center, v);
    // The center moves on unwrapped, and only pos is brought back into the field's range.
    c.pos = ctx.wrap(c.center);
  }
}

void step(ThirdForm& form, std::uint8_t phase, BossPart& part, BattleCtx& ctx) {
  switch (phase) {
    case 0: part.pool.step_kind9(ctx, false, part, &form, small_object::step_pooled); return;
    case 1: fight(part, form, ctx); return;
    case 2: follow_body(form, part, ctx); return;
    case 6: advance_motion(form, part, ctx); return;
    case 7: place_form(form, part, ctx); return;
    case 9: take_hits(form, part, ctx); return;
    case 11: lend_eyes(form, *ctx.scene); return;
    case 12: give_eyes_back(form, *ctx.scene); return;
    default: return;
  }
}

namespace detail {

void withdraw(BattleCtx& ctx, Slot slot, BossPart& part) {
  Chara& c = ctx.scene->at(slot);
  // A body already withdrawn is left alone. A second pass would save the cleared collision over
  // the kept one, and bring_back would then have nothing to restore.
  if (!ctx.scene->contains(slot) || c.state != 0) return;
  c.state = 1;
  part.saved_collision = part.collision;
  part.collision = 0;
  part.withdrawn = 1;
}

void bring_back(BattleCtx& ctx, Slot slot, BossPart& part) {
  if (!ctx.scene->contains(slot)) return;
  ctx.scene->at(slot).state = 0;
  // A saved collision other than 0 comes back as 1. Clearing the saved value keeps a later call
  // from switching the collision on again.
  if (part.saved_collision != 0) {
    part.collision = 1;
    part.saved_collision = 0;
  }
  part.withdrawn = 0;
}

void withdraw_great_eyes(ThirdForm& form, BattleCtx& ctx) {
  const Slot was = ctx.current;
  for (boss::LentPart& eye : form.great_eyes.entries) {
    if (gone(eye)) continue;
    // The eye is the current body only for this call. The slot is put back because callers go on
    // to use ctx.current for the form itself, as the defeat does when it delists it.
    ctx.current = eye.slot;
    withdraw(ctx, eye.slot, eye.body->part);
    ctx.current = was;
  }
}

void return_great_eyes(ThirdForm& form, BattleCtx& ctx) {
  for (boss::LentPart& eye : form.great_eyes.entries) {
    // Eyes that are gone stay withdrawn, so a defeated eye does not return along with the body.
    if (!gone(eye)) bring_back(ctx, eye.slot, eye.body->part);
  }
}

void remove_from_scene(BattleCtx& ctx, const boss::LentPart& eye) {
  if (ctx.scene->contains(eye.slot)) ctx.scene->delist(eye.slot);
  ctx.push_command(cmd::Kind17{});
}

GreatEyeMaster great_master(const ThirdForm& form, const BossPart& part, BattleCtx& ctx) {
  // The first field is ctx.current, so this must be called on the form's own turn. The values are
  // those of the moment; a later change to hidden needs a new call.
  return {ctx.current, part.rotation, home_point(form), form.hidden};
}

std::array<std::uint8_t, 48> effect_placement(std::uint32_t effect, std::uint32_t number,
                                              const std::optional<ps2f::Vec4>& point, std::uint8_t byte) {
  // The effect is at byte 0, its number at 4, the point's four lanes from 16 to 31 and the byte at
  // 32. The rest stays zero, as do the lanes when no point is given.
  std::array<std::uint8_t, 48> out{};
  std::memcpy(out.data(), &effect, 4);
  std::memcpy(out.data() + 4, &number, 4);
  if (point) {
    const std::array<std::uint32_t, 4> lanes{point->x, point->y, point->z, point->w};
    std::memcpy(out.data() + 16, lanes.data(), 16);
  }
  out[32] = byte;
  return out;
}

void fade_by(BossPart& part, std::uint32_t step) {
  std::uint32_t f = ps2f::add(part.fade, step);
  // A fade of 0.9 moved by 0.2 stops at 1, and one of 0.1 moved by -0.2 stops at 0.
  if (ps2f::lt(ps2f::kOne, f)) f = ps2f::kOne;
  if (ps2f::lt(f, 0)) f = 0;
  part.fade = f;
  part.fade_base = f;
}

}  // namespace detail

}  // namespace tovel::battle::ulvareth::third
