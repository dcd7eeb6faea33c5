#include <gtest/gtest.h>
#include "fieldui_fixture.h"
namespace tovel::fieldui { TEST(Dummy, Builds) { auto s = testing::small_state(); EXPECT_TRUE(s); } }
