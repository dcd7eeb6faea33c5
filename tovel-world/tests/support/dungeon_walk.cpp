/*
 * Runs the synthetic dungeon's area frame by frame and boils each frame down to counts and hashes
 * that fit on one line of text. On three set frames a cell of the current floor is looked up and
 * handed to the area as the place stepped on, and the player is then put where the dungeon says.
 * Update, map and sampling follow in that order, so a frame's numbers show the state after its
 * step. Save block, random generator and town state live outside the loop and carry over between
 * frames.
 */
#include "dungeon_walk.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <optional>
#include <span>

#include <fmt/format.h>

#include "dungeon_build_fixture.h"
#include "tovel/battle/camera.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/view.h"
#include "tovel/world/map/geometry.h"
#include "tovel/world/area.h"
#include "tovel/world/dungeon/area.h"
#include "tovel/world/dungeon/cells.h"
#include "tovel/world/dungeon/place.h"
#include "tovel/world/fx.h"
#include "tovel/world/town.h"
#include "world_fakes.h"

namespace tovel::dungeon::testing {
namespace {

// Passing an earlier result as `h` continues that hash, so hashing A and then B gives the same
// number as hashing their bytes joined. An empty span returns `h` unchanged.
std::uint32_t fnv(std::span<const std::uint8_t> bytes, std::uint32_t h = 2166136261u) {
  for (const std::uint8_t b : bytes) h = (h ^ b) * 16777619u;
  return h;
}
template <class T>
std::uint32_t fnv_of(const T& value, std::uint32_t h = 2166136261u) {
  return fnv({reinterpret_cast<const std::uint8_t*>(&value), sizeof value}, h);
}

// The middle of the first cell of the floor that the test picks, as a point.
template <class Pick>
std::optional<ps2f::Vec4> cell_where(const DungeonFloor& floor, Pick&& pick) {
  // Cells are stored column by column, 80 to a column, each 750 units a side: index 165 is column
  // 2, row 5, with its middle at (1875, 4125).
  for (std::size_t i = 0; i < floor.cells.size(); ++i) {
    if (!pick(floor.cells[i])) continue;
    const float x = 750.0f * static_cast<float>(i / 80) + 375.0f, y = 750.0f * static_cast<float>(i % 80) + 375.0f;
    return ps2f::Vec4{std::bit_cast<std::uint32_t>(x), std::bit_cast<std::uint32_t>(y), 0, ps2f::kOne};
  }
  return std::nullopt;
}

std::size_t model_items(const desktop::Layers& layers) {
  std::size_t n = 0;
  for (const auto& [number, layer] : layers.layers) {
    n += layer.depth_items.size();
    for (const auto& batch : layer.batches) n += batch.size();
  }
  return n;
}

bool same_outside_doors(const SaveData& a, const SaveData& b) {
  const auto x = a.bytes(), y = b.bytes();
  // Differences are tolerated in the 128 used-door bytes and the single byte at 0x8426; one
  // differing byte elsewhere makes the answer false.
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (i >= UsedDoors::kOffset && i < UsedDoors::kOffset + 128) continue;
    if (i == 0x8426) continue;  // the town number
    if (x[i] != y[i]) return false;
  }
  return true;
}

// Where the player stands after the dungeon put them: its entry point, or, since the
// synthetic rooms carry no entry markers (their entry points stay at the origin), the
// centre of the room it entered.
ps2f::Vec4 placed_player(const DungeonArea& d) {
  // These words hold float bits, and +0.0 is the word 0, so integer comparisons test for the
  // origin; z takes no part. With no special room, or a floor number past the list, the entry
  // point is returned even at the origin.
  if (d.entry_point.x != 0 || d.entry_point.y != 0 || !d.special_room || d.floor >= d.floors.size())
    return {d.entry_point.x, d.entry_point.y, d.entry_point.z, ps2f::kOne};
  const DungeonRoom& room = d.floors[d.floor].rooms[d.special_room->second % 15];
  return {std::bit_cast<std::uint32_t>(room.centre[0]), std::bit_cast<std::uint32_t>(room.centre[1]), 0, ps2f::kOne};
}

// A camera above and beside the player, looking down at them, which takes in the room's
// floor and what stands on it.
desktop::ViewCamera camera_above(const ps2f::Vec4& player) {
  const ps2f::Vec4 eye{ps2f::add(player.x, std::bit_cast<std::uint32_t>(1500.0f)), player.y,
                       ps2f::add(player.z, std::bit_cast<std::uint32_t>(2500.0f)), ps2f::kOne};
  desktop::ViewCamera c = desktop::ViewCamera::make_default();
  c.view = map::look_at_matrix(eye, player);
  c.position = {std::bit_cast<float>(eye.x), std::bit_cast<float>(eye.y), std::bit_cast<float>(eye.z)};
  return c;
}

}  // namespace

// `revealed` and `save_outside_doors_kept` are not printed, so comparing lines alone does not
// cover them.
std::string WalkFrame::line(std::uint32_t n) const {
  return fmt::format(
      "frame {} floor={} room={}{} record={} arrived={} map={} parts={} effects={}:{:08x} place={:08x} cells={:08x} "
      "save={:08x}",
      n, floor, inside ? "" : "out:", room, record, arrived, map_answer, parts, effects, effect_hash, place, map, save);
}

std::vector<WalkFrame> walk_dungeon(std::uint32_t frames, const KeepFrame& keep) {
  const ArchiveRef assets = archive(true, true, true);
  BuildInput input = random_input();
  // The statues alone, the first sparks' palettes, the first lamps.
  input.furnishing = {7, 1, 1};
  auto made = make_dungeon_area(shared_group().table(), assets, input);
  if (!made) {
    std::fprintf(stderr, "the dungeon does not build: %s\n", made.error().c_str());
    return {};
  }
  world::Area& area = **made;
  DungeonArea& d = *dungeon_of(area);
  if (auto map = area.load_map({assets, Volume::from_index(1)}); !map) {
    std::fprintf(stderr, "the dungeon's map does not load: %s\n", map.error().c_str());
    return {};
  }
  battle::Camera camera;
  SaveData save = SaveData::zeroed();
  for (std::size_t i = 0; i < 128; ++i) save.set_u8(UsedDoors::kOffset + i, 0xFF);
  // Copied after the door bytes are filled and before the first frame, so the later comparison
  // shows only what the walk itself changed.
  const SaveData first = save;
  Mt19937 random;
  world::TownState place;
  world::testing::FixedRoomCheck free_rooms{true};
  std::uint32_t parked = 0;
  ps2f::Vec4 player = placed_player(d);

  std::vector<WalkFrame> out;
  out.reserve(frames);
  // All three steps need at least 231 frames: with 230 the last `n` is 229, one short of
  // `kUpFrame`.
  for (std::uint32_t n = 0; n < frames; ++n) {
    WalkFrame f;
    // The cell the walk steps on this frame, if any: a door of the room it stands in, the
    // stairs of the exit room, the stairs of the start room.
    std::optional<ps2f::Vec4> step;
    // When no cell matches, `step` stays empty and the frame runs like one without a step. The
    // door search also needs the player to stand inside a room.
    if (d.floor < d.floors.size()) {
      const DungeonFloor& floor = d.floors[d.floor];
      const auto [inside, here] = cell_room(d, player);
      if (n == kDoorFrame)
        step = cell_where(floor, [&](const MapCell& c) { return inside && c.room == here && c.link != 15; });
      else if (n == kDownFrame)
        step = cell_where(floor, [&](const MapCell& c) { return c.room == floor.exit_room && c.link == 15; });
      else if (n == kUpFrame)
        step = cell_where(floor, [&](const MapCell& c) { return c.room == floor.start_room && c.link == 15; });
    }
    if (step) {
      world::RoomContext context{place, free_rooms, save, parked, random, *step};
      if (const auto record = area.combat_request(context)) {
        f.record = record->form;
        place.apply(*record, save);
      }
      // Read again even when no record was answered, since the request can still have changed the
      // floor or the entry point.
      player = placed_player(d);
    }
    desktop::Layers layers;
    if (keep) layers.view.set_camera(camera_above(player));
    world::AreaFrame frame{camera, save, player, random};
    frame.step = true;
    frame.layers = &layers;
    area.update(frame);
    // Counted before `keep` receives the layers, which it may alter.
    f.parts = model_items(layers);
    f.effects = frame.effect_requests.size();
    f.effect_hash = 2166136261u;
    for (const world::EffectRequest& e : frame.effect_requests) {
      f.effect_hash = fnv({reinterpret_cast<const std::uint8_t*>(e.object.data()), e.object.size()}, f.effect_hash);
      f.effect_hash = fnv_of(e.position, f.effect_hash);
    }
    desktop::Layers map_layers;
    world::MapFrame map_frame;
    map_frame.player = player;
    map_frame.layers = &map_layers;
    f.map_answer = area.draw_map(map_frame);
    if (keep) keep(n, layers, map_layers);

    // Looked up afresh, because a step may have moved the player since the lookup at the top of
    // the frame.
    const auto [inside, room] = cell_room(d, player);
    f.floor = d.floor;
    f.inside = inside ? 1 : 0;
    f.room = room;
    f.arrived = frame.arrived;
    f.place = fnv_of(d.special_room, fnv_of(d.entry_point));
    std::vector<std::uint8_t> grid;
    area.combat_grid(grid);
    f.map = fnv(grid);
    f.revealed = static_cast<std::size_t>(std::ranges::count_if(grid, [](std::uint8_t c) { return c != 0; }));
    f.save = fnv(save.bytes());
    f.save_outside_doors_kept = same_outside_doors(save, first);
    out.push_back(f);
  }
  return out;
}

}  // namespace tovel::dungeon::testing
