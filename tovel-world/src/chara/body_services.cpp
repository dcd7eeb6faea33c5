// The characters' services the world runs with: bodies come from the model files and
// are drawn into the frame's layers with their member's pose.
#include <bit>

#include "tovel/data/ps2f.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/desktop/sprite.h"
#include "tovel/desktop/view_shadow.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/chara/layers_target.h"
#include "tovel/world/chara/model_lighting.h"
#include "tovel/world/chara/posed_model.h"
#include "tovel/world/combat.h"
#include "tovel/world/combat/member_record.h"
#include "tovel/world/frame_ops.h"
#include "tovel/world/systems/draw.h"
#include "tovel/world/world.h"

namespace tovel::chara {
namespace {

using desktop::host_matrix;

// The object's texture scroll: the part's own offsets first (a posed node's, the field
// water's), then the area's scrolls; none leaves its textures where they are.
std::optional<std::array<std::uint8_t, 2>> part_scroll(const PartDraw& part) {
  std::uint16_t packed = 0;
  if (const auto it = part.offsets.find(static_cast<std::uint32_t>(part.object)); it != part.offsets.end()) {
    packed = it->second;
  } else if (part.scrolls == nullptr) {
    return std::nullopt;
  } else if (const auto at = part.scrolls->find(part.object); at != part.scrolls->end()) {
    packed = at->second;
  } else {
    return std::nullopt;
  }
  return std::array<std::uint8_t, 2>{static_cast<std::uint8_t>(packed & 0xFF), static_cast<std::uint8_t>(packed >> 8)};
}

}  // namespace

// The layers carry their own view; the draw parameters have no place in a model instance
// and are dropped. A lit part takes its lights into the renderer, which then colours its
// vertices from their normals instead of their stored colours. A depth-fog tint becomes
// the renderer's fog per vertex; a character's own tint has no renderer meaning yet.
void LayersTarget::draw_part(std::int16_t layer, const ps2f::Mat4&, const PartDraw& part, const Tint& tint,
                             std::span<const std::uint64_t>, std::array<std::uint8_t, 2> draw_flags) {
  systems::ModelInstance instance;
  if (part.lighting) instance.light = renderer_lights(*part.lighting);
  if (tint.kind == 2) {
    instance.fog_curve = systems::linear_fog(tint.slope, tint.intercept, tint.far, tint.near);
    instance.fog_colour = tint.colour;
  }
  instance.matrix = part.matrix;
  instance.file = part.file;
  instance.model = static_cast<std::int32_t>(part.file->object_by_id(part.object).first);
  instance.alpha = std::bit_cast<float>(part.alpha);
  instance.scroll = part_scroll(part);
  if (draw_flags[0] != 0) instance.blend_override = draw_flags[1];
  instance.nodes.reserve(part.palette.size());
  for (const ps2f::Mat4& m : part.palette) instance.nodes.push_back(host_matrix(m));
  systems::draw_model_nodes(layers_, layer, layers_.view, instance);
}

// The shadow goes into the target of the draw's style (the second for a posed entry's
// shadows) at the draw's level; the object's parameters are the point its shadow is cast
// toward, and without them the point of the draw before stays. Level and target go back
// to the defaults for the next draw.
void LayersTarget::draw_shadow(const desktop::ShadowEntry& shadow, const ps2f::Mat4& matrix,
                               const std::optional<ps2f::Vec4>& params) {
  desktop::ShadowSet& set = layers_.shadows;
  set.level = shadow_level;
  set.part_index = shadow_style;
  desktop::LightPointArg point = std::monostate{};
  if (params) point = *params;
  set.draw(shadow.mesh, shadow.scale, host_matrix(matrix), point);
  set.level = 128;
  set.part_index = 0;
}

// Each cell is drawn from the sprite as it came, at its own pen; the pen comes back as it
// was, so the system's next frame sets up from the same.
void LayersTarget::draw_sprites(desktop::Sprite& sprite, std::span<const SpriteCell> cells) {
  const float x = sprite.x, y = sprite.y;
  const desktop::Viewport viewport = desktop::Viewport::full_screen();
  for (const SpriteCell& c : cells) {
    sprite.x = c.x;
    sprite.y = c.y;
    sprite.draw_cell(c.cell, viewport);
  }
  sprite.x = x;
  sprite.y = y;
  sprite.flush(layers_);
}

}  // namespace tovel::chara

namespace tovel::world {
namespace {

using chara::LayersTarget;

class BodyServices final : public CharaServices {
 public:
  void draw(WorldState& world, const BodyDraw& draw, desktop::Layers& layers) override {
    switch (draw.what) {
      case BodyDraw::Body:
      case BodyDraw::SpcBody:
      case BodyDraw::Kind0Body:
      case BodyDraw::Kind1Body:
      case BodyDraw::Kind4Body: draw_member(world, draw, layers); break;
      case BodyDraw::PosedChara: draw_posed_chara(world, draw, layers); break;
      case BodyDraw::PosedModel: draw_boss_posed(world, draw, layers, std::nullopt); break;
      case BodyDraw::Wave: draw_boss_posed(world, draw, layers, "ANM_xx11wave"); break;
      case BodyDraw::ModelNodes: draw_boss_nodes(world, draw, layers); break;
      default: break;
    }
  }

 private:
  // A member whose record holds a body and its pose, at its body matrix and alpha, with
  // the record's shadow strength and value (world combat fills the records). Members and the
  // player take their lit bit from the record's flag word; the other kinds from the
  // draw. The record's colour is the character's own tint when its bit 0 is set, except
  // for kind-1 members, whose tint is left to the area's fog.
  void draw_member(WorldState& world, const BodyDraw& draw, desktop::Layers& layers) {
    const MemberRecord* record = posed_record(world, draw.slot);
    if (!record) return;
    chara::Tint tint;
    if (draw.what != BodyDraw::Kind1Body && (record->colour & 1u) != 0 && record->colour != 0xFFFFFFFFu) {
      tint.kind = 1;
      for (std::size_t i = 0; i < 3; ++i) tint.own[i] = static_cast<std::uint8_t>(record->colour >> (8 * (i + 1)));
    }
    const bool lit = draw.what == BodyDraw::Body ? (record->draw_flags & MemberRecord::kNodeHide) != 0 : draw.lit;
    draw_record(*record, draw, layers, record->body_matrix, lit, tint);
  }

  // A party character: its record's body in its pose, standing where the record says and
  // turned as it says, with the area's fog over it.
  void draw_posed_chara(WorldState& world, const BodyDraw& draw, desktop::Layers& layers) {
    const MemberRecord* record = posed_record(world, draw.slot);
    if (!record) return;
    chara::Tint tint = tint_of(draw);
    draw_record(*record, draw, layers, member_model_matrix(*record), draw.lit, tint);
  }

  // The slot's record when it holds a body file and a pose.
  static const MemberRecord* posed_record(const WorldState& world, std::uint64_t slot) {
    const auto it = world.combat.members.find(slot);
    if (it == world.combat.members.end()) return nullptr;
    const MemberRecord& record = it->second;
    return record.model && record.model->file && record.pose ? &record : nullptr;
  }

  // The record's body in its pose from `root`, at the record's alpha and shadow, in the
  // draw's lights.
  void draw_record(const MemberRecord& record, const BodyDraw& draw, desktop::Layers& layers, const ps2f::Mat4& root,
                   bool lit, chara::Tint& tint) {
    chara::BodyInputs in;
    in.prop = record.model.get();
    in.pose = &*record.pose;
    in.root = root;
    in.alpha = in.attachment_alpha = record.alpha;
    in.view = layers.view.matrix;
    in.lights = draw.lights ? &*draw.lights : &no_lights_;
    in.lit = lit;
    LayersTarget target(layers);
    chara::draw_body_with_shadow(target, lighting_, record.shades[0], record.shades[1], in, tint);
  }

  static const desktop::QrsFile* boss_file(const WorldState& world, std::uint32_t file) {
    if (!world.combat.boss || !world.combat.boss->data) return nullptr;
    const auto& files = world.combat.boss->data->files;
    return file < files.size() ? files[file].get() : nullptr;
  }

  // A colour override is the draw's own tint; a fog override its depth fog.
  static chara::Tint tint_of(const BodyDraw& draw) {
    chara::Tint tint;
    if (draw.colour) {
      tint.kind = 1;
      for (std::size_t i = 0; i < 4; ++i) tint.own[i] = static_cast<std::uint8_t>(*draw.colour >> (8 * i));
    } else if (draw.fog) {
      tint.kind = 2;
      tint.slope = std::bit_cast<float>(draw.fog->slope);
      tint.intercept = std::bit_cast<float>(draw.fog->offset);
      tint.far = std::bit_cast<float>(draw.fog->far_alpha);
      tint.near = std::bit_cast<float>(draw.fog->near_alpha);
      for (std::size_t i = 0; i < 3; ++i) tint.colour[i] = static_cast<std::uint8_t>(draw.fog->colour >> (8 * i));
    }
    return tint;
  }

  // A boss model posed by the clip the draw names (its object number, or the clip of
  // that name) at the draw's time, from the draw's matrix.
  void draw_boss_posed(WorldState& world, const BodyDraw& draw, desktop::Layers& layers,
                       std::optional<std::string_view> clip_name) {
    const desktop::QrsFile* file = boss_file(world, draw.file);
    if (!file) return;
    const std::optional<std::size_t> clip = clip_name ? file->find(*clip_name) : std::optional<std::size_t>(draw.object);
    if (!clip || *clip >= file->anims.size()) return;
    chara::Pose pose;
    pose.clip = *clip;
    pose.time = pose.shown = static_cast<std::uint32_t>(draw.value);
    chara::PosedModelInputs in;
    in.layer = draw.layer;
    in.view = layers.view.matrix;
    in.file = file;
    in.pose = &pose;
    in.root = draw.matrix;
    in.tint = tint_of(draw);
    LayersTarget target(layers);
    chara::draw_posed_model(target, in);
  }

  // Each object of the draw's node list at the draw's matrix.
  void draw_boss_nodes(WorldState& world, const BodyDraw& draw, desktop::Layers& layers) {
    const desktop::QrsFile* file = boss_file(world, draw.file);
    if (!file) return;
    LayersTarget target(layers);
    const chara::Tint tint = tint_of(draw);
    for (const std::uint32_t object : draw.nodes) {
      chara::PartDraw part;
      part.file = file;
      part.object = static_cast<std::int32_t>(object);
      part.matrix = draw.matrix;
      target.draw_part(draw.layer, layers.view.matrix, part, tint, {}, {});
    }
  }

  // Lit parts take the area's lights where they stand.
  chara::AreaLighting lighting_;
  // The lights of a draw that brings none.
  const chara::LightSet no_lights_{};
};

}  // namespace

std::unique_ptr<CharaServices> make_chara_services() { return std::make_unique<BodyServices>(); }

}  // namespace tovel::world
