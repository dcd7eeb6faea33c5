// Posed model drawing: the view, the frame's material scroll, and per mesh the choice
// between the opaque batch and the depth-sorted translucent item.
#include "tovel/desktop/posed_draw.h"

#include <algorithm>
#include <bit>

#include "tovel/desktop/draw_room.h"
#include "tovel/desktop/ps2f32.h"

namespace tovel::desktop {
namespace {

using F = Ps2F32;
constexpr float kLeast = 0.0078125f;      // 1/128: anything fainter is not drawn
constexpr float kOpaque = 0.9921875f;     // 127/128: treated as fully opaque
constexpr std::uint8_t kFogDensity = 25;

}  // namespace

// Draws nothing without a file. A camera of the player's own replaces the given view but keeps its
// params. The material offsets are worked out once here and shared by all the objects, and the
// player's alpha multiplies each object's own.
void draw_posed_player(Layers& layers, std::int16_t layer, const View& given, const AnimPlayer& player,
                       std::uint8_t depth_test, const PosedDrawOptions& options) {
  if (!player.file) return;
  View view = given;
  if (player.camera) view = View::from_camera(given.params, *player.camera);
  const MaterialAnim materials = material_anim(player);
  for (const PosedObject& o : player.render())
    draw_posed_object(layers, layer, view, *player.file, o, materials, player.alpha, depth_test, options);
}

// Gives each animated material its two texture offsets at the time the player has reached. If two
// tracks name the same material, the later one wins.
MaterialAnim material_anim(const AnimPlayer& player) {
  MaterialAnim out;
  if (!player.file) return out;
  const QrsFile& file = *player.file;
  for (const anim::ChannelPair& track : player.bound().channel_pairs) {
    // The material's two halves are the starting values handed to the track; a material missing
    // from the table starts at 0. The casts through uint16 stop a negative low half from spreading
    // its sign into the high one.
    std::uint32_t word = 0;
    if (const auto it = file.objects.materials.find(track.object); it != file.objects.materials.end())
      word = std::uint32_t(std::uint16_t(it->second.a)) | std::uint32_t(std::uint16_t(it->second.b)) << 16;
    // Each half of v loses its low four bits and keeps the next eight: 0x01200340 gives 0x34 and
    // 0x12.
    const std::uint32_t v = track.eval_fixed(player.reached, std::uint16_t(word), std::uint16_t(word >> 16));
    out.insert_or_assign(track.object, std::array<std::uint8_t, 2>{std::uint8_t(v >> 4), std::uint8_t(v >> 20)});
  }
  return out;
}

// Takes over the parts and hands the filled draw to the caller, who owns it.
std::unique_ptr<gs::ModelDraw> model_draw_item(const PosedDrawContext& c, std::vector<gs::ModelPart> parts) {
  std::unique_ptr<gs::ModelDraw> d = reused_model_draw();
  d->parts = std::move(parts);
  set_model_draw(*d, c);
  return d;
}

// Sets the state that comes from the context and leaves parts alone, so callers may fill them
// before or after.
void set_model_draw(gs::ModelDraw& draw, const PosedDrawContext& c) {
  gs::ModelDraw* d = &draw;
  d->file = c.file->name;
  d->scissor = {0, 511, 0, 447};
  d->z_write = 1;
  d->z_test = std::uint8_t(c.depth_test + 1);
  d->blend = blend_mode(c.info->kind);
  // z_write is on for both kinds, so the alpha test decides who writes depth. With kNever each
  // pixel fails and kFbOnly writes colour alone; kind 0 does that just for pixels below the
  // reference.
  d->alpha_test = c.info->kind == 0 ? std::pair<std::uint8_t, std::uint8_t>{gs::afail::kFbOnly, gs::atst::kGequal}
                                    : std::pair<std::uint8_t, std::uint8_t>{gs::afail::kFbOnly, gs::atst::kNever};
  d->matrix = c.matrix;
  d->model = std::uint32_t(c.object->model);
  d->far_limit = 1000.0f;
  d->tcc = 1, d->bilinear = 1, d->tfx = 0;
  if (c.fog) d->fog = std::array<std::uint8_t, 4>{kFogDensity, (*c.fog)[0], (*c.fog)[1], (*c.fog)[2]};
  d->light = c.light;
  d->colour = c.colour;
  d->cull = 1;
}

void draw_posed_object(Layers& layers, std::int16_t layer, const View& view, const QrsFile& file,
                       const PosedObject& object, const MaterialAnim& materials, float alpha, std::uint8_t depth_test,
                       const PosedDrawOptions& options) {
  // The two alphas multiply, and the product scales each mesh below; a product under 1/128 skips
  // the object before its model is looked up.
  const float a = alpha * object.alpha;
  if (a < kLeast || file.models.empty()) return;
  const auto found = file.models.find(object.model);
  if (found == file.models.end()) return;
  const ModelInfo& info = found->second;

  // The parts go straight into the two draws, kept ones of the thread's frames before.
  std::unique_ptr<gs::ModelDraw> solid_draw = reused_model_draw(), faint_draw = reused_model_draw();
  std::vector<gs::ModelPart>& opaque = solid_draw->parts;
  std::vector<gs::ModelPart>& translucent = faint_draw->parts;
  // Meshes are taken from last to first, and both part lists keep that order.
  for (std::size_t i = info.materials.size(); i-- > 0;) {
    const MeshMaterial& m = info.materials[i];
    float f = m.material_value * a;
    if (f < kLeast) continue;
    // A mesh is opaque only if its strength, its texture bits and the model's kind all allow it.
    // With kind 0, bit 0x8 clear, a value of 1.0 and an alpha of 0.995 it passes and is rounded up
    // to 1.0; at 0.9 it goes to the sorted item.
    const bool solid = f >= kOpaque && !(m.texture_byte_b & 0x8) && info.kind == 0;
    if (solid) f = 1.0f;
    gs::ModelPart part;
    part.object = std::uint32_t(i);
    part.alpha_scale = f;
    part.wrap = (m.texture_byte_b & 0x10) ? gs::Wrap::Clamp : gs::Wrap::Repeat;
    if (m.mesh_kind == 1)
      if (const auto it = materials.find(m.material_id); it != materials.end()) part.uv_offset = it->second;
    // 128 at a strength of 0.5 gives 64. The clamp is needed because converting a float outside
    // the byte's range is undefined in C++.
    part.alpha = std::uint8_t(std::clamp(float(m.texture_byte_a) * f, 0.0f, 255.0f));
    (solid ? opaque : translucent).push_back(part);
  }

  // This context points into the file and the object, so it must not outlive them; both draws are
  // filled from it.
  PosedDrawContext c{&file,     &object,     view.transform(object.world), &info, depth_test, layers.model_fog,
                     std::nullopt, layers.model_colour};
  if (options.light) c.light = options.light(info, object.world);
  // opaque and translucent refer to vectors inside the two draws, so each is tested before its
  // draw is moved away. A draw with no parts goes back for reuse.
  if (!opaque.empty()) {
    set_model_draw(*solid_draw, c);
    Batch batch = reused_batch();
    batch.emplace_back(std::move(solid_draw));
    layers.push(layer, std::move(batch));
  } else {
    keep_model_draw(std::move(solid_draw));
  }
  if (translucent.empty()) {
    keep_model_draw(std::move(faint_draw));
  } else {
    float depth = 0;
    const gs::Mat4& m = c.matrix;
    if (options.depth_at_origin) {
      depth = view.depth(std::array<float, 3>{F::value(object.world[3].x), F::value(object.world[3].y),
                                              F::value(object.world[3].z)});
    } else if (info.bounds.flag & 1) {
      // The third point is the centre of the bounds, as bounds_of stores it.
      const ps2f::Vec4& p = info.bounds.points[2];
      const float x = F::value(p.x), y = F::value(p.y), z = F::value(p.z);
      // One component of the point times the matrix, with the point as a row and w taken as 1;
      // components 2 and 3 are z and w, whose quotient is the sort depth.
      auto lane = [&](int j) { return ((x * m[std::size_t(j)] + y * m[std::size_t(4 + j)]) + z * m[std::size_t(8 + j)]) + m[std::size_t(12 + j)]; };
      depth = F::div(lane(2), lane(3));
    } else {
      depth = F::div(m[11], m[15]);
    }
    set_model_draw(*faint_draw, c);
    layers.push_depth(layer, std::move(faint_draw), depth);
  }
}

// Uses the layers' own view and a fixed depth test of 1; the player's depth_test applies in
// draw_in.
void AnimPlayer::draw(Layers& layers) const { draw_posed_player(layers, kPosedLayer, layers.view, *this, 1, {}); }

void AnimPlayer::draw_in(Layers& layers, std::int16_t layer, const View& view) const {
  draw_posed_player(layers, layer, view, *this, depth_test, {});
}

}  // namespace tovel::desktop
