// The counter pages of the record books (areas and play time; magic circles; boxes,
// breakable objects and idols; fountains and the like) and the page dispatch of every book.
#include <fmt/format.h>

#include "book_save.h"
#include "counter.h"
#include "tovel/data/book_tables.h"
#include "tovel/data/sjis.h"
#include "tovel/fieldui/book/pages.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/state.h"
#include "tovel/fieldui/tables.h"

namespace tovel::fieldui::book {

namespace {

// Book 0: the areas visited and the play time, their values ending at one right edge.
void areas_and_time(OpenBook& open, FieldUiState& state, FieldUiFrame& frame, DrawList& items) {
  const Book& t = *open.ctx.book;
  const SaveData& save = book_save(frame);
  const PageGeometry g = page_geometry(state, open.book);
  const Bytes area = sjis::encode(t.area_msg);
  // Both rows place their values from the width of the areas label, so a longer label moves the
  // two together.
  const auto w = std::int32_t(text_width_with_names(frame, area));

  const std::int32_t areas = save.i16_at(26722);
  // The help is put together as cnt1, the number, cnt0 and cnt2, in that order.
  Bytes help = sjis::encode(t.cnt1);
  const Bytes digits = ascii(fmt::format("{}", areas));
  help.insert(help.end(), digits.begin(), digits.end());
  for (std::string_view s : {t.cnt0, t.cnt2}) {
    const Bytes b = sjis::encode(s);
    help.insert(help.end(), b.begin(), b.end());
  }
  draw_counter(open, state, frame, items,
               {.row = 0, .label_cell = 1, .value_cell = 2, .label = area,
                .value_text = ascii(fmt::format("{:>5}", areas)), .x = g.cx, .y = g.y + 50,
                .value_x = g.cx + w + 14, .value = areas, .limit_value = areas, .help = &t.help10, .help_line = 3,
                .help_text = std::move(help)});

  // The play time in frames at 60 a second, its seconds cut; the limit reads it as hmmss.
  const std::uint32_t frames = save.u32_at(33792);
  // One hour is 60 * 60 * 60 = 216000 frames, and s60 is the whole seconds left within the hour.
  // 1000000 frames give 4 hours and 2266 seconds, which is 4:37:46.
  const std::uint32_t hours = frames / 216000, s60 = frames / 60 % 3600;
  const std::uint32_t minutes = s60 / 60, seconds = s60 % 60;
  // 4:37:46 becomes 43746. The code still rises with the time but jumps from 5959 to 10000 at the
  // full hour, so it may be compared with other hmmss values but not subtracted. Even the largest
  // 32-bit frame count stays below 200 million here and fits the signed type.
  const auto coded = std::int32_t(hours * 10000 + minutes * 100 + seconds);
  Bytes time_help = sjis::encode(t.cnt3);
  const Bytes said = ascii(fmt::format("{}:{:02}:{:02}.", hours, minutes, seconds));
  time_help.insert(time_help.end(), said.begin(), said.end());
  // The time text is nine characters long against the five of the areas, so it starts 32 further
  // left than the row above.
  draw_counter(open, state, frame, items,
               {.row = 1, .label_cell = 3, .value_cell = 4, .label = sjis::encode(t.time_msg),
                .value_text = ascii(fmt::format("{:>3}:{:02}:{:02}", hours, minutes, seconds)), .x = g.cx,
                .y = g.y + 70, .value_x = g.cx + w - 18, .value = coded, .limit_value = coded, .help = &t.help11,
                .help_line = 2, .help_text = std::move(time_help)});
}

// One counter row: its label, its distance below the window's y, the byte offset of its 16-bit
// count in the save and the pieces of its help. The texts and the message are borrowed, so a spec
// must not outlive the book's table.
struct RowSpec {
  std::string_view label;
  std::int32_t dy;
  std::size_t offset;
  const BookMsg* msg;
  std::string_view help_a, help_b;
};

// The index r ties everything together: it picks the spec, the count read from that spec's offset
// and the row number handed on, which is the 0 to 2 that counter_page moves selected_row over.
// Reordering the specs therefore reorders the pad's rows too.
void three_counters(OpenBook& open, FieldUiState& state, FieldUiFrame& frame, DrawList& items,
                    const std::array<RowSpec, 3>& rows, std::int32_t value_x) {
  const PageGeometry g = page_geometry(state, open.book);
  const std::array<std::int16_t, 3> values =
      save_words(book_save(frame), {rows[0].offset, rows[1].offset, rows[2].offset});
  for (std::size_t r = 0; r < 3; ++r) {
    const RowSpec& s = rows[r];
    draw_counter_row(open, state, frame, items, std::int32_t(r),
                     {.name = sjis::encode(s.label), .msg = s.msg, .help_a = sjis::encode(s.help_a),
                      .help_b = sjis::encode(s.help_b), .value = values[r], .x = g.cx, .y = g.y + s.dy,
                      .value_x = value_x});
  }
}

void magic_circles(OpenBook& open, FieldUiState& state, FieldUiFrame& frame, DrawList& items) {
  const Book& t = *open.ctx.book;
  // The third label is measured because its width sets the value column for all three rows. A
  // width of 140 puts the values at x0 + 196, which is 28 past the end of that label, since labels
  // start at x0 + 28.
  const auto m = std::int32_t(text_width_with_names(frame, sjis::encode(t.magic_circle_all_open_msg2)));
  three_counters(open, state, frame, items,
                 {{{t.magic_circle_msg, 50, 26724, &t.help20, t.cnt1, t.cnt2},
                   {t.magic_circle_all_open_msg, 70, 26726, &t.help21, t.cnt1, t.cnt2},
                   {t.magic_circle_all_open_msg2, 90, 26728, &t.help22, t.cnt1, t.cnt2}}},
                 page_geometry(state, open.book).x0 + 56 + m);
}

// The three counts do not lie side by side in the save, which is why each row names its own
// offset. The value column is fixed and does not follow the label widths.
void boxes(OpenBook& open, FieldUiState& state, FieldUiFrame& frame, DrawList& items) {
  const Book& t = *open.ctx.book;
  three_counters(open, state, frame, items,
                 {{{t.box_open, 50, 29760, &t.help60, t.cnt1, t.cnt2},
                   {t.break_cnt, 70, 29762, &t.help61, t.cnt1, t.cnt2},
                   {t.idol_cnt, 90, 29806, &t.help62, t.cnt1, t.cnt2}}},
                 page_geometry(state, open.book).x0 + 278);
}

// Book 6 heads its rows with the fountains' line and keeps its third row one row lower.
void fountains(OpenBook& open, FieldUiState& state, FieldUiFrame& frame, DrawList& items) {
  const Book& t = *open.ctx.book;
  const PageGeometry g = page_geometry(state, open.book);
  // The heading is a plain cell and not a counter, so the pad's row 0 is the line at y + 70 below
  // it.
  set_cell(*open.content, state, 7, g.cx, g.y + 50, 7);
  open.cell_text(items, 7, sjis::encode(t.fountain), 0);
  three_counters(open, state, frame, items,
                 {{{t.mush, 70, 29808, &t.help70, t.encount_msg, t.encount_msg2},
                   {t.granpa, 90, 29810, &t.help71, t.encount_msg, t.encount_msg2},
                   {t.symbl, 130, 29764, &t.help72, t.cnt1, t.cnt2}}},
                 g.x0 + 210);
}

// The index is not checked here; draw_book_page turns away numbers from kBooks up before calling.
// Book 0 carries title1, so the titles count one ahead of the books.
std::string_view title_of(const Book& t, std::uint32_t b) {
  const std::array<std::string_view, kBooks> titles{t.title1, t.title2, t.title3, t.title4,
                                                    t.title5, t.title6, t.title7, t.title8};
  return titles[b];
}

}  // namespace

// The title is placed first for every valid book, then the page's own drawing follows. A number
// out of range draws nothing, not even a title.
void draw_book_page(OpenBook& open, FieldUiState& state, FieldUiFrame& frame, DrawList& items) {
  const std::uint32_t b = open.content->book;
  if (b >= kBooks) return;
  draw_book_title(open, state, sjis::encode(title_of(*open.ctx.book, b)), items);
  switch (b) {
    case 0: areas_and_time(open, state, frame, items); break;
    case 1: magic_circles(open, state, frame, items); break;
    case 5: boxes(open, state, frame, items); break;
    case 6: fountains(open, state, frame, items); break;
    case 2: draw_partner_page(open, state, frame, items); break;
    case 3: draw_enemy_page(open, state, frame, items); break;
    case 4: draw_gift_page(open, state, frame, items); break;
    // Book 7 arrives here, as the cases above take 0 to 6.
    default: draw_creature_page(open, state, frame, items); break;
  }
}

}  // namespace tovel::fieldui::book
