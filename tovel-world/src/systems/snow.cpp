/*
 * Fills a SnowState with snowflakes or embers scattered around a centre, moves them, and turns
 * each into an EffectDraw. snow_build chooses the kind once and places the particles;
 * snow_step_all moves them, keeps them in a box round the viewer and rebuilds the requests in
 * particle order. snow_update decides from the frame kind and the weather whether to step, then
 * pushes a draw command per particle, carrying the particle's index. Coordinates are 32-bit float
 * words handled through ps2f, so a plain == compares bits. bird_query stands apart and only fills
 * a model item.
 */
#include "tovel/world/systems/snow.h"

#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/systems/rain.h"
#include "float_words.h"

namespace tovel::systems {
namespace {

bool snowing(const SnowState& s) {
  const std::uint32_t w = field_weather(s.field_type, s.selector);
  return w == 4 || w == 5;
}

void ask_for_flakes(const SnowState& s, FrameContext& frame) {
  for (std::size_t i = 0; i < s.particles.size(); ++i) push_draw(frame, 11, 9, 0, i);
}

constexpr std::string_view kEmberEffect = "EFF_sfa8fir1";

// Where particles are placed: around the centre, on the ground the source gives (0 with
// none).
struct SnowPlace {
  ps2f::Vec4 centre;
  const GroundSource* ground = nullptr;
  std::uint32_t height(std::uint32_t x, std::uint32_t y) const { return ground ? ground->height(x, y) : 0; }
};

// A zero exponent counts as zero whatever the other bits hold, so negative zero is neither
// positive nor below zero here.
bool snow_positive(std::uint32_t v) { return (v & 0x80000000u) == 0 && ps2f::detail::exponent(v) != 0; }
bool snow_below_zero(std::uint32_t v) { return (v & 0x80000000u) != 0 && ps2f::detail::exponent(v) != 0; }
std::uint32_t snow_draw(Rng& rng, std::uint32_t n) { return ps2f::from_i32(static_cast<std::int32_t>(rng.next() % n)); }

// Each sideways speed is (draw - range / 2) / 10: range 50 gives -2.5 to 2.4, 200 gives -10.0 to
// 9.9, 15 gives -0.75 to 0.65. The vertical speed is left to the caller.
void new_drift(SnowParticle& p, Rng& rng) {
  const std::int32_t n = ps2f::to_i32(p.range);
  // The three ranges are fixed; one below 1 would divide by zero.
  if (n <= 0) fatal("a snow particle's drift range is below 1");
  const std::uint32_t half = ps2f::div(p.range, f32(2.0f));
  const auto m = static_cast<std::uint32_t>(n);
  p.velocity.x = ps2f::div(ps2f::sub(snow_draw(rng, m), half), f32(10.0f));
  p.velocity.y = ps2f::div(ps2f::sub(snow_draw(rng, m), half), f32(10.0f));
}

void place_around(SnowParticle& p, const SnowPlace& at, Rng& rng) {
  p.position.x = ps2f::add(at.centre.x, ps2f::sub(snow_draw(rng, 2600), f32(kSnowHalfBox)));
  p.position.y = ps2f::add(at.centre.y, ps2f::sub(snow_draw(rng, 2600), f32(kSnowHalfBox)));
  p.position.w = ps2f::kOne;
}

void place_snowflake(SnowParticle& p, const SnowPlace& at, Rng& rng) {
  place_around(p, at, rng);
  const std::uint32_t h = at.height(p.position.x, p.position.y);
  // Ground at or below zero does not lower the start: a height of 120 gives 920, one of -50 gives
  // 800.
  p.position.z = snow_positive(h) ? ps2f::add(f32(800.0f), h) : f32(800.0f);
  new_drift(p, rng);
  p.velocity.z = ps2f::mul(ps2f::mul(f32(-1.0f), ps2f::from_i32(static_cast<std::int32_t>(rng.next() % 5 + 1))), p.rise);
}

void place_ember(SnowParticle& p, const SnowPlace& at, Rng& rng) {
  place_around(p, at, rng);
  p.position.z = at.height(p.position.x, p.position.y);
  new_drift(p, rng);
  // Embers rise.
  p.velocity.z = ps2f::mul(ps2f::from_i32(static_cast<std::int32_t>(rng.next() % 3 + 2)), p.rise);
}

// Draws of 0 to 39 give speeds of -10 to -49. Callers set it after place_snowflake, which would
// otherwise overwrite it with its own fall speed.
std::uint32_t heavy_fall(Rng& rng) {
  return ps2f::sub(ps2f::neg(ps2f::from_i32(static_cast<std::int32_t>(rng.next() % 40))), f32(10.0f));
}

SnowParticle make_particle(std::int32_t kind, const SnowParams& params, const SnowPlace& at, Rng& rng) {
  SnowParticle p;
  p.kind = kind;
  p.range = kind == kLightSnow ? f32(50.0f) : kind == kHeavySnow ? f32(200.0f) : f32(15.0f);
  p.rise = kind == kLightSnow ? f32(2.0f) : kind == kHeavySnow ? f32(4.0f) : ps2f::kOne;
  if (kind == kEmber) {
    p.drift_timer = static_cast<std::int32_t>(rng.next() % 10 + 3);
    p.life = static_cast<std::int32_t>(rng.next() % 50 + 10);
    p.name = kEmberEffect;
    p.scale_x = p.scale_y = f32(0.5f);
    place_ember(p, at, rng);
    return p;
  }
  const std::uint32_t pick = rng.next() % 100;
  p.name = params.names[pick < 25 ? 0 : pick < 50 ? 1 : pick < 75 ? 2 : 3];
  place_snowflake(p, at, rng);
  // The build's flakes start anywhere up to 800 above the ground. The ground is added only
  // when it answers non-zero at (x, 0.0) for y -500.0, or at (x, 1.0) otherwise: the
  // console asked so, for a purpose not known.
  std::uint32_t z = ps2f::from_i32(static_cast<std::int32_t>(rng.next() % 800));
  const std::uint32_t probe_y = p.position.y == f32(-500.0f) ? 0u : ps2f::kOne;
  if (at.height(p.position.x, probe_y) != 0) z = ps2f::add(z, at.height(p.position.x, p.position.y));
  // Replaces the z from place_snowflake, so a new field of flakes is spread through the height
  // instead of starting together at the top.
  p.position.z = z;
  if (kind == kHeavySnow) p.velocity.z = heavy_fall(rng);
  return p;
}

ps2f::Vec4 to_view(const ps2f::Vec4& q, const ps2f::Vec4& centre) {
  return {ps2f::add(q.x, centre.x), ps2f::add(q.y, centre.y), q.z, ps2f::kOne};
}

// The particle kept within 1300 of the centre; the drawn position is where it shows.
void wrap_particle(SnowParticle& p, const AmbientContext& view) {
  ps2f::Vec4 q = wrap_into_box(p.position, view.viewer, view.box);
  const std::uint32_t half = f32(kSnowHalfBox), full = f32(2 * kSnowHalfBox);
  // Only x and y wrap. An offset of 1350 becomes -1250 and one of -1400 becomes 1200, while
  // exactly 1300 stays. The stored position changes only on a wrap; the drawn one is set on each
  // call.
  for (int lane = 0; lane < 2; ++lane) {
    bool moved = false;
    if (ps2f::lt(half, q[lane])) {
      q[lane] = ps2f::sub(q[lane], full);
      moved = true;
    } else if (ps2f::lt(q[lane], ps2f::neg(half))) {
      q[lane] = ps2f::add(q[lane], full);
      moved = true;
    }
    if (moved) p.position = to_view(q, view.viewer);
  }
  p.drawn = to_view(q, view.viewer);
}

// Moves first, then wraps, then replaces what is spent. A flake is spent once z falls below zero,
// whatever the ground height; an ember when its life runs out.
void step_particle(SnowParticle& p, const AmbientContext& view, Rng& rng) {
  for (int lane = 0; lane < 3; ++lane) p.position[lane] = ps2f::add(p.position[lane], p.velocity[lane]);
  p.position.w = ps2f::kOne;
  wrap_particle(p, view);
  const SnowPlace at{view.viewer, view.ground ? &*view.ground : nullptr};
  if (p.kind != kEmber) {
    if (!snow_below_zero(p.position.z)) return;
    place_snowflake(p, at, rng);
    if (p.kind == kHeavySnow) p.velocity.z = heavy_fall(rng);
    return;
  }
  p.life -= 1;
  p.drift_timer -= 1;
  // Both counters go down by one from a positive start, so the test for exactly zero is met. The
  // new drift lasts 3 to 12 steps.
  if (p.drift_timer == 0) {
    p.drift_timer = static_cast<std::int32_t>(rng.next() % 10 + 3);
    new_drift(p, rng);
  }
  if (p.life == 0) {
    place_ember(p, at, rng);
    // Wrapping again sets the drawn position to the rebirth place in this same step. The life that
    // follows is 20 to 79 steps, against 10 to 59 for the first one.
    wrap_particle(p, view);
    p.life = static_cast<std::int32_t>(rng.next() % 60 + 20);
  }
}

}  // namespace

std::string snow_group(const SnowGroups* groups, std::uint32_t field_type, std::uint32_t ground) {
  if (!groups || field_type > 10) return "field_eff";
  const std::string& entry = (ground == 2 ? groups->ground_two : groups->other)[field_type];
  return entry.empty() ? "field_eff" : entry;
}

SnowState snow_build(const SnowParams& params, const FieldValues& field, const SnowGroups* groups,
                     const GroundSource& ground, Rng& rng) {
  SnowState s;
  s.field_type = field.field_type;
  s.selector = field.weather;
  s.ground = field.ground;
  s.group = snow_group(groups, field.field_type, field.ground);
  std::int32_t kind = kEmber;
  std::uint32_t count = params.count;
  if (params.embers) {
    // Embers rise whatever the weather.
    s.modes = {2};
  } else {
    const std::uint32_t weather = field_weather(field.field_type, field.weather);
    kind = weather == 5 ? kHeavySnow : kLightSnow;
    count = weather == 5 ? params.heavy : weather == 4 ? params.light : 0;
  }
  const SnowPlace at{{field.values[0], field.values[1], 0, ps2f::kOne}, &ground};
  s.particles.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) s.particles.push_back(make_particle(kind, params, at, rng));
  s.requests.reserve(count);
  return s;
}

void snow_step_all(SnowState& s, std::uint8_t mode, const AmbientContext& view, Rng& rng) {
  s.requests.clear();
  const std::uint16_t length = mode == 3 ? 20 : mode == 2 ? 65526 : 0;
  for (SnowParticle& p : s.particles) {
    step_particle(p, view, rng);
    // Life is at least 1 here, since step_particle refills it at zero: 31 gives 0.31, 32 and above
    // give 1.0.
    if (p.kind == kEmber) p.scale_z = p.life < 32 ? ps2f::div(ps2f::from_i32(p.life), f32(100.0f)) : ps2f::kOne;
    EffectDraw e;
    e.flags = {p.shown, 1};
    e.group = s.group;
    e.name = p.name;
    e.position = p.drawn;
    e.scale_x = p.scale_x;
    e.scale_y = p.scale_y;
    e.scale_z = p.scale_z;
    e.length = length;
    s.requests.push_back(std::move(e));
  }
}

void snow_update(SnowState& s, std::uint8_t frame_kind, FrameContext& frame, const AmbientContext& view,
                 SnowStep& step) {
  if (!frame.rng) return;
  if (frame_kind == 0) {
    // snow_build writes mode 2 first for embers, which lets them step without snowy weather.
    const bool always = !s.modes.empty() && s.modes[0] == 2;
    if (!always && !snowing(s)) return;
    step.step(s, 3, view, *frame.rng);
    ask_for_flakes(s, frame);
  } else if (frame_kind == 1) {
    s.reserved = {};
    if (s.warmed != 0) return;
    // Marked before the weather test, so the one warm-up is spent even when it is not snowing. The
    // ten steps that follow end in a single set of draw commands.
    s.warmed = 1;
    if (!snowing(s)) return;
    for (int i = 0; i < 10; ++i) step.step(s, 0, view, *frame.rng);
    ask_for_flakes(s, frame);
  }
}

std::optional<DrawEntry> bird_query(const BirdState& s) {
  if (!s.model) return std::nullopt;
  ModelItem item;
  item.layer = 10;
  item.file = s.model;
  // The span points into the state's own list, so the state must outlive the item and keep its
  // nodes in place.
  item.objects = std::span<const std::uint32_t>(s.nodes);
  item.matrix = s.placement;
  return item;
}

}  // namespace tovel::systems
