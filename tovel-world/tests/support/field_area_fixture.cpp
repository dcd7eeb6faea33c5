#include "field_area_fixture.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "archive_builder.h"
#include "body_fixture.h"
#include "field_fixture.h"
#include "qrs_builder.h"
#include "texture_bases.h"
#include "tovel/battle/camera.h"
#include "tovel/data/field.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/savedata.h"
#include "tovel/world/area.h"

namespace tovel::field::testing {

const FieldTable& field_table() {
  static const FieldTable t = test::render_field_table();
  return t;
}

namespace {

// A 64 x 64 grass texture: soft patches of greens and browns in a palette of 256, with a
// little noise of blades over them.
std::int32_t grass_texture(test::QrsBuilder& q) {
  std::vector<test::QrsColour> palette(256);
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const auto t = static_cast<std::uint8_t>(i);
    palette[i] = {static_cast<std::uint8_t>(40 + t / 3), static_cast<std::uint8_t>(90 + t / 2),
                  static_cast<std::uint8_t>(20 + t / 6), 0x80};
  }
  std::vector<std::uint8_t> pixels(64 * 64);
  std::uint32_t noise = 12345;
  for (std::size_t y = 0; y < 64; ++y)
    for (std::size_t x = 0; x < 64; ++x) {
      noise = noise * 1103515245u + 12345u;
      // Patches that repeat with the texture, so the tiles meet without a seam.
      const double patch = std::sin(x * M_PI / 16) * std::cos(y * M_PI / 32) + 0.5 * std::sin((x + y) * M_PI / 8);
      const double v = 128 + 70 * patch + static_cast<double>((noise >> 16) % 41) - 20;
      pixels[y * 64 + x] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
    }
  return q.indexed8("grass", 6, 6, std::move(pixels), std::move(palette)).first;
}

// The cell's tile: eight strips of 150-unit squares from -600 to 600 in x and y (small
// squares keep the ground in view near the camera, where a large one would cross behind
// it), the texture once across it.
std::int32_t ground_tile_model(test::QrsBuilder& q, std::uint32_t material) {
  constexpr std::int16_t kSquares = 8, kSquare = 150;
  test::QrsModelPart p;
  p.a = 1, p.b = material;
  for (std::int16_t row = 0; row < kSquares; ++row)
    for (std::int16_t column = 0; column <= kSquares; ++column)
      for (std::int16_t side = 0; side < 2; ++side) {
        const std::int16_t i = column, j = static_cast<std::int16_t>(row + side);
        p.positions.push_back(
            {static_cast<std::int16_t>(-600 + kSquare * i), static_cast<std::int16_t>(-600 + kSquare * j), 0});
        p.normals.push_back({0, 0, 127, static_cast<std::int8_t>(column == 0 ? 1 : 0)});
        p.colours.push_back({0x80, 0x80, 0x80, 0x80});
        // In 1/256 of the texture: an eighth of it a square.
        p.uvs.push_back(static_cast<std::uint32_t>(i * 32) | static_cast<std::uint32_t>(j * 32) << 16);
      }
  test::QrsModelSpec tile;
  tile.name = "MSH_piece";
  tile.parts = {p};
  return q.model(tile);
}

}  // namespace

std::vector<std::uint8_t> scene_file(const FieldFiles& files) {
  test::QrsBuilder q(files.scene);
  q.object("_");  // name 0 names nothing
  auto drawn = [&](std::string_view name) {
    const std::int32_t id = q.object(name);
    test::object_chunk(q, id, 0, test::square_model(q, std::string("MSH_") + std::string(name)));
    return id;
  };
  const std::int32_t lake = drawn("CLP_lake");
  for (std::string_view name : {"CLP_post", "CLP_hut", "CLP_well", "CLP_tower", "CLP_wall", "CLP_tree0",
                                "CLP_tree1", "CLP_tree2", "CLP_tree3", "OBJ_piece", "MSH_cover0", "MSH_cover1",
                                "MSH_cover2"}) {
    if (name != "OBJ_piece" || !files.textured_ground) {
      drawn(name);
      continue;
    }
    const std::int32_t piece = q.object(name);
    const std::int32_t texture = grass_texture(q);
    const std::int32_t material = q.object("MAT_grass");
    q.chunk(0x0200, test::words({static_cast<std::uint32_t>(material), static_cast<std::uint32_t>(texture),
                                 std::bit_cast<std::uint32_t>(1.0f), 0}));
    test::object_chunk(q, piece, 0, ground_tile_model(q, static_cast<std::uint32_t>(material)));
  }
  const std::int32_t enter = drawn("CLP_enter"), rock = drawn("CLP_rock");
  for (std::string_view clip : {"ANM_enter", "ANM_lake"}) {
    if (clip == "ANM_enter" && !files.entrance_clip) continue;
    const std::int32_t id = q.object(clip);
    test::AnimBuilder a(id, 4);
    test::at(a, clip == "ANM_enter" ? enter : lake, {0, 0, 0});
    q.anim(a);
  }
  test::QrsHitGroup floor{.triangles = {{-100, -100, 0, 100, -100, 0, 100, 100, 0}}};
  if (files.broken_hit) floor.vertices = 300;
  q.hit(rock, 0, {floor});
  q.hit(enter, 0, {test::QrsHitGroup{.triangles = {{-50, -50, 0, 50, -50, 0, 50, 50, 0}}}});
  if (files.map) {
    // Diagonal bands under the heights the map writes over the field's corner, and a
    // palette ramp so every level shows.
    std::vector<std::uint8_t> pixels(256 * 256);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>((i % 256 + i / 256) / 8 * 8);
    std::vector<test::QrsColour> palette(256);
    for (std::size_t i = 0; i < palette.size(); ++i) {
      const auto v = static_cast<std::uint8_t>(i);
      palette[i] = {v, static_cast<std::uint8_t>(255 - v), 96, 0x80};
    }
    q.indexed8("fmap1", 8, 8, std::move(pixels), std::move(palette));
  }
  return q.build();
}

std::vector<std::uint8_t> ground_file(bool water, bool soft_light) {
  test::QrsBuilder q("fld_grass1");
  const std::int32_t id = q.object("LGT_sun");
  q.object("OBJ_ground");
  // A softer sun leaves the level ground short of full light, so the slopes show.
  q.anim(test::AnimBuilder(id, 4).ambient(soft_light ? 0x00303030 : 0x00404040).light(
      0, 1, 1 << 3 | 1 << 6, {test::ctl::vec3({0, 0, 0}), test::ctl::colour(soft_light ? 0x00A8A8A8 : 0x00FFFFFF)}));
  if (water) {
    // The water tile and its part, drawn squares whose textures count from (0, 0), the
    // material the surface slides in u, and the tile's clip, which holds the part beside
    // the tile.
    const std::int32_t tile = q.object("OBJ_water00"), part = q.object("OBJ_water00_part");
    const std::int32_t material = q.object("MAT_sfzwat1_1");
    test::object_chunk(q, tile, 0, test::square_model(q, "MSH_water00", 0, 400, {40, 60, 200}));
    test::object_chunk(q, part, tile, test::square_model(q, "MSH_water00_part", 0, 100, {60, 90, 220}));
    test::texture_base_chunk(q, part, 0, 0);
    test::texture_base_chunk(q, material, 0, 0);
    test::AnimBuilder clip(q.object("ANM_sfzwat1"), 8);
    test::at(clip, tile, {0, 0, 0});
    test::at(clip, part, {10, 0, 0});
    q.anim(clip);
  }
  return q.build();
}

ArchiveRef field_archive(const FieldFiles& files) {
  test::ArchiveBuilder b;
  b.add(files.scene + ".qrs", scene_file(files));
  if (files.ground) b.add("fld_grass1.qrs", ground_file(files.water, files.textured_ground));
  if (files.extra) b.add("eff_field.qrs", test::QrsBuilder("eff_field").build());
  if (files.map) {
    test::QrsBuilder arrow{"xallow0"};
    arrow.indexed8("xallow0", 4, 4, std::vector<std::uint8_t>(16 * 16, 1), {{0, 0, 0, 0}, {240, 240, 80, 0x80}});
    b.add("xallow0.qrs", arrow.build());
  }
  return Archive::open(b.build()).value();
}

void step_field(world::Area& area, const ps2f::Vec4& at, desktop::Layers& layers) {
  area.note_entry_xy(at.x, at.y);
  battle::Camera camera;
  SaveData save = SaveData::zeroed();
  Mt19937 random;
  world::AreaFrame frame{camera, save, at, random};
  frame.step = true;
  frame.layers = &layers;
  area.update(frame);
}

world::AreaRecord field_record(std::uint32_t type, std::int32_t seed) {
  world::AreaRecord r;
  r.field_type = type;
  r.seed = seed;
  r.words = {1234, 5, 6};
  return r;
}

}  // namespace tovel::field::testing
