#pragma once
// The desktop's wallpaper chooser: the unlocked wallpapers by title with the chosen one's
// two description lines; confirming another stores it in the save and tells the desktop,
// which loads the wallpaper's file and plays its animation behind the icons.
#include <cstdint>
#include <optional>
#include <vector>

#include "tovel/data/desktop_tables.h"
#include "tovel/desktop/content.h"
#include "tovel/desktop/desktop.h"
#include "tovel/desktop/mail.h"

namespace tovel::desktop {

inline constexpr std::size_t kWallpaperByte = 8758;

class AccessScreen {
 public:
  static constexpr std::int32_t kOpening = 0, kList = 1, kClosing = 3;

  std::optional<std::size_t> changed;  // the desktop takes it to load the wallpaper
  std::vector<WallEntry> entries;
  std::vector<std::size_t> list;
  std::optional<Sprite> list_sheet, frame_sheet;
  CursorSheet sheet;
  Viewport viewport;
  std::size_t current = 0;
  std::int32_t cursor = 0, top = 0;
  KeyRepeat repeat;
  std::int32_t state = kOpening;
  std::uint8_t busy = 0, change_state = 0, closing = 0;

  static AccessScreen make(const DesktopTables& tables, const DesktopAssets& files);
  static AccessScreen load(const DesktopAssets& files);

  void build_list(const SaveData& save);
  void open(std::array<Viewport, 3>& viewports, const SaveData& save);
  std::int32_t step(DesktopContext& context, const PadState& pad);
  void draw(DesktopContext& context);
  // The scroll thumb: y and length.
  std::pair<float, float> thumb() const;

 private:
  void step_list(DesktopContext& context, const PadState& pad);
  void step_change(DesktopContext& context);
  void end_change(DesktopContext& context);
};

}  // namespace tovel::desktop
