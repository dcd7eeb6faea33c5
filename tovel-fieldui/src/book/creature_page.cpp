// Book 7, the small creatures: the menu of its two lists, the creatures found with their
// counts, and the foods given to them with their total.
#include <fmt/format.h>

#include <algorithm>

#include "book_save.h"
#include "counter.h"
#include "tovel/data/book_tables.h"
#include "tovel/data/sjis.h"
#include "tovel/fieldui/book/pages.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui::book {

namespace {

// Nine signed 16-bit counts stand here, two bytes each, so the last one is read at 29812 + 2 * 8 =
// 29828.
constexpr std::size_t kCreatureCounts = 29812;
constexpr std::int32_t kCreatures = 9, kFoods = 16;
// The creatures' names follow the characters' and traders' in the name rows; the foods'
// are key items from row 22 on.
constexpr std::size_t kFirstCreatureName = 145;
constexpr std::int32_t kFoodCategory = 15, kFirstFoodRow = 22;

// The caller passes 0 to 8, which reads name rows 145 to 153. A name table that ends earlier gives
// an empty name instead of a read past its end.
Bytes creature_name(const FieldUiState& state, std::int32_t i) {
  const std::size_t row = kFirstCreatureName + std::size_t(i);
  const auto& names = state.personal.character_names;
  return row < names.size() ? names[row] : Bytes{};
}

Bytes food_name(const FieldUiState& state, std::int32_t k) {
  return item_word_name(state, kFoodCategory, kFirstFoodRow + k);
}

float pointer_x(const BookCtx& ctx) { return ctx.later ? 71.0f : 61.0f; }

// The help of the lists: the caller's message with its lines, back to the menu.
void back_help(OpenBook& open, FieldUiState& state, const FieldUiFrame& frame, HelpLines lines) {
  show_book_help_text(state, frame, open.ctx, HelpForm::Own, std::move(lines), 0, &open.ctx.book->help82);
}

// Row r serves at once as the cell number, the row compared with the selection and the index into
// the table of titles and help messages, so the three must stay in the same order.
void creature_menu(OpenBook& open, FieldUiState& state, FieldUiFrame& frame, DrawList& items, const PageGeometry& g) {
  BookContent& c = *open.content;
  const Book& t = *open.ctx.book;
  const std::array<std::pair<std::string_view, const BookMsg*>, 2> rows{{{t.tufo_list, &t.help80},
                                                                         {t.tufo_food_list, &t.help81}}};
  for (std::int32_t r = 0; r < 2; ++r) {
    const std::int32_t y = g.y + 50 + 20 * r;
    put_cell(open, state, items, std::size_t(r), g.cx, y, kPlainColour, sjis::encode(rows[std::size_t(r)].first), 0);
    if (c.selected_row != r) continue;
    // The highlight is drawn after the page in the same frame and takes its place from here, so
    // the selected row has to store its position on each draw.
    c.selected_position = {g.cx, y};
    draw_page_pointer(c, frame, pointer_x(open.ctx), 394.0f, 3);
    const BookMsg& msg = *rows[std::size_t(r)].second;
    // A message line the tables leave out stays absent and is not turned into an empty text.
    const auto line = [&](std::size_t k) { return msg.str[k] ? std::optional(sjis::encode(*msg.str[k])) : std::nullopt; };
    show_book_help_text(state, frame, open.ctx, HelpForm::Own, {line(1), sjis::encode(t.char_msg2), line(3)}, 0, &msg);
  }
}

// Names use cells 0 to 8, counts cells 10 to 18 and the headings cells 20 to 22. No row can be
// selected in this list: it stores no selected position, and the highlight is left out for page
// mode 1.
void creature_list(OpenBook& open, FieldUiState& state, FieldUiFrame& frame, DrawList& items, const PageGeometry& g) {
  BookContent& c = *open.content;
  const Book& t = *open.ctx.book;
  const SaveData& save = book_save(frame);
  put_cell(open, state, items, 20, g.cx, g.y + 50, kPlainColour, sjis::encode(t.tufo_list), 0);
  put_cell(open, state, items, 21, g.cx, g.y + 70, kPlainColour, sjis::encode(t.tufo_name), 0);
  put_cell(open, state, items, 22, g.x0 + 154, g.y + 70, kPlainColour, sjis::encode(t.tufo_cnt), 0);
  std::array<std::int16_t, kCreatures> counts{};
  for (std::size_t i = 0; i < counts.size(); ++i) counts[i] = save.i16_at(kCreatureCounts + 2 * i);
  // Any count other than 0 passes for found, the same test that picks between the real and the
  // hidden name below.
  const bool all_found = std::all_of(counts.begin(), counts.end(), [](std::int16_t n) { return n != 0; });
  // This has to come before the two colour choices, which read the flag. Outside the later volumes
  // the flag is left as it was.
  if (open.ctx.later) c.counter_stopped = all_found ? 1 : 0;
  // A full list changes colour by volume: in volume 1 the names stay plain, in volume 2 only the
  // names take the stopped colour, and from volume 3 on the counts take it too.
  const bool names_plain = open.ctx.volume == 1 || c.counter_stopped == 0;
  const bool values_plain = open.ctx.volume < 3 || c.counter_stopped == 0;
  const Bytes hidden = sjis::encode(t.hidden_name);
  for (std::int32_t i = 0; i < kCreatures; ++i) {
    const std::int16_t n = counts[std::size_t(i)];
    const std::int32_t y = g.y + 90 + 20 * i;
    // A count of 0 wins over both plain and stopped, so a creature not found keeps the unknown
    // colour.
    const auto colour = [&](bool plain) { return n == 0 ? kUnknownColour : plain ? kPlainColour : kStoppedColour; };
    put_cell(open, state, items, std::size_t(i), g.cx, y, colour(names_plain), n == 0 ? hidden : creature_name(state, i),
             0);
    put_cell(open, state, items, std::size_t(10 + i), g.x0 + 210, y, colour(values_plain), ascii(fmt::format("{:>5}", n)),
             1);
  }
  // The slot is written on every draw, since the shown values are cleared before the page is
  // drawn.
  c.shown[0] = all_found ? kNoFurtherLevel : 0;

  // The back help would take the own box from a reward's news before it is answered, and
  // the book could then never go on; it waits while a book message shows.
  const auto back = [&] {
    if (c.message_showing != 0) return;
    back_help(open, state, frame, {sjis::encode(t.back_msg), std::nullopt, std::nullopt});
    draw_page_pointer(c, frame, pointer_x(open.ctx), 372.0f, 0);
  };
  // Up to volume 2 the back help is offered even with a full list. Later it needs a book that is
  // not closing, and a full list gets the stop help instead, once the page has stopped moving.
  if (open.ctx.volume <= 2) {
    back();
  } else if (c.closing == 0) {
    if (c.counter_stopped == 0) back();
    else if (c.page_motion == 0) show_stop_help(open, state, frame);
  }
}

// Names fill the first list_rows cells and counts the next list_rows; with 7 rows that is 0 to 6
// and 7 to 13. The total's cells are fixed at 33 and 34, so more than 16 rows would run into them.
void food_list(OpenBook& open, FieldUiState& state, FieldUiFrame& frame, DrawList& items, const PageGeometry& g) {
  BookContent& c = *open.content;
  const Book& t = *open.ctx.book;
  const std::vector<std::int16_t> counts = save_word_list(book_save(frame), {0, kFoods});
  // The sum is kept in 32 bits because sixteen 16-bit counts can pass the range of one: two foods
  // at 20000 already make 40000.
  std::int32_t total = 0;
  for (std::int16_t n : counts) total += n;
  const Bytes hidden = sjis::encode(t.hidden_name);
  const Bytes unit = sjis::encode(t.tufo_num);
  for (std::int32_t i = 0; i < c.list_rows; ++i) {
    const std::int32_t e = c.first_visible + i;
    const std::int32_t y = g.y + 90 + 20 * i;
    // Selected row 0 is the total above the list; any other value means the cursor is in the list,
    // where the selected entry names the food. With first_visible 3, entry 5 is drawn at i = 2, on
    // y = g.y + 130.
    if (c.selected_row != 0 && e == c.selected_entry) {
      c.selected_position = {g.cx, y};
      // The help further down names this entry. It changes only when the selected entry is among
      // the visible rows.
      c.row_shown = e;
    }
    // Only the sixteen foods have counts; a row past them reads as never given.
    const std::int16_t n = e >= 0 && e < kFoods ? counts[std::size_t(e)] : std::int16_t(0);
    const std::size_t colour = n == 0 ? kUnknownColour : kPlainColour;
    put_cell(open, state, items, std::size_t(i), g.cx, y, colour, n == 0 ? hidden : food_name(state, e), 0);
    put_cell(open, state, items, std::size_t(c.list_rows + i), g.x0 + 182, y, colour,
             joined({ascii(fmt::format("{:>5}", n)), unit}), 1);
  }
  // The call sets or clears the stopped flag for this total, so it must run before the colour and
  // the help are chosen.
  cap_counter(c, open.ctx, 0, total);
  const std::size_t colour = c.counter_stopped != 0 ? kStoppedColour : kPlainColour;
  put_cell(open, state, items, 33, g.cx, g.y + 50, colour, sjis::encode(t.tufo_food_total), 0);
  put_cell(open, state, items, 34, g.x0 + 174, g.y + 50, colour, ascii(fmt::format("{:>6}", total)), 1);

  const Bytes back_line = sjis::encode(t.back_msg);
  if (c.selected_row == 0) {
    c.selected_position = {g.cx, g.y + 50};
    // No help or pointer appears until the checks are done, on the total's row and on a food's row
    // alike.
    if (c.checks_done != 0) {
      if (c.counter_stopped != 0) {
        // While the page still moves, a stopped total shows neither the stop help nor the pointer.
        if (c.page_motion == 0) show_stop_help(open, state, frame);
      } else {
        draw_page_pointer(c, frame, pointer_x(open.ctx), 396.0f, 0);
        if (c.message_showing == 0)
          back_help(open, state, frame,
                    {joined({ascii(fmt::format("{}", total)), unit, sjis::encode(t.cnt2), sjis::encode(t.tufo_food_total2)}),
                     back_line, std::nullopt});
      }
    }
  } else if (c.checks_done != 0) {
    draw_page_pointer(c, frame, pointer_x(open.ctx), 396.0f, 0);
    if (c.message_showing == 0)
      back_help(open, state, frame, {joined({food_name(state, c.row_shown), sjis::encode(t.tufo_food)}), back_line,
                                     std::nullopt});
  }
  // This looks at all sixteen foods and not just the visible ones, so scrolling does not change
  // the result.
  c.shown[1] = std::all_of(counts.begin(), counts.end(), [](std::int16_t n) { return n != 0; }) ? kNoFurtherLevel : 0;
  draw_rule(c.frame, g.x0 + 34, g.y + 70, 11 * 14);
}

}  // namespace

void draw_creature_page(OpenBook& open, FieldUiState& state, FieldUiFrame& frame, DrawList& items) {
  const PageGeometry g = page_geometry(state, open.book);
  switch (open.content->page_mode) {
    case 0: creature_menu(open, state, frame, items, g); break;
    case 1: creature_list(open, state, frame, items, g); break;
    default: food_list(open, state, frame, items, g); break;
  }
}

}  // namespace tovel::fieldui::book
