// The desktop's system menu in title mode behind the title's menu interface.
#include "tovel/demo/title_menu.h"

#include "tovel/demo/title_texts.h"
#include "tovel/desktop/clut_texture.h"
#include "tovel/desktop/dtmenu.h"
#include "tovel/desktop/save_context.h"

namespace tovel::demo {

// Wraps the desktop's menu screen for the title. Loading fetches two textures and then the screen,
// returning the first error it meets, and the constructor puts the screen in title mode. Each
// update hands the pad's buttons to the screen and turns the codes it emits into title requests;
// draw either paints the screen or only moves its animations on. All state sits in the one screen
// object that the menu owns.
DataResult<TitleSystemMenu> TitleSystemMenu::load(std::uint8_t volume, const Archive& archive) {
  auto frame = desktop::ClutTexture::window_frame(archive);
  if (!frame) return std::unexpected(frame.error());
  auto control = desktop::ClutTexture::load(archive, "xcontrol", "TEX_xcontrol", std::nullopt);
  if (!control) return std::unexpected(control.error());
  auto screen = desktop::DtMenuScreen::load(volume, std::move(*frame), std::move(*control));
  if (!screen) return std::unexpected(screen.error());
  return TitleSystemMenu(std::move(*screen));
}

TitleSystemMenu::TitleSystemMenu(desktop::DtMenuScreen screen)
    : screen_(std::make_unique<desktop::DtMenuScreen>(std::move(screen))) {
  screen_->title_mode = 1;
}

TitleSystemMenu::TitleSystemMenu(TitleSystemMenu&&) noexcept = default;
TitleSystemMenu& TitleSystemMenu::operator=(TitleSystemMenu&&) noexcept = default;
TitleSystemMenu::~TitleSystemMenu() = default;

void TitleSystemMenu::set_mode(std::int32_t mode) { screen_->requested = std::int16_t(mode); }

std::int16_t TitleSystemMenu::menu_state() const { return screen_->effective_page(); }

void TitleSystemMenu::update(TitleMenuInput& input) {
  // The list is local, so it starts empty at each update and no code is forwarded twice.
  std::vector<desktop::MenuCode> codes;
  desktop::DtMenuInput menu{{input.character_name, input.user_name}, input.context, codes};
  menu.pressed = input.pad.pressed;
  menu.repeat = input.pad.repeat;
  screen_->update(menu);
  for (const desktop::MenuCode& code : codes) {
    // The end code closes the list: codes after it are dropped. A sound code passes on only its
    // first value, and other codes go through whole.
    if (code.code == desktop::kCodeEnd) break;
    if (code.code == desktop::kCodeSound) input.requests.push_back(request::Se{code.a});
    else input.requests.push_back(request::Menu{code});
  }
}

void TitleSystemMenu::draw(desktop::Layers& layers, const TitleTexts& texts, const desktop::PlayerNames& names) {
  // A hidden menu still opens and closes its window, so its pages settle while nothing
  // of it shows.
  if (!display) return screen_->advance_animations();
  screen_->draw(layers, texts.font, names, 1);
}

}  // namespace tovel::demo
