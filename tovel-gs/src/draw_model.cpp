// A model draw item: its file and model from the asset store, the texture of each part,
// the overlay's replacements and the morph targets, then each part converted and drawn.
#include <algorithm>

#include "frame_work.h"
#include "tovel/data/model.h"
#include "tovel/gs/renderer.h"

namespace tovel::gs {
namespace {

std::uint32_t fog_word(std::uint8_t f, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16 | std::uint32_t(f) << 24;
}

// Entries for another object or past the end of the list are skipped, so `write` can index without
// checking. When two entries name the same vertex, the later one wins.
template <class V, class Write>
void apply_overrides(const std::vector<VertexOverride<V>>& list, std::uint32_t object, std::size_t size, Write write) {
  for (const auto& o : list)
    if (o.object == object && o.vertex < size) write(o.vertex, o.value);
}

}  // namespace

// Pairs apply in order and each sees the result of the one before: with 1 to 2 and then 2 to 3, a
// `clut` of 1 ends as 3. With bit 0 of `mode` set, a pair whose first number equals `texture` also
// replaces the value, whatever the clut is by then.
std::uint32_t remap_clut(std::span<const std::pair<std::uint32_t, std::uint32_t>> pairs, std::int32_t mode,
                         std::uint32_t texture, std::uint32_t clut) {
  std::uint32_t c = clut;
  for (const auto& [from, to] : pairs)
    if (c == from || ((mode & 1) && texture == from)) c = to;
  return c;
}

void GsRenderer::add_model(const ModelDraw& d, FrameWork& work) {
  // 1. The file and the model; either missing skips the item.
  const auto file = assets_.get(d.file);
  if (!file) return;
  const auto found = file->models.find(std::int32_t(d.model));
  if (found == file->models.end()) return;
  const ModelAsset& asset = found->second;

  // 2. Fog: the record's own word, else the fog curve per vertex, else none.
  std::uint32_t fog_params = 0, fog = 0;
  std::optional<FogCurve> curve;
  if (d.fog) {
    fog_params = param::kFog;
    fog = fog_word((*d.fog)[0], (*d.fog)[1], (*d.fog)[2], (*d.fog)[3]);
  } else if (d.fog_curve.flag) {
    fog_params = param::kFog | param::kVertexFog;
    // The factor byte is 255, at which the program's blend adds none of the fog colour; the curve
    // supplies the factors per vertex.
    fog = fog_word(255, d.fog_colour[0], d.fog_colour[1], d.fog_colour[2]);
    curve = d.fog_curve;
  }

  // 3. The overlay's texture serves every part; its per-vertex lists go into copies.
  std::optional<TexKey> overlay_key;
  std::uint32_t frame_point = 0, region = 0;
  if (d.overlay && d.overlay->texture) {
    // A copy is tied to the index of the first draw this item will add, so it holds what the frame
    // shows before any of the item's own parts.
    const auto next_draw = work.draws.size();
    if (const auto* n = std::get_if<texref::Named>(&*d.overlay->texture)) {
      TexKey k = texkey::Named{n->file, n->texture, n->clut};
      // If the lookup fails the key stays empty, and the parts do not fall back to their own
      // textures, because the test in the loop asks only whether the overlay names one. They are
      // drawn untextured.
      if (named_texture(k)) overlay_key = std::move(k);
    } else if (const auto* r = std::get_if<texref::FrameRect>(&*d.overlay->texture)) {
      const std::uint32_t w = std::max<std::uint32_t>(r->width, 1), h = std::max<std::uint32_t>(r->height, 1);
      work.copies.push_back({next_draw, r->x, r->y, w, h});
      overlay_key = texkey::Copy{work.copies.size() - 1};
    } else if (const auto* p = std::get_if<texref::FramePoint>(&*d.overlay->texture)) {
      work.copies.push_back({next_draw, 0, 0, work.frame_w, work.frame_h});
      overlay_key = texkey::Copy{work.copies.size() - 1};
      frame_point = param::kFramePoint | (d.bilinear == 0 ? param::kNearest : 0);
      // The program reads the reduced picture's width from the low half and its height from the
      // high half: 320 by 224 packs as 0x00E00140.
      region = std::uint32_t(p->width) | std::uint32_t(p->height) << 16;
    }
  }
  std::vector<ModelObject> uv_copy;
  std::span<const ModelObject> objects = asset.objects;
  if (d.overlay && !d.overlay->uvs.empty()) {
    // The asset is const and stays unchanged, so replacements go into a copy. `objects` then views
    // that copy, which must outlive the loop and not be resized.
    uv_copy = asset.objects;
    for (const auto& o : d.overlay->uvs)
      if (o.object < uv_copy.size() && o.vertex < uv_copy[o.object].uvs.size()) uv_copy[o.object].uvs[o.vertex] = o.value;
    objects = uv_copy;
  }

  // The morph targets are models of the same file.
  std::vector<model::MorphTarget> targets;
  // An id the file does not have is dropped, and the other targets keep their weights.
  for (const auto& [id, weight] : d.morphs)
    if (auto t = file->models.find(id); t != file->models.end()) targets.push_back({&t->second.model, weight});

  // 4. Each part whose object the model has.
  for (const ModelPart& part : d.parts) {
    if (part.object >= objects.size()) continue;
    const ModelObject& o = objects[part.object];
    // Each part takes its own copy of the key, because the key is moved into the draw record at
    // the end of the pass through the loop.
    std::optional<TexKey> key = overlay_key;
    if (!d.overlay || !d.overlay->texture) {
      if (o.texture_flag == 1) {
        std::int32_t id = o.texture_id;
        // Only the first matching pair counts here, unlike the chained clut pairs: with 1 to 2 and
        // 2 to 3, texture 1 becomes 2.
        for (const auto& [from, to] : d.texture_remap)
          if (from == o.texture_id) {
            id = to;
            break;
          }
        const auto t = std::find_if(file->textures.begin(), file->textures.end(),
                                    [&](const qrs::Texture& x) { return x.id == id; });
        if (t != file->textures.end()) {
          // The starting clut is the replacement texture's palette, but the pairs are matched
          // against the object's original texture id. Mode 1 lets a pair that names that texture
          // choose the clut.
          const std::uint32_t clut = remap_clut(d.clut_remap, 1, std::uint32_t(o.texture_id), std::uint32_t(t->palette_id));
          TexKey k = texkey::Named{d.file, id, std::int32_t(clut)};
          if (named_texture(k)) key = std::move(k);
        }
      }
    }
    // tfx fills bits 0 and 1 and tcc bit 2, so tfx 1 with tcc 1 gives 5 plus the textured flag.
    // Without a key the word starts at 0 and the program uses the vertex colour alone.
    std::uint32_t params = key ? std::uint32_t(d.tfx & 3) + 4 * std::uint32_t(d.tcc & 1) + param::kTextured : 0;
    std::optional<AlphaTest> at;
    if (d.alpha_test) {
      // The part's alpha is the reference value that the test compares against, not a factor on
      // the colour.
      at = AlphaTest{d.alpha_test->first, d.alpha_test->second, part.alpha};
      params |= std::uint32_t(at->fail) << param::kFailShift | std::uint32_t(part.alpha) << param::kReferenceShift |
                std::uint32_t(at->method) << param::kMethodShift | param::kAlphaTest;
    }
    params |= fog_params;

    // The part's own vertex and colour lists, copied only when something replaces them.
    std::vector<PackedVertex> vertices;
    if (!targets.empty())
      if (auto blended = model::morph_part_vertices(asset.model, part.object, targets)) {
        vertices.reserve(blended->size());
        for (const auto& p : *blended) vertices.push_back(packed_vertex(p));
      }
    std::vector<std::array<std::uint8_t, 4>> colours;
    if (d.colour) {
      // A skinned object has its vertices in `influences`, so the list is sized to the longest of
      // the three. Entries added by the resize keep only their alpha of 128, which the program
      // writes out as 1.0; their RGB is replaced just below.
      const std::size_t n = std::max({o.colours.size(), o.vertices.size(), o.influences.size()});
      colours = o.colours;
      colours.resize(n, {128, 128, 128, 128});
      for (auto& c : colours) c[0] = (*d.colour)[0], c[1] = (*d.colour)[1], c[2] = (*d.colour)[2];
    }
    // The overlay comes after the morph and the item colour, so its values win. It replaces only z
    // or RGB, leaving x, y and alpha. An object with no list to start from has size 0 and takes no
    // overrides.
    if (d.overlay) {
      if (!d.overlay->positions_z.empty()) {
        if (vertices.empty()) vertices = o.vertices;
        apply_overrides(d.overlay->positions_z, part.object, vertices.size(),
                        [&](std::uint32_t v, std::int16_t z) { vertices[v].z = z; });
      }
      if (!d.overlay->colours.empty()) {
        if (colours.empty()) colours = o.colours;
        apply_overrides(d.overlay->colours, part.object, colours.size(), [&](std::uint32_t v, const auto& c) {
          colours[v][0] = c[0], colours[v][1] = c[1], colours[v][2] = c[2];
        });
      }
    }

    ModelPartArgs args;
    args.far_limit = d.far_limit;
    args.objects = objects;
    args.part = part;
    args.nodes = d.nodes;
    args.matrix = d.matrix;
    args.light = d.light;
    args.cull = d.cull;
    args.view = work.view;
    args.params = params;
    args.fog = fog;
    args.fog_curve = curve;
    args.inputs = {vertices, colours};

    // The vertex count is taken before this part's vertices are appended, so `r.first` marks where
    // they begin. Appending first would make the record start past them.
    DrawRecord r = start_draw(part.wrap, d.bilinear, d.scissor, work.vertices.size(), d.z_write, d.blend, d.z_test);
    const auto converted = convert_model_part(args);
    work.vertices.insert(work.vertices.end(), converted.begin(), converted.end());
    // Starting at `r.first` keeps the flag and region off vertices that belong to earlier draws.
    if (frame_point)
      for (std::size_t i = r.first; i < work.vertices.size(); ++i) {
        work.vertices[i].params |= frame_point;
        work.vertices[i].region = region;
      }
    r.texture = std::move(key);
    push_draw_with_features(work.vertices, work.draws, std::move(r), at);
  }
}

}  // namespace tovel::gs
