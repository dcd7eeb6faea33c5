// What every page of the books shares: the window's geometry, the cells' texts, the list
// pointer, the rules of the book's sprite page, the help in the own box and the counter's
// cap at the volume's limit.
#include <algorithm>

#include "book_save.h"
#include "counter.h"
#include "tovel/data/book_tables.h"
#include "tovel/data/sjis.h"
#include "tovel/data/tables.h"
#include "tovel/fieldui/book/pages.h"
#include "tovel/fieldui/state.h"
#include "tovel/fieldui/window.h"

namespace tovel::fieldui::book {

// The x of the window follows from its width through window_x, so a page whose width changes gets
// a new left edge as well. The second value, x0 + 28, is the left edge at which the pages start
// their text.
PageGeometry page_geometry(const FieldUiState& state, std::uint32_t book) {
  const auto [y, width, height] = book_window(state, book);
  (void)height;
  const std::int32_t x0 = window_x(width);
  return {x0, x0 + 28, y, width};
}

Bytes ascii(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A missing text becomes an empty one, so callers cannot tell the two apart afterwards.
Bytes encode_opt(std::optional<std::string_view> text) { return text ? sjis::encode(*text) : Bytes{}; }

// The bytes must not lie inside the target itself, because the insert may move its storage.
void append(Bytes& to, std::span<const std::uint8_t> bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

// The parts are only borrowed and are copied before the call returns, so freshly encoded
// temporaries may be passed directly.
Bytes joined(std::initializer_list<std::span<const std::uint8_t>> parts) {
  Bytes out;
  for (std::span<const std::uint8_t> p : parts) append(out, p);
  return out;
}

void put_cell(OpenBook& open, const FieldUiState& state, DrawList& items, std::size_t cell, std::int32_t x,
              std::int32_t y, std::size_t colour, Bytes text, std::uint8_t flag) {
  set_cell(*open.content, state, cell, x, y, colour);
  open.cell_text(items, cell, std::move(text), flag);
}

void draw_page_pointer(BookContent& c, const FieldUiFrame& frame, float x, float y, std::int32_t kind) {
  c.top.pen.x = x, c.top.pen.y = y;
  draw_list_cursor(c.top, kind, std::uint32_t(frame.frame_counter), frame.cursor_mode);
}

// With x = 100 and middle = 182 the left end lies at 100, the stretched middle at 114 and the
// right end at 296, so the rule spans middle + 28 = 210.
void draw_rule(SprList& layer, std::int32_t x, std::int32_t y, std::int32_t middle) {
  // The rule's pieces lie on the window frame's grid of the book's sprite page.
  SprPen& pen = layer.pen;
  set_standard_grid(pen);
  pen.x = float(x), pen.y = float(y);
  layer.push_sprite(19);
  pen.x = float(x + 14), pen.width = float(middle);
  layer.push_sprite(21);
  // The width set for the middle stays on the pen, so it goes back to 14 here or the right end
  // would be stretched too.
  pen.x = float(x + 14 + middle), pen.width = 14.0f;
  layer.push_sprite(20);
}

// The pages ask for their help on every draw, so the box is told again only when it is not shown,
// its mode differs or one of the four lines has changed.
void tell_help(FieldUiState& state, const FieldUiFrame& frame, std::uint32_t mode,
               std::array<std::optional<Bytes>, 4> lines) {
  desktop::MessageBox& box = state.ctrl.box;
  const bool shown = box.window_state == 1 || box.window_state == 2;
  bool same = shown && box.flags == mode;
  for (std::size_t k = 0; same && k < 4; ++k) same = box.lines[k] == lines[k];
  if (same) return;
  const auto view = [&](std::size_t k) { return lines[k] ? desktop::OptText(*lines[k]) : std::nullopt; };
  box.tell_wait(mode, view(0), {view(1), view(2), view(3)}, frame_names(frame));
}

void show_stop_help(OpenBook& open, FieldUiState& state, const FieldUiFrame& frame) {
  const auto& stops = open.ctx.book->count_stop;
  // Volume 3 reads entry 2; volumes 0 and 1 both read entry 0, and a volume past the table gives
  // an empty text.
  const std::size_t at = std::size_t(std::max(open.ctx.volume - 1, 0));
  show_book_help(state, frame, open.content->message_showing != 0, open.ctx.book->counter_stop_help, 3,
                 at < stops.size() ? encode_opt(stops[at]) : Bytes{});
}

// If counter_limit answers 50 for a value of 60, volumes up to 3 store and return 50, while volume
// 4 keeps 60; both set counter_stopped. That flag describes the latest call only, so a page must
// use it before capping its next row. The stored number is what book_page_update queues as the
// value of a reward check.
std::int32_t cap_counter(BookContent& c, const BookCtx& ctx, std::int32_t row, std::int32_t value) {
  c.counter_stopped = 0;
  std::int32_t shown = value;
  if (const auto limit = counter_limit(ctx, c.book, row, value)) {
    c.counter_stopped = 1;
    // The fourth volume's counts run on past its limits.
    if (ctx.volume <= 3) shown = *limit;
  }
  if (row < 0 || std::size_t(row) >= c.shown.size()) store::index_out_of_range(std::size_t(row), c.shown.size());
  c.shown[std::size_t(row)] = shown;
  return shown;
}

// The `own` message counts only for HelpForm::Own, and a null one there leaves the box untouched.
// The table supplies the first line and the caller the other three.
void show_book_help_text(FieldUiState& state, const FieldUiFrame& frame, const BookCtx& ctx, HelpForm form,
                         HelpLines lines, std::int32_t mode, const BookMsg* own) {
  const Book& t = *ctx.book;
  const BookMsg* msg = own;
  std::uint32_t flags = 0;
  switch (form) {
    case HelpForm::Partners: msg = &t.help30; break;
    case HelpForm::Enemies: msg = &t.help40; break;
    case HelpForm::Gifts: msg = &t.help50; break;
    case HelpForm::Own: break;
  }
  if (!msg) return;
  flags = std::uint32_t(msg->emode);
  // The enemy book's help takes the page's own mode from the second volume on.
  if (form == HelpForm::Enemies && ctx.later) flags = std::uint32_t(mode);
  tell_help(state, frame, flags,
            {encode_opt(msg->str[0]), std::move(lines[0]), std::move(lines[1]), std::move(lines[2])});
}

}  // namespace tovel::fieldui::book
