// The two pages the Status page opens: the detail of one piece of equipment (its name and
// icon, the skills it teaches, its added effects and its values, with the cell under the
// cursor lit) and the member's item list with the member's name plate and slot mark.
#include <algorithm>

#include "tovel/desktop/message.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/menus/equip.h"
#include "tovel/fieldui/menus/item.h"
#include "tovel/fieldui/menus/personal.h"
#include "tovel/fieldui/menus/status.h"
#include "tovel/fieldui/panel.h"
#include "tovel/fieldui/state.h"
#include "tovel/fieldui/window.h"
#include "status_paint.h"

namespace tovel::fieldui {

void item_detail_draw(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  const PersonalData& personal = state.personal;
  const std::uint32_t value = c.item_words.selected_item;
  const std::int32_t category = std::int32_t(value >> 16);
  const EquipPiece piece = equip_detail_row(personal.menus.equipment, value).value_or(EquipPiece{});
  // 1.-2. The title bar and the dividers.
  SprList& title = status_paint::title_pen(state);
  status_paint::title_bar(title, 39, 58, 12);
  status_paint::vertical_divider(title, 214, 70, 120);
  status_paint::horizontal_divider(title, 46, 217, 28);
  status_paint::horizontal_divider(title, 228, 139, 15);
  // 3. The header and the piece's name.
  SprList& strips = status_paint::header_strip(state, 50, 72, 4);
  strips.set_sprite(state.font.colours, status_paint::kPlain);
  const ItemRecord* record =
      equip_detail_row(personal.menus.equipment, value) ? item_record_at(personal, category, std::int16_t(value & 0xFFFF))
                                                        : nullptr;
  status_paint::line(strips, 66, 90,
                     status_paint::sixteen(record ? std::span<const std::uint8_t>(record->name)
                                                  : std::span<const std::uint8_t>{}));
  // 4. The category's icon.
  SprList& icons = c.layers.plain[status_paint::kIconLayer];
  status_paint::cells(icons.pen, 14, 16, 0, 0x1200, 9);
  icons.set_sprite(state.font.colours, status_paint::kPlain);
  icons.pen.alpha = c.levels.window;
  icons.pen.x = 50, icons.pen.y = 88;
  icons.push_sprite(category < 16 ? std::uint8_t(personal.text_set.item_icons[std::size_t(category)]) : 0);
  // 5.-7. What the piece teaches, adds and gives.
  std::array<PreviewSkill, kSkillSlots> skills;
  for (std::size_t k = 0; k < piece.skills.size(); ++k) skills[k] = {piece.skills[k], kSkillKept};
  skill_cells_draw(state, 220, 72, skills);
  effect_cells_draw(state, 220, 153, &piece.effects, nullptr);
  param_block_draw(state, 40, 227, piece.params, piece.params);
  // 8. The highlight on the cell under the cursor.
  const MenuList& list = menu_list(c.lists, c.current);
  status_paint::cell_highlight(state, frame, status_paint::detail_cell_box({list.value_x, list.value_y}),
                               list.value_y + 10 * list.value_x);
}

void member_items_draw(FieldUiState& state, FieldUiFrame& frame) {
  item_menu_draw(state, frame);
  MenuController& c = state.ctrl;
  const auto card = party_card_at(frame, c.item_words.chosen_member);
  const desktop::PlayerNames names =
      frame.context ? desktop::PlayerNames::from_save(*frame.context) : desktop::PlayerNames{};
  // The plate sized for the member's name, and the slot's mark on it.
  const std::int32_t slot = card ? card->first : 0;
  SprList& plate = c.layers.panels[std::size_t(slot)];
  plate.pen.alpha = c.levels.window;
  plate.pen.x = 87, plate.pen.y = 28;
  draw_gauge(plate, card ? std::int32_t(desktop::text_len_with_names(card->second.name, names)) : 0, false);
  SprList& mark = c.layers.plain[kPanelMarkLayer];
  mark.set_sprite(state.font.colours, status_paint::kPlain);
  mark.pen.alpha = c.levels.window;
  mark.pen.x = 112, mark.pen.y = 33;
  mark.push_sprite(std::uint8_t(card ? card->first + 2 : 4));
}

}  // namespace tovel::fieldui
