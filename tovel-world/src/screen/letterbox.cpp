/*
 * Slides two black bars in and out with a banner, one step a frame, and turns each step into draw
 * items. The step changes the stored box and returns a snapshot, and drawing reads only that
 * snapshot and the picture. Values travel as raw 32-bit float words through the ps2f helpers and
 * become native floats only when drawn.
 */
#include "tovel/world/screen/letterbox.h"

#include <bit>

#include "tovel/data/ps2f.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/sprite.h"
#include "tovel/desktop/view.h"

namespace tovel::world {
namespace {

constexpr std::uint32_t kBoxBarHeight = 0x41F00000u;   // 30.0
constexpr std::uint32_t kBoxBottomRest = 0x43B10000u;  // 354.0
constexpr std::uint32_t kBoxSlide = 0x3FC00000u;       // 1.5
constexpr std::uint32_t kBoxFadeStep = 0x3D888889u;    // 1/15
constexpr std::uint32_t kBoxFastFade = 0x3DCCCCCDu;    // 0.1
constexpr std::uint32_t kBoxBlack = 0x80000000u;

// Only the exponent is tested, so zero of either sign is at rest and a negative offset still
// counts as moving.
bool box_moving(std::uint32_t v) { return ps2f::detail::exponent(v) != 0; }

// A third of the way left goes each frame; under a unit it is done.
std::uint32_t box_slid(std::uint32_t v) {
  if (!box_moving(v)) return v;
  // Dividing by 1.5 keeps two thirds: 30 goes to 20, 13.3, 8.9 and so on, and the ninth step falls
  // under 1 and becomes 0.
  v = ps2f::div(v, kBoxSlide);
  return ps2f::lt(ps2f::abs(v), ps2f::kOne) ? 0 : v;
}

std::uint32_t box_faded(std::uint32_t alpha, std::uint32_t step) {
  if (!ps2f::lt(0, alpha)) return alpha;
  alpha = ps2f::sub(alpha, step);
  return ps2f::lt(alpha, 0) ? 0 : alpha;
}

void box_show_bars(LetterboxFrame& out, const Letterbox& box) {
  out.bars_shown = 1;
  out.top_y = box.top_y;
  out.bottom_y = box.bottom_y;
}

}  // namespace

LetterboxFrame letterbox_step(Letterbox& box) {
  // 1. The banner as it stands.
  LetterboxFrame out;
  // Captured before the state moves, so an alpha changed below is seen on the next frame.
  if (box.show == 1 && box.picture) {
    out.banner_shown = 1;
    out.banner_alpha = box.alpha;
    out.banner_texel_row = box.row * 320;
  }
  // Taken before the slide, so the frame that brings the offsets to zero still counts as moving.
  // The state changes one frame later.
  const bool was_moving = box_moving(box.top_offset) || box_moving(box.bottom_offset);
  switch (box.state) {
    case Letterbox::kOpening:
    case Letterbox::kClosing: {
      const bool opening = box.state == Letterbox::kOpening;
      // A fast close fades the banner out first, the bars waiting.
      if (!opening && box.fast_close && ps2f::lt(0, box.alpha)) {
        box.alpha = box_faded(box.alpha, kBoxFastFade);
        box_show_bars(out, box);
        return out;
      }
      if (!opening) box.alpha = box_faded(box.alpha, kBoxFadeStep);
      box.top_offset = box_slid(box.top_offset);
      // With the offset at 20, an opening top bar stands at -20 and a closing one at -10; at 0
      // they end at 0 and -30. The bottom bar mirrors this, ending at 354 or 384.
      box.top_y = opening ? ps2f::sub(0, box.top_offset) : ps2f::sub(0, ps2f::sub(kBoxBarHeight, box.top_offset));
      box.bottom_offset = box_slid(box.bottom_offset);
      box.bottom_y = opening ? ps2f::sub(kBoxBottomRest, box.bottom_offset)
                             : ps2f::add(kBoxBottomRest, ps2f::add(kBoxBarHeight, box.bottom_offset));
      box_show_bars(out, box);
      if (!was_moving) {
        box.state = opening ? Letterbox::kOpen : Letterbox::kHidden;
        // Both offsets are wound back to full length here, so the next slide in either direction
        // has its whole way to go.
        box.top_offset = kBoxBarHeight;
        box.bottom_offset = ps2f::neg(kBoxBarHeight);
      }
      break;
    }
    case Letterbox::kOpenRequested:
    case Letterbox::kCloseRequested:
      // Relies on the order of the state values: a request moves on to the state numbered right
      // after it.
      ++box.state;
      box_show_bars(out, box);
      break;
    case Letterbox::kOpen:
      box.top_y = 0;
      box.bottom_y = kBoxBottomRest;
      box_show_bars(out, box);
      box.alpha = ps2f::add(box.alpha, kBoxFadeStep);
      if (ps2f::lt(ps2f::kOne, box.alpha)) box.alpha = ps2f::kOne;
      break;
    case Letterbox::kHidden: box.show = 0; break;
    default: break;
  }
  return out;
}

std::vector<gs::GsItem> letterbox_draw(const LetterboxFrame& frame, const std::optional<BannerPicture>& picture) {
  desktop::Layers layers;
  const desktop::Viewport viewport = desktop::Viewport::from_rect(desktop::ScreenRect::make_default());
  if (frame.banner_shown && picture) {
    desktop::Sprite banner;
    banner.texture = picture->texture;
    banner.tex_height = picture->height;
    banner.cell_w = 256;
    banner.cell_h = 20;
    banner.grid_v = frame.banner_texel_row;
    // 128 + 256 + 128 makes 512, so the banner is centred, and from 10 to 30 it lies within the
    // top bar at rest.
    banner.x = 128.0f;
    banner.y = 10.0f;
    banner.width = 256.0f;
    banner.height = 20.0f;
    banner.alpha_scale = std::bit_cast<float>(frame.banner_alpha);
    banner.layer = Letterbox::kLayer;
    banner.draw_cell(0, viewport);
    banner.flush(layers);
  }
  if (frame.bars_shown) {
    for (std::uint32_t y : {frame.top_y, frame.bottom_y}) {
      layers.fade_rect(Letterbox::kLayer, {0.0f, std::bit_cast<float>(y), 512.0f, 30.0f}, kBoxBlack, kBoxBlack, 0, 0);
    }
  }
  return layers.take_frame();
}

}  // namespace tovel::world
