// The soil body's charging rocks, which fly in from far round its centre and burst
// there, and the goblin body's descent, whose sprites fall onto the ground and burst.
#include <cmath>

#include "kind_common.h"
#include "summoned_parts.h"
#include "tovel/effect/debris.h"
#include "tovel/effect/files.h"
#include "tovel/effect/summoned.h"
#include "tovel/effect/tasks.h"
#include "tovel/effect/thunder.h"
#include "tovel/effect/upheaval_object.h"

namespace tovel::effect::summoned {
namespace {

using parts::all_lanes;
using parts::bits;
using parts::kNoTurn;
using parts::kThrow;

// Runs two bodies made of separate pieces: rocks that speed toward a centre, and sprites that drop
// onto landing points. Each builder fills State::pieces with staggered delays, and the matching
// step counts the delays down, moves and draws the pieces, and fires the arrival effects once per
// piece. A step marks the body finished on the first frame that finds every piece done, which is
// the frame after the last arrival. The spell's hit comes with the arrival of rock 0 in one body
// and at the very end in the other.
constexpr std::uint32_t kRockSpeed = 0x42480000u;  // 50.0
constexpr std::uint32_t kRockTop = 0x42C80000u;    // 100.0
constexpr std::uint32_t kRockNear = 0x41200000u;        // 10.0
constexpr std::uint32_t kDropStep = 0xC1200000u;    // -10.0
constexpr std::uint32_t kDropFloor = 0xC3480000u;   // -200.0
constexpr std::uint32_t kNoGround = 0xBF800000u;       // -1.0
constexpr std::uint32_t kDropMask = 0x20000000u;
const std::uint32_t kRockFade = ps2f::div(ps2f::kOne, 0x41700000u);

// One frame of a rock's flight; true when it is close enough to have arrived.
bool fly_rock(ElementDraw& d, EffectCx& cx) {
  // The offset is worked out anew each frame, and both the facing and the step below follow from
  // it.
  const ps2f::Vec4 to = parts::offset_to(cx, d.position, d.bolt_end);
  d.rotation = direction_angles(to);
  for (int lane = 0; lane < 3; ++lane) {
    d.velocity[lane] = ps2f::add(d.velocity[lane], ps2f::kOne);
    // The lanes hold one speed three times over, not a direction. From 50 it gains 1 a frame and
    // reaches the cap of 100 after 50 frames.
    if (ps2f::lt(kRockTop, d.velocity[lane])) d.velocity[lane] = kRockTop;
  }
  const std::uint32_t left =
      ps2f::sqrt(ps2f::add(ps2f::add(ps2f::mul(to.x, to.x), ps2f::mul(to.y, to.y)), ps2f::mul(to.z, to.z)));
  // Arrival counts from one step plus 10 away, so a rock at speed 51 arrives within 61. This keeps
  // it from overshooting, and it also returns before the divisions below when the distance is
  // zero.
  if (!ps2f::lt(ps2f::add(kRockNear, d.velocity.x), left)) return true;
  const ps2f::Vec4 step{ps2f::mul(ps2f::div(to.x, left), d.velocity.x), ps2f::mul(ps2f::div(to.y, left), d.velocity.y),
                        ps2f::mul(ps2f::div(to.z, left), d.velocity.z), ps2f::kOne};
  d.position = parts::around(cx, d.position, step);
  return false;
}

void rock_arrives(State& s, Elements& pool, EffectCx& cx, std::size_t i, ElementDraw& d) {
  const ps2f::Vec4 at = d.position;
  cx.tasks.add(cx, at, kNoTurn, 196);
  if (s.phase == 4) {
    // Drawn in one fixed order, x, y, z, so the same random sequence gives the same scatter.
    const std::uint32_t x = parts::scaled(cx, 100.0), y = parts::scaled(cx, 100.0), z = parts::scaled(cx, 100.0);
    ElementDraw::start(cx, parts::around(cx, at, {x, y, z, ps2f::kOne}), kNoTurn, ps2f::kOne, 5);
  }
  impact_requests(cx, s.pos);
  debris::start_3(pool, cx, at, kNoTurn, kThrow, 0x04, 4, false);
  // The hit belongs to rock 0, not to whichever rock lands first; rock 1 sets off on the same
  // frame.
  if (i == 0) spell_hit(cx, s);
  kinds::sound_at(cx, at, 65);
  d.header.finished = 1;
}

void descent_burst(Elements& pool, EffectCx& cx, ElementDraw& d) {
  // The burst uses the landing point, because the last step of the fall may have carried the
  // sprite below it.
  const ps2f::Vec4 at = d.bolt_end;
  ElementDraw::start(cx, at, kNoTurn, 0x3FC00000u, 6);
  push_element_request(cx, at, 0x10);
  debris::start_3(pool, cx, at, parts::ground_turn(cx), kThrow, 0xFF, 16, true);
  d.header.finished = 1;
}

}  // namespace

void build_chargers(EffectCx& cx, State& s, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    // Rocks leave in pairs: the delays run 0, 0, 5, 5, 10, 10 and so on.
    Piece p{random_name_model(cx), (i / 2) * 5};
    const std::uint32_t d = parts::distance(cx, 500.0, 1000.0f);
    const std::uint32_t a = parts::turn(cx) ^ 0x80000000u;
    const std::uint32_t e = parts::turn(cx);
    p.draw.position = p.draw.bolt_start = parts::around(cx, s.centre, parts::swung(d, a, e));
    p.draw.bolt_end = s.centre;
    p.draw.velocity = all_lanes(kRockSpeed);
    p.draw.scale = all_lanes(0x40400000u);
    parts::fade_in(p.draw, kRockFade);
    s.pieces.push_back(std::move(p));
    cx.tasks.add(cx, s.centre, parts::model_turn(cx), 167);
  }
}

void step_chargers(State& s, Elements& pool, EffectCx& cx) {
  // With no pieces at all this stays true, and the body finishes on its first step.
  bool all = true;
  for (std::size_t i = 0; i < s.pieces.size(); ++i) {
    Piece& p = s.pieces[i];
    if (p.draw.done()) continue;
    all = false;
    if (p.delay > 0) --p.delay;
    // A delay of 5 reaches 0 on the fifth frame, and the rock flies on that same frame. Until then
    // it stays at its start but is still faded and stepped below.
    if (p.delay < 1 && fly_rock(p.draw, cx)) {
      rock_arrives(s, pool, cx, i, p.draw);
      // An arrived rock must not be faded or stepped again.
      continue;
    }
    parts::fade_step(p.draw);
    p.draw.step(cx);
  }
  if (all) s.finished = 1;
}

void build_descent(EffectCx& cx, State& s, std::int32_t count) {
  const auto& t = cx.tasks.systems.summoned;
  // count sets only the number of these tasks; the pieces below are eight at any count.
  for (std::int32_t i = 0; i < count; ++i) cx.tasks.add(cx, s.centre, parts::model_turn(cx), 166);
  for (std::int32_t i = 0; i < 8; ++i) {
    Piece p{sprite_x018(cx), 5 * i};
    if (s.phase == 4) {
      // The volley's trail: its arc is given when the volley launches it.
      particle::Generator g = particle::Generator::from_row(&t.generators[4], {t.force_fields[3]},
                                                            cx.files.particle_tables.force_fields,
                                                            cx.particles.next_generator_id);
      g.texture_override = 109;
      g.distance_fade = 0;
      g.paused = 1;
      p.generator = cx.particles.add_generator(g);
      p.draw.bolt_end = s.second;
      s.pieces.push_back(std::move(p));
      continue;
    }
    const std::uint32_t d = parts::distance(cx, 400.0, 100.0f);
    const ps2f::Mat4 turn = ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), parts::turn(cx));
    // The rotation about z swings the offset round the target while the height of 680 stays as it
    // is.
    const ps2f::Vec4 off = ps2f::Mat4::apply(turn, {d, 0, bits(680.0f), ps2f::kOne});
    const ps2f::Vec4 high = parts::around(cx, s.pos, off);
    ps2f::Vec4 out{high.x, high.y, ps2f::add(high.z, bits(1000.0f)), ps2f::kOne};
    ps2f::Vec4 landing = out;
    // The ray's result is compared as a bit pattern, and a hit leaves the ground point in out.
    if (cx.host.ground_hit(high, out, kDropMask) == kNoGround) {
      // The number is not used, but the call still draws from the battle's random source, so
      // removing it would shift later draws.
      cx.host.battle_random();
      // With no ground found, the sprite lands straight below its start, at the target's height
      // give or take a random amount.
      landing = {high.x, high.y, ps2f::add(s.pos.z, parts::scaled(cx, 200.0)), ps2f::kOne};
    } else {
      landing = out;
    }
    p.draw.position = p.draw.bolt_start = high;
    p.draw.bolt_end = parts::around(cx, landing, kNoTurn);
    p.draw.scale = all_lanes(0x40400000u);
    parts::fade_in(p.draw, 0x3E4CCCCDu);
    p.draw.velocity = {0, 0, kDropStep, 0};
    // The pull is added after each move, so the falls are 10, 20, 30 and so on. A landing 680
    // below is passed on the 12th frame, after 780.
    p.pull = {0, 0, kDropStep, 0};
    s.pieces.push_back(std::move(p));
  }
}

void step_descent(State& s, Elements& pool, EffectCx& cx) {
  if (s.phase == 4) {
    // The volleys launch nothing yet: the body ends once their frames have passed.
    if (++s.frame >= 60) spell_hit(cx, s), s.finished = 1;
    return;
  }
  bool all = true;
  for (Piece& p : s.pieces) {
    if (p.draw.done()) continue;
    all = false;
    if (p.delay >= 0) {
      // A delay of 5 waits five frames and starts on the sixth. The delay then stays at -1, so the
      // sound plays once per sprite.
      if (--p.delay >= 0) continue;
      kinds::sound_at(cx, p.draw.position, 75);
    }
    parts::fade_step(p.draw);
    p.draw.step(cx);
    ElementDraw& d = p.draw;
    d.position.z = ps2f::add(d.position.z, d.velocity.z);
    d.velocity.z = ps2f::add(d.velocity.z, p.pull.z);
    // Speeds are negative going down, so this caps the fall at 200 a frame.
    if (ps2f::lt(d.velocity.z, kDropFloor)) d.velocity.z = kDropFloor;
    if (!ps2f::lt(d.bolt_end.z, d.position.z)) descent_burst(pool, cx, d);
  }
  // The hit waits for the last sprite, unlike the rocks' hit.
  if (all) spell_hit(cx, s), s.finished = 1;
}

}  // namespace tovel::effect::summoned
