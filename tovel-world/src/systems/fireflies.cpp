#include "tovel/world/systems/fireflies.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include <fmt/core.h>

#include "tovel/battle/geometry.h"
#include "tovel/data/field/generate.h"
#include "tovel/data/field/mod.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "float_words.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel::systems {
namespace {

using chara::Firefly;

std::uint32_t of_offset(std::uint32_t r, std::uint32_t n, std::int32_t half) {
  return ps2f::from_i32(static_cast<std::int32_t>(r % n) - half);
}
// (r % 2000 - 1000) / 1000.0: a lane of a fresh course in [-1, 1).
std::uint32_t unit(Rng& rng) { return ps2f::div(of_offset(rng.next(), 2000, 1000), f32(1000.0f)); }
void new_course(Firefly& f, Rng& rng) {
  f.velocity.x = unit(rng);
  f.velocity.y = unit(rng);
  f.velocity.z = unit(rng);
}

std::uint32_t wrap_lane(std::uint32_t d, std::uint32_t lo, std::uint32_t hi) {
  const std::uint32_t width = ps2f::sub(hi, lo);
  // A firefly is never more than a world away, so two turns bring any lane home.
  for (int turn = 0; turn < 2 && ps2f::lt(d, lo); ++turn) d = ps2f::add(d, width);
  for (int turn = 0; turn < 2 && !ps2f::lt(d, hi); ++turn) d = ps2f::sub(d, width);
  return d;
}

std::uint32_t horizontal(std::uint8_t precision, std::uint32_t x, std::uint32_t y) {
  return libm::sqrtf_sel_native(precision, ps2f::add(ps2f::mul(x, x), ps2f::mul(y, y)));
}

// A dropped child's box goes back to the spare ones, while they have room, so a swarm
// stops allocating once its trees have grown.
void drop(std::unique_ptr<Firefly>& child, FireflyBoxes* spare) {
  if (child && spare && spare->size() < spare->capacity()) spare->push_back(std::move(child));
  child.reset();
}

void make_child(Firefly& parent, Rng& rng, FireflyBoxes* spare) {
  const std::size_t slot = !parent.children[0] ? 0 : !parent.children[1] ? 1 : 2;
  drop(parent.children[slot], spare);
  std::unique_ptr<Firefly> child;
  if (spare && !spare->empty()) {
    child = std::move(spare->back());
    spare->pop_back();
    *child = Firefly{};
  } else {
    child = std::make_unique<Firefly>();
  }
  parent.children_alive += 1;
  child->timer = static_cast<std::int32_t>(rng.next() % 20 + 10);
  child->counter = rng.next() % 100;
  const std::uint32_t d4 = rng.next(), d5 = rng.next();
  const ps2f::Vec4& v = parent.velocity;
  if (d4 % 100 < 61) {
    // A spark flies out of the parent in any direction.
    const auto lane = [](std::uint32_t r) { return ps2f::sub(ps2f::div(draw_float(r % 200), f32(100.0f)), ps2f::kOne); };
    child->velocity.x = lane(d5);
    child->velocity.y = lane(rng.next());
    child->velocity.z = lane(rng.next());
    child->life = static_cast<std::int32_t>(rng.next() % 5 + 5);
    child->speed = f32(2.0f);
    child->size = f32(1.2f);
    child->home = parent.position;
  } else {
    // A companion turns back against the parent's course, a little off it.
    const auto lane = [](std::uint32_t p, std::uint32_t r) {
      return ps2f::add(ps2f::neg(p), ps2f::sub(ps2f::div(draw_float(r % 100), f32(100.0f)), f32(0.5f)));
    };
    child->velocity.x = lane(v.x, d5);
    child->velocity.y = lane(v.y, rng.next());
    child->velocity.z = lane(v.z, rng.next());
    child->life = static_cast<std::int32_t>(rng.next() % 30 + 60);
    child->speed = ps2f::kOne;
    child->size = f32(0.75f);
    child->home = {};
  }
  child->position = parent.position;
  child->glow = {};
  child->brightness = f32(0.2f);
  child->range = f32(15.0f);
  child->wander = parent.wander == 1 ? 1 : 0;
  child->spark = 1;
  parent.children[slot] = std::move(child);
}

}  // namespace

std::uint32_t GroundSource::height(std::uint32_t x, std::uint32_t y) const {
  switch (tag) {
    case Current: return field::height_at_current(x, y);
    case Map: return field ? FieldMap::height_at(*field, x, y).value_or(f32(-1.0f)) : 0;
    case Owner: return owner ? owner(x, y) : 0;
    case Flat: return 0;
  }
  return 0;
}

ps2f::Vec4 wrap_into_box(const ps2f::Vec4& p, const ps2f::Vec4& viewer, const std::array<std::uint32_t, 4>& box) {
  return {wrap_lane(ps2f::sub(p.x, viewer.x), box[0], box[2]), wrap_lane(ps2f::sub(p.y, viewer.y), box[1], box[3]),
          p.z, p.w};
}

ps2f::Vec4 wrap_beside(const ps2f::Vec4& p, const ps2f::Vec4& centre, const std::array<std::uint32_t, 4>& box) {
  const ps2f::Vec4 d = wrap_into_box(p, centre, box);
  return {ps2f::add(d.x, centre.x), ps2f::add(d.y, centre.y), p.z, ps2f::kOne};
}

Firefly firefly_new(Rng& rng, const ps2f::Vec4& velocity, const ps2f::Vec4& point, const GroundSource& ground) {
  Firefly f;
  f.timer = static_cast<std::int32_t>(rng.next() % 20 + 10);
  f.counter = rng.next() % 100;
  f.life = static_cast<std::int32_t>(rng.next() % 200 + 220);
  const std::uint32_t x = ps2f::add(point.x, of_offset(rng.next(), 3000, 1500));
  const std::uint32_t y = ps2f::add(point.y, of_offset(rng.next(), 3000, 1500));
  (void)rng.next();  // the console drew once more here and never used it
  const std::uint32_t z = ps2f::add(ground.height(x, y), draw_float(rng.next() % 300));
  f.position = {x, y, z, ps2f::kOne};
  f.velocity = velocity;
  f.home = point;
  f.wander = 1;
  f.size = f32(1.5f);
  f.speed = f32(2.0f);
  f.range = f32(15.0f);
  return f;
}

void firefly_retarget(Firefly& f, Rng& rng, const ps2f::Vec4& centre, const AmbientContext& c) {
  f.home = centre;
  ps2f::Vec4 v;
  if (f.wander != 0) {
    v.x = of_offset(rng.next(), 3000, 1500);
    v.y = of_offset(rng.next(), 3000, 1500);
    v.z = draw_float(rng.next() % 300);
    // The spot is picked in front of the view, whichever way it looks.
    const ps2f::Mat4 turn = ps2f::Mat4::rotate_zyx(ps2f::Mat4::identity(), {0, 0, c.angles.z, 0});
    v = ps2f::Mat4::apply(turn, v);
    // The console asked the ground at the turned offset itself, not at the new spot.
    v.z = c.ground ? c.ground->height(v.x, v.y) : 0;
    f.position = {ps2f::add(v.x, centre.x), ps2f::add(v.y, centre.y), ps2f::add(v.z, centre.z), ps2f::kOne};
    return;
  }
  v.x = of_offset(rng.next(), 500, 250);
  v.y = of_offset(rng.next(), 500, 250);
  f.position = {ps2f::add(v.x, centre.x), ps2f::add(v.y, centre.y), f.position.z, ps2f::kOne};
}

void firefly_update(Firefly& f, const AmbientContext& c, Rng& rng, FireflyBoxes* spare) {
  const ps2f::Vec4 w = wrap_into_box(f.position, c.viewer, c.box);
  // 1. A resting firefly far from the viewer is frozen: it neither moves nor ages.
  if (f.wander == 0) {
    if (ps2f::lt(f32(1000.0f), horizontal(c.precision, w.x, w.y))) return;
  } else if (c.ground && ps2f::lt(f32(2000.0f), battle::distance_2d(c.precision, c.focus, f.position))) {
    // A wanderer left behind by the focus goes dark and comes back beside the viewer.
    f.brightness = 0;
    firefly_retarget(f, rng, c.viewer, c);
    new_course(f, rng);
  }
  // 2. Brightness: a firefly fades in, and out over its last 100 frames.
  if (f.spark == 0) {
    if (f.life > 100 && ps2f::lt(f.brightness, ps2f::kOne)) {
      f.brightness = ps2f::add(f.brightness, f32(0.1f));
      if (ps2f::lt(ps2f::kOne, f.brightness)) f.brightness = ps2f::kOne;
    }
    if (f.life < 100) f.brightness = ps2f::div(ps2f::from_i32(f.life), f32(100.0f));
  } else if (ps2f::lt(f.brightness, ps2f::kOne)) {
    f.brightness = ps2f::add(f.brightness, f32(0.1f));
    if (ps2f::lt(ps2f::kOne, f.brightness)) f.brightness = ps2f::kOne;
  }
  // 3. Move.
  f.life -= 1;
  for (int lane = 0; lane < 3; ++lane) {
    const std::uint32_t step = ps2f::mul(f.velocity[lane], f.speed);
    f.position[lane] = ps2f::add(f.position[lane], step);
    f.glow[lane] = ps2f::add(f.glow[lane], step);
  }
  f.counter = f.counter + 1 >= 100 ? 0 : f.counter + 1;
  // 4. Children: a root with room may throw a spark or a companion.
  if (f.children_alive <= 2 && f.spark == 0) {
    const std::uint32_t r = rng.next();
    if (r % 100 > 60) make_child(f, rng, spare);
  }
  if (f.children_alive != 0) {
    for (auto& child : f.children) {
      if (!child) continue;
      firefly_update(*child, c, rng, spare);
      if (child->life <= 0) {
        drop(child, spare);
        f.children_alive -= 1;
      }
    }
  }
  if (f.spark != 0) return;
  // 5. A change of course.
  f.timer -= 1;
  if (f.timer == 0) {
    if (f.wander == 0) {
      f.timer = static_cast<std::int32_t>(rng.next() % 20 + 10);
      const auto range = static_cast<std::uint32_t>(std::max(ps2f::to_i32(f.range), 1));
      const std::uint32_t half = ps2f::div(f.range, f32(2.0f));
      f.velocity.x = ps2f::div(ps2f::sub(draw_float(rng.next() % range), half), f32(10.0f));
      f.velocity.y = ps2f::div(ps2f::sub(draw_float(rng.next() % range), half), f32(10.0f));
    } else {
      f.timer = static_cast<std::int32_t>(rng.next() % 60 + 60);
      new_course(f, rng);
    }
  }
  // 6. A root never dies: it comes back with a new life.
  if (f.life == 0) {
    if (f.wander == 0) {
      f.home = w;
      const std::uint32_t x = of_offset(rng.next(), 500, 250);
      const std::uint32_t y = of_offset(rng.next(), 500, 250);
      f.position = {ps2f::add(c.viewer.x, x), ps2f::add(c.viewer.y, y), draw_float(rng.next() % 100), ps2f::kOne};
    } else if (c.ground) {
      firefly_retarget(f, rng, c.focus, c);
    }
    f.life = static_cast<std::int32_t>(rng.next() % 200 + 220);
  }
}

void firefly_collect(Firefly& f, const AmbientContext& c, std::vector<FireflyDraw>& out) {
  if (f.spark == 0 && f.life < 100) f.brightness = ps2f::mul(ps2f::from_i32(f.life), f32(0.1f));
  const ps2f::Vec4 w = wrap_into_box(f.position, c.viewer, c.box);
  const std::uint32_t cx = ps2f::mul(ps2f::add(c.box[0], c.box[2]), f32(0.5f));
  const std::uint32_t cy = ps2f::mul(ps2f::add(c.box[1], c.box[3]), f32(0.5f));
  if (ps2f::lt(f32(1000.0f), horizontal(c.precision, ps2f::sub(w.x, cx), ps2f::sub(w.y, cy)))) return;
  // The glow is drawn at the image of the firefly nearest the viewer.
  out.push_back({{ps2f::add(c.viewer.x, w.x), ps2f::add(c.viewer.y, w.y), w.z, ps2f::kOne},
                 f.brightness,
                 f.size,
                 static_cast<std::uint16_t>(f.counter & 0xFFFF)});
  if (f.children_alive == 0) return;
  for (auto& child : f.children) {
    if (child) firefly_collect(*child, c, out);
  }
}

std::uint8_t firefly_type_value(std::uint32_t field_type, std::uint32_t field_index) {
  // Only a disc could tell which field types keep their fireflies dark; until then every
  // type shows them.
  (void)field_type;
  (void)field_index;
  return 0;
}

Built<Fireflies> fireflies_new(const SystemDesc& desc, BuildContext& c) {
  const auto* const* held = desc.params ? std::get_if<const FireflyParams*>(desc.params) : nullptr;
  if (!held || !*held) fatal("a fireflies system is built without its record");
  const FireflyParams& p = **held;
  Fireflies s;
  s.params = &p;
  s.roots.reserve(p.count);
  // Every box a swarm can hold at once, taken at build: a tree reaching a new size late
  // in a walk then finds its box spare instead of asking the heap mid-frame.
  s.spare.reserve(3 * static_cast<std::size_t>(p.count));
  while (s.spare.size() < s.spare.capacity()) s.spare.push_back(std::make_unique<chara::Firefly>());
  if (p.places.empty()) {
    if (!c.field) return std::unexpected(std::string("a field's fireflies"));
    if (!c.layout) return std::unexpected(std::string("a field"));
    const std::uint8_t value = firefly_type_value(c.field->field_type, c.layout->params.field_type);
    s.disabled = value == 2 || value == 3;
    GroundSource ground{GroundSource::Map, c.layout, {}};
    for (std::uint32_t j = 0; j < p.count; ++j) {
      ps2f::Vec4 velocity;
      velocity.x = unit(c.rng);
      velocity.y = unit(c.rng);
      velocity.z = unit(c.rng);
      const ps2f::Vec4 point{c.field->values[0], c.field->values[1],
                             ps2f::add(c.field->values[2], draw_float(c.rng.next() % 300)), ps2f::kOne};
      s.roots.push_back(firefly_new(c.rng, velocity, point, ground));
    }
  } else {
    const std::string file = c.scene ? c.scene->name : std::string();
    for (std::uint32_t j = 0; j < p.count; ++j) {
      const std::string& place = p.places[j % p.places.size()];
      if (!c.scene || !c.scene->object_index(place)) return std::unexpected(fmt::format("{}: {}", file, place));
      const qrs::DummyPose pose =
          qrs::named_object_pose({qrs::PoseQuery::Position, place}, c.scene->index, c.scene->objects);
      const ps2f::Vec4 centre{f32(pose[0]), f32(pose[1]), f32(pose[2]), f32(pose[3])};
      s.roots.push_back(chara::spawn_firefly(c.rng, centre));
    }
  }
  s.name = p.field_flag != 0 ? "field_eff" : (c.stage ? c.stage->pattern : std::string());
  if (p.area_index < p.entries.size()) s.entry = p.entries[p.area_index];
  return s;
}

void fireflies_update(Fireflies& s, std::uint8_t operation, const AmbientContext& c, Rng* rng, FrameContext& frame) {
  if (operation != UpdateMessage::kStep || s.disabled || !rng) return;
  s.draws.clear();
  const bool placed = s.params && !s.params->places.empty();
  for (Firefly& f : s.roots) {
    if (placed) {
      firefly_collect(f, c, s.draws);
      firefly_update(f, c, *rng, &s.spare);
    } else {
      firefly_update(f, c, *rng, &s.spare);
      firefly_collect(f, c, s.draws);
    }
  }
  for (std::size_t i = 0; i < s.draws.size(); ++i) push_draw(frame, 9, 10, 0, i);
}

}  // namespace tovel::systems

namespace tovel::systems {

Built<AreaFireflies> area_fireflies_new(const SystemDesc& desc, BuildContext& c,
                                        const std::function<std::shared_ptr<SwarmElements>()>& make) {
  // A lake dungeon lists the swarms too: its rooms bring them, so only an area that is
  // neither a field nor a dungeon has nothing to keep them in.
  if (!c.field && !c.dungeon) return std::unexpected(std::string("an area's fireflies"));
  AreaFireflies s;
  if (const auto* const* held = desc.params ? std::get_if<const AreaFireflyParams*>(desc.params) : nullptr;
      held && *held) {
    s.params = **held;
  }
  if (make) s.elements = make();
  if (c.field) {
    for (std::size_t i = 0; i < 4; ++i) std::memcpy(s.field_record.data() + 4 * i, &c.field->values[i], 4);
    s.digital = c.field->ground == 3 ? 1 : 0;
  }
  const bool dark = c.field && c.layout &&
                    firefly_type_value(c.field->field_type, c.layout->params.field_type) == 2 &&
                    s.params.flags == 0;
  const bool digital = c.field && c.layout && s.digital != 0 && (s.params.flags & 1) == 0;
  if ((dark || digital) && s.elements) {
    // The world the swarms spread over is 48000 units a side.
    const GroundSource ground{GroundSource::Map, c.layout, {}};
    for (std::uint32_t j = 0; j < s.params.count; ++j) {
      s.elements->spawn(s.digital != 0, f32(48000.0f), f32(48000.0f), ground, c.rng);
    }
    s.made = s.params.count;
  }
  s.flag = dark || s.made == 0 ? 1 : s.digital;
  return s;
}

void area_fireflies_update(AreaFireflies& s, std::uint8_t operation, const AmbientContext& c, Rng* rng,
                           FrameContext& frame) {
  if ((operation != UpdateMessage::kStep && operation != UpdateMessage::kDrawOnly) || !rng || !s.elements) return;
  if (operation == UpdateMessage::kStep) s.elements->step(c, *rng);
  const std::size_t items = s.elements->collect(c, *rng);
  for (std::size_t i = 0; i < items; ++i) push_draw(frame, 10, 9, 0, i);
}

void area_fireflies_event(AreaFireflies& s, std::uint8_t event, std::span<const std::uint8_t> data, Rng& rng) {
  if (event != 6 || data.empty() || !s.elements || (s.flag & s.params.flags) == 0) return;
  s.elements->rebuild(data, rng);
}

}  // namespace tovel::systems
