// Veyla's act machine: the handler of each act, her moves and turns here and her attacks
// beside them.
#include <cstring>

#include "boss/boss_detail.h"
#include "boss/veyla/act_kit.h"
#include "tovel/battle/boss/group.h"
#include "tovel/battle/boss/lookups.h"
#include "tovel/battle/boss/veyla.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/party.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/skill.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::veyla {

namespace {

using namespace detail;
using boss::count_up;
using boss::set_stage;

std::uint32_t camera_yaw(BattleCtx& ctx) { return view_preset(ctx.boss_context()->camera).angles().z; }

bool inside(const BossPart& part, BattleCtx& ctx) { return boss::in_arena(part, ctx, me(ctx).center); }

// The flinch lasts as long as its clip. react starts it over the idle act, so the pattern's pause
// has to survive it.
void flinch(BossPart& part, BattleCtx& ctx) {
  if (part.act_step() == 0) {
    set_stage(part, 1, part.act_counter());
    ctx.push_cue(243);
  }
  // set_act starts another act, so the wait and its counter are copied out first and written back
  // afterwards. The pattern then picks up its pause where the hit broke in.
  const std::int32_t wait = part.wait, counter = part.wait_counter;
  if (part.motion_ended != 0) part.set_act(ctx, 0, 0, true);
  part.wait = wait;
  part.wait_counter = counter;
  // The pause goes on counting during the flinch and stops on equality: with a wait of 30, a
  // counter at 29 goes to 30 and stays there.
  if (part.wait > 0 && part.wait != part.wait_counter) ++part.wait_counter;
}

// Fires one object from each eye point, then waits on the first. The condition lands once that
// object is no longer live in the pool, so the beam's life sets the length of the act.
void eye_beams(VeylaSystem& s, BossPart& part, BattleCtx& ctx) {
  if (part.act_step() == 0) {
    const auto eyes = boss::lookup_pair(ctx.model_point, {"OBJ_dummy_r_eye", ctx.current}, {"OBJ_dummy_l_eye", ctx.current});
    for (std::size_t i = 0; i < eyes.size(); ++i) {
      auto beam = std::make_unique<VeylaObject>();
      beam->tag = 0;
      beam->span = follow::span_pose(*ctx.world, ctx.volume(), eyes[i], part.target_pos, bits(100.0f));
      beam->point = eyes[i];
      // Ownership of beam passes to the pool here and the pointer is empty afterwards, so the
      // spawn point is read from eyes[i].
      const std::int32_t at = part.pool.spawn(ctx, 7, PoolBlueprint::of_type(20), std::move(beam), eyes[i], {0, 0, 0, ps2f::kOne});
      if (i == 0) s.beam = boss::ObjectRef::to(at);
    }
    set_stage(part, 1, part.act_counter());
    return;
  }
  if (s.beam.live(part.pool)) return;
  // The target is an optional slot and may have gone since the beams were fired, so it is checked
  // before being dereferenced.
  if (present_listed(ctx, me(ctx).target)) ctx.inflict(*me(ctx).target, 1, 0);
  part.set_act(ctx, 0, 1, true);
}

void leap(VeylaSystem& s, BossPart& part, BattleCtx& ctx) {
  // From a standstill one call reaches kLeapSpeed. From half of it the sum is one and a half times
  // the cap and is cut back.
  if (ps2f::lt(part.speed, kLeapSpeed)) {
    part.speed = ps2f::add(part.speed, kLeapSpeed);
    if (ps2f::lt(kLeapSpeed, part.speed)) part.speed = kLeapSpeed;
  }
  switch (part.act_step()) {
    case 0:
      hits_off(part, ctx);
      set_stage(part, 1, part.act_counter());
      ctx.push_cue(229);
      return;
    case 1: {
      const std::uint16_t c = part.act_counter();
      if ((c & 3) == 3) {
        ctx.push_command(cmd::Kind0{});
        ctx.push_command(cmd::CueAtByte{me(ctx).pos, 57, 55});
        ctx.push_cue(57);
      }
      // Bounds the flight: past 120 the last stage follows even if she has not arrived.
      if (c > 120) {
        set_stage(part, 2, c);
        return;
      }
      boss::fly_to_destination(part, ctx, kArrived);
      (void)count_up(part);
      return;
    }
    default:
      hits_on(part, ctx);
      resume(s, part, ctx);
      return;
  }
}

// With tough at 0, react takes the full amount off hp and can defeat her; before that it takes a
// tenth and stops at half of max_hp. Stage 3 also keeps react from loading pattern set 2.
void drain(VeylaSystem& s, BossPart& part, BattleCtx& ctx) {
  part.tough = 0;
  me(ctx).hp = 6000;
  me(ctx).max_hp = 6000;
  part.pattern_set = 3;
  part.pattern_position = 0;
  s.pattern_stage = 3;
  part.pattern_position = pattern_step(s, part, ctx, ctx.combat_tables().veyla_epitaph, 0);
  // pattern_step may start an act of its own, so act 12 is set after it and wins. The position it
  // returned is kept.
  part.set_act(ctx, 12, kHeld, true);
  part.speed = 0;
}

void defeat(VeylaSystem& s, BossPart& part, BattleCtx& ctx) { boss::vanish(part, ctx, s.gaze); }

// Flies her at a right angle to the target's heading until count 300. Speed is set afresh on each
// call, so the zero given below for stun or event_mark ends when they do.
void circle(VeylaSystem& s, BossPart& part, BattleCtx& ctx) {
  const std::uint16_t c = count_up(part);
  part.speed = kCircleSpeed;
  // 1. The circling heading, renewed every 32 frames.
  if (c % 32 == 0) {
    // The 16-bit cast wraps the difference, so headings on both sides of the half turn compare as
    // close: 32000 less -32000 is 64000, which wraps to -1536 and counts as near.
    const auto gap = static_cast<std::int16_t>(radians_to_angle(part.target_heading) - radians_to_angle(part.aim_heading));
    const bool near = gap > -16384 && gap < 16384;
    std::uint32_t h = near ? ps2f::sub(part.target_heading, kHalfPi) : ps2f::add(part.target_heading, kHalfPi);
    if (ps2f::lt(h, kNegPi)) h = ps2f::add(h, kTwoPi);
    part.move_extra.z = h;
  }
  // 2.
  part.move_heading = boss::turned_toward(part.move_heading, part.move_extra.z);
  const bool in = inside(part, ctx);
  // The gradual turn above has already run, so outside the arena this goal bends her path from the
  // next call on. Step 0 takes aim_heading at once.
  if (!in) part.move_extra.z = part.aim_heading;
  // 3.
  if (part.act_step() == 0) {
    part.retarget(ctx, 0);
    if (!ctx.target_alive(me(ctx).target)) {
      wait_list(s, part, ctx, -1);
      return;
    }
    part.track_target(ctx);
    if (!in) part.move_heading = part.aim_heading;
    part.rotation.z = part.move_heading;
    set_stage(part, 1, part.act_counter());
    return;
  }
  // 4.
  if (c == 300) {
    resume(s, part, ctx);
    return;
  }
  if (part.stun != 0 || me(ctx).event_mark != 0) part.speed = 0;
  part.rotation.z = part.move_heading;
}

// Charges along target_heading with hits off. Coming near or passing count 300 resumes the
// pattern, while leaving the arena runs a leap list; both exits turn hits back on first.
void rush(VeylaSystem& s, BossPart& part, BattleCtx& ctx) {
  const std::uint16_t c = count_up(part);
  if (c % 4 == 0) ctx.push_command(cmd::Kind0{});
  if (part.act_step() == 0) {
    part.retarget(ctx, 4);
    if (!ctx.target_alive(me(ctx).target)) {
      wait_list(s, part, ctx, -1);
      return;
    }
    part.track_target(ctx);
    hits_off(part, ctx);
    part.speed = kRushSpeed;
    set_stage(part, 1, part.act_counter());
  } else {
    if (c > 300 || ps2f::lt(part.target_distance, kRushNear)) {
      hits_on(part, ctx);
      resume(s, part, ctx);
      return;
    }
    if (!inside(part, ctx)) {
      hits_on(part, ctx);
      // This list is a detour from her own pattern, so the position pattern_step returns for it is
      // dropped instead of being stored in pattern_position.
      constexpr std::int32_t kLeapAhead[] = {6, 500, 0, 0, -1};
      (void)pattern_step(s, part, ctx, kLeapAhead, 0);
      return;
    }
  }
  part.move_heading = part.target_heading;
  part.rotation.z = part.target_heading;
}

// Writes the act fields directly instead of calling set_act. The lock tells the exits apart: 0
// when she left the arena, kHeld when she flew the full course.
void zigzag_end(BossPart& part, BattleCtx& ctx, std::uint8_t lock) {
  hits_on(part, ctx);
  part.speed = 0;
  part.act_vector = {0, 0, 0, ps2f::kOne};
  part.act_lock = lock;
  part.act = 0;
  part.act_timer = 0;
}

void zigzag(BossPart& part, BattleCtx& ctx) {
  const std::uint16_t c = count_up(part);
  if (c == 0) {
    hits_off(part, ctx);
    part.accelerate(kZigzagSpeed, kZigzagSpeed);
    if (!inside(part, ctx)) part.move_heading = normalize_angle(ps2f::add(camera_yaw(ctx), kPi));
  } else {
    if (!inside(part, ctx)) {
      zigzag_end(part, ctx, 0);
      return;
    }
    // This is the counter after count_up, one ahead of c. She turns at 10, 20 and 30 and ends at
    // 31; the stage flips between 0 and 1, so the offsets from the camera's yaw run minus, plus,
    // minus a third of pi.
    const std::uint16_t now = part.act_counter();
    if (now % 10 == 0) {
      const std::uint16_t stage = part.act_step();
      const std::uint32_t yaw = camera_yaw(ctx);
      part.move_heading = normalize_angle(stage == 0 ? ps2f::sub(yaw, kThirdPi) : ps2f::add(yaw, kThirdPi));
      set_stage(part, stage == 0 ? 1 : 0, now);
      const ps2f::Vec4 pos = me(ctx).pos;
      const ps2f::Vec4 velocity{ps2f::mul(bits(3.0f), libm::cosf(part.move_heading)),
                                ps2f::mul(bits(3.0f), libm::sinf(part.move_heading)), 0, ps2f::kOne};
      // Position fills bytes 0 to 15 and velocity bytes 16 to 31. The velocity uses the heading
      // just chosen, so this must follow the turn.
      std::array<std::uint8_t, 32> placement{};
      std::memcpy(placement.data(), &pos, 16);
      std::memcpy(placement.data() + 16, &velocity, 16);
      ctx.push_effect9(placement, 0);
    }
    if (now >= 31) zigzag_end(part, ctx, kHeld);
  }
  part.rotation.z = part.move_heading;
}

// Fades her out, moves her home, fades her in and waits for instruction_done. The first stage
// saves instruction_byte and the last restores it, so the two must stay paired.
void vanish(VeylaSystem& s, BossPart& part, BattleCtx& ctx) {
  switch (part.act_step()) {
    case 0:
      hits_off(part, ctx);
      s.saved_instruction_byte = s.instruction_byte;
      s.instruction_byte = 1;
      ctx.push_command(cmd::Instruction::with_byte(1));
      ctx.push_command(cmd::Kind52{static_cast<std::int32_t>(boss_detail::kNegHalfPi)});
      set_stage(part, 1, part.act_counter());
      break;
    case 1: {
      std::uint32_t v = ps2f::sub(part.fade_base, kFadeOut);
      // The move home happens in the same call that clamps the fade to 0, so the jump falls
      // between the two fades. A value of exactly 0 waits one more call.
      if (ps2f::lt(v, 0)) {
        me(ctx).pos = s.home;
        set_stage(part, 2, part.act_counter());
        v = 0;
      }
      part.fade = part.fade_base = v;
      break;
    }
    case 2: {
      std::uint32_t v = ps2f::add(part.fade_base, kFadeIn);
      if (ps2f::lt(ps2f::kOne, v)) {
        ctx.push_command(cmd::Instruction::plain(6));
        set_stage(part, 3, part.act_counter());
        v = ps2f::kOne;
      }
      part.fade = part.fade_base = v;
      break;
    }
    default:
      if (ctx.instruction_done == 0) break;
      hits_on(part, ctx);
      part.act_lock = 0;
      part.act = 0;
      part.act_timer = 0;
      // A saved 255 is not sent as an instruction, but it is still put back in the field below.
      if (s.saved_instruction_byte != 255) ctx.push_command(cmd::Instruction::with_byte(s.saved_instruction_byte));
      s.instruction_byte = s.saved_instruction_byte;
      ctx.push_command(cmd::Instruction::plain(0));
      s.home = part.aim_point;
      break;
  }
  part.turn_toward(part.target_heading);
}

}  // namespace

// Gives the count at which chosen_spell may move on. An empty result sends that caller to its
// other test, on the slot's running skill.
std::optional<std::uint16_t> cast_frames(std::int32_t skill) {
  switch (skill) {
    case 204: return 150;
    case 220: return 120;
    case 228: return 90;
    case 260: return 120;
    default: return std::nullopt;
  }
}

// Handlers keep their place between calls in the act's step and counter. A number without a case,
// such as 8 or 15, falls back to act 0.
void run_act(VeylaSystem& system, BossPart& part, BossSystems& others, BattleCtx& ctx) {
  Owner owner(system);
  switch (part.act) {
    case 0: boss::idle_turn(part, owner, ctx, false); return;
    case 12: boss::idle_turn(part, owner, ctx, true); return;
    case 1:
    case 2: flinch(part, ctx); return;
    case 3: storm(system, part, ctx); return;
    case 4: wave(system, part, others, ctx); return;
    case 5: embrace(system, part, ctx); return;
    case 6: eye_beams(system, part, ctx); return;
    case 7: leap(system, part, ctx); return;
    case 11: drain(system, part, ctx); return;
    case 13: second_wave(part, others, ctx); return;
    case 14: defeat(system, part, ctx); return;
    case 16: circle(system, part, ctx); return;
    case 18: rush(system, part, ctx); return;
    case 20: zigzag(part, ctx); return;
    case 21: vanish(system, part, ctx); return;
    case 22: spell(system, part, ctx); return;
    case 23: seize(system, part, ctx); return;
    case 24: chosen_spell(system, part, ctx); return;
    default: part.set_act(ctx, 0, 0, true); return;
  }
}

}  // namespace tovel::battle::veyla
