#pragma once
// What one title tick lends its desktop: the frame's drawing and pad, the request list,
// the fade, the system menu, the save system, the texts and the save's button masks.
// The title builds it each tick; nothing in it outlives the tick.
#include <cstdint>

#include "tovel/demo/request.h"
#include "tovel/input/pad.h"

namespace tovel::desktop {
class Layers;
struct SaveSys;
}  // namespace tovel::desktop

namespace tovel::demo {

struct ScreenFade;
class TitleMenu;
struct TitleTexts;

// The save image's words the frame reads.
inline constexpr std::size_t kConfirmMaskAt = 33806, kCancelMaskAt = 33808, kMainVolumeAt = 33822;

struct TitleFrame {
  desktop::Layers& layers;
  PadFrame pad;
  DemoRequests& requests;
  ScreenFade& fade;
  TitleMenu& menu;
  desktop::SaveSys& save_sys;
  std::uint8_t& parody;
  const TitleTexts* texts = nullptr;
  std::uint32_t confirm = 0, cancel = 0;
  std::uint32_t frame = 0;
  std::uint16_t main_volume = 0;
};

}  // namespace tovel::demo
