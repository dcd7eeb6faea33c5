// The second form's two skill attacks, skill 244 on its target (act 6) and skill 157 on
// every member (act 21), with the opening and closing the staged attacks share.
#include "boss/ulvareth/second/detail.h"
#include "tovel/battle/boss/group.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/skill.h"
#include "tovel/battle/tables.h"

namespace tovel::battle::ulvareth::second {

namespace {

using namespace detail;
// Steps two skill attacks through numbered stages: one call handles one frame, acts on the current
// stage and returns. Both open by retargeting, giving up through no_target when the target is not
// alive, then turning hits off and starting a tint. They wait on a frame count, start the skill,
// end the tint and close. The helpers in namespace detail hold the paired halves of that frame,
// and form.fade carries between them whether a tint is still to be ended.
constexpr std::int32_t kOpeningDim = 0x64000000;
constexpr std::int32_t kTargetSkill = 244, kPartySkill = 157;

// Does nothing without tables, and pushes no command when skill::start returns empty, so a refused
// start passes silently and the attack's stages run on as usual.
void start_skill_on(BattleCtx& ctx, Slot target, std::int32_t skill, std::int32_t value) {
  if (ctx.tables == nullptr) return;
  const std::optional<SkillStart> start =
      skill::start(ctx.tables->skills, *ctx.scene, ctx.current, target, skill, kPlainStart, false, ctx.random());
  if (start) ctx.push_command(boss::skill_started(*start, value, skill, 1, target));
}

}  // namespace

// With with_fade false, form.fade is left as it was. With it true, fade becomes 0 when a tint was
// started and -1 when tint_switch forbids it, which is what closing_fade later goes by.
void detail::opening(BossPart& part, SecondForm& form, BattleCtx& ctx, bool with_fade) {
  busy_on(part, ctx, 1);
  part.disable_hits(ctx);
  ctx.push_command(cmd::Kind8{1});
  if (!with_fade) return;
  ctx.push_command(cmd::Kind12{});
  if (part.tint_switch != 0) {
    ctx.push_command(cmd::TintStart{kOpeningDim, 15, 15, 3000});
    form.fade = 0;
  } else {
    form.fade = -1;
  }
}

// On false the act has already been handed to no_target and nothing has been opened, so there is
// nothing to close.
bool detail::open_on_target(BossPart& part, SecondForm& form, BattleCtx& ctx, std::int32_t target_mode) {
  part.retarget(ctx, target_mode);
  if (!ctx.target_alive(me(ctx).target)) {
    no_target(form, part, ctx);
    return false;
  }
  part.track_target(ctx);
  opening(part, form, ctx, false);
  ctx.push_command(cmd::Kind11{1});
  return true;
}

// Ends the tint only if form.fade is 0 to 3 and the switch is still on. Setting fade to -1
// afterwards makes a second call harmless: it pushes no further TintEnd.
void detail::closing_fade(BossPart& part, SecondForm& form, BattleCtx& ctx) {
  if (form.fade >= 0 && form.fade <= 3 && part.tint_switch != 0) ctx.push_command(cmd::TintEnd{kOpeningDim, 15});
  form.fade = -1;
}

// Undoes what opening and Kind11{1} set up. The flag decides only whether Kind12 goes before or
// after Kind8{0}; the rest of the order is fixed.
void detail::closing_finish(BossPart& part, BattleCtx& ctx, bool twelve_first) {
  busy_off(part);
  part.enable_hits(ctx);
  if (twelve_first) ctx.push_command(cmd::Kind12{});
  ctx.push_command(cmd::Kind8{0});
  if (!twelve_first) ctx.push_command(cmd::Kind12{});
  ctx.push_command(cmd::Kind11{0});
  part.set_view_mode(ctx, 6);
}

void detail::closing_end(BossPart& part, SecondForm& form, BattleCtx& ctx, bool twelve_first) {
  closing_finish(part, ctx, twelve_first);
  resume_rule(part, form, ctx);
}

// The stages wait for counts of 15, 150 and 15. The last can be met after the second only because
// the count starts again with each stage.
void detail::skill_attack(BossPart& part, SecondForm& form, BattleCtx& ctx) {
  switch (part.act_step()) {
    case 0: {
      part.retarget(ctx, 0);
      if (!ctx.target_alive(me(ctx).target)) {
        no_target(form, part, ctx);
        return;
      }
      part.track_target(ctx);
      // The same steps as opening with its fade, except that Kind41 goes between Kind8 and Kind12.
      // A change to opening has to be repeated here.
      busy_on(part, ctx, 1);
      part.disable_hits(ctx);
      ctx.push_command(cmd::Kind8{1});
      ctx.push_command(cmd::Kind41{kTargetSkill});
      ctx.push_command(cmd::Kind12{});
      if (part.tint_switch != 0) {
        ctx.push_command(cmd::TintStart{kOpeningDim, 15, 15, 3000});
        form.fade = 0;
      } else {
        form.fade = -1;
      }
      const std::uint32_t q = heading(me(ctx).center, part.target_center);
      part.set_view(ctx, part.target_pos,
                    boss::offset_point(ctx, part.target_pos, q, {bits(1500.0f), 0, bits(500.0f), ps2f::kOne}));
      boss::set_stage(part, 1);
      return;
    }
    case 1:
      if (boss::count_up(part) != 15) return;
      if (const std::optional<Slot> target = me(ctx).target) start_skill_on(ctx, *target, kTargetSkill, 0);
      boss::set_stage(part, 2);
      return;
    case 2:
      if (boss::count_up(part) != 150) return;
      closing_fade(part, form, ctx);
      boss::set_stage(part, 3);
      return;
    default:
      if (boss::count_up(part) != 15) return;
      closing_end(part, form, ctx, false);
      return;
  }
}

void detail::every_member(BossPart& part, SecondForm& form, BattleCtx& ctx) {
  switch (part.act_step()) {
    case 0: {
      part.retarget(ctx, 0);
      if (!ctx.target_alive(me(ctx).target)) {
        no_target(form, part, ctx);
        return;
      }
      part.track_target(ctx);
      opening(part, form, ctx, true);
      ctx.push_command(cmd::Kind41{kPartySkill});
      const std::optional<Slot> target = me(ctx).target;
      // Falls back to the form's own position when no target is set, so the view always has a
      // point to look at; that point is then raised by 100.
      ps2f::Vec4 look = target ? ctx.scene->at(*target).pos : me(ctx).pos;
      look.z = ps2f::add(look.z, bits(100.0f));
      ps2f::Mat4 m = ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), boss_detail::kNegHalfPi);
      // Both turns are about z, so they add up: the offset of 1500 out and 300 up is turned by
      // aim_heading plus kNegHalfPi.
      m = ps2f::Mat4::rotate_z(m, part.aim_heading);
      const ps2f::Vec4 turned = ps2f::Mat4::apply(m, {bits(1500.0f), 0, bits(300.0f), ps2f::kOne});
      part.set_view(ctx, look, ctx.wrap(boss_detail::add_xyz(ctx.image(look), turned)));
      boss::set_stage(part, 1);
      return;
    }
    case 1:
      if (boss::count_up(part) != 15) return;
      // A member down or withdrawn by now gets no skill.
      for (Slot member = 0; member < 3; ++member) {
        if (ctx.target_alive(member)) start_skill_on(ctx, member, kPartySkill, 1);
      }
      boss::set_stage(part, 2);
      return;
    default: {
      // count_up returns the value before counting. The tint therefore ends at old 44 and the act
      // closes at old 59, 15 frames later, with the tint already ended.
      const std::uint16_t old = boss::count_up(part);
      if (old == 44) closing_fade(part, form, ctx);
      if (old + 1 == 60) closing_end(part, form, ctx, true);
      return;
    }
  }
}

}  // namespace tovel::battle::ulvareth::second
