// Books 2 and 4: the trading partners met with the trades made with them and the detail
// of one partner's traded items; the party characters with the gift points each was given,
// their time together and friendliness.
#include <fmt/format.h>

#include <algorithm>

#include "counter.h"
#include "tovel/data/book_tables.h"
#include "tovel/data/sjis.h"
#include "tovel/fieldui/book/pages.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui::book {

namespace {

// The volume's limit may exceed the number of entries loaded, so the smaller of the two bounds
// every walk over the list.
std::size_t counted(const BookContent& c, std::int32_t limit) {
  return std::min(std::size_t(limit), c.partners.size());
}

// This reads the flag left by the latest cap_counter call, so it must be asked after capping the
// counter being drawn and before capping the next.
std::size_t stopped_colour(const BookContent& c) { return c.counter_stopped != 0 ? kStoppedColour : kPlainColour; }

// The item word at byte 4k of a trade record: the number in its low half, the group as a
// signed byte above it; number 0xFFFF is no item.
std::optional<Bytes> traded_item(const FieldUiState& state, const PartnerEntry& e, std::size_t k) {
  // The bytes 05 01 FF 00 give number 0x0105 = 261 and group -1; the fourth byte has no effect.
  // The pages ask for k from 0 to 15, so a record must hold 64 bytes.
  const std::uint32_t word = std::uint32_t(e.record[4 * k]) | std::uint32_t(e.record[4 * k + 1]) << 8 |
                             std::uint32_t(e.record[4 * k + 2]) << 16 | std::uint32_t(e.record[4 * k + 3]) << 24;
  const std::uint32_t number = word & 0xFFFF;
  if (number == 0xFFFF) return std::nullopt;
  // The step through an 8-bit type drops the top byte and turns 0x80 to 0xFF into negative groups.
  return item_word_name(state, std::int8_t(std::uint8_t(word >> 16)), std::int32_t(number));
}

// Draws the visible rows, then the two counters, then the help for the selected row. The counters
// must stay in sequence: each is capped, drawn and explained before the next cap_counter call
// replaces counter_stopped.
void partner_list(OpenBook& open, FieldUiState& state, FieldUiFrame& frame, DrawList& items, const PageGeometry& g) {
  BookContent& c = *open.content;
  const Book& t = *open.ctx.book;
  const std::int32_t partners = open.ctx.later ? 76 : 67;
  const std::int32_t rows = c.list_rows;
  for (std::int32_t i = 0; i < rows; ++i) {
    const std::int32_t e = c.first_visible + i;
    const std::int32_t y = g.y + 110 + 20 * i;
    const bool inside = e >= 0 && std::size_t(e) < c.partners.size();
    // A row past the end of the list still shows its number, with no name and a count of 0.
    const PartnerEntry* p = inside ? &c.partners[std::size_t(e)] : nullptr;
    const std::size_t colour = p && p->known == -1 ? kUnknownColour : kPlainColour;
    if (c.selected_row == 2 && e == c.selected_entry) c.selected_position = {g.cx, y};
    // The name and the line below share one x. The five spaces keep the name clear of the
    // two-digit number and its colon.
    put_cell(open, state, items, std::size_t(i), g.cx, y, colour, joined({ascii("     "), p ? p->name : Bytes{}}), 0);
    put_cell(open, state, items, std::size_t(rows + i), g.cx, y, colour,
             ascii(fmt::format("{:02}:{:23}{:>2}", e + 1, "", p ? p->count : 0)), 0);
  }
  // The detail view does not set row_shown itself, so it shows the partner recorded here by the
  // last drawing of the list.
  c.row_shown = c.selected_entry;

  const std::size_t n = counted(c, partners);
  const auto first = c.partners.begin(), last = c.partners.begin() + std::ptrdiff_t(n);
  // Only -1 counts as not met; a known value of 0 is met here, although the pad selects only
  // values above 0. An empty range answers true.
  const bool all_known = std::all_of(first, last, [](const PartnerEntry& e) { return e.known != -1; });
  // The counters' cells follow the two cells of each list row. With 10 rows, names take 0 to 9,
  // numbers and counts 10 to 19, and the counters 20 to 23.
  const auto cells = std::size_t(2 * rows);
  const auto width = std::int32_t(text_width_with_names(frame, sjis::encode(t.trade_total)));

  const auto met = std::int32_t(std::count_if(first, last, [](const PartnerEntry& e) { return e.known != -1; }));
  // This fills shown[0], and the trades below fill shown[1]. The two completion marks go to
  // shown[2] and shown[3], and book_page_update reads all four for the book's reward checks.
  cap_counter(c, open.ctx, 0, met);
  if (c.selected_row == 0) c.selected_position = {g.cx, g.y + 50};
  put_cell(open, state, items, cells, g.cx, g.y + 50, stopped_colour(c), sjis::encode(t.char_list), 0);
  put_cell(open, state, items, cells + 1, g.cx + width, g.y + 50, stopped_colour(c),
           ascii(fmt::format("{:>4}/{}", met, partners)), 1);
  // Help waits until checks_done is set. The stop help also waits for the opening motion to end,
  // while the ordinary help only gives way to a showing message.
  if (c.selected_row == 0 && c.checks_done != 0) {
    if (c.counter_stopped != 0 && c.page_motion == 0) {
      show_stop_help(open, state, frame);
    } else if (c.counter_stopped == 0 && c.message_showing == 0) {
      show_book_help_text(state, frame, open.ctx, HelpForm::Partners,
                          {joined({sjis::encode(t.char_msg0), ascii(fmt::format("{}", met)), sjis::encode(t.char_msg1)}),
                           std::nullopt, std::nullopt});
    }
  }
  // The last volume marks a list met in full, and then one traded with in full.
  if (open.ctx.volume == 4 && c.counter_stopped == 0 && all_known) c.shown[2] = kNoFurtherLevel;

  std::int32_t trades = 0;
  for (auto it = first; it != last; ++it) trades += it->count;
  // From here on counter_stopped speaks of the trades, so everything that depends on the met
  // counter has to stand above this call.
  cap_counter(c, open.ctx, 1, trades);
  if (c.selected_row == 1) c.selected_position = {g.cx, g.y + 70};
  put_cell(open, state, items, cells + 2, g.cx, g.y + 70, stopped_colour(c), sjis::encode(t.trade_total), 0);
  // The trade total is three characters shorter than the met count with its two-digit total, so it
  // starts 24 further right.
  put_cell(open, state, items, cells + 3, g.cx + width + 24, g.y + 70, stopped_colour(c),
           ascii(fmt::format("{:>4}", trades)), 1);
  // Having traded with everyone also demands that everyone is met, and one trade with each partner
  // is enough.
  const bool all_traded =
      all_known && std::all_of(first, last, [](const PartnerEntry& e) { return e.count > 0; });
  if (open.ctx.volume == 4 && c.counter_stopped == 0 && all_traded) c.shown[3] = kNoFurtherLevel;
  if (c.selected_row == 1 && c.checks_done != 0) {
    if (c.counter_stopped != 0 && c.page_motion == 0) {
      show_stop_help(open, state, frame);
    } else if (c.counter_stopped == 0 && c.message_showing == 0) {
      show_book_help_text(state, frame, open.ctx, HelpForm::Partners,
                          {joined({sjis::encode(t.trade_msg0), ascii(fmt::format("{}", trades)),
                                   sjis::encode(t.trade_msg1)}),
                           std::nullopt, std::nullopt});
    }
  }

  // Row 2 is the list itself. If row_shown points outside the list, the help is built from a
  // default entry instead of reading past the end.
  if (c.checks_done != 0 && c.selected_row == 2) {
    const bool inside = c.row_shown >= 0 && std::size_t(c.row_shown) < c.partners.size();
    const PartnerEntry none;
    const PartnerEntry& e = inside ? c.partners[std::size_t(c.row_shown)] : none;
    if (c.message_showing == 0)
      show_book_help_text(state, frame, open.ctx, HelpForm::Partners,
                          {joined({sjis::encode(t.trade_msg2), number_text(e.count), sjis::encode(t.trade_msg3),
                                   e.name, ascii(".")}),
                           sjis::encode(t.char_msg2), std::nullopt});
    // The pointer is not covered by the condition above, so it stays drawn while a message
    // replaces the help.
    draw_page_pointer(c, frame, open.ctx.later ? 71.0f : 61.0f, 396.0f, 3);
  }
  draw_rule(c.frame, g.x0 + 34, g.y + 90, 13 * 14);
}

// Shows the partner in row_shown with up to 16 traded items. The pad code opens this view by
// setting page_mode to 1 and closes it by setting it back to 0.
void partner_detail(OpenBook& open, FieldUiState& state, FieldUiFrame& frame, DrawList& items, const PageGeometry& g) {
  BookContent& c = *open.content;
  const Book& t = *open.ctx.book;
  const bool inside = c.row_shown >= 0 && std::size_t(c.row_shown) < c.partners.size();
  PartnerEntry none;
  // Filling with 0xFF makes every item number 0xFFFF, which traded_item takes as no item. Zero
  // bytes would instead be looked up as item 0.
  none.record.fill(0xFF);
  const PartnerEntry& e = inside ? c.partners[std::size_t(c.row_shown)] : none;
  put_cell(open, state, items, 1, g.cx, g.y + 50, kPlainColour, e.name, 0);
  if (e.party_index > 0) put_cell(open, state, items, 2, g.x0 + 224, g.y + 50, kTagColour, sjis::encode(t.on_line), 0);
  const Bytes heading = sjis::encode(t.trade_item);
  // Half the byte count is the number of two-byte characters, each 14 wide. In a window of width
  // 19, a 12-byte heading counts 6 and starts at x0 + (266 - 84 + 28) / 2 = x0 + 105.
  const std::int32_t half = std::int32_t(heading.size()) >> 1;
  put_cell(open, state, items, 3, g.x0 + ((14 * g.width - 14 * half + 28) >> 1), g.y + 70, kHeadingColour, heading, 0);
  // Records 0 to 7 fill the left column and 8 to 15 the right, so record 10 stands in the third
  // row on the right. An empty record leaves its place blank and the later ones do not move up.
  for (std::size_t i = 0; i < 8; ++i) {
    const std::int32_t y = g.y + 90 + 20 * std::int32_t(i);
    if (auto name = traded_item(state, e, i)) put_cell(open, state, items, 4 + i, g.x0 + 28, y, kPlainColour, *name, 0);
    if (auto name = traded_item(state, e, 8 + i))
      put_cell(open, state, items, 12 + i, g.x0 + 168, y, kPlainColour, *name, 0);
  }
  show_book_help_text(state, frame, open.ctx, HelpForm::Partners, {sjis::encode(t.back_msg), std::nullopt, std::nullopt});
  draw_page_pointer(c, frame, open.ctx.later ? 71.0f : 61.0f, 372.0f, 0);
}

}  // namespace

void draw_partner_page(OpenBook& open, FieldUiState& state, FieldUiFrame& frame, DrawList& items) {
  const PageGeometry g = page_geometry(state, open.book);
  if (open.content->page_mode == 0) partner_list(open, state, frame, items, g);
  else partner_detail(open, state, frame, items, g);
}

// Draws the characters, then the total of their gift points, then the help for either the total or
// the selected character. Entries past the volume's 20 or 17 are neither listed nor summed.
void draw_gift_page(OpenBook& open, FieldUiState& state, FieldUiFrame& frame, DrawList& items) {
  BookContent& c = *open.content;
  const Book& t = *open.ctx.book;
  const PageGeometry g = page_geometry(state, open.book);
  const Bytes gp = sjis::encode(t.gp);
  const std::size_t n = counted(c, open.ctx.later ? 20 : 17);
  const std::int32_t rows = c.list_rows;
  for (std::int32_t i = 1; i <= rows; ++i) {
    // The loop counts from 1, so i = 1 shows first_visible at y + 90.
    const std::int32_t e = c.first_visible + i - 1;
    const std::int32_t y = g.y + 90 + 20 * (i - 1);
    if (c.selected_row == 1 && e == c.selected_entry) {
      // This is recorded only while the selection is in the list and visible; with the total
      // selected, row_shown keeps its last value.
      c.row_shown = e;
      c.selected_position = {g.cx, y};
    }
    const PartnerEntry* p = e >= 0 && std::size_t(e) < n ? &c.partners[std::size_t(e)] : nullptr;
    const std::size_t colour = p && p->known == -1 ? kUnmetColour : kPlainColour;
    put_cell(open, state, items, std::size_t(i), g.cx, y, colour, p ? p->name : Bytes{}, 0);
    put_cell(open, state, items, std::size_t(rows + i), g.x0 + 182, y, colour,
             joined({ascii(fmt::format("{:>7}", p ? p->gift_points : 0)), gp}), 1);
  }

  std::int64_t sum = 0;
  for (std::size_t k = 0; k < n; ++k) sum += c.partners[k].gift_points;
  // The console's sum wraps in 32 bits.
  const auto total = std::int32_t(std::uint32_t(std::uint64_t(sum)));
  cap_counter(c, open.ctx, 0, total);
  if (c.selected_row == 0) c.selected_position = {g.cx, g.y + 50};
  put_cell(open, state, items, 0, g.cx, g.y + 50, stopped_colour(c), sjis::encode(t.present_total), 0);
  put_cell(open, state, items, 1, g.x0 + 166, g.y + 50, stopped_colour(c),
           joined({ascii(fmt::format("{:>9}", total)), gp}), 1);
  if (c.selected_row == 0 && c.checks_done != 0) {
    if (c.counter_stopped != 0 && c.page_motion == 0) {
      show_stop_help(open, state, frame);
    } else if (c.counter_stopped == 0 && c.message_showing == 0) {
      show_book_help_text(state, frame, open.ctx, HelpForm::Gifts,
                          {joined({sjis::encode(t.present_total2), ascii(fmt::format("{}", total)), gp, ascii(".")}),
                           std::nullopt, std::nullopt});
    }
  }
  if (c.checks_done != 0 && c.selected_row != 0 && c.message_showing == 0) {
    const bool inside = c.row_shown >= 0 && std::size_t(c.row_shown) < n;
    const PartnerEntry none;
    const PartnerEntry& e = inside ? c.partners[std::size_t(c.row_shown)] : none;
    // time_together is taken as seconds and turned into frames so that the split matches the play
    // time's: 3725 gives 223500 frames and reads 1:02:05. The 64-bit type keeps the multiplication
    // from overflowing.
    const std::int64_t frames = std::int64_t(e.time_together) * 60;
    const std::int64_t s60 = frames / 60 % 3600;
    show_book_help_text(
        state, frame, open.ctx, HelpForm::Gifts,
        {joined({sjis::encode(t.present2), ascii(fmt::format("{}", e.gift_points)), gp, ascii(".")}),
         joined({sjis::encode(t.play_time), ascii(fmt::format("{}:{:02}:{:02}", frames / 216000, s60 / 60, s60 % 60)),
                 sjis::encode(t.time)}),
         joined({sjis::encode(t.friendly), ascii(fmt::format("{}", e.friendliness)), sjis::encode(t.friendly1)})});
  }
  // The rule runs between the total at y + 50 and the first character at y + 90.
  draw_rule(c.frame, g.x0 + 34, g.y + 70, 13 * 14);
}

}  // namespace tovel::fieldui::book
