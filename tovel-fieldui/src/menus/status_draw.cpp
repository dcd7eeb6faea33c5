// What the Status page and the party window draw: the member's panel, the summary of its
// record, the worn pieces, the skills and the parameter block; the party window's list of
// members to call with the candidate's panel and summary.
#include <algorithm>

#include "tovel/battle/param.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menu_texts.h"
#include "tovel/fieldui/menus/area_words.h"
#include "tovel/fieldui/menus/equip.h"
#include "tovel/fieldui/menus/item.h"
#include "tovel/fieldui/menus/personal.h"
#include "tovel/fieldui/menus/status.h"
#include "tovel/fieldui/panel.h"
#include "tovel/fieldui/state.h"
#include "tovel/fieldui/window.h"
#include "status_paint.h"

namespace tovel::fieldui {

namespace status_paint {

constexpr std::size_t kCallable = 8736, kFaceFlag = 26481;

void cells(SprPen& pen, std::int32_t w, std::int32_t h, std::int32_t u, std::int32_t v, std::int32_t page) {
  pen.width = float(w), pen.height = float(h);
  pen.cell_w = w, pen.cell_h = h, pen.cell_u = u, pen.cell_v = v, pen.page = page;
}

// A missing entry gives a reference to one shared empty text that lives as long as the program, so
// callers can use the result without checking the range.
const Bytes& text_at(const TextList& list, std::int32_t n) {
  static const Bytes kNone;
  return n >= 0 && std::size_t(n) < list.size() ? list[std::size_t(n)] : kNone;
}

Bytes sixteen(std::span<const std::uint8_t> text) {
  Bytes out;
  append_menu_text(out, text, kCells);
  return out;
}

void line(SprList& l, float x, float y, std::span<const std::uint8_t> text) {
  l.pen.x = x, l.pen.y = y;
  l.push_text(text);
}

std::span<const std::uint8_t> label_line(const TextList& labels, std::int32_t entry, std::int32_t n) {
  return menu_text_field(text_at(labels, entry), std::size_t(n));
}

// Sets the strip layer's pen for size, alpha and place, writes the header and returns the same
// list so that the caller can go on with it. The header's colour is still selected at that point,
// so a caller picks its own before drawing rows.
SprList& header_strip(FieldUiState& state, float x, float y, std::int32_t entry) {
  SprList& strips = state.ctrl.layers.plain[kStripLayer];
  cells(strips.pen, 128, 16, 0, 0, 1);
  strips.pen.alpha = state.ctrl.levels.window;
  strips.set_sprite(state.font.colours, kHeader);
  line(strips, x, y, sixteen(text_at(state.personal.status_labels, entry)));
  return strips;
}

SprList& title_pen(FieldUiState& state) {
  SprList& title = state.ctrl.layers.plain[kTitleLayer];
  cells(title.pen, 14, 16, 0, 0, 18);
  title.set_sprite(state.font.colours, kPlain);
  title.pen.alpha = state.ctrl.levels.window;
  return title;
}

void title_bar(SprList& title, float x, float y, std::int32_t middle) {
  static constexpr std::array<std::uint8_t, 5> kTop{2, 6, 29, 3, 255}, kMiddle{8, 1, 29, 9, 255},
      kBottom{4, 7, 29, 5, 255};
  title.pen.x = x, title.pen.y = y;
  draw_bar(title, 1, 0, kTop);
  draw_bar(title, 3, middle, kMiddle);
  draw_bar(title, 2, 0, kBottom);
}

namespace {

// Stretches one sprite to w by h. The size is put back afterwards, since the pen belongs to the
// layer and what is drawn next counts on it; the position is not restored.
void sized(SprList& title, std::uint8_t cell, float x, float y, float w, float h) {
  const float cw = title.pen.width, ch = title.pen.height;
  title.pen.x = x, title.pen.y = y, title.pen.width = w, title.pen.height = h;
  title.push_sprite(cell);
  title.pen.width = cw, title.pen.height = ch;
}

}  // namespace

// Two caps 16 high around one stretched middle piece, so the whole height is length + 32: top 32
// with length 200 runs from 32 to 264.
void vertical_divider(SprList& title, float x, float top, float length) {
  sized(title, 10, x, top, 14, 16);
  sized(title, 22, x, top + 16, 14, length);
  sized(title, 18, x, top + 16 + length, 14, 16);
}

// Counts in cells 14 wide: n for the stretched middle and one for each end. With x = 46 and n = 28
// it is 420 wide and ends at 466.
void horizontal_divider(SprList& title, float x, float y, std::int32_t n) {
  sized(title, 19, x, y, 14, 16);
  sized(title, 21, x + 14, y, float(14 * n), 16);
  sized(title, 20, x + 14 + float(14 * n), y, 14, 16);
}

// Places each cell of status_grid_move on the screen, one pixel above its text: row 11 gives y 287
// where the parameter rows start at 288, and worn row 0 gives 179 against 180. These numbers must
// move together with the positions that status_draw passes to its panels.
CellBox status_cell_box(GridCell cell) {
  const float c = cell.column, r = cell.row;
  if (cell.row >= 11) return cell.column < 2 ? CellBox{40 + 126 * c, 100 + 17 * r, 6} : CellBox{112 + 90 * c, 100 + 17 * r, 4};
  if (cell.column == 0) return {40, 179 + 17 * r, 10};
  return {95 + 126 * c, (cell.row <= 7 ? 47 : 77) + 17 * r, 7};
}

// The same mapping for detail_grid_move. Column 0 has one wide cell at the top, rows 3 to 5 are
// set 30 lower than rows 0 to 2 would lead to, and row 6 begins the lower block at y 244.
CellBox detail_cell_box(GridCell cell) {
  const float c = cell.column, r = cell.row;
  if (cell.row >= 6) return cell.column < 2 ? CellBox{40 + 126 * c, 142 + 17 * r, 6} : CellBox{112 + 90 * c, 142 + 17 * r, 4};
  if (cell.column == 0) return {40, 89, 10};
  return {95 + 126 * c, (cell.row <= 2 ? 89 : 119) + 17 * r, 7};
}

void cell_highlight(FieldUiState& state, const FieldUiFrame& frame, CellBox box, std::int32_t key) {
  MenuController& c = state.ctrl;
  c.glow.draw(c.layers.plain[kTitleLayer], state.font.colours, box.width, key, c.levels.window,
              CursorGlow::kTrail | CursorGlow::kBars, box.x, box.y, frame.cursor_mode);
}

// The digits of a value: 1 for 0, at most `most`.
std::int32_t digits_of(std::uint64_t v, std::int32_t most) {
  std::int32_t n = 1;
  while (v >= 10 && n < most) v /= 10, ++n;
  return n;
}

}  // namespace status_paint

// With a volume other than 0, negative values round down rather than towards zero: -15 gives -((9
// + 15) / 10) = -2, and -10 gives -1. With volume 0 the plain division cuts -15 to -1 and -5 to 0.
std::int32_t shown_tenth(std::int32_t v, std::int32_t volume) {
  if (volume == 0 || v >= 0) return v / 10;
  return -((9 - v) / 10);
}

// Either set may be null. Both together show a comparison, the current one alone a plain list, and
// the next one alone a list of gains. With neither, only the header is drawn.
void effect_cells_draw(FieldUiState& state, float x, float y, const std::array<std::int16_t, 5>* current,
                       const std::array<std::int16_t, 5>* next) {
  const auto colours = state.font.colours;
  SprList& strips = status_paint::header_strip(state, x + 10, y, 3);
  const TextList& names = state.personal.menus.effect_names;
  std::int32_t shown = 0;
  for (std::size_t k = 0; k < 5; ++k) {
    const bool now = current && (*current)[k] != 0, then = next && (*next)[k] != 0;
    std::size_t colour = status_paint::kPlain;
    if (current && next) {
      if (!now && !then) continue;
      colour = then ? (now ? status_paint::kPlain : status_paint::kGained) : status_paint::kLost;
    } else if (current) {
      if (!now) continue;
    } else if (next) {
      if (!then) continue;
      colour = status_paint::kGained;
    } else {
      continue;
    }
    strips.set_sprite(colours, colour);
    // Places go by shown, not by k, so absent effects leave no gap and the order agrees with
    // effect_help. Three fit in a column: the fourth one drawn has shown = 3 and sits at x + 136,
    // y + 18.
    status_paint::line(strips, x + 10 + float(126 * (shown / 3)), y + 18 + float(17 * (shown % 3)),
                       status_paint::sixteen(status_paint::text_at(names, std::int32_t(k))));
    ++shown;
  }
}

// Expects the title layer's pen to have its cell size already, since only colour, alpha and
// position are set here. The number of members is not checked either; status_draw does that before
// calling.
void draw_page_markers(FieldUiState& state, const FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  SprList& title = c.layers.plain[status_paint::kTitleLayer];
  title.set_sprite(state.font.colours, status_paint::kPlain);
  title.pen.alpha = c.levels.window;
  constexpr std::array<std::pair<std::int32_t, std::array<float, 2>>, 4> kMarkers = {
      {{4, {24, 200}}, {13, {24, 224}}, {6, {488, 200}}, {12, {488, 224}}}};
  for (const auto& [kind, at] : kMarkers) {
    title.pen.x = at[0], title.pen.y = at[1];
    draw_list_cursor(title, kind, std::uint32_t(frame.frame_counter), frame.cursor_mode);
  }
}

void member_summary_draw(FieldUiState& state, const FieldUiFrame& frame, std::int32_t member, bool bars, float x,
                         float y) {
  MenuController& c = state.ctrl;
  const SaveData* save = frame.context ? frame.context->save.get() : nullptr;
  if (!save) return;
  const auto colours = state.font.colours;
  const std::size_t r = battle::Param::save_offset(std::size_t(clamp_member(member)));
  // 1.
  SprList& counts = c.layers.plain[status_paint::kCountLayer];
  status_paint::cells(counts.pen, 12, 16, 0, 0, 16);
  counts.set_sprite(colours, status_paint::kPlain);
  counts.pen.alpha = c.levels.window;
  counts.pen.style = 1;
  // 2.-3. The title: the label and the member's class.
  SprList& strips = c.layers.plain[status_paint::kStripLayer];
  status_paint::cells(strips.pen, 128, 16, 0, 0, 1);
  strips.set_sprite(colours, status_paint::kPlain);
  strips.pen.alpha = c.levels.text;
  Bytes title = status_paint::sixteen(status_paint::text_at(state.personal.status_labels, 0));
  append_menu_text(title, status_paint::text_at(state.personal.status_classes, std::max<std::int32_t>(save->u16_at(r + 216), 0)), status_paint::kCells);
  // 4.
  if (bars) {
    SprList& frames = c.layers.plain[status_paint::kTitleLayer];
    status_paint::cells(frames.pen, 14, 16, 0, 0, 18);
    frames.pen.x = x, frames.pen.y = y;
    static constexpr std::array<std::uint8_t, 5> kFirst{2, 6, 11, 3, 255}, kMiddle{8, 1, 11, 9, 255},
        kLast{4, 7, 11, 5, 255};
    draw_bar(frames, 1, 0, kFirst);
    draw_bar(frames, 3, 3, kMiddle);
    draw_bar(frames, 2, 0, kLast);
  }
  // 5. The rows.
  const float x1 = x + 10, y1 = y + 8;
  status_paint::line(strips, x1, y1, title);
  const auto first = std::int32_t(save->i16_at(r + 14));
  const auto second = std::int32_t(save->i16_at(r + 16));
  const std::uint32_t gold = save->u32_at(r + 20);
  const auto number = [&](float py, std::int32_t n, std::uint64_t v, std::span<const std::uint8_t> unit) {
    counts.pen.x = x1 + 52, counts.pen.y = py;
    counts.push_text(digits_text(n, v, false));
    if (!unit.empty()) counts.push_text(unit);
  };
  // The digit count follows the value: in the second row 0 gives one digit, 57 two and 100 three.
  // Negative values are held at 0 first, as the cast to unsigned would turn them into huge
  // numbers.
  number(y1, first > 9 ? 2 : 1, std::uint64_t(std::max(first, 0)), {});
  number(y1 + 17, second >= 100 ? 3 : second > 9 ? 2 : 1, std::uint64_t(std::max(second, 0)),
         state.personal.fixed_units[0]);
  number(y1 + 34, status_paint::digits_of(gold, 127), gold, state.personal.fixed_units[1]);
}

// Takes y before x, unlike the other drawing helpers here. Colour, size and alpha are whatever the
// caller left on the strip layer, so param_block_draw sets them first.
void param_labels_draw(FieldUiState& state, float y, float x) {
  SprList& strips = state.ctrl.layers.plain[status_paint::kStripLayer];
  for (std::int32_t i = 0; i < 4; ++i)
    status_paint::line(strips, x - 1, y + float(17 * i), status_paint::label_line(state.personal.status_labels, 1, 2 + i));
}

// Lays 16 values out as four columns of four, filled downwards: value 6 is in column 1, row 2.
// Label entry 1 supplies the texts, with fields 0, 1 and 6 as headers and fields 2 to 5 as the row
// labels that both left columns share.
void param_block_draw(FieldUiState& state, float x, float y, std::span<const std::int16_t, 16> values,
                      std::span<const std::int16_t, 16> references) {
  MenuController& c = state.ctrl;
  const auto colours = state.font.colours;
  // The headers and the labels of the first two columns.
  SprList& strips = c.layers.plain[status_paint::kStripLayer];
  status_paint::cells(strips.pen, 128, 16, 0, 0, 1);
  strips.pen.alpha = c.levels.text;
  strips.set_sprite(colours, status_paint::kHeader);
  const TextList& labels = state.personal.status_labels;
  status_paint::line(strips, x + 10, y, status_paint::label_line(labels, 1, 0));
  status_paint::line(strips, x + 136, y, status_paint::label_line(labels, 1, 1));
  status_paint::line(strips, x + 266, y, status_paint::label_line(labels, 1, 6));
  strips.set_sprite(colours, status_paint::kPlain);
  strips.pen.alpha = c.levels.window;
  param_labels_draw(state, y + 18, x + 10);
  param_labels_draw(state, y + 18, x + 136);
  // The element icons of the last two columns.
  SprList& icons = c.layers.plain[status_paint::kIconLayer];
  status_paint::cells(icons.pen, 14, 16, 0, 0x1400, 9);
  icons.set_sprite(colours, status_paint::kPlain);
  icons.pen.alpha = c.levels.window;
  for (std::int32_t i = 0; i < 8; ++i) {
    // Icons 0 to 3 go down the third column and 4 to 7 down the fourth, in step with values 8 to
    // 15, which are drawn eight pixels further right.
    icons.pen.x = x + (i < 4 ? 266 : 358), icons.pen.y = y + 18 + float(17 * (i % 4));
    icons.push_sprite(std::uint8_t(i));
  }
  // The values as tenths, each against its reference with both held at most 990.
  SprList& counts = c.layers.plain[status_paint::kCountLayer];
  status_paint::cells(counts.pen, 12, 16, 0, 0, 16);
  counts.pen.alpha = c.levels.window;
  constexpr std::array<float, 4> kColumns = {58, 184, 274, 366};
  for (std::size_t i = 0; i < 16; ++i) {
    const std::int32_t v = values[i], reference = std::min<std::int32_t>(references[i], 990);
    // The cap decides only the colour, so 1000 against 995 compares as 990 with 990 and stays
    // plain; the printed number is taken from the uncapped value.
    const std::int32_t shown = std::min(v, 990);
    counts.set_sprite(colours, shown > reference   ? status_paint::kGained
                               : shown < reference ? status_paint::kLost
                                                   : status_paint::kPlain);
    counts.pen.x = x + kColumns[i / 4], counts.pen.y = y + 18 + float(17 * (i % 4));
    counts.push_text(signed_digits_text(3, shown_tenth(v, state.personal.volume)));
  }
}

// Empty entries are skipped without using a place, and the list stops at 16, two columns of eight.
// This numbering has to match the count in status_help, or the cursor would explain the wrong
// skill.
void skill_cells_draw(FieldUiState& state, float x, float y, std::span<const PreviewSkill> entries) {
  const auto colours = state.font.colours;
  SprList& strips = status_paint::header_strip(state, x + 10, y, 2);
  const auto& tables = state.personal.menus.tables;
  std::int32_t k = 0;
  for (const PreviewSkill& e : entries) {
    if (e.id < 0) continue;
    if (k >= 16) break;
    // An id outside the table still takes its place with an empty text, just as status_help counts
    // it, so the later skills keep their cells.
    const bool known = tables && std::size_t(e.id) < tables->skills.size();
    strips.set_sprite(colours, std::size_t(std::clamp<std::int16_t>(e.mark, 0, status_paint::kLost)));
    status_paint::line(strips, x + 10 + float(126 * (k / 8)), y + 18 + float(17 * (k % 8)),
                       status_paint::sixteen(known ? std::span<const std::uint8_t>(tables->skills[std::size_t(e.id)].name)
                                                   : std::span<const std::uint8_t>{}));
    ++k;
  }
}

void status_draw(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  const SaveData* save = frame.context ? frame.context->save.get() : nullptr;
  if (!save) return;
  const auto colours = state.font.colours;
  const PersonalData& personal = state.personal;
  const auto [slot, card] = status_member(state, frame);
  const std::int32_t p = clamp_member(card.member);
  const std::size_t r = battle::Param::save_offset(std::size_t(p));
  // 1.-2. The title bar and the dividers between the panels.
  SprList& title = status_paint::title_pen(state);
  status_paint::title_bar(title, 39, 16, 16);
  status_paint::vertical_divider(title, 214, 32, 200);
  status_paint::horizontal_divider(title, 46, 260, 28);
  status_paint::horizontal_divider(title, 46, 150, 10);
  status_paint::horizontal_divider(title, 228, 182, 15);
  // 3.-4. The panel and the summary.
  member_panel_draw(state, frame, 39, 0, c.levels.window, slot, card, kPlainTint, 0);
  member_summary_draw(state, frame, p, false, 40, 80);
  // 5. The worn pieces by name.
  SprList& strips = status_paint::header_strip(state, 50, 162, 4);
  strips.set_sprite(colours, status_paint::kPlain);
  const std::uint16_t job = save->u16_at(r + 216);
  const EquipBlock worn = worn_block(*save, p);
  // The order is that of the rows in column 0, and the categories are those status_update packs
  // for the detail page: the job for the weapon and 6 to 9 for the other pieces.
  const std::array<std::pair<std::int32_t, std::int16_t>, 5> pieces = {
      {{job, worn[kWeaponSlot]}, {6, worn[0]}, {7, worn[1]}, {8, worn[2]}, {9, worn[3]}}};
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const ItemRecord* record = item_record_at(personal, pieces[k].first, pieces[k].second);
    status_paint::line(strips, 66, float(180 + 17 * k), status_paint::sixteen(record ? std::span<const std::uint8_t>(record->name)
                                                         : std::span<const std::uint8_t>{}));
  }
  // 6. Their icons: the weapon's by job.
  SprList& icons = c.layers.plain[status_paint::kIconLayer];
  status_paint::cells(icons.pen, 14, 16, 0, 0x1200, 9);
  icons.set_sprite(colours, status_paint::kPlain);
  icons.pen.alpha = c.levels.window;
  static constexpr std::array<std::uint8_t, 6> kJobIcons{0, 3, 5, 6, 7, 1};
  // The table has six icons, so a job of 6 or more takes sprite 0 instead of reading past its end.
  const std::array<std::uint8_t, 5> sprites{job < 6 ? kJobIcons[job] : std::uint8_t(0), 9, 12, 11, 13};
  for (std::size_t k = 0; k < sprites.size(); ++k) {
    icons.pen.x = 50, icons.pen.y = float(178 + 17 * k);
    icons.push_sprite(sprites[k]);
  }
  // 7. The skills the member holds.
  std::array<PreviewSkill, kSkillSlots> skills;
  const SkillList held = skill_list(*save, p);
  // The cast makes ids from 0x8000 up negative, which is how skill_cells_draw knows an empty
  // entry. The mark is the same throughout, so the names share one colour.
  for (std::size_t k = 0; k < held.size(); ++k) skills[k] = {std::int16_t(held[k]), kSkillKept};
  skill_cells_draw(state, 220, 30, skills);
  // 8. The added effects the member carries now.
  effect_cells_draw(state, 220, 196, &card.effects, nullptr);
  // 9. The parameter block, every value its own reference.
  std::array<std::int16_t, 16> block;
  // Sixteen signed words, the first at offset 72 and the last at 102. Passing the block as its own
  // reference makes each comparison equal, so nothing is coloured as gained or lost.
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = save->i16_at(r + 72 + 2 * i);
  param_block_draw(state, 40, 270, block, block);
  // 10.-11. The pointer by the title and the hint beside it.
  SprList& pointer = status_paint::title_pen(state);
  pointer.pen.x = 256, pointer.pen.y = 16;
  draw_list_cursor(pointer, 2, std::uint32_t(frame.frame_counter), frame.cursor_mode);
  // strips still refers to the layer taken for the worn pieces, but the later panels have changed
  // its colour and alpha, so both are set again.
  strips.set_sprite(colours, status_paint::kPlain);
  strips.pen.alpha = c.levels.text;
  status_paint::line(strips, 270, 8, status_paint::label_line(personal.status_labels, 5, 0));
  // 12. The page-turn markers while there is another member to turn to.
  std::int32_t filled = 0;
  for (const auto& s : frame.world.party) filled += s ? 1 : 0;
  if (filled >= 2) draw_page_markers(state, frame);
  // 13. The highlight on the cell under the cursor.
  const MenuList& list = menu_list(c.lists, c.current);
  status_paint::cell_highlight(state, frame, status_paint::status_cell_box({list.value_x, list.value_y}),
                               list.value_y + 10 * list.value_x);
}

void party_window_draw(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  const SaveData* save = frame.context ? frame.context->save.get() : nullptr;
  if (!save) return;
  // 1.-2. The members that can be called, from the first visible row, at most R + 1.
  const MenuList& list = menu_list(c.lists, c.current);
  const std::int32_t first = list.first_row, rows = list.rows_shown;
  const std::uint32_t callable = save->u32_at(status_paint::kCallable);
  Bytes names;
  std::int32_t n = 0;
  for (std::int32_t m = 0; m <= 17; ++m) {
    // Members whose bit is clear and those already in the party rows are passed over before n is
    // raised, so rows are counted over the names that can be listed and not over member numbers.
    if (((callable >> m) & 1u) == 0 || std::ranges::find(frame.world.party_rows, m) != frame.world.party_rows.end())
      continue;
    const std::int32_t number = n++;
    if (number < first) continue;
    // Both ends are included: first_row 2 with rows_shown 5 lists numbers 2 to 7, six names.
    if (number - first > rows) break;
    append_menu_text(names, pc_name_text(frame, m), status_paint::kCells);
  }
  // The text is replaced on each draw, so with nobody to call the list becomes empty instead of
  // keeping old names.
  c.layers.texts[status_paint::kListText] = std::move(names);
  // 3. The candidate's face; the player's is row 18 until the face flag is set.
  const std::int32_t candidate = clamp_member(c.status_words.candidate);
  c.status_words.candidate_face = candidate == 0 && save->u8_at(status_paint::kFaceFlag) == 0 ? 18 : candidate;
  // 4.-5. The panel shows the candidate at full HP and SP.
  const std::size_t r = battle::Param::save_offset(std::size_t(candidate));
  // The card is built from the candidate's record in the save, not taken from a party slot. One
  // word is read for both the current and the highest HP, and another for SP, so the two always
  // agree.
  CharaView card;
  card.name = pc_name_text(frame, candidate);
  card.member = std::int16_t(candidate);
  card.hp = card.max_hp = save->u16_at(r + 36);
  card.sp = card.max_sp = save->u16_at(r + 38);
  SprList& counts = c.layers.plain[status_paint::kCountLayer];
  counts.set_sprite(state.font.colours, status_paint::kFull);
  member_panel_draw(state, frame, 220, 96, c.levels.window, kCandidateSlot, card, kPlainTint, 0);
  // 6.-7.
  member_summary_draw(state, frame, candidate, true, 220, 192);
}

}  // namespace tovel::fieldui
