// The dark body's hoppers: under its star, every 16th frame one of its four trails sets
// off from the centre and hops four times, the last hop onto its own target, where it
// lands with a growing draw, the screen's shake and its sounds. Level 3's move-in is not
// shown yet: it ends at once with the spell's hit.
#include <mutex>

#include "kind_common.h"
#include "summoned_parts.h"
#include "tovel/data/log.h"
#include "tovel/effect/files.h"
#include "tovel/effect/summoned.h"
#include "tovel/effect/tasks.h"

namespace tovel::effect::summoned {
namespace {

using parts::bits;

const log::Target kHopLog{"tovel_effect::summoned"};
constexpr std::uint32_t kHopAway = 0x43960000u;    // 300.0
constexpr std::uint32_t kStarScale = 0x42480000u;  // 50.0

// The random offset of a hop's end: up to ±200 with 300 added away from zero.
std::uint32_t hop_offset(EffectCx& cx) {
  const std::uint32_t v = parts::scaled(cx, 200.0);
  return (v & 0x80000000u) ? ps2f::sub(v, kHopAway) : ps2f::add(v, kHopAway);
}

// Dark's hoppers turn by the element angle table of the disc's effect group; until that
// table is read they all hop along x.
std::uint32_t hop_turn(EffectCx& cx) {
  const auto& angles = cx.tasks.tables.element_angles;
  const std::uint32_t r = cx.host.battle_random();
  if (angles.empty()) {
    static std::once_flag said;
    std::call_once(said, [] { kHopLog.info("the element angle table is not ported yet: hoppers hop along x"); });
    return 0;
  }
  return angles[(r % 3) % angles.size()];
}

particle::Generator* follower(EffectCx& cx, const Piece& p) {
  return p.generator < 0 ? nullptr : cx.particles.find_generator(p.generator);
}

// Where a hopper lands: its draw grows from 1 to 3 and the screen shakes.
void land(State& s, EffectCx& cx, Piece& p) {
  start_growing_draw(cx, p.draw.bolt_end, ps2f::kOne, 4);
  impact_requests(cx, s.pos);
  kinds::sound_at(cx, s.pos, 57);
  push_request(cx, HostRequest{{tag::kSoundAtWith, s.pos.x, s.pos.y, s.pos.z, s.pos.w, 35, 55}});
  if (particle::Generator* g = follower(cx, p)) g->state = particle::state::kFinishing;
  p.stage = 2;
}

// B(t) = (1-t)³ P0 + (3(1-t)²t + 3(1-t)t² + t³) P1, P1 standing for the last three
// control points, worked from the subject.
ps2f::Vec4 along(EffectCx& cx, const Piece& p) {
  const std::uint32_t u = ps2f::sub(ps2f::kOne, p.t), t = p.t;
  const std::uint32_t a = ps2f::mul(ps2f::mul(u, u), u);
  const std::uint32_t three = 0x40400000u;
  const std::uint32_t b = ps2f::add(ps2f::add(ps2f::mul(ps2f::mul(three, ps2f::mul(u, u)), t),
                                              ps2f::mul(ps2f::mul(three, u), ps2f::mul(t, t))),
                                    ps2f::mul(ps2f::mul(t, t), t));
  const Wrap wrap = Wrap::make(cx.host.subject_position(), cx.host.bounds());
  const ps2f::Vec4 p0 = wrap.position(p.arc[0]), to = parts::offset_to(cx, p.arc[0], p.arc[1]);
  const ps2f::Vec4 p1{ps2f::add(p0.x, to.x), ps2f::add(p0.y, to.y), ps2f::add(p0.z, to.z), ps2f::kOne};
  const auto lane = [&](std::uint32_t x0, std::uint32_t x1) { return ps2f::add(ps2f::mul(a, x0), ps2f::mul(b, x1)); };
  return parts::back(cx, {lane(p0.x, p1.x), lane(p0.y, p1.y), lane(p0.z, p1.z), ps2f::kOne});
}

void hop(State& s, EffectCx& cx, Piece& p) {
  p.draw.position = along(cx, p);
  if (particle::Generator* g = follower(cx, p)) g->position = p.draw.position;
  p.t = ps2f::add(p.t, p.rate);
  if (ps2f::lt(p.t, ps2f::kOne)) return;
  if (++p.hops == 4) return land(s, cx, p);
  if (p.hops == 3) p.rate = ps2f::add(p.rate, p.rate);
  hopper_next_hop(cx, p, s.centre, s.pos);
}

}  // namespace

void hopper_next_hop(EffectCx& cx, Piece& p, const ps2f::Vec4& centre, const ps2f::Vec4& pos) {
  p.arc[0] = parts::around(cx, p.draw.position, {0, 0, 0, ps2f::kOne});
  p.t = 0;
  if (p.hops == 3) {
    p.arc[1] = p.draw.bolt_end;
  } else if (p.hops == 0) {
    const std::uint32_t x = hop_offset(cx), y = hop_offset(cx), z = hop_offset(cx);
    p.arc[1] = parts::around(cx, centre, {x, y, z, ps2f::kOne});
  } else {
    const ps2f::Vec4 v =
        ps2f::Mat4::apply(ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), hop_turn(cx)), {kHopAway, 0, 0, ps2f::kOne});
    p.arc[1] = parts::around(cx, pos, {v.x, v.y, 0, ps2f::kOne});
  }
}

void build_hoppers(EffectCx& cx, State& s) {
  const auto& t = cx.tasks.systems.summoned;
  s.central = sprite_x000(cx);
  s.central->scale = parts::all_lanes(kStarScale);
  s.central->position = s.centre;
  if (s.phase == 3) {
    for (int i = 0; i < 32; ++i) {
      Piece p{posed_x603(cx), 0};
      p.draw.scale = parts::all_lanes(0x40000000u);
      s.pieces.push_back(std::move(p));
    }
  } else {
    for (int i = 0; i < 4; ++i) {
      Piece p{ElementDraw{}, 0};
      p.draw.position = p.draw.bolt_start = s.centre;
      particle::Generator g = particle::Generator::from_row(&t.generators[2], {t.force_fields[2]},
                                                            cx.files.particle_tables.force_fields,
                                                            cx.particles.next_generator_id);
      g.texture_override = 31;
      g.distance_fade = 0;
      p.generator = cx.particles.add_generator(g);
      if (particle::Generator* added = cx.particles.find_generator(p.generator)) added->paused = 1;
      p.rate = ps2f::add(bits(0.04f), parts::scaled(cx, 0.01));
      s.pieces.push_back(std::move(p));
    }
  }
  for (int i = 0; i < 16; ++i) cx.tasks.add(cx, s.centre, parts::model_turn(cx), 165);
}

void step_hoppers(State& s, EffectCx& cx) {
  if (s.phase != 4) {
    spell_hit(cx, s);
    s.finished = 1;
    return;
  }
  if (s.central) s.central->step(cx);
  const std::int32_t f = s.frame++;
  if (f < 150 && f % 16 == 0) {
    for (Piece& p : s.pieces) {
      if (p.stage != 0) continue;
      const std::uint32_t x = parts::scaled(cx, 300.0), y = parts::scaled(cx, 300.0);
      p.draw.position = p.draw.bolt_start = s.centre;
      p.draw.bolt_end = parts::around(cx, s.pos, {x, y, 0, ps2f::kOne});
      p.hops = 0;
      p.t = 0;
      p.stage = 1;
      if (particle::Generator* g = follower(cx, p)) g->paused = 0, g->position = p.draw.position;
      hopper_next_hop(cx, p, s.centre, s.pos);
      if (s.sounded == 0) push_request(cx, HostRequest{{tag::kSoundAtWith, s.pos.x, s.pos.y, s.pos.z, s.pos.w, 174, 36}});
      s.sounded = 1;
      break;
    }
  }
  bool flying = false;
  for (Piece& p : s.pieces) {
    if (p.stage != 1) continue;
    flying = true;
    hop(s, cx, p);
    p.draw.step(cx);
  }
  if (f >= 150 && !flying) spell_hit(cx, s), s.finished = 1;
}

}  // namespace tovel::effect::summoned
