// The close record and the fade layer the Moggle's and the breeder's menus share.
#include "field_menu.h"

#include "tovel/fieldui/state.h"

namespace tovel::fieldui::field_menu {

namespace {

constexpr std::uint32_t kDark = 0x80000000u;
constexpr std::int16_t kFadeFrames = 10;

// The layer the menu started; none for -1 or a number past the four.
template <typename Controller>
auto* fade_layer(Controller& c) {
  const std::int32_t layer = c.menu_words.fade;
  return layer < 0 || std::size_t(layer) >= c.fade.layers.size() ? nullptr : &c.fade.layers[std::size_t(layer)];
}

}  // namespace

MenuStep close_with(FieldUiState& state, FieldUiFrame& frame, std::uint8_t action, std::uint8_t argument) {
  std::array<std::uint8_t, MenuStep::kCloseBytes> bytes{};
  bytes[6] = action, bytes[7] = argument;
  MenuStep s = close_menu(state, frame, bytes);
  s.complete = s.payload[1];
  return s;
}

void fade_out(MenuController& c) { c.menu_words.fade = c.fade.fade_to(kFadeFrames, demo::without_alpha(kDark), kDark); }

void fade_back(MenuController& c) {
  if (demo::FadeLayer* l = fade_layer(c))
    *l = {.from = l->to, .to = demo::without_alpha(l->to), .flags = demo::FadeLayer::kActive, .counter = 0,
          .length = kFadeFrames};
}

bool fade_done(const MenuController& c) {
  const demo::FadeLayer* l = fade_layer(c);
  return !l || l->flags == 0 || l->counter >= l->length;
}

}  // namespace tovel::fieldui::field_menu
