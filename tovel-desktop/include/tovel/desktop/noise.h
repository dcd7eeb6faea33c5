#pragma once
// The screen-disturbance effect: eight strips of the picture redrawn a pixel row at a
// time, each row shifted sideways by its own random amount; an echo of the previous frame
// laid over the current one, slightly enlarged and fading out; and a negative flash. A
// screen starts the pieces and appends the items of Noise::draw after everything they
// are to disturb, since the strips and the echo read the picture already drawn.
#include <array>
#include <cstdint>
#include <vector>

#include "tovel/desktop/view.h"
#include "tovel/gs/frame.h"

namespace tovel::desktop {

// A source of random numbers with one operation.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual std::int32_t next() = 0;
};

// The 64-bit linear congruential source: bits 32 to 62 of each new state, so every value
// is a non-negative 31-bit number.
class LcgRandom : public RandomSource {
 public:
  explicit LcgRandom(std::uint64_t seed = 0) : state_(seed) {}
  std::int32_t next() override;
  std::uint64_t state() const { return state_; }

 private:
  std::uint64_t state_;
};

// A viewport with its rectangle in GS pixels.
struct ClippedViewport {
  Viewport viewport;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  // The full screen, GS pixels 1792 to 2304 across and 1824 to 2272 down. Also the
  // `Viewport::noise_screen` and `Noise::default_viewport` other screens name.
  static ClippedViewport noise_screen();
  static ClippedViewport clipped(const ScreenRect& rect);
};

struct NoiseBlock {
  static constexpr std::int32_t kMaxLines = 32;

  std::array<std::int16_t, kMaxLines> offsets{};  // sixteenths of a pixel, one a line
  std::int16_t first_row = 0;                     // frame row of line 0
  std::int16_t line_count = 0;                    // 0 to 32; a negative count draws nothing

  // Line count from 24 design rows, offsets from an amplitude of 32.
  static NoiseBlock make(const Viewport& viewport, RandomSource& random);
  // Offsets in -f .. f-1 for f = the amplitude in GS units; an amplitude below one GS
  // unit gives offsets of 0. Also the `jitter` other screens name.
  void randomize(const Viewport& viewport, std::int32_t amplitude, RandomSource& random);
  void jitter(const Viewport& viewport, std::int32_t amplitude, RandomSource& random) {
    randomize(viewport, amplitude, random);
  }
  // Design rows y and height; the offsets are kept.
  void place(const ClippedViewport& viewport, std::int32_t y, std::int32_t height);
  void set_row(const ClippedViewport& viewport, std::int32_t y);
  gs::GsItem item(const ClippedViewport& viewport) const;
};

struct NoiseTile {
  float scale = 1.0f;
  float angle = 0;                 // radians about the screen's z axis
  std::uint32_t colour = 0x80808080;  // R in bits 0-7 up to A in 24-31; 0x80 = 1.0
  float pivot_x = 0, pivot_y = 0;  // in the quad's own -1..1 space
  float offset_x = 0, offset_y = 0;  // fractions of the rectangle's width and height
  float depth = 0;
  gs::Wrap wrap{gs::Wrap::Clamp};
  std::uint8_t reduced = 0;  // 1: the frame reduced to 2^log2 texels
  std::uint8_t log2_width = 0, log2_height = 0;
  std::uint8_t previous = 1;  // when not reduced: 1 the previous frame, else the current

  // The echo at full strength: scale 1.028 and alpha 0x50.
  static NoiseTile echo(std::uint32_t colour = 0x50808080);
};
using NoiseQuad = NoiseTile;

struct Noise {
  std::vector<NoiseBlock> blocks;
  NoiseTile tile;
  std::int32_t strip_timer = 0;
  std::int32_t tile_timer = 0;
  std::int32_t fade = 0;  // frames left of the echo's fade-out
  std::int32_t invert_timer = 0;

  static constexpr std::int32_t kFadeFrames = 6;

  static Noise make(RandomSource& random);

  // Frames above 0 run the strips and place them anew; 0 stops them; negative: nothing.
  void start(std::int32_t frames, RandomSource& random);
  // The three pieces at once; whether any of them was asked for.
  bool start_all(std::int32_t strips, std::int32_t tiles, std::int32_t inverts, RandomSource& random);
  bool set(std::int32_t strips, std::int32_t tiles, std::int32_t inverts, RandomSource& random) {
    return start_all(strips, tiles, inverts, random);
  }
  // This frame's items: the flash, the echo, then the strips from the last block.
  std::vector<gs::GsItem> draw();

  static gs::GsItem tile_item(const NoiseTile& tile, const ClippedViewport& viewport);
  static gs::GsItem block_item(const NoiseTile& tile, const ClippedViewport& viewport) {
    return tile_item(tile, viewport);
  }
  static gs::GsItem tile_item_full(const NoiseTile& tile) { return tile_item(tile, ClippedViewport::noise_screen()); }
  static gs::GsItem invert_item(const ClippedViewport& viewport);
  static gs::GsItem negative_item(const ClippedViewport& viewport) { return invert_item(viewport); }
  static ClippedViewport default_viewport() { return ClippedViewport::noise_screen(); }
};

}  // namespace tovel::desktop
