// The body's acts of Zenthra's fourth fight: the warp (20), the hell attack (21), the
// storm (22), the spells (23), the rebirth (24) and the last fall (14).
#include <cmath>

#include "boss/boss_detail.h"
#include "boss/zenthra/detail.h"
#include "boss/zenthra/fight_detail.h"
#include "tovel/battle/boss/group.h"
#include "tovel/battle/boss/part_services.h"
#include "tovel/battle/boss/zenthra/fourth.h"
#include "tovel/battle/boss/zenthra/hell.h"
#include "tovel/battle/boss/zenthra/magic_ball.h"
#include "tovel/battle/boss/zenthra/services.h"
#include "tovel/battle/party.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/skill.h"
#include "tovel/battle/tables.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/fatal.h"

namespace tovel::battle::zenthra::fourth {

namespace {

using boss_detail::bits;
using detail::as_slot;

// act_timer holds the step in its low 16 bits and the counter in its high 16, so 0x003C0005 is
// step 5 at count 60. Changing the step keeps the counter; a step that counts from 0 needs
// fa_counter as well.
void fa_step(BossPart& part, std::uint16_t step) {
  part.act_timer = static_cast<std::int32_t>((static_cast<std::uint32_t>(part.act_timer) & 0xFFFF0000u) | step);
}
void fa_counter(BossPart& part, std::uint16_t counter) {
  part.act_timer =
      static_cast<std::int32_t>((static_cast<std::uint32_t>(part.act_timer) & 0xFFFFu) | std::uint32_t{counter} << 16);
}
// The counter one on; its value before.
std::uint16_t fa_count(BossPart& part) {
  // Since the old value is returned, a test against 60 holds on the 61st call from 0. Callers that
  // count from 1 add one to the result.
  const std::uint16_t before = part.act_counter();
  fa_counter(part, static_cast<std::uint16_t>(before + 1));
  return before;
}

void fa_tint(BattleCtx& ctx, std::uint32_t colour) {
  ctx.push_command(cmd::Instruction::word(3, static_cast<std::int32_t>(colour)));
}
void fa_scale(BattleCtx& ctx, float value) {
  ctx.push_command(cmd::Instruction::word(1, static_cast<std::int32_t>(bits(value))));
}
void fa_effect(BattleCtx& ctx, std::uint32_t code, const ps2f::Vec4& at) {
  ctx.start_effect(code, EffectPlacement::at(at), EffectKey{});
}
ps2f::Vec4 fa_point(float x, float y, float z) { return {bits(x), bits(y), bits(z), ps2f::kOne}; }

bool fa_camera(const BossPart& part) { return part.view.camera_state != kNoCamera; }
// The flag decides, not the record's presence: fa_record creates a record on demand, and act_20
// does so in the earlier stages just to keep its party code.
bool fa_final(const ZenthraState& own) { return own.final_stage && own.final_stage->flag != 0; }
FinalStageRecord& fa_record(ZenthraState& own) {
  if (!own.final_stage) own.final_stage = FinalStageRecord{};
  return *own.final_stage;
}

void fa_save_view(BossPart& part, BattleCtx& ctx) {
  if (!fa_camera(part)) return;
  auto context = ctx.boss_camera_write();
  part.view.mode = 5;
  part.view.flags |= 0x01;
  part.view.saved = 1;
  part.view.saved_view = part.view.view;
}
void fa_restore_view(BossPart& part, BattleCtx& ctx) {
  if (!fa_camera(part)) return;
  auto context = ctx.boss_camera_write();
  // Only bit 0x10 of the flags survives. Preset 1 is given the same eye and target as the restored
  // view, so the two agree when mode 0 takes over.
  part.view.flags &= 0x10;
  part.view.view = part.view.saved_view;
  context->camera.presets[1].eye = part.view.view.point;
  context->camera.presets[1].target = part.view.view.look_at;
  part.view.mode = 0;
}
void fa_look(BossPart& part, const ps2f::Vec4& target, const ps2f::Vec4& eye) {
  // Works in mode 5 only, so fa_save_view, which sets that mode, has to come before it.
  if (!fa_camera(part) || part.view.mode != 5) return;
  part.view.view.look_at = target;
  part.view.view.point = eye;
}
// The eye behind a point at a random turn.
ps2f::Vec4 fa_eye(BattleCtx& ctx, const ps2f::Vec4& p) {
  // The offset is 4500 back and 800 up, turned about the z axis, so the height stays the same at
  // any angle. The draw is taken even when there is no camera to use the result, which keeps the
  // random sequence independent of the view.
  const std::uint32_t angle = detail::scaled_draw(ctx, 2.0);
  const ps2f::Mat4 m = ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), angle);
  return ps2f::Vec4::add(p, ps2f::Mat4::apply(m, {0, bits(-4500.0f), bits(800.0f), 0}));
}

void fa_revive(const ZenthraSystems& systems, BattleCtx& ctx) {
  if (boss::LentPart* core = systems.lent_core()) as_slot(ctx, systems.core_slot, [&] { restore_part(*core, ctx); });
}
bool fa_idle(const ZenthraSystems& systems) {
  boss::LentPart* core = systems.lent_core();
  return core != nullptr && core::all_idle(*core, systems.lent_mobbles());
}
bool fa_ready(const ZenthraSystems& systems) { return parts_ready(systems.lent_mobbles()); }
// An act's last step: in the final stage the core comes back at once; otherwise the act
// waits for every Mobble to be home before it ends.
void fa_end(BossPart& part, const ZenthraSystems& systems, BattleCtx& ctx, bool final_stage) {
  // Returning without a step change repeats the act's last step on the next pass, until the
  // Mobbles are ready.
  if (final_stage) {
    fa_revive(systems, ctx);
  } else if (!fa_ready(systems)) {
    return;
  }
  part.set_act(ctx, 0, 1, true);
  busy_off(part);
}

const PlacesState& fa_places(const ZenthraSystems& systems) {
  if (systems.places == nullptr) tovel::fatal("the fourth fight's def has its places");
  return *systems.places;
}
ps2f::Vec4 fa_level_centre(const ZenthraSystems& systems) {
  const std::uint16_t level = systems.disc->level;
  if (level < 1 || level > 4) tovel::fatal("index out of bounds: a disc level past the places");
  return fa_places(systems).centres[static_cast<std::size_t>(level - 1)];
}

void fa_hit_from_core(const ZenthraSystems& systems, BattleCtx& ctx, std::uint64_t attack) {
  boss::LentPart* core = systems.lent_core();
  // Both tests guard what follows: the core lends its body for the hit, and party[0] needs at
  // least one member.
  if (core == nullptr || ctx.scene->party.empty()) return;
  const Slot first = ctx.scene->party[0];
  as_slot(ctx, systems.core_slot, [&] { (void)core->body->hit_party(ctx, first, std::nullopt, attack); });
}

}  // namespace

// Steps 0 and 1 count out the flash and the move of the party, 2 waits on an event counter, and 5
// and 6 bring core and Mobbles into place. Step 7 sends the ball, 8 waits for its strike, 9 for
// the camera, and 10 ends the act. In the final stage the waits on the core and the camera are
// skipped.
void act_20(BossPart& part, ZenthraState& own, const ZenthraSystems& systems, BattleCtx& ctx) {
  const bool final_stage = fa_final(own);
  const std::uint16_t n = part.act_counter();
  switch (part.act_step()) {
    case 0:
      if (n == 0) fa_effect(ctx, 2323, systems.disc->position);
      if (n == 20) {
        fa_step(part, 1);
        fa_counter(part, 0);
        ctx.push_command(cmd::Kind33{10, 10, 5, 0x80FFFFFFu});
        // The code is taken once here, because step 2 must keep watching the same counter after
        // its value has left 0.
        fa_record(own).party_code = party_size_code(ctx);
        busy_on(part, ctx);
        return;
      }
      fa_counter(part, static_cast<std::uint16_t>(n + 1));
      return;
    case 1:
      if (n == 11) {
        ps2f::Vec4 centre = fa_level_centre(systems);
        scatter_party(ctx, centre, 0);
        systems.places->centres[static_cast<std::size_t>(systems.disc->level - 1)] = centre;
      }
      if (n == 35) {
        fa_step(part, 2);
        fa_counter(part, 0);
        // 67859 is 2323 with 1 in the upper half, so it belongs to the same effect number as the
        // one started in step 0.
        fa_effect(ctx, 67859, systems.disc->position);
        return;
      }
      fa_counter(part, static_cast<std::uint16_t>(n + 1));
      return;
    case 2: {
      const std::int32_t i = fa_record(own).party_code;
      // A code of -1 skips the wait. Otherwise the step holds until that counter reaches its
      // target.
      if (i >= 0 && i < 4) {
        const EventCounter& e = ctx.event_counters[static_cast<std::size_t>(i)];
        if (e.value < e.target) return;
      }
      fa_step(part, 5);
      return;
    }
    case 5:
      if (final_stage) {
        fa_step(part, 6);
      } else if (ZenthraCore* core = systems.core_state(); core != nullptr && core->mode == 0 && fa_idle(systems)) {
        // The parts are sent to mode 8 only once the core is in mode 0 and everything is idle;
        // step 6 then waits for the core to show mode 6.
        parts_mode(systems, ctx, 8);
        fa_step(part, 6);
      }
      return;
    case 6:
      if (final_stage) {
        fa_step(part, 7);
        if (fa_camera(part)) {
          auto context = ctx.boss_camera_write();
          part.view.saved = 1;
          part.view.saved_view = part.view.view;
        }
        fa_tint(ctx, 0x60808080u);
        const ps2f::Vec4 p = systems.lent_core() != nullptr ? ctx.scene->at(systems.core_slot).pos
                                                            : ctx.scene->at(ctx.current).pos;
        const ps2f::Vec4 eye = fa_eye(ctx, p);
        ctx.push_command(cmd::CueByte{191, 60});
        fa_look(part, p, eye);
      } else if (ZenthraCore* core = systems.core_state(); core != nullptr && core->mode == 6) {
        fa_step(part, 7);
        const std::uint32_t d =
            ps2f::add(bits(2000.0f), ctx.distance_2d(ctx.scene->at(ctx.current).pos, systems.disc->position));
        part.set_view_mode_with(ctx, 3, d);
        fa_tint(ctx, 0x60808080u);
        ctx.push_command(cmd::CueByte{191, 60});
      }
      return;
    case 7:
      // The ball flies from the disc; its last strike moves the warp on. With the pool
      // full there is no ball, and the warp goes on at once as that strike would.
      if (final_stage || !fa_camera(part) || part.view.mode == 0) {
        // The step must be 8 before the spawn. If no ball can be made, strike with kind 2 adds one
        // to the current step and gives 9; setting 8 afterwards would undo that, and step 8 has no
        // way out of its own.
        fa_step(part, 8);
        if (final_stage) own.shake = {bits(10.0f), bits(10.0f), bits(10.0f)};
        if (magic_ball::spawn(part.pool, ctx, systems.disc->position) < 0)
          strike(part, systems, ctx, systems.disc->position, 2);
      }
      return;
    case 8:
      fa_count(part);
      // The counter was set to 0 on leaving step 1 and is untouched until step 8, so the shaking
      // starts on the 36th pass here.
      if (final_stage && part.act_counter() > 35) part.view.shake(ctx, own.shake[0], own.shake[1], own.shake[2]);
      return;
    case 9:
      // The strike put a present camera into mode 4, so outside the final stage this waits until
      // the mode is back to 0.
      if (final_stage || !fa_camera(part) || part.view.mode == 0) {
        fa_step(part, 10);
        fa_tint(ctx, own.tint_back);
      }
      return;
    case 10:
      if (final_stage) fa_restore_view(part, ctx);
      fa_end(part, systems, ctx, final_stage);
      return;
    default:
      return;
  }
}

// Gathers the parts, starts the hell, waits for it to be gone, rests, then ends through fa_end. In
// the final stage neither the core's mode nor the Mobbles are waited for.
void act_21(BossPart& part, ZenthraState& own, const ZenthraSystems& systems, BattleCtx& ctx) {
  const bool final_stage = fa_final(own);
  switch (part.act_step()) {
    case 0:
      if (final_stage) {
        fa_step(part, 1);
      } else if (fa_idle(systems)) {
        parts_mode(systems, ctx, 8);
        fa_step(part, 1);
      }
      busy_on(part, ctx);
      return;
    case 1: {
      if (!final_stage) {
        ZenthraCore* core = systems.core_state();
        if (core == nullptr || core->mode != 6) return;
      }
      const std::optional<Slot> target = pick_target(part, ctx);
      ctx.scene->at(ctx.current).target = target;
      ps2f::Vec4 centre = fa_level_centre(systems);
      // The hell strikes the whole party, the target twice as hard; its variant is the
      // place's index, so the last place's hell throws its far point high.
      const std::int32_t chosen = target ? static_cast<std::int32_t>(*target) : -1;
      const std::int32_t index = hell::start_hell(part, ctx, centre, 1, chosen, systems.disc->level - 1);
      // The hell has already been given the centre as it was. In the final stage the party is
      // scattered around a copy and the place keeps its centre; otherwise the centre left by
      // scatter_party is stored for later acts.
      if (final_stage) {
        ps2f::Vec4 kept = centre;
        scatter_party(ctx, kept, 0);
      } else {
        scatter_party(ctx, centre, 1);
        systems.places->centres[static_cast<std::size_t>(systems.disc->level - 1)] = centre;
      }
      // With the pool full no hell lives to wait for.
      if (index < 0) {
        fa_step(part, 5);
        fa_counter(part, 0);
      } else {
        fa_step(part, 2);
      }
      return;
    }
    case 2: case 3: case 4:
      // Which of the hell's events raised these steps is not known here: the wait ends
      // when the hell it started is gone, or by the fourth fight's strike of kind 2.
      if (hell::alive_in(part.pool)) return;
      fa_step(part, 5);
      fa_counter(part, 0);
      return;
    case 5:
      // The counter was cleared on entry and fa_count gives the value before the step, so this
      // passes on the 61st call.
      if (fa_count(part) == 60) {
        fa_step(part, 6);
        if (!final_stage) parts_mode(systems, ctx, 7);
      }
      return;
    case 6:
      fa_end(part, systems, ctx, final_stage);
      return;
    default:
      return;
  }
}

// The default branch moves the step on by one a pass, so the steps without a case serve as a
// delay: from step 0 it takes thirty passes to reach 30. From there the act waits for a free event
// word, sends its event, waits for that to finish, and plays the storm.
void act_22(BossPart& part, ZenthraState& own, const ZenthraSystems& systems, BattleCtx& ctx) {
  const bool final_stage = fa_final(own);
  const std::uint16_t step = part.act_step();
  switch (step) {
    case 10:
      busy_on(part, ctx);
      fa_step(part, 11);
      return;
    case 30:
      // A fallen party or a stop holds the storm here, before the event is sent and the screen
      // changes.
      if (party_down(ctx) || ctx.stop != 0 || ctx.situation->event_word != -1) return;
      ctx.push_command(cmd::Kind10{111, 0});
      fa_step(part, 31);
      return;
    case 31:
      if (ctx.situation->event_word != -1) return;
      fa_step(part, 32);
      ctx.push_command(cmd::Kind6{50, static_cast<std::int32_t>(0x80FFFFFFu)});
      if (fa_camera(part)) {
        fa_save_view(part, ctx);
        fa_look(part, fa_point(0, -700, 1200), fa_point(0, -4000, 1400));
      }
      fa_tint(ctx, 0x70808080u);
      fa_scale(ctx, 1.02f);
      busy_on(part, ctx);
      if (final_stage) {
        ps2f::Vec4 centre = fa_point(0, -1700, 1000);
        scatter_party(ctx, centre, 0);
      }
      ctx.push_command(cmd::CueByte{35, 60});
      ctx.push_command(cmd::CueByte{56, 60});
      return;
    case 32: {
      const std::uint16_t n = static_cast<std::uint16_t>(fa_count(part) + 1);
      if (n == 10) {
        // The three codes share the lower half 0x0713 and have 0, 1 and 2 in the upper half. The
        // core's hit falls on the same pass, the tenth of this step.
        fa_effect(ctx, 1811, fa_point(0, -700, 1200));
        fa_effect(ctx, 67347, fa_point(0, -400, 1800));
        fa_effect(ctx, 132883, fa_point(0, -400, 1800));
        fa_hit_from_core(systems, ctx, 55);
      }
      if (n == 90) fa_step(part, 33);
      return;
    }
    case 33:
      // World combat answers the new colour next frame; kept here so the fade ends.
      if (ctx.tint > own.tint_back) {
        ctx.tint -= 0x01000000u;
        fa_tint(ctx, ctx.tint);
        return;
      }
      if (part.motion_ended == 0) return;
      fa_scale(ctx, 1.0f);
      fa_tint(ctx, own.tint_back);
      part.set_act(ctx, 0, 1, true);
      busy_off(part);
      fa_restore_view(part, ctx);
      if (final_stage) fa_revive(systems, ctx);
      return;
    default:
      fa_step(part, static_cast<std::uint16_t>(step + 1));
      return;
  }
}

void act_23(BossPart& part, ZenthraState& own, const ZenthraSystems& systems, BattleCtx& ctx) {
  (void)own;
  switch (part.act_step()) {
    case 0: {
      fa_step(part, 1);
      fa_effect(ctx, 2067, fa_point(0, -900, 1500));
      busy_on(part, ctx);
      fa_save_view(part, ctx);
      const ps2f::Vec4 p = ctx.scene->at(ctx.current).pos;
      fa_look(part, p, fa_eye(ctx, p));
      return;
    }
    case 1: {
      const std::uint16_t n = static_cast<std::uint16_t>(fa_count(part) + 1);
      // Up to five spells are cast. The step ends with the motion, so casts due after that are
      // dropped.
      if (n == 3 || n == 10 || n == 20 || n == 40 || n == 50) {
        const std::optional<Slot> target = pick_target(part, ctx);
        ctx.scene->at(ctx.current).target = target;
        // The index lies between 0 and 6. A table too short for it gives spell 1, and an entry of
        // -1 casts nothing on this count.
        const std::int32_t i = std::abs(detail::draw_signed(ctx) % 7);
        const auto& spells = ctx.combat_tables().zenthra_skills_various;
        const std::int32_t spell = static_cast<std::size_t>(i) < spells.size() ? spells[static_cast<std::size_t>(i)] : 1;
        if (target && spell != -1 && systems.lent_core() != nullptr && ctx.tables != nullptr) {
          // The body picks the target, but the spell is started from the core's slot, and the
          // command names that slot as well. Without a lent core nothing is cast.
          const std::optional<SkillStart> start = skill::start(ctx.tables->skills, *ctx.scene, systems.core_slot, *target,
                                                               spell, kPlainStart, false, ctx.random());
          if (start) {
            ctx.push_command(
                cmd::SkillStartedBy{boss::skill_started(*start, std::nullopt, spell, 1, *target), systems.core_slot});
          }
        }
      }
      if (part.motion_ended != 0) fa_step(part, 2);
      return;
    }
    case 2:
      fa_restore_view(part, ctx);
      busy_off(part);
      part.set_act(ctx, 0, 0, true);
      // The core is restored after the body has returned to act 0 and is no longer busy.
      fa_revive(systems, ctx);
      return;
    default:
      return;
  }
}

// Plays the change between the two halves of the final stage. Steps 2 to 30 show the effects and
// the slowed motion, 31 to 34 are a short delay, 35 rebuilds core and body, and 36 makes the body
// hittable and sets record.stage.
void act_24(BossPart& part, ZenthraState& own, const ZenthraSystems& systems, BattleCtx& ctx) {
  FinalStageRecord& record = fa_record(own);
  const std::uint16_t step = part.act_step();
  Chara& me = ctx.scene->at(ctx.current);
  const auto sound = [&] {
    // Sounds on frames 0, 8, 16 and so on of the passes that call it. The remainder lies between
    // -9 and 9, so the last byte is 56 to 74.
    if (record.frames % 8 == 0) {
      const std::int32_t r = detail::draw_signed(ctx);
      ctx.push_command(cmd::CueAtByte{me.pos, 191, static_cast<std::uint8_t>(65 + r % 10)});
    }
    ++record.frames;
  };
  switch (step) {
    case 0:
      busy_on(part, ctx);
      if (me.state == 0 && ctx.scene->contains(ctx.current)) part.disable_hits(ctx);
      fa_step(part, 1);
      record.frames = 0;
      return;
    case 2:
      fa_step(part, 3);
      ctx.push_command(cmd::Kind33{5, 5, 5, 0x80FFFFFFu});
      fa_scale(ctx, 1.02f);
      fa_tint(ctx, 0x30808080u);
      fa_effect(ctx, 1299, ps2f::Vec4::add(me.pos, {0, bits(-700.0f), bits(1650.0f), 0}));
      fa_effect(ctx, 66835, ps2f::Vec4::add(me.pos, {0, bits(-700.0f), bits(1650.0f), 0}));
      part.motion.speed = 128;
      fa_save_view(part, ctx);
      fa_look(part, fa_point(0, -700, 1200), fa_point(0, -4000, 1400));
      sound();
      return;
    case 30:
      // The motion's frame carries 8 fraction bits, so the sounds stop at a raw value of 17408.
      // The speed of 128 set in step 2 is half the 256 restored below.
      if ((part.motion.frame >> 8) < 68) sound();
      if (part.motion_ended == 0) return;
      fa_restore_view(part, ctx);
      fa_step(part, 31);
      ctx.push_command(cmd::Kind10{85, 0});
      fa_scale(ctx, 1.0f);
      fa_tint(ctx, own.tint_back);
      part.motion.speed = 256;
      return;
    case 35: {
      // Both carried words must be set before change_stage, which passes them on to the new core.
      // Its maximum becomes 9999 and the health step 1999. record.stage is still 0 here, so the
      // call takes the path that also clears the core's report and request.
      own.carried_flag = 1;
      own.carried_health = 9999;
      change_stage(part, own, systems, ctx);
      boss::spawn_shared_part(ctx, ctx.current, 15, ctx.current);
      Chara& body = ctx.scene->at(ctx.current);
      // The spawn comes first, as in the core's refresh, so that 9999 replaces the new body's
      // health. The foe row is kept equal to the maximum.
      body.hp = body.max_hp = 9999;
      if (FoeRecord* foe = body.foe()) foe->row.max_hp = 9999;
      fa_step(part, 36);
      return;
    }
    case 36:
      if (part.hold == 0) part.enable_hits(ctx);
      busy_off(part);
      part.set_act(ctx, 0, 0, true);
      // Set last: from now on own_step answers the core's fall with act 14 instead of another
      // rebirth, and ex_script uses its longer rotation.
      record.stage = 1;
      return;
    default:
      fa_step(part, static_cast<std::uint16_t>(step + 1));
      sound();
      return;
  }
}

void act_14(BossPart& part, ZenthraState& own, const ZenthraSystems& systems, BattleCtx& ctx) {
  FinalStageRecord& record = fa_record(own);
  // A body struck down before its rebirth has no last fall to play, and its fall holds the
  // act lock that the rebirth is refused by, while the core waits on the script of act 0:
  // the fight would wait for good. The fall gives the lock back and the body rises at once,
  // out of reach until the rebirth makes it hittable again.
  if (record.stage == 0) {
    if (part.act_lock == 2) {
      part.disable_hits(ctx);
      part.set_act(ctx, 0, 1, true);
    }
    return;
  }
  Chara& me = ctx.scene->at(ctx.current);
  switch (part.act_step()) {
    case 0:
      busy_on(part, ctx);
      ctx.push_command(cmd::Kind11{71});
      ctx.push_command(cmd::Kind43{ctx.current});
      ctx.push_command(cmd::Kind8{1});
      // The body takes over the fallen core's health, so the refill in step 1 starts from the same
      // value for both.
      me.hp = systems.lent_core() != nullptr ? ctx.scene->at(systems.core_slot).hp : std::int16_t{0};
      own.last_mark = 0;
      fa_step(part, 1);
      fa_counter(part, 0);
      ctx.push_command(cmd::CueAtByte{me.pos, 192, 48});
      ctx.push_command(cmd::Kind33{5, 5, 5, 0x80FFFFFFu});
      fa_tint(ctx, 0x70808080u);
      fa_scale(ctx, 1.02f);
      ctx.push_command(cmd::DefeatFrames{30});
      own.shake = {bits(20.0f), bits(10.0f), bits(20.0f)};
      return;
    case 1: {
      // before counts from 0 and n from 1, so the effects at 10, 30, 50 and 170 come one pass
      // later than the same numbers would with n.
      const std::uint16_t before = fa_count(part);
      const std::uint16_t n = static_cast<std::uint16_t>(before + 1);
      if (before == 10) {
        ps2f::Vec4 centre = record.anchor;
        scatter_party(ctx, centre, 1);
        record.anchor = centre;
      }
      if (before == 59) {
        for (std::size_t k = 0; k < own.marks.size(); ++k) {
          if (own.marks[k] == 1) ctx.set_effect_state(EffectKey{3, static_cast<std::uint8_t>(k)}, 2);
        }
      }
      // The first ten passes move x by 50 in total. From n 135 on, x gains 1 more a pass and y
      // loses 0.5 of the 4 it gains below, a net 3.5.
      if (before <= 9) own.defeat_point.x = ps2f::add(own.defeat_point.x, bits(5.0f));
      if (n > 134) {
        own.defeat_point.x = ps2f::add(own.defeat_point.x, ps2f::kOne);
        own.defeat_point.y = ps2f::sub(own.defeat_point.y, bits(0.5f));
      }
      // Runs while the rate is above 0.01. Each pass takes off a twentieth, so 1.0 becomes 0.95
      // and then 0.9025, and the slowing eases out without reaching 0.
      if (ps2f::lt(ps2f::kOne, ps2f::mul(bits(100.0f), own.current_rate))) {
        own.current_rate = ps2f::sub(own.current_rate, ps2f::div(own.current_rate, bits(20.0f)));
        if (fa_camera(part)) part.view.word = own.current_rate;
      }
      defeat_sounds(part, own.fight, ctx);
      orbit_camera(part, own, ctx);
      const ps2f::Vec4 above = ps2f::Vec4::add(me.pos, {0, bits(-700.0f), bits(1500.0f), ps2f::kOne});
      if (before == 30) fa_effect(ctx, 1555, above);
      if (before == 50) {
        for (std::uint32_t k = 1; k <= 2; ++k) fa_effect(ctx, 1555 + (k << 16), above);
      }
      if (before == 170) {
        for (std::uint32_t k = 3; k <= 5; ++k) fa_effect(ctx, 1555 + (k << 16), above);
      }
      own.defeat_point.z = ps2f::sub(own.defeat_point.z, ps2f::kOne);
      own.defeat_point.y = ps2f::add(own.defeat_point.y, bits(4.0f));
      part.view.shake(ctx, own.shake[0], own.shake[1], own.shake[2]);
      if (systems.lent_core() != nullptr) {
        Chara& core = ctx.scene->at(systems.core_slot);
        // The sum is made and capped in 32 bits before it is narrowed. From 0 to a maximum of 9999
        // the refill takes 500 passes, and the last one adds 19. Reaching the maximum is what ends
        // this step, so the refill also sets the length of the fall.
        core.hp = static_cast<std::int16_t>(std::min<std::int32_t>(core.hp + 20, me.max_hp));
        me.hp = core.hp;
        if (core.hp >= me.max_hp) {
          fa_step(part, 2);
          fa_counter(part, 0);
        }
      } else {
        fa_step(part, 2);
        fa_counter(part, 0);
      }
      return;
    }
    case 2:
      if (own.last_mark != 0) {
        ctx.set_effect_state(EffectKey{3, 4}, 2);
        ctx.set_effect_state(EffectKey{3, 4}, 4);
        own.last_mark = 0;
      }
      fa_step(part, 3);
      return;
    case 3:
      // Holds the body and sends the closing counterparts of step 0's commands. Step 4 has no
      // case, and own_step lets act 14 stand, so the body stays in this act and no script starts
      // again.
      part.hold = 1;
      busy_off(part);
      ctx.push_command(cmd::Kind43{});
      ctx.push_command(cmd::Kind8{0});
      ctx.push_command(cmd::Kind11{});
      fa_step(part, 4);
      return;
    default:
      return;
  }
}

}  // namespace tovel::battle::zenthra::fourth
