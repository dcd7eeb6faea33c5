#pragma once
// The desktop's Shift-JIS forms of table texts and its standard viewports.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "tovel/desktop/view.h"

namespace tovel::desktop {

// The window scale that maps the 448-line window space onto the 384-line design space;
// its bits are those of the single-precision value the screens compute with.
inline constexpr float kWindowScaleY = 0.85714287f;

// Each text encoded, in order.
std::vector<std::vector<std::uint8_t>> sjis_encode_list(std::span<const std::string_view> texts);

// The main viewport (the whole design space), the window viewport and the fixed message
// viewport (both at 90, 270, 224 x 80 in the window scale); the screens change the first two.
std::array<Viewport, 3> desktop_viewports();

// A rectangle as the desktop's tables give it: x, y, then height before width.
struct DesktopRect {
  float x = 0, y = 0, height = 0, width = 0;
};
Viewport viewport_from_rect(const DesktopRect& rect);

}  // namespace tovel::desktop
