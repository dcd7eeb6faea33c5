/*
 * Loads a world around the fixture's field, with its map and water, then moves the party west and
 * records what each frame drew. The loader reaches the field through `FieldNeighbours`, which
 * builds it from the fixture's archive, while a byte source supplies the tables the map reads.
 * Each frame notes the party's position, updates the area, samples the field's lists, draws the
 * map into the same layers and samples again. The position advances last, so a frame reports where
 * it was drawn.
 */
#include "field_walk.h"

#include <bit>
#include <cstdio>

#include <fmt/format.h>

#include "field_area_fixture.h"
#include "record_writer.h"
#include "scoped_state.h"
#include "tovel/battle/camera.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/savedata.h"
#include "tovel/data/desktop_tables.h"
#include "tovel/data/store.h"
#include "tovel/data/world_tables.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/view.h"
#include "tovel/world/area.h"
#include "tovel/world/field/area.h"
#include "tovel/world/field/state.h"
#include "tovel/world/load.h"
#include "tovel/world/map/field.h"
#include "tovel/world/map/geometry.h"
#include "tovel/world/systems/field_water.h"
#include "tovel/world/town.h"
#include "tovel/world/world.h"
#include "load_fakes.h"

namespace tovel::field::testing {
namespace {

// Both are float bit patterns, as positions are kept in words. A lap of the field takes 48000 /
// 160 = 300 frames.
constexpr std::uint32_t kStride = 0x43200000u;  // 160.0
constexpr std::uint32_t kSide = 0x473B8000u;    // 48000.0

// Takes the eight bytes lowest first by shifting, so the result does not depend on the machine's
// byte order.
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

// The volume's tables the field's map reads, for the fixture's field of type 1: its map
// picture, a marker sprite for every object id of each kind, the entrance's sprite, the
// two captions and the colours (the caption's is entry 7).
World map_world() {
  // Index 0 is left empty in the picture list and in each icon list, so index 1 serves the field
  // of type 1. The sprites form a grid of eight to a row: sprite 10 starts at (16, 8). The
  // entrance's sprite starts at x = 64, just right of that grid.
  World w;
  w.field_minimap = {std::nullopt, "TEX_fmap1"};
  w.level_str = {"Whole field", "Near the party"};
  std::vector<FIELDMAPICON> sprites;
  for (std::int32_t i = 0; i < 64; ++i) sprites.push_back({8 * (i % 8), 8 * (i / 8), 8, 8, 4, 4});
  for (FieldIcons* icons : {&w.key_icons, &w.sub_icons, &w.base_icons, &w.tree_icons}) *icons = {std::nullopt, sprites};
  w.fp_dungeon = {64, 0, 12, 12, 6, 6};
  return w;
}

// Only the first channel varies, by 10 an entry, so a colour tells which entry was used: entry 7
// starts with 70.
Kanji map_kanji() {
  Kanji k;
  for (std::size_t i = 0; i < kSpriteColours; ++i)
    k.sprite_color_table.push_back({static_cast<std::uint8_t>(10 * i), 200, 40, 0x80});
  return k;
}

}  // namespace

// Just two groups of volume 1 are made in code; any other request goes on to the store's own
// reader.
store::GroupBytes field_map_tables(Volume volume, store::Group group) {
  if (volume.index() == 1 && group == store::Group::World) return test::record_bytes(map_world());
  if (volume.index() == 1 && group == store::Group::Kanji) return test::record_bytes(map_kanji());
  return store::instance().read_from_disc_or_dev(volume, group);
}

namespace {

// Entries that hold no quads are skipped, and the order of the quads counts. A list without quads
// gives the starting value, printed as 811c9dc5.
std::uint32_t map_hash(const std::vector<map::MapDrawEntry>& entries) {
  std::uint32_t h = 2166136261u;
  for (const map::MapDrawEntry& entry : entries) {
    const auto* batch = std::get_if<map::MapQuads>(&entry);
    if (batch == nullptr) continue;
    for (const map::MapQuad& q : batch->quads) {
      h = fnv_word(std::uint64_t{q.x} << 32 | q.y, h);
      // Both go through 32 bits first: a negative `v` widened directly would set the upper half
      // and wipe out `u`.
      h = fnv_word(std::uint64_t{static_cast<std::uint32_t>(q.u)} << 32 | static_cast<std::uint32_t>(q.v), h);
      h = fnv_word(std::uint64_t{q.angle} << 8 | q.alpha, h);
    }
  }
  return h;
}

}  // namespace

// Builds from the `archive` member whatever assets the loader passes, so the field's files are
// there even when the load was given none.
world::Built<std::unique_ptr<world::Area>> FieldNeighbours::field(const ArchiveRef& assets, std::uint8_t volume,
                                                          const world::AreaRecord& record) {
  calls.push_back("field");
  (void)assets;
  return build_field_area(field_table(),
                          FieldBuild{archive, volume, &record, record.special_flag, record.special_value, water});
}

void FieldNeighbours::restore_field(world::Area& field, std::span<const std::int32_t> values,
                                    const world::FieldSave& state) {
  calls.push_back("restore_field");
  restore_field_record(field, values, state);
}

std::expected<world::WorldState, world::LoadFailure> load_field_world(FieldNeighbours& neighbours,
                                                                    const ArchiveRef& archive, bool with_map) {
  // Both members must be set before the load starts, since `field` reads `archive` when the loader
  // calls it.
  neighbours.disc_volume = Volume::from_index(1);
  neighbours.archive = archive;
  world::LoadArgs args;
  if (with_map) args.assets = archive;
  args.save_record = world::testing::record_in_town(0);
  args.place.kind = 1;
  args.place.previous_kind = 1;
  // The field of the place's code 0, as the fixture builds it: the code is its event.
  args.place.dungeon = 0;
  // The fixture's field: type 1 with its seed, the value 7 its systems are built with.
  args.area_record = field_record(1);
  // Has to follow the assignment above, which replaces the whole record. `field` passes the value
  // on to the build.
  args.area_record.special_value = 7;
  args.party = world::PartyBlock::fresh();
  return world::WorldState::load(neighbours, std::move(args));
}

// Positions are printed as raw float bits, so the smallest change shows: 160.0 reads 43200000.
std::string FieldWalkFrame::line(std::uint32_t n) const {
  return fmt::format(
      "frame {} at={:08x},{:08x} step={} draws={} models={} items={} meshes={} list={:08x} fades={:08x} map={} "
      "quads={:08x} water={:08x}",
      n, x, y, step, draws, models, items, meshes, list, fades, map_items, map, water);
}

std::vector<FieldWalkFrame> walk_field(std::uint32_t frames, const KeepFrame& keep) {
  const ArchiveRef archive = field_archive({.map = true, .water = true});
  // Put in place before the load and kept until the function returns, so that table reads on the
  // way find the fixture's tables.
  const test::ByteSourceScope tables(field_map_tables);
  FieldNeighbours neighbours;
  // Static, because `neighbours` keeps only its address and passes that on to the build.
  static const systems::FieldWaterPlace kWater{
      "ANM_sfzwat1",
      {std::bit_cast<std::uint32_t>(1000.0f), std::bit_cast<std::uint32_t>(2000.0f), std::bit_cast<std::uint32_t>(-20.0f), ps2f::kOne}};
  neighbours.water = &kWater;
  auto world = load_field_world(neighbours, archive, true);
  if (!world) {
    std::fprintf(stderr, "the field does not load: %s\n", world.error().error.c_str());
    return {};
  }
  world::Area& area = *world->area;
  FieldState* field = field_of(area);
  if (field == nullptr) {
    std::fprintf(stderr, "the load did not put the field in\n");
    return {};
  }
  FieldState& s = *field;
  if (!s.map) {
    std::fprintf(stderr, "the load did not build the field's map\n");
    return {};
  }
  const systems::SystemEntry* water_entry = s.systems.find(15);
  // Three things can be absent: the entry itself, a water state inside it, and the object its
  // pointer refers to. Each ends the walk with an empty list, so the loop can use `water`
  // unchecked.
  const auto* water = water_entry ? std::get_if<std::shared_ptr<systems::FieldWater>>(&water_entry->state) : nullptr;
  if (water == nullptr || !*water) {
    std::fprintf(stderr, "the field built no water surface\n");
    return {};
  }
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
    // Every fourth frame, 3, 7, 11 and so on, updates without a step, though the party still moves
    // on it.
    frame.step = n % 4 != 3;
    frame.layers = &layers;
    area.update(frame);

    FieldWalkFrame f;
    f.x = player.x;
    f.y = player.y;
    f.step = frame.step ? 1 : 0;
    f.draws = s.draws.size();
    f.models = s.plan.size();
    // Taken before the map is drawn, because the map adds to the same layers; the difference
    // afterwards is the map's share, so 40 before and 52 after give 12.
    f.items = layer_items(layers);
    f.meshes = s.active_meshes.size();
    std::uint32_t list = 2166136261u, fades = 2166136261u;
    // The key sits below the object number: object 3 with key 5 hashes as 0x30005. The order of
    // the draws counts too.
    for (const FieldDraw& d : s.draws) list = fnv_word(d.object << 16 | d.key, list);
    // The fade is widened to 64 bits before the shift, so its top bit survives while visibility
    // takes the lowest.
    for (const FieldObject& o : s.objects) fades = fnv_word(std::uint64_t{o.fade} << 1 | (o.visible ? 1 : 0), fades);
    f.list = list;
    f.fades = fades;
    // The map over the field, in the same frame: the zoomed window around the party.
    world::MapFrame map_frame;
    map_frame.player = player;
    map_frame.layers = &layers;
    (void)area.draw_map(map_frame);
    f.map_items = layer_items(layers) - f.items;
    f.map = map_hash(s.map->entries);
    const systems::FieldWater& w = **water;
    std::uint32_t h = 2166136261u;
    for (const std::uint64_t v : {std::uint64_t{w.phase_u}, std::uint64_t{w.phase_v}, std::uint64_t{w.centre.x},
                                  std::uint64_t{w.centre.y}, std::uint64_t{w.time}})
      h = fnv_word(v, h);
    f.water = h;
    out.push_back(f);
    // Called once the field and the map are both in the layers, for the first and last frames
    // only; a walk of one frame calls it once.
    if (keep && (n == 0 || n + 1 == frames)) keep(n, layers, archive);
    // West, wrapping at the field's edge as the world keeps the party inside it.
    player.x = ps2f::sub(player.x, kStride);
    // Keeps x from 0 up to but not including 48000: from 100 the party goes to -60 and wraps to
    // 47940, while an exact 0 stays.
    if (ps2f::lt(player.x, 0)) player.x = ps2f::add(player.x, kSide);
  }
  return out;
}

}  // namespace tovel::field::testing
