// The characters' services the world runs with: bodies come from the model files and
// are drawn into the frame's layers with their member's pose.
#include <bit>

#include "tovel/data/ps2f.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/frame_ops.h"
#include "tovel/world/systems/draw.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

gs::Mat4 host_matrix(const ps2f::Mat4& m) {
  gs::Mat4 out{};
  for (std::size_t r = 0; r < 4; ++r) {
    const ps2f::Vec4& row = m.rows[r];
    out[4 * r + 0] = std::bit_cast<float>(row.x);
    out[4 * r + 1] = std::bit_cast<float>(row.y);
    out[4 * r + 2] = std::bit_cast<float>(row.z);
    out[4 * r + 3] = std::bit_cast<float>(row.w);
  }
  return out;
}

// Part draws become model instances of the frame's layers, seen through the layers'
// own view; shadows go to the layers' shadow set at the target's level.
class LayersTarget final : public chara::BodyTarget {
 public:
  explicit LayersTarget(desktop::Layers& layers) : layers_(layers) {}

  void draw_part(std::int16_t layer, const ps2f::Mat4&, const chara::PartDraw& part, const chara::Tint&,
                 std::span<const std::uint64_t>, std::array<std::uint8_t, 2> draw_flags) override {
    systems::ModelInstance instance;
    instance.matrix = part.matrix;
    instance.file = part.file;
    instance.model = static_cast<std::int32_t>(part.file->object_by_id(part.object).first);
    instance.alpha = std::bit_cast<float>(part.alpha);
    if (draw_flags[0] != 0) instance.blend_override = draw_flags[1];
    instance.nodes.reserve(part.palette.size());
    for (const ps2f::Mat4& m : part.palette) instance.nodes.push_back(host_matrix(m));
    systems::draw_model_nodes(layers_, layer, layers_.view, instance);
  }

  void draw_shadow(const desktop::ShadowEntry& shadow, const ps2f::Mat4& matrix,
                   const std::optional<ps2f::Vec4>&) override {
    layers_.shadows.level = shadow_level;
    layers_.shadows.draw(shadow.mesh, shadow.scale, host_matrix(matrix), std::monostate{});
    layers_.shadows.level = 128;
  }

 private:
  desktop::Layers& layers_;
};

class BodyServices final : public CharaServices {
 public:
  void draw(WorldState& world, const BodyDraw& draw, desktop::Layers& layers) override {
    switch (draw.what) {
      case BodyDraw::Body:
      case BodyDraw::SpcBody:
      case BodyDraw::Kind0Body:
      case BodyDraw::Kind1Body:
      case BodyDraw::Kind4Body: draw_member(world, draw, layers); break;
      default: break;
    }
  }

 private:
  // A member whose record holds a body and its pose, at its body matrix, at full
  // strength; world combat fills the records.
  void draw_member(WorldState& world, const BodyDraw& draw, desktop::Layers& layers) {
    const auto it = world.combat.members.find(draw.slot);
    if (it == world.combat.members.end()) return;
    const MemberRecord& record = it->second;
    if (!record.model || !record.model->file || !record.pose) return;
    const chara::LightSet no_lights;
    chara::BodyInputs in;
    in.prop = record.model.get();
    in.pose = &*record.pose;
    in.root = record.body_matrix;
    in.view = layers.view.matrix;
    in.lights = draw.lights ? &*draw.lights : &no_lights;
    in.lit = draw.lit ? 1 : 0;
    LayersTarget target(layers);
    chara::Tint tint;
    chara::draw_body_with_shadow(target, lighting_, ps2f::kOne, 0, in, tint);
  }

  // The model-lighting operation is world combat's; until it lands every part keeps its
  // vertex colours.
  chara::UnlitParts lighting_;
};

}  // namespace

std::unique_ptr<CharaServices> make_chara_services() { return std::make_unique<BodyServices>(); }

}  // namespace tovel::world
