// Zenthra's figure attack (act 3) and magic-ball cast (act 20), and the pool pass that
// steps the attacks' objects with the battle's hosts.
#include "tovel/battle/boss/zenthra/attacks.h"

#include <array>
#include <atomic>

#include "boss/zenthra/attack_detail.h"
#include "boss/zenthra/fight_detail.h"
#include "tovel/battle/boss/zenthra/hell.h"
#include "tovel/battle/boss/zenthra/stars.h"
#include "tovel/battle/boss/zenthra/thunder.h"
#include "tovel/data/log.h"

namespace tovel::battle::zenthra {
namespace {

using attack::bits;
using ps2f::Mat4;
using ps2f::Vec4;

// Two attack acts run here as step machines, and a separate pass steps the objects in Zenthra's
// pool. A call does the work of the step held in the low half of act_timer or returns to wait, so
// what must outlast a call is kept in ZenthraState. Outside the final stage both acts send the
// core off with mode 8, wait for its mode 6, and end only once it is back. The ball cast leans on
// pool_pass: its step 3 has no exit of its own and is left through the ball.
const log::Target kAttacksLog{"tovel_battle::zenthra"};

// Indexed by state.fight & 3 and handed to hit_each_member, so the first fight strikes with 33 and
// the fourth with 44.
constexpr std::array<std::int32_t, 4> kFigureAttack{33, 36, 76, 44};

// The result is a float's bit pattern and counts only while moves is true. In the third fight
// level 1 gives 6000, level 2 gives 3000 and other levels 4500.
std::uint32_t figure_distance(const ZenthraState& state, const DiscState& disc, BattleCtx& ctx, bool& moves) {
  moves = true;
  switch (state.fight) {
    case 0: return bits(3100.0f);
    case 1: return bits(disc.level == disc.top ? 3500.0f : 4500.0f);
    case 2: return bits(disc.level == 1 ? 6000.0f : disc.level == 2 ? 3000.0f : 4500.0f);
    default:
      // At the fourth fight's top level the camera stays where it is.
      if (disc.level == 4) {
        moves = false;
        return 0;
      }
      // Measured anew from Zenthra to the disc, so the camera stands 1800 further out than the
      // disc is at that moment.
      return ps2f::add(ctx.distance_2d(attack::here(ctx), disc.position), bits(1800.0f));
  }
}

// Derives everything from the camera as it stands at this call, so it must run after the camera
// has settled. The results are stored and figure_frame reuses them, which keeps the figure in
// place if the camera moves later.
void figure_place(ZenthraState& state, BattleCtx& ctx) {
  AttackWords& a = state.attacks;
  const Camera& camera = ctx.boss_context()->camera;
  a.figure_place = camera.selected().eye;
  a.figure_angles = camera.angles();
  const Vec4 offset = state.fight == 3 ? Vec4{0, bits(-2900.0f), bits(-300.0f), ps2f::kOne}
                                       : Vec4{bits(-110.0f), bits(-2200.0f), 0, ps2f::kOne};
  // Taken before figure_angles.z is overwritten below, since both the rotation and the turned
  // heading need the camera's own angle.
  const std::uint32_t h = a.figure_angles.z;
  const Mat4 m = Mat4::rotate_z(Mat4::identity(), h);
  a.figure_place = boss_detail::add_xyz(a.figure_place, Mat4::apply(m, offset));
  a.figure_angles.x = a.figure_angles.y = 0;
  // Half a turn from the camera's heading. With h = 0 the difference is -pi, which wrap_angle
  // turns into +pi, as its range leaves out -pi.
  a.figure_angles.z = attack::wrap_angle(ps2f::sub(h, attack::kPi));
  // The sides are offset from the place already moved above. In the first fight with h = 0 and the
  // eye at the origin, the place is x = -110 and the sides x = -610 and x = 390.
  a.side_a = boss_detail::add_xyz(a.figure_place, Mat4::apply(m, {bits(-500.0f), 0, 0, ps2f::kOne}));
  a.side_b = boss_detail::add_xyz(a.figure_place, Mat4::apply(m, {bits(500.0f), 0, 0, ps2f::kOne}));
}

// One frame of the figure: its copies, sounds, pose, strike at frame 48 and its end.
void figure_frame(BossPart& part, ZenthraState& state, const ZenthraSystems& systems, BattleCtx& ctx) {
  // figure.frame keeps a fraction in its low 8 bits, so 0x3000 is frame 48. The copies and the
  // sounds use the frame before the step; the pose and the strike use the one after it.
  AttackWords& a = state.attacks;
  Motion& figure = state.figure;
  const DiscState& disc = *systems.disc;
  const std::string name = figure.name.value_or("");
  // 1. The copies only on the script's last cycle.
  if (state.cycle == state.cycle_max) {
    cmd::Kind30 copies{name, {}};
    const Vec4 &p = a.figure_place, &r = a.figure_angles;
    copies.words = {static_cast<std::uint32_t>(ctx.current), p.x, p.y, p.z, p.w, r.x, r.y, r.z, r.w,
                    figure.frame >> 8, 0, 0, 0, ps2f::kOne, 0, 0, 0, ps2f::kOne, 0x525221u, bits(30.0f), 0,
                    bits(80.0f), bits(0.5f), bits(-0.02f), 0};
    ctx.push_command(std::move(copies));
  }
  // 2.
  if (state.fight >= 1 && disc.level != disc.top) {
    attack::set_shake(state, 30, 40, 60);
  } else {
    attack::set_shake(state, 20, 30, 40);
  }
  // 3.
  const std::uint32_t before = figure.frame >> 8;
  // Tested on the frame before the step; side_a's sound at 12 comes earlier in the motion than
  // this one at 20.
  if (before == 20) attack::sound_at(ctx, a.side_b, 206, 68);
  if (before == 12) attack::sound_at(ctx, a.side_a, 206, 68);
  // 4.
  const bool ended = figure.step();
  // 5.
  cmd::ModelCommand pose;
  pose.form = 1;
  pose.value = static_cast<std::int32_t>(figure.frame);
  pose.place = 0;
  pose.a = a.figure_place;
  pose.b = a.figure_angles;
  pose.extra = ModelExtra{ps2f::kOne, 1};
  pose.clip = name;
  ctx.push_request29(std::move(pose));
  // 6.
  if ((figure.frame >> 8) == 48) {
    hit_each_member(systems, ctx, kFigureAttack[state.fight & 3]);
    attack::sound_at(ctx, disc.position, 56, 72);
    if (state.fight == 0) ctx.push_command(cmd::CueAt{disc.position, 40});
  }
  // 7.
  attack::shake_by(part, state, ctx);
  // 8.
  if (ended) {
    // Runs after the pose, strike and shake, so the last frame still gets all three. The core is
    // called back here, and step 7 of figure_act then waits for it, or revives it at once in the
    // final stage.
    part.set_view_mode(ctx, 4);
    if (boss::LentPart* core = systems.lent_core()) set_part_mode(*core, systems.lent_mobbles(), ctx, 7);
    figure.set("ANM_ex0batc0", ctx.anim_lookup);
    attack::set_step(part, 6);
  }
}

// The flag in the state is set on every failure, while the warning appears once per process:
// exchange lets only the first caller see false, even across threads.
void tell_cast_failed(ZenthraState& state) {
  static std::atomic<bool> told{false};
  state.attacks.cast_failed = 1;
  if (!told.exchange(true)) kAttacksLog.warn("act 20: the pool is full; the cast ends without a ball");
}

}  // namespace

void figure_act(BossPart& part, ZenthraState& state, const ZenthraSystems& systems, BattleCtx& ctx) {
  const bool final = attack::final_flag(state);
  switch (part.act_step()) {
    case 0:
      if (!final) {
        // core_idle is false when no core is lent, so the dereference on the next line always has
        // one.
        if (!attack::core_idle(systems)) return;
        set_part_mode(*systems.lent_core(), systems.lent_mobbles(), ctx, 8);
      }
      attack::set_step(part, 1);
      ctx.push_command(cmd::Instruction::plain(0));
      attack::tint(ctx, state.tint_attack);
      busy_on(part, ctx);
      return;
    case 1:
      if (!final && !attack::core_withdrawn(systems)) return;
      attack::set_step(part, 2);
      return;
    case 2: {
      bool moves = true;
      const std::uint32_t d = figure_distance(state, *systems.disc, ctx, moves);
      if (moves) part.set_view_mode_with(ctx, 3, d);
      attack::set_step(part, 3);
      return;
    }
    case 3:
      // If step 2 asked for no move, this passes on the next call as long as the camera is off or
      // in mode 0.
      if (attack::camera_settled(part)) attack::set_step(part, 4);
      return;
    case 4:
      figure_place(state, ctx);
      attack::set_step(part, 5);
      if (state.fight == 3) {
        ctx.push_command(cmd::CueByte{40, 60});
      } else {
        attack::sound_at(ctx, attack::here(ctx), 40, 60);
      }
      return;
    case 5: return figure_frame(part, state, systems, ctx);
    case 6:
      if (!attack::camera_settled(part)) return;
      attack::set_step(part, 7);
      attack::tint(ctx, state.tint_back);
      return;
    case 7:
      if (final) {
        attack::revive_core(systems, ctx);
      } else {
        // The first three fights also wait for Zenthra's own motion to end, a test end_with_core
        // does not make.
        if (state.fight <= 2 && part.motion_ended == 0) return;
        if (!attack::core_back(systems)) return;
      }
      attack::act_done(part, ctx);
      return;
    default: return;
  }
}

// Unlike figure_act, this act never looks at the final stage, so it always needs a core that can
// withdraw and return.
void ball_cast_act(BossPart& part, ZenthraState& state, const ZenthraSystems& systems, BattleCtx& ctx) {
  switch (part.act_step()) {
    case 0:
      if (!attack::core_idle(systems)) return;
      parts_mode(systems, ctx, 8);
      attack::set_step(part, 1);
      busy_on(part, ctx);
      return;
    case 1:
      if (!attack::core_withdrawn(systems)) return;
      attack::set_step(part, 2);
      part.set_view_mode_with(ctx, 3, bits(5500.0f));
      attack::tint(ctx, 0x60808080u);
      ctx.push_command(cmd::CueByte{191, 60});
      return;
    case 2:
      if (!attack::camera_settled(part)) return;
      attack::set_step(part, 3);
      // Step 3 shakes on every call with whatever state.shake holds, so values left by an earlier
      // attack would otherwise show at once.
      attack::set_shake(state, 0, 0, 0);
      if (magic_ball::spawn(part.pool, ctx, systems.disc->position) < 0) {
        // Only the ball's last strike moves the cast on: without a ball, what that strike
        // does happens now, less its hit.
        tell_cast_failed(state);
        // Replaces the step 3 set above, in which the act would stay for good with no ball to end
        // it.
        attack::set_step(part, 4);
        parts_mode(systems, ctx, 7);
        part.set_view_mode(ctx, 4);
      }
      return;
    case 3: attack::shake_by(part, state, ctx); return;
    case 4:
      if (!attack::camera_settled(part)) return;
      attack::set_step(part, 5);
      attack::tint(ctx, state.tint_back);
      return;
    case 5:
      if (!attack::core_back(systems)) return;
      attack::act_done(part, ctx);
      return;
    default: return;
  }
}

void pool_pass(BossPart& part, ZenthraState& state, const ZenthraSystems& systems, BattleCtx& ctx,
               magic_ball::FourthStrike fourth) {
  part.pool.step_all(true, [&](std::int64_t kind, PoolState& s, std::size_t i) {
    switch (kind) {
      case stars::kStateKind:
        // The kind picks the case and the cast confirms the type; an entry that fails the cast is
        // left untouched and answers true.
        if (auto* shower = dynamic_cast<stars::StarShower*>(&s)) {
          return stars::step_object(*shower, part, state.fight, systems, ctx);
        }
        return true;
      case thunder::kStateKind:
        if (auto* t = dynamic_cast<thunder::Thunder*>(&s)) return thunder::step_object(*t, ctx);
        return true;
      case magic_ball::kStateKind:
        // Kind 3 also holds the Mobbles' large states, which are not stepped here.
        if (auto* ball = dynamic_cast<magic_ball::MagicBall*>(&s)) {
          // A new host is built for each ball on each pass, so nothing kept in the host itself
          // lasts to the next frame. It refers to the same part and state that ball_cast_act works
          // on.
          magic_ball::BattleBallHost host(part, state, systems, ctx, fourth);
          return magic_ball::update(*ball, host);
        }
        return true;
      case hell::kStateKind:
        if (auto* h = dynamic_cast<hell::Hell*>(&s)) {
          // The entry's index and a value of the context are the host's two values.
          PartEffectHost host(part, ctx, static_cast<std::int32_t>(i), ctx.settings.report_word,
                              &hit_party_by_fraction);
          return hell::step(*h, host);
        }
        return true;
      default: return true;
    }
  });
}

}  // namespace tovel::battle::zenthra
