/*
 * Builds rings of coloured quads, frame by frame, and queues them as draw commands. A ring is
 * copied from a template and reset; then each frame a variant step moves its state, place opens
 * it, build works out the corners, emit hands them over and close ends it. The state runs from 0
 * on the first frame through 1 to 2, which closes the ring at its next step. orbit goes through
 * the whole chain in one call, while pulse only updates the values and places the ring, leaving
 * build and emit to its caller. Floats are raw bit patterns throughout, worked on through ps2f.
 */
#include "tovel/battle/prim.h"

#include <algorithm>
#include <cstdlib>

#include "tovel/battle/geometry.h"
#include "tovel/battle/scene.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle {
namespace {

constexpr std::uint32_t kTwoPi = 0x40C90FDBu;
constexpr std::uint32_t kHalfPi = 0x3FC90FDBu;
constexpr std::uint32_t kTwo = 0x40000000u;
constexpr std::uint32_t kInv255 = 0x3B808081u;
constexpr std::uint32_t k255 = 0x437F0000u;
constexpr std::uint32_t kRandomScale = 0x30000000u;  // 2^-31
constexpr std::array<std::uint32_t, 4> kLimits{0, 0, 0x447A0000u, 0x49742400u};

// The clamp comes before the narrowing cast, so 300 becomes 255 and -3 becomes 0 instead of
// wrapping.
std::uint8_t byte_of(std::uint32_t f) { return static_cast<std::uint8_t>(std::clamp(ps2f::to_i32(f), 0, 255)); }

std::uint32_t unit(std::uint32_t colour, int shift) {
  return ps2f::mul(ps2f::from_i32(static_cast<std::int32_t>((colour >> shift) & 0xFFu)), kInv255);
}

std::uint32_t draw(TrailCallbacks& cb) {
  // The top bit is masked off so that the integer is never negative, which puts the result between
  // 0 and 1: 0x40000000 gives 0.5.
  return ps2f::mul(ps2f::from_i32(static_cast<std::int32_t>(cb.random() & 0x7FFFFFFFu)), kRandomScale);
}

void reset_values(Prim& p) {
  // The angle between neighbouring quads; eight segments give an eighth of a turn. Without
  // segments the division is skipped.
  p.step = p.base.segments > 0 ? ps2f::div(kTwoPi, ps2f::from_i32(p.base.segments)) : 0;
  p.scale_a = p.scale_b = p.alpha = ps2f::kOne;
  p.tilt = 0;
  p.limits = kLimits;
  p.rgb = p.base.inner_colour & 0xFFFFFFu;
}

// The first frame, the close and the drawn flag, as every variant keeps them. False when
// the object closed this frame.
bool enter_state(Prim& p, std::vector<PrimCommand>& out) {
  if (p.state == 2) {
    // Clearing active marks the ring as finished; the close command goes out only if the ring is
    // still open.
    p.active = 0;
    Prim::close(p, out);
    return false;
  }
  if (p.state == 0) {
    p.state = 1;
    // The seed replaces the zero phase left by restart, so rings sharing a template can start at
    // different points of the cycle.
    p.phase = p.phase_seed;
    p.phase2 = 0;
  }
  return true;
}

}  // namespace

Prim Prim::make(const PrimTemplate& t, std::optional<Slot> anchor, std::uint64_t owner_word) {
  Prim p;
  p.anchor = anchor;
  p.owner_word = owner_word;
  p.base = t;
  // Must come before restart, which paints the quads that exist at that time. A negative segment
  // count gives none.
  p.quads.resize(t.segments > 0 ? static_cast<std::size_t>(t.segments) : 0);
  restart(p);
  return p;
}

// Brings back sizes, colours and phases from the template but leaves state, position and angles as
// they are.
void Prim::restart(Prim& p) {
  p.radius = p.base.radius;
  p.length = p.base.length;
  p.width = p.base.width;
  p.spread = p.base.spread;
  p.jitter_length = p.jitter_tilt = 0;
  reset_values(p);
  paint_corners(p, p.base.inner_colour, p.base.outer_colour);
  p.phase = p.phase2 = 0;
}

void Prim::build(Prim& p, TrailCallbacks& cb) {
  std::uint32_t yaw = p.angle_y, pitch = p.angle_z;
  const bool facing = (p.base.flags & 1) != 0;
  if (facing) {
    const ps2f::Vec4 view = cb.view_angles();
    yaw = normalize_angle(ps2f::neg(view.x));
    pitch = normalize_angle(ps2f::add(kHalfPi, view.z));
  }
  const ps2f::Mat4 frame =
      ps2f::Mat4::rotate_z(ps2f::Mat4::rotate_y(ps2f::Mat4::rotate_x(ps2f::Mat4::identity(), p.angle_x), yaw), pitch);
  // Without flag 4 the quads keep their old corners; the view angles have been asked for by then
  // if flag 1 is set.
  if ((p.base.flags & 4) == 0) return;
  const std::uint32_t w = ps2f::mul(ps2f::div(p.width, kTwo), p.scale_a);
  const std::uint32_t r = ps2f::mul(p.radius, p.scale_a);
  std::uint32_t len = ps2f::mul(p.scale_a, ps2f::mul(p.length, p.scale_b));
  ps2f::Mat4 tilt = ps2f::Mat4::rotate_y(ps2f::Mat4::identity(), p.tilt);
  for (std::size_t i = 0; i < p.quads.size(); ++i) {
    // Each quad gets its own extra length, from none up to the jitter's share: length 80 with a
    // jitter of 0.1 gives 80 to 88 before scaling.
    if (p.jitter_length != 0) {
      const std::uint32_t extra = ps2f::mul(draw(cb), ps2f::mul(p.length, p.jitter_length));
      len = ps2f::mul(ps2f::mul(ps2f::add(p.length, extra), p.scale_b), p.scale_a);
    }
    // Drawn after the length, and drawn even when tilt is zero and the extra comes to nothing, as
    // in orbit.
    if (p.jitter_tilt != 0) {
      const std::uint32_t extra = ps2f::mul(draw(cb), ps2f::mul(p.tilt, p.jitter_tilt));
      tilt = ps2f::Mat4::rotate_y(ps2f::Mat4::identity(), ps2f::add(p.tilt, extra));
    }
    const std::uint32_t angle = normalize_angle(ps2f::mul(ps2f::from_i32(static_cast<std::int32_t>(i)), p.step));
    const ps2f::Mat4 q = ps2f::Mat4::rotate_x(frame, angle);
    const std::uint32_t outer = ps2f::add(r, len);
    const std::uint32_t ow = ps2f::mul(w, p.spread);
    // Even corners lie on the inner edge and odd ones on the outer; fade_quad and paint_corners
    // rely on this order.
    std::array<ps2f::Vec4, 4> at{{{0, ps2f::neg(w), r, ps2f::kOne},
                                  {0, ps2f::neg(ow), outer, ps2f::kOne},
                                  {0, w, r, ps2f::kOne},
                                  {0, ow, outer, ps2f::kOne}}};
    // Only the outer edge is tilted, which opens the ring into a cone; a ring that faces the
    // viewer stays flat.
    if (!facing) {
      at[1] = ps2f::Mat4::apply(tilt, at[1]);
      at[3] = ps2f::Mat4::apply(tilt, at[3]);
    }
    for (std::size_t c = 0; c < 4; ++c) p.quads[i].corners[c].pos = ps2f::Mat4::apply(q, at[c]);
    fade_quad(p.quads[i], p.alpha);
  }
}

void Prim::fade_quad(PrimQuad& q, std::uint32_t factor) {
  for (std::size_t c = 0; c < 4; ++c) {
    // Starts from the quad's stored colour and not the corner's, so repeated calls do not add up:
    // alpha 128 at factor 0.5 gives 64 each time.
    const std::uint32_t base = (c % 2 == 0) ? q.inner_colour : q.outer_colour;
    const std::uint32_t a = byte_of(ps2f::mul(ps2f::from_i32(static_cast<std::int32_t>(base >> 24)), factor));
    q.corners[c].colour = (q.corners[c].colour & 0xFFFFFFu) | (a << 24);
  }
}

void Prim::emit(Prim& p, TrailCallbacks& cb, std::vector<PrimCommand>& out) {
  p.toggle ^= 1;
  PrimCommand c{.kind = PrimKind::Quads};
  c.corners.reserve(p.quads.size() * 4);
  for (PrimQuad& q : p.quads) {
    for (PrimCorner& corner : q.corners) {
      // The corner is changed in place, so build has to run again before the next emit or the
      // points are transformed twice.
      corner.pos = cb.transform_point(corner.pos);
      c.corners.push_back(corner);
    }
  }
  out.push_back(std::move(c));
}

void Prim::close(Prim& p, std::vector<PrimCommand>& out) {
  // The open flag makes a second call harmless: one place leads to at most one close command.
  if (p.open == 0) return;
  out.push_back(PrimCommand{.kind = PrimKind::Close});
  p.open = 0;
}

void paint_corners(Prim& p, std::uint32_t inner, std::uint32_t outer) {
  for (PrimQuad& q : p.quads) {
    q.inner_colour = inner;
    q.outer_colour = outer;
    q.corners[0].colour = q.corners[2].colour = inner;
    q.corners[1].colour = q.corners[3].colour = outer;
  }
}

void place(Prim& p, std::vector<PrimCommand>& out) {
  p.matrix = ps2f::Mat4::from_translation(p.pos);
  p.command = 1;
  out.push_back(PrimCommand{.kind = PrimKind::Place, .matrix = p.matrix, .rgb = p.rgb, .limits = p.limits});
  p.open = 1;
}

void Prim::pulse(Prim& p, TrailCallbacks& cb, std::vector<PrimCommand>& out) {
  if (!enter_state(p, out)) return;
  p.angle_x = normalize_angle(ps2f::add(p.angle_x, 0x3E3851ECu));
  const std::uint32_t s = libm::sinf(p.phase);
  // Alpha and the first limit are set before place, because the command copies the limits at that
  // moment.
  p.alpha = s;
  p.limits[0] = s;
  p.pos = cb.place_point(p.pos);
  place(p, out);
  p.tilt = 0x3F000000u;
  // The length is 5 + 10 * s, so it swings between -5 and 15 as the sine goes from -1 to 1.
  p.length = ps2f::add(0x40A00000u, ps2f::mul(0x41200000u, s));
  p.width = 0x40A00000u;
  p.spread = 0;
  p.radius = 0x40800000u;
  p.jitter_length = p.jitter_tilt = ps2f::mul(0x3ECCCCCDu, s);
  // A step of about 0.0628 takes some 100 calls for a full turn, and phase2 moves at half that
  // speed. The sine above used the phase from before this step.
  p.phase = normalize_angle(ps2f::add(p.phase, 0x3D80ADFDu));
  p.phase2 = normalize_angle(ps2f::add(p.phase2, 0x3D00ADFDu));
  // Hue 0x80 at full value; the saturation follows the slow phase and the inner corners
  // carry the fast one's brightness as their alpha, the outer ones fading to nothing.
  const std::uint8_t sat = byte_of(ps2f::mul(ps2f::abs(libm::sinf(p.phase2)), k255));
  const std::uint8_t a = byte_of(ps2f::mul(ps2f::abs(s), k255));
  const std::uint32_t rgb = hsv_to_rgb(0x800000u | (std::uint32_t{sat} << 8) | 0xFFu);
  paint_corners(p, rgb | (std::uint32_t{a} << 24), rgb);
  p.limits = {p.limits[0], kLimits[1], kLimits[2], kLimits[3]};
  p.rgb = p.base.inner_colour & 0xFFFFFFu;
}

void Prim::orbit(Prim& p, const Scene& scene, TrailCallbacks& cb, std::vector<PrimCommand>& out) {
  if (p.state == 0) {
    // The anchor's position is copied on the first frame alone, so the ring does not follow it
    // later. This block must run before enter_state, which moves the state on from 0.
    if (p.anchor) p.pos = scene.at(*p.anchor).pos;
    p.angle_y = 0xBFC90FDBu;
    // The ring's own colours: hue 0x80 at full value, a white core going pale outward.
    paint_corners(p, hsv_to_rgb(0x8000FFu) | 0x80000000u, hsv_to_rgb(0x8080FFu));
    reset_values(p);
    p.length = 0x42A00000u;
    p.width = 0x42700000u;
    p.spread = 0x40800000u;
    p.jitter_length = p.jitter_tilt = 0x3DCCCCCDu;
  }
  if (!enter_state(p, out)) return;
  orbit_step(p, cb, out);
}

void glow_step(Prim& p, TrailCallbacks& /*cb*/, std::vector<PrimCommand>& out) {
  place(p, out);
  // A count of 3 places the glow on three calls and then sets state 2; the closing itself is left
  // to a later step.
  if (--p.words[1] <= 0) p.state = 2;
}

void orbit_step(Prim& p, TrailCallbacks& cb, std::vector<PrimCommand>& out) {
  place(p, out);
  Prim::build(p, cb);
  Prim::emit(p, cb, out);
  Prim::close(p, out);
}

std::array<std::uint8_t, 3> colour_bytes(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return {byte_of(ps2f::mul(r, k255)), byte_of(ps2f::mul(g, k255)), byte_of(ps2f::mul(b, k255))};
}

std::uint32_t hsv_to_rgb(std::uint32_t hsv) {
  const std::uint32_t v = unit(hsv, 0), s = unit(hsv, 8), h = unit(hsv, 16);
  const std::uint32_t h6 = ps2f::mul(h, 0x40C00000u);
  // A hue of 0x80 is 128 / 255 * 6, about 3.01, so it falls in sector 3 where blue is strongest. A
  // hue of 255 can reach sector 6, which the remainder below brings back to 0.
  const std::int32_t sector = ps2f::to_i32(h6);
  const std::uint32_t f = ps2f::sub(h6, ps2f::from_i32(sector));
  const std::uint32_t lo = ps2f::mul(v, ps2f::sub(ps2f::kOne, s));
  const std::uint32_t down = ps2f::mul(v, ps2f::sub(ps2f::kOne, ps2f::mul(s, f)));
  const std::uint32_t up = ps2f::mul(v, ps2f::sub(ps2f::kOne, ps2f::mul(s, ps2f::sub(ps2f::kOne, f))));
  std::array<std::uint32_t, 3> c{};
  switch (sector % 6) {
    case 0: c = {v, up, lo}; break;
    case 1: c = {down, v, lo}; break;
    case 2: c = {lo, v, up}; break;
    case 3: c = {lo, down, v}; break;
    case 4: c = {up, lo, v}; break;
    default: c = {v, lo, down}; break;
  }
  const auto bytes = colour_bytes(c[0], c[1], c[2]);
  return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16);
}

std::uint32_t hsv_scale(std::uint32_t hsva, std::uint32_t s, std::uint32_t a) {
  const auto scaled = [](std::uint32_t byte, std::uint32_t factor) {
    return std::uint32_t{byte_of(ps2f::mul(ps2f::from_i32(static_cast<std::int32_t>(byte)), factor))};
  };
  // Saturation is scaled by 1.4 - s, so a small s strengthens it: 200 at s = 0 would be 280 and is
  // held at 255.
  const std::uint32_t sat = scaled((hsva >> 8) & 0xFFu, ps2f::sub(0x3FB33333u, s));
  const std::uint32_t alpha = scaled(hsva >> 24, a);
  const std::uint32_t hsv = (hsva & 0xFF00FFu) | (sat << 8);
  return hsv_to_rgb(hsv) | (alpha << 24);
}

bool segment_on_screen(const ScreenPoint& p, const ScreenPoint& q, bool check) {
  constexpr std::int64_t kCentre = 0x8000;
  // Widened to 64 bits so that the subtraction can't overflow for extreme coordinates.
  const auto near = [](std::int32_t v, std::int64_t reach) { return std::llabs(std::int64_t{v} - kCentre) <= reach; };
  if (!check || p.z < 0 || q.z < 0) return false;
  // One end within reach is enough on each axis, and it may be a different end for x than for y.
  // The x reach runs from 27136 to 38400.
  if (!near(p.x, 5632) && !near(q.x, 5632)) return false;
  return near(p.y, 4608) || near(q.y, 4608);
}

}  // namespace tovel::battle
