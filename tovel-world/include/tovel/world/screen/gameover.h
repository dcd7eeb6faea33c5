#pragma once
// The breaking up of the game-over screen: bursts of block noise that grow denser over
// the phases, then the picture collapsing to a line and to a point like a tube switched
// off. The area host's game-over builds it when the noise starts and steps it once a frame
// until it stops running.
#include <array>
#include <cstdint>
#include <vector>

#include "tovel/data/mt19937.h"
#include "tovel/desktop/noise.h"
#include "tovel/gs/frame.h"

namespace tovel::world {

// The world's random generator as the noise's source: draws read as signed.
class NoiseRandom final : public desktop::RandomSource {
 public:
  explicit NoiseRandom(Rand& random) : random_(random) {}
  std::int32_t next() override { return static_cast<std::int32_t>(random_.next_u32()); }

 private:
  Rand& random_;
};

// The rectangle the picture is drawn in while it collapses (screen pixels).
struct CollapseRect {
  float flag = 0;
  float x = 0, y = 0, width = 0, height = 0;
  float half_width = 0, half_height = 0;
  float one = 1.0f;
  float fraction = 0;
  friend bool operator==(const CollapseRect&, const CollapseRect&) = default;
};

// What a frame of the noise gives: whether it still runs, its items (layer 241 in the
// caller), the sounds it asks for, and the two signals of the collapse.
struct GameOverFrame {
  bool running = false;
  std::vector<gs::GsItem> items;
  std::vector<std::int32_t> sounds;
  bool half_collapsed = false;
  bool collapsing = false;
};

struct GameOverNoise {
  static constexpr std::int32_t kBurstSound = 94;
  static constexpr std::int32_t kCollapseSound = 90;
  enum Collapse : std::int32_t { kNone = 0, kVertical = 1, kHorizontal = 5, kEnded = 6 };

  desktop::Noise noise;
  std::int32_t burst = 0;
  std::int32_t burst_length = 0;
  std::array<std::int32_t, 2> timers{};
  std::int32_t phase = 1;
  std::int32_t phase_frames = 0;
  std::int32_t collapse = kNone;
  std::int32_t height = 384;
  std::int32_t width = 512;
  std::array<std::int32_t, 2> offsets{};
  float fraction = 0;
  CollapseRect rect;
  std::uint8_t burst_started = 0;
  std::uint8_t half_flag = 1;
  std::uint8_t running = 1;

  static GameOverNoise make(Rand& random);
  GameOverFrame step(Rand& random);
};

// Black over the screen outside the collapsing rectangle, so only the rectangle's part of
// the picture shows; nothing before the collapse begins.
std::vector<gs::GsItem> collapse_mask(const CollapseRect& rect);

}  // namespace tovel::world
