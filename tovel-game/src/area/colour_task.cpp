// The glow's programs, step by step, and their per-frame take.
#include "tovel/game/colour_task.h"

#include <array>
#include <utility>

#include "tovel/data/ps2f.h"

namespace tovel {
namespace {

// Red sits in the low byte and the top byte stays clear here. A flash colour adds a top byte, so
// 0x602080FF is the orange with 0x60 above it. The yellow flash has its own tint, 0x00FFFF, and
// does not follow kGlowYellow.
constexpr std::uint32_t kGlowOrange = 0x2080FFu, kGlowPink = 0x8080FFu, kGlowYellow = 0x40C8FFu;
constexpr std::uint32_t kGlowShortWhite = 0x60FFFFFFu, kGlowOpaqueWhite = 0x80FFFFFFu;
constexpr std::uint16_t kGlowFull = 65, kGlowFlashFrames = 8;
constexpr std::uint32_t kGlowSixtyFive = 0x42820000u;  // 65.0

ColourCommand glow_flash(std::uint16_t frames, std::uint32_t colour) {
  return {.kind = ColourCommand::kFlash, .frames = frames, .colour = colour};
}
ColourCommand glow_paint(std::uint32_t colour, std::uint16_t amount) {
  return {.kind = ColourCommand::kPaint, .colour = colour, .mode = 1, .amount = amount};
}
ColourCommand glow_reset() { return {.kind = ColourCommand::kPaint}; }

// 65 * x / m in the console's float steps, cut toward zero.
std::uint16_t glow_share(std::int32_t x, std::int32_t m) {
  // Multiplying before dividing keeps the fraction until the final cut: glow_share(5, 6) is 325 /
  // 6, which gives 54. m must not be zero; the callers here pass 1 to 13.
  const std::uint32_t q = ps2f::div(ps2f::mul(kGlowSixtyFive, ps2f::from_i32(x)), ps2f::from_i32(m));
  return static_cast<std::uint16_t>(ps2f::to_i32(q));
}

void add_glow_pulse(std::deque<ColourStep>& steps, std::uint32_t colour) {
  const std::vector<std::uint16_t> amounts = pulse_amounts();
  steps.push_back({0, {glow_flash(kGlowFlashFrames, kGlowShortWhite), glow_paint(colour, amounts.front())}});
  for (std::size_t i = 1; i < amounts.size(); ++i) steps.push_back({1, {glow_paint(colour, amounts[i])}});
}

// A flash in the colour's tint, its paint, and the paint again five takes later.
void add_glow_tinted(std::deque<ColourStep>& steps, std::uint32_t flash_colour, std::uint32_t colour) {
  steps.push_back({0, {glow_flash(kGlowFlashFrames, flash_colour), glow_paint(colour, kGlowFull)}});
  steps.push_back({5, {glow_paint(colour, kGlowFull)}});
}

void add_glow_fade(std::deque<ColourStep>& steps, std::uint32_t colour) {
  steps.push_back({0, {glow_flash(kGlowFlashFrames, kGlowShortWhite), glow_paint(colour, kGlowFull)}});
  // From full the paint drops through 54, 43, 32, 21, 10 and 0, then the next loop climbs from 0
  // back to 65, so 0 is painted on two takes running.
  for (std::int32_t r = 6; r-- > 0;) steps.push_back({1, {glow_paint(colour, glow_share(r, 6))}});
  for (std::int32_t r = 0; r <= 6; ++r) steps.push_back({1, {glow_paint(colour, glow_share(r, 6))}});
  // An empty step keeps the task busy for one more take after the last paint.
  steps.push_back({1, {}});
}

}  // namespace

// Joins 13 ramps, falling for odd m and rising for even m, so each starts at the level where the
// one before it ended: 65, 0, then 0, 32, 65, then 65, 43, 21, 0. That makes 104 amounts, from 65
// at the front to 0 at the back.
std::vector<std::uint16_t> pulse_amounts() {
  std::vector<std::uint16_t> out;
  for (std::int32_t m = 1; m <= 13; ++m) {
    for (std::int32_t i = 0; i <= m; ++i) out.push_back(glow_share(m % 2 == 1 ? m - i : i, m));
  }
  return out;
}

// Every program opens with a step that waits 0. An absent character or a kind above 13 gets one
// empty step, so the first take ends the task and the result stays as it was initialised.
ColourTask ColourTask::make(std::uint8_t kind, std::uint16_t value, bool present) {
  ColourTask t;
  auto& s = t.steps_;
  if (!present || kind > 13) {
    s.push_back({0, {}});
    return t;
  }
  switch (kind) {
    case 0:
    case 10: s.push_back({0, {glow_reset()}}); break;
    case 1: add_glow_tinted(s, 0x602080FFu, kGlowOrange); break;
    case 2:
    case 8: s.push_back({0, {glow_paint(kGlowOrange, kGlowFull)}}); break;
    case 3: add_glow_tinted(s, 0x608080FFu, kGlowPink), t.result_ = 1; break;
    case 4: s.push_back({0, {glow_paint(kGlowPink, kGlowFull)}}); break;
    case 5: add_glow_tinted(s, 0x6000FFFFu, kGlowYellow), t.result_ = 1; break;
    case 6: s.push_back({0, {glow_paint(kGlowYellow, kGlowFull)}}); break;
    case 7:
      add_glow_pulse(s, kGlowOrange);
      s.push_back({1, {}});
      t.result_ = 1;
      break;
    case 9: {
      static constexpr std::array<std::uint32_t, 4> kColours{kGlowOrange, kGlowPink, 0x204070u, 0xFFu};
      t.result_ = value == 0 ? 1 : 0;
      if (value == 0) {
        s.push_back({0, {glow_flash(kGlowFlashFrames, kGlowShortWhite)}});
      } else if (value <= 4) {
        // The zero case is handled above, so value 1 to 4 maps to index 0 to 3 without wrapping;
        // value 2 fades the pink.
        add_glow_fade(s, kColours[value - 1u]);
      } else if (value == 5) {
        s.push_back({0, {glow_flash(20, kGlowOpaqueWhite), glow_reset()}});
      } else {
        s.push_back({0, {}});
      }
      break;
    }
    case 11: add_glow_pulse(s, kGlowOrange), s.push_back({1, {glow_paint(kGlowOrange, kGlowFull)}}); break;
    case 12: add_glow_pulse(s, kGlowPink), s.push_back({1, {glow_paint(kGlowPink, kGlowFull)}}); break;
    default: add_glow_pulse(s, kGlowYellow), s.push_back({1, {glow_paint(kGlowYellow, kGlowFull)}}); break;
  }
  return t;
}

// The first call plays the front step whatever its wait; later calls count down and play once the
// count is 1 or 0. With waits of 0 and 5 the steps land on calls 1 and 6, and more is true on
// calls 1 to 5.
ColourTake ColourTask::step() {
  ColourTake out;
  const auto take_front = [&] {
    ColourStep front = std::move(steps_.front());
    steps_.pop_front();
    for (ColourCommand& c : front.commands) out.commands.push_back(c);
  };
  if (first_) {
    first_ = false;
    if (!steps_.empty()) take_front();
    wait_ = steps_.empty() ? 0 : steps_.front().wait;
    out.more = !steps_.empty();
    return out;
  }
  const std::uint32_t w = wait_;
  wait_ = w > 0 ? w - 1 : 0;
  if (w > 1) {
    out.more = true;
    return out;
  }
  // Due: this step, and every step after it that waits 0.
  while (!steps_.empty()) {
    take_front();
    if (steps_.empty()) break;
    wait_ = steps_.front().wait;
    if (wait_ != 0) {
      out.more = true;
      return out;
    }
  }
  return out;
}

}  // namespace tovel
