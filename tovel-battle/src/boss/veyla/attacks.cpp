// Veyla's attacks: the storm, both waves, the embrace, her spells and the seize, each
// at its exact counter and clip frames.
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

namespace tovel::battle::veyla::detail {

namespace {

using boss::count_up;
using boss::set_stage;
using boss::whole_frame;

// The 60-byte glow of acts 3 and 5.
cmd::Kind44 glow() {
  cmd::Kind44 k;
  // The float entries travel as bit patterns inside integer words, so a new value has to go
  // through bits or a constant already in that form.
  k.words = {pair(0, 0), pair(0, ps2f::kOne), pair(0, 0), pair(0, ps2f::kOne)};
  k.values = {0xFFFFFFFFu, 0, 0, 0, ps2f::kOne, bits(-1.0f / 30.0f), 0};
  return k;
}

// The storm's light: a matrix whose fourth row is the point, and its presence byte.
cmd::Kind45 storm_light(const ps2f::Vec4& point, std::uint8_t presence) {
  ps2f::Mat4 m = ps2f::Mat4::identity();
  m[3] = point;
  cmd::Kind45 k;
  // Copies the whole matrix as raw bytes, so block must be at least as large as Mat4.
  std::memcpy(k.block.data(), &m, sizeof m);
  // The last value is the square of the one before it: 500 times 500 is 250000.
  k.values = {0x00FFFFFF, static_cast<std::int32_t>(ps2f::kOne), 0, static_cast<std::int32_t>(bits(500.0f)),
              static_cast<std::int32_t>(bits(250000.0f))};
  k.presence = presence;
  return k;
}

// Reads the frame from clip.reached, so callers step the clip first and the command then carries
// the frame just reached.
cmd::ModelCommand storm_clip(const Motion& clip, const ps2f::Vec4& at, const ps2f::Vec4& rotation) {
  cmd::ModelCommand c;
  c.form = 1;
  c.flags = {1, 1, 0};
  c.extra = ModelExtra{ps2f::kOne, 1};
  c.value = static_cast<std::int32_t>(clip.reached);
  c.place = 0;
  c.a = at;
  c.b = rotation;
  c.clip = clip.name;
  return c;
}

}  // namespace

namespace {
// Prepares what the later stages read: both clips, the point above her, the radius and a random
// start angle. storm_flag stays 1 until the first clip has ended.
void storm_start(VeylaSystem& s, BossPart& part, BattleCtx& ctx) {
  const ps2f::Vec4 pos = me(ctx).pos;
  s.storm_radius = bits(100.0f);
  s.storm_clip0.set("ANM_ex61efc0", ctx.anim_lookup);
  s.storm_clip1.set("ANM_ex61efc1", ctx.anim_lookup);
  s.storm_point = at_height(pos, kStormHeight);
  s.storm_flag = 1;
  ctx.push_command(storm_light(ps2f::Mat4::identity()[3], 0));
  const auto r = static_cast<std::int32_t>(ctx.random().next_u32());
  // The signed draw is scaled to the range from -1 to 1 and then by pi. A draw of 2 to the power
  // 30 gives 0.5, an angle of about 1.571.
  s.storm_angle = std::bit_cast<std::uint32_t>(static_cast<float>(r * 0x1p-31 * 3.14159265358979323846));
  begin_attack(part, ctx);
  ctx.push_command(cmd::Kind11{21});
  ctx.push_command(cmd::Kind12{});
  tint_on(s, part, ctx, kDark, 30000);
  const ps2f::Vec4& rot = part.rotation;
  // The view is built from target_heading directly because her own rotation.z is not turned to it
  // until afterwards.
  part.set_view_along(ctx, raised(pos, bits(300.0f)), {rot.x, rot.y, part.target_heading, rot.w},
                      {bits(2000.0f), 0, 0, ps2f::kOne});
  part.rotation.z = part.target_heading;
  ctx.push_command(cmd::Cue{242});
  set_stage(part, 1, part.act_counter());
}

}  // namespace

// The storm gathers above her, flies at the target, lands, and then winds down in two timed
// stages. Early stages follow her clip's frames, the last two the act counter.
void storm(VeylaSystem& s, BossPart& part, BattleCtx& ctx) {
  const std::uint32_t f = whole_frame(part);
  // motion.frame counts in 256ths of a frame, so the glow stops at 41 times 256, or 10496. Until
  // then it is sent on whole frames divisible by 4.
  if (part.motion.frame < 41u * 256u && f % 4 == 0) ctx.push_command(glow());
  const ps2f::Vec4 pos = me(ctx).pos;
  switch (part.act_step()) {
    case 0:
      storm_start(s, part, ctx);
      return;
    case 1: {
      if (f < 20) return;
      const bool ended = s.storm_clip0.step();
      ctx.push_request29(storm_clip(s.storm_clip0, at_height(pos, kStormHeight), part.rotation));
      // A fifteenth of pi a call takes the light round her in 30 calls. One subtraction is enough
      // to wrap it, as the step is far smaller than a full turn.
      s.storm_angle = ps2f::add(s.storm_angle, kFifteenthPi);
      if (ps2f::lt(kTwoPi, s.storm_angle)) s.storm_angle = ps2f::sub(s.storm_angle, kTwoPi);
      const ps2f::Vec4 light =
          boss::offset_point(ctx, at_height(pos, bits(300.0f)), s.storm_angle, {bits(200.0f), 0, 0, ps2f::kOne});
      ctx.push_command(storm_light(light, 0));
      if (f == 20) ctx.push_command(cmd::CueByte{246, 55});
      if (ended) {
        ctx.push_command(cmd::CueByte{57, 60});
        // This follows the ordinary light command of the same call, at the same point, and differs
        // from it just in the presence byte, 2 in place of 0.
        ctx.push_command(storm_light(light, 2));
        s.storm_flag = 0;
        set_stage(part, 2, part.act_counter());
      }
      return;
    }
    case 2: {
      // The slope comes from the fixed storm height over the target's distance, and both heading
      // and distance are read afresh on each call, so the path follows changes in them.
      const std::uint32_t a = normalize_angle(libm::atan2f(kStormHeight, part.target_distance));
      ps2f::Mat4 m = ps2f::Mat4::rotate_y(ps2f::Mat4::identity(), a);
      m = ps2f::Mat4::rotate_z(m, part.target_heading);
      m = ps2f::Mat4::rotate_z(m, boss_detail::kNegHalfPi);
      // Rotation keeps length, so storm_radius is the distance flown in this call. It starts at
      // 100 and grows by 2.5, reaching the cap of 500 after 160 calls.
      const ps2f::Vec4 offset = ps2f::Mat4::apply(m, {s.storm_radius, 0, 0, ps2f::kOne});
      // The offset is added to the point's image and the sum is wrapped again, so the stored point
      // stays in wrapped coordinates.
      s.storm_point = ctx.wrap(boss_detail::add_xyz(ctx.image(s.storm_point), offset));
      (void)s.storm_clip1.step();
      ctx.push_request29(storm_clip(s.storm_clip1, s.storm_point, part.rotation));
      if (f == 140) part.set_view_along(ctx, part.target_pos, part.rotation, {bits(1500.0f), 0, bits(100.0f), ps2f::kOne});
      s.storm_radius = ps2f::add(s.storm_radius, bits(2.5f));
      if (ps2f::lt(bits(500.0f), s.storm_radius)) s.storm_radius = bits(500.0f);
      // The flight ends on height alone, at or below 0. What follows runs once, because the stage
      // has moved on by the next call.
      if (!ps2f::le(s.storm_point.z, 0)) return;
      set_stage(part, 3, part.act_counter());
      (void)boss::hit_party(part, ctx, std::nullopt, part.target_pos, 21);
      // The last step can carry the point below the ground, so its height is zeroed before the
      // dust and the remains are placed on it.
      s.storm_point.z = 0;
      PoolBlueprint dust = PoolBlueprint::of_type(5);
      dust.set_blueprint_word(1, 180);
      dust.set_blueprint_word(2, 0);
      dust.set_blueprint_word(3, bits(2.0f / 3.0f));
      dust.set_blueprint_word(4, bits(10.0f));
      (void)part.pool.spawn_at(ctx, dust, s.storm_point, {0, 0, 0, ps2f::kOne});
      auto remains = std::make_unique<VeylaObject>();
      remains->tag = 1;
      // The point has to be filled in before the object is moved into the pool in the next call.
      remains->point = s.storm_point;
      (void)part.pool.spawn(ctx, 7, PoolBlueprint::of_type(21), std::move(remains), s.storm_point, {0, 0, 0, ps2f::kOne});
      ctx.push_command(cmd::CueByte{35, 60});
      // The stage change above passed the old counter on. Zeroing it here makes the next stage
      // measure its 60 from the landing.
      boss::set_counter(part, 0);
      return;
    }
    case 3:
      // count_up stands first so that the counter rises while the clip is still playing. With the
      // tests swapped, the 60 would start after the clip's end.
      if (count_up(part) >= 60 && part.motion_ended != 0) {
        part.set_view_mode(ctx, 6);
        tint_off(s, part, ctx);
        set_stage(part, 4);
      }
      return;
    default:
      // An equality test needs a count that starts below 15, which is why the stage change before
      // it does not hand the old counter on.
      if (count_up(part) != 15) return;
      ctx.push_command(cmd::Kind11{});
      ctx.push_command(cmd::Kind12{});
      end_attack(part, ctx);
      resume(s, part, ctx);
      return;
  }
}

void wave(VeylaSystem& s, BossPart& part, BossSystems& others, BattleCtx& ctx) {
  // The wave's clip lives in another system and is borrowed by reference; second_wave drives the
  // same one, and each act sets it anew in step 0.
  Motion& w = wave_of(others);
  const ps2f::Vec4 pos = me(ctx).pos;
  if (part.act_step() == 0) {
    w.set("ANM_xx11wave", ctx.anim_lookup);
    w.speed = 512;
    set_stage(part, 1, part.act_counter());
    ctx.push_command(cmd::CueAtByte{pos, 242, 62});
    return;
  }
  if (part.motion.frame < 40u * 256u) return;
  if (whole_frame(part) == 40) {
    (void)part.pool.spawn_at(ctx, PoolBlueprint::of_type(0), pos, part.rotation);
    ctx.push_command(cmd::Kind6{15, kPaleWave});
  }
  // The frame test comes first and holds count_up back until frame 41. From there the count runs
  // 0, 1, 2 and so on, so the strike falls on the sixteenth call.
  if (part.motion.frame >= 41u * 256u && count_up(part) == 15) strike(part, ctx);
  const bool ended = w.step();
  ctx.push_command(cmd::Kind32{2, static_cast<std::int32_t>(bits(2.0f)), ctx.current, raised(pos, bits(50.0f)),
                               part.rotation, static_cast<std::int32_t>(w.reached)});
  // Both the wave's clip and her own must have ended, so the longer of the two decides when the
  // pattern resumes.
  if (ended && part.motion_ended != 0) {
    resume(s, part, ctx);
    return;
  }
  shake_in_view(part, ctx);
}

void embrace(VeylaSystem& s, BossPart& part, BattleCtx& ctx) {
  const std::uint32_t f = whole_frame(part);
  if (f % 8 == 0) ctx.push_command(glow());
  switch (part.act_step()) {
    case 0: {
      // With nobody standing the act ends here, before the attack, tint and view are set up, so
      // there is nothing to undo.
      if (boss::standing_members(ctx).empty()) {
        wait_list(s, part, ctx, -1);
        return;
      }
      begin_attack(part, ctx);
      ctx.push_command(cmd::Kind11{69});
      ctx.push_command(cmd::Kind12{});
      tint_on(s, part, ctx, kPink, 30000);
      part.rotation.z = part.target_heading;
      part.set_view_along(ctx, raised(me(ctx).pos, bits(200.0f)), {0, 0, part.target_heading, 0},
                          {bits(1000.0f), 0, bits(150.0f), ps2f::kOne});
      set_stage(part, 1, part.act_counter());
      return;
    }
    case 1:
      if (f == 2) ctx.push_command(cmd::CueByte{242, 59});
      if (f == 40) ctx.push_command(cmd::CueByte{242, 62});
      if (f == 70) ctx.push_command(cmd::CueByte{242, 60});
      if (f == 95) {
        // Members are tested one by one, so empty or fallen slots are skipped and the skill is
        // used on the rest.
        for (const std::optional<Slot>& m : ctx.party->members) {
          if (ctx.target_alive(m)) boss::use_skill_on_target(ctx, m, 159, 1);
        }
        return;
      }
      if (part.motion_ended == 0) return;
      // Takes the same colour as the tint_on call in step 0; change the two together.
      tint_off(s, part, ctx, kPink);
      set_stage(part, 2);
      return;
    default:
      if (count_up(part) != 15) return;
      ctx.push_command(cmd::Kind11{});
      ctx.push_command(cmd::Kind12{});
      part.set_view_mode(ctx, 6);
      end_attack(part, ctx);
      resume(s, part, ctx);
      return;
  }
}

// The counterpart of wave for the second phase. It ends by holding act 12 instead of resuming the
// pattern.
void second_wave(BossPart& part, BossSystems& others, BattleCtx& ctx) {
  Motion& w = wave_of(others);
  if (part.act_step() == 0) {
    w.set("ANM_xx11wave", ctx.anim_lookup);
    w.speed = 512;
    set_stage(part, 1, part.act_counter());
    return;
  }
  const std::uint32_t f = whole_frame(part);
  if (f == 30) {
    ctx.push_cue(224);
    return;
  }
  if (f == 16) {
    ctx.push_cue(223);
    return;
  }
  if (part.motion.frame < 35u * 256u) return;
  const ps2f::Vec4 pos = me(ctx).pos;
  const std::uint16_t c = count_up(part);
  if (c == 0) {
    PoolBlueprint b = PoolBlueprint::of_type(1);
    b.set_blueprint_word(1, bits(2.0f));
    (void)part.pool.spawn_at(ctx, b, pos, part.rotation);
    ctx.push_command(cmd::Kind6{15, kWaveColour});
  }
  // c is the count before this call, so the strike comes at 14, on the fifteenth call from frame
  // 35. That is one call sooner after its start than in wave.
  if (c + 1 == 15) strike(part, ctx);
  const bool ended = w.step();
  ctx.push_command(cmd::Kind32{0, 0, ctx.current, pos, part.rotation, static_cast<std::int32_t>(w.reached)});
  if (ended && part.motion_ended != 0) {
    part.set_act(ctx, 12, kHeld, true);
    return;
  }
  shake_in_view(part, ctx);
}

namespace {

// Acts 22 and 24 open on the target as a cinematic.
bool open_spell(VeylaSystem& s, BossPart& part, BattleCtx& ctx, std::int32_t mode) {
  part.retarget(ctx, mode);
  if (!ctx.target_alive(me(ctx).target)) {
    wait_list(s, part, ctx, -1);
    return false;
  }
  part.track_target(ctx);
  return true;
}

void spell_close(VeylaSystem& s, BossPart& part, BattleCtx& ctx) {
  part.defeated = 0;
  part.defeat_state = -1;
  hits_on(part, ctx);
  part.set_view_mode(ctx, 6);
  ctx.push_command(cmd::Kind12{});
  ctx.push_command(cmd::Kind11{});
  resume(s, part, ctx);
}

}  // namespace

// c is read once, before the switch, and stage changes here pass no counter, so 45, 15, 50 and 15
// are measured within their own stages.
void spell(VeylaSystem& s, BossPart& part, BattleCtx& ctx) {
  const std::uint16_t c = count_up(part);
  part.turn_toward(part.target_heading);
  switch (part.act_step()) {
    case 0:
      if (!open_spell(s, part, ctx, 4)) return;
      ctx.push_command(cmd::Kind12{});
      tint_on(s, part, ctx, kDark, 30000);
      part.set_view_along(ctx, at_height(part.target_pos, bits(200.0f)), {0, 0, part.target_heading, 0},
                          {bits(1000.0f), 0, 0, ps2f::kOne});
      begin_attack(part, ctx);
      s.skill = 161;
      ctx.push_command(cmd::Kind41{161});
      set_stage(part, 1);
      return;
    case 1:
      if (c < 45) return;
      ctx.push_command(cmd::Kind27{ctx.current, s.skill});
      s.flash_presence = 1;
      s.flash_count = 8;
      set_stage(part, 2);
      return;
    case 2:
      // The count of 8 falls by one a call and the flash clears on the eighth, when it reads 1.
      // The stage still waits for c to reach 15, so that count sets its length.
      if (s.flash_presence != 0) {
        if (s.flash_count < 2) s.flash_presence = 0;
        --s.flash_count;
      }
      if (c < 15 || s.flash_presence != 0) return;
      // Hits are on just while the skill is started and go off again below, whether or not a cast
      // took place.
      hits_on(part, ctx);
      // Without a target, a skill or the tables the cast is skipped, but the stage still moves on,
      // so the act reaches its close.
      if (const std::optional<Slot> t = me(ctx).target; t && s.skill != -1 && ctx.tables != nullptr) {
        const std::optional<SkillStart> start =
            skill::start(ctx.tables->skills, *ctx.scene, ctx.current, *t, s.skill, kPlainStart, false, ctx.random());
        if (start) ctx.push_command(boss::skill_started(*start, std::nullopt, s.skill, kPlainStart, *t));
      }
      hits_off(part, ctx);
      set_stage(part, 3);
      return;
    case 3:
      if (c != 50) return;
      tint_off(s, part, ctx);
      set_stage(part, 4);
      return;
    default:
      if (c == 15) spell_close(s, part, ctx);
      return;
  }
}

void seize(VeylaSystem& s, BossPart& part, BattleCtx& ctx) {
  const std::uint16_t c = count_up(part);
  switch (part.act_step()) {
    case 0:
      if (!open_spell(s, part, ctx, 0)) return;
      boss::leave_field(part, ctx, 0);
      hits_off(part, ctx);
      ctx.push_command(cmd::Kind11{-1});
      set_stage(part, 1);
      return;
    case 1:
      if (c != 45) return;
      // Falls back to her own slot when no target is set, so member_bit is given a slot either
      // way.
      ctx.push_command(cmd::Kind10{98, boss::member_bit(ctx, me(ctx).target.value_or(ctx.current))});
      set_stage(part, 2);
      return;
    default:
      // The stage holds until event_word reads -1; the counter plays no part in it.
      if (ctx.situation->event_word != -1) return;
      part.defeated = 0;
      part.defeat_state = -1;
      hits_on(part, ctx);
      // The target was alive in step 0 but may have fallen during the event, so it is checked
      // again before the condition is given.
      if (ctx.target_alive(me(ctx).target)) ctx.inflict(*me(ctx).target, 13, 0);
      ctx.push_command(cmd::Kind11{});
      resume(s, part, ctx);
      return;
  }
}

void chosen_spell(VeylaSystem& s, BossPart& part, BattleCtx& ctx) {
  const std::uint16_t c = count_up(part);
  switch (part.act_step()) {
    case 0:
      if (!open_spell(s, part, ctx, 0)) return;
      ctx.push_command(cmd::Kind12{});
      tint_on(s, part, ctx, kDark, 3000);
      begin_attack(part, ctx);
      // The mask keeps the index between 0 and 3, so the table needs at least four words. A
      // reaction_word of 7 picks word 3.
      s.skill = boss::word_at(ctx.combat_tables().veyla_magic_skills, ctx.situation->reaction_word & 3);
      ctx.push_command(cmd::Kind41{s.skill});
      part.set_view_along(ctx, at_height(part.target_pos, bits(200.0f)), {0, 0, part.target_heading, 0},
                          {bits(2000.0f), 0, 0, ps2f::kOne});
      set_stage(part, 1, part.act_counter());
      return;
    case 1:
      if (c != 45) return;
      boss::use_skill_on_target(ctx, me(ctx).target, s.skill, 1);
      set_stage(part, 2);
      return;
    case 2: {
      // An unlisted spell ends the stage once the slot runs no skill, or after the
      // longest listed cast, rather than holding her until the counter wraps.
      const std::uint16_t now = part.act_counter();
      const std::optional<std::uint16_t> frames = cast_frames(s.skill);
      // A listed skill goes by its count alone: 204 stays at 149 and moves on at 150. The slot's
      // skill is looked at just for unlisted ones.
      const bool done = frames ? now >= *frames : me(ctx).skill == 0 || now >= kLongestCast;
      if (!done) return;
      tint_off(s, part, ctx);
      set_stage(part, 3);
      return;
    }
    default:
      if (c != 15) return;
      ctx.push_command(cmd::Kind11{});
      hits_on(part, ctx);
      ctx.push_command(cmd::Kind12{});
      part.defeated = 0;
      part.defeat_state = -1;
      part.set_view_mode(ctx, 6);
      resume(s, part, ctx);
      return;
  }
}

}  // namespace tovel::battle::veyla::detail
