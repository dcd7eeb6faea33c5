/*
 * Runs the special room's moving pieces and the block beside them, keeping their collision entries
 * in step. setup_special_room builds the resting state; reopen_special_room rebuilds the pieces
 * and freezes them; close_special_room unfreezes them and starts a countdown. update_pieces then
 * plays the clip while idle is set, or lowers the wall as the countdown runs, and sets the room up
 * afresh at its end. Entries of kind 0 in active_meshes belong to pieces and those of kind 1 to
 * the block.
 */
#include "tovel/world/dungeon/pieces.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "tovel/battle/geometry.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/dungeon/area.h"
#include "tovel/world/dungeon/hits.h"

namespace tovel::dungeon {
namespace {

constexpr std::string_view kWallNode = "OBJ_w_9e20_";
constexpr std::string_view kBlockObject = "CMP_o_block_m0_";
constexpr std::int32_t kEmptySlot = 20;

// Dereferences both models and the file, so callers check them first.
const desktop::QrsFile& main_file(const DungeonArea& area) { return *area.models->model.file; }

// The first node named as the wall part, by its node id in the main file's names.
std::optional<std::size_t> wall_node(const DungeonArea& area, const area::PosedObject& piece) {
  const auto& names = main_file(area).index.objects;
  for (std::size_t j = 0; j < piece.nodes.size(); ++j) {
    const std::uint32_t id = piece.nodes[j].node_id;
    if (id != 0 && id < names.size() && names[id].name == kWallNode) return j;
  }
  return std::nullopt;
}

// A negative frame count becomes 0; cast directly, -1 would turn into 4294967295.
std::uint32_t clip_frames(const DungeonArea& area, const area::PosedObject& piece) {
  return static_cast<std::uint32_t>(std::max(piece.pose.anim(main_file(area)).frames, 0));
}

void add_piece_nodes(DungeonArea& area, std::size_t i) {
  for (std::size_t j = 0; j < area.pieces[i].nodes.size(); ++j) area.active_meshes.insert({0, i, j});
}

void erase_kind(DungeonArea& area, std::uint8_t kind) {
  std::erase_if(area.active_meshes, [kind](const ActiveMesh& e) { return e.kind == kind; });
}

// The bottom of the dungeon: floor ten on the first volume (whose first room must also be
// turned), floor fifteen on the later ones, whatever the dungeon's own count.
bool on_bottom_floor(const DungeonArea& area) {
  if (area.table_volume == 1) {
    const DungeonRoom* first = area.room_at(0, 0);
    // Floors count from 0, so floor 9 is the tenth.
    return area.floor + 1 >= 10 && first != nullptr && first->yaw != 0;
  }
  return area.floor + 1 >= 15;
}

// The door the block was pushed through: the first used door of this dungeon that is a
// record's, and the record's last neighbour.
void place_block(DungeonArea& area) {
  // Leaves the room without a block unless each lookup below succeeds.
  if (area.exit_value == 0 || !area.special_room) return;
  const GimmickRecord* found = nullptr;
  for (const GimmickRecord& g : area.gimmicks) {
    const std::array<std::int32_t, 4> key{std::int32_t(area.exit_value), area.slot, g.floor, g.room};
    if (std::ranges::find(area.used_doors, key) != area.used_doors.end()) {
      found = &g;
      break;
    }
  }
  if (found == nullptr) return;
  std::optional<std::int32_t> s;
  // Scans from the end, so slots 3, 7, 20, 20 give 7.
  for (std::size_t k = 4; k-- > 0;)
    if (found->slots[k] != kEmptySlot) {
      s = found->slots[k];
      break;
    }
  if (!s) return;
  const auto [floor, room] = *area.special_room;
  // The block stands only in the special room, so the neighbour found must be that very room.
  if (std::int64_t(found->floor) != std::int64_t(floor) || std::int64_t(*s) != std::int64_t(room) ||
      !area.special_object)
    return;
  const DungeonRoom* g_room = found->floor >= 0 && found->room >= 0 ? area.room_at(std::uint64_t(found->floor),
                                                                                    std::uint64_t(found->room))
                                                                    : nullptr;
  const std::array<float, 2> centre = g_room != nullptr ? g_room->centre : std::array<float, 2>{};
  const ps2f::Vec4 c{float_bits(centre[0]), float_bits(centre[1]), 0, ps2f::kOne};

  const AreaModels& models = *area.models;
  // The q names are tried only when no p node exists; the two sets are never mixed.
  std::vector<const area::ObjectNode*> candidates = nodes_named(models, *area.special_object, area.block_points.p);
  if (candidates.empty()) candidates = nodes_named(models, *area.special_object, area.block_points.q);
  // Distances run from the centre of the record's room to the first four candidates; empty places
  // get 100000 so that a real node wins.
  std::array<std::uint32_t, 4> d{};
  for (std::size_t k = 0; k < 4; ++k)
    d[k] = k < candidates.size() ? battle::distance_2d(area.sqrt_sel, c, candidates[k]->local[3]) : float_bits(100000.0f);
  auto less = [](std::uint32_t a, std::uint32_t b) { return std::bit_cast<float>(a) < std::bit_cast<float>(b); };
  auto lower = [&](std::uint32_t a, std::uint32_t b) { return less(b, a) ? b : a; };
  std::size_t choice = 0;
  // Picks the nearer pair, then the nearer of that pair, with ties going to the later one.
  // Distances 5, 3, 4, 9 compare 3 with 4, then choose index 1.
  if (less(lower(d[0], d[1]), lower(d[2], d[3]))) choice = less(d[0], d[1]) ? 0 : 1;
  else choice = less(d[2], d[3]) ? 2 : 3;
  // With no candidates the four distances tie and choice is 3, which this stops.
  if (choice >= candidates.size()) return;

  const desktop::QrsFile& file = *models.model.file;
  const std::optional<std::int32_t> index = file.object_index(kBlockObject);
  if (!index) return;
  const auto clump = std::ranges::find(file.objects.clumps, *index, &qrs::Clump::id);
  if (clump == file.objects.clumps.end()) return;
  area.block = Block{chara::object_part_ids(file, kBlockObject), candidates[choice]->local};
  // The part's position goes in the index field here, where a piece's entry holds the piece
  // number.
  for (std::size_t j = 0; j < area.block->parts.size(); ++j) area.active_meshes.insert({1, j, 0});
}

}  // namespace

// Entries refer to pieces by position, so the old ones must go before the new list is registered.
void replace_pieces(DungeonArea& area, std::vector<area::PosedObject> pieces) {
  area.pieces = std::move(pieces);
  erase_kind(area, 0);
  for (std::size_t i = 0; i < area.pieces.size(); ++i) add_piece_nodes(area, i);
}

// Resets the progress flags but neither piece_counter nor pieces_frozen. With check set, existing
// pieces count as already started, so a later clip sends no start event.
void setup_special_room(DungeonArea& area, const DungeonRoom& room, bool check) {
  area.pieces_animating = area.pieces_started = 0;
  area.pieces_ended = area.piece_points = 0;
  replace_pieces(area, room_pieces(area, room, !check));
  if (check && !area.pieces.empty()) area.pieces_started = 1;
  area.block.reset();
  erase_kind(area, 1);
  if (area.models && area.models->model.file) place_block(area);
}

// Ignores a room other than the special one.
void reopen_special_room(DungeonArea& area, std::uint64_t floor, std::uint64_t room) {
  const DungeonRoom* r = area.room_at(floor, room);
  if (!area.special_room || *area.special_room != std::pair{floor, room} || !area.special_object || r == nullptr)
    return;
  const DungeonRoom copy = *r;
  area.pieces_animating = area.pieces_started = 0;
  area.pieces_ended = area.piece_points = 0;
  replace_pieces(area, room_pieces(area, copy, false));
  // Frozen pieces are skipped by update_pieces until close_special_room clears the flag.
  if (!area.pieces.empty()) area.pieces_started = area.pieces_frozen = 1;
  rebuild_hits(area);
}

// The countdown takes the first piece's clip length: a 30-frame clip gives 30 lowering steps.
void close_special_room(DungeonArea& area) {
  area.pieces_frozen = 0;
  if (!area.pieces.empty() && area.models && area.models->model.file)
    area.piece_counter = static_cast<std::int32_t>(clip_frames(area, area.pieces.front()));
}

// Returns start events as 0 and closing events as 1, each with the piece's root position. The
// early returns leave the countdown where it is, so it pauses while the player is in another room.
std::vector<PieceEvent> update_pieces(DungeonArea& area, bool inside, std::uint8_t room, bool idle, bool check) {
  std::vector<PieceEvent> events;
  area.pieces_animating = idle ? 1 : 0;
  if (!area.models || !area.models->model.file) return events;
  std::uint64_t current = room;
  // Outside the cells, pieces move only on the bottom floor.
  if (!inside) {
    if (!on_bottom_floor(area)) return events;
    current = kNoRoom;
  } else if (!area.special_room || *area.special_room != std::pair{area.floor, current} || !area.special_object) {
    return events;
  }
  const desktop::QrsFile& file = main_file(area);
  if (!area.pieces.empty() && area.pieces_frozen == 0) {
    for (std::size_t i = 0; i < area.pieces.size(); ++i) {
      area::PosedObject& piece = area.pieces[i];
      if (area.pieces_animating) {
        if (!area.pieces_started) events.push_back({0, piece.root[3]});
        // Each piece overwrites this, so after the loop it tells whether the last piece has ended.
        area.pieces_ended = piece.pose.advance(file) ? 1 : 0;
        piece.node_override = {};
        area::pose_object_nodes(file, piece.pose, piece.root, std::nullopt, piece.nodes);
        add_piece_nodes(area, i);
        if (!area.keep_piece_matrices) {
          piece.matrices.clear();
          for (const area::ObjectNode& n : piece.nodes) piece.matrices.push_back(n.world);
        } else if (area.pieces_ended == 1) {
          // Has to follow add_piece_nodes, which would put the wall's entry back. The matrices are
          // kept in this mode, so the finished wall is taken out of collision by its entry.
          if (const auto wall = wall_node(area, piece)) area.active_meshes.erase({0, i, *wall});
        }
        continue;
      }
      // Matches on the first frame of the countdown, before it drops below the clip length.
      if (std::uint32_t(area.piece_counter) == clip_frames(area, piece) && area.piece_counter >= 0)
        events.push_back({1, piece.root[3]});
      if (area.piece_counter == 0) continue;
      const auto wall = wall_node(area, piece);
      if (!wall) continue;
      // Starting from the previous override makes the drops add up: five frames lower the wall by
      // 5 * 6.4 = 32.
      const ps2f::Mat4& from = piece.node_override.present == 1 ? piece.node_override.local : piece.nodes[*wall].local;
      ps2f::Vec4 at = from[3];
      at.z = ps2f::sub(at.z, float_bits(6.4f));
      at.w = ps2f::kOne;
      piece.node_override = {1, static_cast<std::int32_t>(piece.nodes[*wall].node_id), ps2f::Mat4::from_translation(at)};
      area::pose_object_nodes(file, piece.pose, piece.root, piece.node_override, piece.nodes);
      // Closing refreshes the matrices even when keep_piece_matrices is set, so collision follows
      // the wall down.
      piece.matrices.clear();
      for (const area::ObjectNode& n : piece.nodes) piece.matrices.push_back(n.world);
      add_piece_nodes(area, i);
    }
  }
  // Set after the loop so that each piece, not just the first, sends its start event.
  if (area.pieces_animating) area.pieces_started = 1;
  // The last step swaps the lowered pieces for a fresh setup; the decrement below then brings the
  // counter to 0 and ends the closing.
  if (area.piece_counter == 1)
    if (const DungeonRoom* r = area.room_at(area.floor, current)) {
      const DungeonRoom copy = *r;
      setup_special_room(area, copy, check);
    }
  if (area.piece_counter != 0) --area.piece_counter;
  // Comes last, once entries, matrices and any new setup are in place.
  rebuild_hits(area);
  return events;
}

std::optional<ps2f::Vec4> nearest_room_point(const DungeonArea& area, std::uint64_t floor, std::uint64_t room,
                                             const ps2f::Vec4& point) {
  if (!area.models) return std::nullopt;
  const auto points =
      room_points(*area.models, area.floors, floor, room, area.stage_kind(floor, room), area.exit_value, area.points);
  if (!points) return std::nullopt;
  std::optional<ps2f::Vec4> best;
  // Also the reach: a point at 12000 or beyond is never returned. Equal distances keep the earlier
  // point.
  float best_distance = 12000.0f;
  for (const ps2f::Vec4& p : *points) {
    const float d = std::bit_cast<float>(battle::distance_2d(area.sqrt_sel, point, p));
    if (d < best_distance) {
      best_distance = d;
      best = p;
    }
  }
  return best;
}

}  // namespace tovel::dungeon
