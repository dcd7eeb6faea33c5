#pragma once
// A dungeon room whose clip places named marker nodes, built in code for the room's
// pieces, sparks and lights: the room object "OBJ_room" (posed at a placement), any named
// objects with part lists that collide, and posed-piece clips of two nodes each.
#include <array>
#include <bit>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "body_fixture.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/area/posed.h"
#include "tovel/world/dungeon/models.h"
#include "tovel/world/dungeon/rooms.h"
#include "tovel/world/hit.h"
#include "tovel/world/systems/mod.h"

namespace tovel::systems::testing {

inline std::uint32_t mark_bits(float v) { return std::bit_cast<std::uint32_t>(v); }

struct Mark {
  std::string name;
  std::array<float, 3> at;
};

struct MarkedRoom {
  std::shared_ptr<dungeon::AreaModels> models = std::make_shared<dungeon::AreaModels>();
  std::shared_ptr<DungeonModelSet> set = std::make_shared<DungeonModelSet>();
  std::optional<area::PosedObject> room;
  std::map<std::string, std::int32_t> ids;
  RoomPlacement placement;
  std::vector<light::Light> lights;
  std::vector<HitReference> hits;
  Rng rng{77, 0};

  // The marks on the room's clip; each name of `objects` a model object of two parts
  // (ids 700 + 2n and 701 + 2n, each with one hit mesh); each clip of `clips` a 4-frame
  // clip of two nodes; `effects` more objects the file names.
  MarkedRoom(const std::vector<Mark>& marks, const std::vector<std::string>& objects = {},
             const std::vector<std::string>& clips = {}, const std::vector<std::string>& effects = {},
             std::array<float, 2> centre = {1000, 2000}) {
    test::QrsBuilder q;
    q.object("_");
    const std::int32_t room_id = q.object("OBJ_room");
    std::vector<std::int32_t> mark_ids;
    for (const Mark& m : marks) mark_ids.push_back(ids[m.name] = q.object(m.name));
    for (const std::string& o : objects) ids[o] = q.object(o);
    for (const std::string& e : effects) ids[e] = q.object(e);
    test::AnimBuilder r(room_id, 1);
    r.frame(0);
    for (std::size_t i = 0; i < marks.size(); ++i) test::at(r, mark_ids[i], marks[i].at);
    q.anim(r);
    for (const std::string& c : clips) {
      const std::int32_t clip = ids[c] = q.object(c);
      const std::int32_t body = ids[c + ":body"] = q.object("OBJ_" + c + "_body");
      const std::int32_t arm = ids[c + ":arm"] = q.object("OBJ_" + c + "_arm");
      test::AnimBuilder a(clip, 4);
      a.frame(0);
      test::at(a, body, {0, 0, 0});
      test::at(a, arm, {0, 0, 40});
      q.anim(a);
    }
    models->model.file = test::parse_qrs(q);
    std::uint32_t part = 700;
    for (const std::string& o : objects) {
      models->model.parts[std::uint32_t(ids[o])] = {part, part + 1};
      for (std::uint32_t p : {part, part + 1}) models->model.hits[p] = {hit::HitMesh::make({}, std::int32_t(p), 0)};
      part += 2;
    }
    for (const std::string& c : clips) {
      for (const char* node : {":body", ":arm"}) {
        models->model.parts[std::uint32_t(ids[c + node])] = {part};
        models->model.hits[part] = {hit::HitMesh::make({}, std::int32_t(part), 0)};
        ++part;
      }
    }
    set->rooms = models->model.file;
    set->models = models;
    set->effect_group = "dg_eff";
    placement = {mark_bits(centre[0]), mark_bits(centre[1]), 0};
    room = area::area_posed_object(*models, false, "OBJ_room", dungeon::room_placement(centre, 0), 1);
  }

  RoomEventContext context(std::int32_t floor = 1, std::int32_t current_floor = 1) {
    RoomEventContext c;
    c.rng = &rng;
    c.floor = floor;
    c.current_floor = current_floor;
    c.models = models.get();
    c.object = room ? &*room : nullptr;
    c.placement = placement;
    c.lights = &lights;
    c.hits = &hits;
    return c;
  }
};

// Marks named prefix + two digits, `count` of them, in a row along x.
inline std::vector<Mark> marks_named(const std::string& prefix, int count, float y = 0) {
  std::vector<Mark> out;
  for (int i = 0; i < count; ++i) {
    out.push_back({prefix + (i < 10 ? "0" : "") + std::to_string(i), {float(10 * i), y, 0}});
  }
  return out;
}

inline std::vector<Mark> joined(std::vector<Mark> a, const std::vector<Mark>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace tovel::systems::testing
