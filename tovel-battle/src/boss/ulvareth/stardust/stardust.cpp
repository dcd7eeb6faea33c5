// Ulvareth's stardust: the motes' gathering into the star, the flash, the star's fall and
// the bolts that join each mote to it. The shard rain is in burst.cpp.
#include "tovel/battle/boss/ulvareth/stardust.h"

#include "boss/ulvareth/stardust/detail.h"
#include "tovel/battle/boss/ulvareth/small.h"
#include "tovel/data/fatal.h"

namespace tovel::battle::ulvareth::stardust {

namespace {

using namespace detail;
// make sets the motes round a raised centre and the star 3000 above its target, and step then runs
// the current stage: the gathering, a 15-frame flash, the fall, the shard burst and the end. While
// gathering, step_mote takes the motes through their own states; gather holds them at state 4
// until all have come that far, and goes on to the flash once all are absorbed. Bolts are separate
// pool objects that find their mote through the stardust's pool index.
constexpr std::uint32_t kRaised = bits(200.0f), kSky = bits(3000.0f), kShrink = bits(8.0f), kSmallest = bits(10.0f);
constexpr std::uint32_t kFlight = bits(25.0f), kGlowStep = bits(200.0f / 64.0f), kGlide = bits(10.0f);
constexpr std::uint32_t kSixtieth = bits(60.0f), kLanding = bits(200.0f), kBoltFade = 0x3D088889u;  // 1/30
constexpr std::int32_t kStardustFlash = static_cast<std::int32_t>(0x80E0FFFFu);

void append_dust_vec(std::vector<std::uint32_t>& out, const ps2f::Vec4& v) { out.insert(out.end(), {v.x, v.y, v.z, v.w}); }

void draw_mote(BattleCtx& ctx, const Mote& m) {
  dust_effect(ctx, 10, {m.position.x, m.position.y, m.position.z, m.alpha, m.size});
}

void spawn_bolt(Stardust& s, BattleCtx& ctx, BossPart& owner, std::int32_t index, std::uint32_t mote) {
  auto bolt = std::make_unique<StardustBolt>();
  bolt->stardust = index;
  bolt->mote = mote;
  bolt->points.fill({0, 0, 0, ps2f::kOne});
  bolt->start = s.motes[mote].position;
  // The end is copied once, because the centre is at rest by now: its sixty rising steps are over
  // before the last mote reaches state 4. The start is refreshed by step_bolt.
  bolt->end = s.centre;
  (void)owner.pool.spawn(ctx, 9, PoolBlueprint::of_type(29), SmallObject::carrying(kStardustBoltType, std::move(bolt)),
                         s.motes[mote].position, {0, 0, 0, ps2f::kOne});
}

void absorb(Stardust& s, Mote& m, BattleCtx& ctx, BossPart& owner) {
  m.state = 7;
  const std::uint32_t a = dust_scaled(dust_draw(ctx), dust_pi());
  const std::uint32_t b = dust_scaled(dust_draw(ctx), dust_pi());
  const std::uint32_t r = ctx.random().next_u32();
  PoolBlueprint spark = PoolBlueprint::of_type(5);
  // The word falls between 190 and 197; a draw of 13 gives 195.
  spark.set_blueprint_word(1, r % 8 + 190);
  (void)owner.pool.spawn_at(ctx, spark, m.position, {a, 0, b, ps2f::kOne});
  m.alpha = 0;
  // Each absorbed mote adds 3.125, so 32 of them bring the glow to 100.
  s.glow = ps2f::add(s.glow, kGlowStep);
}

void fly_in(Stardust& s, Mote& m, BattleCtx& ctx, BossPart& owner) {
  const ps2f::Vec4 p = ctx.image(m.position), c = ctx.image(s.centre);
  const std::uint32_t pitch = dust_pitch(ctx, p, c);
  const std::uint32_t head = heading(p, c);
  // The limit equals the length of one step, so a mote is absorbed rather than carried past the
  // centre.
  if (ps2f::le(dust_distance_3d(p, c), kFlight)) {
    absorb(s, m, ctx, owner);
    return;
  }
  m.position = ctx.wrap(boss_detail::add_xyz(p, dust_along(kFlight, pitch, head)));
  const std::uint32_t left = dust_distance_3d(ctx.image(m.position), c);
  // The distance measured on reaching state 4 is the full scale: 500 left of 1000 gives alpha 0.5.
  // A zero distance gives 0 instead of a division by zero.
  const std::uint32_t ratio = ps2f::lt(0, m.distance) ? ps2f::div(left, m.distance) : 0;
  m.alpha = ps2f::lt(ratio, 0) ? 0 : ratio;
}

// One mote's frame by its state; whether it is drawn.
bool step_mote(Stardust& s, std::uint32_t i, BattleCtx& ctx, BossPart& owner, std::int32_t index) {
  Mote& m = s.motes[i];
  switch (m.state) {
    case 0:
      // A delay of 5 hides the mote for five steps and lets it out on the sixth.
      if (--m.delay >= 0) return false;
      m.state = 1;
      return true;
    case 1:
      m.size = ps2f::sub(m.size, kShrink);
      if (ps2f::lt(m.size, kSmallest)) {
        m.size = kSmallest;
        ++s.gathered;
        m.state = 3;
        m.delay = 60;
        m.word = bits(-45.0f);
      }
      return true;
    case 3: {
      const std::uint32_t risen = ps2f::sub(m.position.z, m.start.z);
      // Rises by a sixtieth of what is left of 3000, so it slows on the way: 50 at first, then
      // about 49.2, and about 1924 in total over the 61 steps of this state.
      m.position.z = ps2f::add(m.position.z, ps2f::div(ps2f::sub(kSky, risen), kSixtieth));
      if (--m.delay >= 0) return true;
      m.delay = static_cast<std::int16_t>(i / 4 * 5);
      m.state = 4;
      m.distance = dust_distance_3d(ctx.image(m.position), ctx.image(s.centre));
      return true;
    }
    case 5:
      // Motes set off in fours, five frames apart: mote 9 has the delay 9 / 4 * 5 = 10 and sends
      // its bolt on the eleventh step.
      if (--m.delay < 0) {
        m.state = 6;
        m.delay = 45;
        spawn_bolt(s, ctx, owner, index, i);
      }
      return true;
    case 6:
      // Once the wait is over the mote flies every frame until it is absorbed.
      if (m.delay >= 0) --m.delay;
      if (m.delay < 0) fly_in(s, m, ctx, owner);
      return true;
    // States 4 and 7 come here: a waiting mote is drawn in place until gather releases it, and an
    // absorbed one is drawn with alpha 0.
    default: return true;
  }
}

void gather(Stardust& s, BattleCtx& ctx, BossPart& owner, std::int32_t index) {
  // 1, 2.
  if (camera_free(owner)) owner.view.view.point = s.centre;
  // The centre follows once 21 motes have gathered. It heads for height 3000 itself, while a
  // mote's rise is measured from where it started.
  if (s.gathered > 20 && s.clock < 60) {
    ++s.clock;
    s.centre.z = ps2f::add(s.centre.z, ps2f::div(ps2f::sub(kSky, s.centre.z), kSixtieth));
  }
  // 3.
  for (std::uint32_t i = 0; i < kMotes; ++i) {
    if (step_mote(s, i, ctx, owner, index)) draw_mote(ctx, s.motes[i]);
  }
  // 4.
  if (s.glow != 0) dust_effect(ctx, 11, {s.centre.x, s.centre.y, s.centre.z, s.glow});
  // 5, 6.
  bool waiting = true, absorbed = true;
  for (const Mote& m : s.motes) {
    waiting = waiting && m.state == 4;
    absorbed = absorbed && m.state == 7;
  }
  if (waiting) {
    s.all_waiting = true;
    for (std::uint32_t i = 0; i < kMotes; ++i) {
      s.motes[i].state = 5;
      s.motes[i].delay = static_cast<std::int16_t>(i / 4 * 5);
    }
  }
  if (absorbed) {
    s.stage = kFlash;
    // The flash counts on the same clock, which the centre's rise left at 60; without the reset
    // its test for 15 would not be met.
    s.clock = 0;
  }
  // 7. The camera turns toward the star on the level.
  if (s.all_waiting && camera_free(owner)) {
    ps2f::Vec4& look = owner.view.view.look_at;
    const std::uint32_t height = look.z;
    const ps2f::Vec4 near = ctx.image(look);
    look = ctx.wrap(boss_detail::add_xyz(near, boss_detail::turned({kGlide, 0, 0, ps2f::kOne}, heading(near, s.centre))));
    look.z = height;
  }
}

void fall(Stardust& s, BattleCtx& ctx, BossPart& owner) {
  // The height moves by the old speed and the acceleration is added afterwards, so their order
  // decides the landing frame. The speed has to be negative for the star to come down, and it
  // lands on passing below 200, not 0.
  const std::uint32_t h = ps2f::add(s.star.z, s.fall_speed);
  if (ps2f::lt(h, kLanding)) {
    s.stage = kBurstStage;
    s.burst = new_burst(ctx, s.target);
    if (camera_free(owner)) {
      const ps2f::Vec4 t = ctx.image(s.target);
      const std::uint32_t a = heading(t, ctx.image(s.burst->origin));
      owner.view.view.point = {s.target.x, s.target.y, ps2f::add(s.target.z, bits(300.0f)), ps2f::kOne};
      owner.view.view.look_at = ctx.wrap(boss_detail::add_xyz(t, boss_detail::turned({bits(2000.0f), 0, bits(110.0f), ps2f::kOne}, a)));
    }
    s.star.z = h;
    return;
  }
  s.star.z = h;
  s.fall_speed = ps2f::add(s.fall_speed, s.fall_accel);
  if (camera_free(owner)) {
    owner.view.view.point = s.target;
    owner.view.view.look_at = s.star;
  }
  {
    auto context = ctx.boss_camera_write();
    context->camera.presets[2].pitch_radians = s.spin;
    context->camera.presets[2].yaw_radians = 0;
  }
  // A quarter turn a frame, kept in range: from 0 it goes to pi/2, pi and then -pi/2, since 3pi/2
  // is past pi.
  s.spin = dust_wrap_angle(ps2f::add(s.spin, boss_detail::kHalfPi));
}

}  // namespace

bool Stardust::same(const PoolState& other) const {
  const auto* o = dynamic_cast<const Stardust*>(&other);
  return o != nullptr && static_cast<const StardustWords&>(*o) == static_cast<const StardustWords&>(*this);
}

// A digest rather than a full copy: a mote gives its state, height and alpha, a shard its state
// and its head's height, and without a burst the last words are missing. A difference in a mote's
// x alone does not show here.
void Stardust::append_words(std::vector<std::uint32_t>& out) const {
  out.insert(out.end(), {stage, clock, gathered, glow, spin, star.z, centre.z, all_waiting ? 1u : 0u});
  for (const Mote& m : motes) out.insert(out.end(), {static_cast<std::uint32_t>(m.state), m.position.z, m.alpha});
  if (burst) {
    out.insert(out.end(), {burst->clock, burst->active, burst->clip.frame});
    for (const Shard& sh : burst->shards) out.insert(out.end(), {static_cast<std::uint32_t>(sh.state), sh.trail[0].position.z});
  }
}

bool StardustBolt::same(const PoolState& other) const {
  const auto* o = dynamic_cast<const StardustBolt*>(&other);
  return o != nullptr && static_cast<const BoltWords&>(*o) == static_cast<const BoltWords&>(*this);
}

void StardustBolt::append_words(std::vector<std::uint32_t>& out) const {
  out.insert(out.end(), {follow, static_cast<std::uint32_t>(stardust), mote, width, shown, hold});
  append_dust_vec(out, start);
  append_dust_vec(out, end);
}

Stardust make(BattleCtx& ctx, const ps2f::Vec4& centre, const ps2f::Vec4& target) {
  Stardust s;
  s.centre = centre;
  s.centre.z = ps2f::add(s.centre.z, kRaised);
  for (std::uint32_t i = 0; i < kMotes; ++i) {
    // The draw is signed, so the radius lies between 300 and 500. Separate statements keep the
    // draws in the order radius, a, b.
    const std::uint32_t radius = ps2f::add(bits(400.0f), dust_scaled(dust_draw(ctx), 100.0));
    const std::uint32_t a = dust_scaled(dust_draw(ctx), dust_pi());
    const std::uint32_t b = dust_scaled(dust_draw(ctx), dust_pi());
    ps2f::Mat4 m = ps2f::Mat4::rotate_y(ps2f::Mat4::identity(), a);
    m = ps2f::Mat4::rotate_z(m, b);
    m = ps2f::Mat4::rotate_z(m, boss_detail::kNegHalfPi);
    Mote& mote = s.motes[i];
    mote.position = boss_detail::add_xyz(s.centre, ps2f::Mat4::apply(m, {radius, 0, 0, ps2f::kOne}));
    mote.start = mote.position;
    // Five motes at a time set out.
    mote.delay = static_cast<std::int16_t>(i / 5 * 5);
  }
  s.target = target;
  s.star = target;
  s.star.z = ps2f::add(s.star.z, kSky);
  return s;
}

bool step(Stardust& s, BattleCtx& ctx, BossPart& owner, std::int32_t index) {
  switch (s.stage) {
    case kGather: gather(s, ctx, owner, index); return true;
    case kFlash:
      if (++s.clock == 15) {
        ctx.push_command(cmd::Kind6{15, kStardustFlash});
        s.stage = kFall;
      }
      if (s.glow != 0) dust_effect(ctx, 11, {s.centre.x, s.centre.y, s.centre.z, s.glow});
      return true;
    case kFall: fall(s, ctx, owner); return true;
    case kBurstStage:
      // The frame on which the burst ends still answers true; the next step meets the default case
      // and ends the stardust.
      if (!s.burst || !step_burst(*s.burst, ctx, owner)) s.stage = kOver;
      return true;
    default: return false;
  }
}

bool step_bolt(StardustBolt& bolt, BattleCtx& ctx, BossPart& owner) {
  // 1. The start keeps to its mote while the stardust is still where it was.
  if (bolt.follow != 0) {
    const Stardust* s = nullptr;
    // The index is just a slot number, and the slot may be empty or hold something else by now, so
    // range, type, variant and record are checked before the mote is read.
    if (bolt.stardust >= 0 && static_cast<std::size_t>(bolt.stardust) < owner.pool.size()) {
      const PoolObject& o = std::as_const(owner.pool).at(static_cast<std::size_t>(bolt.stardust));
      const auto* small = o.state ? dynamic_cast<const SmallObject*>(o.state.get()) : nullptr;
      if (small != nullptr && small->variant == kStardustType && small->record) {
        s = dynamic_cast<const Stardust*>(small->record.get());
      }
    }
    if (s != nullptr && bolt.mote < kMotes) {
      bolt.start = s->motes[bolt.mote].position;
    } else {
      // Once lost, the stardust is not looked for again, and the start stays at the last place it
      // had.
      bolt.follow = 0;
    }
  }
  // 2, 3.
  const ps2f::Vec4 a = ctx.image(bolt.start), e = ctx.image(bolt.end);
  const ps2f::Vec4 d{ps2f::div(ps2f::sub(e.x, a.x), bits(8.0f)), ps2f::div(ps2f::sub(e.y, a.y), bits(8.0f)),
                     ps2f::div(ps2f::sub(e.z, a.z), bits(8.0f)), 0};
  for (std::uint32_t k = 0; k < kBoltPoints; ++k) {
    const std::uint32_t kk = ps2f::from_i32(static_cast<std::int32_t>(k));
    const std::uint32_t off = dust_scaled(dust_draw(ctx), 200.0);
    const std::uint32_t turn = dust_scaled(dust_draw(ctx), dust_pi());
    // (0, off, 0) turned about x: only the rotation's second row meets it.
    const ps2f::SinCos sc = ps2f::sin_cos(turn);
    // The jitter lies across x and is up to 200 long: an off of 100 with a turn of pi/2 gives y 0
    // and z -100.
    const ps2f::Vec4 jitter{0, ps2f::mul(off, sc.cos), ps2f::neg(ps2f::mul(off, sc.sin)), ps2f::kOne};
    const ps2f::Vec4 on{ps2f::add(a.x, ps2f::mul(kk, d.x)), ps2f::add(a.y, ps2f::mul(kk, d.y)),
                        ps2f::add(a.z, ps2f::mul(kk, d.z)), ps2f::kOne};
    bolt.points[k] = boss_detail::add_xyz(on, jitter);
  }
  // Both ends are pinned after the loop, so the jitter cannot detach the bolt. Their draws are
  // still made, two per point, and skipping them would shift later random numbers.
  bolt.points.front() = bolt.start;
  bolt.points.back() = bolt.end;
  // 4. The polyline drawn so far.
  std::array<std::uint8_t, 48> placement{};
  // The bolt grows by a point a frame: shown 0 draws one point, shown 3 draws four. The cap keeps
  // count within the array once shown has reached kBoltPoints.
  const std::uint32_t effect = 12, count = std::min<std::uint32_t>(bolt.shown, kBoltPoints - 1) + 1;
  std::memcpy(placement.data(), &effect, 4);
  std::memcpy(placement.data() + 4, &count, 4);
  std::memcpy(placement.data() + 8, &bolt.width, 4);
  std::memcpy(placement.data() + 12, &bolt.shown, 4);
  std::array<std::uint8_t, 8> extra{};
  cmd::EffectStart start = effect_start(11, placement, extra, 8);
  for (std::uint32_t k = 0; k < count; ++k) append_dust_vec(start.owned, bolt.points[k]);
  ctx.push_command(std::move(start));
  // 5.
  if (bolt.shown < kBoltPoints) {
    ++bolt.shown;
  } else if (bolt.hold > 0) {
    --bolt.hold;
  } else {
    // The width shrinks only after growth and hold are over. A width of 1 then lasts about thirty
    // frames, and a width of exactly zero still counts as alive.
    bolt.width = ps2f::sub(bolt.width, kBoltFade);
  }
  return !ps2f::lt(bolt.width, 0);
}

}  // namespace tovel::battle::ulvareth::stardust
