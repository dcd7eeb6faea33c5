#include "tovel/world/support_pieces.h"

#include <gtest/gtest.h>

namespace tovel::world {
namespace {

systems::AmbientPiece test_piece(std::int32_t id, std::int32_t group_value, std::uint8_t mark) {
  systems::AmbientPiece p{id, group_value, {}};
  p.record.front() = mark;
  p.record.back() = static_cast<std::uint8_t>(mark + 1);
  return p;
}

TEST(SupportPieces, APieceIsFoundByIdWithTheValueItsKindGives) {
  const std::vector<systems::AmbientPiece> pieces = {test_piece(5, 50, 1), test_piece(9, 90, 3), test_piece(9, 91, 7)};
  const ps2f::Vec4 caller{1, 2, 3, 4};
  struct Case {
    const char* name;
    std::int32_t kind;
    std::int32_t id;
    std::optional<std::int32_t> value;
    std::uint8_t mark;
  } cases[] = {
      {"kind 0 gives the group's value", 0, 9, 90, 3},
      {"kind 4 gives the selector's value", 4, 9, -12, 3},
      {"the first piece of the id wins", 0, 5, 50, 1},
      {"no piece has the id", 0, 6, std::nullopt, 0},
      {"kind 4 without the id", 4, 6, std::nullopt, 0},
      {"another kind finds nothing", 1, 9, std::nullopt, 0},
      {"kind 5 finds nothing", 5, 5, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = find_piece(c.kind, pieces, {c.id, -12, caller});
    ASSERT_EQ(found.has_value(), c.value.has_value());
    if (!found) continue;
    EXPECT_EQ(found->value, *c.value);
    EXPECT_EQ(found->record.front(), c.mark);
    EXPECT_EQ(found->record.back(), c.mark + 1);
    EXPECT_EQ(found->base, pieces.data());
    EXPECT_EQ(found->caller, caller);
  }
  EXPECT_EQ(find_piece(0, {}, {5, 0, caller}), std::nullopt);
}

class RecordingGateAnimations final : public chara::GateAnimations {
 public:
  struct Call {
    std::int32_t kind = 0;
    ps2f::Vec4 point;
    std::uint8_t sqrt_sel = 0;
  };
  std::vector<Call> calls;
  std::vector<std::uint64_t> answer{0x1111, 0x2222};
  std::vector<std::uint64_t> frames(std::int32_t kind, const ps2f::Vec4& point, std::uint8_t sqrt_sel) override {
    calls.push_back({kind, point, sqrt_sel});
    return answer;
  }
};

TEST(SupportPieces, TheGateSystemDrawsItsAnimationFramesOrItsPiecesByEvent) {
  systems::GateSystemState system;
  auto animations = std::make_unique<RecordingGateAnimations>();
  RecordingGateAnimations& anims = *animations;
  system.animations = std::move(animations);
  system.pieces = {test_piece(1, 0, 0), test_piece(2, 0, 0), test_piece(3, 0, 0)};
  const systems::GateAreaView area{{10, 20, 30, 40}, 1};
  std::vector<systems::SystemDrawItem> draws;

  // Kind 3: the frames of the event's animation kind, kind 0 with flag 1 each.
  gate_system_update(system, {3, 2, 77}, area, draws);
  ASSERT_EQ(anims.calls.size(), 1u);
  EXPECT_EQ(anims.calls[0].kind, 2);
  EXPECT_EQ(anims.calls[0].point, area.point);
  EXPECT_EQ(anims.calls[0].sqrt_sel, 1);
  EXPECT_EQ(draws, (std::vector<systems::SystemDrawItem>{{0, 0x1111, 1, -1}, {0, 0x2222, 1, -1}}));

  // Kind 6: every piece with the event's value.
  draws.clear();
  gate_system_update(system, {6, 2, 77}, area, draws);
  EXPECT_EQ(draws, (std::vector<systems::SystemDrawItem>{{77, 0, 0, 0}, {77, 0, 0, 1}, {77, 0, 0, 2}}));
  EXPECT_EQ(anims.calls.size(), 1u);

  // Other kinds push nothing and play nothing; nor does a gate without animations.
  draws.clear();
  for (std::int32_t kind : {0, 1, 2, 4, 5, 7}) gate_system_update(system, {kind, 2, 77}, area, draws);
  EXPECT_TRUE(draws.empty());
  EXPECT_EQ(anims.calls.size(), 1u);
  systems::GateSystemState bare;
  gate_system_update(bare, {3, 2, 77}, area, draws);
  gate_system_update(bare, {6, 2, 77}, area, draws);
  EXPECT_TRUE(draws.empty());
}

}  // namespace
}  // namespace tovel::world
