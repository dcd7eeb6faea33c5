#include "tovel/battle/camera.h"

#include <gtest/gtest.h>

namespace tovel::battle {
namespace {

TEST(Camera, SelectorPicksTheStateByMode) {
  Camera camera;
  for (int i = 0; i < 3; ++i) camera.states[static_cast<std::size_t>(i)].style = i + 1;
  struct Case {
    std::uint8_t mode;
    int style;
  } kCases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {255, 3}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.mode);
    camera.mode = c.mode;
    EXPECT_EQ(camera.selected().style, c.style);
  }
}

}  // namespace
}  // namespace tovel::battle
