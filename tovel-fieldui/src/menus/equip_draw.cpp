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

namespace tovel::fieldui {

namespace equip_paint {

constexpr std::size_t kNameLayer = 6, kIconLayer = 4, kCountLayer = 16;
constexpr std::size_t kPlain = 7, kHigher = 20, kLower = 23;
constexpr std::int32_t kNameCells = 16;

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
  std::int32_t k = 0;
  for (const PreviewSkill& s : preview.skills) {
    if (s.id < 0 || k >= 16) continue;
    const Bytes* skill_name =
        menus.tables && std::size_t(s.id) < menus.tables->skills.size() ? &menus.tables->skills[std::size_t(s.id)].name
                                                                       : nullptr;
    Bytes line;
    append_menu_text(line, skill_name ? std::span<const std::uint8_t>(*skill_name) : std::span<const std::uint8_t>{},
                     equip_paint::kNameCells);
    names.set_sprite(colours, std::size_t(std::clamp<std::int16_t>(s.mark, 0, 23)));
    names.pen.x = float(230 + 126 * (k / 8)), names.pen.y = float(48 + 17 * (k % 8));
    names.push_text(line);
    ++k;
  }
  // The added effects: the party slot's words now beside the preview's.
  std::optional<std::array<std::int16_t, 5>> now;
  for (std::size_t i = 0; i < frame.world.party_rows.size(); ++i)
    if (frame.world.party_rows[i] == m && frame.world.party[i]) now = frame.world.party[i]->effects;
  effect_cells_draw(state, 220, 196, now ? &*now : nullptr, &preview.effects);
  // The grid: the member's values now beside the totals with the piece, each total
  // coloured by whether it rises or falls.
  SprList& counts = c.layers.plain[equip_paint::kCountLayer];
  equip_paint::set_cells(counts.pen, 12, 16, 16);
  counts.pen.alpha = c.levels.window;
  const std::size_t r = battle::Param::save_offset(std::size_t(m));
  constexpr std::array<float, 4> kColumns = {98, 224, 314, 406};
  for (std::size_t i = 0; i < 16; ++i) {
    const std::int32_t now = save.i16_at(r + 72 + 2 * i);
    const std::int32_t then = preview.totals[i];
    const std::int32_t a = std::min(then, 990), b = std::min(now, 990);
    counts.set_sprite(colours, a > b ? equip_paint::kHigher : then < b ? equip_paint::kLower : equip_paint::kPlain);
    counts.pen.x = kColumns[i / 4], counts.pen.y = float(288 + 17 * (i % 4));
    counts.push_text(signed_digits_text(3, shown_tenth(then, state.personal.volume)));
  }
  draw_page_markers(state, frame);
}

}  // namespace tovel::fieldui
