// The pad on an open book's page: the counter rows, the lists of partners, enemies,
// party characters and foods with their sub-views, and book 7's menu; and the reward
// checks each page queues once its opening motion has run down.
#include <algorithm>

#include "book_save.h"
#include "counter.h"
#include "tovel/data/book_tables.h"
#include "tovel/data/tables.h"
#include "tovel/fieldui/book/pages.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui::book {

namespace {

constexpr std::uint32_t kDown = 0x4000, kUp = 0x1000;
constexpr std::int32_t kFoodCount = 16;

struct Pad {
  std::uint32_t held = 0, pressed = 0, repeat = 0;
  bool confirm = false, cancel = false;
};

Pad pad_of(const FieldUiFrame& frame) {
  Pad p;
  if (!frame.pad) return p;
  p.held = frame.pad->held, p.pressed = frame.pad->pressed, p.repeat = frame.pad->repeat;
  p.confirm = (p.pressed & frame_confirm_mask(frame)) != 0;
  p.cancel = (p.pressed & frame_cancel_mask(frame)) != 0;
  return p;
}

// A book's window (y, width, height) in the state's window table.
void set_window(FieldUiState& state, std::uint32_t book, std::array<std::int32_t, 3> window) {
  std::vector<std::uint32_t>& table = state.ctrl.book_words;
  const std::size_t at = 3 * std::size_t(book);
  if (at + 2 >= table.size()) store::index_out_of_range(at + 2, table.size());
  for (std::size_t k = 0; k < 3; ++k) table[at + k] = std::uint32_t(window[k]);
}

void set_width(FieldUiState& state, std::uint32_t book, std::int32_t width) {
  auto window = book_window(state, book);
  window[1] = width;
  set_window(state, book, window);
}

// The known value of each selectable entry of the page's list, no further than `limit`
// entries: above 0 is selectable.
std::vector<std::int32_t> selectable(const BookContent& c, const FieldUiFrame& frame, std::int32_t limit) {
  std::vector<std::int32_t> out;
  switch (c.book) {
    case 2: case 4:
      for (const PartnerEntry& e : c.partners) out.push_back(e.known);
      break;
    case 3:
      for (const EnemyEntry& e : c.enemies) out.push_back(e.met);
      break;
    case 7:
      for (std::int16_t n : save_word_list(book_save(frame), {0, kFoodCount})) out.push_back(n);
      break;
    default: break;
  }
  // Every search stops below the list's own length, whichever bound its page names.
  out.resize(std::min(out.size(), std::size_t(std::max(limit, 0))));
  return out;
}

// The first selectable entry at or after `from`; -1 when none is.
std::int32_t next_known(std::span<const std::int32_t> known, std::int32_t from) {
  for (std::int32_t i = std::max(from, 0); i < std::int32_t(known.size()); ++i)
    if (known[std::size_t(i)] > 0) return i;
  return -1;
}

void move_row(BookContent& c, const FieldUiFrame& frame, std::int32_t by) {
  c.move_delay = 2;
  push_se(frame, 17);
  c.selected_row += by;
}

// Down to the next selectable entry of the list.
void list_down(BookContent& c, const FieldUiFrame& frame, std::span<const std::int32_t> known) {
  const std::int32_t next = next_known(known, c.selected_entry + 1);
  c.move_delay = 2;
  push_se(frame, 17);
  if (next >= 0 && next != c.selected_entry) move_list_cursor(c, next);
}

// Up to the previous selectable entry, or out of the list onto the row above it.
void list_up(BookContent& c, const FieldUiFrame& frame, std::span<const std::int32_t> known) {
  push_se(frame, 17);
  const std::int32_t previous = c.selected_entry - 1 < 0 ? -1 : last_known_entry(known, c.selected_entry - 1);
  if (previous < 0) {
    move_list_cursor(c, 0);
    --c.selected_row;
    return;
  }
  if (previous != c.selected_entry) move_list_cursor(c, previous);
  c.move_delay = 2;
}

// The repeat word moves a list's selection over its selectable entries.
void list_moves(BookContent& c, const FieldUiFrame& frame, const Pad& pad, std::span<const std::int32_t> known) {
  if (pad.repeat & kDown) list_down(c, frame, known);
  else if (pad.repeat & kUp) list_up(c, frame, known);
}

// In a list with a detail view: confirm opens the view (answers true), else the list moves.
bool list_input(BookContent& c, const FieldUiFrame& frame, const Pad& pad, std::span<const std::int32_t> known) {
  if (!pad.confirm) {
    list_moves(c, frame, pad, known);
    return false;
  }
  push_se(frame, 16);
  c.page_mode = 1;
  c.move_delay = 0;
  return true;
}

// Books 3 and 4 step down from their counter row into the list while the pad is held.
void counter_row_into_list(BookContent& c, const FieldUiFrame& frame, const Pad& pad,
                           std::span<const std::int32_t> known) {
  if (c.move_delay != 0) {
    --c.move_delay;
    return;
  }
  if (pad.held & kDown) {
    const bool from_counter = c.selected_row == 0;
    move_row(c, frame, 1);
    if (from_counter) {
      const std::int32_t first = next_known(known, c.selected_entry);
      if (first >= 0) move_list_cursor(c, first);
      else c.selected_row = 0;
    }
  } else if ((pad.held & kUp) && c.selected_row > 0) {
    move_row(c, frame, -1);
  }
}

// The page's own gate: the opening motion runs down first, and a book message holds the
// page still.
bool gate(BookContent& c) {
  if (c.page_motion != 0) {
    --c.page_motion;
    return false;
  }
  return c.message_showing == 0;
}

void close_sub_view(BookContent& c, const FieldUiFrame& frame) {
  frame.push({.kind = event_kind::kSound, .a = 19});
  c.wait_cancel = 1;
  c.page_mode = 0;
  c.move_delay = 0;
}

void counter_page(BookContent& c, const FieldUiFrame& frame, const Pad& pad) {
  if (!gate(c)) return;
  const std::int32_t last = c.book == 0 ? 1 : 2;
  if (pad.pressed & kDown) {
    if (c.selected_row != last) move_row(c, frame, 1);
  } else if ((pad.pressed & kUp) && c.selected_row > 0) {
    move_row(c, frame, -1);
  }
}

void partner_page(OpenBook& open, FieldUiState& state, const FieldUiFrame& frame, const Pad& pad) {
  BookContent& c = *open.content;
  if (c.page_mode != 0) {
    if (pad.cancel) {
      set_width(state, 2, 19);
      close_sub_view(c, frame);
    }
    return;
  }
  if (!gate(c)) return;
  const std::vector<std::int32_t> known = selectable(c, frame, open.ctx.later ? 76 : 67);
  if (c.selected_row == c.list_kind) {
    if (list_input(c, frame, pad, known)) set_width(state, 2, 19);
  } else if (pad.pressed & kDown) {
    move_row(c, frame, 1);
    if (c.selected_row == 2) {
      const std::int32_t first = next_known(known, c.selected_entry);
      if (first >= 0) move_list_cursor(c, first);
    }
  } else if ((pad.pressed & kUp) && c.selected_row > 0) {
    move_row(c, frame, -1);
  }
}

void enemy_page(BookContent& c, const FieldUiFrame& frame, const Pad& pad) {
  if (c.page_mode != 0) {
    if (pad.cancel) close_sub_view(c, frame);
    return;
  }
  if (!gate(c)) return;
  const std::vector<std::int32_t> known = selectable(c, frame, std::int32_t(kEnemies));
  if (c.selected_row == c.list_kind) list_input(c, frame, pad, known);
  else counter_row_into_list(c, frame, pad, known);
}

void gift_page(OpenBook& open, const FieldUiFrame& frame, const Pad& pad) {
  BookContent& c = *open.content;
  if (!gate(c)) return;
  const std::vector<std::int32_t> known = selectable(c, frame, open.ctx.later ? 20 : 17);
  if (c.selected_row == c.list_kind) list_moves(c, frame, pad, known);
  else counter_row_into_list(c, frame, pad, known);
}

void clear_page_texts(BookContent& c) {
  c.page_texts = {};
  c.page_marker = -2;
}

// Back from a list to book 7's menu on row `row`.
void creature_back(OpenBook& open, FieldUiState& state, const FieldUiFrame& frame, std::int32_t row) {
  BookContent& c = *open.content;
  c.selected_row = row;
  clear_page_texts(c);
  push_se(frame, 19);
  set_window(state, 7, {80, 12, 4});
  c.page_mode = 0;
  c.wait_cancel = 1;
  c.move_delay = 0;
}

void creature_page(OpenBook& open, FieldUiState& state, const FieldUiFrame& frame, const Pad& pad) {
  BookContent& c = *open.content;
  if (c.page_motion != 0) {
    --c.page_motion;
    return;
  }
  if (c.page_mode == 0) {
    if (pad.pressed & kDown) {
      if (c.selected_row != 1) {
        push_se(frame, 17);
        ++c.selected_row;
      }
    } else if ((pad.pressed & kUp) && c.selected_row > 0) {
      push_se(frame, 17);
      --c.selected_row;
    }
    if (!pad.confirm) return;
    push_se(frame, 16);
    c.page_motion = 15;
    if (c.selected_row == 1) {
      c.selected_row = 0;
      clear_page_texts(c);
      c.list_rows = 8, c.cursor_row = 0, c.entry_count = kFoodCount, c.selected_entry = 0, c.first_visible = 0;
      set_window(state, 7, {40, 17, 12});
      c.page_mode = 2;
    } else if (c.selected_row == 0) {
      set_window(state, 7, {40, 17, 13});
      c.page_mode = 1;
    }
    return;
  }
  if (c.page_mode == 1) {
    if (pad.cancel) creature_back(open, state, frame, 0);
    return;
  }
  const std::vector<std::int32_t> known = selectable(c, frame, kFoodCount);
  if (c.selected_row != 0) {
    if (pad.cancel) {
      creature_back(open, state, frame, 1);
    } else if (pad.repeat & kDown) {
      const std::int32_t next = next_known(known, c.selected_entry + 1);
      c.move_delay = 2;
      push_se(frame, 17);
      if (next >= 0) move_list_cursor(c, next);
    } else if (pad.repeat & kUp) {
      const std::int32_t previous = last_known_entry(known, c.selected_entry - 1);
      push_se(frame, 17);
      c.move_delay = 2;
      if (previous < 0) {
        move_list_cursor(c, 0);
        --c.selected_row;
      } else if (previous != c.selected_entry) {
        move_list_cursor(c, previous);
      }
    }
    return;
  }
  if (pad.cancel) {
    const std::int32_t volume = open.ctx.volume;
    creature_back(open, state, frame, volume == 2 || volume == 4 ? 1 : 0);
  } else if (pad.repeat & kDown) {
    move_row(c, frame, 1);
    const std::int32_t first = next_known(known, c.selected_entry);
    if (first >= 0) move_list_cursor(c, first);
    else --c.selected_row;
  }
}

}  // namespace

void book_page_input(OpenBook& open, FieldUiState& state, FieldUiFrame& frame) {
  BookContent& c = *open.content;
  if (!c.actions.empty()) return;
  const Pad pad = pad_of(frame);
  switch (c.book) {
    case 0: case 1: case 5: case 6: counter_page(c, frame, pad); break;
    case 2: partner_page(open, state, frame, pad); break;
    case 3: enemy_page(c, frame, pad); break;
    case 4: gift_page(open, frame, pad); break;
    case 7: creature_page(open, state, frame, pad); break;
    default: break;
  }
}

void book_page_update(BookContent& c, const BookCtx& ctx) {
  // Each page checks its lists in order, every row of each, once its opening motion has
  // run down; book 0 keeps checking while it stays open, so the play time reaches its
  // levels on an open book.
  struct Check {
    std::uint8_t list;
    std::size_t shown;
    std::int32_t slot;
  };
  static constexpr std::array<Check, 2> kBook0{{{0, 0, 0}, {1, 1, 1}}};
  static constexpr std::array<Check, 3> kBook1{{{2, 0, 0}, {3, 1, 1}, {4, 2, 2}}};
  static constexpr std::array<Check, 4> kBook2{{{5, 0, 1}, {6, 1, 0}, {7, 2, 2}, {8, 3, 3}}};
  static constexpr std::array<Check, 2> kBook3{{{9, 0, 0}, {10, 1, 1}}};
  static constexpr std::array<Check, 1> kBook4{{{11, 0, 0}}};
  static constexpr std::array<Check, 3> kBook5{{{12, 0, 0}, {13, 1, 1}, {14, 2, 2}}};
  static constexpr std::array<Check, 3> kBook6{{{15, 0, 0}, {16, 1, 1}, {17, 2, 2}}};
  static constexpr std::array<Check, 1> kCreatures{{{18, 0, 0}}};
  static constexpr std::array<Check, 2> kFoods{{{19, 0, 1}, {20, 1, 2}}};
  const bool settling = c.page_motion == 1;
  std::span<const Check> checks;
  switch (c.book) {
    case 0: if (c.page_motion < 2) checks = kBook0; break;
    case 1: if (settling) checks = kBook1; break;
    case 2: if (settling && c.page_mode == 0) checks = kBook2; break;
    case 3: if (settling && c.page_mode == 0) checks = kBook3; break;
    case 4: if (settling) checks = kBook4; break;
    case 5: if (settling) checks = kBook5; break;
    case 6: if (settling) checks = kBook6; break;
    case 7:
      if (settling && c.page_mode == 1) checks = kCreatures;
      if (settling && c.page_mode == 2) checks = kFoods;
      break;
    default: break;
  }
  for (const Check& check : checks) {
    const std::size_t rows = reward_list(*ctx.book, check.list).size();
    for (std::size_t i = 0; i < rows; ++i)
      c.actions.push_back(action::RewardCheck{.list = check.list, .level = std::int64_t(i),
                                              .value = c.shown[check.shown], .slot = check.slot});
  }
}

}  // namespace tovel::fieldui::book
