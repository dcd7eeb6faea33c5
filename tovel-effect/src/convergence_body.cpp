// The body of a level 3 or 4 convergence: its parts' placement, their gather, rise and
// strike, the impacts and the level 4 finale.
#include <bit>
#include <cmath>
#include <mutex>

#include "tovel/battle/geometry.h"
#include "tovel/data/libm.h"
#include "tovel/data/log.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/convergence.h"
#include "tovel/effect/debris.h"
#include "tovel/effect/files.h"
#include "tovel/effect/particle/generator.h"
#include "tovel/effect/tasks.h"
#include "tovel/world/chara/angle.h"

namespace tovel::effect::convergence {
namespace {

// Carries the high convergence levels as one task holding a list of parts. build_body places the
// parts around the target and gives each a delay; step_body then takes them through advance, which
// moves a part from gathering to rising to flying at the target and reports the strike. At level 3
// a strike finishes its part, and the body ends on the step that finds none left. At level 4
// struck parts are kept, the body passes to phase 1, and finale closes it after a pause.
const log::Target kBodyLog{"tovel_effect::convergence"};
constexpr std::int16_t kBlastTexture = 156;

constexpr std::uint32_t kGatherBase = 0x42480000u, kThreeHundred = 0x43960000u, kTwoHalf = 0x40200000u;
constexpr std::uint32_t kGrowIn = 0x41F00000u, kHundredth = 0x3C23D70Au, kThirtieth = 0x3D088889u;
constexpr std::uint32_t kFifth = 0x3E4CCCCDu, kAimShare = 0x3DCCCCCDu, kGrowOut = 0x41700000u;
constexpr std::uint32_t kFortyFive = 0x42340000u, kFive = 0x40A00000u, kTwo = 0x40000000u;
// The fading model each element leaves where a level 4 part struck, bits 2 to 7.
constexpr std::array<std::uint8_t, 6> kStruckModel{167, 161, 162, 164, 161, 165};

// |r × 2^-31 × 500| + 50 for a signed random word: the product in double, rounded to a
// float, the 50 added as floats.
std::uint32_t gather_distance(std::uint32_t r) {
  // The result runs from 50 to 550: r = 0x40000000 is 0.5 after the scaling, so 250 + 50 = 300.
  // The double holds the product exactly, so rounding happens only in the narrowing and the add.
  const double g = std::fabs(double(std::int32_t(r)) * 0x1p-31 * 500.0);
  return ps2f::add(std::bit_cast<std::uint32_t>(float(g)), kGatherBase);
}

ElementDraw part_model(EffectCx& cx, std::uint32_t bits) {
  switch (single_bit(bits)) {
    // Setting bit 2 makes the number 4 to 7. The default gives 9 to 12, also for bits 2 and 5 and
    // for values with no single bit.
    case 3: return particle_model(cx, (cx.host.battle_random() & 3) | 4);
    case 4: return posed_x300(cx);
    case 6: return posed_x502(cx);
    case 7: return posed_x603(cx);
    default: return particle_model(cx, 9 + (cx.host.battle_random() & 3));
  }
}

ps2f::Vec4 relative(const ps2f::Vec4& p, const ps2f::Vec4& s, const ps2f::Vec4& w) {
  // x and y become offsets from the subject, wrapped into the bounds, so a target just across the
  // edge counts as near; z is handed on as it is.
  return {wrap_range(ps2f::sub(p.x, s.x), w.x, w.z), wrap_range(ps2f::sub(p.y, s.y), w.y, w.w), p.z, ps2f::kOne};
}

// S + rel + offset, x and y put back on the subject's side.
ps2f::Vec4 placed(const ps2f::Vec4& s, const ps2f::Vec4& rel, const ps2f::Vec4& offset, const ps2f::Vec4& w) {
  const ps2f::Vec4 q = ps2f::Vec4::add(rel, offset);
  ps2f::Vec4 p = ps2f::Vec4::add(s, q);
  p.x = wrap_toward(p.x, q.x, s.x, w.x, w.z);
  p.y = wrap_toward(p.y, q.y, s.y, w.y, w.w);
  p.w = ps2f::kOne;
  return p;
}

void screen_requests(EffectCx& cx, const ps2f::Vec4& p) {
  if (!on_screen(cx, p)) return;
  push_request_7(cx, 20);
  push_request_4(cx, 2, 2, 20, 2);
}

ps2f::Vec4 impact_rotation(EffectCx& cx) {
  return {chara::world_angle_to_radians(std::int16_t(0xC000)), 0, battle_angle(cx.host.battle_random()),
          ps2f::kOne};
}

// The part's draw takes its motion's scale, opacity and place.
void sync(BodyPart& p) {
  p.draw.scale = p.motion.glide.current;
  p.draw.alpha = p.motion.ramp.value;
  p.draw.position = p.motion.follow.current;
}

// Turns a part that has risen onto the target: a follow from its place with a velocity
// that glides from a tenth of the way a frame to twice that.
void re_aim(BodyPart& p, const ps2f::Vec4& target, std::int32_t timer) {
  DrawFollow& f = p.motion.follow;
  // A tenth of the way: 100 units off gives 10 a frame. Steps of a fifteenth of that, about 0.67,
  // bring it to the upper 20 in 15 frames.
  const ps2f::Vec4 v = ps2f::Vec4::scale(ps2f::Vec4::sub(target, p.draw.position), kAimShare);
  // The start is the place sync gave the draw on an earlier step, so a move that follow_step has
  // just made on this one is dropped.
  f.start = f.current = p.draw.position;
  f.end = target;
  f.velocity = f.lower = v;
  f.upper = ps2f::Vec4::scale(v, kTwo);
  for (int lane = 0; lane < 4; ++lane) f.step[lane] = ps2f::div(v[lane], kGrowOut);
  f.flag = f.velocity_flag = 1;
  p.state = 2;
  p.timer = timer;
}

// The gather, rise and strike of one active part; true when it struck this frame.
bool advance(Body& body, std::size_t i, EffectCx& cx, const ps2f::Vec4& s, const ps2f::Vec4& w) {
  BodyPart& p = body.parts[i];
  bool struck = false;
  switch (p.state) {
    case 0:
      if (p.motion.step()) {
        // Only the first part sounds the end of its gathering, and first_gathered keeps that to
        // once a body.
        if (i == 0 && !body.first_gathered) {
          body.first_gathered = true;
          if (single_bit(body.bits) == 7)
            sound_with(cx, body.target_point, 187, 72);
          else
            sound_at(cx, p.draw.position, 64);
        }
        p.state = 1;
      }
      break;
    case 1:
      // The timer is tested before it is lowered, so 15 allows 16 steps and the 17th turns the
      // part even if the follow has not arrived. On that step follow_step is not called.
      if (p.timer-- < 0 || p.motion.follow_step(s, w)) re_aim(p, body.target_point, body.level == 4 ? 15 : 30);
      break;
    case 2: struck = p.timer-- < 0 || p.motion.follow_step(s, w); break;
    default: break;
  }
  sync(p);
  return struck;
}

void strike_3(Body& body, std::size_t i, Elements& pool, EffectCx& cx) {
  BodyPart& p = body.parts[i];
  const ps2f::Vec4 rot = impact_rotation(cx);
  switch (single_bit(body.bits)) {
    case 3: debris::start_3(pool, cx, p.draw.position, rot, kFortyFive, 8, body.level * 5 / 2, true); break;
    case 4:
      debris::start(pool, cx, p.draw.position, rot, kFortyFive, 1, 0);
      debris::start_3(pool, cx, p.draw.position, rot, kFortyFive, 16, 1, true);
      break;
    case 6:
      // The blast belongs to the last part in the list, not the last to strike, so a body starts
      // at most one here.
      if (i + 1 == body.parts.size()) start_blast(cx, body.target_point, kBlastTexture);
      break;
    default: break;
  }
  element_request(body, cx);
  p.finished = true;
  screen_requests(cx, body.target_point);
}

void strike_4(Body& body, std::size_t i, EffectCx& cx) {
  BodyPart& p = body.parts[i];
  const std::uint32_t yaw = battle_angle(cx.host.battle_random());
  const std::uint32_t roll = battle_angle(cx.host.battle_random());
  const int b = single_bit(body.bits);
  // The table begins at bit 2, so bit 4 reads entry 2, model 162. The test keeps -1 from reading
  // before the table.
  if (b >= 2) cx.tasks.add(cx, p.draw.position, {0, yaw, roll, ps2f::kOne}, kStruckModel[std::size_t(b - 2)]);
  element_request(body, cx);
  // State 3 parks the part: step_body passes over it in phase 0, and its draw steps again in phase
  // 1.
  p.state = 3;
  screen_requests(cx, body.target_point);
}

void finale(Body& body, Elements& pool, EffectCx& cx) {
  const ps2f::Vec4& tp = body.target_point;
  const ps2f::Vec4 rot = impact_rotation(cx);
  const ps2f::Vec4 none{0, 0, 0, ps2f::kOne};
  const auto big = [&](std::uint32_t part) {
    grow_element_draw(cx.tasks.slots, ElementDraw::start(cx, tp, none, kFive, part));
  };
  switch (single_bit(body.bits)) {
    case 3:
      big(1);
      debris::start_3(pool, cx, tp, rot, kFortyFive, 8, 10, false);
      break;
    case 4: big(0); break;
    case 5: big(3); break;
    case 6:
      big(2);
      start_blast(cx, tp, kBlastTexture);
      debris::start_3(pool, cx, tp, rot, kFortyFive, 64, 10, false);
      break;
    case 7:
      big(4);
      debris::start_3(pool, cx, tp, rot, kFortyFive, 128, 10, false);
      break;
    default: break;
  }
  screen_requests(cx, tp);
  sound_at(cx, tp, 56);
  sound_at(cx, tp, 35);
  if (single_bit(body.bits) == 3) sound_with(cx, tp, 66, 48);
  screen_requests(cx, tp);
  body.header.finished = 1;
}

}  // namespace

Body build_body(EffectCx& cx, const SpellCast& cast, std::uint32_t bits, std::int32_t level) {
  Body body;
  const auto& counts = cx.tasks.systems.convergence.elements;
  const std::int32_t n = level >= 1 && level <= 4 ? counts[std::size_t(level - 1)] : 0;
  const ps2f::Vec4 target = cast.aim;
  for (std::int32_t i = 0; i < n; ++i) {
    // The model comes before the placement and may draw a battle random number; swapping the two
    // would change which number goes where.
    BodyPart p{part_model(cx, bits)};
    if (level == 3 || level == 4) {
      const ps2f::Vec4 s = cx.host.subject_position(), w = cx.host.bounds();
      const ps2f::Vec4 rel = relative(target, s, w);
      const std::uint32_t g = gather_distance(cx.host.battle_random());
      const std::uint32_t tilt = battle_angle(cx.host.battle_random()) | 0x80000000u;
      const std::uint32_t turn = battle_angle(cx.host.battle_random());
      const ps2f::Mat4 m = ps2f::Mat4::rotate_z(ps2f::Mat4::rotate_y(ps2f::Mat4::identity(), tilt), turn);
      const ps2f::Vec4 p1 = placed(s, rel, ps2f::Mat4::apply(m, {g, 0, 0, ps2f::kOne}), w);
      // The rise ends 300 farther out along the turned axis and 300 along its turned z, so both
      // points share one random direction.
      const ps2f::Vec4 p2 =
          placed(s, rel, ps2f::Mat4::apply(m, {ps2f::add(g, kThreeHundred), 0, kThreeHundred, ps2f::kOne}), w);
      const std::uint32_t across = effect_planar_distance(cx.files.volume, p1, target);
      p.draw.rotation = {0, libm::atan2f(ps2f::sub(p1.z, target.z), across), battle::heading(p1, target),
                         ps2f::kOne};
      DrawMotion& mo = p.motion;
      // 2.5 / 30 a step brings the scale from 0 to 2.5 in 30 steps, the same 30 in which the
      // opacity reaches 1 by thirtieths.
      const std::uint32_t v = ps2f::div(kTwoHalf, kGrowIn);
      mo.glide = {{0, 0, 0, ps2f::kOne}, {kTwoHalf, kTwoHalf, kTwoHalf, ps2f::kOne}, {v, v, v, 0},
                  {kHundredth, kHundredth, kHundredth, ps2f::kOne}, {0, 0, 0, ps2f::kOne}, 1};
      mo.ramp = {0, ps2f::kOne, kThirtieth, kHundredth, 1, 0};
      mo.follow.start = mo.follow.current = p1;
      mo.follow.end = p2;
      mo.follow.velocity = ps2f::Vec4::scale(ps2f::Vec4::sub(p2, p1), kFifth);
      mo.follow.flag = 1;
      // Parts start in threes: i = 0 to 2 give 0, 3 to 5 give 5, 6 to 8 give 10. The division must
      // come first, since i * 5 / 3 would give each part its own delay.
      p.delay = i / 3 * 5;
      p.timer = 15;
      // A delayed part is not advanced for some frames, so its draw needs the starting scale,
      // opacity and place now.
      sync(p);
    }
    body.parts.push_back(std::move(p));
  }
  body.target_kind = cast.target_flag;
  body.target = cast.target;
  body.level = level;
  body.bits = bits;
  body.target_point = target;
  body.cast_id = cast.id;
  return body;
}

StartResult start_body(EffectCx& cx, std::size_t cast, std::uint32_t bits, std::int32_t level) {
  auto body = std::make_unique<Body>(build_body(cx, cx.tasks.spells[cast], bits, level));
  return cx.tasks.insert(task_kind::kConvergence, std::move(body));
}

void step_body(Body& body, Elements& pool, EffectCx& cx) {
  // The aim is followed while the cast is found and live; after that the last point is kept.
  if (const SpellCast* c = cx.tasks.find_cast(body.cast_id); c != nullptr && c->live == 1) body.target_point = c->aim;
  const ps2f::Vec4 s = cx.host.subject_position(), w = cx.host.bounds();
  if (body.level == 4 && body.phase == 1) {
    for (BodyPart& p : body.parts) p.draw.step(cx);
    // The test reads frames before raising it, so counting from 0 the finale falls on the 31st
    // step of this phase, and equality lets it run only once.
    if (body.frames++ == 30) finale(body, pool, cx);
    return;
  }
  const bool four = body.level == 4;
  bool all_done = true;
  for (std::size_t i = 0; i < body.parts.size(); ++i) {
    BodyPart& p = body.parts[i];
    if (p.finished || (four && p.state == 3)) continue;
    // A part that strikes on this very step clears it too, so the end is noticed one step after
    // the last strike.
    all_done = false;
    // Level 4 steps the draw during the delay as well; otherwise the draw waits until the delay is
    // over.
    if (four) p.draw.step(cx);
    // Lowered before the test: 0 becomes -1 and the part acts at once, while 5 lets it act on the
    // fifth step.
    if (--p.delay > 0) continue;
    if (!body.strike_sent) {
      sound_at(cx, four ? p.draw.position : body.target_point, 63);
      body.strike_sent = true;
    }
    if (!four) p.draw.step(cx);
    if (!advance(body, i, cx, s, w)) continue;
    if (four)
      strike_4(body, i, cx);
    else
      strike_3(body, i, pool, cx);
  }
  if (!all_done) return;
  if (four)
    body.phase = 1;
  else
    body.header.finished = 1;
}

void element_request(Body& body, EffectCx& cx) {
  const ps2f::Vec4& tp = body.target_point;
  const std::uint32_t bits = body.bits & 0xFCu;
  if (bits == 8) {
    // strike_3 comes here for each part, so once_sent keeps these sounds to one set a body; at
    // level 4 each strike sounds.
    if (body.level == 3 && !body.once_sent) {
      body.once_sent = true;
      sound_with(cx, tp, 66, 48);
      sound_at(cx, tp, 35);
      sound_with(cx, tp, 56, 72);
    } else if (body.level == 4) {
      sound_at(cx, tp, 65);
    }
  } else if (bits == 128) {
    sound_with(cx, tp, 170, 52);
  } else if (const int b = single_bit(bits); b >= 2) {
    // Character codes serve as the sound numbers: bit 4 reads index 2, '#', which is 35. Bits 3
    // and 7 have already left by the branches above.
    sound_at(cx, tp, std::uint32_t("AB#CDE"[b - 2]));
  }
}

// The blast of a level 3 or 4 convergence of element bit 6. Its generator's template is a
// table of the volume's effect group that is not read yet; until it is, the blast draws
// without its generator rather than with a made-up one.
void start_blast(EffectCx& cx, const ps2f::Vec4& point, std::int16_t texture) {
  const auto& blast = cx.tasks.tables.blast;
  if (!blast) {
    static std::once_flag said;
    std::call_once(said, [] { kBodyLog.warn("the blast template is not ported yet: no blast generator starts"); });
    return;
  }
  particle::Generator g = particle::Generator::from_row(&blast->row, {blast->fields[0], blast->fields[1]},
                                                        cx.files.particle_tables.force_fields,
                                                        cx.particles.next_generator_id);
  g.position = point;
  g.texture_override = texture;
  cx.particles.add_generator(g);
}

void grow_element_draw(std::vector<TaskSlot>& slots, const StartResult& added) {
  if (!added.started || added.slot >= slots.size() || slots[added.slot].kind != task_kind::kElementDraw) return;
  auto* d = std::get_if<std::unique_ptr<ElementDraw>>(&slots[added.slot].task);
  if (d == nullptr || !*d) return;
  // (5 - 1) / 15 is about 0.267 a step, so the draw grows from 1 to 5 in 15 steps.
  const std::uint32_t v = ps2f::div(ps2f::sub(kFive, ps2f::kOne), kGrowOut);
  (*d)->scale_start = (*d)->scale = {ps2f::kOne, ps2f::kOne, ps2f::kOne, ps2f::kOne};
  (*d)->scale_end = {kFive, kFive, kFive, ps2f::kOne};
  (*d)->scale_velocity = {v, v, v, 0};
  (*d)->scale_acceleration = {0, 0, 0, ps2f::kOne};
  (*d)->scaling = 1;
}

}  // namespace tovel::effect::convergence
