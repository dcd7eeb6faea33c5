#pragma once
// The boss fight's letterbox: two black bars, 30 pixels high, slide in over the top and
// bottom of the 512 x 384 screen while a 20-pixel banner fades in at the top; later the
// banner fades out and the bars slide away. World combat picks the banner row, shows it
// and asks for opening (state 2) or closing (state 4); the world steps it once a frame
// and draws what the step gives at layer 241.
#include <cstdint>
#include <optional>
#include <vector>

#include "tovel/gs/frame.h"

namespace tovel::world {

// The banner's picture: its texture, palette word and height in texels.
struct BannerPicture {
  gs::TexRef texture;
  std::uint32_t palette = 0;
  std::int32_t height = 0;
};

struct Letterbox {
  static constexpr std::int16_t kLayer = 241;
  enum State : std::uint8_t { kHidden, kOpen, kOpenRequested, kOpening, kCloseRequested, kClosing };

  std::optional<BannerPicture> picture;
  // Which 20-texel row of the picture shows.
  std::int32_t row = 0;
  // How far each bar still has to go; the bars' last positions.
  std::uint32_t top_offset = 0x41F00000u;     // 30.0
  std::uint32_t bottom_offset = 0xC1F00000u;  // -30.0
  std::uint32_t top_y = 0xC1F00000u;          // -30.0: above the screen
  std::uint32_t bottom_y = 0x43C00000u;       // 384.0: below it
  std::uint32_t alpha = 0;
  std::uint8_t show = 0;
  std::uint8_t fast_close = 0;
  std::uint8_t state = kHidden;
};

// What a frame of the letterbox shows.
struct LetterboxFrame {
  std::uint32_t banner_shown = 0;
  std::uint32_t banner_alpha = 0;
  // In 1/16 texel: the row times 320.
  std::int32_t banner_texel_row = 0;
  std::uint32_t bars_shown = 0;
  std::uint32_t top_y = 0;
  std::uint32_t bottom_y = 0;
  friend bool operator==(const LetterboxFrame&, const LetterboxFrame&) = default;
};

// One frame: the bars slide by a third of what is left, the banner fades.
LetterboxFrame letterbox_step(Letterbox& box);
// The frame's items: the banner cell and the two bars; nothing when nothing shows.
std::vector<gs::GsItem> letterbox_draw(const LetterboxFrame& frame, const std::optional<BannerPicture>& picture);

}  // namespace tovel::world
