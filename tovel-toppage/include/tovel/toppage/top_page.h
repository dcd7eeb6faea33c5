#pragma once
// The top page: the animated page from which the player logs in to the game world, with
// its message board, the desktop's system menu and a message window for event scripts.
// Its scene updates it once a frame, drains its requests (codes 14 to 21 and the system
// menu's own) and leaves when it asks for a mode change; after that the page shows its
// last picture and runs nothing.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tovel/demo/screen_fade.h"
#include "tovel/desktop/dtmenu.h"
#include "tovel/toppage/assets.h"
#include "tovel/toppage/control.h"

namespace tovel::toppage {

class TopPageScreen {
 public:
  TopPageControl control;
  TopPageAssets assets;
  desktop::DtMenuScreen menu;
  std::vector<MenuCode> requests;
  std::optional<gs::GsFrame> background, final_frame;
  desktop::SaveContext save;
  demo::ScreenFade fade;
  PageRepeat repeat;
  desktop::View view;
  std::uint32_t frame_count = 0;
  std::uint8_t open_allowed = 1;
  std::uint8_t phase = 0;  // 0 before the first frame, 1 running, 2 leaving

  // Loads the assets (their errors pass through unchanged), the control picture and the
  // window frame (either may be missing) and the volume's system menu.
  static DataResult<TopPageScreen> create(const DiscSource& source, ArchiveRef archive, desktop::SaveContext save);
  // The page over loaded assets and a built menu.
  static TopPageScreen make(TopPageAssets assets, desktop::DtMenuScreen menu, desktop::SaveContext save);

  gs::GsFrame update(const PadState& pad);
  // An event message in the system menu's window.
  void open_message(std::uint8_t kind, std::uint32_t flags, desktop::OptText text,
                    std::span<const desktop::TextBytes> lines);
  // Steps the window with the pad; its answer (0 while waiting), its codes into requests.
  std::uint32_t message_check(const PadState& pad);
  // The window's and the menu's codes as the page's requests, up to a code 255.
  void push_codes(std::span<const MenuCode> codes);
  std::string status() const;

 private:
  TopPageScreen(TopPageControl control, TopPageAssets assets, desktop::DtMenuScreen menu, desktop::SaveContext save)
      : control(std::move(control)), assets(std::move(assets)), menu(std::move(menu)), save(std::move(save)) {}
};

}  // namespace tovel::toppage
