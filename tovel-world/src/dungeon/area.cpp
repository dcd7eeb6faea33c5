/*
 * Answers lookups into a dungeon area's rooms and stage gimmicks, poses the pieces of its special
 * object and rebuilds its collision meshes. Pieces are made from the named point nodes of that
 * object and moved with the room. The rebuild then reads the special object, the pieces, the block
 * and the area's systems, and hands the combined list to the hit set, so it has to run after any
 * of them change.
 */
#include "tovel/world/dungeon/area.h"

#include <bit>

#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/dungeon/hits.h"
#include "tovel/world/hit.h"

namespace tovel::dungeon {

// The first gimmick of kind 16 or more on that floor and room wins. Negative floors and rooms are
// ruled out before the cast, which would turn -1 into a huge index.
const GimmickRecord* DungeonArea::stage_record(std::uint64_t f, std::uint64_t r) const {
  for (const GimmickRecord& g : gimmicks)
    if (g.kind >= 16 && g.floor >= 0 && g.room >= 0 && std::uint64_t(g.floor) == f && std::uint64_t(g.room) == r)
      return &g;
  return nullptr;
}

std::optional<std::int32_t> DungeonArea::stage_kind(std::uint64_t f, std::uint64_t r) const {
  const GimmickRecord* g = stage_record(f, r);
  return g != nullptr ? std::optional(g->kind) : std::nullopt;
}

const DungeonRoom* DungeonArea::room_at(std::uint64_t f, std::uint64_t r) const {
  // The floor is checked first because the room check already indexes the floors.
  if (f >= floors.size() || r >= floors[f].rooms.size()) return nullptr;
  return &floors[f].rooms[r];
}

std::vector<area::PosedObject> room_pieces(DungeonArea& area, const DungeonRoom& room, bool first) {
  std::vector<area::PosedObject> out;
  if (!area.special_object || !area.models || !area.models->model.file) return out;
  const area::PosedObject& object = *area.special_object;
  const AreaModels& models = *area.models;
  // The places are the point nodes' matrices under the room object, turned and moved
  // with the room as the object itself was.
  std::vector<ps2f::Mat4> places;
  for (const area::ObjectNode* n : nodes_named(models, object, area.points.p)) places.push_back(n->local);
  // Counts every point found, even though the loop below makes at most four pieces.
  area.piece_points = static_cast<std::uint32_t>(places.size());
  const desktop::QrsFile& file = *models.model.file;
  // Every piece plays the same clip from the start the same number of steps: one pose serves.
  std::optional<chara::Pose> pose = chara::Pose::make(file, area.piece_model);
  if (!pose) return out;
  // The first call advances one step; later ones run through as many steps as the clip has frames.
  // A negative frame count is taken as zero.
  const std::uint32_t frames = first ? 1 : static_cast<std::uint32_t>(std::max(pose->anim(file).frames, 0));
  for (std::uint32_t s = 0; s < frames; ++s) (void)pose->advance(file);
  for (std::size_t i = 0; i < places.size() && i < 4; ++i) {
    // The point is turned by the room's yaw first and the centre added after; the other way round,
    // the centre itself would be turned. The centre's floats are cast to bits because ps2f adds
    // bit patterns.
    ps2f::Mat4 m = ps2f::Mat4::rotate_zyx(places[i], {0, 0, room.yaw, 0});
    m[3].x = ps2f::add(m[3].x, std::bit_cast<std::uint32_t>(room.centre[0]));
    m[3].y = ps2f::add(m[3].y, std::bit_cast<std::uint32_t>(room.centre[1]));
    area::PosedObject piece;
    piece.pose = *pose;
    piece.root = m;
    piece.nodes = area::pose_object_nodes(file, piece.pose, m, std::nullopt);
    for (const area::ObjectNode& n : piece.nodes) piece.matrices.push_back(n.world);
    out.push_back(std::move(piece));
  }
  return out;
}

void rebuild_hits(DungeonArea& area) {
  std::vector<hit::HitMesh> placed;
  auto append = [&](std::vector<hit::HitMesh> more) {
    for (hit::HitMesh& m : more) placed.push_back(std::move(m));
  };
  if (area.models) {
    const AreaModels& models = *area.models;
    if (area.special_object)
      for (std::size_t j = 0; j < area.special_object->nodes.size(); ++j)
        append(place_hit_meshes(models, *area.special_object, j, 1));
    for (const ActiveMesh& e : area.active_meshes) {
      // Kind 0 is a piece, kind 1 the block, and other kinds go to the systems. Entries whose
      // source is absent are skipped. The last argument tells the meshes apart: 1 for the special
      // object, index + 2 for pieces (piece 0 is 2), 255 for the block.
      if (e.kind == 0) {
        if (e.index < area.pieces.size())
          append(place_hit_meshes(models, area.pieces[e.index], e.sub, static_cast<std::uint32_t>(e.index + 2)));
      } else if (e.kind == 1) {
        if (area.block) append(place_node_hit_meshes(models, area.block->parts, e.index, area.block->matrix, 255));
      } else if (area.systems != nullptr) {
        append(area.systems->hit_meshes(e));
      }
    }
  }
  area.placed_meshes = std::move(placed);
  // The pieces' steps rebuild the list every frame; while they stand still it is the same.
  (void)area.hit_set.follow_meshes(area.placed_meshes);
}

}  // namespace tovel::dungeon
