/*
 * Covers three helpers for holding battle state: a cell that checks its loans at run time, a box
 * that copies its value deeply, and the AI records with their defaults.
 */
#include "tovel/battle/cell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tovel/battle/boxed.h"
#include "tovel/battle/party_ai.h"

namespace tovel::battle {
namespace {

TEST(CheckedCell, ReadersShareAndAWriterIsAlone) {
  CheckedCell<std::vector<int>> cell({1, 2});
  {
    const auto a = cell.borrow();
    const auto b = cell.borrow();
    EXPECT_EQ(a->size() + b->size(), 4u);
    EXPECT_TRUE(cell.borrowed());
    // The death check runs in a child process, so the loans held here are unaffected and the test
    // goes on. The two messages differ because "already borrowed" is not contained in "already
    // mutably borrowed".
    EXPECT_DEATH((void)cell.borrow_mut(), "already borrowed");
  }
  {
    auto w = cell.borrow_mut();
    w->push_back(3);
    EXPECT_TRUE(cell.borrowed_mut());
    EXPECT_DEATH((void)cell.borrow(), "already mutably borrowed");
    EXPECT_DEATH((void)cell.borrow_mut(), "already borrowed");
    // A copy takes the value, not the loan... but reading it would need the loan back.
  }
  EXPECT_FALSE(cell.borrowed());
  const CheckedCell<std::vector<int>> copy = cell;
  // The loan is a temporary that ends with this statement, so the copy is free again on the next
  // line.
  EXPECT_EQ(*copy.borrow(), (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(copy.borrowed());
}

TEST(Box, ACopyOwnsItsOwnValue) {
  Box<std::string> empty;
  const Box<std::string> empty_copy = empty;
  EXPECT_FALSE(empty_copy.has_value());
  Box<std::string> a(std::string("part"));
  Box<std::string> b = a;
  b->append("s");
  EXPECT_EQ(*a, "part");
  EXPECT_EQ(*b, "parts");
  EXPECT_NE(a.get(), b.get());
  b = a;
  // Equality compares the held values, not the addresses, and a full box differs from an empty
  // one.
  EXPECT_EQ(a, b);
  EXPECT_NE(a, empty);
  Box<std::string> moved = std::move(b);
  EXPECT_EQ(*moved, "part");
}

TEST(FollowAi, GetOrInsertMakesTheDefaultRecordOnce) {
  std::map<Slot, FollowAi> map;
  FollowAi& made = FollowAi::get_or_insert(map, 4);
  EXPECT_EQ(made.route, (std::array<std::int32_t, 2>{-1, -1}));
  EXPECT_EQ(made.scales, (std::array<std::uint32_t, 2>{0, 0x3F800000u}));
  EXPECT_EQ(made.fade_shown, 0x3F800000u);
  EXPECT_EQ(made.fade_base, 0x3F800000u);
  EXPECT_EQ(made.volume.b, (ps2f::Vec4{0, 0, 0, 0x3F800000u}));
  EXPECT_EQ(made.rot, ps2f::Vec4{});
  EXPECT_FALSE(made.target);
  // The changed state shows that the second call returns the same record and does not reset it.
  made.follow_state = 9;
  EXPECT_EQ(FollowAi::get_or_insert(map, 4).follow_state, 9);
  EXPECT_EQ(map.size(), 1u);
}

TEST(PartyAi, MemberIdAndItemByteWithoutARecord) {
  PartyAi ai;
  ai.member_ais[2].id = 7;
  ai.member_ais[2].item = 3;
  EXPECT_EQ(ai.member_id(2), 7);
  // Without a record the id reads 0xFFFF and the item byte 0.
  EXPECT_EQ(ai.member_id(5), 0xFFFF);
  EXPECT_EQ(ai.item_byte(2), 3);
  EXPECT_EQ(ai.item_byte(5), 0);
  EXPECT_EQ(ai.board[0].sender, -1);
  EXPECT_EQ(ai.board[15].recipient, -1);
}

}  // namespace
}  // namespace tovel::battle
