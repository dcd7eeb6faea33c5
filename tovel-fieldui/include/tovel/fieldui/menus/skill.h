#pragma once
// The skill menu (id 4): the player's skills page by page, the help of the skill under
// the cursor, and the choice of one for the target menu (id 65). Its draw also draws the
// skill pages of the orders menu (72) and of the skill lesson (81).
#include <cstdint>
#include <optional>

#include "tovel/fieldui/events.h"
#include "tovel/fieldui/items.h"

namespace tovel::fieldui {

struct FieldUiState;
struct FieldUiFrame;
struct MenuHandlers;
struct CharaView;

// Byte 25888: on the later volumes the bracelet's page shows and drains are barred.
inline constexpr std::size_t kBraceletByte = 25888;

// The page's skills of member 0, -1 (0xFFFF) in the empty slots; the list's item count
// (at least 1) and its first row and cursor kept inside it.
SkillList skill_page_list(FieldUiState& state, const FieldUiFrame& frame);
// Whose skills are drawn: the list's subject, or the previous one, each falling back on
// the other; none when both are absent.
std::optional<CharaView> skill_list_user(const FieldUiState& state, const FieldUiFrame& frame);

// The skill in the row's slot: a negative row reads slot 0, a row past 19 none, an empty
// slot none.
std::optional<std::uint16_t> skill_at_row(const SkillList& skills, std::int32_t row);

std::optional<MenuStep> skill_update(FieldUiState& state, FieldUiFrame& frame);
void skill_draw(FieldUiState& state, FieldUiFrame& frame);
// The current list's window, title, scroll bar and cursor.
void skill_list_draw(FieldUiState& state, FieldUiFrame& frame);

void install_skill_menu(MenuHandlers& handlers);

}  // namespace tovel::fieldui
