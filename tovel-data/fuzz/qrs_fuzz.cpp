// Reads arbitrary bytes as a QRS file: index, chunk list, objects, textures (every level
// of every texture decoded with its own palette), models with their derived data,
// animations sampled at their ends, the lights of every animation chunk, and shadows.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tovel/data/anim.h"
#include "tovel/data/light.h"
#include "tovel/data/model.h"
#include "tovel/data/qrs.h"
#include "tovel/data/qrs_objects.h"
#include "tovel/data/qrs_texture.h"
#include "tovel/data/shadow.h"

namespace {

void models(const tovel::qrs::QrsIndex& index, const tovel::qrs::ChunkScan& scan) {
  // This runs from the scan alone, before read_models, so chunk ends are worked out even for a
  // file whose models are then refused.
  for (const auto& c : scan.chunks)
    if (!c.in_stream && c.type() == tovel::qrs::chunk::kModel) (void)tovel::qrs::model_chunk_end(index, c.offset);
  auto models = tovel::model::read_models(index);
  if (!models) return;
  for (const auto& m : *models) {
    (void)tovel::model::model_bounds(m);
    // The model is its own morph target at half weight, so base and target are sure to have the
    // same parts and vertices. The pointer is good only within this turn of the loop.
    const tovel::model::MorphTarget self{&m, 0.5f};
    for (std::size_t p = 0; p < m.parts.size(); ++p) {
      (void)tovel::model::build_silhouette_mesh(m.parts[p]);
      (void)tovel::model::morph_part_vertices(m, p, {&self, 1});
    }
  }
}

void anims(const tovel::qrs::QrsIndex& index, const tovel::qrs::QrsObjects& objects) {
  // Lights are read straight from the bytes at each animation's offset, apart from read_anims
  // below. A chunk without a readable light set is skipped, and the others still get their turn.
  for (const auto& ref : objects.animations) {
    auto set = tovel::light::read_light_set(index.bytes, ref.offset);
    if (!set) continue;
    for (const auto& l : set->lights) (void)l.eval(0, tovel::ps2f::Mat4::identity());
  }
  auto list = tovel::anim::read_anims(index, objects);
  if (!list) return;
  // Times are in 1/256 of a frame: 31 frames end at 30 << 8 = 7680, and half of that, 3840, is
  // frame 15. With no frames the end is 0, and the calls all run at time 0.
  for (const auto& a : *list) {
    (void)a.advance_events(0, a.end_time());
    (void)a.object_matrices(a.end_time() / 2);
    (void)a.sample_at(a.end_time());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto index = tovel::qrs::QrsIndex::read(std::vector<std::uint8_t>(data, data + size));
  if (!index) return 0;
  const auto scan = tovel::qrs::scan_chunks(*index);
  (void)tovel::shadow::read_shadows(*index);
  models(*index, scan);
  auto objects = tovel::qrs::read_objects(*index);
  // Objects that fail to read skip the animations only; the textures below need just the index.
  if (objects) anims(*index, *objects);
  auto set = tovel::qrs::read_textures(*index);
  if (!set) return 0;
  for (const auto& t : set->textures) {
    // A texture may name a palette the file lacks. It is then decoded with the empty list, so the
    // decoder meets that case too.
    const auto it = set->palettes.find(t.palette_id);
    const std::vector<tovel::qrs::Rgba8> none;
    // The bound is inclusive: three entries in levels give requests for levels 0 to 3.
    for (std::uint32_t level = 0; level <= t.levels.size(); ++level)
      (void)tovel::qrs::decode_texture(t, it != set->palettes.end() ? it->second.entries : none, level);
  }
  return 0;
}
