// The first form's staged attack (skill 252 with its camera and quake), its defeat with
// the camera drawing away, its hit reaction and its system phases.
#include "boss/ulvareth/first/detail.h"
#include "tovel/battle/boss/group.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/boss/ulvareth/seed.h"
#include "tovel/battle/boss/ulvareth/small.h"
#include "tovel/battle/enemy_ai/shared.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/skill.h"
#include "tovel/battle/tables.h"
#include "tovel/data/fatal.h"

namespace tovel::battle::ulvareth::first {

namespace {

using namespace detail;
// Plays the staged attack and the defeat as step machines on the part's step and counter, applies
// hits, and routes the system's phases. step is the way in: phase 11 lends the seeds and phase 12
// returns them, with the act, the seeds and the hit reaction relying on the loan. A killing blow
// in first_blow selects act 14, which detail::act sends to defeat, whose last step sets the hold
// that change_form waits for. Both sequences write the boss camera's stage and its second preset.
constexpr std::int32_t kStagedSkill = 252;
constexpr std::int32_t kDim = 0x64000000;
constexpr std::uint32_t kQuakeScale = bits(100.0f), kQuakeBound = bits(50.0f), kQuakeDamp = bits(-0.9f);
constexpr std::uint32_t kQuakeFloor = bits(10.0f);
constexpr std::uint32_t kDefeatHeight = bits(200.0f), kDefeatDrift = bits(10.0f);
constexpr std::uint32_t kStagedWhite = 0x80FFFFFFu;

// The eye is set 2500 out from the target along the heading to the aim point and 500 up, and looks
// at a point 100 above the target.
void open_staged_view(BossPart& part, BattleCtx& ctx) {
  const std::uint32_t q = heading(part.target_center, part.aim_image);
  const ps2f::Vec4 eye = boss::offset_point(ctx, part.target_pos, q, {bits(2500.0f), 0, bits(500.0f), ps2f::kOne});
  ps2f::Vec4 look = part.target_pos;
  look.z = ps2f::add(look.z, bits(100.0f));
  auto context = ctx.boss_camera_write();
  context->stage = 2;
  context->camera.presets[1].eye = eye;
  context->camera.presets[1].target = look;
}

void quake_view(FirstForm& form, BattleCtx& ctx) {
  {
    auto context = ctx.boss_camera_write();
    CameraState& preset = context->camera.presets[active_preset(context->camera)];
    // The offset is added to the view's own target, so the swings build on each other: a quake of
    // 100 puts it at +100, then +10, +91 and about +18.
    preset.target.x = ps2f::add(preset.target.x, form.quake.x);
    preset.target.y = ps2f::add(preset.target.y, form.quake.y);
    preset.target.z = ps2f::add(preset.target.z, form.quake.z);
  }
  // The negative factor turns the swing around each frame and takes a tenth off it. Below 10 it is
  // cut to zero, which ends the quake.
  form.quake.z = ps2f::mul(form.quake.z, kQuakeDamp);
  if (ps2f::lt(ps2f::abs(form.quake.z), kQuakeFloor)) form.quake.z = 0;
}

// A blow of kinds 1 and 3 on the form.
void first_blow(BossPart& part, FirstForm& form, BattleCtx& ctx) {
  Chara& me = self(ctx);
  if (ctx.party_all_down() || ctx.suppress != 0) return;
  const std::int32_t amount = me.affect_amount;
  ctx.push_command(cmd::NumberShown{2, amount});
  // A negative amount still shows its number but takes no hit points and causes no flinch.
  if (amount < 0) return;
  ctx.push_command(cmd::CueAt{me.pos, 195});
  ctx.push_command(cmd::HitSpark{me.cause});
  const std::int32_t left = me.hp - amount;
  // With 500 hit points a blow of 499 leaves 1 and the form fights on, while a blow of 500 is the
  // killing one.
  if (left < 1) {
    // The killing blow takes every thrown seed down with the form.
    form.seeds_paused = 1;
    const Slot was = ctx.current;
    for (boss::LentPart& s : form.seeds.entries) {
      if (s.body->part.hold != 0) continue;
      ctx.current = s.slot;
      s.body->part.set_act(ctx, seed::kDyingAct, 2, true);
    }
    // The form's slot must be current again before the lines below, or the defeat act and the zero
    // hit points would go to the last seed visited.
    ctx.current = was;
    part.speed = 0;
    part.act_vector = first_unit_w();
    part.set_act(ctx, 14, 2, true);
    self(ctx).hp = 0;
    return;
  }
  ++form.hits;
  // Kind 3 does damage without a flinch. For kind 1 the low bit of the reaction word picks the
  // act: odd gives 1 and even gives 2.
  if (me.affect_kind == 1) part.set_act(ctx, static_cast<std::int16_t>(2 - (ctx.situation->reaction_word & 1)), 0, true);
  self(ctx).hp = static_cast<std::int16_t>(left);
}

}  // namespace

// Step 0 takes the form and the seeds that are out from play and sets the view, step 1 starts the
// skill, step 2 shakes the camera, and the last step undoes what step 0 did.
void detail::staged_attack(BossPart& part, FirstForm& form, BattleCtx& ctx) {
  switch (part.act_step()) {
    case 0: {
      part.retarget(ctx, 0);
      // A lost target leaves before anything has been switched off, so there is nothing to undo on
      // this path.
      if (!has_living_target(ctx)) {
        wait_list(form, part, ctx);
        return;
      }
      part.track_target(ctx);
      part.disable_hits(ctx);
      seed_hits(form, ctx, false);
      ctx.push_command(cmd::Kind8{1});
      busy_on(part, ctx, 1);
      ctx.push_command(cmd::Kind41{kStagedSkill});
      ctx.push_command(cmd::Kind12{});
      if (part.tint_switch == 1) {
        ctx.push_command(cmd::TintStart{kDim, 15, 15, 3000});
        // fade remembers whether a tint was started here: 0 means that step 2 has one to end, and
        // -1 that it has none.
        form.fade = 0;
      } else {
        form.fade = -1;
      }
      open_staged_view(part, ctx);
      boss::set_stage(part, 1);
      return;
    }
    case 1: {
      if (boss::count_up(part) != 60) return;
      const std::optional<Slot> target = self(ctx).target;
      if (target && ctx.tables != nullptr) {
        const std::optional<SkillStart> start = skill::start(ctx.tables->skills, *ctx.scene, ctx.current, *target,
                                                             kStagedSkill, kPlainStart, false, ctx.random());
        if (start) ctx.push_command(boss::skill_started(*start, 0, kStagedSkill, 1, *target));
      }
      // The sequence goes on even if no skill could be started, so the camera, the hits and the
      // busy flag are still restored at the end.
      boss::set_stage(part, 2);
      return;
    }
    case 2: {
      const std::uint16_t n = boss::count_up(part);
      // Four quakes start 20 counts apart. The first three have 20 frames of shaking each and the
      // last has five, 155 to 159.
      if (n == 95 || n == 115 || n == 135 || n == 155) {
        form.quake = first_unit_w();
        form.quake.z = enemy_ai::random_float(ctx.random(), kQuakeScale, kQuakeBound);
      }
      if (n >= 95 && n <= 159) quake_view(form, ctx);
      if (n == 160) {
        if (form.fade >= 0 && form.fade <= 3 && part.tint_switch != 0) ctx.push_command(cmd::TintEnd{kDim, 15});
        form.fade = -1;
        boss::set_stage(part, 3);
      }
      return;
    }
    default: {
      if (boss::count_up(part) != 15) return;
      // From here on each line reverses one of step 0's changes, and all of it must be done before
      // the next act begins.
      busy_off(part);
      part.enable_hits(ctx);
      seed_hits(form, ctx, true);
      ctx.push_command(cmd::Kind8{0});
      ctx.push_command(cmd::Kind12{});
      ctx.push_command(cmd::Kind11{0});
      ctx.boss_camera_write()->stage = 1;
      form.seeds_paused = 0;
      // The next act starts at its own step 0: a hop then opens with its sound and its
      // withdrawal, a walk with its choice of target.
      (void)next_pattern(form, part, ctx);
      return;
    }
  }
}

// Step 0 withdraws the form and sets the camera, step 1 lets it draw away while the form vanishes,
// and the last step waits for the event before releasing the form.
void detail::defeat(BossPart& part, FirstForm& form, BattleCtx& ctx) {
  Chara& me = self(ctx);
  switch (part.act_step()) {
    case 0: {
      part.disable_hits(ctx);
      seed_hits(form, ctx, false);
      ctx.push_command(cmd::Kind8{1});
      busy_on(part, ctx, 0);
      form.object = part.pool.spawn_at(ctx, PoolBlueprint::of_type(7), me.pos, part.rotation);
      form.object_wait = 1;
      part.rotation.z = part.aim_heading;
      // The view looks at a fixed height of 200 over the form's spot, whatever height the form
      // died at.
      const ps2f::Vec4 low{me.pos.x, me.pos.y, kDefeatHeight, me.pos.w};
      ps2f::Mat4 m = ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), boss_detail::kNegHalfPi);
      m = ps2f::Mat4::rotate_z(ps2f::Mat4::rotate_y(ps2f::Mat4::rotate_x(m, part.rotation.x), part.rotation.y),
                               part.aim_heading);
      // The eye starts as an offset of 2000 along and 50 up, turned by the form's rotation with
      // the aim heading in place of its own z.
      const ps2f::Vec4 turned = ps2f::Mat4::apply(m, {bits(2000.0f), 0, bits(50.0f), ps2f::kOne});
      const ps2f::Vec4 eye = ctx.wrap(boss_detail::add_xyz(ctx.image(low), turned));
      {
        auto context = ctx.boss_camera_write();
        context->stage = 2;
        context->camera.presets[1].eye = eye;
        context->camera.presets[1].target = low;
        context->camera.presets[active_preset(context->camera)].style = 3;
      }
      form.seeds_paused = 1;
      form.fade = -1;
      boss::set_stage(part, 1);
      return;
    }
    case 1: {
      const std::uint16_t old = boss::count_up(part);
      if (old >= 60) {
        auto context = ctx.boss_camera_write();
        CameraState& preset = context->camera.presets[active_preset(context->camera)];
        // The eye moves by 10 a frame at counts 60 to 250, which is 191 frames or 1910 in all.
        preset.eye = boss::offset_point(ctx, preset.eye, part.aim_heading, {kDefeatDrift, 0, 0, ps2f::kOne});
      }
      if (old == 150) {
        form.fade = 0;
        ctx.push_command(cmd::Kind33{1, 100, 20, kStagedWhite});
        ctx.push_command(cmd::Kind51{3});
        ctx.scene->delist(ctx.current);
        ctx.push_command(cmd::Kind17{});
      }
      // The spawned object may leave the pool before the sequence ends. Its flag is dropped then,
      // but the step's own timing does not depend on it.
      if (form.object_wait != 0 && !boss::ObjectRef::to(form.object).live(part.pool)) form.object_wait = 0;
      if (old >= 250) {
        ctx.push_command(cmd::Kind10{106, 2});
        // With shown at 0, phase 6 no longer advances the motion.
        part.shown = 0;
        boss::set_stage(part, 2);
      }
      return;
    }
    default:
      if (ctx.situation->event_word != -1) return;
      // This lets change_form go ahead, so it must not be set before the event word is back at -1.
      part.hold = 1;
      ctx.scene->delist(ctx.current);
      ctx.push_command(cmd::Kind17{});
      ctx.boss_camera_write()->stage = 1;
      return;
  }
}

void detail::react(BossPart& part, FirstForm& form, BattleCtx& ctx) {
  // No kind of effect gets through in these two states, healing included.
  if (part.act_lock == 2 || part.defeated != 0) return;
  Chara& me = self(ctx);
  switch (me.affect_kind) {
    case 1:
    case 3: first_blow(part, form, ctx); return;
    // The walk reads this flag and stands still while it is set.
    case 5: part.stun = 1; return;
    case 6: part.stun = 0; return;
    case 7:
    case 9:
      ctx.push_command(cmd::NumberShown{20, me.affect_amount});
      // The sum is made in 32 bits and capped before it is narrowed: 900 + 300 with a maximum of
      // 1000 gives 1000.
      me.hp = static_cast<std::int16_t>(std::min<std::int32_t>(me.hp + me.affect_amount, me.max_hp));
      return;
    default: return;
  }
}

// Phases without a case do nothing for this form.
void step(FirstForm& form, std::uint8_t phase, BossPart& part, BattleCtx& ctx) {
  switch (phase) {
    case 0: part.pool.step_kind9(ctx, false, part, nullptr, small_object::step_pooled); return;
    case 1: act(part, form, ctx); return;
    case 2:
      for (std::size_t i = 0; i < form.seeds.entries.size(); ++i) {
        // Held seeds do not run. The seed is passed by its index along with the whole form, so its
        // step can reach the other seeds as well.
        if (form.seeds.entries[i].body->part.hold == 0) seed::run(part, form, i, ctx);
      }
      return;
    case 6:
      // throw_seeds reads motion_ended to know when its clip is over. While the form is not shown
      // the last value stays.
      if (part.shown != 0) part.motion_ended = part.motion.step() ? 1 : 0;
      return;
    case 9: react(part, form, ctx); return;
    case 11: lend_seeds(form, *ctx.scene); return;
    case 12: give_seeds_back(form, *ctx.scene); return;
    default: return;
  }
}

}  // namespace tovel::battle::ulvareth::first
