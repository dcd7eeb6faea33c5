#include "dungeon_build_fixture.h"

#include <array>

#include <fmt/format.h>

#include "archive_builder.h"
#include "body_fixture.h"
#include "float_bits.h"
#include "tovel/data/dungeon.h"

namespace tovel::dungeon::testing {

test::DungeonBlob dungeon_blob() {
  test::DungeonBlob b;
  test::every_mask_pieces(b, {""});
  for (int t = 0; t < 10; ++t) {
    if (t != 9) b.names[std::size_t(10 + t)] = fmt::format("xdun{}", t);
    b.names[std::size_t(20 + t)] = fmt::format("ydun{}", t);
  }
  // Field type 0: first floor type 1, other floors type 8; field type 2: type 12; field
  // type 5: type 9; the same in the tables of dungeon 0 and of other dungeons.
  for (const std::size_t t : {0u, 12u}) {
    b.type_tables[t + 0] = 0x0801;
    b.type_tables[t + 2] = 0x000C;
    b.type_tables[t + 5] = 0x0009;
  }
  b.clut_lists[1] = {"CLT_a", "CLT_b"};
  b.clut_lists[4] = {"CLT_a"};
  test::FogSetRow numbered{.name = "numbered", .value = 7};
  for (std::uint32_t k = 0; k < 4; ++k)
    numbered.blocks[k] = {test::bits(1000.0f + k), test::bits(2000.0f), test::bits(40.0f), 4, 5, 6,
                          test::bits(255.0f), test::bits(127.5f), test::bits(0.0f)};
  b.fog_sets.push_back(numbered);
  b.fog_choices = {{.clut_type = 3, .tex_type = 0, .sets = {1, 1, 1}}};
  // Row 1 of field type 0 is (3, 0); row 2 is (4, 1).
  b.tex_clut[2 * (12 * 1 + 0)] = 3;
  b.tex_clut[2 * (12 * 2 + 0)] = 4;
  b.tex_clut[2 * (12 * 2 + 0) + 1] = 1;
  return b;
}

const Group& shared_group() {
  static const Group g{store::decode_group<DungeonTable>(dungeon_blob().bytes(), "build test", &DungeonTable::read)};
  return g;
}

namespace {

// Every room the pieces name ("r{row}_{mask}", as every_mask_pieces writes them) is a clip
// of floor nodes under the room's centre, one more for each larger row, so the parts
// drawn tell the rooms apart. Each node is its own drawn square, as a room file's meshes
// are; the first also carries a collision floor wide enough for the largest room, so the
// map's downward rays find ground in every room.
void room_objects(test::QrsBuilder& q, bool furnished) {
  std::array<std::int32_t, 4> meshes{};
  for (std::size_t i = 0; i < meshes.size(); ++i) {
    meshes[i] = test::square_model(q, fmt::format("MSH_room_floor{}", i));
    test::object_chunk(q, meshes[i], 0, meshes[i]);
  }
  // A furnished room's clip also places a statue's node, a magma node and a small lamp's
  // node, and the file has the statue's model.
  std::array<std::int32_t, 3> marks{};
  if (furnished) {
    marks = {q.object("OBJ_0ps0_a"), q.object("OBJ_o_magma0"), q.object("OBJ_o_light_s00")};
    const std::int32_t statue = q.object("CMP_o_statue_l2_");
    const std::int32_t statue_mesh = test::square_model(q, "MSH_statue", 0, 60, {200, 200, 120});
    test::object_chunk(q, statue, 0, statue_mesh);
  }
  constexpr float kHalf = 8000.0f;
  q.hit(meshes[0], 1, {{{}, 0x10, {{-kHalf, -kHalf, 0, kHalf, -kHalf, 0, -kHalf, kHalf, 0},
                                   {kHalf, -kHalf, 0, kHalf, kHalf, 0, -kHalf, kHalf, 0}}}});
  for (std::size_t row = 0; row < meshes.size(); ++row) {
    for (int mask = 0; mask < 64; ++mask) {
      test::AnimBuilder clip(q.object(fmt::format("r{}_{}", row, mask)), 2);
      clip.frame(0);
      for (std::size_t i = 0; i <= row; ++i) test::at(clip, meshes[i], {0, 0, 0});
      if (furnished) {
        test::at(clip, marks[0], {-300, 200, 0});
        test::at(clip, marks[1], {250, -250, 0});
        test::at(clip, marks[2], {300, 300, 100});
      }
      q.anim(clip);
    }
  }
}

}  // namespace

// The dummy-colour chunks: key values, then r g b a; a later key wins, a short chunk is
// skipped.
std::vector<std::uint8_t> model_file(std::string_view name, bool bases, bool chunks, bool pictures, bool furnished) {
  test::QrsBuilder q{std::string(name)};
  q.object("_");
  if (pictures) {
    q.indexed8("xdsmap01", 2, 2, std::vector<std::uint8_t>(16, 3), {{1, 2, 3, 4}});
    q.indexed8("xdsmap02", 2, 2, std::vector<std::uint8_t>(16, 5), {{1, 2, 3, 4}});
  }
  if (bases) {
    q.object("CLT_a");
    q.object("CLT_ac2");
    q.object("CLT_b");
    q.object("CLT_bc1");
  }
  const std::int32_t floor = q.object("OBJ_f_8s40_");
  test::object_chunk(q, floor, 0, test::square_model(q, "MSH_floor"));
  if (bases) room_objects(q, furnished);
  if (chunks) {
    auto colour_chunk = [&](std::vector<std::uint16_t> keys, std::array<std::uint8_t, 4> rgba, std::size_t cut = 0) {
      std::vector<std::uint8_t> body(36 + 8 * keys.size() - cut, 0);
      for (std::size_t i = 0; i < 4; ++i) body[i] = rgba[i];
      body[14] = std::uint8_t(keys.size());
      for (std::size_t i = 0; i < keys.size() && 40 + 8 * i + 1 < body.size(); ++i) {
        body[40 + 8 * i] = std::uint8_t(keys[i]);
        body[41 + 8 * i] = std::uint8_t(keys[i] >> 8);
      }
      q.chunk(0x0E00, body);
    };
    colour_chunk({1, 2}, {10, 20, 30, 40});
    colour_chunk({300}, {1, 2, 3, 4});
    colour_chunk({1, 2}, {50, 60, 70, 80});   // replaces the first
    colour_chunk({9, 9, 9}, {7, 7, 7, 7}, 8);  // one entry short: skipped
  }
  return q.build();
}

ArchiveRef archive(bool with_second_list, bool pictures, bool furnished) {
  test::ArchiveBuilder b;
  for (int t = 0; t < 10; ++t) {
    b.add(fmt::format("xdun{}.qrs", t), model_file(fmt::format("xdun{}", t), true, true, pictures, furnished));
    if (with_second_list) b.add(fmt::format("ydun{}.qrs", t), model_file(fmt::format("ydun{}", t), false, false));
  }
  test::QrsBuilder arrow{"xallow0"};
  arrow.indexed8("xallow0", 2, 2, std::vector<std::uint8_t>(16, 1), {{9, 9, 9, 9}});
  b.add("xallow0.qrs", arrow.build());
  return Archive::open(b.build()).value();
}

BuildInput random_input() {
  BuildInput in;
  in.volume_index = 1;
  in.seeds = {11, 22, 33};
  in.field_type = 0;
  in.area_value = 2;
  in.floor_count = 3;
  in.room_base = 6;
  in.row = 1;
  in.dungeon = 0;
  in.section = 0;
  in.used_doors[3] = {1, -2, 3, -4};
  return in;
}

}  // namespace tovel::dungeon::testing
