// The summoned body's construction and its common step, and the energy part's shards.
#include "tovel/effect/summoned.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <mutex>
#include <set>

#include "kind_common.h"
#include "summoned_parts.h"
#include "tovel/data/log.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/files.h"
#include "tovel/effect/tasks.h"
#include "tovel/effect/upheaval_object.h"

namespace tovel::effect::summoned {
namespace {

// Builds a summoned body from a cast, steps it frame by frame, and runs the shower of energy
// shards that comes with it. The element mask picks a program. new_body lets that program's
// builder fill the body's State, then inserts the entrance circle and the energy part as tasks of
// their own. step_body leads the circle through its phases and starts the program once the circle
// has stood for 30 frames. The body ends only when its program has finished and its hold on the
// circle is gone. The circle is remembered by slot and serial, so it is looked up afresh each
// frame.
const log::Target kLog{"tovel_effect::summoned"};

constexpr std::uint32_t kTen = 0x41200000u, kFifteen = 0x41700000u, kFive = 0x40A00000u;
// In order: scale step, scale target, alpha step, alpha target. A third per step up to 5 and a
// fifteenth per step up to 1 both take about 15 steps, so size and alpha arrive together.
constexpr std::uint32_t kCircleParts[4] = {0x3EAAAAABu, 0x40A00000u, 0x3D888889u, 0x3F800000u};

using parts::bits;
using parts::scaled;
using parts::value;

// Truncates toward zero and clamps. NaN is tested first because it fails both range comparisons
// and would reach the cast, which is undefined for NaN and for values out of range.
std::int32_t saturate(std::uint32_t f) {
  const double v = value(f);
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return std::int32_t(v);
}

// The set keeps views, not copies, so callers must pass text that lives as long as the program,
// such as a literal.
void say_once(std::string_view what) {
  static std::mutex lock;
  static std::set<std::string_view> said;
  const std::scoped_lock hold(lock);
  if (said.insert(what).second) kLog.info("{}", what);
}

// height lifts the body's centre above its target. colour is added to 134 to give the energy
// number, so it must stay within 0 to 6 to pick a palette in start_energy.
struct ElementRow {
  Program program;
  float height;
  std::int32_t colour;
};

// The mask is matched whole, not bit by bit: a combination such as 0x0C lands in the default row.
ElementRow row_of(std::uint32_t mask) {
  switch (mask) {
    case 0x04: return {Program::kChargers, 180.0f, 6};
    case 0x08: return {Program::kEruption, 280.0f, 0};
    case 0x10: return {Program::kStaggered, 280.0f, 1};
    case 0x20: return {Program::kColossus, 0.0f, 3};
    case 0x40: return {Program::kMeteors, 280.0f, 2};
    case 0x80: return {Program::kHoppers, 580.0f, 4};
    default: return {Program::kDescent, 180.0f, 5};
  }
}

ps2f::Vec4 raised(EffectCx& cx, const ps2f::Vec4& p, std::uint32_t height) {
  return parts::around(cx, p, {0, 0, height, ps2f::kOne});
}

void insert_circle(EffectCx& cx, Body& body, const ps2f::Vec4& target, std::uint32_t mask) {
  ElementDraw d = element_model_x031(cx, mask);
  d.position = {target.x, target.y, ps2f::add(target.z, kTen), target.w};
  d.scale = {0, 0, 0, ps2f::kOne};
  d.alpha = 0;
  if (auto* ramp = std::get_if<shape::Ramp>(&d.shape)) {
    ramp->scale_step = kCircleParts[0];
    ramp->scale_target = kCircleParts[1];
    ramp->alpha_step = kCircleParts[2];
    ramp->alpha_target = kCircleParts[3];
  }
  // The task table takes over the draw, and the body keeps just slot and serial. If the insert
  // fails, entrance stays unstored and step_body ends the body.
  const StartResult r = cx.tasks.insert(task_kind::kElementDraw, std::make_unique<ElementDraw>(std::move(d)));
  if (r.started) body.entrance = {true, r.slot, serial_of(cx.tasks.slots[r.slot])};
}


// Wakes at most per_frame resting shards. The pool never grows, so when too few are at rest the
// remainder of this frame's quota is dropped.
void emit(Part& part, EffectCx& cx) {
  std::int32_t left = part.per_frame;
  for (Shard& s : part.shards) {
    if (left <= 0) break;
    if (s.state != 0) continue;
    --left;
    const std::uint32_t radius = bits(std::fabs(value(scaled(cx, value(part.spread.x)))));
    // The shard's direction: a native angle, as the spread only scatters them.
    const float a = value(parts::turn(cx));
    s.position = {ps2f::add(part.parent.x, bits(value(radius) * std::cos(a))),
                  ps2f::add(part.parent.y, bits(value(radius) * std::sin(a))), part.parent.z, ps2f::kOne};
    s.velocity = {0, 0, part.rise.x, 0};
    s.state = 1;
    s.scale = 0;
    s.timer = part.life.y;
  }
}

}  // namespace

ElementDraw* draw_task(EffectCx& cx, const TaskRef& ref) {
  // Null covers a circle never stored, a slot past the table's end and a slot that now holds
  // something else.
  if (!ref.stored || ref.slot >= cx.tasks.slots.size()) return nullptr;
  TaskSlot& slot = cx.tasks.slots[ref.slot];
  if (slot.kind != task_kind::kElementDraw || serial_of(slot) != ref.serial) return nullptr;
  auto* draw = std::get_if<std::unique_ptr<ElementDraw>>(&slot.task);
  return draw ? draw->get() : nullptr;
}

Program program_of(std::uint32_t mask) { return row_of(mask).program; }

// The vectors are packed settings. a holds shards per frame, its change per frame and the pool
// size; b the starting rise speed, its gain and its cap; c the radius, its growth and its cap; d
// the growing, holding and shrinking times. frames is how long new shards are emitted.
StartResult start_energy(EffectCx& cx, const ps2f::Vec4& point, const ps2f::Vec4& a, const ps2f::Vec4& b,
                         const ps2f::Vec4& c, const ps2f::Vec4& d, std::int32_t frames, std::int32_t energy) {
  auto part = std::make_unique<Part>();
  // Clamped at zero because a negative count cast to size_t would ask for an enormous pool.
  part->shards.resize(std::size_t(std::max(0, saturate(a.z))));
  part->parent = point;
  part->model = sprite_model(cx.files, "particle", "EFF_x005", 84);
  if (part->model) {
    part->model->scale_x = part->model->scale_y = kFive;
    const auto& names = cx.tasks.systems.summoned.energy_clut;
    // The range test guards the index: 134 reads entry 0 and 140 entry 6. An empty name keeps the
    // model's own palette.
    if (energy >= 134 && energy <= 140 && !names[std::size_t(energy - 134)].empty())
      if (const ObjectRef o = object_ref(cx.files, "particle", names[std::size_t(energy - 134)]); o.found)
        part->model->palette_override = 1, part->model->override_palette = std::uint32_t(o.object);
  }
  part->rise = b;
  part->spread = c;
  part->life = d;
  part->frames = frames;
  part->per_frame = saturate(a.x);
  part->per_frame_change = saturate(a.y);
  return cx.tasks.insert(task_kind::kSummonedPart, std::move(part));
}

// A shard's state runs 0 resting, 1 growing, 2 holding, 3 shrinking, then 0 again. Shards are
// drawn before they move. The result says whether emission goes on; the end of the part is told by
// header.finished.
bool step_part(Part& part, EffectCx& cx) {
  std::size_t live = 0;
  for (Shard& s : part.shards) {
    if (s.state == 0) continue;
    if (part.model) {
      EffectSprite sprite = *part.model;
      sprite.scale_x = sprite.scale_y = ps2f::mul(sprite.scale_x, s.scale);
      push_sprite_draw(cx, sprite, s.position, 0);
    }
    s.position.z = ps2f::add(s.position.z, s.velocity.z);
    s.velocity.z = ps2f::add(s.velocity.z, part.rise.y);
    if (ps2f::lt(part.rise.z, s.velocity.z)) s.velocity.z = part.rise.z;
    if (s.state == 1) {
      s.scale = ps2f::add(s.scale, ps2f::div(ps2f::kOne, part.life.x));
      // The test is strict, so a sum landing exactly on one grows for one more frame before it is
      // clamped.
      if (ps2f::lt(ps2f::kOne, s.scale)) s.scale = ps2f::kOne, s.state = 2;
    } else if (s.state == 2) {
      s.timer = ps2f::sub(s.timer, ps2f::kOne);
      // A timer of 30 reaches 0 on the 30th frame and drops below it on the 31st, which starts the
      // shrinking.
      if (ps2f::lt(s.timer, 0)) s.state = 3;
    } else if (s.state == 3) {
      s.scale = ps2f::sub(s.scale, ps2f::div(ps2f::kOne, part.life.z));
      if (ps2f::lt(s.scale, 0)) s.state = 0;
    }
    if (s.state != 0) ++live;
  }
  // Finishing sits in the other branch, so shards woken on the last emitting frame are counted on
  // the next step before the part can end.
  if (part.frames > 0) {
    emit(part, cx);
    part.per_frame = std::max(0, part.per_frame + part.per_frame_change);
    part.spread.x = ps2f::add(part.spread.x, part.spread.y);
    // With the values from new_body the radius starts at 100, gains 20 a frame and stays at 500
    // from the 20th step on.
    if (ps2f::lt(part.spread.z, part.spread.x)) part.spread.x = part.spread.z;
    --part.frames;
  } else if (live == 0) {
    part.header.finished = 1;
  }
  return part.frames > 0;
}

// index must already be in range; start checks it before calling.
Body new_body(EffectCx& cx, std::size_t index, std::uint32_t mask, std::uint32_t level) {
  const SpellCast cast = cx.tasks.spells[index];
  const ElementRow row = row_of(mask);
  const ps2f::Vec4 target = cx.files.volume != 0 ? cast.fixed_aim : cast.aim;
  Body body;
  body.position = target;
  body.level = level;
  body.mask = mask;
  body.owner = cast.id;
  State& s = body.state;
  s.program = row.program;
  s.owner = cast.id;
  s.target_flag = cast.target_flag;
  s.target = cast.target;
  s.phase = std::int32_t(level);
  s.pos = target;
  s.centre = raised(cx, target, bits(row.height));
  if (row.program == Program::kDescent) s.second = raised(cx, target, bits(680.0f));
  // Only the table index is clamped: level 0 reads entry 0 and level 7 entry 3, while phase keeps
  // the level as given.
  const std::size_t lv = std::size_t(std::clamp<std::uint32_t>(level, 1, 4) - 1);
  const auto& counts = cx.tasks.systems.summoned;
  switch (row.program) {
    case Program::kStaggered: build_staggered(cx, s, counts.fire[lv]); break;
    case Program::kChargers: build_chargers(cx, s, counts.soil[lv]); break;
    case Program::kEruption: build_eruption(cx, s, index, counts.water[lv]); break;
    case Program::kMeteors: build_meteors(cx, s, counts.thunder_rings[lv]); break;
    case Program::kColossus: build_colossus(cx, s, counts.tree_rings[lv]); break;
    case Program::kHoppers: build_hoppers(cx, s); break;
    case Program::kDescent: build_descent(cx, s, counts.goblin_rings[lv]); break;
  }
  insert_circle(cx, body, target, mask);
  // Eighty shards per level, so level 3 has a pool of 240.
  const std::uint32_t pool = bits(80.0f * float(level));
  start_energy(cx, target, {bits(3.0f), ps2f::kOne, pool, 0}, {kTen, bits(0.5f), bits(100.0f), ps2f::kOne},
               {bits(100.0f), bits(20.0f), bits(500.0f), bits(0.5f)}, {kFifteen, bits(30.0f), kFifteen, ps2f::kOne},
               60, 134 + row.colour);
  push_request(cx, HostRequest{{tag::kSoundAtWith, target.x, target.y, target.z, target.w, 56, 72}});
  return body;
}

StartResult start(EffectCx& cx, std::size_t index, std::uint32_t mask, std::uint32_t level) {
  if (index >= cx.tasks.spells.size()) return {};
  return cx.tasks.insert(task_kind::kSummonedBody, std::make_unique<Body>(new_body(cx, index, mask, level)));
}

namespace {

// Every program but the fire's follows its cast's target while the cast is live.
void follow_owner(State& s, EffectCx& cx) {
  if (s.program == Program::kStaggered || !s.owner) return;
  // Only pos is refreshed here, not centre. Once the cast is gone or no longer live, pos keeps its
  // last value.
  if (const SpellCast* c = cx.tasks.find_cast(*s.owner); c && c->live == 1)
    s.pos = cx.files.volume != 0 ? c->fixed_aim : c->aim;
}

void run_program(State& s, Elements& pool, EffectCx& cx) {
  // Runs before the program so that its step already sees this frame's target.
  follow_owner(s, cx);
  switch (s.program) {
    case Program::kStaggered: return step_staggered(s, cx);
    case Program::kChargers: return step_chargers(s, pool, cx);
    case Program::kEruption: return step_eruption(s, pool, cx);
    case Program::kDescent: return step_descent(s, pool, cx);
    case Program::kMeteors: return step_meteors(s, cx);
    case Program::kColossus: return step_colossus(s, cx);
    case Program::kHoppers: return step_hoppers(s, cx);
  }
}

}  // namespace

void step_body(Body& body, Elements& pool, EffectCx& cx) {
  if (ElementDraw* e = draw_task(cx, body.entrance)) {
    // The circle's own states are not ported: it stands in state 1 once it has grown in,
    // and leaves state 2 for 3 on the next frame.
    if (e->phase == 0 && e->scale_ramps != 0 && e->alpha_ramps != 0) e->phase = 1;
    if (e->phase == 1) {
      // The old value is compared, so the circle leaves on its 61st frame in phase 1. wait then
      // rests at 61, which keeps the gate below open.
      if (body.wait++ == 60) e->phase = 2;
    } else if (e->phase == 2) {
      e->phase = 3;
    } else if (e->phase == 3) {
      e->header.finished = 1;
      body.entrance.stored = false;
      ++body.entrance_done;
    }
  } else if (body.entrance.stored) {
    // The circle's task is gone, so the reference is dropped; otherwise the body could never
    // finish below.
    body.entrance.stored = false;
  } else if (body.wait < 30) {
    // A body whose circle never came would hold its cast for ever: it ends at once.
    say_once("a summoned body without its entrance circle ends at once");
    body.header.finished = 1;
    return;
  }
  // wait only advances while the circle stands, so the program first runs on the circle's 30th
  // standing frame.
  if (body.wait < 30) return;
  if (body.state.finished == 0) {
    run_program(body.state, pool, cx);
  } else if (!body.entrance.stored) {
    body.header.finished = 1;
  }
}

void add_starts(KindStarts& table) {
  // The call's words are the cast's index, the element mask and the level, in that order.
  table["summoned::start"] = [](Elements*, EffectCx& cx, const KindCall& call) {
    const kinds::CallWords a(call);
    return start(cx, a.at(0), a.at(1), a.at(2));
  };
}

}  // namespace tovel::effect::summoned
