// The second form's shock wave (act 3): read off its clip's whole frame, the cues, the
// tint and the ground object at 105, the strike at 110, the shake and the wave drawn
// every frame from 105 until both clips have ended; a clip that ends before 105
// ends the act.
#include "boss/ulvareth/second/detail.h"

namespace tovel::battle::ulvareth::second {

namespace {

using namespace detail;
constexpr std::int32_t kWaveTint = static_cast<std::int32_t>(0x80E0FFFFu);
constexpr std::uint64_t kWaveAttack = 28;
constexpr std::uint16_t kSecondWaveSpeed = 512;

}  // namespace

void detail::wave(BossPart& part, SecondForm& form, BattleCtx& ctx) {
  const std::uint32_t n = boss::whole_frame(part);
  const ps2f::Vec4 at = me(ctx).pos;
  if (part.act_step() == 0) {
    if (n != 1) return;
    part.retarget(ctx, 0);
    if (!ctx.target_alive(me(ctx).target)) {
      no_target(form, part, ctx);
      return;
    }
    part.track_target(ctx);
    part.motion.set("ANM_ex8act3", ctx.anim_lookup);
    form.wave.set("ANM_xx11wave", ctx.anim_lookup);
    form.wave.speed = kSecondWaveSpeed;
    form.wave_end = 0;
    boss::set_stage(part, 1);
    return;
  }
  if (n == 7 || n == 21 || n == 31 || n == 37 || n == 42 || n == 46) ctx.push_command(cmd::CueAtByte{at, 172, 63});
  if (n == 59) ctx.push_command(cmd::CueAt{at, 223});
  if (n == 101) ctx.push_command(cmd::CueAt{at, 224});
  if (n < 105) {
    // A clip too short to reach the strike would hold the form in the wave for ever:
    // it ends with its clip instead, striking nothing.
    if (part.motion_ended != 0) resume_rule(part, form, ctx);
    return;
  }
  if (n == 105) {
    ctx.push_command(cmd::Kind6{15, kWaveTint});
    (void)part.pool.spawn_at(ctx, PoolBlueprint::of_type(0), at, part.rotation);
  }
  if (n == 110) (void)boss::hit_party(part, ctx, std::nullopt, at, kWaveAttack);
  part.shake(ctx, bits(50.0f), bits(50.0f), bits(50.0f));
  if (form.wave.step() || !form.wave.name) form.wave_end = 1;
  ctx.push_command(
      cmd::Kind32{0, 0, ctx.current, at, second_unit_w(), static_cast<std::int32_t>(form.wave.frame)});
  if (form.wave_end != 0 && part.motion_ended != 0) resume_rule(part, form, ctx);
}

}  // namespace tovel::battle::ulvareth::second
