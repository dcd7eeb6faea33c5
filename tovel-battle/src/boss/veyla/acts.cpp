// Veyla's act machine: storm, waves, embrace, eye beams, leap, drain, defeat, circle,
// rush, zigzag, vanish, spells and seize, each at its exact counter values.
#include "boss/veyla/detail.h"
#include <cstring>

#include "boss/boss_detail.h"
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
using boss_detail::bits;
using boss::count_up;
using boss::set_stage;
using boss::whole_frame;

constexpr std::uint32_t kPi = 0x40490FDBu, kTwoPi = 0x40C90FDBu, kHalfPi = boss_detail::kHalfPi;
constexpr std::uint32_t kNegPi = 0xC0490FDBu, kThirdPi = 0x3F860A92u, kFifteenthPi = 0x3DD67C8Bu;
constexpr std::uint32_t kShake = bits(35.0f), kStormHeight = bits(550.0f);
constexpr std::uint32_t kLeapSpeed = bits(50.0f), kCircleSpeed = bits(30.0f), kRushSpeed = bits(100.0f);
constexpr std::uint32_t kZigzagSpeed = bits(150.0f), kArrived = bits(200.0f), kRushNear = bits(300.0f);
constexpr std::uint32_t kFadeOut = bits(1.0f / 90.0f), kFadeIn = bits(1.0f / 15.0f);
constexpr std::int32_t kDark = 0x64000000, kPink = 0x64FF7FFF;
constexpr std::int32_t kWaveColour = static_cast<std::int32_t>(0x80E0FFFFu);
constexpr std::int32_t kPaleWave = 0x00E0FFFF;

bool present_listed(BattleCtx& ctx, std::optional<Slot> t) { return t && ctx.scene->contains(*t); }
ps2f::Vec4 raised(ps2f::Vec4 p, std::uint32_t z) {
  p.z = ps2f::add(p.z, z);
  return p;
}
ps2f::Vec4 at_height(ps2f::Vec4 p, std::uint32_t z) {
  p.z = z;
  return p;
}


void resume(VeylaSystem& system, BossPart& part, BattleCtx& ctx) { (void)restart_pattern(system, part, ctx); }
void wait_list(VeylaSystem& system, BossPart& part, BattleCtx& ctx, std::int32_t w) {
  const std::int32_t list[] = {2, w, 0, 0, -1};
  (void)pattern_step(system, part, ctx, list, 0);
}
void hits_on(BossPart& part, BattleCtx& ctx) {
  part.enable_hits(ctx);
  ctx.push_command(cmd::Kind8{0});
}
void hits_off(BossPart& part, BattleCtx& ctx) {
  part.disable_hits(ctx);
  ctx.push_command(cmd::Kind8{1});
}
void begin_attack(BossPart& part, BattleCtx& ctx) {
  boss::leave_field(part, ctx, 1);
  hits_off(part, ctx);
}
void end_attack(BossPart& part, BattleCtx& ctx) {
  part.defeated = 0;
  part.defeat_state = -1;
  hits_on(part, ctx);
}
void tint_on(VeylaSystem& system, BossPart& part, BattleCtx& ctx, std::int32_t colour, std::uint32_t length) {
  if (part.tint_switch != 0) {
    ctx.push_command(cmd::TintStart{colour, 15, 15, length});
    system.tint = 0;
  } else {
    system.tint = -1;
  }
}
void tint_off(VeylaSystem& system, BossPart& part, BattleCtx& ctx, std::int32_t colour = kDark) {
  if (system.tint >= 0 && system.tint <= 3 && part.tint_switch != 0) ctx.push_command(cmd::TintEnd{colour, 15});
  system.tint = -1;
}
void shake_in_view(BossPart& part, BattleCtx& ctx) {
  if (ctx.in_boss_view(me(ctx).pos)) part.shake_even(ctx, kShake);
}
Motion& wave_of(BossSystems& others) {
  Motion* wave = boss::find_wave(others);
  if (wave == nullptr) tovel::fatal("Veyla's def has a wave");
  return *wave;
}
std::uint64_t pair(std::uint32_t lo, std::uint32_t hi) { return std::uint64_t{lo} | std::uint64_t{hi} << 32; }

// The 60-byte glow of acts 3 and 5.
cmd::Kind44 glow() {
  cmd::Kind44 k;
  k.words = {pair(0, 0), pair(0, ps2f::kOne), pair(0, 0), pair(0, ps2f::kOne)};
  k.values = {0xFFFFFFFFu, 0, 0, 0, ps2f::kOne, bits(-1.0f / 30.0f), 0};
  return k;
}

// The storm's light: a matrix whose fourth row is the point, and its presence byte.
cmd::Kind45 storm_light(const ps2f::Vec4& point, std::uint8_t presence) {
  ps2f::Mat4 m = ps2f::Mat4::identity();
  m[3] = point;
  cmd::Kind45 k;
  std::memcpy(k.block.data(), &m, sizeof m);
  k.values = {0x00FFFFFF, static_cast<std::int32_t>(ps2f::kOne), 0, static_cast<std::int32_t>(bits(500.0f)),
              static_cast<std::int32_t>(bits(250000.0f))};
  k.presence = presence;
  return k;
}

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

// The angle turned toward the goal as `BossPart::turn_toward` turns the facing.
std::uint32_t turned_toward(std::uint32_t from_angle, std::uint32_t goal) {
  BossPart probe;
  probe.rotation.z = from_angle;
  probe.turn_toward(goal);
  return probe.rotation.z;
}

std::uint32_t camera_yaw(BattleCtx& ctx) { return view_preset(ctx.boss_context()->camera).angles().z; }

bool inside(const BossPart& part, BattleCtx& ctx) { return boss::in_arena(part, ctx, me(ctx).center); }

void flinch(BossPart& part, BattleCtx& ctx) {
  if (part.act_step() == 0) {
    set_stage(part, 1, part.act_counter());
    ctx.push_cue(243);
  }
  const std::int32_t wait = part.wait, counter = part.wait_counter;
  if (part.motion_ended != 0) part.set_act(ctx, 0, 0, true);
  part.wait = wait;
  part.wait_counter = counter;
  if (part.wait > 0 && part.wait != part.wait_counter) ++part.wait_counter;
}

void storm_start(VeylaSystem& s, BossPart& part, BattleCtx& ctx) {
  const ps2f::Vec4 pos = me(ctx).pos;
  s.storm_radius = bits(100.0f);
  s.storm_clip0.set("ANM_ex61efc0", ctx.anim_lookup);
  s.storm_clip1.set("ANM_ex61efc1", ctx.anim_lookup);
  s.storm_point = at_height(pos, kStormHeight);
  s.storm_flag = 1;
  ctx.push_command(storm_light(ps2f::Mat4::identity()[3], 0));
  const auto r = static_cast<std::int32_t>(ctx.random().next_u32());
  s.storm_angle = std::bit_cast<std::uint32_t>(static_cast<float>(r * 0x1p-31 * 3.14159265358979323846));
  begin_attack(part, ctx);
  ctx.push_command(cmd::Kind11{21});
  ctx.push_command(cmd::Kind12{});
  tint_on(s, part, ctx, kDark, 30000);
  const ps2f::Vec4& rot = part.rotation;
  part.set_view_along(ctx, raised(pos, bits(300.0f)), {rot.x, rot.y, part.target_heading, rot.w},
                      {bits(2000.0f), 0, 0, ps2f::kOne});
  part.rotation.z = part.target_heading;
  ctx.push_command(cmd::Cue{242});
  set_stage(part, 1, part.act_counter());
}

void storm(VeylaSystem& s, BossPart& part, BattleCtx& ctx) {
  const std::uint32_t f = whole_frame(part);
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
      s.storm_angle = ps2f::add(s.storm_angle, kFifteenthPi);
      if (ps2f::lt(kTwoPi, s.storm_angle)) s.storm_angle = ps2f::sub(s.storm_angle, kTwoPi);
      const ps2f::Vec4 light =
          boss::offset_point(ctx, at_height(pos, bits(300.0f)), s.storm_angle, {bits(200.0f), 0, 0, ps2f::kOne});
      ctx.push_command(storm_light(light, 0));
      if (f == 20) ctx.push_command(cmd::CueByte{246, 55});
      if (ended) {
        ctx.push_command(cmd::CueByte{57, 60});
        ctx.push_command(storm_light(light, 2));
        s.storm_flag = 0;
        set_stage(part, 2, part.act_counter());
      }
      return;
    }
    case 2: {
      const std::uint32_t a = normalize_angle(libm::atan2f(kStormHeight, part.target_distance));
      ps2f::Mat4 m = ps2f::Mat4::rotate_y(ps2f::Mat4::identity(), a);
      m = ps2f::Mat4::rotate_z(m, part.target_heading);
      m = ps2f::Mat4::rotate_z(m, boss_detail::kNegHalfPi);
      const ps2f::Vec4 offset = ps2f::Mat4::apply(m, {s.storm_radius, 0, 0, ps2f::kOne});
      s.storm_point = ctx.wrap(boss_detail::add_xyz(ctx.image(s.storm_point), offset));
      (void)s.storm_clip1.step();
      ctx.push_request29(storm_clip(s.storm_clip1, s.storm_point, part.rotation));
      if (f == 140) part.set_view_along(ctx, part.target_pos, part.rotation, {bits(1500.0f), 0, bits(100.0f), ps2f::kOne});
      s.storm_radius = ps2f::add(s.storm_radius, bits(2.5f));
      if (ps2f::lt(bits(500.0f), s.storm_radius)) s.storm_radius = bits(500.0f);
      if (!ps2f::le(s.storm_point.z, 0)) return;
      set_stage(part, 3, part.act_counter());
      (void)boss::hit_party(part, ctx, std::nullopt, part.target_pos, 21);
      s.storm_point.z = 0;
      PoolBlueprint dust = PoolBlueprint::of_type(5);
      dust.set_blueprint_word(1, 180);
      dust.set_blueprint_word(2, 0);
      dust.set_blueprint_word(3, bits(2.0f / 3.0f));
      dust.set_blueprint_word(4, bits(10.0f));
      (void)part.pool.spawn_at(ctx, dust, s.storm_point, {0, 0, 0, ps2f::kOne});
      auto remains = std::make_unique<VeylaObject>();
      remains->tag = 1;
      remains->point = s.storm_point;
      (void)part.pool.spawn(ctx, 7, PoolBlueprint::of_type(21), std::move(remains), s.storm_point, {0, 0, 0, ps2f::kOne});
      ctx.push_command(cmd::CueByte{35, 60});
      boss::set_counter(part, 0);
      return;
    }
    case 3:
      if (count_up(part) >= 60 && part.motion_ended != 0) {
        part.set_view_mode(ctx, 6);
        tint_off(s, part, ctx);
        set_stage(part, 4);
      }
      return;
    default:
      if (count_up(part) != 15) return;
      ctx.push_command(cmd::Kind11{});
      ctx.push_command(cmd::Kind12{});
      end_attack(part, ctx);
      resume(s, part, ctx);
      return;
  }
}

void wave(VeylaSystem& s, BossPart& part, BossSystems& others, BattleCtx& ctx) {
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
  if (part.motion.frame >= 41u * 256u && count_up(part) == 15) strike(part, ctx);
  const bool ended = w.step();
  ctx.push_command(cmd::Kind32{2, static_cast<std::int32_t>(bits(2.0f)), ctx.current, raised(pos, bits(50.0f)),
                               part.rotation, static_cast<std::int32_t>(w.reached)});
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
        for (const std::optional<Slot>& m : ctx.party->members) {
          if (ctx.target_alive(m)) boss::use_skill_on_target(ctx, m, 159, 1);
        }
        return;
      }
      if (part.motion_ended == 0) return;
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

void eye_beams(VeylaSystem& s, BossPart& part, BattleCtx& ctx) {
  if (part.act_step() == 0) {
    const auto eyes = boss::lookup_pair(ctx.model_point, {"OBJ_dummy_r_eye", ctx.current}, {"OBJ_dummy_l_eye", ctx.current});
    for (std::size_t i = 0; i < eyes.size(); ++i) {
      auto beam = std::make_unique<VeylaObject>();
      beam->tag = 0;
      beam->span = follow::span_pose(*ctx.world, ctx.volume(), eyes[i], part.target_pos, bits(100.0f));
      beam->point = eyes[i];
      const std::int32_t at = part.pool.spawn(ctx, 7, PoolBlueprint::of_type(20), std::move(beam), eyes[i], {0, 0, 0, ps2f::kOne});
      if (i == 0) s.beam = boss::ObjectRef::to(at);
    }
    set_stage(part, 1, part.act_counter());
    return;
  }
  if (s.beam.live(part.pool)) return;
  if (present_listed(ctx, me(ctx).target)) ctx.inflict(*me(ctx).target, 1, 0);
  part.set_act(ctx, 0, 1, true);
}

void leap(VeylaSystem& s, BossPart& part, BattleCtx& ctx) {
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

void drain(VeylaSystem& s, BossPart& part, BattleCtx& ctx) {
  part.tough = 0;
  me(ctx).hp = 6000;
  me(ctx).max_hp = 6000;
  part.pattern_set = 3;
  part.pattern_position = 0;
  s.pattern_stage = 3;
  part.pattern_position = pattern_step(s, part, ctx, ctx.combat_tables().veyla_epitaph, 0);
  part.set_act(ctx, 12, kHeld, true);
  part.speed = 0;
}

void second_wave(VeylaSystem& s, BossPart& part, BossSystems& others, BattleCtx& ctx) {
  Motion& w = wave_of(others);
  (void)s;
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
  if (c + 1 == 15) strike(part, ctx);
  const bool ended = w.step();
  ctx.push_command(cmd::Kind32{0, 0, ctx.current, pos, part.rotation, static_cast<std::int32_t>(w.reached)});
  if (ended && part.motion_ended != 0) {
    part.set_act(ctx, 12, kHeld, true);
    return;
  }
  shake_in_view(part, ctx);
}

void defeat(VeylaSystem& s, BossPart& part, BattleCtx& ctx) {
  if (part.act_step() == 0) {
    ctx.scene->delist(ctx.current);
    ctx.push_command(cmd::Kind17{});
    s.gaze = boss::ObjectRef::to(part.defeat(ctx, bits(2000.0f), bits(2000.0f)));
    set_stage(part, 1, part.act_counter());
    return;
  }
  if (!s.gaze.live(part.pool)) part.hold = 1;
}

void circle(VeylaSystem& s, BossPart& part, BattleCtx& ctx) {
  const std::uint16_t c = count_up(part);
  part.speed = kCircleSpeed;
  // 1. The circling heading, renewed every 32 frames.
  if (c % 32 == 0) {
    const auto gap = static_cast<std::int16_t>(radians_to_angle(part.target_heading) - radians_to_angle(part.aim_heading));
    const bool near = gap > -16384 && gap < 16384;
    std::uint32_t h = near ? ps2f::sub(part.target_heading, kHalfPi) : ps2f::add(part.target_heading, kHalfPi);
    if (ps2f::lt(h, kNegPi)) h = ps2f::add(h, kTwoPi);
    part.move_extra.z = h;
  }
  // 2.
  part.move_heading = turned_toward(part.move_heading, part.move_extra.z);
  const bool in = inside(part, ctx);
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
      constexpr std::int32_t kLeapAhead[] = {6, 500, 0, 0, -1};
      (void)pattern_step(s, part, ctx, kLeapAhead, 0);
      return;
    }
  }
  part.move_heading = part.target_heading;
  part.rotation.z = part.target_heading;
}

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
    const std::uint16_t now = part.act_counter();
    if (now % 10 == 0) {
      const std::uint16_t stage = part.act_step();
      const std::uint32_t yaw = camera_yaw(ctx);
      part.move_heading = normalize_angle(stage == 0 ? ps2f::sub(yaw, kThirdPi) : ps2f::add(yaw, kThirdPi));
      set_stage(part, stage == 0 ? 1 : 0, now);
      const ps2f::Vec4 pos = me(ctx).pos;
      const ps2f::Vec4 velocity{ps2f::mul(bits(3.0f), libm::cosf(part.move_heading)),
                                ps2f::mul(bits(3.0f), libm::sinf(part.move_heading)), 0, ps2f::kOne};
      std::array<std::uint8_t, 32> placement{};
      std::memcpy(placement.data(), &pos, 16);
      std::memcpy(placement.data() + 16, &velocity, 16);
      ctx.push_effect9(placement, 0);
    }
    if (now >= 31) zigzag_end(part, ctx, kHeld);
  }
  part.rotation.z = part.move_heading;
}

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
      if (s.saved_instruction_byte != 255) ctx.push_command(cmd::Instruction::with_byte(s.saved_instruction_byte));
      s.instruction_byte = s.saved_instruction_byte;
      ctx.push_command(cmd::Instruction::plain(0));
      s.home = part.aim_point;
      break;
  }
  part.turn_toward(part.target_heading);
}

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
      if (s.flash_presence != 0) {
        if (s.flash_count < 2) s.flash_presence = 0;
        --s.flash_count;
      }
      if (c < 15 || s.flash_presence != 0) return;
      hits_on(part, ctx);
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
      ctx.push_command(cmd::Kind10{98, boss::member_bit(ctx, me(ctx).target.value_or(ctx.current))});
      set_stage(part, 2);
      return;
    default:
      if (ctx.situation->event_word != -1) return;
      part.defeated = 0;
      part.defeat_state = -1;
      hits_on(part, ctx);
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

}  // namespace

std::optional<std::uint16_t> cast_frames(std::int32_t skill) {
  switch (skill) {
    case 204: return 150;
    case 220: return 120;
    case 228: return 90;
    case 260: return 120;
    default: return std::nullopt;
  }
}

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
    case 13: second_wave(system, part, others, ctx); return;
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
