// A stream scene's models drawn into a frame: the view of its camera, the shadow targets of
// its shadow lights, then each object of its layer lists with its shadow, its opacity, its
// three lights, the depth fog and the blend of its model entry; opaque parts go into one
// batch, translucent ones into one depth-sorted item.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "tovel/data/fatal.h"
#include "tovel/data/light.h"
#include "tovel/data/model.h"
#include "tovel/desktop/ps2f32.h"
#include "tovel/desktop/view_shadow.h"
#include "tovel/stream/draw.h"

namespace tovel::stream {
namespace {

constexpr std::uint32_t kLeast = 0x3C000000u;   // 1/128: anything fainter is not drawn
constexpr std::uint32_t kOpaque = 0x3F7E0000u;  // 127/128: below it a part is translucent
constexpr std::uint8_t kForcedTranslucent = 0x08, kClampedPart = 0x10;
constexpr std::uint16_t kAttached = 0x6;
constexpr std::int32_t kTexturedPart = 1;

float value(std::uint32_t bits) { return std::bit_cast<float>(bits); }

template <class T>
const T& at_index(const std::vector<T>& list, std::size_t i, const char* what) {
  if (i >= list.size()) fatal(fmt::format("stream drawing: {} index {} is past its list of {}", what, i, list.size()));
  return list[i];
}

// (v difference >> 4) in the high byte and (u difference >> 4) in the low one, the texture
// moved by what the scene's offset command placed for the part's texture name.
std::array<std::uint8_t, 2> texture_offset(const desktop::MeshMaterial& m, const StreamFile& file,
                                           const StreamScene& scene) {
  if (m.mesh_kind != kTexturedPart) return {0, 0};
  const auto& names = file.qrs->index.objects;
  if (m.material_id < 0 || std::size_t(m.material_id) >= names.size()) return {0, 0};
  const auto place = scene.offset_pairs.find(names[std::size_t(m.material_id)].name);
  if (place == scene.offset_pairs.end()) return {0, 0};
  const auto part_u = std::int32_t(std::uint32_t(m.material_word) & 0xFFFFu);
  const auto part_v = std::int32_t(std::uint32_t(m.material_word) >> 16);
  const std::uint32_t word = ((std::uint32_t((std::int32_t(place->second.second) - part_v) >> 4) << 8) & 0xFFFFFu) |
                             (std::uint32_t((std::int32_t(place->second.first) - part_u) >> 4) & 0xFFu);
  return {std::uint8_t(word), std::uint8_t(word >> 8)};
}

gs::LightSet light_set_of(const light::ShadeMatrices& s) {
  gs::LightSet out{};
  for (std::size_t i = 0; i < 9; ++i) {
    out[i] = value(s.normal[i]);
    out[9 + i] = value(s.colour[i]);
  }
  out[18] = value(s.ambient.x);
  out[19] = value(s.ambient.y);
  out[20] = value(s.ambient.z);
  return out;
}

Vec4 scene_ambient(const StreamScene& scene) { return {scene.ambient[0], scene.ambient[1], scene.ambient[2], 0}; }

// The lights chosen for the matrix's position, turned toward its frame, and the shading
// the model's vertices multiply with.
gs::LightSet shade_at(const StreamScene& scene, const Mat4& matrix) {
  const Vec4 at{matrix[3].x, matrix[3].y, matrix[3].z, ps2f::kOne};
  const LightSet set = select_lights(scene.lights, scene.volume, scene_ambient(scene), at);
  Mat4 directions, colours;
  for (int i = 0; i < 4; ++i) {
    directions[i] = set.rows[std::size_t(i)];
    colours[i] = set.rows[std::size_t(4 + i)];
  }
  const Mat4 lit = Mat4::mul(light::Light::direction_matrix(directions), matrix);
  return light_set_of(light::shade(lit, colours));
}

// The depth a translucent model sorts by: its centre placed by the world matrix when the
// model has bounds, else the object's origin.
float model_depth(const desktop::View& view, const desktop::ModelInfo& info, const Mat4& world) {
  Vec4 at{world[3].x, world[3].y, world[3].z, ps2f::kOne};
  if ((info.bounds.flag & 1) != 0) {
    const Vec4& c = info.bounds.points[2];
    at = Mat4::apply(world, {c.x, c.y, c.z, ps2f::kOne});
  }
  return view.depth(std::array<float, 3>{value(at.x), value(at.y), value(at.z)});
}

constexpr std::uint32_t k256 = 0x43800000u;  // 256.0
// A shadow target of a shadow light: its records are drawn at the light's slot, counted at
// a darkness of 0x20 in a picture of b x c texels with d samples d apart by e.
constexpr std::uint8_t kShadowKind = 1, kShadowDarkness = 0x20;
constexpr float kGsOriginX = 1792.0f, kGsOriginY = 1824.0f, kShadowNear = 8.0f, kShadowFar = 1048576.0f;

// The shadow strength of a light as the level its shadows are filed at: 1.0 gives 128.
std::uint8_t shadow_level(std::uint32_t strength) {
  const std::int32_t t = ps2f::to_i32(ps2f::mul(k256, strength));
  // In words, as the console adds: a strength past the integers saturates and wraps to 0.
  return std::uint8_t((std::uint32_t(t) + 1u) >> 1);
}

// The object's shadow: the frame's shadow light becomes the object's, and a visible model
// files its mesh into that light's target.
void draw_object_shadow(desktop::Layers& layers, LoadedFiles files, const StreamScene& scene, std::size_t index,
                        const SceneObject& o) {
  if (!o.shadow || !o.shadow_light) return;
  if (o.shadow->file >= files.size())
    fatal(fmt::format("stream drawing: file index {} is past its list of {}", o.shadow->file, files.size()));
  const ShadowLight& light = at_index(scene.shadow_lights, *o.shadow_light, "shadow light");
  const auto& meshes = files[std::size_t(o.shadow->file)].qrs->shadow_meshes;
  const auto entry = meshes.find(o.shadow->id);
  if (entry == meshes.end()) return;
  desktop::ShadowSet& set = layers.shadows;
  set.light_direction = {value(light.direction.x), value(light.direction.y), value(light.direction.z),
                         value(light.direction.w)};
  set.part_index = *o.shadow_light;
  set.level = shadow_level(light.strength);
  const auto [seen, opacity] = scene.visibility(index);
  if (!seen) return;
  // A visible object has a model; its bounds give the point the shadow is cast toward.
  std::optional<Vec4> params;
  if (o.model->file >= files.size())
    fatal(fmt::format("stream drawing: file index {} is past its list of {}", o.model->file, files.size()));
  const auto& models = files[std::size_t(o.model->file)].qrs->models;
  if (const auto m = models.find(o.model->id); m != models.end()) params = desktop::shadow_object_params(m->second, opacity);
  desktop::LightPointArg point = std::monostate{};
  if (params) point = *params;
  set.draw(entry->second.mesh, entry->second.scale, desktop::host_matrix(scene.world_matrix(index)), point);
}
}  // namespace

desktop::ScreenRect scene_rect(const StreamScene& scene) {
  const auto& r = scene.view_rect;
  return {value(r[0]), value(r[1]), value(r[2]), value(r[3]), value(r[4]), value(r[5]), value(r[6]), value(r[7])};
}

desktop::View scene_view(const StreamScene& scene) {
  return desktop::View::from_camera(desktop::ViewParams::from_rect(scene_rect(scene)), scene.camera);
}

gs::Blend model_blend(std::uint8_t blend) {
  switch (blend & 3) {
    case 0: return {0, 1, 0, 1, 0};
    case 1: return {0, 2, 0, 1, 0};
    case 2: return {2, 0, 0, 1, 0};
    default: return {1, 2, 0, 0, 0};
  }
}

std::unique_ptr<gs::ModelDraw> model_item(std::vector<gs::ModelPart> parts, const ModelItemContext& c) {
  auto d = std::make_unique<gs::ModelDraw>();
  d->file = std::string(c.file->name.begin(), c.file->name.end());
  d->model = std::uint32_t(c.model);
  d->matrix = c.matrix;
  d->nodes = c.attachments;
  d->parts = std::move(parts);
  d->texture_remap = c.extra;
  d->scissor = c.scissor;
  d->z_write = 1;
  d->z_test = gs::ztst::kGequal;
  d->blend = model_blend(c.blend);
  // The test that keeps an opaque model's see-through texels out of the depth buffer; a
  // blended model, and one of the second set, is drawn without it.
  const bool tested = c.blend == 0 && !c.second_model;
  d->alpha_test = std::pair<std::uint8_t, std::uint8_t>{gs::afail::kFbOnly, tested ? gs::atst::kGequal : gs::atst::kNever};
  if (c.fog) {
    d->fog_curve = {1, value(c.fog->slope), value(c.fog->offset), value(std::min(c.fog->low, c.fog->high, ps2f::lt)),
                    value(std::max(c.fog->low, c.fog->high, ps2f::lt))};
    d->fog_colour = c.fog->colour;
  } else {
    d->fog_curve = {};
  }
  d->light = c.light;
  d->far_limit = value(c.far);
  d->tcc = 1, d->bilinear = 1, d->tfx = 0;
  return d;
}

void draw_model(desktop::Layers& layers, const desktop::View& view, LoadedFiles files, const StreamScene& scene,
                const ModelDrawArgs& args) {
  if (args.file >= files.size()) fatal(fmt::format("stream drawing: file index {} is past its list of {}", args.file, files.size()));
  const StreamFile& file = files[std::size_t(args.file)];
  const auto found = file.qrs->models.find(args.model);
  if (found == file.qrs->models.end()) return;
  const desktop::ModelInfo& info = found->second;

  std::vector<gs::ModelPart> opaque, translucent;
  for (std::size_t i = info.materials.size(); i-- > 0;) {
    const desktop::MeshMaterial& m = info.materials[i];
    std::uint32_t u = ps2f::mul(std::bit_cast<std::uint32_t>(m.material_value), args.opacity);
    if (ps2f::lt(u, kLeast)) continue;
    const bool see_through = ps2f::lt(u, kOpaque) || (m.texture_byte_b & kForcedTranslucent) != 0 || info.kind != 0;
    if (!see_through) u = ps2f::kOne;
    gs::ModelPart part;
    part.object = std::uint32_t(i);
    part.alpha_scale = value(u);
    part.wrap = (m.texture_byte_b & kClampedPart) != 0 ? gs::Wrap::Clamp : gs::Wrap::Repeat;
    part.uv_offset = texture_offset(m, file, scene);
    part.alpha = std::uint8_t(std::clamp(float(m.texture_byte_a) * value(u), 0.0f, 255.0f));
    (see_through ? translucent : opaque).push_back(part);
  }
  if (opaque.empty() && translucent.empty()) return;

  ModelItemContext c;
  c.file = &file;
  c.model = args.model;
  c.matrix = view.transform(args.world);
  c.attachments = args.attachments;
  c.extra = args.extra;
  c.scissor = desktop::Viewport::from_rect(scene_rect(scene)).gs_scissor();
  c.blend = info.kind;
  c.second_model = scene.second_models.contains(ObjectRef{args.file, args.model});
  if (args.fog && scene.fog.present) c.fog = scene.fog;
  // A model without normals cannot be lit: it keeps its vertex colours.
  if ((info.flags & model::flag::kNoNormals) == 0) c.light = shade_at(scene, args.world);
  c.far = scene.far_distance;
  if (!opaque.empty()) {
    desktop::Batch batch;
    batch.emplace_back(model_item(std::move(opaque), c));
    layers.push(args.layer, std::move(batch));
  }
  if (!translucent.empty())
    layers.push_depth(args.layer, model_item(std::move(translucent), c), model_depth(view, info, args.world));
}

desktop::ShadowSet scene_shadows(const StreamScene& scene, const desktop::View& view,
                                 std::span<const std::uint64_t> shadow_blends) {
  desktop::ShadowSet set;
  if (scene.shadow_lights.empty()) return set;
  set.enabled = 1;
  for (const ShadowLight& l : scene.shadow_lights) {
    desktop::ShadowPart part;
    part.layer = l.slot;
    part.width = std::uint16_t(l.b);
    part.height = std::uint16_t(l.c);
    part.kind = kShadowKind;
    part.darkness = kShadowDarkness;
    part.count = l.d;
    part.sample_scale = l.e;
    set.parts.push_back(std::move(part));
  }
  set.light_present = 1;
  set.light = desktop::view_shadow_light({view.matrix, desktop::ViewParams::projection(view.camera.fov, view.params),
                                          scene_rect(scene).gs_bounds(), kGsOriginX, kGsOriginY, kShadowNear,
                                          kShadowFar});
  set.far_scale = 1000.0f;
  set.level = 128;
  set.alpha_blend.assign(shadow_blends.begin(), shadow_blends.end());
  return set;
}

void draw_scene(desktop::Layers& layers, LoadedFiles files, const StreamScene& scene,
                std::span<const std::uint64_t> shadow_blends) {
  const desktop::View view = scene_view(scene);
  layers.view = view;
  layers.shadows = scene_shadows(scene, view, shadow_blends);
  for (const auto& [layer, indexes] : scene.layer_lists) {
    for (const std::size_t index : indexes) {
      const SceneObject& o = at_index(scene.objects, index, "object");
      draw_object_shadow(layers, files, scene, index, o);
      if (!o.model) continue;
      std::uint32_t opacity = 0;
      if (const auto over = scene.opacity_overrides.find(index); over != scene.opacity_overrides.end())
        opacity = over->second;
      else if (o.draw_flags == 3)
        opacity = scene.opacity(index);
      else
        continue;
      if (!ps2f::lt(kLeast, opacity)) continue;
      const Mat4 world = scene.world_matrix(index);
      if (o.model->file >= files.size())
        fatal(fmt::format("stream drawing: file index {} is past its list of {}", o.model->file, files.size()));
      const auto& models = files[std::size_t(o.model->file)].qrs->models;
      const auto entry = models.find(o.model->id);
      if (entry == models.end()) continue;
      ModelDrawArgs args{.file = o.model->file, .opacity = opacity, .model = o.model->id, .world = world,
                         .fog = !scene.fog_exempt.contains(index), .layer = layer};
      if ((entry->second.flags & kAttached) != 0) {
        const gs::Mat4 own = view.transform(world);
        for (const auto& member : at_index(scene.group_members, std::size_t(o.group), "group"))
          args.attachments.push_back(member ? view.transform(scene.world_matrix(*member)) : own);
      }
      if (const auto pairs = scene.pair_lists.find(o.pair_key); pairs != scene.pair_lists.end()) {
        for (const auto& [id, v] : pairs->second.pairs) {
          const auto r = resolve_object(files, scene.file_index, id);
          if (r && r->file == o.model->file) args.extra.emplace_back(r->id, v);
        }
        if (pairs->second.zeros != 0) {
          const auto r = resolve_object(files, scene.file_index, 0);
          if (r && r->file == o.model->file) args.extra.insert(args.extra.end(), pairs->second.zeros, {r->id, 0});
        }
      }
      draw_model(layers, view, files, scene, args);
    }
  }
}

gs::Mat4 scene_view_transform(const StreamScene& scene) { return scene_view(scene).transform(Mat4::identity()); }

gs::LightSet shade_point(const StreamScene& scene, const Mat4& matrix) { return shade_at(scene, matrix); }

}  // namespace tovel::stream
