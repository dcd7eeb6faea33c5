/*
 * Builds two model files in memory, parses them and wires them into a dungeon area whose systems
 * are a call recorder. The Fixture constructor depends on its order: the builders hand out object
 * ids, the clips refer to those ids, and after parsing the part and hit tables are keyed by them.
 * The special object is posed last, from the finished models and the first room's centre.
 */
#pragma once
// A dungeon area over a model file built in code: a room object with two piece places,
// two block points and an entry point, a piece whose clip runs four frames and has the
// sinking wall part, the block, and a stage model with one stage room and its light.
#include <bit>

#include "body_fixture.h"
#include "tovel/world/dungeon/area.h"

namespace tovel::dungeon::testing {

inline std::uint32_t fbits(float v) { return std::bit_cast<std::uint32_t>(v); }
inline float fl(std::uint32_t v) { return std::bit_cast<float>(v); }

// Object ids in the main model file, as the builder gave them; ids of the stage file are numbered
// by a different builder and do not belong here.
struct Ids {
  std::int32_t place1 = 0, place2 = 0, block_a = 0, block_b = 0, wall = 0, post = 0, block_part = 0;
};

// Records what each call was told and draws once from the generator it was handed.
class FakeSystems final : public RoomSystems {
 public:
  struct Call {
    std::uint8_t kind, step;
    Rng rng;  // as handed over
    bool object;
    std::uint64_t floor, current_floor, room;
  };
  std::vector<Call> calls;
  void room_changed(std::uint8_t kind, std::uint8_t step, Change& c) override {
    // The generator is copied into the record before the draw below moves the caller's own on, so
    // a test can compare the state handed over with the state left behind.
    calls.push_back({kind, step, *c.rng, c.object != nullptr, c.floor, c.current_floor, c.room});
    (void)c.rng->next();
  }
  std::vector<hit::HitMesh> hit_meshes(const ActiveMesh& entry) const override {
    // The id tells which entry was asked for: kind 3 gives 5003, clear of the 900 and 901 used for
    // the room's parts.
    return {hit::HitMesh::make({}, 5000 + entry.kind, 0)};
  }
};

// The area keeps the address of the systems member, so a Fixture has to stay where it was
// constructed.
struct Fixture {
  Ids ids;
  std::int32_t stage_light = 0;
  DungeonArea area;
  FakeSystems systems;

  explicit Fixture(bool with_block_points = true) {
    test::QrsBuilder q;
    q.object("_");
    const std::int32_t room = q.object("OBJ_room");
    ids.place1 = q.object("PT_1");
    ids.place2 = q.object("PT_2");
    // Without block points the objects still exist and keep their ids and places in the clip;
    // their names just match neither "BK_" nor "ZZ_".
    ids.block_a = q.object(with_block_points ? "BK_a" : "XX_a");
    ids.block_b = q.object(with_block_points ? "BK_b" : "XX_b");
    test::AnimBuilder r(room, 1);
    r.frame(0);
    test::at(r, ids.place1, {100, 0, 0});
    test::at(r, ids.place2, {0, 200, 0});
    test::at(r, ids.block_a, {5, 0, 0});
    test::at(r, ids.block_b, {0, 5, 0});
    q.anim(r);
    const std::int32_t piece = q.object("OBJ_piece");
    ids.wall = q.object("OBJ_w_9e20_");
    ids.post = q.object("OBJ_post");
    test::AnimBuilder p(piece, 4);
    p.frame(0);
    test::at(p, ids.wall, {0, 0, 50});
    test::at(p, ids.post, {1, 0, 0});
    q.anim(p);
    const std::int32_t block = q.object("CMP_o_block_m0_");
    const std::int32_t block_body = q.object("OBJ_block");
    ids.block_part = test::square_model(q, "MSH_block");
    test::object_chunk(q, block_body, 0, ids.block_part);
    test::clump_chunk(q, block, {block_body});

    test::QrsBuilder st("stage");
    st.object("_");
    const std::int32_t turned = st.object("ANM_se1_7sh2a");
    const std::int32_t lit = st.object("ANM_se2_2_1a");
    stage_light = st.object("LGT_se2_2lig1");
    const std::int32_t stage_point = st.object("OBJ_user_point");
    for (const std::int32_t clip : {turned, lit}) {
      test::AnimBuilder a(clip, 1);
      a.frame(0);
      test::at(a, stage_point, {10, 0, 0});
      // Both clips place the stage point, but the ambient colour and the light go into the second
      // one alone.
      if (clip == lit) {
        a.ambient(0x00FF3300);
        a.light(0, std::uint32_t(stage_light), 1 << 6, {test::ctl::colour(0x000000FF)});
      }
      st.anim(a);
    }

    auto models = std::make_shared<AreaModels>();
    models->stage_model = ModelFile{test::parse_qrs(st, "stage"), {}, {}};
    models->model.file = test::parse_qrs(q);
    // Part numbers double as hit mesh ids, so a hit on 900 points to the wall and one on 901 to
    // the first place.
    models->model.parts[std::uint32_t(ids.wall)] = {900};
    models->model.parts[std::uint32_t(ids.place1)] = {901};
    models->model.parts[std::uint32_t(block_body)] = {std::uint32_t(ids.block_part)};
    models->model.hits[900] = {hit::HitMesh::make({}, 900, 0)};
    models->model.hits[901] = {hit::HitMesh::make({}, 901, 0)};
    models->model.hits[std::uint32_t(ids.block_part)] = {hit::HitMesh::make({}, ids.block_part, 0)};
    area.models = models;
    area.points = {"PT_", "QP_"};
    area.block_points = {"BK_", "ZZ_"};
    area.piece_model = "OBJ_piece";
    area.table_volume = 2;
    area.systems = &systems;
    area.floors.resize(1);
    DungeonRoom& r0 = area.floors[0].rooms[0];
    r0.set = 1;
    r0.model = "OBJ_room";
    r0.centre = {1000, 2000};
    DungeonRoom& r1 = area.floors[0].rooms[1];
    // The second room is set but names no model.
    r1.set = 1;
    r1.centre = {0, 0};
    area.special_room = {0, 0};
    area.special_object = area::area_posed_object(*models, false, "OBJ_room", room_placement(r0.centre, 0), 1);
  }
  const DungeonRoom& room0() const { return area.floors[0].rooms[0]; }
};

}  // namespace tovel::dungeon::testing
