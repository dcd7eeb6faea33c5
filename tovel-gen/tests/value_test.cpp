// Values are copied, moved and assigned while tables are built; a list may be assigned
// one of its own elements.
#include <gtest/gtest.h>

#include "tovel/gen/value.h"
#include "value_builders.h"

namespace tovel {
namespace {

using test::I, test::L;

TEST(Value, CopiesMovesAndAssignsEveryKind) {
  // This is -2^100, which does not fit in 64 bits, so a copy that narrowed the integer would show.
  const Int128 big = static_cast<Int128>(-1) << 100;
  const std::vector<Value> kinds = {Value::none(), I(big), I(-5), Value::text("ab"), L({I(1), L({Value::text("c")})})};
  for (const Value& v : kinds) {
    Value copy = v;
    EXPECT_EQ(copy, v) << v.debug();
    Value moved = std::move(copy);
    EXPECT_EQ(moved, v) << v.debug();
    for (const Value& other : kinds) {
      Value target = other;
      target = v;
      EXPECT_EQ(target, v) << other.debug() << " = " << v.debug();
      Value source = v;
      // The target already equals v from the copy above, so it goes back to `other` before the
      // move is tried.
      target = other;
      target = std::move(source);
      EXPECT_EQ(target, v) << other.debug() << " = move " << v.debug();
    }
    Value self = v;
    self = *&self;
    EXPECT_EQ(self, v);
  }
  EXPECT_EQ(I(big).as_int(), big);
  EXPECT_NE(I(1), Value::text("\x01"));
  EXPECT_NE(L({I(1)}), L({I(1), I(2)}));
}

TEST(Value, TakesOneOfItsOwnElements) {
  Value v = L({L({I(1), Value::text("x")}), I(2)});
  // The source lives inside the list that this assignment replaces, so its content must be taken
  // out before the old list is destroyed. The copy from an element below needs the same.
  v = std::move(v.as_list()[0]);
  EXPECT_EQ(v, L({I(1), Value::text("x")}));
  v = v.as_list()[1];
  EXPECT_EQ(v, Value::text("x"));
  EXPECT_EQ(v.debug(), "Bytes([120])");
}

}  // namespace
}  // namespace tovel
