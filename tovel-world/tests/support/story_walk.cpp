/*
 * Loads a small story map whose systems are a disc swarm and a disc stage, runs its area for a
 * number of frames and sums up each frame in counts and hashes. walk_story packs the two model
 * files, loads the map with GridPlacement as the placement rule, and then updates the area with
 * fresh layers each time. The area, its generator and the disc grid persist between frames, so the
 * results depend on the order of random draws.
 */
#include "story_walk.h"

#include <bit>
#include <cstdio>

#include <fmt/format.h>

#include "archive_builder.h"
#include "body_fixture.h"
#include "story_map_fixture.h"
#include "tovel/battle/camera.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/view.h"
#include "tovel/world/map/geometry.h"
#include "tovel/world/story_map.h"
#include "tovel/world/systems/tables.h"

namespace tovel::world::testing {
namespace {

constexpr std::uint32_t f32(float v) { return std::bit_cast<std::uint32_t>(v); }

// FNV-1a over the eight bytes of v, lowest byte first. The running hash comes in as h, so calls
// can be chained.
std::uint32_t story_fnv(std::uint64_t v, std::uint32_t h) {
  for (int i = 0; i < 8; ++i) h = (h ^ static_cast<std::uint8_t>(v >> (8 * i))) * 16777619u;
  return h;
}

// Counts the depth items and the items inside the batches; a layer's `over` list is left out.
std::size_t story_layer_items(const desktop::Layers& layers) {
  std::size_t n = 0;
  for (const auto& [number, layer] : layers.layers) {
    n += layer.depth_items.size();
    for (const auto& batch : layer.batches) n += batch.size();
  }
  return n;
}

// The stage: a swarm and the disc stage, both run every frame.
const systems::ParamRecord kSwarm = systems::DiscSwarmParams{};
// The descriptors point at kSwarm, which lives at namespace scope and so outlasts the areas built
// from them.
constexpr std::array<systems::SystemDesc, 2> kDiscDescs = {{{37, &kSwarm}, {38, nullptr}}};
constexpr std::array kDiscFull = {systems::run(37), systems::run(38)};
const std::array kDiscStages = {systems::StoryStage{kDiscDescs, kDiscFull, std::nullopt}};
constexpr std::array<std::int32_t, 1> kDiscCode = {200};
constexpr std::array<std::uint8_t, 1> kDiscVolume = {0};
const systems::StoryMapRecord kDiscRecord{kDiscCode, kDiscVolume, {}, kDiscStages};

StoryMapDef disc_def() {
  StoryMapDef def;
  def.systems = &kDiscRecord;
  def.model = "story_disc";
  def.camera = {false, f32(300.0f), f32(150.0f)};
  return def;
}

void free_cell(systems::Disc& disc, systems::DiscGrid& grid, Rng& rng) {
  for (std::uint32_t k = 0; k < grid.size(); ++k) {
    // Each try draws a new number and adds k, so a fuller grid uses up more draws and shifts the
    // values drawn later. Cell 37 means column 3, row 7.
    const std::uint32_t cell = (rng.next() + k) % 100;
    if (grid[cell] != 0) continue;
    grid[cell] = 1;
    disc.column = cell / 10;
    disc.row = cell % 10;
    break;
  }
  // Ten lanes from -1800 to 1800: column 3 lies at -600, row 7 at 1000.
  const auto lane = [](std::uint32_t c) { return ps2f::from_i32(static_cast<std::int32_t>(c) * 400 - 1800); };
  disc.position = {lane(disc.column), lane(disc.row), f32(100.0f), ps2f::kOne};
  // A life of 60 to 259.
  disc.countdown = 60 + static_cast<std::int32_t>(rng.next() % 200);
  disc.fade = 0;
  disc.turn_speed = f32(0.01f * static_cast<float>(rng.next() % 5 + 1));
}

}  // namespace

void GridPlacement::place(systems::Disc& disc, systems::DiscGrid& grid, std::int32_t, Rng& rng, std::uint64_t&) {
  free_cell(disc, grid, rng);
  // Set on the first placement; respawn leaves the rise as it finds it.
  disc.rise = f32(0.5f);
  ++placed;
}

void GridPlacement::respawn(systems::Disc& disc, systems::DiscGrid& grid, Rng& rng, std::uint64_t&) {
  free_cell(disc, grid, rng);
  ++respawned;
}

std::string StoryWalkFrame::line(std::uint32_t n) const {
  return fmt::format("frame {} effects={} discs={} items={} list={:08x} swarm={:08x}", n, effects, discs, items,
                     list, swarm);
}

std::vector<StoryWalkFrame> walk_story(std::uint32_t frames, const KeepStoryFrame& keep) {
  const ArchiveRef archive = test::archive_of(
      {{"story_disc.qrs", disc_swarm_file("story_disc")}, {"se4_9.qrs", disc_stage_file()}});
  static const StoryMapDef def = disc_def();
  StoryBuildRig rig;
  StoryMapBuild build = rig.build(archive, 200, 0);
  // Declared before the map, so it outlives the area that was loaded with its address.
  GridPlacement placement;
  auto made = load_story_map(def, build, &placement);
  if (!made) {
    std::fprintf(stderr, "the story map does not build: %s\n", made.error().c_str());
    return {};
  }
  Area& area = **made;
  // The reference cast throws std::bad_cast if the area does not own systems.
  auto& systems = dynamic_cast<systems::SystemsOwner&>(area).ambient_systems();
  battle::Camera camera;
  camera.presets[0].eye = {0, f32(-3000.0f), f32(800.0f), ps2f::kOne};
  camera.presets[0].target = {0, 0, 0, ps2f::kOne};
  desktop::ViewCamera view = desktop::ViewCamera::make_default();
  view.view = map::look_at_matrix(camera.presets[0].eye, camera.presets[0].target);
  // Repeats the preset's eye as plain floats; change both together.
  view.position = {0.0f, -3000.0f, 800.0f};
  SaveData save = SaveData::zeroed();
  Mt19937 random;

  std::vector<StoryWalkFrame> out;
  out.reserve(frames);
  for (std::uint32_t n = 0; n < frames; ++n) {
    desktop::Layers layers;
    layers.view.set_camera(view);
    AreaFrame frame{camera, save, ps2f::Vec4{0, 0, 0, ps2f::kOne}, random};
    frame.step = true;
    frame.layers = &layers;
    area.update(frame);

    StoryWalkFrame f;
    f.items = story_layer_items(layers);
    std::uint32_t list = 2166136261u, swarm = 2166136261u;
    for (const systems::SystemEntry& e : systems.entries) {
      const auto* s = std::get_if<systems::DiscSwarm>(&e.state);
      // Entries that are no swarm are passed over, so the disc stage does not reach these hashes.
      if (!s) continue;
      f.discs = s->draws.size();
      // The angle is folded in first, then x in the high half and z in the low half of one word; y
      // is not hashed.
      for (const systems::Disc& d : s->items)
        swarm = story_fnv(std::uint64_t{d.position.x} << 32 | d.position.z, story_fnv(d.angle, swarm));
      for (const systems::DiscDraw& d : s->draws) list = story_fnv(d.item << 32 | d.alpha, list);
    }
    f.list = list;
    f.swarm = swarm;
    f.effects = frame.effect_requests.size();
    out.push_back(f);
    // A walk of a single frame calls `keep` once, since that frame is both first and last.
    if (keep && (n == 0 || n + 1 == frames)) keep(n, layers, archive);
  }
  return out;
}

}  // namespace tovel::world::testing
