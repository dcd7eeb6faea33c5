// The third form's pattern codes and its act machine: idle, release, the wave, circling,
// the defeat, the great eyes' revival and the summoning of one of them. The attacks off
// the field are beside it (volley, capture, plunge).
#include <algorithm>

#include "boss/ulvareth/third/detail.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::ulvareth::third {

namespace {

using namespace detail;
// Turns the third form's pattern codes into act numbers and runs the current act once per call.
// pattern_step reads a code and sets the act; fight then picks the function for part.act, and an
// act of several stages keeps its place in the part's act step and counter. A finished act goes
// through resume, which restarts the pattern, or through wait_list when there is nobody to fight;
// the defeat does neither and ends with the form held. form.hidden is handed on to the great eyes
// and is cleared by each pattern_step, so an act that needs it sets it afterwards.
constexpr std::uint32_t kCircleSpeed = bits(15.0f), kTenDegrees = 0x3E32B8C2u;  // 0.17453294
constexpr std::uint32_t kBandFar = bits(1000.0f), kBandNear = bits(500.0f);
constexpr std::uint32_t kSixthPi = 0x3F060A92u;  // 0.5235988
constexpr std::uint16_t kWaveSpeed = 512;
constexpr std::int32_t kSummonCode = 18, kReviveCode = 17;

bool own_code(std::int32_t code) { return code == 1 || (code >= 14 && code <= 18); }

// Every great eye gone, or none at all.
bool all_great_eyes_gone(const ThirdForm& form) {
  return std::ranges::all_of(form.great_eyes.entries, [](const boss::LentPart& e) { return gone(e); });
}

// The form's own codes but 17, which the caller has passed over.
std::int32_t apply_own(ThirdForm& form, BossPart& part, BattleCtx& ctx, boss::PatternList codes, std::int32_t code,
                       std::int32_t next) {
  switch (code) {
    case 1: set_act(form, part, ctx, 6); return next;
    case 14:
    case 15:
    case 16:
      // Codes 14, 15 and 16 become acts 3, 4 and 5: the volley, the capture and the plunge.
      set_act(form, part, ctx, static_cast<std::int16_t>(code - 11));
      form.hidden = true;
      return next;
    case kSummonCode:
      set_act(form, part, ctx, 21);
      // Code 18 takes two words of the list, the second naming the eye to summon or -1 for a drawn
      // one. With 18 at position 4, next is 5, the id is read there and the pattern goes on at 6.
      form.summon_id = boss::word_at(codes, next);
      return next + 1;
    // Of the codes own_code lets through, only 17 is left for this branch. It gets here once the
    // loop in pattern_step finds all great eyes gone.
    default: set_act(form, part, ctx, 20); return next;
  }
}

// State 0 is a body in play; withdraw sets 1. The tests run in this order so that at() is asked
// only for a slot the scene contains.
bool stands(BattleCtx& ctx, std::optional<Slot> t) { return t && ctx.scene->contains(*t) && ctx.scene->at(*t).state == 0; }

// Act 0: the facing turns toward the target, the target is chosen again, and the wait
// holds or lets the pattern go on.
void idle(BossPart& part, ThirdForm& form, BattleCtx& ctx) {
  part.speed = 0;
  part.act_vector = unit_w();
  // The turn uses target_heading as it stood before this call's choice of target.
  part.turn_toward(part.target_heading);
  me(ctx).target = part.choose_target(ctx, 0, kReach);
  part.track_target(ctx);
  const std::int32_t wait = part.wait;
  if (wait > 0) {
    // The counter is compared before it is raised: from 0 with a wait of 30, 31 calls return here
    // and the 32nd goes on.
    if (part.wait_counter++ <= wait) return;
    part.wait = 0;
  } else if (wait == -1) {
    return;
  } else if (wait == -2) {
    if (me(ctx).skill != 0) return;
    part.wait = 0;
  } else if (wait == -3) {
    // A wait of -3 lasts while a great eye still in the fight is in an act other than 0 or 8. Eyes
    // that are gone are passed over, or their last act could hold the form for ever.
    const bool busy = std::ranges::any_of(form.great_eyes.entries, [](const boss::LentPart& e) {
      return !gone(e) && e.body->part.act != 0 && e.body->part.act != 8;
    });
    if (busy) return;
  }
  resume(form, part, ctx);
}

// Act 6: the wave, read off the form's clip from motion frame 70 on.
void wave(BossPart& part, ThirdForm& form, BattleCtx& ctx, const ps2f::Vec4& p) {
  if (part.act_step() == 0) {
    me(ctx).target = part.choose_target(ctx, 0, kReach);
    if (!stands(ctx, me(ctx).target)) {
      wait_list(form, part, ctx);
      return;
    }
    part.track_target(ctx);
    form.wave.restart(ctx);
    boss::set_stage(part, 1, part.act_counter());
    form.wave.speed = kWaveSpeed;
    ctx.push_command(cmd::CueAtByte{p, 175, 46});
    return;
  }
  const std::uint32_t f = boss::whole_frame(part);
  if (f == 61) {
    ctx.push_command(cmd::CueAt{p, 255});
    return;
  }
  // Frames before 70 only sound the cue at 61. From 70 on, each call shakes the body, steps the
  // wave and sends the radius reached, with the flash at 73 and the hit on the party at 85.
  if (f < 70) return;
  if (f == 85) boss::hit_party(part, ctx, std::nullopt, p, 59);
  if (f == 73) {
    ctx.push_command(cmd::Kind6{15, kFlashColour});
    part.pool.spawn_at(ctx, PoolBlueprint::of_type(0), p, part.rotation);
  }
  part.shake_drawn(ctx, bits(50.0f), bits(50.0f), bits(50.0f));
  const bool ended = form.wave.step();
  ctx.push_command(cmd::Kind32{0, 0, ctx.current, p, unit_w(), static_cast<std::int32_t>(form.wave.reached)});
  // Both the wave and the clip must have ended; motion_ended is written by advance_motion in phase
  // 6. A wave that ends first goes on being stepped and sent until the clip is done.
  if (ended && part.motion_ended != 0) resume(form, part, ctx);
}

// Act 8: around the aim point for 300 frames, closer in the nearer it is.
void circle(BossPart& part, ThirdForm& form, BattleCtx& ctx) {
  // The count also runs while a stun or an event mark stops the body, so a stop uses up part of
  // the 300 calls instead of lengthening the act.
  const std::uint16_t n = boss::count_up(part);
  part.speed = kCircleSpeed;
  if (part.stun != 0 || me(ctx).event_mark != 0) {
    part.speed = 0;
    part.act_vector = unit_w();
  }
  if (ctx.party_all_down() || ctx.suppress != 0) {
    wait_list(form, part, ctx);
    return;
  }
  // The base course lies 90 degrees off aim_heading, which circles the aim point. Beyond 1000 it
  // is 80 degrees off, drawing in. Below 500 it opens by 90 * (1 - d / 1000) degrees: at 250 that
  // adds 67.5, giving 157.5, and at 0 the body heads straight away. From 500 to 1000 the base
  // course stands.
  const std::uint32_t d = part.aim_distance, b = ps2f::add(part.aim_heading, kHalfPi);
  std::uint32_t course = b;
  if (ps2f::lt(kBandFar, d)) {
    course = ps2f::sub(b, kTenDegrees);
  } else if (ps2f::lt(d, kBandNear)) {
    course = ps2f::add(b, ps2f::mul(kHalfPi, ps2f::sub(ps2f::kOne, ps2f::div(d, kBandFar))));
  }
  part.turn_toward(course);
  // Movement follows the facing reached by the turn, not the course asked for, so the path bends
  // only as fast as the body turns.
  part.move_heading = part.rotation.z;
  if (n >= 300) resume(form, part, ctx);
}

// Stage 0 clears the field, and stages 1 to 3 each start an effect at a higher death_point: 300
// above the body at first, then 520, 540 and 560. Stage 4 waits out the end and holds the bodies.
void defeat(BossPart& part, ThirdForm& form, BattleCtx& ctx) {
  switch (part.act_step()) {
    case 0: {
      boss::leave_field(part, ctx, 0);
      withdraw_great_eyes(form, ctx);
      part.disable_hits(ctx);
      ctx.push_command(cmd::Kind8{1});
      ctx.scene->delist(ctx.current);
      ctx.push_command(cmd::Kind17{});
      // The position is read after the body is delisted, so its Chara must stay readable in its
      // slot.
      const ps2f::Vec4 b = me(ctx).pos;
      const std::uint32_t facing = part.rotation.z;
      part.set_view(ctx, boss::offset_point(ctx, b, facing, {bits(2000.0f), 0, bits(300.0f), ps2f::kOne}),
                    raised(b, bits(300.0f)));
      form.death_point = raised(boss::offset_point(ctx, b, facing, {bits(50.0f), 0, 0, ps2f::kOne}), bits(300.0f));
      for (const boss::LentPart& eye : form.great_eyes.entries) remove_from_scene(ctx, eye);
      boss::set_stage(part, 1, part.act_counter());
      return;
    }
    case 1:
      boss::set_stage(part, 2);
      form.death_point = raised(form.death_point, bits(220.0f));
      push_effect(ctx, 2, 0, form.death_point, 9);
      ctx.push_command(cmd::CueByte{56, 56});
      return;
    case 2:
      if (boss::count_up(part) != 35) return;
      boss::set_stage(part, 3);
      form.death_point = raised(form.death_point, bits(20.0f));
      push_effect(ctx, 2, 0, form.death_point, 10);
      ctx.push_command(cmd::CueByte{104, 36});
      return;
    case 3:
      if (boss::count_up(part) != 60) return;
      boss::set_stage(part, 4);
      form.death_point = raised(form.death_point, bits(20.0f));
      push_effect(ctx, 2, 0, form.death_point, 11);
      return;
    case 4: {
      // n runs one ahead of the counter: the command at 20 goes out when the counter reads 19, and
      // the end at 140 comes when it reads 139.
      const auto n = static_cast<std::uint16_t>(boss::count_up(part) + 1u);
      if (n == 20) ctx.push_command(cmd::Kind34{45, 0, kDarkStart});
      if (n != 140) return;
      for (boss::LentPart& eye : form.great_eyes.entries) {
        // A hold other than 0 is what gone() tests, so from here on the eyes count as out of the
        // fight.
        eye.body->part.hold = 1;
        remove_from_scene(ctx, eye);
      }
      part.hold = 1;
      part.set_view_mode(ctx, 6);
      return;
    }
    default: return;
  }
}

void revive(BossPart& part, ThirdForm& form, BattleCtx& ctx) {
  const std::uint16_t n = boss::count_up(part);
  switch (part.act_step()) {
    case 0: {
      boss::leave_field(part, ctx, 1);
      withdraw_great_eyes(form, ctx);
      withdraw(ctx, ctx.current, part);
      ctx.push_command(cmd::Kind8{1});
      part.rotation.z = part.aim_heading;
      const std::uint32_t a = normalize_angle(ps2f::sub(part.aim_heading, kQuarterPi));
      // home_point goes through form.frame, which place_form builds in phase 7, so p still belongs
      // to the placement before the turn to aim_heading above. great_master below already takes
      // the new rotation.
      const ps2f::Vec4 p = home_point(form);
      const ps2f::Vec4 arrival =
          ctx.wrap(boss_detail::add_xyz(ctx.image(p), boss_detail::turned({bits(1500.0f), 0, bits(-100.0f), ps2f::kOne}, a)));
      if (camera_on(part)) part.set_view(ctx, arrival, p);
      push_effect(ctx, 2, 0, p, 8);
      const GreatEyeMaster master = great_master(form, part, ctx);
      for (boss::LentPart& eye : form.great_eyes.entries) {
        if (gone(eye)) form.parts->revive(ctx, eye, master);
      }
      ctx.push_command(cmd::CueByte{48, 48});
      boss::set_stage(part, 1);
      return;
    }
    case 1: {
      if (n == 120) ctx.push_command(cmd::CueByte{57, 63});
      if (n < 90) return;
      // This test stands before the camera test so that the act moves on even when the form has no
      // camera or its view is in another mode.
      if (n == 220) {
        boss::set_stage(part, 2);
        return;
      }
      if (!camera_on(part) || part.view.mode != 5) return;
      const ps2f::Vec4 b = me(ctx).pos;
      const std::uint32_t facing = part.rotation.z;
      if (n == 90) {
        part.view.view.point = boss::offset_point(ctx, b, part.aim_heading, {bits(1300.0f), 0, bits(200.0f), ps2f::kOne});
        part.view.view.look_at =
            boss::offset_point(ctx, b, ps2f::sub(facing, kSixthPi), {bits(3000.0f), 0, bits(300.0f), ps2f::kOne});
      }
      if (n <= 219) {
        // Offsetting from the origin gives a bare displacement along the facing. It is added on
        // each call from 90 to 219, 130 times, so the look-at point drifts about 867 units.
        const ps2f::Vec4 d = boss::offset_point(ctx, unit_w(), facing, {0x40D55555u, 0, 0, ps2f::kOne});  // 6.6666665
        part.view.view.look_at = boss_detail::add_xyz(part.view.view.look_at, d);
      }
      return;
    }
    case 2:
      give_field_back(part);
      return_great_eyes(form, ctx);
      // The body comes back only if it is not held; bring_back would otherwise put a held body's
      // state back to 0.
      if (part.hold == 0) bring_back(ctx, ctx.current, part);
      ctx.push_command(cmd::Kind8{0});
      if (camera_on(part)) part.set_view_mode(ctx, 6);
      resume(form, part, ctx);
      return;
    default: return;
  }
}

void summon(BossPart& part, ThirdForm& form, BattleCtx& ctx) {
  switch (part.act_step()) {
    case 0:
      form.hidden = true;
      if (form.summon_ready != 1) return;
      if (ctx.party_all_down() || ctx.suppress != 0) {
        wait_list(form, part, ctx);
        return;
      }
      boss::set_stage(part, 1);
      return;
    case 1: {
      std::int32_t code = form.summon_id;
      if (code == -1) {
        const std::int32_t r = draw(ctx);
        // The sign is dropped before the remainder, so the index stays in 0 to 2: a draw of -7
        // gives 7 mod 3, which is 1.
        code = boss::word_at(ctx.combat_tables().ulvareth_slave_ids, abs_then_mod(r, 3));
      }
      for (boss::LentPart& eye : form.great_eyes.entries) {
        // The first eye in list order that is in play and has the id is summoned. If none matches,
        // the form is shown again and the pattern goes on without a summoning.
        if (!stands(ctx, eye.slot) || ctx.scene->at(eye.slot).head().char_id != code) continue;
        form.parts->summon(ctx, eye, great_master(form, part, ctx));
        boss::set_stage(part, 2);
        return;
      }
      form.hidden = false;
      resume(form, part, ctx);
      return;
    }
    case 2:
      // If the summoning leaves summon_ready at 1, the act ends on the next call; if it clears the
      // flag, the form stays hidden here until it is 1 again.
      if (form.summon_ready != 1) return;
      form.hidden = false;
      resume(form, part, ctx);
      return;
    default: return;
  }
}

}  // namespace

std::int32_t pattern_step(ThirdForm& form, BossPart& part, BattleCtx& ctx, boss::PatternList codes,
                          std::int32_t position) {
  part.speed = 0;
  part.act_vector = unit_w();
  form.hidden = false;
  Owner owner(form);
  std::optional<boss::CodeAt> at = boss::code_at(codes, position);
  if (!at) return boss::pattern::step(owner, part, ctx, codes, position);
  part.pattern_code = at->code;
  // A code 17 while a great eye is in play passes over to the code after it; a list of
  // nothing else would pass over for ever, so one call passes over at most the list's
  // length in codes and then idles.
  std::size_t passed = 0;
  std::int32_t seventeen = position;
  // With {17, 14, -1} at position 0 and a great eye in play, 17 is passed over, 14 is taken from
  // position 1 and the position returned is 2. With {17, -1} the end mark leads back to the same
  // 17, and the third pass stops on the limit of two.
  while (at->code == kReviveCode && !all_great_eyes_gone(form)) {
    seventeen = at->next - 1;
    const std::int32_t q = at->next;
    if (passed++ >= codes.size() || q >= static_cast<std::int64_t>(codes.size())) {
      return boss::pattern::step(owner, part, ctx, codes, seventeen);
    }
    std::int32_t code = codes[static_cast<std::size_t>(q)];
    std::int32_t from = q;
    // -1 marks the end of the list, so the search goes on from its first code.
    if (code == -1) {
      code = codes[0];
      from = 0;
    }
    // The step is handed on at the position of the last 17 passed, not at the code found after it.
    if (!own_code(code)) return boss::pattern::step(owner, part, ctx, codes, seventeen);
    at = boss::CodeAt{code, from + 1};
    part.pattern_code = code;
  }
  // Only a code that was not the form's own from the start gets here, since the loop lets through
  // none but own codes.
  if (!own_code(at->code)) return boss::pattern::step(owner, part, ctx, codes, position);
  return apply_own(form, part, ctx, codes, at->code, at->next);
}

std::int32_t restart_pattern(ThirdForm& form, BossPart& part, BattleCtx& ctx) {
  const Combat& c = ctx.combat_tables();
  // Set 1 is the opening list and set 2 the one check_health switches to at half health; any other
  // value gives an empty list.
  const boss::PatternList list = part.pattern_set == 1   ? boss::PatternList(c.ulvareth_c_first)
                                 : part.pattern_set == 2 ? boss::PatternList(c.ulvareth_c_normal)
                                                         : boss::PatternList();
  Owner owner(form);
  return boss::restart_pattern(owner, part, ctx, list);
}

void fight(BossPart& part, ThirdForm& form, BattleCtx& ctx) {
  const ps2f::Vec4 p = me(ctx).pos;
  switch (part.act) {
    case 0: idle(part, form, ctx); return;
    case 1:
    // Acts 1 and 2 have no work of their own: they drop back to act 0 with the body's lock open,
    // while the small eyes stay held.
    case 2: settle(form, part, 0, 0); return;
    case 3: volley(part, form, ctx); return;
    case 4: capture(part, form, ctx); return;
    case 5: plunge(part, form, ctx); return;
    case 6: wave(part, form, ctx, p); return;
    case 8: circle(part, form, ctx); return;
    case 14: defeat(part, form, ctx); return;
    case 20: revive(part, form, ctx); return;
    case 21: summon(part, form, ctx); return;
    default: return;
  }
}

}  // namespace tovel::battle::ulvareth::third
