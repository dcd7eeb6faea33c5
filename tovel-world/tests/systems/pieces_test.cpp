// The dungeon pieces over a room built in code: statues and flowers on their marker nodes,
// the posed set pieces of both passes, their draw commands, draws and hit meshes.
#include <gtest/gtest.h>

#include "room_marks.h"
#include "tovel/world/systems/room_pieces.h"

namespace tovel::systems {
namespace {

using testing::joined;
using testing::mark_bits;
using testing::marks_named;
using testing::MarkedRoom;

// The order matters to the part numbers: the room gives each name two parts from 700 up, so the
// third name, CMP_o_statue_l2_, owns 704 and 705.
const std::vector<std::string> kStatues = {"CMP_o_statue_l0_", "CMP_o_statue_l1_", "CMP_o_statue_l2_",
                                           "CMP_o_flower_l0_", "CMP_o_flower_l1_"};

// Reduces the commands to their indexes in drawing order, checking on the way that each one
// carries code 9 and kind 24. The checks don't stop the loop, so the list is complete even when
// one fails.
std::vector<std::uint64_t> items_of(const std::vector<DrawCommand>& commands) {
  std::vector<std::uint64_t> out;
  for (const DrawCommand& c : commands) {
    EXPECT_EQ(c.code, 9);
    EXPECT_EQ(c.kind, 24);
    out.push_back(c.index);
  }
  return out;
}

TEST(NodeMatching, StarMatchesPrefixesAndPlainPatternsWholeNames) {
  // A star stands for zero or more characters after the prefix, and an underscore before it
  // belongs to the prefix: OBJ_0pag0_* takes OBJ_0pag0_a but neither OBJ_0pag0a nor OBJ_0pag0.
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } kCases[] = {
      {"OBJ_0paw0*", "OBJ_0paw0", true},      {"OBJ_0paw0*", "OBJ_0paw0_12", true},
      {"OBJ_0paw0*", "OBJ_0paw", false},      {"OBJ_0pag0_*", "OBJ_0pag0_a", true},
      {"OBJ_0pag0_*", "OBJ_0pag0a", false},   {"OBJ_0pag0_*", "OBJ_0pag0", false},
      {"OBJ_o_magma", "OBJ_o_magma", true},   {"OBJ_o_magma", "OBJ_o_magma1", false},
      {"*", "anything", true},
  };
  for (const Case& c : kCases) EXPECT_EQ(node_name_matches(c.pattern, c.name), c.match) << c.pattern << " " << c.name;

  // The room's matching keeps node order and skips what the table cannot name.
  MarkedRoom room(joined(marks_named("OBJ_0paw0", 3), {{"OBJ_0paw", {5, 5, 5}}}));
  // The fourth node, OBJ_0paw, is one character short of the prefix, so only the three numbered
  // nodes are found.
  const auto found = match_nodes(*room.set, *room.room, "OBJ_0paw0*");
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].node_id, std::uint32_t(room.ids["OBJ_0paw000"]));
  EXPECT_EQ(found[2].node_id, std::uint32_t(room.ids["OBJ_0paw002"]));
}

TEST(Pieces, TenStatuesAtMostAndTheRandomNodesStillDraw) {
  // Twelve fixed nodes overfill the list of ten before the three random nodes get their turn.
  MarkedRoom room(joined(marks_named("OBJ_0ps0_", 12), marks_named("OBJ_0ps4_", 3, 50)), kStatues);
  Pieces p = pieces_build(pieces_descriptor(7), room.set);
  RoomEventContext c = room.context();
  pieces_room_link(p, 4, c, room.rng);
  ASSERT_EQ(p.placed.size(), 10u);
  EXPECT_EQ(p.placed[0].name, "CMP_o_statue_l2_");
  EXPECT_EQ(room.rng.count, 3u) << "each OBJ_0ps4 node steps the generator once past the tenth piece";
  // The first statue stands at its node moved by the room's centre.
  EXPECT_EQ(p.placed[0].matrix[3].x, mark_bits(1000.0f));
  // Marks lie 10 apart in x, so node 3 is at 30; with the room's centre at 1000, 2000 the piece
  // stands at 1030, 2000.
  EXPECT_EQ(p.placed[3].matrix[3].x, mark_bits(1030.0f));
  EXPECT_EQ(p.placed[3].matrix[3].y, mark_bits(2000.0f));
  // Two parts each: hit references (2, 24, i, k).
  ASSERT_EQ(room.hits.size(), 20u);
  EXPECT_EQ(room.hits[0], (HitReference{2, 24, 0, 0}));
  // Ten pieces of two parts make twenty references, the last being piece 9, part 1.
  EXPECT_EQ(room.hits[19], (HitReference{2, 24, 9, 1}));
  EXPECT_EQ(p.placed[0].parts, (std::vector<std::uint32_t>{704, 705}));
}

TEST(Pieces, RandomStatuesFollowTheSeedAndUnequalFloorsPlaceNothing) {
  MarkedRoom room(marks_named("OBJ_0ps4_", 4), kStatues);
  Pieces p = pieces_build(pieces_descriptor(7), room.set);
  RoomEventContext c = room.context();
  // The copy is taken before the link runs, so it replays the very numbers the link draws and the
  // expected names need not be written out.
  Rng mirror = room.rng;
  pieces_room_link(p, 4, c, room.rng);
  ASSERT_EQ(p.placed.size(), 4u);
  // The order is the mapping from a draw to a name. CMP_o_statue_l2_ is not among the choices, as
  // it belongs to the fixed OBJ_0ps0_ nodes.
  constexpr std::array<std::string_view, 4> kChoice = {"CMP_o_statue_l0_", "CMP_o_statue_l1_", "CMP_o_flower_l0_",
                                                       "CMP_o_flower_l1_"};
  // Each node uses one number, in node order, and its low two bits pick the name: a draw of 6
  // gives 6 & 3 = 2, CMP_o_flower_l0_.
  for (const PlacedPiece& piece : p.placed) EXPECT_EQ(piece.name, kChoice[mirror.next() & 3u]);

  MarkedRoom other(marks_named("OBJ_0ps0_", 2), kStatues);
  Pieces q = pieces_build(pieces_descriptor(7), other.set);
  // The two numbers are the floors, and they differ. The room has nodes and models for two
  // statues, so only the floors can keep the list empty.
  RoomEventContext away = other.context(2, 1);
  pieces_room_link(q, 4, away, other.rng);
  EXPECT_TRUE(q.placed.empty());
  EXPECT_EQ(other.rng.count, 0u);
  // Without a placement the link does nothing.
  away = other.context();
  // The context was just remade with its default floors, so the missing placement is the only
  // thing left to stop the link.
  away.placement.reset();
  pieces_room_link(q, 4, away, other.rng);
  EXPECT_TRUE(q.placed.empty());
}

TEST(Pieces, FirstPassStopsAtTenAndTheSecondListFollowsAtItsOwnNodes) {
  const std::vector<std::string> clips = {"ANM_sd5aw0_a", "ANM_sd5aw1_a", "ANM_sd5ag0_a"};
  // The first pattern alone has ten nodes, which leaves no room for the two nodes of the second.
  MarkedRoom full(joined(marks_named("OBJ_0paw0", 10), marks_named("OBJ_0paw1", 2, 90)), {}, clips);
  Pieces p = pieces_build(pieces_descriptor(4), full.set);
  RoomEventContext c = full.context();
  pieces_room_link(p, 4, c, full.rng);
  ASSERT_EQ(p.posed1.size(), 10u);
  // Ten times the first clip shows that the second list neither replaced nor joined anything.
  for (const area::PosedObject& posed : p.posed1) EXPECT_EQ(posed.pose.clip, *full.models->model.file->find("ANM_sd5aw0_a"));

  MarkedRoom some(joined(marks_named("OBJ_0paw0", 2), marks_named("OBJ_0paw1", 2, 90)), {}, clips);
  Pieces q = pieces_build(pieces_descriptor(4), some.set);
  RoomEventContext d = some.context();
  pieces_room_link(q, 4, d, some.rng);
  ASSERT_EQ(q.posed1.size(), 4u);
  // With two nodes for each pattern, entries 0 and 1 come from the first and entries 2 and 3 from
  // the second, each list with its own clip.
  EXPECT_EQ(q.posed1[2].pose.clip, *some.models->model.file->find("ANM_sd5aw1_a"));
  // Entry 3 is the second list's second node: its mark is at 10, 90, and the centre 1000, 2000
  // moves it to 1010, 2090.
  EXPECT_EQ(q.posed1[3].root[3].x, mark_bits(1010.0f));
  EXPECT_EQ(q.posed1[3].root[3].y, mark_bits(2090.0f));
  // The arm node stands 40 above the body at its node.
  EXPECT_EQ(q.posed1[3].nodes[1].world[3].z, mark_bits(40.0f));
  // Two nodes each: references (2, 24, 10 + i, j).
  ASSERT_EQ(some.hits.size(), 8u);
  // First-pass pieces are numbered from 10, so the fourth is 13, and its second node is 1.
  EXPECT_EQ(some.hits[7], (HitReference{2, 24, 13, 1}));
  EXPECT_EQ(some.rng.count, 0u) << "descriptor 4 has no statues";
}

TEST(Pieces, SecondPassAndItsHitsAndDraws) {
  MarkedRoom room(joined(marks_named("OBJ_0pag0_", 2), marks_named("OBJ_0ps0_", 1, 70)),
                  {"CMP_o_statue_l2_"}, {"ANM_sd1ag0_a"});
  Pieces p = pieces_build(pieces_descriptor(1), room.set);
  RoomEventContext c = room.context();
  pieces_room_link(p, 4, c, room.rng);
  EXPECT_TRUE(p.posed1.empty());
  EXPECT_TRUE(p.placed.empty()) << "descriptor 1 has no statues";
  // Phase 4 fills the placed pieces and the first posed list, phase 5 only the second posed list,
  // whose pieces are numbered from 20.
  pieces_room_link(p, 5, c, room.rng);
  ASSERT_EQ(p.posed2.size(), 2u);
  EXPECT_EQ(room.hits, (std::vector<HitReference>{{2, 24, 20, 0}, {2, 24, 20, 1}, {2, 24, 21, 0}, {2, 24, 21, 1}}));
  EXPECT_EQ(p.posed2[1].root[3].x, mark_bits(1010.0f));

  // Hit resolution: the node's meshes tagged 0x30 | i; past a list, nothing.
  const auto hits = pieces_hits(p, 21, 1);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].key >> 20, 0x31);
  // 22 is one past the two posed pieces, while 10 and 0 point into lists that are empty here.
  EXPECT_TRUE(pieces_hits(p, 22, 0).empty());
  EXPECT_TRUE(pieces_hits(p, 10, 0).empty());
  EXPECT_TRUE(pieces_hits(p, 0, 0).empty());

  // A posed piece draws its nodes' parts at their matrices.
  const auto item = pieces_item({9, 0, 21, {}, 24}, p);
  ASSERT_TRUE(item);
  const auto& drawn = std::get<PiecesItem>(*item);
  ASSERT_EQ(drawn.objects.size(), 2u);
  EXPECT_EQ(drawn.objects[1].matrix[3].z, mark_bits(40.0f));
  // The command's code must be 9; the same index under code 8 gives no item, nor does an index
  // past the list.
  EXPECT_FALSE(pieces_item({8, 0, 21, {}, 24}, p));
  EXPECT_FALSE(pieces_item({9, 0, 22, {}, 24}, p));
}

TEST(Pieces, PlacedPiecesHitAndDrawTheirParts) {
  MarkedRoom room(marks_named("OBJ_0ps0_", 2), {"CMP_o_statue_l2_"});
  Pieces p = pieces_build(pieces_descriptor(7), room.set);
  RoomEventContext c = room.context();
  pieces_room_link(p, 4, c, room.rng);
  ASSERT_EQ(p.placed.size(), 2u);
  const auto hits = pieces_hits(p, 1, 1);
  ASSERT_EQ(hits.size(), 1u);
  // The tag's upper digit tells the lists apart: 0x11 for this placed piece, against 0x31 for a
  // second-pass one.
  EXPECT_EQ(hits[0].key >> 20, 0x11);
  EXPECT_EQ(hits[0].placement[3].x, mark_bits(1010.0f));
  // The piece has parts 0 and 1, so part 2 resolves to nothing instead of reading past them.
  EXPECT_TRUE(pieces_hits(p, 1, 2).empty());
  const auto item = pieces_item({9, 0, 1, {}, 24}, p);
  ASSERT_TRUE(item);
  const auto& drawn = std::get<PiecesItem>(*item);
  ASSERT_EQ(drawn.objects.size(), 2u);
  EXPECT_EQ(drawn.objects[0].object, 700);

  // A model object the file lacks still counts as a piece, with no parts.
  MarkedRoom bare(marks_named("OBJ_0ps0_", 1));
  Pieces q = pieces_build(pieces_descriptor(7), bare.set);
  RoomEventContext d = bare.context();
  pieces_room_link(q, 4, d, bare.rng);
  ASSERT_EQ(q.placed.size(), 1u);
  EXPECT_TRUE(q.placed[0].parts.empty());
  // Hit references are made for parts, so this piece adds none though it takes a place in the
  // list.
  EXPECT_TRUE(bare.hits.empty());
}

TEST(Pieces, StepsDrawsAndClears) {
  MarkedRoom room(joined(joined(marks_named("OBJ_0pab0_", 1), marks_named("OBJ_0paw0", 2, 30)),
                         marks_named("OBJ_0ps0_", 0)),
                  {}, {"ANM_sd5aw0_a", "ANM_sd5ag0_a"});
  Pieces p = pieces_build(pieces_descriptor(4), room.set);
  RoomEventContext c = room.context();
  pieces_room_link(p, 4, c, room.rng);
  pieces_room_link(p, 5, c, room.rng);
  ASSERT_EQ(p.posed1.size(), 2u);
  ASSERT_EQ(p.posed2.size(), 1u);
  std::vector<DrawCommand> commands;
  FrameContext frame;
  frame.commands = &commands;

  // A message that is neither a step nor draw-only must leave both the commands and the clip times
  // alone.
  pieces_update(p, 3, frame);
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(p.posed1[0].pose.time, 0u) << "message 3 animates nothing";

  pieces_update(p, UpdateMessage::kStep, frame);
  // The two posed lists are drawn in turn by position, not one after the other: entry 0 of the
  // first, entry 0 of the second, then entry 1 of the first, the second having run out.
  EXPECT_EQ(items_of(commands), (std::vector<std::uint64_t>{10, 20, 11}));
  EXPECT_EQ(p.posed1[0].pose.time, 256u);
  EXPECT_EQ(p.posed2[0].pose.time, 256u);

  commands.clear();
  // Draw-only repeats the same commands, but the clip time stays at the 256 that the one step gave
  // it.
  pieces_update(p, UpdateMessage::kDrawOnly, frame);
  EXPECT_EQ(items_of(commands), (std::vector<std::uint64_t>{10, 20, 11}));
  EXPECT_EQ(p.posed1[0].pose.time, 256u);

  // Phase 0 empties all three lists, after which even a step has nothing to draw.
  pieces_room_link(p, 0, c, room.rng);
  EXPECT_TRUE(p.placed.empty() && p.posed1.empty() && p.posed2.empty());
  commands.clear();
  pieces_update(p, UpdateMessage::kStep, frame);
  EXPECT_TRUE(commands.empty());
}

TEST(Pieces, MutatedNodeNamesNeverCrash) {
  // Names around every pattern's edge, and nodes the name table cannot name.
  std::vector<testing::Mark> marks;
  for (const char* n : {"", "*", "OBJ_", "OBJ_0ps", "OBJ_0ps4", "OBJ_0ps4*", "OBJ_0pag0_", "OBJ_0paw1",
                        "OBJ_o_magma", "OBJ_o_light_s0", "OBJ_o_altar_l0"})
    marks.push_back({n, {1, 2, 3}});
  MarkedRoom room(marks, {}, {});
  for (std::uint32_t d = 1; d <= 7; ++d) {
    Pieces p = pieces_build(pieces_descriptor(d), room.set);
    RoomEventContext c = room.context();
    // Phases 4 and 5 come twice before the clearing phase 0, then 4 again, so linking over a
    // filled room is tried as well as linking after a clear. The cap of ten must hold through all
    // of it.
    for (std::uint8_t phase : {4, 5, 4, 5, 0, 4}) pieces_room_link(p, phase, c, room.rng);
    EXPECT_LE(p.placed.size(), 10u);
    EXPECT_TRUE(p.posed1.empty()) << "the clips are not in the file";
  }
  // Descriptors run from 1 to 7; a number on either side gives null, which a caller has to check.
  EXPECT_EQ(pieces_descriptor(0), nullptr);
  EXPECT_EQ(pieces_descriptor(8), nullptr);
}

}  // namespace
}  // namespace tovel::systems
