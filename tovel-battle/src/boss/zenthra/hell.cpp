// Zenthra's hell: its path, its rings, its closing clip and the battle's start of it.
#include "tovel/battle/boss/zenthra/hell.h"

#include "boss/zenthra/attack_detail.h"
#include "tovel/battle/boss/zenthra/services.h"
#include "tovel/data/bytes.h"
#include "tovel/data/fatal.h"

namespace tovel::battle::zenthra::hell {
namespace {

using attack::bits;
using ps2f::Mat4;
using ps2f::Vec4;

// Progress on a segment runs from 0 to just past 1 in steps of this size, so one segment takes
// about fifty frames.
constexpr std::uint32_t kRingStep = 0x3CA3D70Au;  // 0.02
// These words are compared and stepped whole, but the step moves just the top byte: 0x61808080
// becomes 0x60808080. At or above the floor the last ring still takes a step, so its fade comes to
// rest at 0x4F808080.
constexpr std::uint32_t kTintFloor = 0x50808080u, kTintEnd = 0x60808080u, kTintStep = 0x1000000u;
// One less than 0x30808080, so the strict test in closing_step() still lets that value take a last
// step, to 0x2F808080.
constexpr std::uint32_t kTintClosing = 0x3080807Fu;
constexpr std::uint32_t kScaleStep = 0x3A83126Fu;  // 0.001
constexpr std::uint32_t kStartTint = 0x65808080u;
constexpr std::uint32_t kStartScale = 0x3F8147AEu;  // 1.01

// Turned away from the camera's yaw by half a turn and a little, and tipped a little.
Vec4 random_offset(std::uint32_t yaw, std::uint32_t scale, Rand& rand) {
  const double pi = std::bit_cast<float>(attack::kPi);
  const std::int32_t r1 = attack::signed_draw(rand);
  // A signed 32-bit draw times 2^-31 lies between -1 and 1, so the turn is pi give or take half a
  // radian. This draw must stay ahead of the pitch draw, or the same random sequence gives another
  // path.
  const std::uint32_t turn = bits(static_cast<float>(pi + static_cast<double>(r1) * 0x1p-31 * 0.5));
  const std::uint32_t angle = attack::wrap_angle(ps2f::add(yaw, turn));
  const std::uint32_t pitch = attack::draw_times(rand, 0.2);
  const Mat4 m = Mat4::rotate_x(Mat4::rotate_z(Mat4::identity(), angle), pitch);
  // The length lies along y before the rotation: 960 for a scale of 1.2, and -1600 for -2.0, where
  // the negative sign undoes the half turn.
  return Mat4::apply(m, {0, ps2f::mul(bits(800.0f), scale), 0, ps2f::kOne});
}

Vec4 raised(Vec4 v, float by) {
  v.z = ps2f::add(v.z, bits(by));
  return v;
}

// Kind 0: the effect (low byte) and its variant (high byte) at a point.
EffectRequest effect_at(std::uint8_t effect, std::uint8_t variant, const Vec4& point) {
  const auto word = static_cast<std::uint16_t>(effect | variant << 8);
  EffectRequest r = EffectRequest::start(0, word);
  // The 32-bit word goes at byte 4, the four lanes as raw float bits at bytes 8 to 23, and 255 at
  // byte 24.
  le::store32(r.head.data() + 4, word);
  const std::array<std::uint32_t, 4> lanes{point.x, point.y, point.z, point.w};
  for (std::size_t k = 0; k < 4; ++k) le::store32(r.head.data() + 8 + 4 * k, lanes[k]);
  r.head[24] = 255;
  return r;
}

EffectRequest cue(std::int32_t number, std::uint8_t tag) {
  EffectRequest r;
  r.kind = 3;
  r.cue = number;
  r.cue_byte = tag;
  return r;
}

EffectRequest value(std::uint8_t sub_kind, std::uint32_t v) {
  EffectRequest r;
  r.kind = 4;
  r.sub_kind = sub_kind;
  r.value = static_cast<std::int32_t>(v);
  return r;
}

// The list must fit the placement array; bytes it does not cover keep their defaults.
EffectRequest placement(std::initializer_list<std::uint8_t> bytes) {
  EffectRequest r;
  r.kind = 9;
  std::size_t k = 0;
  for (const std::uint8_t b : bytes) r.placement[k++] = b;
  return r;
}

// Reads ring 0 as it stands, so the ring has to be moved before this is called.
EffectRequest view(const Hell& h) {
  EffectRequest r;
  r.kind = 5;
  r.first = h.far;
  r.second = raised(h.rings[0], 200.0f);
  return r;
}

// The stage's four path points, as the core's curve takes its segments.
std::array<Vec4, 4> stage_points(const Hell& h, std::int32_t stage) {
  const auto& p = h.path;
  // A Catmull-Rom segment runs from its second point to its third, so the three stages join up as
  // path 0 to 1, 1 to 2 and 2 to 3. The end points are doubled because the path has no neighbour
  // beyond them.
  if (stage == 1) return {p[0], p[0], p[1], p[2]};
  if (stage == 2) return {p[0], p[1], p[2], p[3]};
  return {p[1], p[2], p[3], p[3]};
}

Vec4 curve_at(std::uint32_t t, const std::array<Vec4, 4>& q) {
  return {catmull_rom(t, q[0].x, q[1].x, q[2].x, q[3].x), catmull_rom(t, q[0].y, q[1].y, q[2].y, q[3].y),
          catmull_rom(t, q[0].z, q[1].z, q[2].z, q[3].z), ps2f::kOne};
}

// Runs once per hell: the flag set here makes step() switch to closing, after which ring_step() is
// no longer called.
void finish(Hell& h, BossEffectHost& host) {
  h.finished = 1;
  host.request(cue(69, 60));
  host.request(cue(35, 48));
  host.request(cue(56, 55));
  for (std::uint8_t v = 0; v < 3; ++v) host.request(effect_at(4, v, h.path[0]));
  host.inflict(static_cast<std::int32_t>(h.owner), h.reference);
  host.request(placement({11}));
  // Every slot of the layers the announcement opened is closed.
  for (std::int32_t j = 0; j < h.ring_count; ++j) {
    // A ring count of 3 sends nine of these, {10, 0, 0} to {10, 2, 2}.
    for (std::uint8_t k = 0; k < 3; ++k) host.request(placement({10, static_cast<std::uint8_t>(j), k}));
  }
}

// Advances one ring by a frame. A negative progress is a delay: the ring is not moved and sends
// nothing until the steps bring it up to 0. Stages 1 to 3 are path segments, 4 is arrival, and 5
// is where ring 0 rests afterwards.
void ring_step(Hell& h, std::size_t i, BossEffectHost& host) {
  std::uint32_t& t = h.progress[i];
  std::int32_t& stage = h.stage[i];
  if (!ps2f::lt(t, 0)) {
    if (ps2f::lt(ps2f::kOne, t)) {
      // The overshoot is dropped, so the next segment begins exactly on its first path point.
      t = 0;
      if (++stage == 4) host.request(cue(56, 60));
    }
    if (stage >= 1 && stage <= 3) {
      h.rings[i] = curve_at(t, stage_points(h, stage));
    } else if (stage == 4) {
      // Moving ring 0 on to stage 5 at once makes this effect go out a single time.
      if (i == 0) {
        stage = 5;
        host.request(effect_at(3, 0, h.path[0]));
      }
      // With more than one ring, the last stays in stage 4, so this block runs on each later frame
      // until finish() is reached.
      if (static_cast<std::int32_t>(i) + 1 == h.ring_count) {
        const auto v = static_cast<std::uint32_t>(host.values().first);
        host.request(value(3, v >= kTintFloor ? v - kTintStep : v));
        // Tested before the decrement: a countdown of 2 lets two frames pass and runs out on the
        // third. The tint must also have fallen to kTintEnd, and v is the value from before this
        // frame's step.
        const bool ran_out = h.countdown <= 0;
        --h.countdown;
        if (ran_out && v <= kTintEnd) finish(h, host);
      }
    }
    if (i == 0) host.request(view(h));
  }
  // From stage 4 on, progress stays at 0, so no further stage change can be triggered.
  if (stage < 4) t = ps2f::add(t, kRingStep);
}

// Plays the clip out, then lowers the scale below 1, then the tint, one step a frame. The host's
// current values decide which part is due, so there is no counter to keep in step.
bool closing_step(Hell& h, BossEffectHost& host) {
  if (!h.motion.name) {
    host.request(EffectRequest{});
    h.clipless = 1;
    return h.alive != 0;
  }
  if (!h.motion.step()) return h.alive != 0;
  const auto [whole, fraction] = host.values();
  const auto w = static_cast<std::uint32_t>(whole), f = static_cast<std::uint32_t>(fraction);
  if (ps2f::le(ps2f::kOne, f)) {
    host.request(value(1, ps2f::sub(f, kScaleStep)));
  } else if (w > kTintClosing) {
    host.request(value(3, w - kTintStep));
  } else {
    // The scale was left just under 1 by the steps above, so it is put back to exactly 1 before
    // the hell ends.
    host.request(value(1, ps2f::kOne));
    h.alive = 0;
    EffectRequest back;
    back.kind = 6;
    back.mode = 6;
    host.request(back);
  }
  return h.alive != 0;
}

}  // namespace

// A state of another type compares unequal, and just the HellWords part is compared.
bool Hell::same(const PoolState& other) const {
  const auto* o = dynamic_cast<const Hell*>(&other);
  return o != nullptr && static_cast<const HellWords&>(*this) == static_cast<const HellWords&>(*o);
}

void Hell::append_words(std::vector<std::uint32_t>& out) const {
  for (const Vec4& r : rings) attack::put_vec(out, r);
  for (std::size_t i = 0; i < kRings; ++i) out.insert(out.end(), {progress[i], static_cast<std::uint32_t>(stage[i])});
  // The three flags share one word, a byte apart: alive and clipless set with finished clear gives
  // 0x10001.
  out.insert(out.end(), {static_cast<std::uint32_t>(countdown), static_cast<std::uint32_t>(phase),
                         static_cast<std::uint32_t>(frames), closing, motion.frame,
                         static_cast<std::uint32_t>(alive | finished << 8 | clipless << 16)});
}

Hell make(Rand& rand, const Vec4& start, const Vec4& camera_angles, std::uint64_t owner, std::int32_t reference,
          std::int32_t variant, const BossAnimLookup& lookup) {
  Hell h;
  const std::uint32_t scale = bits(variant == 3 ? -2.0f : 1.2f);
  const std::uint32_t yaw = camera_angles.z;
  // 1. to 3.
  h.path[0] = start;
  // Path points build on each other, so a change here moves the later ones too. Before the random
  // tip, the rises are 200, 200 and -200, or 500, 400 and -200 for variant 2.
  Vec4 d = raised(random_offset(yaw, scale, rand), 200.0f);
  if (variant == 2) d = raised(d, 300.0f);
  h.path[1] = boss_detail::add_xyz(h.path[0], d);
  d = raised(random_offset(yaw, scale, rand), 200.0f);
  if (variant == 2) d = raised(d, 200.0f);
  h.path[2] = boss_detail::add_xyz(h.path[1], d);
  d = raised(random_offset(yaw, scale, rand), -200.0f);
  h.path[3] = boss_detail::add_xyz(h.path[2], d);
  // 4. The far point rises as the scale falls: 1000.0 for variant 3.
  const std::uint32_t lift = ps2f::add(bits(100.0f), ps2f::mul(bits(300.0f), ps2f::sub(ps2f::kOne, scale)));
  const Vec4 reach = Mat4::apply(Mat4::rotate_z(Mat4::identity(), yaw), {0, bits(1472.0f), lift, ps2f::kOne});
  h.far = boss_detail::add_xyz(start, reach);
  // 5.
  h.motion.set(kClip, lookup);
  h.motion.speed = 256;
  // 6.
  h.owner = owner;
  h.reference = reference;
  h.variant = variant;
  h.rings[kRings - 1] = start;
  // At 0.02 a frame, rings 1 and 2 set off about 15 and 30 frames behind ring 0.
  h.progress = {0, bits(-0.3f), bits(-0.6f), 0, 0};
  h.stage = {1, 1, 1, 1, 1};
  return h;
}

void announce(BossEffectHost& host) {
  for (std::uint32_t i = 0; i < 3; ++i) {
    for (std::uint32_t j = 0; j < 3; ++j) {
      EffectRequest r = EffectRequest::start(1, static_cast<std::uint16_t>(7 + 256 * i));
      le::store32(r.head.data() + 4, 7 + 256 * i);
      // In little-endian order this puts 10 in byte 8 and i in byte 9. The closing placements in
      // finish() lead with the same 10, and with 11 for the last request below.
      le::store32(r.head.data() + 8, 10 + 256 * i);
      r.head[12] = static_cast<std::uint8_t>(j);
      le::store32(r.head.data() + 16, 256 * j);
      host.request(r);
    }
  }
  EffectRequest last = EffectRequest::start(1, 0x207);
  le::store32(last.head.data() + 4, 0x207);
  last.head[8] = 11;
  last.head[9] = 1;
  host.request(last);
}

bool step(Hell& h, BossEffectHost& host) {
  // Cleared on each call, so the flag is visible for just the frame in which finish() ran.
  h.finished = 0;
  switch (h.phase) {
    case 0:
      host.request(effect_at(2, 0, h.path[0]));
      host.request(effect_at(2, 1, h.path[0]));
      // Puts ring 0 on the start of the path first, because view() reads it.
      h.rings[0] = curve_at(0, stage_points(h, 1));
      host.request(view(h));
      h.phase = 1;
      host.request(cue(174, 36));
      return h.alive != 0;
    case 1:
      ++h.frames;
      if (h.frames == 10) host.request(cue(174, 38));
      if (h.frames == 70) {
        h.phase = 2;
        host.request(effect_at(2, 2, h.path[0]));
      }
      return h.alive != 0;
    default:
      break;
  }
  if (h.phase != 2) return h.alive != 0;
  if (h.closing != 0) return closing_step(h, host);
  if (++h.frames == 15) {
    h.frames = 0;
    const auto n = static_cast<std::int32_t>(host.random());
    host.request(cue(165, static_cast<std::uint8_t>(55 + n % 5)));
  }
  // The count indexes the fixed ring, progress and stage arrays, so a value outside them stops the
  // program before the loop.
  if (h.ring_count < 0 || h.ring_count > static_cast<std::int32_t>(kRings)) tovel::fatal("a hell ring past its five");
  for (std::size_t i = 0; i < static_cast<std::size_t>(h.ring_count); ++i) ring_step(h, i, host);
  // Set after the loop, so closing_step() first runs on the next frame.
  if (h.finished != 0) h.closing = 1;
  return h.alive != 0;
}

std::int32_t start_hell(BossPart& part, BattleCtx& ctx, const Vec4& start, std::uint64_t owner, std::int32_t reference,
                        std::int32_t variant) {
  // 1.
  const Vec4 angles = ctx.boss_context()->camera.angles();
  // 2.
  auto h = std::make_unique<Hell>(make(ctx.random(), start, angles, owner, reference, variant, ctx.anim_lookup));
  // 3.
  LightEffectHost light(ctx);
  announce(light);
  // 4.
  ctx.push_command(cmd::Instruction::word(3, static_cast<std::int32_t>(kStartTint)));
  ctx.push_command(cmd::Instruction::word(1, static_cast<std::int32_t>(kStartScale)));
  // 5.
  part.set_view_mode(ctx, 5);
  // 6. Command 7 goes out either way; a full pool drops the hell.
  return part.pool.spawn(ctx, kStateKind, PoolBlueprint::of_type(kObjectKind), std::move(h), start,
                         {0, 0, 0, ps2f::kOne});
}

bool alive_in(const ObjectPool& pool) {
  for (std::size_t i = 0; i < pool.size(); ++i) {
    const PoolObject& o = pool.at(i);
    // The cast also rejects an object with no state, or one of this kind holding some other state
    // type.
    if (o.kind == kStateKind && o.alive != 0 && dynamic_cast<const Hell*>(o.state.get()) != nullptr) return true;
  }
  return false;
}

}  // namespace tovel::battle::zenthra::hell
