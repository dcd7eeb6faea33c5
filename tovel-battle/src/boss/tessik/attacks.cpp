// Tessik's attacks and leaf orders: the ground wave before and after the drain, the grab,
// the camera grab, the drain, the defeat, the laser, the recall of the leaves, the rise
// with its leaf strikes, the landing and the deployment, with the special views phase 8
// places while the laser or the rise runs.
#include <cstring>

#include "boss/tessik/detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/group.h"
#include "tovel/battle/battle_world.h"
#include "tovel/battle/chara.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/party.h"
#include "tovel/battle/skill.h"
#include "tovel/battle/tables.h"
#include "tovel/data/libm.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle::tessik {

using namespace detail;

namespace {

constexpr std::uint32_t kWaveTint = 0x80E0FFFFu;
constexpr std::uint32_t kFive = bits(5.0f);

// Sets the stage of the boss camera. boss::set_stage, which takes the part, moves the act to
// another step instead.
void set_stage(std::int32_t stage, BattleCtx& ctx) { ctx.boss_camera_write()->stage = stage; }

// Despite the field names this marks the grabs, the laser and the rise; defeat_act does not call
// it. The grabs and the laser undo it through disengage themselves, while the rise leaves that to
// landing_act.
void engage(BossPart& part, BattleCtx& ctx) {
  part.defeat_situation = ctx.situation->defeat_value;
  part.defeated = 1;
  part.defeat_state = 1;
  part.defeat_flag = 1;
}
void disengage(BossPart& part) {
  part.defeated = 0;
  part.defeat_state = -1;
}

// Takes 5 off the speed per call and stops at 0: 12 goes to 7, 2, then 0. Speeds are float bit
// patterns, so they must go through ps2f and not plain integer arithmetic.
void slow_down(BossPart& part) {
  if (!ps2f::lt(0, part.speed) || boss_detail::is_zero(part.speed)) return;
  part.speed = ps2f::sub(part.speed, kFive);
  if (ps2f::lt(part.speed, 0)) part.speed = 0;
}

void wave_object(BossPart& part, BattleCtx& ctx) {
  PoolBlueprint blueprint = PoolBlueprint::of_type(0);
  blueprint.set_blueprint_word(1, 45);
  (void)part.pool.spawn_at(ctx, blueprint, me(ctx).pos, part.rotation);
  ctx.push_command(cmd::Kind6{15, static_cast<std::int32_t>(kWaveTint)});
}

void shake_here(BossPart& part, BattleCtx& ctx) {
  if (ctx.in_boss_view(me(ctx).pos)) part.shake(ctx, 2, 2, 3);
}

// The test rise_act uses to find the next leaf it may send to strike.
bool leaf_ready(boss::LentPart& leaf) { return !leaf_halted(leaf) && leaf_out(leaf) && leaf_of(leaf).arm_word == 0; }

}  // namespace

namespace detail {

// Step 0 winds up and starts the wave on its 35th count; step 1 runs the wave's own motion beside
// the body's and lands the hit.
void wave_act(BossPart& part, TessikState& state, Motion& wave, BattleCtx& ctx) {
  if (part.act_step() == 0) {
    const std::uint16_t c = boss::count_up(part);
    if (c == 0) ctx.push_cue(223);
    // c is taken as the count before this call, so c + 1 numbers the call itself.
    if (c + 1 == 30) ctx.push_cue(224);
    if (c + 1 == 35) {
      wave.set("ANM_xx11wave", ctx.anim_lookup);
      boss::set_stage(part, 1);
      wave_object(part, ctx);
    }
  } else {
    // The test is for equality, so the party is hit on one count and not for as long as the wave
    // lasts.
    if (boss::count_up(part) == 25) (void)boss::hit_party(part, ctx, std::nullopt, me(ctx).pos, 12);
    shake_here(part, ctx);
    wave.speed = 512;
    const bool ended = wave.step();
    ctx.push_command(cmd::Kind1{});
    // Both motions must be over: leaving when the first one ends would cut the other short.
    if (ended && part.motion_ended != 0) set_act(part, ctx, idle_act(state) == 12 ? 12 : 0, kHeld);
  }
  slow_down(part);
}

// Unlike wave_act this leaves step 0 at once and times everything in step 1. The wave's motion
// stands until c reaches 34, its object appears at c 35, the party is hit at c 60, and the act
// always ends in 12.
void drained_wave_act(BossPart& part, TessikState& state, Motion& wave, BattleCtx& ctx) {
  if (part.act_step() == 0) {
    wave.set("ANM_xx11wave", ctx.anim_lookup);
    boss::set_stage(part, 1);
    ctx.push_cue(223);
  } else {
    const std::uint16_t c = boss::count_up(part);
    if (c == 60) (void)boss::hit_party(part, ctx, std::nullopt, me(ctx).pos, 12);
    // Motion frames count in 1/256ths, so 0x1E00 is whole frame 30 and the mask drops the
    // fraction.
    if ((part.motion.frame & 0xFFFFFF00u) == 0x1E00u) ctx.push_cue(224);
    if (c + 1 > 34) {
      if (c + 1 == 36) wave_object(part, ctx);
      shake_here(part, ctx);
      const bool ended = wave.step();
      wave.speed = 512;
      ctx.push_command(cmd::Kind1{});
      if (ended && part.motion_ended != 0) set_act(part, ctx, 12, kHeld);
    }
  }
  (void)state;
  slow_down(part);
}

// Step 0 picks the target and hands the grab to an event; step 1 waits for that event to end.
// Without a living target it leaves before engage, so there is nothing to undo.
void grab_act(BossPart& part, BattleCtx& ctx) {
  if (part.act_step() == 0) {
    me(ctx).target = part.choose_target(ctx, 0, kReach);
    if (!ctx.target_alive(me(ctx).target)) {
      set_act(part, ctx, 0, kHeld);
      return;
    }
    part.track_target(ctx);
    engage(part, ctx);
    const std::int32_t bit = boss::member_bit(ctx, *me(ctx).target);
    // The member becomes a one-bit mask: bit 2 gives 4. The & 31 keeps the shift within the 32-bit
    // word.
    ctx.push_command(cmd::Kind10{46, static_cast<std::int32_t>(1u << (bit & 31))});
    boss::set_stage(part, 1);
    return;
  }
  // Any value but -1 means the event still runs, and the grab holds until then.
  if (ctx.situation->event_word != -1) return;
  const std::optional<Slot> t = me(ctx).target;
  // The target may have left the scene while the event ran, so it is looked up again before the
  // status is given.
  if (t && ctx.scene->contains(*t)) ctx.inflict(*t, 13, 0);
  disengage(part);
  set_act(part, ctx, 0, kHeld);
}

// Frames the target with the camera, uses skill 250 on it, then restores the view and resumes the
// pattern. The count is raised ahead of the switch, so c serves whichever step is running.
void camera_grab_act(BossPart& part, TessikState& state, BattleCtx& ctx) {
  const std::uint16_t c = boss::count_up(part);
  switch (part.act_step()) {
    case 0: {
      me(ctx).target = part.choose_target(ctx, 0, kReach);
      if (!ctx.target_alive(me(ctx).target)) {
        (void)pattern_step(state, part, ctx, boss::kWaitForGood, 0);
        return;
      }
      part.track_target(ctx);
      // -1 means no tint was started. Step 2 relies on this to push TintEnd only after a
      // TintStart.
      state.screen_tint = -1;
      if (part.tint_switch == 1) {
        ctx.push_command(cmd::TintStart{100 << 24, 15, 15, 3000});
        state.screen_tint = 0;
      }
      engage(part, ctx);
      withdraw(part, ctx);
      // Swings an offset of 1000 to the target heading less a quarter turn. It is added to the
      // image of the look point, and the eye is then set on the ground there when a world exists.
      const ps2f::Mat4 m = ps2f::Mat4::rotate_z(ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), boss_detail::kNegHalfPi),
                                                part.target_heading);
      const ps2f::Vec4 offset = ps2f::Mat4::apply(m, {bits(1000.0f), 0, 0, ps2f::kOne});
      const ps2f::Vec4 look{part.target_pos.x, part.target_pos.y, bits(200.0f), part.target_pos.w};
      ps2f::Vec4 eye = boss_detail::add_xyz(ctx.image(look), offset);
      if (ctx.world != nullptr) eye.z = ctx.world->ground_height(eye, 0);
      auto context = ctx.boss_camera_write();
      context->stage = 3;
      context->camera.presets[2].eye = eye;
      context->camera.presets[2].target = look;
      // Hands the running count on to step 1.
      boss::set_stage(part, 1, part.act_counter());
      return;
    }
    case 1:
      if (c == 15) {
        // A target lost by now only skips the skill; the act still moves on, so the camera and the
        // body are always given back.
        if (me(ctx).target) boss::use_skill_on_target(ctx, me(ctx).target, 250, 0);
        boss::set_stage(part, 2);
      }
      return;
    case 2:
      if (c == 90) {
        const std::int32_t t = state.screen_tint;
        state.screen_tint = -1;
        if (t >= 0 && t <= 3 && part.tint_switch != 0) ctx.push_command(cmd::TintEnd{100 << 24, 15});
        boss::set_stage(part, 3);
      }
      return;
    default:
      if (c == 15) {
        // Undoes withdraw, engage and the camera stage of step 0 before the pattern takes over
        // again.
        come_back(part, ctx);
        disengage(part);
        set_stage(1, ctx);
        (void)resume_pattern(state, part, ctx);
      }
      return;
  }
}

// Does its work in a single call: it marks the drained state, moves to act 12 and gives the leaves
// order 27.
void drain_act(BossPart& part, TessikState& state, TessikLeaves& leaves, BattleCtx& ctx) {
  part.tough = 0;
  state.drained = 1;
  set_act(part, ctx, 12, kHeld);
  part.speed = 0;
  order_all(leaves, 27, part, state, ctx);
}

void defeat_act(BossPart& part, TessikState& state, BattleCtx& ctx) {
  switch (part.act_step()) {
    case 0:
      ctx.scene->delist(ctx.current);
      ctx.push_command(cmd::Kind17{});
      still(part);
      // The marker is an index into the part's pool, and step 1 watches that object.
      state.marker = part.defeat(ctx, bits(2500.0f), bits(2500.0f));
      boss::set_stage(part, 1);
      return;
    case 1: {
      // The act waits while the object is in use and alive. An empty, negative or out-of-range
      // marker counts as finished, so the defeat cannot hang on it.
      if (state.marker && *state.marker >= 0 && static_cast<std::size_t>(*state.marker) < part.pool.size()) {
        const PoolObject& o = part.pool.at(static_cast<std::size_t>(*state.marker));
        if (o.kind != kPoolFree && o.alive != 0) return;
      }
      state.marker.reset();
      boss::set_stage(part, 2);
      // With hold set, run_step no longer walks the lists nested under a step of type 10.
      part.hold = 1;
      return;
    }
    default: return;
  }
}

// Step 0 lifts the body to 1500, step 1 starts the beam's motion and timers, step 2 waits for the
// motion to end, and the last step comes down and hits. Step 0 returns early; the others fall
// through to the cues below, which go by the motion's frame.
void laser_act(BossPart& part, TessikState& state, TessikLaser& laser, BattleCtx& ctx) {
  Chara& self = me(ctx);
  switch (part.act_step()) {
    case 0: {
      const std::uint16_t c = boss::count_up(part);
      if (c == 0) {
        engage(part, ctx);
        withdraw(part, ctx);
        ctx.push_command(cmd::Kind11{9});
        set_stage(3, ctx);
        state.camera_mode = 3;
        still(part);
        state.saved_position = self.pos;
        state.saved_rotation = part.rotation;
      }
      if (c + 1 == 5) ctx.push_command(cmd::Cue{223});
      if (ps2f::lt(self.pos.z, bits(1500.0f)) || !ps2f::lt(0, self.pos.z)) {
        part.act_vector.z = bits(50.0f);
      } else {
        part.act_vector.z = 0;
        // Once high enough, it waits for the motion to be in whole frame 0 (below 256) before the
        // laser's motion replaces it.
        if (part.motion.frame < 256) boss::set_stage(part, 1);
      }
      return;
    }
    case 1: {
      const std::uint16_t c = boss::count_up(part);
      if (c == 0) {
        // A missing entry 25 keeps the motion that is already running.
        if (part.act_table.size() > 25 && part.act_table[25]) part.motion.set(*part.act_table[25], ctx.anim_lookup);
        (void)part.motion.step();
        for (std::size_t i = 0; i < kStations; ++i) {
          laser.timers[i] = {static_cast<std::int32_t>(i), ps2f::kOne, 0, 0};
          std::array<std::uint8_t, 48> payload{};
          // The station's point is copied in at byte offset 4, just past the first four bytes,
          // which stay 0.
          std::memcpy(payload.data() + 4, &laser.points[i], sizeof(ps2f::Vec4));
          payload[24] = 2;
          payload[40] = 3;
          ctx.push_effect7(payload);
        }
        ctx.push_command(cmd::Cue{68});
      }
      if (c + 1 == 40) boss::set_stage(part, 2);
      break;
    }
    case 2:
      if (part.motion_ended != 0) {
        boss::set_stage(part, 3);
        // The view of frame 135 keeps the position in the air: the landing puts Tessik
        // back on the ground, or step 3 would wait for good.
        self.pos = state.saved_position;
        self.pos.z = 0;
        // place_views turns the body during the laser, so the rotation kept in step 0 is put back.
        part.rotation = state.saved_rotation;
        part.act_vector.z = 0;
      }
      break;
    default:
      // Holds until the height is 0 or less; only then does the hit land and everything step 0 set
      // up get undone.
      if (ps2f::lt(0, self.pos.z) && !boss_detail::is_zero(self.pos.z)) break;
      (void)boss::hit_party(part, ctx, std::nullopt, part.target_pos, 9);
      part.act_vector.z = 0;
      self.pos.z = 0;
      state.camera_mode = 1;
      set_stage(1, ctx);
      disengage(part);
      come_back(part, ctx);
      set_act(part, ctx, 0, kHeld);
      ctx.push_command(cmd::Kind11{});
      return;
  }
  // The cues follow the motion's whole frames and not the act's count, so they stay with the
  // animation if its speed changes.
  const std::uint32_t f = boss::whole_frame(part);
  for (const std::uint32_t at : {120u, 135u, 150u, 165u, 175u, 190u}) {
    if (f == at) ctx.push_command(cmd::CueByte{61, 72});
  }
  for (const std::uint32_t at : {127u, 142u, 157u, 172u, 187u, 202u}) {
    if (f == at) ctx.push_command(cmd::CueByte{56, 70});
  }
  if (f == 222) ctx.push_command(cmd::Cue{40});
}

// The first call slows the motion, the second orders the leaves in, and the end of the motion
// sends order 30 and restores the speed.
void recall_act(BossPart& part, TessikState& state, TessikLeaves& leaves, BattleCtx& ctx) {
  still(part);
  // Read before count_up raises it below, so this runs on the second call.
  if (part.act_counter() == 1) {
    order_all(leaves, 29, part, state, ctx);
    state.gathered = 1;
    ctx.push_command(cmd::CueMarked{0, me(ctx).pos, 0, 230});
  }
  // 51 is about a fifth of the 256 set again at the end; without that reset the next act would
  // inherit the slow speed.
  if (boss::count_up(part) == 0) part.motion.speed = 51;
  if (part.motion_ended == 0) return;
  for (std::size_t i = 0; i < leaves.lent.entries.size(); ++i) {
    leaf_order(leaves, i, 30, part, state, ctx);
    leaf_of(leaves.lent.entries[i]).armed = 0;
  }
  state.circle_flag = 0;
  // The closing cue goes out only if the opening one did, as gathered records.
  if (state.gathered != 0) ctx.push_command(cmd::CueMarked{1, {}, 1, 230});
  state.gathered = 0;
  part.motion.speed = 256;
  set_act(part, ctx, 0, kHeld);
}

// Step 0 climbs, step 1 pauses, step 2 strikes the target area, and steps 2 and 3 send the leaves
// one at a time. The body stays engaged and withdrawn at the end, since landing_act undoes both.
void rise_act(BossPart& part, TessikState& state, TessikLeaves& leaves, BattleCtx& ctx) {
  Chara& self = me(ctx);
  // The leaves that burst on Tessik are done: they go home before the strikes.
  for (std::size_t i = 0; i < leaves.lent.entries.size(); ++i) {
    boss::LentPart& leaf = leaves.lent.entries[i];
    if (leaf_of(leaf).burst != 0 && leaf.body->part.act == 22) leaf_order(leaves, i, 27, part, state, ctx);
  }
  const std::uint16_t step = part.act_step();
  if (step == 0) {
    const std::uint16_t c = boss::count_up(part);
    if (c == 0) {
      state.strike_power = 0;
      ctx.push_command(cmd::Instruction::word(3, 0x60808080));
      set_stage(3, ctx);
      state.camera_mode = 3;
      still(part);
      engage(part, ctx);
      withdraw(part, ctx);
      ctx.push_command(cmd::Kind11{10});
      ctx.push_command(cmd::CueByte{61, 36});
    }
    part.act_vector.z = bits(250.0f);
    const std::uint32_t h = ps2f::abs(self.pos.z);
    if (!ps2f::lt(h, bits(5000.0f))) {
      part.act_vector.z = 0;
      boss::set_stage(part, 1);
    } else if (!ps2f::lt(h, bits(2000.0f))) {
      // Eases the climb from 2000 up: the rate is 510 at height 2000, 210 at 3800 and 20 at 4940.
      // The constant 10 keeps it from fading to nothing short of 5000.
      part.act_vector.z = ps2f::add(bits(10.0f), ps2f::div(ps2f::sub(bits(5000.0f), h), bits(6.0f)));
    }
    return;
  }
  if (step == 1) {
    part.act_vector.z = 0;
    if (boss::count_up(part) >= 15) boss::set_stage(part, 2);
    return;
  }
  const std::uint16_t c = static_cast<std::uint16_t>(boss::count_up(part) + 1);
  // Runs once per entry into step 2, because it moves the act to step 3.
  if (step == 2 && c > 4) {
    ctx.push_command(cmd::Kind33{std::nullopt, 60, 60, kWaveTint});
    if (!leaves.lent.entries.empty() && leaf_ready(leaves.lent.entries[0])) state.strike_power += 12;
    SkillRow attack = attack_from_skill(ctx, 10);
    // The strength is the row's first 16-bit value.
    const auto strength = static_cast<std::uint16_t>(state.strike_power * 300 / 7);
    // Only the low 16 bits are replaced and the row's other packed values stay. A strike_power of
    // 12 gives 12 * 300 / 7 = 514, and 24 gives 1028.
    attack.value_a = (attack.value_a & ~std::uint64_t{0xFFFF}) | strength;
    (void)part.hit_area(ctx, ctx.image(part.target_pos), attack);
    // Passes c on, though the block below clears the count in the same call when c is 5.
    boss::set_stage(part, 3, c);
  }
  if (c == 5) {
    // Restarting the count spaces the orders: one ready leaf goes out, and the next is looked for
    // five calls later.
    boss::set_counter(part, 0);
    bool striking = false;
    for (std::size_t i = 0; i < leaves.lent.entries.size(); ++i) {
      boss::LentPart& leaf = leaves.lent.entries[i];
      // Gathered for each leaf passed before a ready one is found. It is used only if the loop
      // finds none, so by then it covers them all.
      striking = striking || (!leaf_halted(leaf) && leaf.body->part.act == 21);
      if (!leaf_ready(leaf)) continue;
      leaf_order(leaves, i, 26, part, state, ctx);
      return;
    }
    // With no leaf left to strike and none still exploding, no leaf would ever land
    // Tessik: it lands on its own, as the last leaf would have it.
    if (!striking) {
      state.order_leaves = 0;
      enter_act_28(part, ctx);
      ctx.push_command(cmd::Instruction::word(3, 0x48808080));
    }
  }
}

// Ends what rise_act began: falls at 50, rests for 30 counts, then gives back the camera, the
// engagement and the withdrawn state.
void landing_act(BossPart& part, TessikState& state, TessikLeaves& leaves, BattleCtx& ctx) {
  Chara& self = me(ctx);
  switch (part.act_step()) {
    case 0:
      part.act_vector.z = bits(-50.0f);
      if (ps2f::lt(0, self.pos.z) && !boss_detail::is_zero(self.pos.z)) return;
      part.act_vector.z = 0;
      boss::set_stage(part, 1);
      // Settles at rest_height for the pause; the last step puts the height to 0.
      self.pos.z = ps2f::from_i32(state.rest_height);
      return;
    case 1:
      part.act_vector.z = 0;
      if (boss::count_up(part) >= 30) boss::set_stage(part, 2);
      return;
    default:
      set_stage(1, ctx);
      state.camera_mode = 1;
      disengage(part);
      come_back(part, ctx);
      self.pos.z = 0;
      ctx.push_command(cmd::Kind11{});
      // The landing is reported only with as many leaves out as there are stations; with fewer,
      // their armed words are left as they are.
      if (leaves_out(leaves) == kStations) {
        for (boss::LentPart& leaf : leaves.lent.entries) leaf_of(leaf).armed = 0;
        state.leaves_landed = 1;
      }
      set_act(part, ctx, 0, kHeld);
      return;
  }
}

void deploy_act(BossPart& part, TessikState& state, TessikLeaves& leaves, BattleCtx& ctx) {
  still(part);
  // The orders go out once, while the motion is still in whole frame 0; setting the count to 1
  // below bars a second round.
  if (part.motion.frame >= 256 || part.act_counter() != 0) return;
  boss::set_counter(part, 1);
  // Each pass starts again from the first entry and orders the first leaf that is not out, so at
  // most kStations are sent. Moving on to another leaf depends on order 28 making leaf_out true.
  for (std::size_t n = 0; n < kStations; ++n) {
    for (std::size_t i = 0; i < leaves.lent.entries.size(); ++i) {
      boss::LentPart& leaf = leaves.lent.entries[i];
      if (leaf_out(leaf)) continue;
      leaf_of(leaf).order_word = 0;
      // Clearing hold lets the leaf's own steps nested under type 10 run again.
      leaf.body->part.hold = 0;
      leaf_order(leaves, i, 28, part, state, ctx);
      break;
    }
  }
  // Leaves already out and home tell no one when they land: Tessik looks for itself.
  check_landed(part, state, leaves.lent, ctx);
}

// Writes the third camera preset for acts 25, 27 and 28, the one in use while these acts hold the
// camera at stage 3. For act 25 it also turns the body and, at frame 135, moves it.
void place_views(BossPart& part, TessikState& state, BattleCtx& ctx) {
  Chara& self = me(ctx);
  const ps2f::Vec4 s = self.pos;
  if (part.act == 25 && part.act_step() == 0) {
    part.rotation.z = part.aim_heading;
    place_eye(part.aim_heading, ctx, s);
    ctx.boss_camera_write()->camera.presets[2].target = s;
  } else if (part.act == 25 && part.act_step() == 2) {
    if ((part.motion.frame & 0xFFFFFF00u) == 135u << 8) {
      // Kept before x and y jump to the first party member, so laser_act can bring the body back
      // from there.
      state.saved_position = s;
      if (ctx.party != nullptr && ctx.party->members[0]) {
        const Chara& first = ctx.scene->at(*ctx.party->members[0]);
        self.pos.x = first.pos.x;
        self.pos.y = first.pos.y;
      }
      part.rotation.z = turn_toward(part.rotation.z, part.aim_heading, 256);
      place_eye(part.rotation.z, ctx, self.pos);
      ctx.boss_camera_write()->camera.presets[2].target = {self.pos.x, self.pos.y, bits(10.0f), self.pos.w};
      ctx.push_command(cmd::Kind33{20, 80, 80, kWaveTint});
    }
    (void)ctx.random().next_u32();
    // The draw above is made and dropped on each call in this step; removing it would shift every
    // later random number.
    if (part.motion.frame >= 150u << 8) {
      const auto draw = static_cast<std::int32_t>(ctx.random().next_u32());
      // The signed draw over 2^32 lies between -0.5 and 0.5, so the look height shakes between
      // about -38 and 58.
      const std::uint32_t a = normalize_angle(ps2f::div(ps2f::from_i32(draw), bits(4294967296.0f)));
      const std::uint32_t z = ps2f::add(bits(10.0f), ps2f::mul(bits(100.0f), libm::sinf(a)));
      ctx.boss_camera_write()->camera.presets[2].target = {self.pos.x, self.pos.y, z, self.pos.w};
    }
  } else if (part.act == 27) {
    // 5.75959 is 330 degrees, added to the body's own heading; the tilt about y below is 15
    // degrees.
    const std::uint32_t a = normalize_angle(ps2f::add(part.rotation.z, bits(5.75959f)));
    // Moving to the origin first and back last makes the turns pivot on Tessik and not on the
    // middle of the field.
    ps2f::Mat4 m = ps2f::Mat4::translate(ps2f::Mat4::identity(), {ps2f::neg(s.x), ps2f::neg(s.y), ps2f::neg(s.z), 0});
    m = ps2f::Mat4::rotate_y(m, bits(0.261799f));
    m = ps2f::Mat4::rotate_z(m, a);
    m = ps2f::Mat4::translate(m, s);
    const ps2f::Vec4 eye = ps2f::Mat4::apply(
        m, {ps2f::add(s.x, ps2f::kOne), ps2f::add(s.y, ps2f::kOne), ps2f::add(s.z, bits(1500.0f)), s.w});
    auto context = ctx.boss_camera_write();
    context->camera.presets[2].eye = eye;
    context->camera.presets[2].target = s;
  } else if (part.act == 28) {
    const ps2f::Mat4 m = ps2f::Mat4::rotate_z(ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), boss_detail::kNegHalfPi),
                                              part.target_heading);
    ps2f::Vec4 eye = boss_detail::add_xyz(s, ps2f::Mat4::apply(m, {bits(2000.0f), 0, 0, ps2f::kOne}));
    // The eye stays at height 100 while its target follows the body, so the view tilts down as
    // Tessik falls.
    eye.z = bits(100.0f);
    auto context = ctx.boss_camera_write();
    context->camera.presets[2].eye = eye;
    context->camera.presets[2].target = s;
  }
}

}  // namespace detail

}  // namespace tovel::battle::tessik
