/*
 * Each frame the update lets the behaviour step change the object, then builds up to three
 * instances from it and asks for one draw per instance. The query later turns an instance's index
 * into a full draw, adding the model, the first part and the cloth's overrides. The instances are
 * the state both share, so a query sees what the last full update left.
 */
#include "tovel/world/systems/tobj.h"

#include <string_view>

#include "float_words.h"
#include "tovel/data/anim.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel::systems {
namespace {

// A type-3 object leans over by a sixth of a turn.
constexpr std::uint32_t kTilt = f32(1.0472f);

// State 2 is what a build leaves when the field has no object; hidden is the countdown of frames
// spent away.
bool active(const FieldObjectState& s) { return s.object.state != 2 && s.object.hidden <= 0; }

}  // namespace

void field_object_update(FieldObjectState& s, std::uint8_t frame_kind, FrameContext& frame,
                         const AmbientContext& view, FieldObjectSteps& steps) {
  TobjRecord& o = s.object;
  if (frame_kind != 0 || o.state == 2) return;
  // This comes before the active test because the behaviour can hide the object or bring it to its
  // last hidden frame.
  if (frame.rng) steps.behave(o, view, *frame.rng);
  s.instances.clear();
  if (active(s)) {
    // 1. The speed climbs to its top while the counter runs above 100 and falls back to 0
    //    below it.
    const std::uint32_t top = o.type == 0 || o.type == 2 ? f32(0.8f) : ps2f::kOne;
    // Types 0 and 2 pass this test even at their top: 0.8 climbs to 0.81 and is cut back to 0.8.
    if (o.counter > 100 && ps2f::lt(o.speed, ps2f::kOne)) {
      o.speed = ps2f::add(o.speed, f32(0.01f));
      if (ps2f::lt(top, o.speed)) o.speed = top;
    } else if (o.counter < 100) {
      o.speed = ps2f::sub(o.speed, f32(0.01f));
      if (ps2f::lt(o.speed, 0)) o.speed = 0;
    }
    const std::uint32_t value = o.counter == 100 ? (o.type == 0 ? f32(0.8f) : ps2f::kOne) : o.speed;
    // 2. Its matrix; the moving kinds sound as they go.
    if (o.type == 3) o.rotation = {kTilt, 0, 0, 0};
    const ps2f::Mat4 matrix = ps2f::Mat4::from_rt_xyz(o.position, o.rotation);
    // A zero exponent means a speed of zero, so an object at rest sends no note.
    if ((o.type == 0 || o.type == 2 || o.type == 4) && ps2f::detail::exponent(o.speed) != 0 && frame.requests) {
      world::EffectNote n;
      n.kind = 5;
      n.value = o.speed;
      n.position = o.position;
      frame.requests->push_back(n);
    }
    if (o.state % 2 == 0) {
      const auto scaled = static_cast<std::uint16_t>(ps2f::to_i32(ps2f::mul(f32(256.0f), o.speed)));
      // Half the scaled speed, rounded up: 1.0 gives 256, then 257 / 2 = 128, which fits the byte.
      const auto speed = static_cast<std::uint8_t>((scaled + 1) / 2);
      const std::uint32_t height = ps2f::mul(f32(3.0f), o.position.z);
      s.instances.push_back({matrix, 0, height, speed, value});
      if (o.type == 4) {
        const auto points = steps.extra_points(s);
        for (std::uint64_t k = 0; k < 2; ++k) {
          const ps2f::Mat4 m = ps2f::Mat4::from_rt_xyz(points[k], {o.rotation.x, 0, o.rotation.z, 0});
          s.instances.push_back({m, k + 1, height, speed, value});
        }
      }
    }
    // 3. Its parts' clips.
    if (s.model) {
      for (TobjPart& part : s.parts) {
        if (part.clip >= s.model->anims.size()) continue;
        const anim::AdvanceResult r = s.model->anims[part.clip].advance(part.time, part.step);
        part.time = r.time;
        part.shown = r.clamped;
      }
    }
  }
  // The index i comes back as the query's index, and 6 is the one query number it answers.
  for (std::size_t i = 0; i < s.instances.size(); ++i) push_draw(frame, 19, 6, 0, i);
}

std::optional<TobjDraw> field_object_query(const FieldObjectState& s, std::int16_t query, std::uint64_t index) {
  if (query != 6 || index >= s.instances.size() || !s.model) return std::nullopt;
  const TobjInstance& i = s.instances[static_cast<std::size_t>(index)];
  TobjDraw d;
  d.value = i.value;
  d.height = i.height;
  d.speed = i.speed;
  d.model = s.model;
  if (!s.parts.empty()) d.part = s.parts.front();
  d.matrix = i.matrix;
  if (s.object.state != 2 && s.object.cloth == 1) {
    // The cloth's two materials show the frames the behaviour chose.
    constexpr std::array<std::string_view, 2> kCloth = {"MAT_sft2clo1", "MAT_sft2clo2"};
    for (std::size_t k = 0; k < kCloth.size(); ++k) {
      const auto id = s.model->object_index(kCloth[k]);
      if (!id) continue;
      const auto m = s.model->objects.materials.find(*id);
      if (m == s.model->objects.materials.end()) continue;
      // Sixteen frames make one step and the byte wraps: from a base of 0, frame 2048 gives 128
      // and frame 4096 gives 0.
      d.overrides[*id] = static_cast<std::uint8_t>((s.object.cloth_frames[k] - m->second.value) >> 4);
    }
  }
  return d;
}

}  // namespace tovel::systems
