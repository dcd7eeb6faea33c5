// The random dungeon layout on a small synthetic table: its edge rules, the properties
// every grown floor keeps over many seeds, and digests that catch a changed draw.
#include "tovel/data/dungeon/random.h"

#include <gtest/gtest.h>

#include <bit>
#include <set>

#include "dungeon_blob.h"
#include "tovel/build/hash.h"
#include "tovel/data/dungeon.h"
#include "tovel/data/store.h"

namespace tovel {
namespace {

// Every exit mask of every size has a choice of two room models named by size and mask,
// the special rooms are "special0" to "special9", and a few models carry markers.
struct LayoutTable {
  // Owns the decoded record that table() points into, so the group has to outlive each reference
  // taken from it.
  std::expected<store::LoadedGroup, std::string> group;
  GimmickCounts markers;
  // value() throws when decoding failed, which is why EdgeRules checks the group before it grows
  // anything.
  const DungeonTable& table() const { return *static_cast<const DungeonTable*>(group.value().record); }
};

LayoutTable layout_table() {
  test::DungeonBlob b;
  test::every_mask_pieces(b, {"a", "b"});
  LayoutTable out{store::decode_group<DungeonTable>(b.bytes(), "layout test", &DungeonTable::read), {}};
  // Slot kinds of the generator's patterns: 0 1 2 3 4 5 6 7.
  out.markers.by_name["r1_2a"] = {2, 1, 0, 0, 3, 0, 0, 0};
  out.markers.by_name["r1_1b"] = {0, 0, 1, 0, 0, 2, 0, 0};
  // Every special room gets three markers, in slots 0, 3 and 7. Slot 6 is used by no model. Marker
  // counts and model names go into the digests at the end of the file, so changing them here
  // changes those digests.
  for (int t = 0; t < 10; ++t) out.markers.by_name[fmt::format("special{}", t)] = {1, 0, 0, 1, 0, 0, 0, 1};
  return out;
}

const LayoutTable& shared_table() {
  // Decoded once on first use and then shared by all tests, which only read it.
  static const LayoutTable t = layout_table();
  return t;
}

std::expected<DungeonLayout, DungeonError> grow(const LayoutParams& p, LayoutLimits limits = {}) {
  return generate_layout(p, shared_table().table(), shared_table().markers, limits);
}

// The seed whose first draw leaves `remainder` modulo 5.
std::uint32_t seed_with_first_draw(std::uint32_t remainder) {
  std::uint32_t s = 1;
  while (Rng::step(s) % 5 != remainder) ++s;
  return s;
}

TEST(DungeonLayout, TheGeneratorStepsAsTheConsoleDid) {
  // Both values fit s * 109 + 1021: 0 gives 1021, and 1021 * 109 + 1021 gives 112310.
  EXPECT_EQ(Rng::step(0), 1021u);
  EXPECT_EQ(Rng::step(1021), 112310u);
}

TEST(DungeonLayout, EdgeRules) {
  ASSERT_TRUE(shared_table().group) << shared_table().group.error();
  {
    auto bad = grow({.seed = 5, .floor_count = 3, .dungeon_type = 10});
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().fmt(), "dungeon type 10 is not 0-9");
  }
  {
    auto none = grow({.seed = 77, .floor_count = 0, .room_base = 6});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->floors.empty());
    // No floors means no draws: the generator keeps its seed and its count stays 0.
    EXPECT_EQ(none->rng, (Rng{77, 0}));
    EXPECT_EQ(none->floor_count, 0u);
  }
  // floors is the number of floors grown and floor_count the number reported, and the two can
  // differ. Type 8 of three floors grows one but still reports 3, so that floor is not the last
  // and has an exit. Type 9 of one floor is the last and has none. Code 131 turns 2 floors into 4,
  // but not together with type 9.
  struct Case {
    const char* what;
    LayoutParams params;
    std::size_t floors;
    std::uint32_t floor_count;
    bool last_has_exit;
  } kCases[] = {
      {"special code 131", {.seed = 9, .floor_count = 2, .room_base = 6, .special_code = 131}, 4, 4, false},
      {"type 8 of three floors", {.seed = 9, .floor_count = 3, .room_base = 6, .dungeon_type = 8}, 1, 3, true},
      {"type 9 of one floor", {.seed = 9, .floor_count = 1, .room_base = 6, .dungeon_type = 9}, 1, 1, false},
      {"type 9 with code 131", {.seed = 9, .floor_count = 2, .room_base = 6, .special_code = 131, .dungeon_type = 9},
       1, 2, true},
      {"plain", {.seed = 9, .floor_count = 3, .room_base = 6, .dungeon_type = 2}, 3, 3, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    auto l = grow(c.params);
    ASSERT_TRUE(l) << l.error().fmt();
    EXPECT_EQ(l->floors.size(), c.floors);
    EXPECT_EQ(l->floor_count, c.floor_count);
    EXPECT_EQ(l->floors.back().exit_room.has_value(), c.last_has_exit);
  }
}

TEST(DungeonLayout, RoomTargetsAboveFourteenBecomeTwelve) {
  for (std::uint32_t base : {15u, 13u, 0xFFFFFFF0u, 0xFFFFFFFFu}) {
    for (std::uint32_t seed = 1; seed < 40; ++seed) {
      SCOPED_TRACE(fmt::format("base {} seed {}", base, seed));
      // The target is the base plus the first draw modulo 5, added in 64 bits and capped. In 32
      // bits, 0xFFFFFFFF plus 4 would wrap to 3 and look like a small target. With base 13, draws
      // of 0 and 1 keep 13 and 14 rooms, while 2 gives 15 and so becomes 12.
      const std::uint32_t target = std::min<std::uint64_t>(Rng::step(seed) % 5 + std::uint64_t{base}, 0xFFFFFFFFu);
      auto l = grow({.seed = seed, .floor_count = 1, .room_base = base});
      ASSERT_TRUE(l) << l.error().fmt();
      EXPECT_EQ(l->floors[0].pieces.size(), target >= 15 ? 12u : target);
    }
  }
}

TEST(DungeonLayout, TargetsThatCanNeverBeAcceptedGiveUp) {
  {
    // A first draw of 0 on base 1 gives a target of a single room. That is refused before any
    // attempt, hence the 0 in the message.
    const std::uint32_t seed = seed_with_first_draw(0);
    auto one = grow({.seed = seed, .floor_count = 2, .room_base = 1});
    ASSERT_FALSE(one);
    EXPECT_EQ(one.error().fmt(), "floor 1 found no layout of 1 rooms in 0 attempts");
  }
  // A cap of one attempt: some seed's first attempt fails, and the message counts it.
  bool seen = false;
  for (std::uint32_t seed = 1; seed < 2000 && !seen; ++seed) {
    // Base 15 makes the target 12 whatever the draw, so the message is the same for each seed that
    // fails. The loop stops at the first failure and the check after it makes sure there was one.
    auto l = grow({.seed = seed, .floor_count = 1, .room_base = 15}, {.attempts = 1});
    if (l) continue;
    seen = true;
    EXPECT_EQ(l.error().fmt(), "floor 1 found no layout of 12 rooms in 1 attempts");
  }
  EXPECT_TRUE(seen);
}

TEST(DungeonLayout, TheFirstRoomSitsInTheMiddleWithOneNeighbourPlanned) {
  std::set<std::uint8_t> kinds;
  for (std::uint32_t seed = 1; seed < 300; ++seed) {
    for (std::uint32_t row : {0u, 3u}) {
      auto l = grow({.seed = seed, .floor_count = 1, .room_base = 5, .table_row = row, .volume = 1 + row % 2});
      ASSERT_TRUE(l) << l.error().fmt();
      const LayoutPiece& first = l->floors[0].pieces[0];
      kinds.insert(first.kind);
      EXPECT_EQ(first.centre, (std::array{30000.0f, 30000.0f}));
      EXPECT_TRUE(first.flags & kFirstRoomFlag);
      // The first room grows only towards higher columns.
      EXPECT_EQ(first.flags & 0x0F, 2) << seed;
    }
  }
  // Over all these seeds each of the three room sizes must turn up as the first room, and no
  // other.
  EXPECT_EQ(kinds, (std::set<std::uint8_t>{0, 1, 2}));
}

// Rooms stamped where they say, doors linked both ways into one tree, an exit room that
// is a dead end on every floor but the last, at most one special room, and a generator
// count that is the number of draws.
void check_invariants(const LayoutParams& p, const DungeonLayout& l) {
  // Side length in map cells, indexed by the piece's kind.
  static constexpr std::array<std::int32_t, 3> kSide = {4, 8, 16};
  std::size_t specials = 0;
  for (std::size_t f = 0; f < l.floors.size(); ++f) {
    SCOPED_TRACE(f);
    const LayoutFloor& floor = l.floors[f];
    // Measured against the reported count and not the floors grown. The one floor of a type 8
    // layout of three is therefore not the last and must have an exit.
    const bool last = f + 1 == l.floor_count;
    std::size_t cells = 0;
    std::size_t edges = 0;
    for (const LayoutPiece& piece : floor.pieces) {
      const std::int32_t side = kSide[piece.kind];
      for (std::int32_t r = 0; r < side; ++r)
        for (std::int32_t c = 0; c < side; ++c)
          ASSERT_EQ(floor.grid.at(piece.corner[0] + r, piece.corner[1] + c).room, piece.room);
      cells += std::size_t(side * side);
      edges += std::size_t(std::popcount(unsigned(piece.flags & 0x0F)));
      // On the last floor the first two rooms may have any size, but those from number 2 on must
      // be of kind 1.
      if (last && piece.room >= 2) {
        EXPECT_EQ(piece.kind, 1) << "last floor, room " << piece.room;
      }
      if (piece.model && piece.model->starts_with("special")) {
        ++specials;
      } else if (piece.model) {
        // The model of the room's own size row and exit mask.
        const int row = piece.kind < 2 ? piece.kind : (p.volume == 1 && p.table_row < 2 ? 2 : 3);
        // The last letter is cut off because either model of the pair may have been drawn.
        EXPECT_EQ(piece.model->substr(0, piece.model->size() - 1), fmt::format("r{}_{}", row, piece.flags));
      }
    }
    std::size_t stamped = 0;
    // Room number 15 marks a cell that no room covers. Together with the cell checks above, an
    // equal count shows that nothing was stamped outside the rooms.
    for (const MapCell& cell : floor.grid.cells()) stamped += cell.room != 15 ? 1 : 0;
    EXPECT_EQ(stamped, cells) << "no two rooms overlap";
    // A tree of n rooms has n - 1 links and each is counted from both ends, so 5 rooms must show 8
    // exit bits.
    EXPECT_EQ(edges, 2 * (floor.pieces.size() - 1)) << "one tree, every door linked from both sides";
    EXPECT_EQ(floor.exit_room.has_value(), !last);
    // Exactly the room named by exit_room carries the flag. On the last floor exit_room is empty,
    // which equals no room number, so no piece may be flagged.
    for (const LayoutPiece& piece : floor.pieces) EXPECT_EQ((piece.flags & kExitRoomFlag) != 0, floor.exit_room == piece.room);
    if (floor.exit_room) {
      // Room numbers double as indexes into pieces. The exit must not be the first room and must
      // have a single door.
      const LayoutPiece& exit = floor.pieces.at(*floor.exit_room);
      EXPECT_NE(exit.room, 0u);
      EXPECT_EQ(std::popcount(unsigned(exit.flags & 0x0F)), 1);
    }
  }
  EXPECT_LE(specials, 1u);
  // Replays the generator from the seed up to the reported count. Equal state at the end shows
  // that the layout used one unbroken run of draws and counted all of them.
  Rng r{p.seed, 0};
  while (r.count < l.rng.count) r.next();
  EXPECT_EQ(r, l.rng);
}

TEST(DungeonLayout, KeepsItsInvariantsOverAThousandSeedsOfEveryType) {
  std::size_t specials = 0;
  for (std::uint32_t i = 0; i < 1000; ++i) {
    // The multiplication wraps in 32 bits and spreads the seeds, while the remainders walk the
    // other parameters through their ranges. The base starts at 2 because a target of one room
    // cannot be grown. Code 131 comes up in every 17th layout.
    const LayoutParams p{.seed = i * 2654435761u + 3,
                         .floor_count = 1 + i % 4,
                         .room_base = 2 + i % 12,
                         .table_row = i % 3,
                         .volume = 1 + i % 4,
                         .special_code = i % 17 == 0 ? 131u : 0u,
                         .dungeon_type = std::uint8_t(i % 10)};
    SCOPED_TRACE(fmt::format("seed {} type {}", p.seed, p.dungeon_type));
    auto l = grow(p);
    ASSERT_TRUE(l) << l.error().fmt();
    check_invariants(p, *l);
    for (const LayoutFloor& f : l->floors)
      for (const LayoutPiece& piece : f.pieces) specials += piece.model && piece.model->starts_with("special");
  }
  // Without this, the limit of one special room per layout could pass with none drawn at all.
  EXPECT_GT(specials, 100u) << "the special room is met";
}

TEST(DungeonLayout, MarkersFollowTheirKinds) {
  std::size_t seen = 0;
  std::array<std::size_t, 8> present{};
  std::array<std::size_t, 8> total{};
  for (std::uint32_t seed = 1; seed < 400; ++seed) {
    auto l = grow({.seed = seed, .floor_count = 2, .room_base = 8, .table_row = 2});
    ASSERT_TRUE(l) << l.error().fmt();
    for (const LayoutFloor& f : l->floors)
      for (const LayoutPiece& piece : f.pieces) {
        // The table gives a count per slot, and a piece must carry their sum: a room of model
        // r1_2a has 2 + 1 + 3 = 6 markers. A piece without a model is looked up by the empty name.
        const auto counts = shared_table().markers.get(piece.model.value_or(""));
        std::size_t expected = 0;
        for (auto n : counts) expected += n;
        ASSERT_EQ(piece.markers.size(), expected);
        // Written as k + 1 < size because size - 1 would wrap on a piece without markers.
        for (std::size_t k = 0; k + 1 < piece.markers.size(); ++k)
          EXPECT_LE(piece.markers[k].slot, piece.markers[k + 1].slot);
        for (const LayoutMarker& m : piece.markers) {
          EXPECT_EQ(m.kind, shared_table().table().gimmicks[m.slot].kind);
          ++total[m.kind];
          present[m.kind] += m.present;
          ++seen;
        }
      }
  }
  ASSERT_GT(seen, 0u);
  for (std::uint8_t k : {1, 2, 3}) EXPECT_EQ(present[k], total[k]) << "kind " << int(k) << " is always there";
  // These kinds must be met both present and absent over the run. Kind 6 is left out, as no model
  // here has a marker in its slot.
  for (std::uint8_t k : {0, 4, 5, 7}) {
    ASSERT_GT(total[k], 0u) << int(k);
    EXPECT_LT(present[k], total[k]) << "kind " << int(k) << " is drawn";
    EXPECT_GT(present[k], 0u) << int(k);
  }
}

void put(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes = 4) {
  // The lowest byte goes first, which keeps the digests the same on machines of either byte order.
  for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// Every member in declaration order, little-endian; a grid by its cells.
std::vector<std::uint8_t> serialised(const DungeonLayout& l) {
  std::vector<std::uint8_t> out;
  for (const LayoutFloor& f : l.floors) {
    for (const MapCell& c : f.grid.cells()) out.insert(out.end(), {c.door, c.link, c.room});
    // A floor without an exit room still writes a value, 0xFFFF, so it cannot be mistaken for one
    // with exit room 0.
    put(out, f.exit_room.value_or(0xFFFF));
    for (const LayoutPiece& p : f.pieces) {
      for (const LayoutMarker& m : p.markers) out.insert(out.end(), {m.slot, m.kind, std::uint8_t(m.present)});
      const std::string_view model = p.model.value_or("-");
      out.insert(out.end(), model.begin(), model.end());
      // The centre is written by its bits and not as rounded text, so the smallest change in a
      // coordinate alters the digest.
      put(out, p.rotation, 1), put(out, p.room), put(out, std::bit_cast<std::uint32_t>(p.centre[0]));
      put(out, std::bit_cast<std::uint32_t>(p.centre[1])), put(out, std::uint32_t(p.corner[0]));
      put(out, std::uint32_t(p.corner[1])), put(out, p.kind, 1), put(out, p.flags, 1);
    }
  }
  // With the count included, even an extra draw that leaves every floor as it was changes the
  // digest.
  put(out, l.rng.seed), put(out, l.rng.count), put(out, l.floor_count), put(out, l.dungeon_type, 1);
  return out;
}

TEST(DungeonLayout, MatchesTheDigestsOfItsDrawOrder) {
  // The digests hold for the table built above as well as for these parameters. Between them the
  // cases cover a plain layout, another volume and table row, code 131 with a target that becomes
  // 12, and the single floor of type 8.
  struct Case {
    LayoutParams params;
    const char* digest;
  } kCases[] = {
      {{.seed = 1, .floor_count = 3, .room_base = 6},
       "a63658da5ddd8d4c78f171d8df39465ab21335b6716ddbc62f41401c93e04a82"},
      {{.seed = 0xDEADBEEF, .floor_count = 5, .room_base = 10, .table_row = 3, .volume = 2, .dungeon_type = 4},
       "34207b947cfdc281ba76ab7954490331da035005d68395f94ab63b7ae6b3b2a8"},
      {{.seed = 42, .floor_count = 2, .room_base = 15, .special_code = 131, .dungeon_type = 7},
       "eba9c24587b5e05809bfc4ff140dd33443dc859bd911a22b1e6df5016f754906"},
      {{.seed = 7, .floor_count = 3, .room_base = 4, .table_row = 1, .volume = 1, .dungeon_type = 8},
       "94d8b34f48613f85baeffacc5f09dd215bcc37e20d74673954180badc46c3e0a"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(fmt::format("seed {} type {}", c.params.seed, c.params.dungeon_type));
    auto l = grow(c.params);
    ASSERT_TRUE(l) << l.error().fmt();
    EXPECT_EQ(build::hex(build::blake3(serialised(*l))), c.digest);
  }
}

}  // namespace
}  // namespace tovel
