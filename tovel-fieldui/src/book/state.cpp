// The open record book's frame: the fade to black, the cover stream the area host plays,
// the content built when the stream has ended, then the page frames with their queued
// actions, and the close on cancel.
#include <string>

#include "book_save.h"
#include "tovel/data/book_tables.h"
#include "tovel/data/fatal.h"
#include "tovel/data/tables.h"
#include "tovel/data/world_tables.h"
#include "tovel/fieldui/book/mod.h"
#include "tovel/fieldui/book/pages.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui::book {

namespace {

constexpr std::uint32_t kOpaqueBlack = 0x80000000u;
constexpr std::uint32_t kOpeningFlash = 0x80608080u;
constexpr std::uint32_t kRewardFlash = 0x80FFFFFFu;
constexpr std::array<float, 2> kMessageAt{39.0f, 430.0f};

void push_byte(const FieldUiFrame& frame, std::uint64_t kind, std::int32_t byte) { frame.push({.kind = kind, .a = byte}); }

// The palette replacement of a book's cover: books past the first have one when the group
// lists a palette at the book's place.
std::optional<Bytes> cover_palette(const Book& tables, std::uint32_t book) {
  if (book == 0 || book >= tables.stream_cluts.size()) return std::nullopt;
  const std::string_view clut = tables.stream_cluts[book];
  return Bytes(clut.begin(), clut.end());
}

// The reward row the unlock list's index names grants its bit: music, a wallpaper or a
// movie; the index moves on in every case, as the console's byte did.
void give_next_reward(SaveData& save, const Book& tables) {
  const std::uint8_t index = save.u8_at(kRewardsGiven);
  if (index < tables.item_list.size()) {
    const BOOKITEMDATA& row = tables.item_list[index];
    std::optional<std::size_t> base;
    if (row.e0 == 1) base = kMusicBits;
    if (row.e0 == 2) base = SaveData::kWallBits;
    if (row.e0 == 4) base = kMovieBits;
    // Numbers count from 1; a row numbered 0 or below names no bit.
    if (base && row.e1 >= 1) {
      const auto n = static_cast<std::uint32_t>(row.e1 - 1);
      const std::size_t at = *base + 4 * std::size_t(n / 32);
      save.set_u32(at, save.u32_at(at) | (1u << (n % 32)));
    }
  }
  save.set_u8(kRewardsGiven, static_cast<std::uint8_t>(index + 1));
}

}  // namespace

std::span<const std::int32_t> book_trader_items(std::int32_t) { return {}; }

SaveData& book_save(const FieldUiFrame& frame) {
  if (!frame.context || !frame.context->save) fatal("a record book runs without a save block");
  return *frame.context->save;
}

std::array<std::int32_t, 3> book_window(const FieldUiState& state, std::uint32_t book) {
  const std::vector<std::uint32_t>& table = state.ctrl.book_words;
  const std::size_t at = 3 * std::size_t(book);
  if (at + 2 >= table.size()) store::index_out_of_range(at + 2, table.size());
  return {std::int32_t(table[at]), std::int32_t(table[at + 1]), std::int32_t(table[at + 2])};
}

std::unique_ptr<OpenBook> make_book(FieldUiState& state, std::uint32_t book, const BookCtx& ctx) {
  // The window table is the state's own copy: the partner and creature pages resize their
  // windows in it, and the session carries it from one area to the next.
  if (state.ctrl.book_words.empty())
    for (std::int32_t w : ctx.book->ofs) state.ctrl.book_words.push_back(static_cast<std::uint32_t>(w));
  return std::make_unique<OpenBook>(book, ctx);
}

std::unique_ptr<RecordBook> open_record_book(FieldUiState& state, std::uint32_t book) {
  const Volume volume = Volume::from_index(state.volume);
  const BookCtx ctx{.book = &store::book(volume),
                    .world = &store::world(volume),
                    .volume = std::int32_t(state.volume) + 1,
                    .later = state.volume >= 1,
                    .trader_items = book_trader_items(state.volume),
                    .store_tables = true};
  return make_book(state, book, ctx);
}

DrawList OpenBook::step(FieldUiState& ui, FieldUiFrame& frame) {
  demo::ScreenFade& fade = ui.ctrl.fade;
  switch (step_state) {
    case 0:
      step_state = 1;
      return {};
    case 1: {
      // All four layers busy: the book opens without its fade.
      if (fade_layer < 0) fade_layer = fade.fade_to(12, 0, kOpaqueBlack);
      if (fade_layer >= 0 && fade_layer <= 3) {
        const demo::FadeLayer& layer = fade.layers[std::size_t(fade_layer)];
        if (layer.counter < layer.length) return {};
      }
      ui.ctrl.ui_open = 0;
      push_byte(frame, event_kind::kHold, 0);
      push_byte(frame, kWorldHidden, 1);
      phase_word = 2;
      step_state = 2, delay = 1;
      return {};
    }
    case 2: {
      if (delay > 0) {
        --delay;
        return {};
      }
      if (fade_layer >= 0 && fade_layer <= 3) fade.clear(fade_layer);
      FieldUiEvent play{.kind = kStreamPlay, .a = ctx.book->cover_stream + std::int32_t(book)};
      play.text = cover_palette(*ctx.book, book);
      frame.push(std::move(play));
      step_state = 3, delay = 1;
      return {};
    }
    case 3:
      if (delay > 0) {
        --delay;
        return {};
      }
      step_state = 4;
      [[fallthrough]];
    case 4:
      if (stream_done_byte == 0) return {};
      fade.flash(12, kOpeningFlash);
      frame.push({.kind = kStreamStop});
      push_byte(frame, kWorldHidden, 0);
      phase_word = 1;
      ui.ctrl.ui_open = 1;
      push_byte(frame, event_kind::kHold, 1);
      frame.push({.kind = event_kind::kFade});
      content = BookContent::build(book, ui, frame, ctx);
      content->redraw = spare;
      push_se(frame, 98);
      step_state = 5;
      return {};
    case 5: return pages(ui, frame);
    default: return {};
  }
}

DrawList OpenBook::pages(FieldUiState& ui, FieldUiFrame& frame) {
  DrawList items;
  if (!content) return items;
  BookContent& c = *content;
  // The page is drawn once a frame: before the update when nothing waits, else after the
  // queue has run.
  const bool idle = c.actions.empty();
  if (idle) {
    draw(ui, frame, items);
    book_page_update(c, ctx);
  }
  run_actions(ui, frame);
  if (!idle) draw(ui, frame, items);
  const bool cancel = frame.pad && (frame.pad->pressed & frame_cancel_mask(frame)) != 0;
  if (c.wait_cancel != 0) {
    c.wait_cancel = cancel ? 1 : 0;
  } else {
    book_page_input(*this, ui, frame);
    // Cancel closes the book from its page, wherever the list's selection stands; a
    // sub-view's cancel only closes the sub-view.
    if (c.page_mode == 0 && c.wait_cancel == 0 && cancel) c.close_request = 1;
  }
  if (c.actions.empty() && c.close_request != 0) {
    push_se(frame, 19);
    phase_word = 0;
    step_state = 6;
  }
  return items;
}

void OpenBook::run_actions(FieldUiState& ui, FieldUiFrame& frame) {
  BookContent& c = *content;
  BookActions& queue = c.actions;
  while (!queue.empty()) {
    BookAction next = std::move(queue.front());
    queue.pop_front();
    switch (next.index()) {
      case 0: {
        const auto& check = std::get<action::RewardCheck>(next);
        queue.push_front(action::ChecksDone{1});
        const std::span<const BOOKITEM> rows = reward_list(*ctx.book, check.list);
        if (check.level < 0 || std::uint64_t(check.level) >= rows.size())
          store::index_out_of_range(std::size_t(check.level), rows.size());
        const BOOKITEM& row = rows[std::size_t(check.level)];
        if (check.value < row.e0) break;
        c.checks_done = 0;
        const std::vector<BookAction> reward = build_reward_actions(c, ctx, book_save(frame), row, check.slot,
                                                                    std::int32_t(check.level) + 1);
        queue.insert(queue.begin(), reward.begin(), reward.end());
        break;
      }
      case 1: c.checks_done = std::get<action::ChecksDone>(next).value; break;
      case 2: push_se(frame, std::get<action::Sound>(next).code); break;
      case 3: ui.ctrl.fade.flash(5, kRewardFlash); break;
      case 4: {
        const std::int32_t frames = std::get<action::Wait>(next).frames;
        if (frames > 1) queue.push_front(action::Wait{frames - 1});
        return;
      }
      case 5: {
        const auto& lines = std::get<action::Message>(next).lines;
        const auto view = [](const std::optional<Bytes>& l) { return l ? desktop::OptText(*l) : std::nullopt; };
        ui.ctrl.box.say_hold({view(lines[0]), view(lines[1]), view(lines[2]), std::nullopt}, frame_names(frame));
        ui.ctrl.box.position = kMessageAt;
        c.message_showing = 1;
        queue.push_front(action::AwaitAnswer{});
        break;
      }
      case 6:
        if (step_own_box(ui, frame) != 0) {
          ui.ctrl.box.close();
          c.message_showing = 0;
          break;
        }
        queue.push_front(action::AwaitAnswer{});
        return;
      case 7: ui.ctrl.box.close(); break;
      case 8: c.closing = std::get<action::Closing>(next).value; break;
      case 9: give_next_reward(book_save(frame), *ctx.book); break;
      case 10: {
        const auto& store_level = std::get<action::StoreLevel>(next);
        if (store_level.slot < 0 || store_level.slot > 3)
          store::index_out_of_range(std::size_t(store_level.slot), 4);
        book_save(frame).set_u8(kRewardLevels + 4 * std::size_t(book) + std::size_t(store_level.slot),
                                store_level.level);
        break;
      }
      default: fatal("a record book's action of no kind");
    }
  }
}

}  // namespace tovel::fieldui::book
