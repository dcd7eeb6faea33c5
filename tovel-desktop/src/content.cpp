#include "tovel/desktop/content.h"

#include "tovel/data/sjis.h"

namespace tovel::desktop {

std::vector<std::vector<std::uint8_t>> sjis_encode_list(std::span<const std::string_view> texts) {
  std::vector<std::vector<std::uint8_t>> out;
  out.reserve(texts.size());
  for (std::string_view t : texts) out.push_back(sjis::encode(t));
  return out;
}

std::array<Viewport, 3> desktop_viewports() {
  const Viewport window = Viewport::make(90, 270, 224, 80, 1, kWindowScaleY);
  return {Viewport::make(0, 0, 512, 384, 1, 1), window, window};
}

Viewport viewport_from_rect(const DesktopRect& rect) {
  return Viewport::make(rect.x, rect.y, rect.width, rect.height, 1, kWindowScaleY);
}

}  // namespace tovel::desktop
