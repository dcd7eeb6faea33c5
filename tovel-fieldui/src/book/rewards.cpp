// The books' counter rows, titles and help lines, and the announcement of a reached
// reward level with the unlock it grants.
#include <fmt/format.h>

#include "book_save.h"
#include "counter.h"
#include "tovel/data/book_tables.h"
#include "tovel/data/sjis.h"
#include "tovel/data/tables.h"
#include "tovel/data/world_tables.h"
#include "tovel/fieldui/book/mod.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui::book {

namespace {

Bytes encode(std::optional<std::string_view> text) { return encode_opt(text); }

// Formats as 64 bits, so counters and thresholds share one path and a negative value keeps its
// sign.
Bytes decimal(std::int64_t value) {
  const std::string s = fmt::format("{}", value);
  return Bytes(s.begin(), s.end());
}

// Indexes without testing b, so the caller must have checked it against kBooks first, as
// build_reward_actions does.
const BookMsg& header_message(const Book& t, std::uint32_t b) {
  const std::array<const BookMsg*, kBooks> headers{&t.item_msg1, &t.item_msg2, &t.item_msg3, &t.item_msg4,
                                                   &t.item_msg5, &t.item_msg6, &t.item_msg7, &t.item_msg8};
  return *headers[b];
}

// The first line of a message that marks a counter with no further level (book 7's shows
// its second line too).
action::Message completed(const BookMsg& msg, bool two_lines) {
  // Lines left unset here reach the message box as absent, whereas book_msg_with_text hands over a
  // second line that is present but empty.
  action::Message m;
  m.lines[0] = encode(msg.str[1]);
  if (two_lines) m.lines[1] = encode(msg.str[2]);
  return m;
}

// The slot's own message of a reached level, with its threshold where it shows one.
std::optional<action::Message> slot_message(const Book& t, std::uint32_t b, std::int32_t slot, std::int32_t threshold) {
  // With kNoFurtherLevel there is no next threshold to print, so slot 0 of books 2 and 3 and slots
  // 1 and 2 of book 7 switch to a message without a number.
  const bool last = threshold == kNoFurtherLevel;
  const Bytes digits = decimal(threshold);
  const auto with = [&](const BookMsg& msg) { return book_msg_with_text(msg, digits); };
  switch (b) {
    case 0:
      if (slot == 0) return with(t.item_msg10);
      // This threshold is a time packed as decimal digits: 13000 is shown as 1:30:00, not as a
      // plain number.
      if (slot == 1) return book_msg_with_text(t.item_msg11, time_text(threshold));
      return std::nullopt;
    case 1: {
      const std::array<const BookMsg*, 3> m{&t.item_msg20, &t.item_msg21, &t.item_msg22};
      if (slot >= 0 && slot < 3) return with(*m[std::size_t(slot)]);
      return std::nullopt;
    }
    case 2:
      if (slot == 0) return last ? completed(t.item_msg31_comp, false) : with(t.item_msg31);
      if (slot == 1) return with(t.item_msg30);
      if (slot == 2) return completed(t.item_msg30_comp, false);
      if (slot == 3) return completed(t.item_msg31_comp, false);
      return std::nullopt;
    case 3:
      if (slot == 0) return last ? completed(t.item_msg40_comp, false) : with(t.item_msg40);
      if (slot == 1) return completed(t.item_msg40_comp, false);
      return std::nullopt;
    case 4: return slot == 0 ? std::optional(with(t.item_msg50)) : std::nullopt;
    case 5: case 6: {
      const std::array<const BookMsg*, 6> m{&t.item_msg60, &t.item_msg61, &t.item_msg62,
                                            &t.item_msg70, &t.item_msg71, &t.item_msg72};
      // Books 5 and 6 share the array, three messages each: book 6, slot 1 gives 3 * 1 + 1 = 4,
      // which is item_msg71.
      if (slot >= 0 && slot < 3) return with(*m[std::size_t(3 * (b - 5)) + std::size_t(slot)]);
      return std::nullopt;
    }
    case 7:
      if (slot == 0) {
        action::Message m;
        for (std::size_t i = 0; i < 3; ++i) m.lines[i] = encode(t.item_msg80.str[i + 1]);
        return m;
      }
      if (slot == 1 || slot == 2) return last ? completed(t.item_msg81_comp, true) : with(t.item_msg81);
      return std::nullopt;
    default: return std::nullopt;
  }
}

}  // namespace

std::span<const BOOKITEM> reward_list(const Book& t, std::uint8_t n) {
  // The position here is the list number a RewardCheck carries, so the order must not change: 4 is
  // items_22 and 11 is items_50. The returned span views the vector inside t, not this local
  // array, and lasts as long as that vector is left alone.
  const std::array<const std::vector<BOOKITEM>*, 21> lists{
      &t.items_10, &t.items_11, &t.items_20, &t.items_21, &t.items_22, &t.items_30, &t.items_31,
      &t.items_32, &t.items_33, &t.items_40, &t.items_41, &t.items_50, &t.items_60, &t.items_61,
      &t.items_62, &t.items_70, &t.items_71, &t.items_72, &t.items_80, &t.items_81, &t.items_82};
  return *store::element(std::span<const std::vector<BOOKITEM>* const>(lists), n);
}

std::span<const std::int32_t> book_limits(const Book& t, std::uint32_t b) {
  const std::array<const std::vector<std::int32_t>*, kBooks> lists{&t.limits_1, &t.limits_2, &t.limits_3,
                                                                   &t.limits_4, &t.limits_5, &t.limits_6,
                                                                   &t.limits_7, &t.limits_8};
  return *store::element(std::span<const std::vector<std::int32_t>* const>(lists), b);
}

// Splits a number whose decimal digits read as hours, minutes and seconds: 12345 gives 1:23:45,
// and 905 gives 0:09:05 because minutes and seconds are padded to two digits.
Bytes time_text(std::int64_t hmmss) {
  const std::string s = fmt::format("{}:{:02}:{:02}", hmmss / 10000, hmmss / 100 % 100, hmmss % 100);
  return Bytes(s.begin(), s.end());
}

// Joins string 1, the text and string 2 into one line, so the message's wording stands on both
// sides of the number. String 0 is not used here.
action::Message book_msg_with_text(const BookMsg& msg, std::span<const std::uint8_t> text) {
  action::Message m;
  Bytes line = encode(msg.str[1]);
  append(line, text);
  append(line, encode(msg.str[2]));
  m.lines[0] = std::move(line);
  m.lines[1] = Bytes{};
  return m;
}

// Builds the same first line, then replaces the blank second line with string 3.
action::Message book_msg_with_text_3(const BookMsg& msg, std::span<const std::uint8_t> text) {
  action::Message m = book_msg_with_text(msg, text);
  m.lines[1] = encode(msg.str[3]);
  return m;
}

// The limits lie in one block of kCounters[b] entries per volume, and ctx.volume counts from 1,
// with 0 or below read as the first block. If a book had 4 counters, row 1 in volume 3 would read
// entry 1 + 2 * 4 = 9. An entry past the table's end means no limit.
std::optional<std::int32_t> counter_limit(const BookCtx& ctx, std::uint32_t b, std::int32_t row, std::int32_t value) {
  if (b >= kBooks || row < 0) return std::nullopt;
  const std::span<const std::int32_t> limits = book_limits(*ctx.book, b);
  const std::int64_t set = ctx.volume <= 0 ? 0 : ctx.volume - 1;
  const std::int64_t at = row + set * kCounters[b];
  if (at >= std::int64_t(limits.size())) return std::nullopt;
  const std::int32_t limit = limits[std::size_t(at)];
  // A limit is returned just when the value has gone past it: with a limit of 999, a value of 1000
  // gives 999, while 999 itself gives nothing.
  if (limit >= value) return std::nullopt;
  return limit;
}

// The text replaces one of strings 1 to 3. Any other line number leaves all four strings as the
// message has them, and string 0 cannot be replaced.
void show_book_help(FieldUiState& state, const FieldUiFrame& frame, bool busy, const BookMsg& msg, std::size_t line,
                    Bytes text) {
  if (busy) return;
  std::array<std::optional<Bytes>, 4> owned{encode(msg.str[0]), encode(msg.str[1]), encode(msg.str[2]),
                                            encode(msg.str[3])};
  if (line >= 1 && line <= 3) owned[line] = std::move(text);
  tell_help(state, frame, std::uint32_t(msg.emode), std::move(owned));
}

void draw_book_title(const OpenBook& open, const FieldUiState& state, std::span<const std::uint8_t> title,
                     DrawList& items) {
  const auto [y, width, height] = book_window(state, open.book);
  (void)height;
  // Counts two bytes as one full-width character, each taking 20 units in the centring below.
  const std::int32_t half_bytes = std::int32_t(title.size() / 2);
  SprRecord r;
  r.text = Bytes(title.begin(), title.end());
  // Centres the title in a span of 14 * width + 28: with width 30 and a 12-byte title, the offset
  // from the window's left is (448 - 120) / 2 = 164.
  r.x = float(window_x(width) + (14 * width + 28 - 20 * half_bytes) / 2);
  r.y = float(y + 10);
  r.width = 20.0f, r.height = 20.0f;
  const ColourRow& colour = store::element(state.font.colours, kPlainColour);
  r.colour = {colour[0], colour[1], colour[2]};
  r.alpha = 128;
  r.sheet = 29;
  DrawEntry entry{.kind = DrawKind::LaidText, .sheet = 29};
  entry.records.push_back(std::move(r));
  items.push_back(std::move(entry));
}

// Sets just the cell's place and colour; its text goes out through cell_text, which draw_counter
// calls after this so the cell is already placed.
void set_cell(BookContent& c, const FieldUiState& state, std::size_t cell, std::int32_t x, std::int32_t y,
              std::size_t colour) {
  if (cell >= c.cells.size()) store::index_out_of_range(cell, c.cells.size());
  BookCell& at = c.cells[cell];
  at.x = float(x), at.y = float(y);
  const ColourRow& row = store::element(state.font.colours, colour);
  at.colour = {row[0], row[1], row[2]};
}

void draw_counter(OpenBook& open, FieldUiState& state, FieldUiFrame& frame, DrawList& items,
                  const CounterDraw& d) {
  BookContent& c = *open.content;
  if (d.row == c.selected_row) c.selected_position = {d.x, d.y};
  cap_counter(c, open.ctx, d.row, d.limit_value);
  // Read after cap_counter has been given this row, since the stopped state picks both the colour
  // of the two cells and the kind of help below.
  const std::size_t colour = c.counter_stopped != 0 ? kStoppedColour : kPlainColour;
  set_cell(c, state, d.label_cell, d.x, d.y, colour);
  open.cell_text(items, d.label_cell, d.label, 0);
  set_cell(c, state, d.value_cell, d.value_x, d.y, colour);
  open.cell_text(items, d.value_cell, d.value_text, 1);

  // run_actions clears checks_done when a reward is due and sets it again behind the queued
  // announcement, so the selected row's help stays away until the news is over.
  if (d.row != c.selected_row || c.checks_done == 0) return;
  if (c.counter_stopped == 0) {
    show_book_help(state, frame, c.message_showing != 0, *d.help, d.help_line, d.help_text);
  } else if (c.page_motion == 0) {
    show_stop_help(open, state, frame);
  }
}

void draw_counter_row(OpenBook& open, FieldUiState& state, FieldUiFrame& frame, DrawList& items, std::int32_t row,
                      const CounterRow& record) {
  Bytes help = record.help_a;
  // The help sentence takes the bare number, while the value cell gets it padded; both come from
  // the same record.
  append(help, decimal(record.value));
  append(help, sjis::encode(open.ctx.book->cnt0));
  append(help, record.help_b);
  // Right-aligned in five places so that the last digits line up down the column; a longer number
  // simply takes more room.
  const std::string value = fmt::format("{:>5}", record.value);
  // Each row owns two cells, starting after cell 0: row 0 uses 1 and 2, row 3 uses 7 and 8.
  draw_counter(open, state, frame, items,
               {.row = row,
                .label_cell = std::size_t(2 * row + 1),
                .value_cell = std::size_t(2 * row + 2),
                .label = record.name,
                .value_text = Bytes(value.begin(), value.end()),
                .x = record.x,
                .y = record.y,
                .value_x = record.value_x,
                .value = record.value,
                .limit_value = record.value,
                .help = record.msg,
                .help_line = 3,
                .help_text = std::move(help)});
}

// Reads the same index that give_next_reward later advances, so the message must be built before
// its GiveReward runs. Rewards go to the front of the queue, so a later check sees the index
// already moved on.
std::vector<BookAction> unlock_announcement(const BookCtx& ctx, const SaveData& save) {
  std::vector<BookAction> out{action::Sound{74}};
  const std::uint8_t index = save.u8_at(kRewardsGiven);
  if (index < ctx.book->item_list.size()) {
    const BOOKITEMDATA& row = ctx.book->item_list[index];
    const std::vector<std::string_view>& words = ctx.world->book;
    const auto word = [&](std::size_t i) { return i < words.size() ? sjis::encode(words[i]) : Bytes{}; };
    std::optional<std::size_t> unlock;
    // Kinds 1, 2 and 4 are the ones give_next_reward turns into music, wallpaper and movie bits. A
    // row of kind 2 with number 7 starts with word 1 followed by 7; another kind gets no message.
    if (row.e0 == 1) unlock = 2;
    if (row.e0 == 2) unlock = 1;
    if (row.e0 == 4) unlock = 3;
    if (unlock) {
      action::Message m;
      Bytes first = word(*unlock);
      append(first, digits_text(2, std::uint64_t(std::uint32_t(row.e1)), true));
      m.lines[0] = std::move(first);
      m.lines[1] = word(0);
      if (row.e0 == 4) m.lines[2] = sjis::encode(ctx.book->movie_notice);
      out.push_back(std::move(m));
    }
  }
  // Queued even when no message was made, because running it moves the index past the row.
  out.push_back(action::GiveReward{});
  return out;
}

// Returns the whole sequence for one reached level, in playing order; run_actions puts it at the
// front of its queue. The level counts from 1, one more than the row's place in the reward list.
std::vector<BookAction> build_reward_actions(const BookContent& content, const BookCtx& ctx, const SaveData& save,
                                             const BOOKITEM& row, std::int32_t slot, std::int32_t level) {
  const std::uint32_t b = content.book;
  if (b >= kBooks || slot < 0 || slot > 3) store::index_out_of_range(4 * std::size_t(b) + std::size_t(slot), 32);
  // The save holds four level bytes per book, so book 6, slot 2 is byte 26. A stored level of 3
  // silences levels 1 to 3, which keeps a reward from being given twice.
  if (save.u8_at(kRewardLevels + 4 * std::size_t(b) + std::size_t(slot)) >= level) return {};
  const Book& t = *ctx.book;
  // Each wait holds the queue for five frames, so the flashes are seen apart and the message
  // follows the second one.
  std::vector<BookAction> out{action::Sound{94}, action::Flash{}, action::Wait{5}, action::Flash{}, action::Wait{5}};
  // The creature book's first slot closes its food list before the news.
  if (b == 7 && slot == 0 && ctx.later) {
    out.push_back(action::Closing{1});
    out.push_back(action::CloseMessage{});
  }
  // A slot without a message of its own still gets the book's header and the unlock below.
  if (auto m = slot_message(t, b, slot, row.e0)) out.push_back(std::move(*m));
  const BookMsg& header = header_message(t, b);
  action::Message head;
  head.lines[0] = encode(header.str[1]);
  head.lines[1] = encode(header.str[2]);
  out.push_back(std::move(head));
  for (BookAction& a : unlock_announcement(ctx, save)) out.push_back(std::move(a));
  // Runs after GiveReward with no wait between them, so grant and level are saved in the same
  // pass. The page closes only on an empty queue, so cancel cannot cut in before this.
  out.push_back(action::StoreLevel{slot, std::uint8_t(level)});
  if (b == 7 && ctx.later) out.push_back(action::Closing{0});
  return out;
}

}  // namespace tovel::fieldui::book
