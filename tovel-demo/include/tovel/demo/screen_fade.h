#pragma once
// Four independent colour layers over the whole picture: fades to and from black, white
// flashes, a dimming that stays until its owner lifts it. The owner starts layers, steps
// all of them once a frame and draws what the step gives; the fade knows nothing of the
// picture underneath.
//
// The names other screens use for these operations, and what each one is here:
// - a held flash whose colour stays on (length, hold 1, colour) is
//   fade_to(length, colour with alpha 0, colour): it reaches the colour and keeps it
//   until the owner clears the layer's flags, as the top page's fade to black on a picked
//   command does. flash_hold here fades back by itself.
// - "start a flash layer with a mode, answering whether it started and the layer" is any
//   of the four starters: each gives the layer's index, or -1 when none was free.
// - the freeze word some owners keep after the four layers is theirs, not the fade's:
//   the session's fade record holds it beside a ScreenFade.
#include <array>
#include <cstdint>
#include <vector>

#include "tovel/desktop/layers.h"

namespace tovel::demo {

struct FadeLayer {
  static constexpr std::uint16_t kActive = 1, kEnd = 2, kReverse = 4, kHold = 8;

  std::uint32_t from = 0;  // GS colour words: red low, alpha high, 0x80 full
  std::uint32_t to = 0;
  std::uint16_t flags = 0;  // 0: free
  std::int16_t counter = 0;
  std::int16_t length = 0;
  std::int16_t back_length = 0;
  std::int16_t hold_length = 0;
  friend bool operator==(const FadeLayer&, const FadeLayer&) = default;
};

// One active layer's colours and position before a step advanced it.
struct FadeDraw {
  std::uint32_t from = 0, to = 0;
  std::int16_t counter = 0, length = 0;
  friend bool operator==(const FadeDraw&, const FadeDraw&) = default;
};

struct ScreenFade {
  static constexpr std::int16_t kLayer = 240;

  std::array<FadeLayer, 4> layers{};

  // Each starter takes the first free layer and answers its index, or -1 (and changes
  // nothing) when all four are busy.
  // from to `to` over length frames; it then keeps drawing `to` until cleared.
  int fade_to(std::int16_t length, std::uint32_t from, std::uint32_t to);
  // The colour fading out over length frames; the layer frees itself.
  int flash(std::int16_t length, std::uint32_t colour);
  // In to the colour over `in` frames, back out over `back`, then free.
  int flash_hold(std::int16_t in, std::int16_t back, std::uint32_t colour);
  // In over `in`, the colour held hold + 1 frames, back over `back`, then free.
  int pulse(std::int16_t in, std::int16_t back, std::int16_t hold, std::uint32_t colour);

  // The frame's draws, one per active layer in layer order, then every layer advanced.
  std::vector<FadeDraw> step();
  // step, and each draw as a full-screen blend at layer 240.
  void draw(desktop::Layers& layers);
  // Frees a layer (an index outside 0 to 3 does nothing).
  void clear(int layer);

  bool idle() const;
  friend bool operator==(const ScreenFade&, const ScreenFade&) = default;
};

// A colour word with its coverage byte cleared.
constexpr std::uint32_t without_alpha(std::uint32_t colour) { return colour & 0x00FFFFFFu; }

}  // namespace tovel::demo
