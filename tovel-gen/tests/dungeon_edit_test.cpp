// The edited dungeons of EditDungeon rows, their shared runs and the constructor's bound.
#include "tovel/gen/placement/dungeon_edit.h"

#include <gtest/gtest.h>

#include "dungeon_fixture.h"
#include "mips_encoder.h"
#include "tovel/data/bytes.h"

namespace tovel {
namespace {

using namespace test::mips;

constexpr std::uint32_t kDungeonEditData = test::FloorFixture::kData;
constexpr std::uint32_t kEdit = kDungeonEditData, kRooms = kDungeonEditData + 0x100, kOtherRooms = kDungeonEditData + 0x300, kSecond = kDungeonEditData + 0x600;

struct Edit {
  std::vector<std::array<std::uint32_t, 6>> rows;
  std::uint32_t bound = 0;
  std::size_t bound_after = 3;  // words after the reference to EditDungeon
  std::vector<std::array<std::uint32_t, 19>> rooms;  // at kRooms, and again at kOtherRooms
};

std::array<std::uint32_t, 19> room(std::uint32_t size, std::uint32_t mask, std::uint32_t seed) {
  std::array<std::uint32_t, 19> r{};
  for (std::uint32_t i = 0; i < 19; ++i) r[i] = seed * 100 + i;
  r[5] = size;
  r[9] = mask;
  return r;
}

Program edit_program(const Edit& e) {
  test::Bytes data(0x800, 0);
  for (std::size_t r = 0; r < e.rows.size(); ++r)
    for (std::size_t k = 0; k < 6; ++k) le::store32(data.data() + 24 * r + 4 * k, e.rows[r][k]);
  for (std::uint32_t base : {kRooms, kOtherRooms})
    for (std::size_t r = 0; r < e.rooms.size(); ++r)
      for (std::size_t k = 0; k < 19; ++k) le::store32(data.data() + (base - kDungeonEditData) + 76 * r + 4 * k, e.rooms[r][k]);
  for (std::uint32_t k = 0; k < 16; ++k) le::store32(data.data() + (kSecond - kDungeonEditData) + 4 * k, 0x5000 + k);
  std::vector<std::uint32_t> code;
  load_address(code, kA0, kEdit);
  for (std::size_t k = 1; k < e.bound_after; ++k) code.push_back(nop());
  code.insert(code.end(), {sltiu(kV0, 17, static_cast<std::int32_t>(e.bound)), jr(kRa), nop()});
  auto p = Program::load(test::routine_executable("__ct__7DUNGEONFi", code, std::move(data),
                                                  {{"EditDungeon", kEdit, 0x100, false}, {"roomsA", kRooms, 76, false}}));
  if (!p) ADD_FAILURE() << p.error();
  return std::move(*p);
}

std::vector<std::uint32_t> words(std::span<const std::uint8_t> b, std::size_t from, std::size_t n) {
  std::vector<std::uint32_t> out;
  for (std::size_t k = 0; k < n; ++k) out.push_back(le::u32(b.data() + from + 4 * k));
  return out;
}

TEST(DungeonEdit, SharedRunsAreWrittenOnce) {
  Edit e;
  e.rows = {{1, 2, kRooms, 2, kSecond, 1}, {3, 4, kRooms, 1, kSecond + 32, 1}, {5, 6, kOtherRooms, 1, kSecond, 2}};
  e.bound = 3;
  e.rooms = {room(2, 63, 1), room(0, 1, 2)};
  const Program p = edit_program(e);
  auto edits = dungeon::edit_dungeons(p);
  ASSERT_TRUE(edits) << edits.error();
  EXPECT_EQ(edits->room_runs, (dungeon::EditRuns{{kRooms, 2}, {kOtherRooms, 1}}));
  EXPECT_EQ(edits->second_runs, (dungeon::EditRuns{{kSecond, 1}, {kSecond + 32, 1}}));
  ASSERT_EQ(edits->rows.size(), 3u);
  EXPECT_EQ(edits->rows[0].name, "roomsA");
  EXPECT_EQ(edits->rows[1].room_run, 0u);
  EXPECT_EQ(edits->rows[2].name, fmt::format("rooms_{:08x}", kOtherRooms));
  EXPECT_EQ(edits->rows[2].second_run, 0u);

  placement::Blob blob;
  ASSERT_TRUE(dungeon::push_edit_dungeons(p, *edits, blob));
  // Two room runs: the first with two 70-byte records.
  EXPECT_EQ(le::u32(blob.data()), 2u);
  EXPECT_EQ(le::u32(blob.data() + 4), 2u);
  EXPECT_EQ(words(blob, 8, 5), (std::vector<std::uint32_t>{100, 101, 102, 103, 104}));
  EXPECT_EQ(blob[28], 2);
  EXPECT_EQ(words(blob, 29, 3), (std::vector<std::uint32_t>{106, 107, 108}));
  EXPECT_EQ(blob[41], 63);
  EXPECT_EQ(le::u32(blob.data() + 42 + 36 - 4), 118u);
  const std::size_t second = 8 + 2 * 70 + 4 + 70;
  EXPECT_EQ(words(blob, second, 3), (std::vector<std::uint32_t>{2, 1, 0x5000}));
  const std::size_t rows = second + 8 + 32 + 4 + 32;
  EXPECT_EQ(words(blob, rows, 3), (std::vector<std::uint32_t>{3, 1, 2}));
  EXPECT_EQ(std::string(blob.begin() + rows + 16, blob.begin() + rows + 22), "roomsA");
  EXPECT_EQ(blob.size(), rows + 4 + 3 * 20 + 6 + 6 + 14);
}

TEST(DungeonEdit, BoundAndRecordChecks) {
  struct Case {
    const char* what;
    std::function<void(Edit&)> change;
    std::string error;  // empty: passes
  };
  const std::vector<Case> cases = {
      {"the bound 31 words after", [](Edit& e) { e.bound_after = 31; }, ""},
      {"the bound 32 words after", [](Edit& e) { e.bound_after = 32; }, "DUNGEON::DUNGEON: no EditDungeon bound"},
      {"a room size of 3", [](Edit& e) { e.rooms[1][5] = 3; },
       fmt::format("the room at 0x{:08x}: room size 3", kRooms + 76)},
      {"a room size of 0xFFFFFFFF", [](Edit& e) { e.rooms[0][5] = 0xFFFFFFFF; },
       fmt::format("the room at 0x{:08x}: room size -1", kRooms)},
      {"an exit mask of 64", [](Edit& e) { e.rooms[0][9] = 64; },
       fmt::format("the room at 0x{:08x}: exit mask 0x40 has bits the port does not name", kRooms)},
      {"a row past the data", [](Edit& e) { e.rows[0][2] = 0x7F000000; }, "unread"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Edit e;
    e.rows = {{1, 2, kRooms, 2, kSecond, 1}};
    e.bound = 1;
    e.rooms = {room(0, 1, 1), room(1, 2, 2)};
    c.change(e);
    const Program p = edit_program(e);
    auto edits = dungeon::edit_dungeons(p);
    placement::Blob blob;
    auto pushed = edits ? dungeon::push_edit_dungeons(p, *edits, blob) : dungeon::Result<void>(std::unexpected(edits.error()));
    if (c.error.empty()) {
      EXPECT_TRUE(pushed) << pushed.error();
    } else if (c.error == "unread") {
      EXPECT_FALSE(pushed);
    } else {
      ASSERT_FALSE(pushed);
      EXPECT_EQ(pushed.error(), c.error);
    }
  }
}

TEST(DungeonEdit, ABoundOfZeroWritesThreeEmptyLists) {
  Edit e;
  const Program p = edit_program(e);
  auto edits = dungeon::edit_dungeons(p);
  ASSERT_TRUE(edits) << edits.error();
  placement::Blob blob;
  ASSERT_TRUE(dungeon::push_edit_dungeons(p, *edits, blob));
  EXPECT_EQ(blob, placement::Blob(12, 0));
}

}  // namespace
}  // namespace tovel
