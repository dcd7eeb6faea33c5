// Zenthra's core: its set-up, its forms, its curves, its appearance and flight, its fades
// and the watch that exposes it.
#include "tovel/battle/boss/state_hash.h"
#include "tovel/battle/boss/zenthra/core.h"

#include <cmath>

#include "boss/zenthra/detail.h"
#include "tovel/battle/boss/part_services.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/chara.h"
#include "tovel/battle/tables.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"

namespace tovel::battle::zenthra {

namespace {

using namespace detail;
using core::damage_limit_for, core::new_path, core::segment_points, core::set_form, core::spline_point;

// The steps are console floats kept as raw bits and handed to ps2f as they are. A fade that climbs
// by 0.02 a call needs about 50 calls to go from 0 to 1, and one that climbs by 0.05 about 20.
constexpr std::uint32_t kFadeStep = 0x3CA3D70Au;      // 0.02
constexpr std::uint32_t kHideFade = 0x3C75C28Fu;      // 0.015
constexpr std::uint32_t kModeFade = 0x3D4CCCCDu;      // 0.05
constexpr std::uint32_t kTurnStep = 0x3CF5C28Fu;      // 0.03
constexpr std::uint32_t kPi = boss_detail::kPiBits;
constexpr std::uint32_t kNegPi = 0xC0490FDBu;

// |x| of a console float.
std::uint32_t abs_bits(std::uint32_t x) { return ps2f::abs(x); }
// Reinterprets the bits and converts nothing, so 0x3F800000 comes back as 1.0f and not as a large
// integer.
float as_float(std::uint32_t x) { return std::bit_cast<float>(x); }
// A plain single-precision sum, as the curve's offsets are computed.
std::uint32_t plain_add(std::uint32_t a, float b) { return bits(as_float(a) + b); }
// The constant comes first: plain_from(-50.0f, b) with b holding 300.0 gives -350.0, so the result
// lies below the constant for a positive b.
std::uint32_t plain_from(float a, std::uint32_t b) { return bits(a - as_float(b)); }

ps2f::Vec4 offset(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return {x, y, z, ps2f::kOne}; }

// A product of a console float and an integer limit, truncated toward zero and saturated.
std::int32_t limit_of(std::int32_t max_hp, float share) {
  // The share is multiplied as a console float before the cut to an integer. With max_hp 4000 and
  // a share of 0.25 the limit is 1000.
  return ps2f::to_i32(ps2f::mul(ps2f::from_i32(max_hp), bits(share)));
}

Chara& core_chara(BattleCtx& ctx, Slot slot) { return ctx.scene->at(slot); }

// Turns a vector along y about the z axis, so the core lands on a circle around core.centre:
// radius 5 for forms below 5, radius 500 for the rest.
void place_core(BattleCtx& ctx, Slot slot, const ZenthraCoreWords& core) {
  // The appearance puts the core near the centre at a random turn.
  const std::uint32_t a = boss_detail::random_angle(ctx.random());
  const std::uint32_t r = core.form_type < 5 ? bits(5.0f) : bits(500.0f);
  const ps2f::Mat4 turn = ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), a);
  const ps2f::Vec4 p = ps2f::Mat4::apply(turn, {0, r, 0, ps2f::kOne});
  core_chara(ctx, slot).pos = ps2f::Vec4::add(core.centre, p);
}

// Parity 1 hides the even effect and parity 0 the odd one, so passing the core's own parity hides
// the other form's effect. In core.effects, entries 0 and 1 say that an effect was started and
// entries 2 and 3 that it is hidden; an effect that was never started is left alone.
void hide_form_effect(BattleCtx& ctx, ZenthraCoreWords& core, Slot slot, std::int32_t parity) {
  if (parity == 1 && core.effects[0] != 0) {
    core.effects[2] = 1;
    set_effect_mode(ctx, kEffectEven, slot, 1);
  } else if (parity == 0 && core.effects[1] != 0) {
    core.effects[3] = 1;
    set_effect_mode(ctx, kEffectOdd, slot, 1);
  }
}

// Step 2 of the drive: the appearance counts its cues, places the core while unseen and
// fades it in.
void appear(boss::LentPart& entry, ZenthraCore& core, BattleCtx& ctx) {
  const Slot m = entry.slot;
  const ps2f::Vec4 at = core_chara(ctx, m).pos;
  if (core.appearance == 0) ctx.push_command(cmd::CueAtByte{at, 193, 56});
  if (core.appearance == 5) ctx.push_command(cmd::CueAtByte{at, 194, 60});
  if (core.appearance == 12) ctx.push_command(cmd::CueAtByte{at, 193, 58});
  // The block below sets the count back to 0 after this step, so in a fresh appearance the cues at
  // 0, 5 and 12 are counted from the second call on.
  ++core.appearance;
  // The fade is exactly 0 only on the first call, because every call adds to it further down. This
  // makes the block a one-time start.
  if (core.fade == 0) {
    place_core(ctx, m, core);
    entry.body->part.shown = 1;
    Payload p;
    p.put(std::int32_t{1}).vec({0, 0, 0, ps2f::kOne}).put(std::uint8_t{0}).put(m).put(std::uint8_t{255}).put(
        std::int32_t{7});
    push_effect_kind(ctx, 5, p);
    // reset_for_cycle raises this flag so that its set_form adds to hp_boost. It must be down
    // before exposed_step changes form, or each change of parity would add the boost again.
    core.boost_flag = 0;
    core.segment = 1;
    // Has to follow place_core, since the new path begins at the position the core holds at this
    // moment.
    new_path(core, m, ctx);
    core.appearance = 0;
  }
  core.fade = ps2f::add(core.fade, kFadeStep);
  if (ps2f::lt(core.fade, ps2f::kOne)) return;
  core.appearing = 0;
  core.fade = ps2f::kOne;
  // The core joins the scene's list only when fully visible; its death takes it off again.
  ctx.scene->enlist(m);
  // Both effects are started once and then only switched between modes. The death clears
  // core.effects, so the next appearance starts them anew.
  if (core.effects[0] == 0) {
    for (const auto& [id, word] : {std::pair{kEffectEven, 8}, std::pair{kEffectOdd, 264}}) {
      Payload p;
      p.put(std::int32_t{1}).put(std::uint32_t{0}).put(std::uint32_t{0}).put(bits(250.0f)).put(ps2f::kOne);
      p.put(std::uint8_t{0}).put(m).put(id).put(m).put(std::int32_t{word});
      push_effect_kind(ctx, 5, p);
    }
    core.effects[0] = core.effects[1] = 1;
  }
  hide_form_effect(ctx, core, m, core.parity);
  const Chara& c = core_chara(ctx, m);
  // Worked out last because the limit is a share of max_hp and depends on the form and the cycle,
  // all of which set_form and the reset have settled by now.
  core.damage_limit = damage_limit_for(core, c.max_hp, false);
}

// Step 7 in mode 4: the exposed core speeds along hidden for two segments, then changes
// form.
void exposed_step(boss::LentPart& entry, ZenthraCore& core, BattleCtx& ctx) {
  BossPart& part = entry.body->part;
  const Slot m = entry.slot;
  // The first call only prepares the hiding: it saves the speed for the way back, makes the core
  // five times as fast and stops hits on it. The segment count starts at 0 here, and fly raises it
  // while the mode is 4.
  if (core.hide_flag == 0) {
    core.hide_start = core.segment;
    core.hide_flag = 1;
    core.saved_speed = core.speed;
    core.speed = ps2f::mul(bits(5.0f), core.speed);
    as_slot(ctx, m, [&] { part.disable_hits(ctx); });
    core.segments_exposed = 0;
    // The form's own effect hides with it: the odd form's for parity 1, the even's for 0.
    hide_form_effect(ctx, core, m, 1 - core.parity);
    return;
  }
  ++core.hide_timer;
  const std::uint32_t f = ps2f::sub(core.fade, kHideFade);
  // Held at 0 from below, since the exact comparison with 0 further down decides when the hiding
  // may end. From 1 this takes about 67 calls.
  core.fade = positive(f) ? f : 0;
  // The timer runs from 1 to hide_length, then falls to 0, and the command goes out whenever it is
  // back at 1. With hide_length 3 it reads 1, 2, 3, 0, 1, so a command is pushed every fourth
  // call.
  if (core.hide_timer > core.hide_length) {
    core.hide_timer = 0;
  } else if (core.hide_timer == 1) {
    cmd::Kind31 k;
    k.word = m;
    k.values = {part.motion.frame >> 8, 0, 0, 0, ps2f::kOne, 0, 0, 0, ps2f::kOne, 0x00187500u, bits(30.0f)};
    k.further = {0, bits(80.0f), core.fade, bits(-0.02f)};
    ctx.push_command(k);
  }
  // Both must hold: the core is fully faded and has finished two segments. In the final stage
  // drive sets the count to 2, so there the fade alone decides.
  if (core.fade != 0 || core.segments_exposed < 2) return;
  core.mode = 0;
  core.speed = core.saved_speed;
  core.hide_flag = 0;
  if (core.final_stage == 0) {
    // Flips between 0 and 1, which moves set_form to the other row of the form's pair.
    core.parity ^= 1;
    const bool withdrawn = core_chara(ctx, m).state == 1;
    set_form(ctx, core, m, core.form_type, core.parity);
    Chara& c = core_chara(ctx, m);
    // set_form may leave the core at full hp, so the hp is put back to the mark that
    // check_exposure took on entering mode 4. The withdrawn state is carried over the form change
    // in the same way.
    c.hp = static_cast<std::int16_t>(core.hp_mark);
    if (withdrawn) c.state = 1;
  }
  as_slot(ctx, m, [&] { part.set_act(ctx, 0, 0, true); });
}

void fly(ZenthraCore& core, Slot m, BattleCtx& ctx) {
  // t runs from 0 to 1 along one segment. Going past 1 starts the next segment at 0, and what t
  // had beyond 1 is dropped.
  if (ps2f::lt(ps2f::kOne, core.t)) {
    core.t = 0;
    ++core.segment;
    if (core.mode == 4) ++core.segments_exposed;
    core.segment_changed = 1;
  }
  if (core.segment >= 1 && core.segment <= 3) {
    spline_point(core.t, m, *ctx.scene, segment_points(core, core.segment));
  } else if (core.segment == 4) {
    // After segment 3 a new path is drawn from where the core now stands. Returning here leaves t
    // at 0, so the next call begins segment 1 at its first point.
    new_path(core, m, ctx);
    core.segment = 1;
    return;
  }
  // moving holds a float but serves as a switch: at 0 the core stays at its point on the curve and
  // t keeps its value.
  if (core.moving != 0) core.t = ps2f::add(core.t, core.speed);
}

}  // namespace

// Fields are listed by hand. A field added to ZenthraCoreWords has to be added here too, or two
// states that differ only in it would hash alike.
void hash_value(StateHash& h, const ZenthraCoreWords& w) {
  h.add(w.mobble_slots, w.wave, w.origin, w.path, w.centre, w.effect_place, w.view_angles, w.lift, w.alternative,
        w.final_hp_flag, w.final_hp, w.fade, w.target_mode, w.choices, w.t, w.speed, w.moving, w.segment, w.chosen,
        w.launch_phase, w.mode, w.previous_mode, w.launches, w.hide_flag, w.hide_timer, w.hide_length, w.exposure_timer,
        w.hp_mark, w.damage_limit, w.time_limit, w.segment_word, w.segment_changed, w.launch_timer, w.launch_gap,
        w.start_wait, w.start_limit, w.cycle, w.parity, w.exposure_cause, w.wave_marker, w.appearance, w.variant,
        w.segments_exposed, w.hide_start, w.saved_speed, w.form_type, w.hp_boost, w.effects, w.final_stage, w.appearing,
        w.fade_done, w.boost_flag, w.spare_word, w.spare_byte, w.report, w.request, w.down, w.reset, w.anchor);
}

void ZenthraCore::hash(StateHash& h) const { h.add(static_cast<const ZenthraCoreWords&>(*this)); }

// The pointer form of dynamic_cast gives null for another kind of state, so such a comparison
// answers false instead of throwing.
bool ZenthraCore::same(const SystemState& other) const {
  const auto* o = dynamic_cast<const ZenthraCore*>(&other);
  return o != nullptr && static_cast<const ZenthraCoreWords&>(*o) == static_cast<const ZenthraCoreWords&>(*this);
}

// Callers get a reference and need no check of their own: a part whose own system is not a
// ZenthraCore ends in fatal.
ZenthraCore& core_of(boss::LentPart& core) {
  auto* s = dynamic_cast<ZenthraCore*>(core.own.owned.get());
  if (s == nullptr) tovel::fatal("a system the def names");
  return *s;
}

namespace core {

boss::LentPart setup(BattleCtx& ctx, Slot core_slot, std::uint64_t origin, std::int32_t fight) {
  // 1.
  BossPart part = BossPart::reset();
  auto state = std::make_unique<ZenthraCore>();
  ZenthraCore& core = *state;
  core.origin = origin;
  // The fight number doubles as the form type, and the same number goes to set_form and to each
  // Mobble's set-up.
  core.form_type = static_cast<std::int16_t>(fight);
  // 2.
  Chara& c = core_chara(ctx, core_slot);
  c.pos = ctx.boss_slot ? ctx.scene->at(*ctx.boss_slot).pos : ps2f::Vec4{0, 0, 0, ps2f::kOne};
  // 3.
  set_form(ctx, core, core_slot, static_cast<std::int16_t>(fight), 0);
  // 4.
  for (const std::optional<std::string_view>& clip : ctx.combat_tables().zenthra_core_anims) {
    // A clip that is absent still takes an entry, so the clips after it keep their positions in
    // the table.
    part.act_table.push_back(clip ? std::optional<std::string>(*clip) : std::nullopt);
  }
  // Read after set_form, which loads the row and its max_hp. Damage is measured from this mark, so
  // a mark taken earlier would count from the wrong height.
  core.hp_mark = core_chara(ctx, core_slot).max_hp;
  part.motion.set("ANM_ex0cnut0", ctx.anim_lookup);
  as_slot(ctx, core_slot, [&] { part.set_act(ctx, 0, 0, true); });
  // 5.
  for (std::int32_t i = 0; i < 5; ++i) {
    const Slot s = boss::spawn_foe(ctx, kMobbleRow);
    boss::LentPart m = mobble::set_up(ctx, s, core_slot, i, fight);
    MobbleState& r = record_of(m);
    r.mode = kHome;
    r.setup_byte = 1;
    // r refers to state reached through m, so every write to it has to come before m is given back
    // to the scene.
    std::move(m).give_back(*ctx.scene);
    core.mobble_slots.push_back(s);
  }
  // 6.
  core.wave.set("ANM_xx11wave", ctx.anim_lookup);
  // 7.
  const BossDef& def = part_def(PartDef::core);
  // Ownership of the state passes into the system here; the reference core was needed for all the
  // steps above and is not used after this.
  BossSystem own{kCoreKind, {}, &kCoreOps, CloneBox<SystemState>(std::move(state))};
  return boss::LentPart::make(def, std::move(part), systems::from_kinds(def.kinds), std::move(own), core_slot);
}

// The curve runs from the second of the four points to the third, and the outer two only shape it.
// Doubling p[0] and p[3] at the ends lets three segments run p[0] to p[1], p[1] to p[2] and p[2]
// to p[3].
std::array<ps2f::Vec4, 4> segment_points(const ZenthraCoreWords& core, std::int32_t segment) {
  const auto& p = core.path;
  switch (segment) {
    case 1: return {p[0], p[0], p[1], p[2]};
    case 2: return {p[0], p[1], p[2], p[3]};
    default: return {p[1], p[2], p[3], p[3]};
  }
}

// These are the Catmull-Rom weights. At t = 0 they are 0, 1, 0, 0 and at t = 1 they are 0, 0, 1,
// 0, so neighbouring segments meet. At t = 0.5 they are -1/16, 9/16, 9/16, -1/16.
void spline_point(std::uint32_t t, Slot slot, Scene& scene, const std::array<ps2f::Vec4, 4>& points) {
  using ps2f::add, ps2f::mul, ps2f::sub;
  const std::uint32_t t2 = mul(t, t), t3 = mul(t2, t);
  // Keep the grouping of these sums and products: float arithmetic rounds at each step, so another
  // order can change the last bits of the position.
  const std::uint32_t w0 = sub(add(mul(bits(-0.5f), t3), t2), mul(bits(0.5f), t));
  const std::uint32_t w1 = add(ps2f::kOne, add(mul(bits(1.5f), t3), mul(bits(-2.5f), t2)));
  const std::uint32_t w2 = add(mul(bits(0.5f), t), add(mul(bits(-1.5f), t3), mul(bits(2.0f), t2)));
  const std::uint32_t w3 = sub(mul(bits(0.5f), t3), mul(bits(0.5f), t2));
  ps2f::Mat4 m;
  for (int i = 0; i < 4; ++i) m[i] = points[static_cast<std::size_t>(i)];
  ps2f::Vec4 at = ps2f::Mat4::apply(m, {w0, w1, w2, w3});
  // The blend also runs over w, so it is set back to exactly one for a position.
  at.w = ps2f::kOne;
  scene.at(slot).pos = at;
}

void new_path(ZenthraCoreWords& core, Slot slot, BattleCtx& ctx) {
  const auto r_of = [&](double k) { return scaled_draw(ctx, k); };
  const auto abs_r = [&](double k) { return abs_bits(r_of(k)); };
  // 1. and 2.
  const std::uint32_t a = abs_r(350.0);
  const std::uint32_t b = abs_r(150.0);
  const std::uint32_t d = bits(as_float(a) + as_float(b));
  const ps2f::Vec4 s = ps2f::Vec4::add(core.centre, offset(0, d, 0));
  // The first point is the core's present position, which keeps the flight unbroken. The other
  // three start at one shared point above the centre in y and are spread by the offsets added at
  // the end.
  core.path = {ctx.scene->at(slot).pos, s, s, s};
  // 3.
  core.variant = std::abs(draw_remainder(ctx, 3));
  // A signed 32-bit draw times 2^-31 lies from -1 up to just below 1. This draw is taken before
  // the choice of variant and gives x1 in all three.
  const double r = static_cast<double>(draw_signed(ctx)) * 0x1p-31;
  const auto times_r = [&](double k) { return bits(static_cast<float>(r * k)); };
  // 4. Each point's x, y and z in that order.
  std::array<ps2f::Vec4, 3> by{};
  switch (core.variant) {
    case 0: {
      // The draws go into named variables first because declarators are evaluated left to right,
      // while C++ leaves the order of function arguments open. Another order would give the same
      // random numbers to other coordinates.
      const std::uint32_t x1 = abs_bits(times_r(650.0)), y1 = abs_r(100.0), z1 = abs_r(100.0);
      by[0] = offset(x1, y1, z1);
      const std::uint32_t x2 = plain_add(abs_r(650.0), -100.0f), y2 = plain_from(-50.0f, abs_r(300.0)),
                          z2 = abs_r(100.0);
      by[1] = offset(x2, y2, z2);
      const std::uint32_t x3 = r_of(450.0), y3 = abs_r(100.0), z3 = abs_r(100.0);
      by[2] = offset(x3, y3, z3);
      break;
    }
    case 1: {
      // x1 keeps the sign of r here, so the point may lie to either side, and the negated y1 puts
      // it at or below the shared point.
      const std::uint32_t x1 = times_r(650.0), y1 = ps2f::neg(abs_r(700.0)), z1 = abs_r(100.0);
      by[0] = offset(x1, y1, z1);
      const std::uint32_t x2 = plain_add(abs_r(450.0), 100.0f), y2 = abs_r(100.0), z2 = abs_r(100.0);
      by[1] = offset(x2, y2, z2);
      const std::uint32_t x3 = plain_add(abs_r(450.0), -100.0f), y3 = plain_from(-50.0f, abs_r(500.0)),
                          z3 = abs_r(100.0);
      by[2] = offset(x3, y3, z3);
      break;
    }
    // Reached by variant 2, the only value left after 0 and 1.
    default: {
      const std::uint32_t x1 = abs_bits(times_r(600.0)), y1 = ps2f::neg(abs_r(800.0)), z1 = abs_r(100.0);
      by[0] = offset(x1, y1, z1);
      const std::uint32_t x2 = r_of(650.0), y2 = abs_r(100.0), z2 = abs_r(100.0);
      by[1] = offset(x2, y2, z2);
      const std::uint32_t x3 = plain_add(abs_r(650.0), -100.0f), y3 = plain_from(-50.0f, abs_r(700.0)),
                          z3 = abs_r(100.0);
      by[2] = offset(x3, y3, z3);
      break;
    }
  }
  // Starts at path[1]; path[0] has to stay where the core is.
  for (std::size_t i = 0; i < 3; ++i) core.path[i + 1] = ps2f::Vec4::add(core.path[i + 1], by[i]);
}

// Forms 1 to 4 own a pair of rows, even parity first: form 3 with parity 1 takes row 37. Form 5
// loads row 15 only for parity -1. Without a row nothing is spawned, and just the form type is
// stored.
void set_form(BattleCtx& ctx, ZenthraCoreWords& core, Slot slot, std::int16_t form_type, std::int32_t parity) {
  std::optional<std::size_t> row;
  std::int16_t boost = 0;
  switch (form_type) {
    case 1: row = 32 + static_cast<std::size_t>(parity); break;
    case 2: row = 34 + static_cast<std::size_t>(parity), boost = 3000; break;
    case 3: row = 36 + static_cast<std::size_t>(parity), boost = 1500; break;
    case 4: row = 38 + static_cast<std::size_t>(parity), boost = 1000; break;
    case 5:
      if (parity == -1) row = 15;
      break;
    default: break;
  }
  if (row) {
    // The boost adds up over the cycles: two flagged calls for form 2 take it from 0 to 3000 and
    // then 6000. Calls without the flag still apply the sum so far.
    if (core.boost_flag != 0) core.hp_boost = static_cast<std::int16_t>(core.hp_boost + boost);
    boss::spawn_shared_part(ctx, slot, *row, slot);
    Chara& c = core_chara(ctx, slot);
    if (form_type != 5) {
      if (core.hp_boost != 0) {
        // Added after the row has been loaded, so the boost lies on top of the row's own max_hp.
        c.max_hp = static_cast<std::int16_t>(c.max_hp + core.hp_boost);
        c.hp = c.max_hp;
      }
    } else if (core.final_hp_flag != 0) {
      c.hp = c.max_hp = core.final_hp;
      if (FoeRecord* foe = c.foe()) foe->row.max_hp = core.final_hp;
    }
  }
  core.form_type = form_type;
}

// Gives the hp the core may lose before check_exposure ends the phase. Form 2 with max_hp 4000
// gets 1000 in cycle 0 and 800 later. Cases without a rule of their own return the limit already
// in force.
std::int32_t damage_limit_for(const ZenthraCoreWords& core, std::int32_t max_hp, bool final_stage) {
  const std::int32_t cycle = core.cycle;
  switch (core.form_type) {
    case 1: return 800;
    case 2: return limit_of(max_hp, cycle == 0 ? 0.25f : 0.2f);
    case 3: return limit_of(max_hp, cycle == 0 ? 0.3f : cycle == 1 ? 0.2f : 0.18f);
    case 4: return limit_of(max_hp, cycle == 0 ? 0.3f : cycle == 1 ? 0.25f : 0.22f);
    case 5:
      if (!final_stage) return core.damage_limit;
      if (cycle == 3) return limit_of(max_hp, 0.3f);
      if (cycle == 4) return 900;
      return core.damage_limit;
    default: return core.damage_limit;
  }
}

void drive(boss::LentPart& entry, std::span<boss::LentPart> mobbles, BattleCtx& ctx) {
  ZenthraCore& core = core_of(entry);
  BossPart& part = entry.body->part;
  const Slot m = entry.slot;
  // 1.
  if (core.final_stage != 0 && core.appearing != 0) {
    core.boost_flag = 0;
    core.segment = 0;
    core.appearance = 0;
    core.time_limit = 600;
    core.appearing = 0;
    core.fade = ps2f::kOne;
    ctx.scene->enlist(m);
    const std::int32_t max_hp = core_chara(ctx, m).max_hp;
    if (core.form_type == 5) core.hp_mark = max_hp;
    core.damage_limit = damage_limit_for(core, max_hp, true);
  }
  // 2.
  if (core.final_stage == 0 && core.appearing != 0) appear(entry, core, ctx);
  // 3.
  if (core.final_stage == 0) {
    std::uint32_t f = ps2f::add(part.rotation.z, kTurnStep);
    // Keeps the angle between -pi and pi. From 3.13 the step gives 3.16, which is past pi and
    // becomes about -3.12.
    if (ps2f::lt(kPi, f)) f = ps2f::sub(f, bits(6.2831855f));
    if (ps2f::lt(f, kNegPi)) f = ps2f::add(f, bits(6.2831855f));
    part.rotation.z = f;
  }
  // 4.
  if (part.act == 2) {
    const std::int32_t r = draw_remainder(ctx, 10);
    // The remainder runs from -9 to 9, so three of its nineteen values set the marker.
    if (r >= -1 && r <= 1) core.wave_marker = 4;
  }
  // 5.
  launch_mobbles(entry, mobbles, ctx);
  (void)check_exposure(entry, mobbles, ctx);
  // 6.
  const std::int16_t act = part.act;
  // These acts are carried on by run_act. Any other act except 0 is put back to 0, and the
  // targeting and flight below then wait for the next call.
  const bool run_by_acts = (act >= 1 && act <= 5) || (act >= 11 && act <= 14) || act == 20 || act == 21;
  if (act != 0 && !run_by_acts) {
    as_slot(ctx, m, [&] { part.set_act(ctx, 0, 0, true); });
  } else if (act == 0) {
    if (core.target_mode == 0) {
      core.target_mode = 1;
      ++core.choices;
    }
    if (core.target_mode == 1) {
      as_slot(ctx, m, [&] {
        const std::int32_t mode = draw_remainder(ctx, 15);
        core_chara(ctx, m).target = part.choose_target(ctx, mode, bits(999999.0f));
      });
    }
    // 7.
    if (core_chara(ctx, m).event_mark == 0 && core.mode != 6 && core.mode != 7 && core.mode != 8) {
      // The exposed core keeps to its curve while it hides.
      if (core.mode == 4) exposed_step(entry, core, ctx);
      if (core.final_stage != 0) {
        // The core does not fly in the final stage, so no segment would ever be counted. Setting
        // the count to 2 lets exposed_step finish once the fade is 0.
        core.segments_exposed = 2;
      } else {
        fly(core, m, ctx);
      }
    }
  }
  // 8.
  core_chara(ctx, m).event_mark = 0;
}

void fade_step(boss::LentPart& entry, BattleCtx& ctx) {
  ZenthraCore& core = core_of(entry);
  // Fades run only while the core stands still. Mode 8 in set_part_mode clears moving for this,
  // and the end of mode 7 sets it again.
  if (core.moving != 0) return;
  if (core.mode == 7) {
    core.fade = ps2f::add(core.fade, kModeFade);
    if (!ps2f::lt(ps2f::kOne, core.fade)) return;
    core.moving = ps2f::kOne;
    // Goes back to the mode that was saved when the core was faded out.
    core.mode = core.previous_mode;
    core.fade = ps2f::kOne;
    core.fade_done = 1;
    if (entry.body->part.hold == 0) as_slot(ctx, entry.slot, [&] { entry.body->part.enable_hits(ctx); });
  } else if (core.mode == 8) {
    core.fade = ps2f::sub(core.fade, kModeFade);
    if (!ps2f::lt(core.fade, 0)) return;
    core.fade = 0;
    core.fade_done = 1;
    // Mode 6 is the rest after a fade-out: moving is still 0, and drive lets the core neither fly
    // nor hide in it.
    core.mode = 6;
  }
}

std::int16_t check_exposure(boss::LentPart& entry, std::span<boss::LentPart> mobbles, BattleCtx& ctx) {
  ZenthraCore& core = core_of(entry);
  const Slot m = entry.slot;
  Chara& c = core_chara(ctx, m);
  const std::int16_t hp = c.hp;
  // No exposure while Mobbles are being launched, while the core is already exposed or while it is
  // not fully visible. The timer stands still too.
  if (core.launch_phase == 1 || core.mode == 4 || ps2f::lt(core.fade, ps2f::kOne)) return hp;
  // 1. and 2.
  const std::int32_t timer = core.exposure_timer++;
  const bool within_time = timer < core.time_limit;
  // Either cause is enough. With a mark of 3000 and a limit of 750, an hp of 2250 exposes the
  // core.
  if (!within_time || core.hp_mark - hp >= core.damage_limit) {
    // 3.
    core.moving = 0;
    const std::int32_t recalled = recall_mobbles(entry, mobbles, ctx);
    as_slot(ctx, m, [&] { entry.body->part.disable_hits(ctx); });
    // The recall is repeated on each call, and the core stays still until a call finds nothing
    // left to recall and every Mobble home. Only then does mode 4 begin.
    if (recalled == 0 && core_chara(ctx, m).event_mark == 0 && all_home(mobbles)) {
      core.moving = ps2f::kOne;
      core.hp_mark = hp;
      core.exposure_timer = 0;
      core.wave_marker = 0;
      core.previous_mode = core.mode;
      core.mode = 4;
      // 1 stands for the damage limit and 2 for the time; if both are reached together, the time
      // wins.
      core.exposure_cause = within_time ? 1 : 2;
      advance_passes(mobbles, ctx.combat_tables());
    }
  }
  // 4.
  if (hp > core.hp_mark) core.hp_mark = hp;
  return hp;
}

}  // namespace core
}  // namespace tovel::battle::zenthra
