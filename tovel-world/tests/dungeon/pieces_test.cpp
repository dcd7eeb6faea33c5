// The current room's pieces and block.
#include "tovel/world/dungeon/pieces.h"

#include <gtest/gtest.h>

#include <bit>

#include "room_fixture.h"
#include "tovel/data/ps2f.h"

namespace tovel::dungeon {
namespace {

using testing::fbits;
using testing::fl;
using Fixture = testing::Fixture;

// The last argument of room_pieces tells a first entry from a later one, which decides where the
// clip starts: 256 is one frame, and 3 * 256 is the clip's last.
TEST(DungeonPieces, PiecesStandAtTheRoomsPlacesMovedWithTheRoom) {
  Fixture f;
  const auto first = room_pieces(f.area, f.room0(), true);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(f.area.piece_points, 2u);
  EXPECT_EQ(fl(first[0].root[3].x), 1100.0f);
  EXPECT_EQ(fl(first[0].root[3].y), 2000.0f);
  EXPECT_EQ(fl(first[1].root[3].y), 2200.0f);
  EXPECT_EQ(first[0].pose.time, 256u) << "a first entry plays one frame";
  EXPECT_EQ(first[0].matrices.size(), first[0].nodes.size());
  const auto again = room_pieces(f.area, f.room0(), false);
  EXPECT_EQ(again[0].pose.time, 3u * 256u) << "a later entry plays the clip to its last frame";

  // A missing piece model still leaves two places counted, so piece_points does not tell how many
  // pieces exist. Without the special object no pieces come out either.
  f.area.piece_model = "OBJ_missing";
  EXPECT_TRUE(room_pieces(f.area, f.room0(), true).empty());
  EXPECT_EQ(f.area.piece_points, 2u) << "the places are counted even without a piece model";
  f.area.special_object.reset();
  EXPECT_TRUE(room_pieces(f.area, f.room0(), true).empty());
}

// Entries that start with 0 belong to the pieces, followed by the piece index and the node index.
// The stale {0, 7, 7} has to go, while entries starting with 1 and 3 stay untouched.
TEST(DungeonPieces, ReplacingPiecesListsEveryNodeAndKeepsOtherEntries) {
  Fixture f;
  f.area.active_meshes = {{0, 7, 7}, {1, 0, 0}, {3, 0, 0}};
  replace_pieces(f.area, room_pieces(f.area, f.room0(), true));
  const std::set<ActiveMesh> want{{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1}, {1, 0, 0}, {3, 0, 0}};
  EXPECT_EQ(f.area.active_meshes, want);
  // Placed meshes come from the active entries, so they are rebuilt after the pieces are replaced.
  // The owner is read back from bit 20 up of the key.
  rebuild_hits(f.area);
  std::vector<std::pair<std::int32_t, std::int32_t>> got;  // (part, owner)
  for (const hit::HitMesh& m : f.area.placed_meshes) got.emplace_back(m.first_id, m.key >> 20);
  const std::vector<std::pair<std::int32_t, std::int32_t>> order{
      {901, 1}, {900, 2}, {900, 3}, {5003, 0}};  // room object, pieces 0 and 1, then the system (no block)
  EXPECT_EQ(got, order);
}

// Closing sets the counter to 4 and each update takes one off. The wall drops 6.4 a step, from 50
// to 43.6 and then 37.2. The update that reaches 0 replaces the pieces, which clears the node
// override along with the sunken position.
TEST(DungeonPieces, TheClosingWallSinksAndTheRoomIsSetUpAgain) {
  Fixture f;
  replace_pieces(f.area, room_pieces(f.area, f.room0(), true));
  close_special_room(f.area);
  ASSERT_EQ(f.area.piece_counter, 4);
  const auto events = update_pieces(f.area, true, 0, false, false);
  // One event for each of the two pieces, carrying the piece's own position.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], (PieceEvent{1, f.area.pieces[0].root[3]}));
  const area::PosedObject& piece = f.area.pieces[0];
  EXPECT_EQ(piece.node_override.present, 1);
  EXPECT_NEAR(fl(piece.node_override.local[3].z), 50.0f - 6.4f, 1e-4f);
  EXPECT_EQ(f.area.piece_counter, 3);
  EXPECT_TRUE(update_pieces(f.area, true, 0, false, false).empty()) << "event 1 only while the counter is full";
  EXPECT_NEAR(fl(f.area.pieces[0].node_override.local[3].z), 50.0f - 12.8f, 1e-4f);
  (void)update_pieces(f.area, true, 0, false, false);
  ASSERT_EQ(f.area.piece_counter, 1);
  (void)update_pieces(f.area, true, 0, false, false);
  EXPECT_EQ(f.area.piece_counter, 0);
  EXPECT_EQ(f.area.pieces[0].node_override.present, 0) << "fresh pieces";
  EXPECT_EQ(f.area.pieces[0].pose.time, 256u) << "without the room check, set up as a first entry";
}

// The idle announcement has kind 0, where the closing one has kind 1, and it does not repeat on
// the next update.
TEST(DungeonPieces, IdlePiecesPlayAndAnnounceOnceUntilTheNextSetUp) {
  Fixture f;
  replace_pieces(f.area, room_pieces(f.area, f.room0(), true));
  const ps2f::Mat4 made = f.area.pieces[0].matrices[0];
  auto events = update_pieces(f.area, true, 0, true, false);
  EXPECT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, 0);
  EXPECT_TRUE(update_pieces(f.area, true, 0, true, false).empty());

  // Both fixtures are built alike, so the matrix saved from the first serves as the reference for
  // the second. Six updates are enough to run the clip to its end.
  Fixture k;
  k.area.keep_piece_matrices = true;
  replace_pieces(k.area, room_pieces(k.area, k.room0(), true));
  for (int i = 0; i < 6; ++i) (void)update_pieces(k.area, true, 0, true, false);
  EXPECT_EQ(k.area.pieces[0].matrices[0], made) << "kept as made";
  ASSERT_EQ(k.area.pieces_ended, 1u);
  // Only the wall node's entry leaves the active set; the piece's other node stays solid.
  EXPECT_FALSE(k.area.active_meshes.contains({0, 0, 0})) << "the wall part's meshes leave at the clip's end";
  EXPECT_TRUE(k.area.active_meshes.contains({0, 0, 1}));

  // An update for another room must neither announce anything nor advance the clip, so the time is
  // compared as well as the events.
  Fixture other;
  replace_pieces(other.area, room_pieces(other.area, other.room0(), true));
  const std::uint32_t time = other.area.pieces[0].pose.time;
  EXPECT_TRUE(update_pieces(other.area, true, 1, true, false).empty()) << "not the current room";
  EXPECT_EQ(other.area.pieces[0].pose.time, time);
  EXPECT_TRUE(update_pieces(other.area, false, 0, true, false).empty()) << "outside, above the bottom floor";
}

// The block needs both a used door that matches the area's slot and a candidate point. Each of the
// last two cases removes one of these and keeps the other.
TEST(DungeonPieces, TheBlockStandsAtTheLaterOfTwoEqualPoints) {
  auto set_door = [](Fixture& f) {
    f.area.exit_value = 7;
    f.area.slot = 1;
    f.area.gimmicks = {{0, 3, {20, 20, 20, 20}, 2}, {0, 1, {2, 0, 20, 20}, 2}};
    f.area.used_doors[5] = {7, 1, 0, 1};
  };
  Fixture f;
  set_door(f);
  setup_special_room(f.area, f.room0(), true);
  ASSERT_TRUE(f.area.block);
  EXPECT_EQ(fl(f.area.block->matrix[3].y), 5.0f) << "index 1 wins the tie";
  EXPECT_TRUE(f.area.active_meshes.contains({1, 0, 0}));
  EXPECT_EQ(f.area.pieces_started, 1);

  Fixture none(false);
  set_door(none);
  setup_special_room(none.area, none.room0(), true);
  EXPECT_FALSE(none.area.block) << "no candidate";

  Fixture unused;
  set_door(unused);
  // Only the second number differs from the door above: 2 no longer matches slot 1.
  unused.area.used_doors[5] = {7, 2, 0, 1};
  setup_special_room(unused.area, unused.room0(), true);
  EXPECT_FALSE(unused.area.block) << "no used door of this slot";
}

// Reopening builds the pieces itself, but they ignore updates until close_special_room clears the
// flag. For a room that is not the current one it builds nothing.
TEST(DungeonPieces, ReopeningFreezesFreshPiecesUntilTheCloseStep) {
  Fixture f;
  reopen_special_room(f.area, 0, 0);
  ASSERT_EQ(f.area.pieces.size(), 2u);
  EXPECT_EQ(f.area.pieces_frozen, 1);
  const std::uint32_t time = f.area.pieces[0].pose.time;
  (void)update_pieces(f.area, true, 0, true, false);
  EXPECT_EQ(f.area.pieces[0].pose.time, time) << "frozen";
  close_special_room(f.area);
  EXPECT_EQ(f.area.pieces_frozen, 0);
  Fixture g;
  reopen_special_room(g.area, 0, 1);
  EXPECT_TRUE(g.area.pieces.empty()) << "not the current room";
}

// The query at (1050, 2100) is 50 and 100 away from (1100, 2000) along the two axes, and x = 1100
// in the answer identifies the earlier of the tied points. The query at x = 50000 is some 48900
// away, far over the limit.
TEST(DungeonPieces, TheNearestRoomPointIsCloserThanTwelveThousand) {
  Fixture f;
  const auto near = nearest_room_point(f.area, 0, 0, {fbits(1000), fbits(2150), 0, ps2f::kOne});
  ASSERT_TRUE(near);
  EXPECT_EQ(fl(near->y), 2200.0f);
  const auto tie = nearest_room_point(f.area, 0, 0, {fbits(1050), fbits(2100), 0, ps2f::kOne});
  ASSERT_TRUE(tie);
  EXPECT_EQ(fl(tie->x), 1100.0f) << "the earlier point wins a tie";
  EXPECT_FALSE(nearest_room_point(f.area, 0, 0, {fbits(50000), fbits(2000), 0, ps2f::kOne}));
  EXPECT_FALSE(nearest_room_point(f.area, 0, 3, {0, 0, 0, ps2f::kOne})) << "an empty slot";
}

}  // namespace
}  // namespace tovel::dungeon
