// Quillan's two staged words, the barrage (word 19) and the skill (word 20), and the
// barrage's projectiles flying on their curves in its pool.
#include <cstdlib>
#include <vector>

#include "boss/quillan/detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/group.h"
#include "tovel/battle/param.h"
#include "tovel/data/combat_tables.h"

namespace tovel::battle::quillan {

namespace {

using namespace detail;
constexpr std::uint32_t kRaisedEye = bits(10.0f);

// Both words set view mode 5 for their camera. Once the view has another mode, or the fight no
// longer runs, the points passed here are dropped.
void put_view(BossPart& part, const ps2f::Vec4& look_at, const ps2f::Vec4& eye) {
  if (!fight_runs(part) || part.view.mode != 5) return;
  part.view.view.look_at = look_at;
  part.view.view.point = eye;
}

ps2f::Vec4 target_copy(const BossPart& part) { return part.target_pos; }

// Copies the preset's eye and target into the state, where they hold still until a later stage
// reads them again.
void read_context_camera(QuillanState& state, BattleCtx& ctx) {
  const auto context = ctx.boss_context();
  const CameraState& active = view_preset(context->camera);
  state.cam_eye = active.eye;
  state.cam_at = active.target;
}

ps2f::Mat4 basis(std::uint32_t angle) { return ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), angle); }

// |d % n| and d % n as the console's truncating remainder gives them, times 100.
std::int32_t hundreds(std::int32_t d, std::int32_t n) { return 100 * signed_remainder(d, n); }
// The sign follows d: for d = -13 and n = 5 the remainder is -3, so hundreds gives -300 and this
// gives 300.
std::int32_t abs_hundreds(std::int32_t d, std::int32_t n) { return 100 * std::abs(signed_remainder(d, n)); }
std::uint32_t f(std::int32_t i) { return ps2f::from_i32(i); }

}  // namespace

namespace detail {

// word_frames serves twice. Values 0, 1 and 2 each run a camera stage, 3 to 49 hold the view, and
// at 50 the flag is set and the count restarts. Begun at 0 and called once a frame, the word
// spawns its projectiles on the 59th call.
void barrage(BossPart& part, QuillanState& state, BattleCtx& ctx) {
  const ps2f::Vec4 here = me(ctx).pos;
  // After frame 50 the word counts toward the projectiles; before it, the shot.
  const bool counting = state.first_frame && state.word_frames > 0;
  if (!counting) {
  switch (state.word_frames) {
    case 0:
      busy_on(part, ctx);
      state.cam_offset = state.cam_look = {0, 0, 0, kF1};
      read_context_camera(state, ctx);
      state.cam_basis = basis(part.rotation.z);
      part.set_view_mode(ctx, 5);
      // word_frames is still 0 here, so a flag left set from before cannot start the count;
      // clearing it keeps the next frames on the camera stages.
      state.first_frame = false;
      set_tint(ctx, state.tint_dark);
      state.shot_distance = ctx.distance_2d(state.cam_eye, here);
      state.word_frames = 1;
      return;
    case 1: {
      state.cam_basis = basis(part.rotation.z);
      // A body's forward is its -y, so the eye stands 1500 in front of Quillan and 200 up.
      state.cam_offset = point(0.0f, -1500.0f, 200.0f);
      state.cam_look.y = ps2f::add(kF1, bits(-1500.0f));
      const ps2f::Vec4 eye = plus_xyz(ps2f::Mat4::apply(state.cam_basis, state.cam_offset), here);
      const ps2f::Vec4 look = plus_xyz(ps2f::Mat4::apply(state.cam_basis, state.cam_look), state.cam_at);
      put_view(part, look, eye);
      state.word_frames = 2;
      return;
    }
    case 2: {
      set_tint(ctx, state.tint_normal);
      part.disable_hits(ctx);
      ctx.push_command(cmd::Kind8{1});
      const std::int32_t k = std::abs(signed_remainder(draw(ctx), 3));
      // Here word_timer holds the kind of the barrage, 0 to 2, and no time; spawn_projectiles is
      // handed it when the count reaches 10.
      state.word_timer = k;
      ctx.push_command(cmd::Kind11{5 + k});
      (void)part.pool.spawn_at(ctx, blueprint(2, {static_cast<std::uint32_t>(k)}), here, part.aim_point);
      if (part.tint_switch != 0) {
        ctx.push_command(cmd::TintStart{kFlashColour, 15, 15, 0x7e15});
        state.flash_marker = 0;
      } else {
        // The marker remembers whether the flash was begun: 0 if it was, -1 if not. The TintEnd
        // after the spawn needs both that 0 and the switch still on.
        state.flash_marker = bits(-1.0f);
      }
      state.cam_offset = state.cam_look = {0, 0, 0, kF1};
      read_context_camera(state, ctx);
      state.cam_basis = basis(heading(target_copy(part), here));
      state.cam_offset = plus_xyz(state.cam_offset, {0, bits(700.0f), bits(50.0f), 0});
      const ps2f::Vec4 eye = plus_xyz(ps2f::Mat4::apply(state.cam_basis, state.cam_offset), state.cam_eye);
      put_view(part, here, eye);
      state.word_frames = 3;
      return;
    }
    default: break;
  }
  {
    if (state.word_frames < 50) {
      state.word_frames += 1;
      ps2f::Vec4 eye = view_preset(ctx.boss_context()->camera).eye;
      // eye is a copy, so raising it leaves the preset as it was.
      eye.z = ps2f::add(eye.z, kRaisedEye);
      put_view(part, here, eye);
      return;
    }
    state.cam_offset = point(0.0f, 1150.0f, 150.0f);
    const ps2f::Vec4 eye = plus_xyz(ps2f::Mat4::apply(state.cam_basis, state.cam_offset), target_copy(part));
    put_view(part, here, eye);
    state.cam_offset.y = ps2f::add(bits(1150.0f), bits(90.0f));
    state.cam_look.y = bits(1239.0f);
    state.first_frame = true;
    // The count goes on to 2 below in this same call, and eight more calls bring it to 10.
    state.word_frames = 1;
  }
  }
  state.word_frames += 1;
  if (state.word_frames != 10) return;
  spawn_projectiles(part, state, state.word_timer, ctx);
  if (ps2f::to_i32(state.flash_marker) == 0 && part.tint_switch != 0) {
    ctx.push_command(cmd::TintEnd{kFlashColour, 35});
  }
  end_attack(part, state, ctx);
  // Quillan stays in act 4 until the lead shot has arrived and step_projectile sets act 0.
  part.set_act(ctx, 4, 3, true);
}

// Frame 1 sets the camera and chooses the skill, frame 30 shows the effect, frame 60 uses the
// skill, and the call after frame 90 ends the word. The target is checked first on each call, so
// losing it ends the word at any frame.
void skill_word(BossPart& part, QuillanState& state, BattleCtx& ctx) {
  const std::optional<Slot> t = me(ctx).target;
  const auto no_target = [&] {
    busy_off(part);
    end_attack(part, state, ctx);
    part.enable_hits(ctx);
    ctx.push_command(cmd::Kind8{0});
  };
  if (!present_listed(ctx, t)) {
    no_target();
    return;
  }
  const std::int32_t before = state.word_frames;
  state.word_frames += 1;
  if (before == 90) {
    ctx.push_command(cmd::Kind11{});
    set_tint(ctx, state.tint_normal);
    part.set_view_mode(ctx, 6);
    if (fight_runs(part)) part.view.word = 0;
    no_target();
    return;
  }
  const Combat& lists = ctx.combat_tables();
  switch (state.word_frames) {
    case 1: {
      busy_on(part, ctx);
      ctx.push_command(cmd::Kind11{70});
      state.cam_offset = state.cam_look = {0, 0, 0, kF1};
      read_context_camera(state, ctx);
      state.cam_basis = basis(heading(me(ctx).pos, ctx.scene->at(*t).pos));
      part.set_view_mode(ctx, 5);
      state.cam_offset.z = ps2f::add(state.cam_offset.z, bits(800.0f));
      part.disable_hits(ctx);
      ctx.push_command(cmd::Kind8{1});
      state.position += 1;
      if (state.mode != 0 && state.mode != 1) return;
      const std::span<const std::int32_t> script = script_of(ctx, state.mode);
      // A position outside the script reads as 0 and so draws from the various skills. Entry 1
      // draws from the downer skills, any other value gives skill 1, and a drawn index past the
      // end of its list gives skill 0.
      const bool has = state.position >= 0 && static_cast<std::size_t>(state.position) < script.size();
      const std::int32_t v = has ? script[static_cast<std::size_t>(state.position)] : 0;
      if (v == 1) {
        const auto i = static_cast<std::size_t>(std::abs(signed_remainder(draw(ctx), 12)));
        state.skill = i < lists.quillan_downer_skills.size() ? lists.quillan_downer_skills[i] : 0;
      } else if (v == 0) {
        const auto i = static_cast<std::size_t>(std::abs(signed_remainder(draw(ctx), 7)));
        state.skill = i < lists.quillan_various_skills.size() ? lists.quillan_various_skills[i] : 0;
      } else {
        state.skill = 1;
      }
      return;
    }
    case 30: {
      state.cam_offset = plus_xyz(point(0.0f, 0.0f, 250.0f), target_copy(part));
      push_boss_effect(ctx, state.cam_offset, 0, 4);
      const ps2f::Vec4 at = ctx.scene->at(*t).pos;
      ctx.push_command(cmd::CueAt{at, 225});
      ctx.push_command(cmd::CueAt{at, 225});
      ctx.push_command(cmd::CueAt{at, 257});
      return;
    }
    case 60:
      // A skill of -1 lets frame 60 pass without using one.
      if (state.skill != -1) boss::use_skill_on_target(ctx, t, state.skill, 1);
      return;
    default:
      // Frames 2 to 90, except 30 and 60, add 0.01 each, about 0.87 in all; the normal end sets
      // the word back to 0.
      if (fight_runs(part)) part.view.word = ps2f::add(part.view.word, bits(0.01f));
      return;
  }
}

}  // namespace detail

// Gives each of three shots a cubic curve from Quillan to the target. u is the control point
// offset from Quillan and v the one offset from the target; both are built as plain offsets,
// turned, then moved into place.
void spawn_projectiles(BossPart& part, QuillanState& state, std::int32_t k, BattleCtx& ctx) {
  (void)state;
  const ps2f::Vec4 p = me(ctx).pos;
  const std::optional<Slot> t = me(ctx).target;
  ps2f::Vec4 target = t ? ctx.scene->at(*t).pos : ps2f::Vec4{0, 0, 0, kF1};
  // The curve ends at height 10 whatever the target's own height. Without a target it ends over
  // the origin.
  target.z = bits(10.0f);
  ps2f::Vec4 u{0, 0, 0, kF1}, v{0, 0, 0, kF1};
  const std::uint32_t facing = part.rotation.z;
  std::uint32_t a = facing;
  // Kind 0 takes no random turn but still draws, so the draws after it keep their places for each
  // kind.
  if (k == 1 || k == 2) {
    a = ps2f::add(facing, scaled(draw(ctx), 0.2f));
    // A sum of exactly pi becomes -pi, so the two ends of the range do not both occur.
    if (ps2f::lt(kPi, a) || a == kPi) a = ps2f::sub(a, kTwoPi);
    else if (ps2f::lt(a, kNegPi)) a = ps2f::add(a, kTwoPi);
  } else {
    (void)draw(ctx);
  }
  for (std::int32_t i = 0; i < 3; ++i) {
    // 1.
    const std::int32_t big = 1200 + hundreds(draw(ctx), 5);
    const std::int32_t spread = abs_hundreds(draw(ctx), 6);
    // big lies between 800 and 1600 and spread between 0 and 500. Spread matters to the third shot
    // alone, but is drawn for each.
    u.x = f(big);
    u.z = f(500 + abs_hundreds(draw(ctx), 5));
    v.z = f(800 + abs_hundreds(draw(ctx), 5));
    // 2.
    if (i == 0) {
      const std::int32_t d = draw(ctx);
      // d is drawn before the kind is tested, so each kind uses one draw. x runs from 900 to 1300
      // for kind 0, -200 to 600 for kind 1 and 400 to 800 for kind 2.
      v.x = f(k == 0 ? 900 + abs_hundreds(d, 5) : k == 1 ? 200 + hundreds(d, 5) : 400 + abs_hundreds(d, 5));
    } else if (i == 1) {
      u.x = f(-big);
      const std::int32_t d = draw(ctx);
      v.x = f(k == 0 ? -(900 + abs_hundreds(d, 5)) : k == 1 ? 200 - hundreds(d, 5) : -(400 + abs_hundreds(d, 5)));
    } else {
      const float s = std::bit_cast<float>(scaled(draw(ctx), 1.0f));
      // With big at 1200 and s at 0.25 this gives 1200 * 0.75 = 900.
      u.x = bits(static_cast<float>(static_cast<double>(big) * (static_cast<double>(s) + 0.5)));
      v.x = bits(static_cast<float>(static_cast<double>(spread) * static_cast<double>(std::bit_cast<float>(scaled(draw(ctx), 0.3f)))));
      // The third shot flies without the random turn of the other two.
      if (k != 0) a = facing;
      const std::int32_t d = draw(ctx);
      u.z = f(k == 0 ? 1250 + abs_hundreds(d, 5) : 850 + hundreds(d, 5));
      v.z = f(100 + abs_hundreds(draw(ctx), 5));
    }
    // 3.
    u = plus_xyz(rz(a, u), p);
    // For kind 0 the far control point is turned half round, to the opposite side of the target.
    v = plus_xyz(rz(k == 0 ? ps2f::sub(a, kPi) : a, v), target);
    u.w = v.w = kF1;
    // 4.
    auto shot = std::make_unique<Projectile>();
    shot->mover = BezierMover::make(p);
    shot->mover.lead = i == 0 ? 1 : 0;
    shot->control = {p, u, v, target};
    // The lead is marked twice: this word brings step_projectile's lead sounds, while mover.lead
    // brings the blow and the barrage's end.
    PoolBlueprint b = blueprint(9, {i == 0 ? 1u : 0u});
    b.bytes[1] = static_cast<std::uint8_t>(k);
    (void)part.pool.spawn(ctx, 0, b, std::move(shot), p, {0, 0, 0, kF1});
  }
}

}  // namespace tovel::battle::quillan
