// The glow's colour programs taken frame by frame, as the event host takes them.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "tovel/game/colour_task.h"

namespace tovel {
namespace {

using C = ColourCommand;
// The low three bytes hold the colour. The flash that opens kind 1 carries kOrange's bytes with
// 0x60 on top, as 0x602080FF, while the paints carry the bare value.
constexpr std::uint32_t kOrange = 0x2080FFu, kPink = 0x8080FFu;

// Fields left out here keep their defaults, and comparisons are against whole commands, so a paint
// with a stray frame count would not match.
C paint(std::uint32_t colour, std::uint16_t amount) {
  return {.kind = C::kPaint, .colour = colour, .mode = 1, .amount = amount};
}
C flash(std::uint16_t frames, std::uint32_t colour) { return {.kind = C::kFlash, .frames = frames, .colour = colour}; }

// Every take until the program runs out (bounded), each take's commands.
std::vector<std::vector<C>> run(ColourTask task) {
  // The task comes in by value, so stepping it leaves the caller's copy alone. A take is stored
  // before its more flag is looked at, so the closing take counts in the size, and a program that
  // never ends stops at 400 takes.
  std::vector<std::vector<C>> takes;
  for (int i = 0; i < 400; ++i) {
    ColourTake t = task.step();
    takes.push_back(t.commands);
    if (!t.more) break;
  }
  return takes;
}

TEST(ColourTask, AFlashAndPaintThenThePaintAgainFiveTakesLater) {
  const auto takes = run(ColourTask::make(1, 0, true));
  ASSERT_EQ(takes.size(), 6u);
  EXPECT_EQ(takes[0], (std::vector<C>{flash(8, 0x602080FFu), paint(kOrange, 65)}));
  for (int i = 1; i < 5; ++i) EXPECT_TRUE(takes[static_cast<std::size_t>(i)].empty()) << i;
  EXPECT_EQ(takes[5], std::vector<C>{paint(kOrange, 65)});
  // The result is read from a fresh task, before any step has been taken.
  EXPECT_EQ(ColourTask::make(1, 0, true).result(), 0u);
  EXPECT_EQ(ColourTask::make(3, 0, true).result(), 1u);
  EXPECT_EQ(ColourTask::make(4, 0, true).result(), 0u);
}

TEST(ColourTask, KindNineFadesOutAndInOrFlashes) {
  const auto takes = run(ColourTask::make(9, 2, true));
  ASSERT_EQ(takes.size(), 15u);
  EXPECT_EQ(takes[0], (std::vector<C>{flash(8, 0x60FFFFFFu), paint(kPink, 65)}));
  // The amounts are 65 * k / 6 rounded down, with k from 5 to 0 and then 0 to 6: 65 * 5 / 6 gives
  // 54. Zero therefore comes twice. With the opening take and the empty last one that makes 15.
  const std::vector<std::uint16_t> amounts{54, 43, 32, 21, 10, 0, 0, 10, 21, 32, 43, 54, 65};
  for (std::size_t i = 0; i < amounts.size(); ++i) EXPECT_EQ(takes[i + 1], std::vector<C>{paint(kPink, amounts[i])}) << i;
  EXPECT_TRUE(takes.back().empty());
  EXPECT_EQ(ColourTask::make(9, 2, true).result(), 0u);
  EXPECT_EQ(ColourTask::make(9, 0, true).result(), 1u);
  // Value 6 is one empty step; value 5 the opaque flash with the colour reset at once.
  const auto six = run(ColourTask::make(9, 6, true));
  EXPECT_EQ(six, std::vector<std::vector<C>>{{}});
  EXPECT_EQ(ColourTask::make(9, 6, true).result(), 0u);
  EXPECT_EQ(run(ColourTask::make(9, 5, true)), (std::vector<std::vector<C>>{{flash(20, 0x80FFFFFFu), C{.kind = C::kPaint}}}));
}

TEST(ColourTask, ThePulseGivesItsHundredAndFourAmountsThenTheClosingStep) {
  const std::vector<std::uint16_t> amounts = pulse_amounts();
  ASSERT_EQ(amounts.size(), 104u);
  EXPECT_EQ(std::vector<std::uint16_t>(amounts.begin(), amounts.begin() + 9),
            (std::vector<std::uint16_t>{65, 0, 0, 32, 65, 65, 43, 21, 0}));
  const auto takes = run(ColourTask::make(11, 0, true));
  ASSERT_EQ(takes.size(), 105u);
  EXPECT_EQ(takes[0], (std::vector<C>{flash(8, 0x60FFFFFFu), paint(kOrange, 65)}));
  // Starts at 1 because amounts[0] was already painted in take 0, beside the flash.
  for (std::size_t i = 1; i < 104; ++i) EXPECT_EQ(takes[i], std::vector<C>{paint(kOrange, amounts[i])}) << i;
  EXPECT_EQ(takes[104], std::vector<C>{paint(kOrange, 65)});
  // Kind 7 closes on an empty step.
  const auto seven = run(ColourTask::make(7, 0, true));
  ASSERT_EQ(seven.size(), 105u);
  EXPECT_TRUE(seven.back().empty());
  EXPECT_EQ(ColourTask::make(7, 0, true).result(), 1u);
}

TEST(ColourTask, WithoutHodrinOrPastTheKindsNothingRuns) {
  for (const std::uint8_t kind : {0, 1, 5, 9, 11, 13}) {
    ColourTask t = ColourTask::make(kind, 2, false);
    EXPECT_EQ(t.result(), 0u);
    const ColourTake take = t.step();
    EXPECT_TRUE(take.commands.empty());
    EXPECT_FALSE(take.more);
  }
  // A kind past the last one still gives one take, with no commands in it, rather than no takes at
  // all.
  EXPECT_EQ(run(ColourTask::make(14, 0, true)), std::vector<std::vector<C>>{{}});
}

}  // namespace
}  // namespace tovel
