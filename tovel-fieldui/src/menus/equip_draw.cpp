// The equipment menu's page: the page's label, the pieces the member may wear with their
// icons and names, the preview's skills (kept, gained and lost in their colours) and the
// parameter grid of the member now against the member with the piece, and the page-turn
// markers at both sides.
#include <algorithm>

#include "tovel/battle/param.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menu_texts.h"
#include "tovel/fieldui/menus/equip.h"
#include "tovel/fieldui/menus/item.h"
#include "tovel/fieldui/menus/personal.h"
#include "tovel/fieldui/menus/status.h"
#include "tovel/fieldui/state.h"
#include "tovel/fieldui/window.h"
#include "status_paint.h"

namespace tovel::fieldui {

namespace equip_paint {

constexpr std::size_t kNameLayer = 6, kIconLayer = 4;
constexpr std::size_t kPlain = 7;
constexpr std::int32_t kNameCells = 16;
// The rows' highlight: from the icon's left to past the name, the page line one row up.
constexpr std::int32_t kListCells = 12, kFirstRowY = 104;

void set_cells(SprPen& pen, std::int32_t w, std::int32_t h, std::int32_t page) {
  pen.width = float(w), pen.height = float(h);
  pen.cell_w = w, pen.cell_h = h, pen.page = page;
}

}  // namespace equip_paint

void equip_draw(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  if (!frame.context || !frame.context->save) return;
  const SaveData& save = *frame.context->save;
  MenuList& list = menu_list(c.lists, c.current);
  const auto colours = state.font.colours;
  const PersonalMenus& menus = state.personal.menus;
  const std::int32_t m = clamp_member(c.status_words.member);
  const std::int32_t page = list.cursor_column;
  const std::int32_t category = equip_page_category(member_job(save, m), page);
  // The page's label is the window's title.
  list.title = std::size_t(page) < menus.equip_change.size() ? menus.equip_change[std::size_t(page)] : Bytes{};
  // The rows from the first visible one.
  const std::vector<std::int32_t> pieces = equip_page_list(save, menus.equipment, m, page);
  SprList& icons = c.layers.plain[equip_paint::kIconLayer];
  SprList& names = c.layers.plain[equip_paint::kNameLayer];
  equip_paint::set_cells(icons.pen, 14, 16, 16);
  equip_paint::set_cells(names.pen, 128, 16, 1);
  for (SprList* l : {&icons, &names}) {
    l->set_sprite(colours, equip_paint::kPlain);
    l->pen.alpha = c.levels.text;
  }
  const std::int32_t first = std::max<std::int16_t>(list.first_row, 0);
  const std::int32_t shown = std::max<std::int16_t>(list.rows_shown, 1);
  for (std::int32_t i = 0; i < shown && std::size_t(first + i) < pieces.size(); ++i) {
    const std::int32_t v = pieces[std::size_t(first + i)];
    icons.pen.x = 50, icons.pen.y = float(104 + 19 * i);
    icons.push_sprite(std::uint8_t(state.personal.text_set.item_icons[std::size_t(category)]));
    const ItemRecord* record = item_record_at(state.personal, category, v & 0xFFFF);
    Bytes name;
    append_menu_text(name, record ? std::span<const std::uint8_t>(record->name) : std::span<const std::uint8_t>{},
                     equip_paint::kNameCells);
    names.pen.x = 66, names.pen.y = float(106 + 19 * i);
    names.push_text(name);
  }
  // The preview of the piece under the cursor, or of the worn one.
  const EquipBlock worn = worn_block(save, m);
  const std::int16_t worn_index =
      category >= kHeadCategory ? worn[std::size_t(category - kHeadCategory)] : worn[kWeaponSlot];
  const std::int16_t piece = list.cursor_row >= 0 && std::size_t(list.cursor_row) < pieces.size()
                                 ? std::int16_t(pieces[std::size_t(list.cursor_row)] & 0xFFFF)
                                 : worn_index;
  const EquipPreview preview = equip_preview(save, menus.equipment, m, category, piece);
  skill_cells_draw(state, 220, 30, preview.skills);
  // The added effects: the party slot's words now beside the preview's.
  std::optional<std::array<std::int16_t, 5>> now;
  for (std::size_t i = 0; i < frame.world.party_rows.size(); ++i)
    if (frame.world.party_rows[i] == m && frame.world.party[i]) now = frame.world.party[i]->effects;
  effect_cells_draw(state, 220, 196, now ? &*now : nullptr, &preview.effects);
  // The grid: the totals with the piece against the member's values now.
  const std::size_t r = battle::Param::save_offset(std::size_t(m));
  std::array<std::int16_t, 16> current;
  for (std::size_t i = 0; i < current.size(); ++i) current[i] = save.i16_at(r + 72 + 2 * i);
  param_block_draw(state, 40, 270, preview.totals, current);
  // The highlight: the page line, the cursor's row, or the value cell.
  if (c.status_words.mode == 0 || c.status_words.mode == 1) {
    const std::int32_t row = c.status_words.mode == 1 ? std::max(list.cursor_row - first, 0) : -1;
    status_paint::cell_highlight(state, frame, {39, float(equip_paint::kFirstRowY + 19 * row), equip_paint::kListCells},
                                 c.status_words.mode == 1 ? 256 * page + list.cursor_row : 2000 + page);
  } else {
    status_paint::cell_highlight(state, frame, status_paint::status_cell_box({list.value_x, list.value_y}),
                                 1000 + list.value_y + 10 * list.value_x);
  }
  // The scroll bar when the list runs past the rows shown.
  if (list.item_count > list.rows_shown) {
    SprList& bar = status_paint::title_pen(state);
    bar.pen.x = 39, bar.pen.y = equip_paint::kFirstRowY - 16;
    draw_scroll_bar(bar, equip_paint::kListCells + 1, shown, first, list.item_count);
  }
  draw_page_markers(state, frame);
}

}  // namespace tovel::fieldui
