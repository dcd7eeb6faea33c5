// The dungeon pieces (kind 24): statues and flowers on the room's marker nodes, and set
// pieces posed on others in two passes, each registered with the dungeon's collision.
#include <array>

#include <fmt/core.h>

#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/dungeon/hits.h"
#include "tovel/world/dungeon/models.h"
#include "tovel/world/hit.h"
#include "tovel/world/systems/room_pieces.h"

namespace tovel::systems {
namespace {

// Holds for each of the three lists. Item numbers give each list ten places, 0 to 9 placed, 10 to
// 19 first pass, 20 to 29 second pass, so a larger limit would make them overlap.
constexpr std::size_t kMaxPieces = 10;

// A row's place is its number less one, so a row put in the middle renumbers those after it. The
// last value turns statues on, which only number 7 does. A name ending in a star is a prefix.
constexpr std::array<PiecesDesc, 7> kPiecesDescs = {{
    {"OBJ_0pag0_*", "ANM_sd1ag0_a", {}, {}, {}, {}, 0},
    {"OBJ_0pac0_*", "ANM_sd2ag0_a", {}, {}, {}, {}, 0},
    {"OBJ_0par0_*", "ANM_sd3ag0_a", {}, {}, {}, {}, 0},
    {"OBJ_0pab0_*", "ANM_sd5ag0_a", "OBJ_0paw0*", "ANM_sd5aw0_a", "OBJ_0paw1*", "ANM_sd5aw1_a", 0},
    {{}, {}, {}, {}, {}, {}, 0},
    {{}, {}, "OBJ_0paw0*", "ANM_sd5aw0_a", "OBJ_0paw1*", "ANM_sd5aw1_a", 0},
    {{}, {}, {}, {}, {}, {}, 1},
}};

struct StatueRow {
  std::string_view nodes, object;
};
// Row order matters: the rows share one limit, so nodes of the first rows take the places first.
constexpr std::array<StatueRow, 4> kStatueRows = {{
    {"OBJ_0ps0*", "CMP_o_statue_l2_"},
    {"OBJ_0ps1*", "CMP_o_statue_l3_"},
    {"OBJ_0ps2*", "CMP_o_flower_l2_"},
    {"OBJ_0ps3*", "CMP_o_flower_l3_"},
}};
// Chosen by the low two bits of a random number, so the list must keep four entries.
constexpr std::array<std::string_view, 4> kRandomStatues = {"CMP_o_statue_l0_", "CMP_o_statue_l1_",
                                                            "CMP_o_flower_l0_", "CMP_o_flower_l1_"};

// Stands in for a missing descriptor, so that p.descriptor can be followed without a null test.
const PiecesDesc kNoPieces{};

// The node's own matrix turned about z by the room's turn and moved by its position.
ps2f::Mat4 placement_at(const area::ObjectNode& node, const RoomPlacement& at) {
  ps2f::Mat4 m = ps2f::Mat4::rotate_zyx(node.local, {0, 0, at.turn, 0});
  m[3].x = ps2f::add(m[3].x, at.x);
  m[3].y = ps2f::add(m[3].y, at.y);
  m[3].z = ps2f::add(m[3].z, 0);
  return m;
}

// An object the model does not know is still placed, with no parts: it takes a slot and an item
// number but draws nothing and has no hits.
void place_piece(Pieces& p, std::string_view object, const ps2f::Mat4& matrix, std::vector<HitReference>* hits) {
  PlacedPiece piece;
  piece.name = object;
  piece.matrix = matrix;
  const dungeon::AreaModels* models = p.dungeon->models.get();
  if (models && models->model.file) {
    if (const auto index = models->model.file->object_index(object)) {
      const auto listed = models->model.parts.find(static_cast<std::uint32_t>(*index));
      if (listed != models->model.parts.end()) piece.parts = listed->second;
    }
  }
  if (hits) {
    // The size is read before the piece is added, so it is the index the piece is about to get;
    // the first piece is item 0.
    for (std::size_t k = 0; k < piece.parts.size(); ++k) hits->push_back({2, 24, p.placed.size(), k});
  }
  p.placed.push_back(std::move(piece));
}

void place_statues(Pieces& p, const area::PosedObject& room, const RoomPlacement& at, RoomEventContext& c, Rng& rng) {
  std::size_t count = 0;
  // Two limits apply: nodes matched in this room, and pieces placed since the last clearing. If an
  // earlier room placed 7, only the first 3 nodes here get one.
  auto room_for_one = [&] { return count < kMaxPieces && p.placed.size() < kMaxPieces; };
  for (const StatueRow& row : kStatueRows) {
    for (const area::ObjectNode& node : match_nodes(*p.dungeon, room, row.nodes)) {
      if (room_for_one()) place_piece(p, row.object, placement_at(node, at), c.hits);
      ++count;
    }
  }
  for (const area::ObjectNode& node : match_nodes(*p.dungeon, room, "OBJ_0ps4*")) {
    // Drawn for each matching node even when no room is left, so the generator advances by the
    // node count alone. A seed of 6 gives 6 & 3 = 2, CMP_o_flower_l0_.
    const std::uint32_t seed = rng.next();
    if (room_for_one()) place_piece(p, kRandomStatues[seed & 3u], placement_at(node, at), c.hits);
    ++count;
  }
}

// Adds one reference per node, with the node's index as the part; pieces_hits resolves the pair
// later. Call it before the object joins its list, as item is the place it will take.
void note_pose_hits(std::vector<HitReference>* hits, std::uint64_t item, const area::PosedObject& posed) {
  if (!hits) return;
  for (std::size_t j = 0; j < posed.nodes.size(); ++j) hits->push_back({2, 24, item, j});
}

// One first-pass list: false once the phase is over (a pose failed or the list is full).
bool pose_first_pass(Pieces& p, std::string_view nodes, std::string_view clip, const area::PosedObject& room,
                     const RoomPlacement& at, RoomEventContext& c) {
  const dungeon::AreaModels& models = *p.dungeon->models;
  for (const area::ObjectNode& node : match_nodes(*p.dungeon, room, nodes)) {
    auto posed = area::area_posed_object(models, false, clip, ps2f::Mat4::identity(), 0);
    if (!posed) return false;
    // The object was posed at identity, so its nodes and matrices must be worked out again from
    // the real root before the hits are noted.
    posed->root = placement_at(node, at);
    posed->nodes = area::pose_object_nodes(*models.model.file, posed->pose, posed->root, std::nullopt);
    posed->matrices.clear();
    for (const area::ObjectNode& n : posed->nodes) posed->matrices.push_back(n.world);
    note_pose_hits(c.hits, 10 + p.posed1.size(), *posed);
    p.posed1.push_back(std::move(*posed));
    // The tenth object ends the phase at once, so a second list is not started. A list that
    // matches no node returns true and lets the next one run.
    if (p.posed1.size() >= kMaxPieces) return false;
  }
  return true;
}

// Unlike the first pass, the placement goes straight into the posing, so nothing is rebuilt. A
// full list or a failed pose ends the pass and keeps what was already added.
void pose_second_pass(Pieces& p, const area::PosedObject& room, const RoomPlacement& at, RoomEventContext& c) {
  const PiecesDesc& d = *p.descriptor;
  for (const area::ObjectNode& node : match_nodes(*p.dungeon, room, d.pass2_nodes)) {
    if (p.posed2.size() >= kMaxPieces) return;
    auto posed = area::area_posed_object(*p.dungeon->models, false, d.pass2_clip, placement_at(node, at), 0);
    if (!posed) return;
    note_pose_hits(c.hits, 20 + p.posed2.size(), *posed);
    p.posed2.push_back(std::move(*posed));
  }
}

void push_piece_commands(const Pieces& p, FrameContext& frame) {
  // The lists are interleaved: 0, 10, 20, then 1, 11, 21, leaving out places with no entry.
  for (std::size_t i = 0; i < kMaxPieces; ++i) {
    if (i < p.placed.size()) push_draw(frame, 24, 9, 0, i);
    if (i < p.posed1.size()) push_draw(frame, 24, 9, 0, 10 + i);
    if (i < p.posed2.size()) push_draw(frame, 24, 9, 0, 20 + i);
  }
}

// The list an item index names and the entry in it.
const area::PosedObject* posed_of(const Pieces& p, std::uint64_t item) {
  // Item 13 is posed1[3] and item 23 is posed2[3]. Callers must deal with items below 10 first,
  // since those would land in posed2 here.
  const auto& list = item / 10 == 1 ? p.posed1 : p.posed2;
  const std::uint64_t i = item % 10;
  return i < list.size() ? &list[static_cast<std::size_t>(i)] : nullptr;
}

}  // namespace

bool node_name_matches(std::string_view pattern, std::string_view name) {
  // Only a star at the end is special, and it may stand for nothing: OBJ_0ps0* also matches
  // OBJ_0ps0.
  if (pattern.ends_with('*')) return name.starts_with(pattern.substr(0, pattern.size() - 1));
  return name == pattern;
}

std::vector<area::ObjectNode> match_nodes(const DungeonModelSet& set, const area::PosedObject& room,
                                          std::string_view pattern) {
  std::vector<area::ObjectNode> out;
  // Node ids index the names of the file the room came from, so a stage room needs the second file
  // when there is one. An empty pattern matches nothing, which is how a descriptor leaves a list
  // out.
  const auto& file = room.from_stage && set.second ? set.second : set.rooms;
  if (!file || pattern.empty()) return out;
  const auto& names = file->index.objects;
  for (const area::ObjectNode& n : room.nodes) {
    if (n.node_id == 0 || n.node_id >= names.size()) continue;
    if (node_name_matches(pattern, names[n.node_id].name)) out.push_back(n);
  }
  return out;
}

const PiecesDesc* pieces_descriptor(std::uint32_t number) {
  // Numbers start at 1, so 0 and 8 both give null, which pieces_build replaces with the empty
  // descriptor.
  return number >= 1 && number <= kPiecesDescs.size() ? &kPiecesDescs[number - 1] : nullptr;
}

Pieces pieces_build(const PiecesDesc* descriptor, std::shared_ptr<const DungeonModelSet> dungeon) {
  Pieces p;
  // Kept as a plain pointer, so the descriptor must outlive the pieces.
  p.descriptor = descriptor ? descriptor : &kNoPieces;
  p.dungeon = std::move(dungeon);
  return p;
}

// Phase 0 empties the lists, 4 places statues and runs the first pass, 5 runs the second; others
// do nothing. Pieces of several rooms add up until the next phase 0.
void pieces_room_link(Pieces& p, std::uint8_t phase, RoomEventContext& c, Rng& rng) {
  if (phase == 0) {
    p.placed.clear();
    p.posed1.clear();
    p.posed2.clear();
    return;
  }
  if ((phase != 4 && phase != 5) || !c.object || !c.placement || !p.dungeon) return;
  const area::PosedObject& room = *c.object;
  const PiecesDesc& d = *p.descriptor;
  const bool posable = p.dungeon->models && p.dungeon->models->model.file;
  if (phase == 5) {
    if (posable && !d.pass2_nodes.empty()) pose_second_pass(p, room, *c.placement, c);
    return;
  }
  // Comes before the test for a model file, so statues take their slots and random draws even when
  // nothing can be posed.
  if (d.statues != 0 && c.floor == c.current_floor) place_statues(p, room, *c.placement, c, rng);
  if (!posable || d.pass1a_nodes.empty()) return;
  if (!pose_first_pass(p, d.pass1a_nodes, d.pass1a_clip, room, *c.placement, c)) return;
  if (!d.pass1b_nodes.empty()) (void)pose_first_pass(p, d.pass1b_nodes, d.pass1b_clip, room, *c.placement, c);
}

void pieces_update(Pieces& p, std::uint8_t operation, FrameContext& frame) {
  if (operation == UpdateMessage::kStep) {
    const std::shared_ptr<const desktop::QrsFile> file = p.dungeon ? p.dungeon->rooms : nullptr;
    if (file) {
      for (auto* list : {&p.posed1, &p.posed2}) {
        for (area::PosedObject& posed : *list) (void)posed.pose.advance(*file);
      }
      for (auto* list : {&p.posed1, &p.posed2}) {
        for (area::PosedObject& posed : *list) {
          // The nodes hold world matrices taken from the pose, and pieces_item draws from them, so
          // they must follow each advance.
          posed.nodes = area::pose_object_nodes(*file, posed.pose, posed.root, std::nullopt);
        }
      }
    }
  } else if (operation != UpdateMessage::kDrawOnly) {
    return;
  }
  // Reached by a step and by a draw-only update alike; a step without a room file still draws the
  // poses as they stand.
  push_piece_commands(p, frame);
}

std::optional<DrawEntry> pieces_item(const DrawCommand& c, const Pieces& p) {
  if (c.code != 9 || !p.dungeon || !p.dungeon->rooms) return std::nullopt;
  PiecesItem item;
  item.file = p.dungeon->rooms;
  if (c.index < 10) {
    if (c.index >= p.placed.size()) return std::nullopt;
    const PlacedPiece& piece = p.placed[static_cast<std::size_t>(c.index)];
    // Consecutive equal parts are drawn once.
    for (std::size_t k = 0; k < piece.parts.size(); ++k) {
      // Only neighbours are compared: parts 5, 5, 7, 5 are drawn as 5, 7, 5.
      if (k > 0 && piece.parts[k] == piece.parts[k - 1]) continue;
      item.objects.push_back({static_cast<std::int32_t>(piece.parts[k]), piece.matrix});
    }
    return item;
  }
  const area::PosedObject* posed = posed_of(p, c.index);
  if (!posed) return std::nullopt;
  if (!p.dungeon->models) return item;
  // Each node draws its object's parts at the node's matrix, but for parts marked as not
  // drawn.
  const dungeon::ModelFile& model = p.dungeon->models->model;
  for (const area::ObjectNode& n : posed->nodes) {
    const auto listed = model.parts.find(n.object_id);
    if (listed == model.parts.end()) continue;
    for (const std::uint32_t part : listed->second) {
      const auto [id, info] = item.file->object_by_id(static_cast<std::int32_t>(part));
      (void)id;
      // Both bits, 0x400 and 0x200, must be set to hide a part; one alone still draws, and so does
      // a part the file has no info for.
      if (info && (info->flags & 0x600u) == 0x600u) continue;
      item.objects.push_back({static_cast<std::int32_t>(part), n.world});
    }
  }
  return item;
}

// Resolves the item and part that place_piece and note_pose_hits recorded: the part is an index
// into the parts for a placed piece and a node index for a posed one. A pair that names nothing in
// the lists gives no placed mesh.
std::vector<hit::HitMesh> pieces_hits(const Pieces& p, std::uint64_t item, std::uint64_t part) {
  if (!p.dungeon || !p.dungeon->models) return {};
  const dungeon::AreaModels& models = *p.dungeon->models;
  const std::uint64_t i = item % 10;
  if (item < 10) {
    if (i >= p.placed.size()) return {};
    const PlacedPiece& piece = p.placed[static_cast<std::size_t>(i)];
    if (part >= piece.parts.size()) return {};
    return dungeon::place_part_hit_meshes(models, piece.parts[static_cast<std::size_t>(part)], piece.matrix, part,
                                          static_cast<std::uint32_t>(0x10u | i));
  }
  const area::PosedObject* posed = posed_of(p, item);
  if (!posed) return {};
  // The high digit names the list and the low one the entry, which fits as it is at most 9: item
  // 13 gives 0x23, item 27 gives 0x37, and placed pieces use 0x10 above.
  const std::uint32_t group = (item / 10 == 1 ? 0x20u : 0x30u) | static_cast<std::uint32_t>(i);
  return dungeon::place_hit_meshes(models, *posed, part, group);
}

}  // namespace tovel::systems
