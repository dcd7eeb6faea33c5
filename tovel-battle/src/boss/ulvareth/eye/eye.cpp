// Ulvareth's eyes: their making, their orbits and their step under the third form.
#include "tovel/battle/boss/ulvareth/eye.h"

#include <bit>

#include "boss/boss_detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/part_services.h"
#include "tovel/battle/boss/state_hash.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle::ulvareth::eye {

namespace {

constexpr std::size_t kEyeRow = 9;
constexpr std::uint16_t kEyeHeld = 3;
// The count starts at 0 and the 61st counted step clears the stun, with the speed held at 0
// through that step. Steps skipped by a hold are not counted.
constexpr std::int16_t kEyeStunFrames = 61;
constexpr std::uint32_t kSixthPi = 0x3F060A92u;      // pi/6
constexpr std::uint32_t kFiveSixthsPi = 0x40278D36u;  // 5·pi/6
constexpr std::uint32_t kFadeStep = 0x40555555u;      // 10/3
constexpr std::uint32_t kOrbitBase = 0x458CA000u;     // 4500.0
constexpr std::int32_t kWhite = 0xFFFFFF;

ps2f::Vec4 eye_unit_w() { return {0, 0, 0, ps2f::kOne}; }

// A signed draw scaled by 2^-31 and by `scale`, in double precision.
std::uint32_t eye_scaled(std::int32_t draw, double scale) {
  // The result lies between -scale and scale: a draw of 0x40000000 with a scale of 1000 gives 500.
  // It is rounded to single only once, at the end.
  return boss_detail::bits(static_cast<float>(static_cast<double>(draw) * 0x1p-31 * scale));
}
// Reading the unsigned draw as signed spreads it evenly about zero; 0xC0000000 becomes minus a
// half once scaled.
std::int32_t eye_draw(BattleCtx& ctx) { return static_cast<std::int32_t>(ctx.random().next_u32()); }
double pi_d() { return static_cast<double>(std::bit_cast<float>(boss_detail::kPiBits)); }

// The context's current slot for as long as the value lives.
class AtSlot {
 public:
  // The old slot is saved before the body replaces it. Copying is barred because a second
  // destructor would put the slot back at the wrong time.
  AtSlot(BattleCtx& ctx, Slot slot) : ctx_(ctx), was_(ctx.current) { ctx.current = slot; }
  ~AtSlot() { ctx_.current = was_; }
  AtSlot(const AtSlot&) = delete;
  AtSlot& operator=(const AtSlot&) = delete;

 private:
  BattleCtx& ctx_;
  Slot was_;
};

void eye_count_stun(BossPart& part) {
  if (part.stun == 0) {
    part.stun_counter = 0;
    return;
  }
  part.speed = 0;
  if (++part.stun_counter >= kEyeStunFrames) {
    part.stun_counter = 0;
    part.stun = 0;
  }
}

// The orbit turned by the spin: a translation by it, then the three rotations.
ps2f::Vec4 spun(const ps2f::Vec4& orbit, const ps2f::Vec4& spin) {
  ps2f::Mat4 m = ps2f::Mat4::translate(ps2f::Mat4::identity(), orbit);
  m = ps2f::Mat4::rotate_z(ps2f::Mat4::rotate_y(ps2f::Mat4::rotate_x(m, spin.x), spin.y), spin.z);
  // Applying the matrix to the origin gives the point the translation ends up at; the w of one is
  // what lets the translation count.
  return ps2f::Mat4::apply(m, eye_unit_w());
}

void eye_act(boss::LentPart& eye, EyeWords& w, BattleCtx& ctx, const third::SmallEyeMaster& master) {
  BossPart& part = eye.body->part;
  switch (part.act) {
    case 0:
      look_at(part, ctx, master.unwrapped);
      // The result replaces the orbit, so the spin is an angle per step and adds up over time.
      w.orbit = spun(w.orbit, w.spin);
      return;
    case 3:
      // Without a target the eye faces the origin. Nudge and drift are dropped here, so they do
      // not resume when the eye orbits again.
      look_at(part, ctx, master.target ? ctx.scene->at(*master.target).pos : eye_unit_w());
      w.nudge = eye_unit_w();
      w.drift_speed = 0;
      return;
    case 5: look_at(part, ctx, ctx.image(part.target_pos)); return;
    // An act not handled here is sent back to act 0, and the eye does not turn to look at anything
    // on this pass.
    default: part.set_act(ctx, 0, 1, true); return;
  }
}

void eye_move(BossPart& part, EyeWords& w, BattleCtx& ctx, const third::SmallEyeMaster& master) {
  if (part.act == 0) {
    if (!boss_detail::is_zero(w.drift_speed)) {
      w.orbit.x = ps2f::add(w.orbit.x, ps2f::mul(w.drift_speed, libm::sinf(w.drift_heading)));
      // Heading 0 drifts toward negative y and pi/2 toward positive x.
      w.orbit.y = ps2f::sub(w.orbit.y, ps2f::mul(w.drift_speed, libm::cosf(w.drift_heading)));
    }
    // The nudge is added on each orbiting step and is not used up here.
    w.orbit = boss_detail::add_xyz(w.orbit, w.nudge);
    Chara& c = ctx.scene->at(ctx.current);
    // The centre is the master's home image plus the orbit and stays unwrapped, while pos is its
    // wrapped form, so it has to be worked out second.
    c.center = boss_detail::add_xyz(ctx.image(master.home), w.orbit);
    c.pos = ctx.wrap(c.center);
  }
  frame::move_part(part, ctx);
}

void eye_fade(BossPart& part, EyeWords& w, BattleCtx& ctx) {
  if (part.motion.name) {
    part.motion_ended = part.motion.step() ? 1 : 0;
    // The command carries the fade's bit pattern, not a converted integer, and goes out before the
    // fade falls. A fade of 5 sends 5, then about 1.67, then 0, and goes on sending 0 while a
    // motion is set.
    ctx.push_command(cmd::Kind46{ctx.current, static_cast<std::int32_t>(w.fade), kWhite});
    if (!boss_detail::is_zero(w.fade)) {
      w.fade = ps2f::sub(w.fade, kFadeStep);
      if (ps2f::lt(w.fade, 0)) w.fade = 0;
    }
  }
  part.update_view(ctx);
}

// Both hooks are empty because an eye's work is done by step, which needs the master that these
// signatures do not carry.
void eye_prepare(BossSystem& /*system*/, Boss& /*body*/, BattleCtx& /*ctx*/) {}
void eye_own_step(BossSystem& /*system*/, std::uint8_t /*phase*/, BossPart& /*part*/, BossSystems& /*others*/,
                  BattleCtx& /*ctx*/) {}

}  // namespace

const BossSystemOps kOps{eye_prepare, eye_own_step, nullptr};

void hash_value(StateHash& h, const EyeWords& w) {
  // A new field in EyeWords has to be added here as well, or two differing states would hash
  // alike.
  h.add(w.orbit, w.orbit_image, w.nudge, w.spin, w.master, w.number, w.drift_heading, w.drift_speed, w.fade);
}

void EyeState::hash(StateHash& h) const {
  h.add(static_cast<const third::SmallEyeWords&>(*this), static_cast<const EyeWords&>(*this));
}

bool EyeState::same(const SystemState& other) const {
  // A state of another type fails the cast and counts as different instead of being compared.
  const auto* o = dynamic_cast<const EyeState*>(&other);
  return o != nullptr && static_cast<const third::SmallEyeWords&>(*o) == static_cast<const third::SmallEyeWords&>(*this) &&
         static_cast<const EyeWords&>(*o) == static_cast<const EyeWords&>(*this);
}

// Null comes back when the system holds some other kind of state; words below turns that into a
// fatal stop.
EyeWords* words_of(BossSystem& own) { return dynamic_cast<EyeState*>(own.owned.get()); }

EyeWords& words(boss::LentPart& eye) {
  EyeWords* w = words_of(eye.own);
  if (w == nullptr) tovel::fatal("an eye's own state");
  return *w;
}

std::uint32_t elevation(std::int32_t draw) {
  const std::uint32_t a = eye_scaled(draw, pi_d());
  // The draw covers -pi to pi and the result is always negative, from -5*pi/6 to -pi/6; the xor
  // flips the sign bit. A draw giving pi/2 returns -pi/2. Everything below pi/6, negative draws
  // included, lands on -pi/6, which is seven twelfths of the range.
  if (!ps2f::lt(a, kFiveSixthsPi)) return (kFiveSixthsPi ^ 0x80000000u);
  if (!ps2f::lt(a, kSixthPi)) return (a ^ 0x80000000u);
  return (kSixthPi ^ 0x80000000u);
}

boss::LentPart make(BattleCtx& ctx, Slot slot) {
  // 1.
  BossPart part = BossPart::reset();
  boss::spawn_shared_part(ctx, slot, kEyeRow, slot);
  part.act_table = boss::clip_table(ctx.combat_tables().ulvareth_eye_anims);
  // 2.
  {
    // The inner braces end the borrowed slot right after set_act, so the rest of the making runs
    // with the caller's slot.
    const AtSlot at(ctx, slot);
    part.set_act(ctx, 0, 0, true);
  }
  // 3.
  Chara& c = ctx.scene->at(slot);
  c.pos = eye_unit_w();
  c.center = ctx.image(c.pos);
  // 4.
  auto state = std::make_unique<EyeState>();
  const double degree = pi_d() / 180.0;
  // Each axis gets up to one degree a step either way. The draws are separate statements so that
  // their order stays x, y, z.
  const std::uint32_t sx = eye_scaled(eye_draw(ctx), degree);
  const std::uint32_t sy = eye_scaled(eye_draw(ctx), degree);
  const std::uint32_t sz = eye_scaled(eye_draw(ctx), degree);
  state->spin = {sx, sy, sz, ps2f::kOne};
  // 5.
  state->orbit = state->orbit_image = state->nudge = eye_unit_w();
  // 6.
  const BossDef& def = part_def(PartDef::eye);
  BossSystem own;
  own.kind = third::kSmallEyeKind;
  own.owned = CloneBox<SystemState>(std::move(state));
  return boss::LentPart::make(def, std::move(part), systems::from_kinds(def.kinds), std::move(own), slot);
}

void place(boss::LentPart& eye, BattleCtx& ctx, Slot master, std::int32_t number) {
  // The sign is tested first, since a negative number would turn into a huge one in the cast.
  if (number < 0 || static_cast<std::size_t>(number) >= third::kSmallEyes) tovel::fatal("an eye past the sixteenth");
  EyeWords& w = words(eye);
  third::SmallEyeWords& s = third::steering(eye);
  // Master and number are kept in both the eye's words and the steering words, and the two copies
  // must agree.
  w.master = s.owner = master;
  w.number = s.index = number;
  BossPart& part = eye.body->part;
  part.hold = 0;
  part.act_lock = kEyeHeld;
  part.act = 0;
  part.act_timer = 0;
  // 1.
  std::uint32_t radius = eye_scaled(eye_draw(ctx), 1000.0);
  // Clearing the sign bit folds the draw into 0 to 1000, so the radius runs from 4500 to 5500: a
  // draw worth -500 gives 5000. Radius, elevation and bearing are drawn in that order.
  radius = ps2f::add((radius & 0x7FFFFFFFu), kOrbitBase);
  // 2.
  const std::uint32_t up = elevation(eye_draw(ctx));
  // 3.
  const std::uint32_t b = eye_scaled(eye_draw(ctx), pi_d());
  // 4.
  const ps2f::Mat4 m = ps2f::Mat4::rotate_z(ps2f::Mat4::rotate_y(ps2f::Mat4::identity(), up), b);
  w.orbit = ps2f::Mat4::apply(m, {radius, 0, 0, ps2f::kOne});
  w.orbit_image = ctx.image(w.orbit);
}

void look_at(BossPart& part, BattleCtx& ctx, const ps2f::Vec4& point) {
  // The eye looked from is the one in the current slot, so the caller must have set it, as step
  // does with AtSlot.
  const Chara& c = ctx.scene->at(ctx.current);
  // A centre 300 above the point at a flat distance of 300 gives pi/4; a centre below it gives a
  // negative pitch.
  const std::uint32_t pitch = libm::atan2f(ps2f::sub(c.center.z, point.z), ctx.distance_2d(c.center, point));
  part.rotation = {pitch, 0, heading(c.center, point), ps2f::kOne};
}

void step(BattleCtx& ctx, boss::LentPart& eye, const third::SmallEyeMaster& master) {
  EyeWords& w = words(eye);
  BossPart& part = eye.body->part;
  const AtSlot at(ctx, eye.slot);
  // 1.
  part.target_heading = master.heading;
  part.target_distance = master.distance;
  ctx.scene->at(eye.slot).target = master.target;
  // 2.
  if (part.hold != 0) return;
  // 3.
  frame::aim(part, ctx);
  part.report_state(ctx, static_cast<std::uint16_t>(ctx.situation != nullptr ? ctx.situation->defeat_value : 0));
  // The stun is counted before the move so that the speed it zeroes is already 0 when move_part
  // runs.
  eye_count_stun(part);
  // 4.
  eye_act(eye, w, ctx, master);
  eye_move(part, w, ctx, master);
  // 5.
  eye_fade(part, w, ctx);
  // 6.
  ctx.scene->at(eye.slot).event_mark = 0;
}

}  // namespace tovel::battle::ulvareth::eye
