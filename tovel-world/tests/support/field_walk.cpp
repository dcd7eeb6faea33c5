#include "field_walk.h"

#include <bit>
#include <cstdio>

#include <fmt/format.h>

#include "field_area_fixture.h"
#include "tovel/battle/camera.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/view.h"
#include "tovel/world/area.h"
#include "tovel/world/field/area.h"
#include "tovel/world/field/state.h"
#include "tovel/world/map/geometry.h"
#include "tovel/world/town.h"

namespace tovel::field::testing {
namespace {

constexpr std::uint32_t kStride = 0x43200000u;  // 160.0
constexpr std::uint32_t kSide = 0x473B8000u;    // 48000.0

std::uint32_t fnv_word(std::uint64_t v, std::uint32_t h) {
  for (int i = 0; i < 8; ++i) h = (h ^ static_cast<std::uint8_t>(v >> (8 * i))) * 16777619u;
  return h;
}

std::size_t layer_items(const desktop::Layers& layers) {
  std::size_t n = 0;
  for (const auto& [number, layer] : layers.layers) {
    n += layer.depth_items.size();
    for (const auto& batch : layer.batches) n += batch.size();
  }
  return n;
}

// A camera 2400 behind the party (towards +x, the way it came from) and 1200 above it.
desktop::ViewCamera camera_behind(const ps2f::Vec4& player) {
  const ps2f::Vec4 eye{ps2f::add(player.x, 0x45160000u), player.y, ps2f::add(player.z, 0x44960000u), ps2f::kOne};
  desktop::ViewCamera c = desktop::ViewCamera::make_default();
  c.view = map::look_at_matrix(eye, player);
  c.position = {std::bit_cast<float>(eye.x), std::bit_cast<float>(eye.y), std::bit_cast<float>(eye.z)};
  return c;
}

}  // namespace

std::string FieldWalkFrame::line(std::uint32_t n) const {
  return fmt::format("frame {} at={:08x},{:08x} step={} draws={} models={} items={} meshes={} list={:08x} fades={:08x}",
                     n, x, y, step, draws, models, items, meshes, list, fades);
}

std::vector<FieldWalkFrame> walk_field(std::uint32_t frames, const KeepFrame& keep) {
  const world::AreaRecord record = field_record(1);
  const ArchiveRef archive = field_archive();
  auto made = build_field_area(field_table(), field_build(archive, record));
  if (!made) {
    std::fprintf(stderr, "the field does not build: %s\n", made.error().c_str());
    return {};
  }
  world::Area& area = **made;
  FieldState& s = *field_of(area);
  const world::TownState place;
  const world::EntryPlace start = area.entry_place({place, 0, 1});
  ps2f::Vec4 player = start.position;
  battle::Camera camera;
  SaveData save = SaveData::zeroed();
  Mt19937 random;

  std::vector<FieldWalkFrame> out;
  out.reserve(frames);
  for (std::uint32_t n = 0; n < frames; ++n) {
    area.note_entry_xy(player.x, player.y);
    desktop::Layers layers;
    if (keep) layers.view.set_camera(camera_behind(player));
    world::AreaFrame frame{camera, save, player, random};
    frame.step = n % 4 != 3;
    frame.layers = &layers;
    area.update(frame);

    FieldWalkFrame f;
    f.x = player.x;
    f.y = player.y;
    f.step = frame.step ? 1 : 0;
    f.draws = s.draws.size();
    f.models = s.plan.size();
    f.items = layer_items(layers);
    f.meshes = s.active_meshes.size();
    std::uint32_t list = 2166136261u, fades = 2166136261u;
    for (const FieldDraw& d : s.draws) list = fnv_word(d.object << 16 | d.key, list);
    for (const FieldObject& o : s.objects) fades = fnv_word(std::uint64_t{o.fade} << 1 | (o.visible ? 1 : 0), fades);
    f.list = list;
    f.fades = fades;
    out.push_back(f);
    if (keep && (n == 0 || n + 1 == frames)) keep(n, layers, archive);
    // West, wrapping at the field's edge as the world keeps the party inside it.
    player.x = ps2f::sub(player.x, kStride);
    if (ps2f::lt(player.x, 0)) player.x = ps2f::add(player.x, kSide);
  }
  return out;
}

}  // namespace tovel::field::testing
