// The field object's build, its place, its frame's move and its two marker points.
#include <array>
#include <cmath>
#include <string_view>

#include "float_words.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/pose.h"
#include "tovel/world/fx.h"
#include "tovel/world/systems/tobj.h"

namespace tovel::systems {
namespace {

struct TobjKind {
  std::string_view file, clip;
};
constexpr std::array<TobjKind, 5> kTobjKinds = {{
    {"t1", "ANM_sft1s1a"},
    {"t2", "ANM_sft2bas1a"},
    {"se3_5wh1", "ANM_se3_5wh1a"},
    {"t4", "ANM_sft4s1a"},
    {"t5", "ANM_sft5sle0"},
}};
// Type 4 runs as well as sleeps; the console looked its run up twice and kept both.
constexpr std::string_view kTobjRunClip = "ANM_sft5run0";
constexpr std::array<std::string_view, 2> kTobjMarkers = {"OBJ_dummy_rei0", "OBJ_dummy_rei1"};

constexpr std::uint32_t kTobjDegrees = f32(57.29578f);
constexpr std::uint32_t kTobjLean = f32(1.0471976f);  // pi / 3
constexpr std::uint32_t kTobjWalk = f32(10.0f);
constexpr double kTobjFar = 19200.0;

// A drawn heading of -180 to 179 degrees, in radians.
std::uint32_t tobj_heading(std::uint32_t r) {
  return ps2f::div(ps2f::from_i32(static_cast<std::int32_t>(r % 360) - 180), kTobjDegrees);
}
// A drawn offset of -half to span - half - 1.
std::uint32_t tobj_offset(std::uint32_t r, std::uint32_t span, float half) {
  return ps2f::sub(draw_float(r % span), f32(half));
}

// The point brought into the wrap rectangle around the viewer, kept a place of the world.
ps2f::Vec4 tobj_wrapped(const ps2f::Vec4& p, const AmbientContext& view) {
  const ps2f::Vec4 d = wrap_into_box(p, view.viewer, view.box);
  return {ps2f::add(d.x, view.viewer.x), ps2f::add(d.y, view.viewer.y), p.z, ps2f::kOne};
}
// The height above it plus the ground's when the ground there is above 0.
std::uint32_t tobj_over_ground(const AmbientContext& view, const ps2f::Vec4& p, float above) {
  const std::uint32_t h = view.ground ? view.ground->height(p.x, p.y) : 0;
  return ps2f::lt(0, h) ? ps2f::add(f32(above), h) : f32(above);
}

// A cloth time on by the step, back past 1.0, and the frame it shows.
std::int32_t tobj_cloth_step(std::uint32_t& time, float step) {
  time = ps2f::add(time, f32(step));
  if (ps2f::lt(ps2f::kOne, time)) time = ps2f::sub(time, ps2f::kOne);
  return ps2f::to_i32(ps2f::mul(time, f32(4096.0f)));
}

// 3. At the end of its timer the object goes elsewhere near the view, and away a while.
void tobj_elsewhere(TobjRecord& o, const AmbientContext& view, Rng& rng) {
  const ps2f::Vec4 previous = o.position;
  o.heading = o.rotation.z = tobj_heading(rng.next());
  o.counter = static_cast<std::int32_t>(rng.next() % 500 + 230);
  const std::uint32_t x = ps2f::add(view.viewer.x, tobj_offset(rng.next(), 15000, 7500.0f));
  const std::uint32_t y = ps2f::add(view.viewer.y, tobj_offset(rng.next(), 15000, 7500.0f));
  o.position = {x, y, 0, o.position.w};
  o.position.z = tobj_over_ground(view, o.position, 2400.0f);
  if (o.type == 3) {
    const std::uint32_t dx = tobj_offset(rng.next(), 4000, 2000.0f);
    const std::uint32_t dy = tobj_offset(rng.next(), 4000, 2000.0f);
    o.position = view.viewer;
    o.position.x = ps2f::add(view.viewer.x, dx);
    o.position.y = ps2f::add(view.viewer.y, dy);
  } else if (o.type == 1) {
    o.position.z = ps2f::add(o.position.z, f32(1600.0f));
    o.rotation.z = 0;
    o.rotation.x = ps2f::mul(battle::heading(o.position, previous), f32(0.25f));
  }
  o.hidden = static_cast<std::int32_t>(rng.next() % 100 + 30);
}

}  // namespace

TobjRecord tobj_place(std::int32_t type, Rng& rng) {
  TobjRecord o;
  o.type = type;
  const std::uint32_t heading = tobj_heading(rng.next());
  o.counter = static_cast<std::int32_t>(rng.next() % 600 + 630);
  const std::uint32_t r3 = rng.next(), r4 = rng.next();
  if (type == 3) {
    o.position = {tobj_offset(r3, 5000, 2500.0f), tobj_offset(r4, 5000, 2500.0f), 0, 0};
    o.rotation = {kTobjLean, 0, 0, ps2f::kOne};
    o.counter = 1;
  } else {
    o.position = {draw_float(r3 % 12000), draw_float(r4 % 12000), 0, 0};
    o.rotation = {0, 0, heading, ps2f::kOne};
  }
  o.heading = heading;
  o.walk = kTobjWalk;
  return o;
}

FieldObjectState tobj_build(BuildContext& c) {
  FieldObjectState s;
  s.object.state = 2;
  if (!c.field) return s;
  const auto object = static_cast<std::int32_t>(c.field->object);
  // 2. Most fields have no object; a value past the types draws nothing at all.
  if (object < 0 || object >= static_cast<std::int32_t>(kTobjKinds.size())) return s;
  if (c.rng.next() % 100 <= 85) return s;
  // 3. Its place, and the request the walkers of types 0 and 2 make.
  s.object = tobj_place(object, c.rng);
  if (object == 0 || object == 2) c.requests.push_back(world::EffectNote{4, 0, {}, {}});
  // 4. Its file and clips.
  const TobjKind& type = kTobjKinds[static_cast<std::size_t>(object)];
  if (!c.assets) return s;
  auto file = desktop::QrsFile::load(*c.assets, type.file);
  if (!file) return s;
  s.model = std::move(*file);
  if (const auto clip = s.model->find(type.clip)) s.parts.push_back({*clip, 0, 0, 256});
  if (object == 4) {
    for (int twice = 0; twice < 2; ++twice) {
      if (const auto run = s.model->find(kTobjRunClip)) s.parts.push_back({*run, 0, 0, 256});
    }
  }
  // The cloth materials are the second type's own.
  if (object == 1) s.object.cloth = 1;
  return s;
}

void tobj_move(TobjRecord& o, const AmbientContext& view, Rng& rng) {
  // 1. Away.
  if (o.hidden > 0) {
    --o.hidden;
    return;
  }
  // 2. Floating or walking.
  if (o.type == 1) {
    o.cloth_frames[0] = tobj_cloth_step(o.cloth_times[0], 0.003f);
    o.cloth_frames[1] = tobj_cloth_step(o.cloth_times[1], 0.0015f);
    o.position = tobj_wrapped(o.position, view);
    o.position.z = tobj_over_ground(view, o.position, 4000.0f);
  } else if (o.type == 3) {
    o.position = tobj_wrapped(o.position, view);
    o.position.z = tobj_over_ground(view, o.position, 6000.0f);
  } else {
    const float heading = std::bit_cast<float>(o.heading);
    o.position.x = ps2f::add(o.position.x, ps2f::mul(o.walk, f32(std::sin(heading))));
    o.position.y = ps2f::add(o.position.y, ps2f::mul(ps2f::neg(o.walk), f32(std::cos(heading))));
    o.position = tobj_wrapped(o.position, view);
    const ps2f::Vec4 d = wrap_into_box(o.position, view.viewer, view.box);
    const double dx = std::bit_cast<float>(d.x), dy = std::bit_cast<float>(d.y);
    o.far = std::sqrt(dx * dx + dy * dy) > kTobjFar ? 1 : 0;
    o.position.z = tobj_over_ground(view, o.position, 2400.0f);
  }
  // 3. Its timer.
  if (--o.counter <= 0) tobj_elsewhere(o, view, rng);
}

std::array<ps2f::Vec4, 2> tobj_marker_points(const FieldObjectState& s) {
  std::array<ps2f::Vec4, 2> out{};
  for (ps2f::Vec4& p : out) p = {0, 0, 0, ps2f::kOne};
  if (!s.model || s.parts.empty()) return out;
  chara::Pose pose;
  pose.clip = s.parts.front().clip;
  pose.time = s.parts.front().time;
  pose.shown = s.parts.front().shown;
  const chara::NodeWorld nodes =
      pose.evaluate(*s.model, ps2f::Mat4::from_rt_xyz(s.object.position, s.object.rotation), {});
  for (std::size_t k = 0; k < kTobjMarkers.size(); ++k) {
    const auto at = s.model->object_index(kTobjMarkers[k]);
    if (!at) continue;
    const auto node = nodes.find(*at);
    if (node == nodes.end()) continue;
    out[k] = node->second.rows[3];
    out[k].w = ps2f::kOne;
  }
  return out;
}

}  // namespace tovel::systems
