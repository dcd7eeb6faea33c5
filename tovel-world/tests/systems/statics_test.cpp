#include <gtest/gtest.h>

#include <bit>

#include "float_bits.h"
#include "tovel/world/systems/fireflies.h"
#include "tovel/world/systems/statics.h"

namespace tovel::systems {
namespace {

using test::bits;
ps2f::Vec4 statics_at(float x, float y) { return {bits(x), bits(y), 0, ps2f::kOne}; }

std::vector<DrawCommand> statics_pass(const StaticsObjects& s, const UpdateMessage& m, const AmbientContext& view) {
  std::vector<DrawCommand> commands;
  FrameContext frame;
  frame.commands = &commands;
  statics_step(s, m, frame, view);
  return commands;
}

DrawCommand statics_cmd(std::uint16_t code, std::uint64_t index, std::uint16_t argument = 0) {
  return {code, argument, index, {}, 0};
}

TEST(StaticsPasses, EachPassAsksForItsRecords) {
  StaticsObjects s;
  s.records = {
      {statics_at(0, 0), 40, 3, 0, 0},                // apart, no radius: always shown near
      {statics_at(9000, 0), 41, 3, 1, bits(500.0f)},     // apart, far from the view
      {statics_at(47800, 100), 42, 3, 2, bits(500.0f)},  // apart, near the view across the world's edge
      {statics_at(0, 0), 43, 3, 3, bits(500.0f)},        // not apart: drawn lit
      {statics_at(0, 0), 44, 1, 7, 0},
      {statics_at(0, 0), 45, 1, 9, 0},
  };
  s.apart = {0, 1, 2};
  AmbientContext view;
  view.viewer = statics_at(-100, 0);
  view.box = {bits(-24000.0f), bits(-24000.0f), bits(24000.0f), bits(24000.0f)};
  EXPECT_EQ(statics_pass(s, message(3, 3), view), (std::vector{statics_cmd(2, 0), statics_cmd(2, 2), statics_cmd(1, 3)}));
  EXPECT_EQ(statics_pass(s, message(3, 1), view), (std::vector{statics_cmd(1, 7), statics_cmd(1, 9)}));
  EXPECT_TRUE(statics_pass(s, message(3, 2), view).empty());
  // A range of indexes by the pass's code; the records of a type below an id.
  EXPECT_EQ(statics_pass(s, message(4, 1, 0, 2, 5), view), (std::vector{statics_cmd(2, 2), statics_cmd(2, 3), statics_cmd(2, 4)}));
  EXPECT_EQ(statics_pass(s, message(5, 1, 2, 8), view), (std::vector{statics_cmd(3, 7)}));
  // Every record at the pass's layer.
  UpdateMessage every = message(6, 0, 20);
  const auto all = statics_pass(s, every, view);
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[5], statics_cmd(3, 5, 20));
  EXPECT_TRUE(statics_pass(s, message(UpdateMessage::kStep), view).empty());
  EXPECT_TRUE(statics_pass(s, message(UpdateMessage::kDrawOnly), view).empty());
}

}  // namespace
}  // namespace tovel::systems
