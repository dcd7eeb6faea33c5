#pragma once
// The calling contract of the desktop's applications: each call gets the desktop's
// per-frame resources in one record built afresh from borrowed pieces of its state.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "tovel/desktop/desktop_assets.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/message.h"
#include "tovel/desktop/save_context.h"
#include "tovel/desktop/view.h"
#include "tovel/input/pad.h"

namespace tovel::desktop {

// The frame's pad: held, newly pressed, released and repeat masks in the console pad's bits.
using PadState = PadFrame;

struct DesktopContext {
  PlayerNames names;
  Layers& layers;
  DesktopAssets& files;
  SaveContext& ctx;
  std::vector<MenuCode>& codes;
  std::array<Viewport, 3>& viewports;  // 0 the application's, which its open replaces
  std::int32_t frame_counter = 0;
  std::int32_t frame_rate_mode = 1;  // the frame divisor: 2 at 30 frames a second
};

inline constexpr std::uint8_t kCodeMenuPermission = 4;

// The system menu's permission after a frame's codes: the last code 4 whose byte is not
// 2 decides; none leaves `current` as it is.
std::uint8_t menu_permission_after(std::span<const MenuCode> codes, std::uint8_t current);

}  // namespace tovel::desktop
