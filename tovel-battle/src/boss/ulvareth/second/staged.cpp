// The second form's hit reaction with its barrier, the barrier's raising (act 23), its
// weakening (act 24) and the defeat (act 14).
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "boss/ulvareth/second/detail.h"
#include "tovel/battle/boss/part_services.h"
#include "tovel/battle/boss/ulvareth/small.h"
#include "tovel/battle/geometry.h"

namespace tovel::battle::ulvareth::second {

namespace {

using namespace detail;
// Routes a hit on the second form by its kind, and steps the three staged acts that go with its
// barrier and its end. Until the barrier is up, blows lower the form's hp, and crossing a fifth of
// the maximum asks for the barrier and fills barrier_points. Once raise_barrier has set
// barrier_up, blows drain those points instead: a low remainder starts the weakening act once, and
// none left starts the defeat act. The acts wait on a frame count, a pooled object or the
// situation's event word before they move on.
constexpr std::int32_t kBarrierDim = 0x64000000;
constexpr std::uint8_t kColumnsObject = 28;
constexpr std::uint32_t kColumnsHeight = bits(450.0f), kBarrierLook = bits(400.0f), kDefeatLook = bits(200.0f);

// Starts the clip from the beginning at each absorbed blow. Without a clip in the table the motion
// is emptied, yet barrier_anim_on is still set.
void restart_barrier_clip(SecondForm& form, BattleCtx& ctx) {
  const auto& clips = ctx.combat_tables().ulvareth_dmg_barrier;
  if (!clips.empty() && clips[0]) {
    form.barrier_anim.set(*clips[0], ctx.anim_lookup);
  } else {
    form.barrier_anim = Motion{};
  }
  form.barrier_anim_on = 1;
}

// Keeps two separate pools. With the barrier up the blow touches barrier_points and returns before
// the hp code, so hp stays as it was.
void second_blow(BossPart& part, SecondForm& form, BattleCtx& ctx) {
  Chara& self = me(ctx);
  const std::int32_t amount = self.affect_amount;
  // Behind the barrier a blow of 120 is shown as 0, while an amount of -1 is still shown as -1.
  const std::int32_t shown = form.barrier_up == 0 ? amount : amount == -1 ? -1 : 0;
  ctx.push_command(cmd::NumberShown{2, shown});
  if (amount < 0) return;
  if (form.barrier_up != 0) {
    form.barrier_points -= amount;
    if (form.barrier_points <= 0) {
      form.timer = -1;
      part.set_act(ctx, kDefeatAct, 2, true);
    } else if (form.timer_on == 0 && form.barrier_points <= kWeakenedPoints) {
      // timer_on doubles as a latch: once it is set, later blows that leave the points under
      // kWeakenedPoints no longer restart the weakening act.
      part.set_act(ctx, kWeakenAct, kSecondHeld, true);
      form.timer_on = 1;
      form.timer = kBarrierTimer;
    }
    restart_barrier_clip(form, ctx);
    ctx.push_command(cmd::CueAt{self.pos, 99});
    return;
  }
  ctx.push_command(cmd::HitSpark{self.cause});
  const auto r = static_cast<std::int32_t>(ctx.random().next_u32());
  // r % 5 lies between -4 and 4, so the byte runs from 60 to 64; r = -7 gives -2 and then 62.
  // Taking abs after the remainder also avoids overflow on the lowest 32-bit value.
  ctx.push_command(cmd::CueAtByte{self.pos, 195, static_cast<std::uint8_t>(60 + std::abs(r % 5))});
  const std::int32_t before = self.hp;
  const std::int32_t left = before - amount;
  if (left > 0) {
    // With a maximum of 1000, a blow leaving 500 or less starts pattern set 1, and one leaving 200
    // or less asks for the barrier. A single large blow can do both. From 250, a blow of 80 leaves
    // hp at 170 but barrier_points at 250.
    if (left <= self.max_hp / 2 && form.pattern_set == 0) start_pattern_set(part, form, ctx, 1);
    if (left <= self.max_hp / 5 && form.barrier_up == 0) {
      form.barrier_wanted = 1;
      // The crossing blow is not counted twice: the barrier starts from the value before it.
      form.barrier_points = before;
    }
  }
  // Stored last, so start_pattern_set still finds the hp from before the blow.
  me(ctx).hp = static_cast<std::int16_t>(left);
}

// Hit kind 13: value and maximum cut to a tenth, the block's marker word written in the
// slot that holds the form's values.
void cut_to_a_tenth(BossPart& part, BattleCtx& ctx) {
  part.set_act(ctx, 11, 2, true);
  Chara& self = me(ctx);
  self.affect_kind = 0;
  const auto tenth = static_cast<std::int16_t>(self.max_hp / 10);
  // The tenth is worked out before either field changes, so both get the same number: a maximum of
  // 30000 gives 3000 and 3000.
  self.hp = tenth;
  self.max_hp = tenth;
  if (self.foe() == nullptr) return;
  if (FoeStats* stats = ctx.scene->shared_param_write(ctx.current)) stats->protect = -1;
}

}  // namespace

void react_to_hit(BossPart& part, SecondForm& form, BattleCtx& ctx) {
  Chara& self = me(ctx);
  const std::uint16_t kind = self.affect_kind;
  if (kind < 1 || kind > 13) return;
  // Recovery during kRootsAct is let through even when the act is locked or the form defeated;
  // other hits stop at the next test.
  const bool recovery_in_roots = (kind == 7 || kind == 9) && part.act == kRootsAct;
  if (!recovery_in_roots && (part.act_lock == 2 || part.defeated != 0)) return;
  switch (kind) {
    case 1:
    case 3: second_blow(part, form, ctx); return;
    case 5: part.stun = 1; return;
    case 6: part.stun = 0; return;
    case 7:
    case 9:
      ctx.push_command(cmd::NumberShown{20, self.affect_amount});
      // The sum is made in 32 bits and capped before narrowing, so it cannot wrap: 950 plus 120
      // with a maximum of 1000 gives 1000.
      self.hp = static_cast<std::int16_t>(std::min<std::int32_t>(self.hp + self.affect_amount, self.max_hp));
      return;
    case 13: cut_to_a_tenth(part, ctx); return;
    default: return;
  }
}

void detail::raise_barrier(BossPart& part, SecondForm& form, BattleCtx& ctx) {
  // Counts before the switch, so all stages share one call and compare the value from before it.
  const std::uint16_t old = boss::count_up(part);
  const ps2f::Vec4 at = me(ctx).pos;
  switch (part.act_step()) {
    case 0: {
      // Stage 0 covers several frames: the opening runs at old 0, the frames up to old 29 only
      // wait, and the columns appear at old 30.
      if (old == 0) {
        busy_on(part, ctx, 1);
        part.disable_hits(ctx);
        ctx.push_command(cmd::Kind8{1});
        ps2f::Vec4 look = at;
        look.z = ps2f::add(look.z, kBarrierLook);
        part.set_view(ctx, look, boss::offset_point(ctx, at, part.rotation.z, {bits(2000.0f), 0, bits(70.0f), ps2f::kOne}));
        ctx.push_command(cmd::Kind12{});
        if (part.tint_switch != 0) {
          ctx.push_command(cmd::TintStart{kBarrierDim, 15, 15, 30000});
          form.fade = 0;
        } else {
          form.fade = -1;
        }
      }
      if (old < 30) return;
      ctx.push_command(cmd::Kind11{1});
      auto columns = std::make_unique<LightColumns>();
      columns->centre = at;
      columns->centre.z = ps2f::add(columns->centre.z, kColumnsHeight);
      // The pool index is kept because the next stage watches this object to learn when the
      // columns have ended.
      form.object = part.pool.spawn(ctx, 9, PoolBlueprint::of_type(kColumnsObject),
                                    SmallObject::carrying(kColumnsType, std::move(columns)), at, part.rotation);
      form.object_wait = 1;
      // The barrier's values come from foe row 48; the form's value and maximum stay.
      const std::int16_t hp = me(ctx).hp, max_hp = me(ctx).max_hp;
      boss::spawn_shared_part(ctx, ctx.current, kBarrierFoeRow, ctx.current);
      me(ctx).hp = hp;
      me(ctx).max_hp = max_hp;
      boss::set_stage(part, 1);
      return;
    }
    case 1:
      if (form.object_wait != 0 && boss::ObjectRef::to(form.object).live(part.pool)) return;
      form.object_wait = 0;
      // From here on second_blow drains barrier_points instead of hp.
      form.barrier_up = 1;
      ctx.push_command(cmd::Cue{229});
      // The same test as closing_fade but with 30 in place of 15, hence written out. Fade still
      // has to become -1, or a later closing_fade could end the tint again.
      if (form.fade >= 0 && form.fade <= 3 && part.tint_switch != 0) ctx.push_command(cmd::TintEnd{kBarrierDim, 30});
      form.fade = -1;
      boss::set_stage(part, 2);
      return;
    default:
      if (old < 30) return;
      ctx.push_command(cmd::Kind12{});
      part.set_view_mode(ctx, 6);
      busy_off(part);
      part.enable_hits(ctx);
      ctx.push_command(cmd::Kind8{0});
      ctx.push_command(cmd::Kind11{0});
      resume_rule(part, form, ctx);
      return;
  }
}

void detail::weaken(BossPart& part, SecondForm& form, BattleCtx& ctx) {
  if (part.act_step() == 0) {
    // Checked before anything is switched, so giving up leaves no hits disabled and no Kind8 to
    // take back.
    if (ctx.party_all_down() || ctx.suppress != 0) {
      no_target(form, part, ctx);
      return;
    }
    busy_on(part, ctx, 0);
    part.disable_hits(ctx);
    ctx.push_command(cmd::Kind8{1});
    ctx.push_command(cmd::Kind10{94, 0});
    boss::set_stage(part, 1);
    return;
  }
  // The stage has no time limit: it holds, with hits off, until the event word is back at -1.
  if (ctx.situation->event_word != -1) return;
  busy_off(part);
  part.enable_hits(ctx);
  ctx.push_command(cmd::Kind8{0});
  resume_rule(part, form, ctx);
}

// Unlike the two acts above, this one neither enables hits again nor resumes the rule. It ends by
// hiding the form, setting hold and taking its slot off the scene's list.
void detail::defeat(BossPart& part, SecondForm& /*form*/, BattleCtx& ctx) {
  if (part.act_step() == 0) {
    part.disable_hits(ctx);
    ctx.push_command(cmd::Kind8{1});
    busy_on(part, ctx, 0);
    if (camera_on(part)) {
      (void)ctx.boss_camera_write();
      ps2f::Vec4 look = me(ctx).pos;
      look.z = ps2f::add(look.z, kDefeatLook);
      ps2f::Mat4 m = ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), boss_detail::kNegHalfPi);
      m = ps2f::Mat4::rotate_z(ps2f::Mat4::rotate_y(ps2f::Mat4::rotate_x(m, part.rotation.x), part.rotation.y),
                               part.rotation.z);
      const ps2f::Vec4 turned = ps2f::Mat4::apply(m, {bits(1500.0f), 0, bits(200.0f), ps2f::kOne});
      part.set_view(ctx, look, ctx.wrap(boss_detail::add_xyz(ctx.image(look), turned)));
    }
    boss::set_stage(part, 1);
    return;
  }
  (void)boss::count_up(part);
  // Both conditions must clear first, the form's own event mark and the situation's event word, so
  // the form is not hidden while either is still pending.
  if (me(ctx).event_mark != 0 || ctx.situation->event_word != -1) return;
  busy_off(part);
  part.shown = 0;
  part.set_view_mode(ctx, 6);
  part.hold = 1;
  ctx.scene->delist(ctx.current);
  ctx.push_command(cmd::Kind17{});
}

}  // namespace tovel::battle::ulvareth::second
