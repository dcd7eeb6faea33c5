// An open book's content, built once from the save block when its cover has played, and
// its frame: the page, the window around it, the highlight of the selected row and the
// full-screen picture behind, handed over as draw items.
#include <algorithm>

#include "book_save.h"
#include "tovel/data/book_tables.h"
#include "tovel/data/fatal.h"
#include "tovel/data/sjis.h"
#include "tovel/data/tables.h"
#include "tovel/fieldui/book/mod.h"
#include "tovel/fieldui/book/pages.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menus/trade.h"
#include "tovel/fieldui/state.h"
#include "tovel/fieldui/tables.h"
#include "tovel/fieldui/window.h"

namespace tovel::fieldui::book {

namespace {

constexpr std::size_t kKnownCharacters = 8736;
constexpr std::int32_t kFirstTrader = 30, kTraders = 36, kFlagTraders = 14;
constexpr std::size_t kTraderRecords = 4732, kTraderFlags = 7804;
// The later volumes' further traders, in the list's order, with their trade records.
constexpr std::array<std::pair<std::int16_t, std::size_t>, 6> kLaterTraders{
    {{181, 34768}, {180, 34832}, {182, 34896}, {183, 34960}, {121, 35024}, {120, 35088}}};

using Record = std::array<std::uint8_t, 64>;

Record empty_record() {
  Record r;
  r.fill(0xFF);
  return r;
}

// The 64-byte record of a save slot list: its entries packed from the start.
Record slot_record(const SaveData& save, std::size_t offset) {
  Record r = empty_record();
  const std::array<SaveSlotEntry, 16> entries = save_slot_list(save, offset);
  for (std::size_t i = 0; i < entries.size() && entries[i].id >= 0; ++i) {
    r[4 * i] = std::uint8_t(entries[i].id & 0xFF);
    r[4 * i + 1] = std::uint8_t(entries[i].id >> 8);
    r[4 * i + 2] = std::uint8_t(entries[i].b);
    r[4 * i + 3] = std::uint8_t(entries[i].c);
  }
  return r;
}

// The name of a character or trader row; a row no list holds has no name.
Bytes partner_name(const PersonalData& personal, std::int32_t row) {
  if (row < 0 || std::size_t(row) >= personal.character_names.size()) return {};
  return personal.character_names[std::size_t(row)];
}

// A trader's row: its trade counter byte (255 where the volume keeps none), shown as 1
// once met even when the count is 0; a trader never met goes by the hidden name.
PartnerEntry trader_entry(const FieldUiState& state, const SaveData& save, std::int16_t trader,
                          const Bytes& hidden) {
  PartnerEntry e;
  const std::optional<std::size_t> at = trade_counter_offset(state.volume, 0x18, trader);
  const std::uint8_t byte = at ? save.u8_at(*at) : 0xFF;
  if (byte == 0xFF) {
    e.name = hidden;
    e.known = 0xFF;
  } else {
    e.name = partner_name(state.personal, trader);
    e.known = byte == 0 ? 1 : byte;
    e.count = byte;
  }
  return e;
}

void add_party(std::vector<PartnerEntry>& out, const FieldUiState& state, const SaveData& save, const Bytes& hidden,
               std::int32_t last) {
  const std::uint32_t known = save.u32_at(kKnownCharacters);
  for (std::int32_t i = 1; i < last; ++i) {
    if (i >= 22) fatal("a party character past the 21st in a record book");
    const bool early = i <= 17;
    PartnerEntry e;
    e.name = partner_name(state.personal, i);
    const std::optional<std::size_t> at = trade_counter_offset(state.volume, 0x4, std::int16_t(i));
    const std::uint8_t count = at ? save.u8_at(*at) : 0;
    e.count = count == 0xFF ? 0 : count;
    const auto& rows = state.ctrl.party_rows;
    const auto found = std::find(rows.begin(), rows.end(), i);
    e.party_index = found == rows.end() ? -1 : std::int32_t(found - rows.begin());
    const std::size_t n = std::size_t(i);
    e.record = slot_record(save, early ? 3580 + 64 * n : 33424 + 64 * n);
    if ((known >> n & 1u) == 0) {
      e.name = hidden;
      e.known = -1;
      e.count = 0;
    } else {
      e.known = std::int32_t(1u << n);
    }
    e.friendliness = save.u16_at(early ? 30050 + 220 * n : 31558 + 220 * n);
    e.time_together = std::int32_t(save.u32_at(early ? 29620 + 4 * n : 35204 + 4 * n) / 60);
    e.gift_points = std::int32_t(save.u32_at(early ? 29688 + 4 * n : 35216 + 4 * n));
    out.push_back(std::move(e));
  }
}

}  // namespace

BookContent BookContent::build(std::uint32_t book, const FieldUiState& state, const FieldUiFrame& frame,
                               const BookCtx& ctx) {
  const SaveData& save = book_save(frame);
  const Bytes hidden = sjis::encode(ctx.book->hidden_name);
  BookContent c;
  c.book = book;
  c.cells.resize(kCells);
  for (std::size_t i = 0; i < kCells; ++i) c.cells[i].index = std::uint32_t(i);

  c.partners.reserve(ctx.later ? 76 : 67);
  add_party(c.partners, state, save, hidden, ctx.later ? 21 : 18);
  for (std::int32_t k = 0; k < kTraders; ++k) {
    PartnerEntry e = trader_entry(state, save, std::int16_t(kFirstTrader + k), hidden);
    e.record = slot_record(save, kTraderRecords + 64 * std::size_t(k));
    c.partners.push_back(std::move(e));
  }
  // The traders who trade from a fixed stock: their record lists the items of each of
  // their three flags that is set, in flag order, packed from the start.
  for (std::int32_t j = 0; j < kFlagTraders; ++j) {
    PartnerEntry e = trader_entry(state, save, std::int16_t(kFirstTrader + kTraders + j), hidden);
    e.record = empty_record();
    std::size_t filled = 0;
    for (std::size_t m = 0; m < 3; ++m) {
      if (save.u8_at(kTraderFlags + 3 * std::size_t(j) + m) == 0) continue;
      const std::size_t at = 3 * std::size_t(j) + m;
      const auto item = static_cast<std::uint32_t>(at < ctx.trader_items.size() ? ctx.trader_items[at] : -1);
      for (std::size_t b = 0; b < 4; ++b) e.record[4 * filled + b] = std::uint8_t(item >> (8 * b));
      ++filled;
    }
    c.partners.push_back(std::move(e));
  }
  if (ctx.later) {
    for (const auto& [trader, offset] : kLaterTraders) {
      PartnerEntry e = trader_entry(state, save, trader, hidden);
      e.record = slot_record(save, offset);
      c.partners.push_back(std::move(e));
    }
  }

  c.enemies.reserve(kEnemies);
  for (auto& [name, met] : enemy_entries(save, {0, std::int32_t(kEnemies)}, state.personal.enemy_names, hidden))
    c.enemies.push_back({std::move(name), std::uint8_t(met)});

  if (book == 2) c.list_rows = 7, c.entry_count = std::int32_t(c.partners.size()), c.list_kind = 2;
  if (book == 3) c.list_rows = 9, c.entry_count = std::int32_t(kEnemies), c.list_kind = 1;
  if (book == 4) c.list_rows = 9, c.entry_count = ctx.later ? 20 : 17, c.list_kind = 1;
  return c;
}

void OpenBook::cell_text(DrawList& items, std::size_t cell, Bytes text, std::uint8_t flag) const {
  const BookCell& at = store::element(std::span<const BookCell>(content->cells), cell);
  SprRecord r;
  r.text = std::move(text);
  r.x = at.x, r.y = at.y;
  r.width = 14.0f, r.height = 16.0f;
  r.colour = at.colour;
  r.alpha = 128;
  r.sheet = at.page;
  r.style = at.style;
  r.cell = flag;
  DrawEntry entry{.kind = DrawKind::LaidText, .sheet = std::int32_t(at.page)};
  entry.records.push_back(std::move(r));
  items.push_back(std::move(entry));
}

namespace {

// The highlight's width in cells and its row for the open page; none where the page
// shows no highlight.
std::optional<std::pair<std::int32_t, std::int32_t>> highlight(const BookContent& c) {
  const std::int32_t row = c.selected_row, entry = c.selected_row + c.selected_entry;
  switch (c.book) {
    case 0: case 6: return std::pair{16, row};
    case 1: return std::pair{19, row};
    case 2: case 3: return c.page_mode == 0 ? std::optional(std::pair{16, entry}) : std::nullopt;
    case 4: return std::pair{16, entry};
    case 5: return std::pair{21, row};
    case 7:
      if (c.page_mode == 0) return std::pair{10, row};
      if (c.page_mode == 2) return std::pair{14, entry};
      return std::nullopt;
    default: return std::nullopt;
  }
}

void hand_over(SprList& layer, DrawList& items) {
  if (layer.records.empty()) return;
  DrawEntry entry{.kind = DrawKind::Sprites, .sheet = std::int32_t(layer.records.front().sheet)};
  entry.records = layer.take();
  items.push_back(std::move(entry));
}

}  // namespace

void OpenBook::draw(FieldUiState& ui, FieldUiFrame& frame, DrawList& items) {
  BookContent& c = *content;
  c.shown = {};
  draw_book_page(*this, ui, frame, items);

  SprList& layer = c.frame;
  layer.pen.alpha = 0x80;
  const auto [y, width, height] = book_window(ui, book);
  const std::int32_t x = window_x(width);
  layer.pen.x = float(x), layer.pen.y = float(y);
  draw_window(layer, width, height);

  if (const auto glow = highlight(c)) {
    c.list_window.draw(layer, ui.font.colours, glow->first, glow->second, 0x80,
                       CursorGlow::kTrail | CursorGlow::kBars, float(c.selected_position[0] - 14),
                       float(c.selected_position[1]), frame.cursor_mode);
  }
  const bool list_bar = c.book >= 2 && c.book <= 4;
  if (list_bar || (c.book == 7 && c.page_mode == 2)) {
    // The bar stands one cell past the pen, so the pen goes one cell before its place.
    layer.pen.x = float(x + (list_bar ? 252 : 224) - 14), layer.pen.y = float(y + 76);
    draw_scroll_bar(layer, 0, c.list_rows, c.first_visible, c.entry_count);
  }

  // The book's full-screen picture goes behind the page: its batch is put before the
  // frame's, which the renderer then draws over it.
  const std::size_t page_at = items.size();
  hand_over(c.frame, items);
  hand_over(c.top, items);
  SprPen& back = c.back.pen;
  back.x = 0.0f, back.y = -16.0f;
  back.width = 512.0f, back.height = 512.0f;
  back.cell_w = 256, back.cell_h = 256, back.cell_u = 0, back.cell_v = 0;
  back.page = 1;
  back.alpha = 128;
  back.sheet = 25;
  c.back.push_sprite(0);
  DrawList back_items;
  hand_over(c.back, back_items);
  items.insert(items.begin() + std::ptrdiff_t(page_at), std::make_move_iterator(back_items.begin()),
               std::make_move_iterator(back_items.end()));
}

}  // namespace tovel::fieldui::book
