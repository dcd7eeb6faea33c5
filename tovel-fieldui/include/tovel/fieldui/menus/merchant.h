#pragma once
// The menus a character opens when the player talks to it: menu 22 (the partner's own
// list: the greeting, the talk counter and, for a trading town character, the list on
// offer) and the service menus 24 to 26 (greet, then take over the field and open the
// chosen service; 24 hands the partner's flags on to the buy menu).
#include <cstdint>
#include <optional>

namespace tovel::fieldui {

struct FieldUiState;
struct FieldUiFrame;
struct MenuHandlers;
struct MenuStep;

// Whether the character number is a merchant's: 30 to 65, and on the later volumes also
// 120, 121 and 180 to 183.
bool is_merchant_number(std::uint8_t volume, std::int32_t character);

std::optional<MenuStep> merchant_update(FieldUiState& state, FieldUiFrame& frame);
// `parent_flags` is 1 for menu 24, 0 for 25 and 26.
std::optional<MenuStep> service_update(FieldUiState& state, FieldUiFrame& frame, std::uint8_t parent_flags);
// The service menus' answer step: cancel leaves, confirm opens the row's child.
std::optional<MenuStep> service_choose(FieldUiState& state, FieldUiFrame& frame, std::uint8_t parent_flags);
// The control step's return to a service menu (a step of tag 1 with the flag byte): the
// box closed, then `service_choose`.
std::optional<MenuStep> merchant_resume(FieldUiState& state, FieldUiFrame& frame, const MenuStep& step);
void install_merchant_menus(MenuHandlers& handlers);

}  // namespace tovel::fieldui
