// The tree body's colossus: its model stands at eight points round the ground point and
// grows in; at level 3 it fades after its generator has risen and the spell has hit, at
// level 4 thirty-two tree parts appear above it, fly and fade, the first with the hit.
#include <cmath>

#include "kind_common.h"
#include "summoned_parts.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/libm.h"
#include "tovel/effect/files.h"
#include "tovel/effect/summoned.h"
#include "tovel/effect/tasks.h"

namespace tovel::effect::summoned {
namespace {

using parts::bits;

// Places a ring of models round a ground point, grows them in, and then plays one of two endings
// chosen by the level kept in phase. build_colossus finds the ground, prepares the ramps and a
// paused generator, and at level 4 adds the tree parts. step_colossus draws first and then
// advances the state. While hold is 0 both ramps run in; after that level 3 fades the ring out and
// hits on a fixed frame, while level 4 steps its parts until each is done.
constexpr std::uint32_t kRise = 0x43C80000u;      // 400.0, the generator above the ground
constexpr std::uint32_t kTreeTop = 0x43FA0000u;       // 500.0
constexpr std::uint32_t kTreeFoot = 0x42B40000u;      // 90.0
constexpr std::uint32_t kRing = 0x42C80000u;          // 100.0
constexpr std::uint32_t kTreeMask = 0x20000000u;
constexpr std::uint32_t kArcStep = 0x3CF5C28Fu;       // 0.03
const std::uint32_t kTreeFifteenth = ps2f::div(ps2f::kOne, 0x41700000u);
// An eighth of a full turn, the spacing of the points on the ring.
const std::uint32_t kQuarterPi = ps2f::div(0x40490FDBu, 0x40800000u);

// True once the ramp has reached its target.
bool advance(Ramp& r) {
  if (r.done) return true;
  r.value = ps2f::add(r.value, r.step);
  // The step's sign bit gives the direction, so one ramp type serves both the fade in and the fade
  // out.
  const bool up = (r.step & 0x80000000u) == 0;
  // The value is set to the target itself, so rounding in the repeated adding leaves no remainder.
  if ((up && !ps2f::lt(r.value, r.target)) || (!up && !ps2f::lt(r.target, r.value))) r.value = r.target, r.done = true;
  return r.done;
}

// The draw's scale toward its end by its step, lane by lane; off once every lane is there.
void grow_step(ElementDraw& d) {
  if (d.scaling == 0) return;
  int reached = 0;
  for (int lane = 0; lane < 3; ++lane) {
    d.scale[lane] = ps2f::add(d.scale[lane], d.scale_velocity[lane]);
    // A lane that has arrived steps past its end and is clamped again on every call. It is
    // therefore counted each time, and three is reached even if the lanes arrive on different
    // frames.
    if (!ps2f::lt(d.scale[lane], d.scale_end[lane])) d.scale[lane] = d.scale_end[lane], ++reached;
  }
  if (reached == 3) d.scaling = 0;
}

ps2f::Vec4 ring_point(EffectCx& cx, const ps2f::Vec4& g, std::uint32_t a) {
  const ps2f::Vec4 v = ps2f::Mat4::apply(ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), a), {kRing, 0, 0, ps2f::kOne});
  // With a volume the offset goes through parts::around; without one it is plain addition and the
  // point keeps the ground's w.
  if (cx.files.volume != 0) return parts::around(cx, g, {v.x, v.y, 0, ps2f::kOne});
  return {ps2f::add(g.x, v.x), ps2f::add(g.y, v.y), g.z, g.w};
}

Piece tree_part(EffectCx& cx, const ps2f::Vec4& g) {
  Piece p{random_name_model_2(cx), 0};
  const std::uint32_t d = parts::distance(cx, 500.0, 500.0f);
  const ps2f::Vec4 high = parts::around(cx, {g.x, g.y, ps2f::add(g.z, kTreeTop), ps2f::kOne}, {0, 0, d, ps2f::kOne});
  const std::uint32_t pitch =
      libm::atan2f(d ^ 0x80000000u, effect_planar_distance(cx.files.volume, g, high));
  p.draw.rotation = {0, pitch, battle::heading(g, high), ps2f::kOne};
  // The random part is at most a half, so the reach lies between 500 and 1000.
  const float reach = (1.0f - std::fabs(parts::value(parts::scaled(cx, 0.5)))) * 1000.0f;
  const ps2f::Vec4 v = ps2f::Mat4::apply(ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), parts::turn(cx)),
                                         {bits(reach), 0, 0, ps2f::kOne});
  p.arc = {high, parts::around(cx, g, {v.x, v.y, 0, ps2f::kOne})};
  // A non-negative random number gives 15 to 29 frames, for example 37 % 15 + 15 = 22.
  p.delay = std::int32_t(cx.host.battle_random()) % 15 + 15;
  p.draw.position = p.draw.bolt_start = parts::around(cx, g, {0, 0, kTreeTop, ps2f::kOne});
  p.draw.bolt_end = parts::around(cx, g, {0, 0, kTreeFoot, ps2f::kOne});
  parts::fade_in(p.draw, kTreeFifteenth);
  p.draw.scale = p.draw.scale_start = {0, 0, 0, ps2f::kOne};
  p.draw.scale_end = parts::all_lanes(ps2f::kOne);
  // Scale and alpha use the same step, a fifteenth per frame, so the part grows and fades in over
  // the same time.
  p.draw.scale_velocity = {kTreeFifteenth, kTreeFifteenth, kTreeFifteenth, 0};
  p.draw.scaling = 1;
  return p;
}

void draw_colossus(const State& s, const Colossus& c, EffectCx& cx) {
  // Half the ramp's value is what gets drawn: a fully grown 3 shows as 1.5.
  const std::uint32_t half = ps2f::mul(c.scale.x, 0x3F000000u);
  for (const ps2f::Vec4& at : c.at) {
    const ps2f::Mat4 m = ps2f::Mat4::from_srt_xyz(at, s.facing, {half, half, half, ps2f::kOne});
    // Without a posed object the plain model stands in, with the same matrix and alpha.
    if (c.pose) push_model_draw(*c.pose, cx, m, c.fade.value);
    else push_clump_draw(cx, c.model, m, c.fade.value, 1);
  }
}

void set_generator(EffectCx& cx, std::int32_t id, bool stop) {
  // Looked up by id on each call; if the generator no longer exists, nothing happens.
  if (particle::Generator* g = cx.particles.find_generator(id)) {
    g->paused = 0;
    if (stop) g->state = particle::state::kFinishing;
  }
}

void thump(State& s, EffectCx& cx) {
  kinds::sound_at(cx, s.pos, 56);
  impact_requests(cx, s.pos);
}

// One frame of a tree part: wait, appear, fly its arc, fade; true when it has ended.
void step_tree_part(State& s, EffectCx& cx, std::size_t i, Piece& p) {
  if (p.stage == 0) {
    // A delay of 15 returns for fifteen frames, and the part appears on the sixteenth.
    if (--p.delay >= 0) return;
    p.stage = 1;
  }
  p.draw.step(cx);
  parts::fade_step(p.draw);
  if (p.stage == 1) {
    grow_step(p.draw);
    // Both the fade and the growth must have ended before the next stage.
    if (p.draw.fading == 0 && p.draw.scaling == 0) p.stage = 2;
  } else if (p.stage == 2) {
    p.t = ps2f::add(p.t, kArcStep);
    // Counted from zero in steps of 0.03, t first exceeds one on the 34th frame.
    if (!ps2f::lt(ps2f::kOne, p.t)) return;
    p.draw.alpha_start = p.draw.alpha = ps2f::kOne;
    p.draw.alpha_end = 0;
    p.draw.alpha_step = kTreeFifteenth ^ 0x80000000u;
    p.draw.fading = 1;
    cx.tasks.add(cx, p.draw.position, parts::model_turn(cx), 196);
    push_element_request(cx, p.draw.position, 0x20);
    // Tied to part 0, whose random delay need not be the shortest, so the hit can come after other
    // parts have begun to fade.
    if (i == 0) spell_hit(cx, s);
    p.stage = 3;
    p.delay = 16;
  } else if (--p.delay <= 0 && p.draw.fading == 0) {
    p.draw.header.finished = 1;
  }
}

}  // namespace

void build_colossus(EffectCx& cx, State& s, std::int32_t count) {
  const auto& t = cx.tasks.systems.summoned;
  Colossus c;
  const Wrap wrap = Wrap::make(cx.host.subject_position(), cx.host.bounds());
  ps2f::Vec4 out{0, 0, ps2f::add(s.pos.z, 0x447A0000u), 0};
  // The ray starts from the wrapped position, so a hit is converted back before it is stored. A
  // miss leaves the body's own position as the ground.
  c.ground = cx.host.ground_hit(wrap.position(s.pos), out, kTreeMask) != 0xBF800000u ? parts::back(cx, out) : s.pos;
  s.centre = c.ground;
  c.model = object_ref(cx.files, "particle", "CMP_x401b_1");
  c.pose = posed_object(cx.files, "particle", "ANM_x403");
  // The fields are value, target and step. Three in steps of 3/15 takes about 15 frames, the same
  // as the fade below.
  c.grow = {0, 0x40400000u, ps2f::div(0x40400000u, 0x41700000u)};
  c.fade = {0, ps2f::kOne, kTreeFifteenth};
  for (std::int32_t i = 0; i < count; ++i) cx.tasks.add(cx, c.ground, parts::model_turn(cx), 164);
  particle::Generator g = particle::Generator::from_row(&t.generators[5], {t.force_fields[4]},
                                                        cx.files.particle_tables.force_fields,
                                                        cx.particles.next_generator_id);
  g.position = {c.ground.x, c.ground.y, ps2f::add(c.ground.z, kRise), c.ground.w};
  g.paused = 1;  // it rises once the colossus stands
  c.generator = cx.particles.add_generator(g);
  if (s.phase == 4)
    for (int i = 0; i < 32; ++i) s.pieces.push_back(tree_part(cx, c.ground));
  std::uint32_t a = 0;
  for (ps2f::Vec4& at : c.at) {
    // The first point lies at angle 0, and the angle is wrapped after each eighth of a turn.
    at = ring_point(cx, c.ground, a);
    a = wrap_angle(ps2f::add(a, kQuarterPi));
  }
  s.colossus = std::move(c);
}

void step_colossus(State& s, EffectCx& cx) {
  // Without a built colossus there is nothing to step, so the body ends at once.
  if (!s.colossus) {
    s.finished = 1;
    return;
  }
  Colossus& c = *s.colossus;
  draw_colossus(s, c, cx);
  // f is the count before this step, so the first step sees 0 and the thumps fall on frames 0, 16,
  // 32 and so on.
  const std::int32_t f = s.frame++;
  if (s.phase == 4 && f % 16 == 0) thump(s, cx);
  if (s.hold == 0) {
    // Both ramps are advanced before either result is tested; joined in one && expression, the
    // second would stand still until the first was done.
    const bool faded_in = advance(c.fade), grown = advance(c.grow);
    c.scale = parts::all_lanes(c.grow.value);
    if (!faded_in || !grown) return;
    if (s.phase == 3) {
      // The finished ramp is replaced by a fresh one running from one back to zero, which also
      // clears its done mark.
      c.fade = {ps2f::kOne, 0, kTreeFifteenth ^ 0x80000000u};
      set_generator(cx, c.generator, false);
    }
    s.hold = 1;
    return;
  }
  if (s.phase == 3) {
    const bool gone = advance(c.fade);
    // f has counted since the first step, not since hold was set. The exact match makes the hit
    // happen once.
    if (f == 120) set_generator(cx, c.generator, true), spell_hit(cx, s);
    if (f % 16 == 0) thump(s, cx);
    // The fade is over long before frame 120, so the frame test is what keeps the body alive until
    // the hit.
    if (f >= 120 && gone) s.finished = 1;
    return;
  }
  bool all = true;
  for (std::size_t i = 0; i < s.pieces.size(); ++i) {
    if (s.pieces[i].draw.done()) continue;
    all = false;
    step_tree_part(s, cx, i, s.pieces[i]);
  }
  // all was cleared by each part still running on entry, so the body finishes on the frame after
  // the last part ends.
  if (all) s.finished = 1;
}

}  // namespace tovel::effect::summoned
