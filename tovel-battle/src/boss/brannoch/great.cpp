// Brannoch's great attack (act 5), in the variant his prediction named: the trail that
// rains on the party (0), the falling lights and their volley (1), the bolt storm (2) and
// the spark field (3). Each opens on a camera, plays his casting clip, lets its pieces run
// in his pool to their end, strikes the party and fades back in.
#include <array>
#include <memory>

#include "boss/boss_detail.h"
#include "boss/brannoch/detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/brannoch.h"
#include "tovel/battle/boss/brannoch/eff.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/party.h"
#include "tovel/battle/scene.h"

namespace tovel::battle::brannoch::detail {

namespace {

using boss_detail::bits;
using ps2f::Vec4;

constexpr std::int32_t kWaitList[] = {2, -1, 0, 0, -1};
// Indexed by variant, and not in rising order: variant 2 takes 17 and variant 3 takes 16.
constexpr std::array<std::int32_t, 4> kOpening = {14, 15, 17, 16};
constexpr std::int32_t kTintColour = 0x64000000;
constexpr std::int32_t kWaveColour = static_cast<std::int32_t>(0x80E0FFFFu);
constexpr std::uint32_t kFadeStep = 0x3D888889u;  // 1/15
constexpr std::uint32_t kHalfPi = boss_detail::kHalfPi;

Vec4 raised(Vec4 p, std::uint32_t by) {
  p.z = ps2f::add(p.z, by);
  return p;
}
Vec4 at_height(Vec4 p, std::uint32_t z) {
  // Replaces the height, where raised adds to it.
  p.z = z;
  return p;
}

// The point seen from `from` at the offset turned by -pi/2 and then by the heading.
Vec4 eye_from(BattleCtx& ctx, const Vec4& from, std::uint32_t heading, const Vec4& offset) {
  // The sum is made on the image of the point and wrapped afterwards, so an eye past the field's
  // edge comes back inside it.
  return ctx.wrap(boss_detail::add_xyz(ctx.image(from), boss_detail::turned(offset, heading)));
}



// Variant 3 films through the body's own view instead of the fight's camera.
void own_view(BossPart& part, const Vec4& point, const Vec4& look_at) {
  // Does nothing unless the view is in mode 5, so great_attack must set that mode before its first
  // call. The spot comes first and the eye second, the reverse of camera_script.
  if (part.view.camera_state == kNoCamera || part.view.mode != 5) return;
  part.view.view.point = point;
  part.view.view.look_at = look_at;
}



// The pieces a variant waits for: its object still in the pool and alive.
bool waiting(const BrannochState& s, const BossPart& part) {
  // One reference is held, so where a step spawns several pieces the last one spawned decides when
  // the wait is over.
  return s.effect_object.presence != 0 && s.effect_object.live(part.pool);
}

std::int32_t spawn_piece(BossPart& part, BattleCtx& ctx, std::uint8_t type, std::int32_t word, std::uint32_t sub_kind,
                         std::unique_ptr<PoolState> record, const Vec4& at) {
  PoolBlueprint b = PoolBlueprint::of_type(type);
  b.word = word;
  auto state = std::make_unique<EffectRecordState>();
  // The callers' sub-kinds 0, 1 and 2 follow the order of eff::record_steps: trail, storm, sparks.
  // They must match the record's real type, since a step given another type is fatal.
  state->sub_kind = sub_kind;
  // Ownership passes from the caller to the pool box here, and with the state into the pool on the
  // next line.
  state->record = PoolBox(std::move(record));
  return part.pool.spawn(ctx, 6, b, std::move(state), at, {0, 0, 0, ps2f::kOne});
}

std::vector<Slot> alive_members(BattleCtx& ctx) {
  std::vector<Slot> out;
  // Empty places and fallen members are skipped, so the result can be empty.
  for (const std::optional<Slot>& m : ctx.party->members)
    if (m && ctx.target_alive(m)) out.push_back(*m);
  return out;
}

void variant_end(BrannochState& s, BossPart& part, BattleCtx& ctx) {
  boss::set_stage(part, 3, part.act_counter());
  // Variant 1 starts and ends its tint inside lights_variant, so it is left out here.
  if (s.prediction != 1) tint_end(s, part, ctx);
}

void trail_variant(BrannochState& s, BossPart& part, BattleCtx& ctx, std::int32_t c) {
  if (s.sub_step != 0) {
    {
      // The inner block ends the camera handle's life before the hit and before camera_back asks
      // for its own.
      auto context = ctx.boss_camera_write();
      // Copied on each frame so the camera keeps up with camera_look_at while the trail falls.
      context->camera.presets[2].target = s.camera_look_at;
    }
    if (waiting(s, part)) return;
    (void)boss::hit_party(part, ctx, std::nullopt, me(ctx).pos, 14);
    camera_back(ctx);
    part.shown = 1;
    variant_end(s, part, ctx);
    return;
  }
  if (c == 0) {
    PoolBlueprint b = PoolBlueprint::of_type(2);
    b.set_blueprint_word(1, 1);
    (void)part.spawn_object(ctx, b);
    part.shown = 0;
  }
  // The clip's object gets 30 frames alone before the trail is made. sub_step then becomes 1, so
  // this part runs once.
  if (c < 30) return;
  const Vec4 a = part.point_toward(ctx, part.target_pos, bits(-1000.0f));
  const Vec4 b = part.point_toward(ctx, part.target_pos, bits(1500.0f));
  camera_script(ctx, raised(b, bits(100.0f)), raised(part.target_pos, bits(400.0f)));
  // camera_look_at must hold a usable point before the next frame, when the branch above starts
  // copying it into the camera.
  s.camera_eye = b;
  s.camera_look_at = part.target_pos;
  BattleCtxHost host(ctx);
  const Vec4 origin = at_height(a, bits(3000.0f));
  // Fifty particles from 3000.0 up: 49 fall within the 500.0 scatter and the last goes for the
  // target itself.
  auto trail = std::make_unique<eff::Trail>(eff::make_trail(host, origin, part.target_pos, 50, bits(500.0f), bits(50.0f)));
  s.effect_object = boss::ObjectRef::to(spawn_piece(part, ctx, 13, 50, 0, std::move(trail), a));
  s.sub_step = 1;
}

void lights_variant(BrannochState& s, BossPart& part, BattleCtx& ctx, std::int32_t c) {
  Chara& self = me(ctx);
  switch (s.sub_step) {
    case 0: {
      // The target may have fallen during the casting clip, so it is checked again and replaced;
      // with no target left in the scene the variant ends here.
      if (!ctx.target_alive(self.target)) {
        part.retarget(ctx, 0);
        if (!self.target || !ctx.scene->contains(*self.target)) {
          (void)restart_pattern(s, part, ctx);
          variant_end(s, part, ctx);
          return;
        }
        part.track_target(ctx);
      }
      ctx.push_command(cmd::Kind12{});
      // great_attack skips its own tint for this variant, so it begins here and ends in step 3.
      tint_start(s, part, ctx, 32767);
      (void)part.spawn_object(ctx, PoolBlueprint::of_type(2));
      ctx.push_cue(225);
      s.sub_step = 1;
      return;
    }
    case 1: {
      // An equality test on a counter that rises by one a frame: step 0 takes the first frame, so
      // 30 is still ahead when this step begins.
      if (c != 30) return;
      PoolBlueprint b = PoolBlueprint::of_type(3);
      const std::array<std::uint32_t, 6> words{8, 100, bits(10.0f), bits(200.0f), bits(200.0f), 8};
      // The six values go into blueprint words 1 to 6; word 0 is not written here.
      for (std::size_t k = 0; k < words.size(); ++k) b.set_blueprint_word(k + 1, words[k]);
      for (const Slot m : alive_members(ctx)) {
        // One light over each living member, at a fixed height of 1000.0 whatever the member's own
        // height.
        const std::int32_t i = part.pool.spawn_at(ctx, b, at_height(ctx.scene->at(m).pos, bits(1000.0f)),
                                                  {kHalfPi, 0, 0, ps2f::kOne});
        s.effect_object = boss::ObjectRef::to(i);
      }
      ctx.push_cue(226);
      s.sub_step = 2;
      return;
    }
    case 2: {
      // The cue sounds only if the lights are still falling at frame 130.
      if (c == 130) ctx.push_cue(227);
      if (waiting(s, part)) return;
      PoolBlueprint b = PoolBlueprint::of_type(4);
      b.set_blueprint_word(1, 35);
      s.effect_object =
          boss::ObjectRef::to(part.pool.spawn_at(ctx, b, part.target_pos, {0, 0, part.target_heading, ps2f::kOne}));
      s.sub_step = 3;
      return;
    }
    case 3: {
      if (waiting(s, part)) return;
      std::vector<Slot> members = alive_members(ctx);
      const PoolBlueprint b = PoolBlueprint::of_type(6);
      // With nobody alive one volley piece is still placed at the target position, so the next
      // step has something of its own to wait for.
      if (members.empty()) {
        s.effect_object = boss::ObjectRef::to(part.pool.spawn_at(ctx, b, part.target_pos, {0, 0, 0, ps2f::kOne}));
      }
      for (const Slot m : members) {
        s.effect_object = boss::ObjectRef::to(part.pool.spawn_at(ctx, b, ctx.scene->at(m).pos, {0, 0, 0, ps2f::kOne}));
      }
      s.shots_laid = 1;
      s.shots_done = 1;
      part.shown = 0;
      ctx.push_command(cmd::Kind12{});
      // Ends the tint while the volley plays, and leaves tint at -1.
      tint_end(s, part, ctx);
      ctx.push_command(cmd::Cue{228});
      s.sub_step = 4;
      return;
    }
    default: {
      if (waiting(s, part)) {
        // Sent again on each frame of the wait.
        ctx.push_command(cmd::Kind15{});
        return;
      }
      part.shown = 1;
      // Hits come back on before the strike below. great_attack calls hold_off again in its last
      // stage, which repeats the same settings.
      hold_off(part, ctx);
      s.effect_object = {};
      // The strike and its three cues centre on the target's position, where the other variants
      // strike from his own.
      const Vec4 at = part.target_pos;
      (void)boss::hit_party(part, ctx, std::nullopt, at, 2);
      ctx.push_command(cmd::CueAtByte{at, 66, 52});
      ctx.push_command(cmd::CueAt{at, 65});
      ctx.push_command(cmd::CueAt{at, 56});
      variant_end(s, part, ctx);
      return;
    }
  }
}

void storm_variant(BrannochState& s, BossPart& part, BattleCtx& ctx, std::int32_t c) {
  if (s.sub_step != 0) {
    // The party is struck only after the storm has left the pool or died, so the damage follows
    // the picture.
    if (waiting(s, part)) return;
    (void)boss::hit_party(part, ctx, std::nullopt, me(ctx).pos, 17);
    part.shown = 1;
    camera_back(ctx);
    variant_end(s, part, ctx);
    return;
  }
  if (c == 0) {
    PoolBlueprint b = PoolBlueprint::of_type(2);
    b.set_blueprint_word(1, 1);
    (void)part.spawn_object(ctx, b);
    part.shown = 0;
  }
  // Frame 0 hides him and spawns the clip's object; the storm is made on frame 30 and sub_step
  // then closes this part.
  if (c != 30) return;
  BattleCtxHost host(ctx);
  auto storm = std::make_unique<eff::BoltStorm>(eff::make_rings(host, part.target_pos, bits(200.0f), 16));
  s.effect_object = boss::ObjectRef::to(spawn_piece(part, ctx, 14, 16, 1, std::move(storm), part.target_pos));
  part.shown = 0;
  ctx.push_command(cmd::Kind6{15, kWaveColour});
  s.sub_step = 1;
}

void sparks_variant(BrannochState& s, BossPart& part, BattleCtx& ctx) {
  if (s.sub_step != 0) {
    // Shaken on each frame of the wait, including the one on which the field is found to have
    // ended.
    part.shake_drawn(ctx, bits(35.0f), bits(35.0f), 0);
    if (waiting(s, part)) return;
    part.shown = 1;
    (void)boss::hit_party(part, ctx, std::nullopt, me(ctx).pos, 16);
    variant_end(s, part, ctx);
    return;
  }
  // No frame count is taken: the field is made on the variant's first frame. The sparks' own
  // delays, 15 to 173 frames for 128 of them, do the pacing.
  BattleCtxHost host(ctx);
  auto field = std::make_unique<eff::SparkField>(eff::make_sparks(host, part.target_pos, 128));
  s.effect_object = boss::ObjectRef::to(spawn_piece(part, ctx, 15, 128, 2, std::move(field), part.target_pos));
  part.shown = 0;
  const Vec4 eye = eye_from(ctx, part.target_pos, part.aim_heading, {bits(1000.0f), 0, bits(500.0f), ps2f::kOne});
  // great_attack has put the view in mode 5 for this variant, so the new view takes hold; the
  // point is set at height 0.
  own_view(part, at_height(part.target_pos, 0), eye);
  s.sub_step = 1;
}

}  // namespace

void camera_script(BattleCtx& ctx, const Vec4& eye, const Vec4& look_at) {
  auto context = ctx.boss_camera_write();
  // Selector 3 goes with preset index 2 here and in aim_camera; camera_back puts the selector to 2
  // and leaves the preset as it was.
  context->camera.selector = 3;
  context->camera.presets[2].eye = eye;
  context->camera.presets[2].target = look_at;
}

void camera_back(BattleCtx& ctx) { ctx.boss_camera_write()->camera.selector = 2; }

// Paired with hold_off. A path that leaves the attack after this call has to reach hold_off, or
// his hits stay disabled.
void hold_on(BossPart& part, BattleCtx& ctx, std::int32_t flag) {
  part.disable_hits(ctx);
  ctx.push_command(cmd::Kind8{1});
  boss::leave_field(part, ctx, flag);
}

void tint_start(BrannochState& s, BossPart& part, BattleCtx& ctx, std::uint32_t length) {
  if (part.tint_switch == 0) {
    // A tint of -1 means nothing was started, so tint_end sends no command for it.
    s.tint = -1;
    return;
  }
  ctx.push_command(cmd::TintStart{kTintColour, 15, 15, length});
  s.tint = 0;
}

void tint_end(BrannochState& s, BossPart& part, BattleCtx& ctx) {
  // Sends the end only for a started tint, and then marks it as ended, so a second call does
  // nothing.
  if (s.tint >= 0 && s.tint <= 3 && part.tint_switch != 0) ctx.push_command(cmd::TintEnd{kTintColour, 15});
  s.tint = -1;
}

void hold_off(BossPart& part, BattleCtx& ctx) {
  part.enable_hits(ctx);
  ctx.push_command(cmd::Kind8{0});
  // While defeated is not 0, react ignores hits of kinds other than 21, so it is cleared along
  // with the hold.
  part.defeated = 0;
  part.defeat_state = -1;
}

void great_attack(BrannochState& s, BossPart& part, BattleCtx& ctx) {
  // The mask keeps the variant within 0 to 3, which the index into kOpening relies on; a
  // prediction of 6 gives 2.
  const std::int32_t v = s.prediction & 3;
  switch (part.act_step()) {
    case 0: {
      const std::uint16_t c = boss::count_up(part);
      if (c == 0) {
        part.retarget(ctx, 0);
        // Checked before hold_on, so giving up for lack of a target leaves nothing to undo.
        if (!ctx.target_alive(me(ctx).target)) {
          (void)pattern_step(s, part, ctx, kWaitList, 0);
          return;
        }
        part.track_target(ctx);
        hold_on(part, ctx, 1);
        ctx.push_command(cmd::Kind11{kOpening[static_cast<std::size_t>(v)]});
        const Vec4 p = raised(me(ctx).pos, bits(300.0f));
        const Vec4 eye = eye_from(ctx, p, part.aim_heading, {bits(1800.0f), 0, bits(50.0f), ps2f::kOne});
        if (v != 3) {
          camera_script(ctx, eye, p);
        } else {
          // The mode has to come before own_view, which ignores other modes.
          part.set_view_mode(ctx, 5);
          own_view(part, p, eye);
        }
        part.rotation.z = part.aim_heading;
      }
      if (c == 30) {
        part.motion.set("ANM_ex41act1", ctx.anim_lookup);
        // Cleared with the clip's start because the next stage times its cues by this counter, at
        // frames 0, 45 and 70.
        s.sub_counter = 0;
        boss::set_stage(part, 1, 0);
      }
      return;
    }
    case 1: {
      if (part.motion_ended == 0) {
        if (s.sub_counter == 0) ctx.push_command(cmd::Cue{233});
        if (s.sub_counter == 45) ctx.push_command(cmd::Cue{196});
        if (s.sub_counter == 70) ctx.push_command(cmd::CueByte{196, 65});
        ++s.sub_counter;
        return;
      }
      part.rotation.z = part.target_heading;
      boss::set_stage(part, 2, part.act_counter());
      if (v != 1) {
        ctx.push_command(cmd::Kind12{});
        tint_start(s, part, ctx, 32767);
      }
      // Both are cleared before stage 2, where the variants rely on starting at sub_step 0 with a
      // count of 0.
      s.sub_step = 0;
      s.sub_counter = 0;
      s.camera_eye = s.camera_look_at = {0, 0, 0, ps2f::kOne};
      s.camera_spare = 0;
      s.camera_fade = ps2f::kOne;
      s.camera_word = 0;
      s.camera_byte = 0;
      const Vec4 eye = eye_from(ctx, part.target_pos, part.target_heading, {bits(2000.0f), 0, bits(50.0f), ps2f::kOne});
      const std::optional<Slot> t = me(ctx).target;
      // Looks at the target's present position, or at his own if no target is set.
      const Vec4 look = raised(ctx.scene->at(t.value_or(ctx.current)).pos, bits(200.0f));
      if (v != 3) {
        camera_script(ctx, eye, look);
      } else {
        own_view(part, look, eye);
      }
      return;
    }
    case 2: {
      // The count is passed on before it rises, so the first frame of a variant sees 0.
      const std::int32_t c = s.sub_counter++;
      switch (v) {
        case 0: trail_variant(s, part, ctx, c); return;
        case 1: lights_variant(s, part, ctx, c); return;
        case 2: storm_variant(s, part, ctx, c); return;
        default: sparks_variant(s, part, ctx); return;
      }
    }
    default: {
      // The fade runs from the value camera_fade holds: from 0.5 it takes eight frames, while the
      // 1.0 set in stage 1, if unchanged, passes the test at once and ends the act on this frame.
      const std::uint32_t f = ps2f::add(s.camera_fade, kFadeStep);
      if (ps2f::lt(f, ps2f::kOne)) {
        s.camera_fade = part.fade = part.fade_base = f;
        return;
      }
      s.camera_fade = part.fade = part.fade_base = ps2f::kOne;
      if (v == 3) {
        part.set_view_mode(ctx, 6);
      } else {
        camera_back(ctx);
      }
      // Variant 1 has sent both of its Kind12 commands itself; for the others this one answers the
      // one from stage 1.
      if (v != 1) ctx.push_command(cmd::Kind12{});
      hold_off(part, ctx);
      ctx.push_command(cmd::Kind11{});
      (void)restart_pattern(s, part, ctx);
      return;
    }
  }
}

}  // namespace tovel::battle::brannoch::detail
