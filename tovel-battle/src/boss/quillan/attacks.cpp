// Quillan's wave, its three images with their bursts, the barrage's projectiles and the
// curve they fly on, and the system kinds 19, 20 and 21 that run them.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

#include "boss/quillan/detail.h"
#include "tovel/battle/battle_world.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/state_hash.h"
#include "tovel/battle/param.h"
#include "tovel/battle/party.h"
#include "tovel/battle/tables.h"
#include "tovel/data/combat_tables.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"

namespace tovel::battle::quillan {

namespace {

using namespace detail;
// Floats are kept here as their 32-bit patterns, so sums and comparisons on them must go through
// ps2f; a plain + or < would work on the integers.
constexpr std::uint32_t kThree = bits(3.0f), kStand = bits(-4.0f), kDrop = bits(-100.0f), kRise = bits(2.0f);
constexpr std::uint32_t kCentreLift = bits(150.0f), kBurstNear = bits(70.0f), kSlowNear = bits(100.0f);
constexpr std::uint32_t kFlySlow = bits(100.0f), kFlyFast = bits(150.0f), kOffset = bits(500.0f);
constexpr std::uint32_t kTick = bits(0.6f), kGravity = bits(-9.8f), kGround = bits(5.0f);
constexpr std::uint32_t kBounce = bits(0.7f), kRebound = bits(-0.8f), kSlowest = bits(20.0f), kDeep = bits(-300.0f);
constexpr std::uint8_t kUnlistedSlot = 3;
constexpr std::size_t kImageRow = 10;

ps2f::Vec4 at_z_plus(ps2f::Vec4 p, std::uint32_t dz) {
  p.z = ps2f::add(p.z, dz);
  return p;
}

// Each lane of the three kept in (-pi, pi].
std::uint32_t wrapped(std::uint32_t a) { return normalize_angle(a); }

void shake_quillan(BossPart& quillan, BattleCtx& ctx, const ps2f::Vec4& amp) { quillan.shake(ctx, amp.x, amp.y, amp.z); }

// 2.3 to 2.4 of the wave's step: its flash and its burst.
void wave_objects(BossPart& part, QuillanState& state, std::uint16_t count, BattleCtx& ctx) {
  const ps2f::Vec4 here = me(ctx).pos;
  // The three moments (3, 30 and 40) are tested for equality, so a count that skipped one would
  // lose its objects or its hit.
  if (count == 3) {
    ctx.push_command(cmd::Kind6{30, static_cast<std::int32_t>(0x80ffffffu)});
    (void)part.pool.spawn_at(ctx, PoolBlueprint::of_type(0), here, part.aim_point);
    // barrage takes this flag, together with word_frames above 0, as the sign to count toward its
    // projectiles, so the wave leaves it cleared.
    state.first_frame = false;
  }
  if (count == 30) {
    const PoolBlueprint ring = blueprint(8, {192, bits(0.02f), kF1, kF1, kF1, kF1, bits(0.5f), bits(0.5f), bits(0.5f), bits(0.5f)});
    (void)part.pool.spawn_at(ctx, ring, here, {0, 0, 0, kF1});
    push_boss_effect(ctx, here, 2, 2);
  }
  if (count == 40) (void)boss::hit_party(part, ctx, std::nullopt, here, 4);
}

// The two rings of a burst differ in their angle and in the sign bit of x: the second passes
// negative zero, which equals zero in value but not in pattern.
void ring(BossPart& quillan, QuillanImage& image, std::uint32_t angle, bool second, BattleCtx& ctx) {
  const Combat& lists = ctx.combat_tables();
  const std::size_t set = static_cast<std::size_t>(image.set);
  // A set below 0 or past the end of the list falls back to model 191.
  const std::uint32_t model = image.set >= 0 && set < lists.quillan_ring_models.size()
                                  ? static_cast<std::uint32_t>(lists.quillan_ring_models[set])
                                  : 191u;
  const PoolBlueprint b = blueprint(8, {model, bits(0.04f), bits(1.5f), bits(1.5f), bits(1.5f), bits(1.5f), bits(0.5f),
                                        bits(0.5f), bits(0.5f), bits(0.5f)});
  // d times 2^-31 lies in [-1, 1), so the tilt stays within 0.2 of 0.785398, a quarter of pi. A d
  // of 2^30 gives 0.5 * 0.2 + 0.785398 = 0.885398.
  const std::int32_t d = draw(ctx);
  const float tilt = static_cast<float>(static_cast<double>(d) * 0x1p-31 * 0.2) + 0.785398f;
  (void)quillan.pool.spawn_at(ctx, b, image.centre, {second ? 0x80000000u : 0u, bits(tilt), angle, kF1});
}

// The flag set first keeps fly from steering or bursting again until step_image clears it after
// the last particle. This runs with the image's slot current, so the party hit comes from the
// image's place, while the rings go into Quillan's pool.
void burst(BossPart& quillan, QuillanImage& image, BattleCtx& ctx) {
  image.bursting = true;
  push_boss_effect(ctx, image.target_point, 2, 3);
  push_boss_effect(ctx, at_z_plus(image.target_point, bits(50.0f)), 2, 4);
  const std::uint32_t yaw = camera_yaw(ctx);
  // 0.628319 is a fifth of pi, or 36 degrees, and the second ring stands a quarter turn further:
  // with the camera at yaw 0 the rings lie at 36 and 126 degrees.
  const std::uint32_t first = normalize_angle(bits(std::bit_cast<float>(yaw) + 0.628319f));
  ring(quillan, image, first, false, ctx);
  ring(quillan, image, normalize_angle(ps2f::add(first, boss_detail::kHalfPi)), true, ctx);
  const ps2f::Vec4 here = me(ctx).pos;
  ctx.push_command(cmd::CueAtByte{here, 56, 72});
  ctx.push_command(cmd::CueAtByte{here, 66, 45});
  // count_shake already runs in this same step and shakes on each value from 40 down to 0, 41
  // times if the burst lasts that long: 20 times with this amplitude, then 21 times with the
  // smaller one it takes at 20.
  image.shake_left = 40;
  image.shake_amp = point(30.0f, 34.0f, 40.0f);
  (void)boss::hit_party(image.part, ctx, std::nullopt, here, 8);
  // This sets the particles' state to 1, so step_image runs their first fall in the same step.
  reset_burst(image.burst, ctx);
}

// Runs while the image's act is 0. Image 0 goes 500 above Quillan; images 1 and 2 go as high but
// also 500 to opposite sides, turned with the camera. The delays of 0, 30 and 60 let them set off
// one after another.
void place_image(const BossPart& quillan, QuillanImage& image, const ps2f::Vec4& quillan_at, BattleCtx& ctx) {
  const std::uint32_t g = normalize_angle(ps2f::add(camera_yaw(ctx), kPi));
  ps2f::Mat4 m = ps2f::Mat4::identity();
  ps2f::Vec4 offset = {0, 0, kOffset, kF1};
  ps2f::Vec4 rates;
  if (image.index == 0) {
    image.delay = 0;
    // Braces evaluate from left to right, so the draws land in x, y and z in that order. As
    // arguments of an ordinary call their order would be open.
    rates = {scaled(draw(ctx), 0.04f), scaled(draw(ctx), 0.1f), scaled(draw(ctx), 0.01f), 0};
  } else {
    // This turn by minus pi cancels the pi inside g, so the side offsets end up turned by the
    // camera's yaw itself.
    m = ps2f::Mat4::rotate_z(m, kNegPi);
    offset.x = image.index == 1 ? kOffset : ps2f::neg(kOffset);
    image.delay = image.index == 1 ? 30 : 60;
    const float a = image.index == 1 ? 0.01f : 0.03f, b = image.index == 1 ? 0.2f : 0.09f;
    rates = {scaled(draw(ctx), a), scaled(draw(ctx), b), scaled(draw(ctx), 0.3f), 0};
  }
  image.spin_rate = rates;
  m = ps2f::Mat4::rotate_z(m, g);
  // Measured from quillan_at and not from the image's own position, so placing an image again does
  // not add up.
  ps2f::Vec4 at = plus_xyz(quillan_at, ps2f::Mat4::apply(m, offset));
  at.w = kF1;
  me(ctx).pos = at;
  image.part.view.shake_x = image.part.view.shake_y = image.part.view.shake_z = bits(5.0f);
  image.centre = at_z_plus(at, kCentreLift);
  (void)quillan;
}

void fly(BossPart& quillan, QuillanImage& image, BattleCtx& ctx) {
  BossPart& part = image.part;
  // The delay is counted down before the tests. A delay of 30 reaches 1 on the 29th call, which
  // sends the cue, and the image starts to fly on the 30th. Image 0 begins at 0, so it flies at
  // once and sends no cue.
  if (image.delay > 0) image.delay -= 1;
  const ps2f::Vec4 p = me(ctx).pos;
  image.heading = heading(p, image.target_point);
  image.distance = ctx.distance_2d(p, image.target_point);
  if (image.delay == 1) ctx.push_command(cmd::CueAtByte{p, 61, 53});
  if (image.delay < 1 && !image.bursting) {
    part.rotation.x = wrapped(ps2f::add(part.rotation.x, image.spin_rate.x));
    part.rotation.z = wrapped(ps2f::add(part.rotation.z, image.spin_rate.z));
    image.centre = at_z_plus(p, kCentreLift);
    const std::uint32_t pitch = normalize_angle(libm::atan2f(me(ctx).center.z, image.distance));
    // Pitched first, then turned to its heading: a body's forward is its -y.
    ps2f::Mat4 m = ps2f::Mat4::rotate_y(ps2f::Mat4::identity(), pitch);
    m = ps2f::Mat4::rotate_z(m, image.heading);
    m = ps2f::Mat4::rotate_z(m, boss_detail::kNegHalfPi);
    // Beyond 100 the image flies at 150, and at 100 or nearer it flies at 100. The matrix turns
    // this speed from the x axis into the flight direction, and step_image calls move_part after
    // it in the same step.
    const std::uint32_t speed = ps2f::lt(kSlowNear, image.distance) ? kFlyFast : kFlySlow;
    part.act_vector = ps2f::Mat4::apply(m, {speed, 0, 0, kF1});
  }
  // The distance is the one taken at the top of this call, before the part moves. Exactly 70 does
  // not burst yet, and the delay is not part of the test.
  if (!image.bursting && ps2f::lt(image.distance, kBurstNear)) burst(quillan, image, ctx);
}

// Advances the particles by one tick of 0.6 and rebuilds the drawn list from nothing. Speeds
// change before distances, so a step already moves at its new speed: a vertical speed of 60
// becomes 60 - 9.8 * 0.6 = 54.12, and the height grows by about 32.47.
void fall(BurstSet& b, BattleCtx& ctx) {
  // The centre is taken once, on the first fall after reset_burst, so the particles do not follow
  // the image if it moves on.
  if (b.reset != 0) {
    b.reset = 0;
    b.centre = me(ctx).pos;
  }
  b.drawn.clear();
  for (std::size_t i = 0; i < BurstSet::kCount; ++i) {
    b.h_speed[i] = ps2f::add(b.h_speed[i], ps2f::mul(0, kTick));
    b.v_speed[i] = ps2f::add(b.v_speed[i], ps2f::mul(kGravity, kTick));
    b.h_distance[i] = ps2f::add(b.h_distance[i], ps2f::mul(b.h_speed[i], kTick));
    b.height[i] = ps2f::add(b.height[i], ps2f::mul(b.v_speed[i], kTick));
    b.spin[i].x = wrapped(ps2f::add(b.spin[i].x, b.jitter[i].x));
    b.spin[i].z = wrapped(ps2f::add(b.spin[i].z, b.jitter[i].z));
    ps2f::Mat4 m = ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), boss_detail::kNegHalfPi);
    m = ps2f::Mat4::rotate_z(m, b.azimuth[i]);
    ps2f::Vec4 at = plus_xyz(ps2f::Mat4::apply(m, {b.h_distance[i], 0, b.height[i], kF1}), b.centre);
    at.w = kF1;
    // The ground is asked for only within 5 of z = 0 and on the way down. Without the speed test,
    // a particle that has just bounced could be reversed again while it rises.
    if (ps2f::le(ps2f::abs(at.z), kGround) && ps2f::lt(b.v_speed[i], 0)) {
      const std::uint32_t ground = ctx.world->ground_height(at, 0x20000001u);
      if (ps2f::lt(ps2f::abs(at.z), ground)) {
        // The bounce lifts the drawn point to the ground, but height[i] keeps its own value and
        // the next step goes on from there. A vertical speed of -50 turns into 40, and a
        // horizontal one of 100 into 70.
        b.h_speed[i] = ps2f::mul(b.h_speed[i], kBounce);
        b.v_speed[i] = ps2f::mul(b.v_speed[i], kRebound);
        at.z = ground;
      }
    }
    // A bounce is the one thing here that lowers h_speed, so slow particles drop out after enough
    // of them: 45.9 falls to 32.1, then 22.5, then 15.7, which is under 20. A dropped particle is
    // still advanced on later steps but not listed.
    if (ps2f::lt(b.h_speed[i], kSlowest) || ps2f::lt(at.z, kDeep)) continue;
    b.drawn.push_back({at, i % 5, b.spin[i]});
  }
  // step_image tests for state 2 later in the same step, so the burst ends in the very step whose
  // list comes out empty.
  if (b.drawn.empty()) b.state = 2;
}

// The shake goes to Quillan's part, not to the image's. A count of 0 still shakes once and leaves
// -1, at which later calls return.
void count_shake(BossPart& quillan, QuillanImage& image, BattleCtx& ctx) {
  if (image.shake_left == 20) image.shake_amp = point(10.0f, 8.0f, 7.0f);
  if (image.shake_left < 0) return;
  image.shake_left -= 1;
  shake_quillan(quillan, ctx, image.shake_amp);
}

// An image waits with hold 1, both when new and after its burst. launch_images clears the hold;
// the step that finds act 0 places the image and sets act 7, the following steps fly it, and the
// end of the burst puts back act 0 and hold 1 for the next launch.
void step_image(QuillanImage& image, BossPart& quillan, const ps2f::Vec4& quillan_at, BattleCtx& ctx) {
  BossPart& part = image.part;
  // 1.
  if (part.hold != 0) return;
  // 2.
  frame::aim(part, ctx);
  if (part.stun != 0) {
    part.speed = 0;
    // The count goes up before the test, so the stun is cleared on its 60th step.
    if (++image.stagger >= 60) {
      image.stagger = 0;
      part.stun = 0;
    }
  }
  // 3.
  if (part.act == 0) {
    if (image.activate != 0) {
      image.scale = kF1;
      image.shown = true;
      me(ctx).pos = quillan_at;
      ps2f::Vec4 turn = quillan.rotation;
      turn.z = ps2f::sub(turn.z, kPi);
      me(ctx).center = ctx.image(turn);
      // Act 7 is set inside the branch for act 0, so fly does not run before the next step.
      part.set_act(ctx, 7, 0, true);
      part.shown = 1;
    }
    place_image(quillan, image, quillan_at, ctx);
  } else if (part.act == 7) {
    // 4.
    fly(quillan, image, ctx);
  }
  // 5. to 7.
  if (image.burst.state == 1) fall(image.burst, ctx);
  if (image.bursting) count_shake(quillan, image, ctx);
  // This has to follow fall, which sets the 2. The move and the view update below still run for
  // this step; from the next one on, the image returns at the hold test.
  if (image.burst.state == 2) {
    image.burst.state = 0;
    image.burst.drawn.clear();
    part.set_act(ctx, 0, 0, true);
    image.bursting = false;
    image.done = true;
    part.act = 0;
    part.hold = 1;
  }
  // 8.
  (void)part.report_state(ctx, static_cast<std::uint16_t>(ctx.settings.report_word));
  frame::move_part(part, ctx);
  if (part.shown != 0) {
    part.motion_ended = part.motion.step() ? 1 : 0;
    (void)part.update_view(ctx);
  }
}

// Kind 20's preparation: each image's entry, and the points of every burst of a set.
void images_prepare(BossSystem& system, Boss& body, BattleCtx& /*ctx*/) {
  // A system without images is passed over here, whereas images_step treats the same case as
  // fatal.
  const auto* images = dynamic_cast<const QuillanImages*>(system.owned.get());
  if (images == nullptr) return;
  for (const QuillanImage& image : images->images) {
    const BossPart& p = image.part;
    // Each image gets an entry, even a hidden one, so the entries follow the images' order. A set
    // of -1 is entered as 0, but the range test below leaves its points out.
    const auto set = static_cast<std::uint8_t>(std::clamp(image.set, 0, 2));
    const std::uint8_t shown = p.hold == 0 && p.shown != 0 && image.shown ? 1 : 0;
    body.image_entries.push_back({p.motion, image.slot, set, p.rotation, p.fade, shown});
    if (image.set < 0 || image.set >= 3) continue;
    for (const BurstSet::Drawn& d : image.burst.drawn) {
      // Each set has five shapes of its own: shape 3 of set 2 becomes 3 + 5 * 2 = 13.
      body.image_points.push_back({d.position, d.shape + 5 * static_cast<std::uint64_t>(image.set), d.spin});
    }
  }
}

// Kind 20.
void images_step(BossSystem& system, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx) {
  auto* images = dynamic_cast<QuillanImages*>(system.owned.get());
  if (images == nullptr) tovel::fatal("Quillan's def has its images");
  step_images(images->images, phase, part, others, ctx);
}

// Kind 21, phase 0: the projectiles in Quillan's pool, with its state at hand.
void pass_step(BossSystem& /*system*/, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx) {
  if (phase != 0) return;
  // The projectiles lie in the pool, but the timer that ends the barrage is in the state of the
  // kind 19 system, so that state is looked up first. The search stops at the first system of that
  // kind.
  QuillanState* state = nullptr;
  for (auto& [id, s] : others) {
    if (s.kind != 19) continue;
    state = dynamic_cast<QuillanState*>(s.owned.get());
    break;
  }
  if (state == nullptr) tovel::fatal("Quillan's def has its own");
  part.pool.step_each(0, false, [&](PoolState& held, std::size_t i) {
    // The pool holds other objects too. Those that are not of type 9 with a Projectile state
    // return true untouched. For a projectile, byte 1 is the kind and word 1 the lead, as
    // spawn_projectiles wrote them.
    const PoolBlueprint& b = part.pool.at(i).blueprint;
    auto* shot = dynamic_cast<Projectile*>(&held);
    if (b.type() != 9 || shot == nullptr) return true;
    return step_projectile(*shot, b.bytes[1], static_cast<std::int32_t>(b.blueprint_word(1)), part, *state, ctx);
  });
}

}  // namespace

// In these three tables the first entry is the preparation and the second the step; the images
// alone have a preparation.
const BossSystemOps kOps{nullptr, boss::step_own<QuillanState, step>, nullptr};
const BossSystemOps kImageOps{images_prepare, images_step, nullptr};
const BossSystemOps kPassOps{nullptr, pass_step, nullptr};

void hash_value(StateHash& h, const BurstSet::Drawn& w) { h.add(w.position, w.shape, w.spin); }

// A new field that steers the particles has to be added here too, or two states that differ in it
// would hash alike.
void hash_value(StateHash& h, const BurstSet& w) {
  h.add(w.state, w.reset, w.h_speed, w.v_speed, w.h_distance, w.height, w.elevation, w.azimuth, w.radius, w.jitter,
        w.spin, w.spare, w.centre, w.drawn);
}

void hash_value(StateHash& h, const QuillanImage& w) {
  h.add(w.part, w.burst, w.slot, w.centre, w.spin_rate, w.shake_amp, w.target_point, w.index, w.activate, w.distance,
        w.heading, w.scale, w.delay, w.set, w.shake_left, w.stagger, w.shown, w.bursting, w.done);
}

void QuillanImages::hash(StateHash& h) const { h.add(images); }

// A state of another type gives a null cast and so counts as different.
bool QuillanImages::same(const SystemState& other) const {
  const auto* o = dynamic_cast<const QuillanImages*>(&other);
  return o != nullptr && o->images == images;
}

bool Projectile::same(const PoolState& other) const {
  const auto* o = dynamic_cast<const Projectile*>(&other);
  return o != nullptr && o->mover == mover && o->control == control && o->count == count;
}

// Appends 17 words for a shot. The control points are not among them, though same does compare
// them.
void Projectile::append_words(std::vector<std::uint32_t>& out) const {
  const auto vec = [&](const ps2f::Vec4& v) { out.insert(out.end(), {v.x, v.y, v.z, v.w}); };
  out.push_back(static_cast<std::uint32_t>(mover.state));
  vec(mover.orientation);
  out.insert(out.end(), {mover.t, mover.alpha});
  vec(mover.scale);
  vec(mover.point);
  // The two flags share one word, lead in the low byte and arrived in the next: both at 1 give
  // 0x101.
  out.push_back(std::uint32_t{mover.lead} | std::uint32_t{mover.arrived} << 8);
  out.push_back(static_cast<std::uint32_t>(count));
}

BezierMover BezierMover::make(const ps2f::Vec4& start) {
  BezierMover m;
  m.point = start;
  return m;
}

// The cubic Bezier weights at t: at 0.5 they are 0.125, 0.375, 0.375 and 0.125, and at 0 the point
// is control[0] itself. Float results depend on grouping, so regrouping the products or sums could
// change the last bits of the path.
void BezierMover::eval(const std::array<ps2f::Vec4, 4>& control) {
  const std::uint32_t s = ps2f::sub(ps2f::kOne, t);
  const std::uint32_t c0 = ps2f::mul(s, ps2f::mul(s, s));
  const std::uint32_t c1 = ps2f::mul(t, ps2f::mul(ps2f::mul(kThree, s), s));
  const std::uint32_t c2 = ps2f::mul(t, ps2f::mul(ps2f::mul(kThree, s), t));
  const std::uint32_t c3 = ps2f::mul(t, ps2f::mul(t, t));
  const auto lane = [&](std::uint32_t p0, std::uint32_t p1, std::uint32_t p2, std::uint32_t p3) {
    return ps2f::add(ps2f::add(ps2f::add(ps2f::mul(p0, c0), ps2f::mul(p1, c1)), ps2f::mul(p2, c2)), ps2f::mul(p3, c3));
  };
  point = {lane(control[0].x, control[1].x, control[2].x, control[3].x),
           lane(control[0].y, control[1].y, control[2].y, control[3].y),
           lane(control[0].z, control[1].z, control[2].z, control[3].z), ps2f::kOne};
}

// State 1 brings Quillan down, state 2 runs the wave, and any other state returns at once. The
// step that lands also returns, so the wave's hits and its count begin on the next one.
void wave_step(BossPart& part, QuillanState& state, Motion& wave, BattleCtx& ctx) {
  Chara& self = me(ctx);
  switch (state.wave_state) {
    case 1:
      if (ps2f::lt(kStand, self.pos.z)) {
        if (state.spin_frames != 0) part.act_vector.z = kDrop;
        return;
      }
      part.act_vector.z = 0;
      self.pos.z = kStand;
      state.wave_state = 2;
      wave.set("ANM_xx11wave", ctx.anim_lookup);
      state.shake = point(15.0f, 15.0f, 15.0f);
      state.wave_skill = 4;
      return;
    case 2: break;
    default: return;
  }
  // 1.
  if (state.wave_skill && ctx.tables != nullptr) {
    const std::uint32_t range = attack_from_skill(ctx, static_cast<std::uint64_t>(*state.wave_skill)).range();
    const std::int32_t radius = ps2f::to_i32(range);
    for (const std::optional<Slot>& m : ctx.party->members) {
      if (!present_listed(ctx, m)) continue;
      const std::uint32_t d = ctx.distance_2d(self.pos, ctx.scene->at(*m).pos);
      // This runs on each step of the wave for each present member, and a member exactly on the
      // radius counts as inside it.
      if (ps2f::le(d, ps2f::from_i32(radius))) ctx.inflict(*m, 5, 0xffff);
    }
  }
  // 2.
  const std::uint16_t count = static_cast<std::uint16_t>(boss::count_up(part) + 1);
  if (count <= 50) part.shake(ctx, state.shake.x, state.shake.y, state.shake.z);
  // 3. to 5.
  wave_objects(part, state, count, ctx);
  // 6.
  if (ps2f::le(ps2f::abs(self.pos.z), ps2f::abs(state.hover_z))) self.pos.z = ps2f::add(self.pos.z, kRise);
  // 7.
  const bool ended = wave.step();
  ctx.push_command(cmd::Kind1{});
  // 8.
  if (!ended) return;
  // The rise above adds 2 a step while |z| is at most |hover_z|, so it can overshoot: with hover_z
  // at 120 it still goes from 120 to 122 before it stops. This line sets the exact height.
  self.pos.z = state.hover_z;
  boss::set_stage(part, 3);
  state.shake = point(5.0f, 5.0f, 5.0f);
  if (part.withdrawn != 0) rejoin(part, state, ctx);
  else ctx.push_command(cmd::Kind8{0});
  if (state.mode == 0) part.set_act(ctx, 0, 0, true);
  else part.set_act(ctx, 12, 3, true);
}

QuillanImage new_image(BattleCtx& ctx, std::int32_t index) {
  // Without tables, or with ten rows or fewer, the image is built from an empty row, so it still
  // gets a slot in the scene.
  const bool has_row = ctx.tables != nullptr && ctx.tables->bosses.size() > kImageRow;
  Chara foe = Chara::new_foe(has_row ? ctx.tables->bosses[kImageRow] : FoeRow{});
  foe.state = 0;
  QuillanImage image;
  image.slot = ctx.scene->push(std::move(foe), kUnlistedSlot);
  image.part.motion.set("ANM_ex21mon1", ctx.anim_lookup);
  image.part.hold = 1;
  image.part.view.camera_state = kNoCamera;
  image.burst.spin.fill({0, 0, 0, kF1});
  image.burst.spare.fill({0, 0, 0, kF1});
  image.index = index;
  // A starting value only: launch_images gives all the images the one set held in the state.
  image.set = index;
  image.scale = kF1;
  image.shake_amp = point(20.0f, 16.0f, 14.0f);
  return image;
}

// Sends the images off with the same set and the same target. With a negative set they keep the
// clips they have but still take the number, so ring falls back to its default model and
// images_prepare skips their points.
void launch_images(std::vector<QuillanImage>& images, const QuillanState& state, const ps2f::Vec4& target,
                   BattleCtx& ctx) {
  const Combat& lists = ctx.combat_tables();
  for (QuillanImage& image : images) {
    image.done = false;
    const auto set = static_cast<std::size_t>(state.image_set);
    if (state.image_set >= 0 && set < lists.quillan_monster_anims.size()) {
      const combat_types::OptClips15& clips = lists.quillan_monster_anims[set];
      if (clips[0]) image.part.motion.set(*clips[0], ctx.anim_lookup);
      // The assign wipes the previous set's names, so an act for which this set has no clip ends
      // up empty, not left over.
      image.part.act_table.assign(clips.size(), std::nullopt);
      for (std::size_t i = 0; i < clips.size(); ++i) {
        if (clips[i]) image.part.act_table[i] = std::string(*clips[i]);
      }
    }
    image.set = state.image_set;
    image.target_point = target;
  }
  for (QuillanImage& image : images) {
    image.part.hold = 0;
    image.activate = 1;
  }
}

void step_images(std::vector<QuillanImage>& images, std::uint8_t phase, BossPart& quillan, BossSystems& /*others*/,
                 BattleCtx& ctx) {
  if (phase != 2) return;
  const Slot saved = ctx.current;
  // Read before the current slot changes: after that, me(ctx) is the image, and the images would
  // no longer be placed around Quillan.
  const ps2f::Vec4 quillan_at = me(ctx).pos;
  for (QuillanImage& image : images) {
    if (image.slot >= ctx.scene->slot_count()) tovel::fatal("an image's slot is outside the scene");
    ctx.current = image.slot;
    step_image(image, quillan, quillan_at, ctx);
    // Put back after each image, so the code that follows the loop sees the caller's slot again.
    ctx.current = saved;
  }
}

// The random numbers are taken in a fixed order: all the radii, then all the jitters, then two for
// each particle, the first of them dropped. Merging the loops would hand the same numbers to other
// fields.
void reset_burst(BurstSet& b, BattleCtx& ctx) {
  b.state = 1;
  b.reset = 1;
  b.drawn.clear();
  for (std::size_t i = 0; i < BurstSet::kCount; ++i) {
    // The remainder runs from -5 to 5, so the radius is 30 to 130 in steps of ten.
    b.radius[i] = ps2f::add(ps2f::from_i32(signed_remainder(draw(ctx), 6) * 10), bits(80.0f));
  }
  for (std::size_t i = 0; i < BurstSet::kCount; ++i) {
    b.jitter[i] = {scaled(draw(ctx), 0.4f), scaled(draw(ctx), 0.6f), scaled(draw(ctx), 0.5f), 0};
  }
  const float elevation = static_cast<float>((3.14159265358979323846 * 55.0) / 180.0);
  for (std::size_t i = 0; i < BurstSet::kCount; ++i) {
    // The condition source is asked once a particle and its answer dropped.
    (void)ctx.random().next_u32();
    b.elevation[i] = bits(elevation);
    b.azimuth[i] = scaled(draw(ctx), 3.14f);
    // The radius serves as the launch speed at 55 degrees: 80 gives about 45.9 along the ground
    // and 65.5 upward. The smallest, 30, gives 17.2 along the ground, already under fall's limit
    // of 20, so such a particle is never drawn.
    const double r = static_cast<double>(std::bit_cast<float>(b.radius[i]));
    b.h_speed[i] = bits(static_cast<float>(r * std::cos(static_cast<double>(elevation))));
    b.v_speed[i] = bits(static_cast<float>(r * std::sin(static_cast<double>(elevation))));
  }
  b.h_distance.fill(0);
  b.height.fill(0);
}

bool step_projectile(Projectile& shot, std::uint8_t kind, std::int32_t lead, BossPart& quillan, QuillanState& state,
                     BattleCtx& ctx) {
  BezierMover& m = shot.mover;
  const auto cue = [&](std::int32_t id, std::uint8_t volume, const ps2f::Vec4& at) {
    ctx.push_command(cmd::CueAtByte{at, id, volume});
  };
  // 1.
  if (m.t == 0) {
    cue(57, 60, shot.control[0]);
    if (kind == 0 && lead != 0) cue(61, 65, shot.control[0]);
  }
  // 2.
  if (m.arrived == 0) {
    // The old point is kept so that the heading can be taken from it to the new one, which makes
    // the shot face along its path.
    const ps2f::Vec4 before = m.point;
    m.eval(shot.control);
    m.point = ctx.image(m.point);
    m.orientation = {0, 0, heading(ctx.image(before), m.point), 0};
    m.state = 1;
    // Arrival comes a little before t = 1, so the last point lies just short of the target. Kind 1
    // adds 0.015 a step and arrives at 0.99 on its 67th step; kind 2 adds 0.013 and arrives at
    // 0.988 on its 77th.
    if (ps2f::lt(bits(0.984f), m.t)) {
      m.state = 2;
      m.arrived = 1;
      if (lead != 0) {
        if (kind == 2) cue(35, 60, m.point);
        if (kind == 0) {
          cue(35, 60, m.point);
          cue(66, 60, m.point);
          cue(66, 50, m.point);
          cue(35, 52, m.point);
        }
        if (kind == 1) {
          (void)quillan.pool.spawn_at(ctx, PoolBlueprint::of_type(0), m.point, {0, 0, 0, kF1});
          cue(35, 53, m.point);
          cue(68, 60, m.point);
        }
      }
    }
  } else {
    // 3.
    constexpr std::uint32_t kCap = bits(100.0f);
    const auto grow = [&](std::uint32_t by) {
      for (std::uint32_t* s : {&m.scale.x, &m.scale.y, &m.scale.z}) {
        *s = ps2f::add(*s, by);
        if (ps2f::lt(kCap, *s)) *s = kCap;
      }
    };
    if (kind == 0) {
      m.alpha = ps2f::sub(m.alpha, bits(0.02f));
      grow(kF1);
    } else if (kind == 2) {
      m.alpha = ps2f::sub(m.alpha, bits(0.013f));
      grow(bits(0.8f));
      shot.count += 1;
    } else {
      shot.count += 1;
    }
  }
  // 4.
  if (kind == 0) {
    // Past 0.35, kind 0 speeds up from 0.02 to 0.025 a step: from 0.34 it goes to 0.36 and, in the
    // same step, on to 0.365.
    m.t = ps2f::add(m.t, bits(0.02f));
    if (ps2f::lt(bits(0.35f), m.t)) m.t = ps2f::add(m.t, bits(0.005f));
  } else {
    m.t = ps2f::add(m.t, kind == 1 ? bits(0.015f) : bits(0.013f));
  }
  // 5.
  const bool ends = kind == 0 ? ps2f::lt(m.alpha, 0) : shot.count >= 21;
  // 6. The lead's arrival ends the barrage: a blow, then 60 frames on Quillan stands again.
  bool finished = true;
  // spawn_projectiles sets this flag for the first of its three shots, so one shot alone deals the
  // blow and closes the barrage.
  if (m.arrived != 0 && m.lead != 0) {
    finished = false;
    if (state.word_timer == 0) {
      const Slot saved = ctx.current;
      // The blow has to come from the boss's slot, whichever slot is current during this pass. The
      // old one is put back right after it.
      if (ctx.boss_slot) ctx.current = *ctx.boss_slot;
      ps2f::Vec4 at = me(ctx).pos;
      (void)boss::hit_party(quillan, ctx, std::nullopt, at, static_cast<std::uint64_t>(5 + kind));
      ctx.current = saved;
      state.word_timer = 1;
      quillan.shake(ctx, state.shake.x, state.shake.y, state.shake.z);
    } else if (++state.word_timer >= 60) {
      ctx.push_command(cmd::Kind11{});
      // Releases Quillan from act 4, in which barrage left it after spawning the shots; busy_off
      // answers the busy_on of the barrage's first frame.
      quillan.set_act(ctx, 0, 1, true);
      busy_off(quillan);
      if (fight_runs(quillan)) quillan.set_view_mode(ctx, 6);
      finished = true;
    }
  }
  // The lead stays until the barrage's end has run, faded out or not, so that Quillan
  // is never left holding act 4.
  return !(ends && finished);
}

}  // namespace tovel::battle::quillan
