/*
 * Runs the message board from the save's state bytes to the drawn frame. open copies the posted
 * posts of the current table into views and calls refresh, which starts the typing page if a live
 * post is among them. update then runs one page a frame; a page draws first and handles the pad
 * after, so a key's effect shows on the next frame. Positions in views skip what is not posted, so
 * views carry their table indexes for addressing the save. Reading a post changes both its view
 * and its save byte.
 */
#include "tovel/toppage/bbs.h"

#include <algorithm>
#include <limits>

#include "tovel/data/sjis.h"
#include "tovel/data/tables.h"
#include "tovel/desktop/message.h"
#include "tovel/toppage/codes.h"

namespace tovel::toppage {

using desktop::SaveContext;
using desktop::TextStyle;

namespace {

constexpr std::uint32_t kUp = 0x1000, kDown = 0x4000;
constexpr std::size_t kHighlightColour = 4, kTextColour = 7;
// The five name and time records of the save that thread 29's second post lists.
constexpr std::int32_t kRecordThread = 29, kRecordPost = 1, kRecords = 5;
// Within a 40-byte record the name comes first and the time 20 bytes after it: record 1 has its
// name at 26525 and its time at 26545.
constexpr std::size_t kRecordTimes = 26505, kRecordNames = 26485, kRecordStride = 40, kRecordEnd = 34096;

Bytes encode(const std::optional<std::string_view>& text) { return text ? sjis::encode(*text) : Bytes{}; }

bool is_colour_escape(std::span<const std::uint8_t> b, std::size_t i) {
  // A '#' as the last byte, or before another letter, is plain text and counts as a visible byte.
  if (i + 1 >= b.size() || b[i] != '#') return false;
  const std::uint8_t c = b[i + 1];
  return c == 'B' || c == 'G' || c == 'R' || c == 'W' || c == 'Y';
}

std::uint32_t colour_word(const desktop::KanjiFont& font, std::size_t index) {
  // The first component lands in the lowest byte: {0x11, 0x22, 0x33, 0x44} packs to 0x44332211.
  const Rgba c = store::element(font.colours, index);
  return std::uint32_t(c[0]) | std::uint32_t(c[1]) << 8 | std::uint32_t(c[2]) << 16 | std::uint32_t(c[3]) << 24;
}

// A save text of a board record: up to its first zero byte, never past the card's block.
Bytes record_text(const SaveData& save, std::size_t offset) {
  Bytes out;
  for (std::size_t at = offset; at < kRecordEnd; ++at) {
    const std::uint8_t b = save.u8_at(at);
    if (b == 0) break;
    out.push_back(b);
  }
  return out;
}

Bytes joined(const Bytes& label, const Bytes& text) {
  Bytes out = label;
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

std::vector<TextStyle> slots(std::size_t n) { return std::vector<TextStyle>(n, TextStyle::make(3, 16)); }

// The icon's row of the board picture; a number from the tables outside the picture's
// reach draws an empty cell rather than overflowing the texel offset.
std::int32_t icon_row(std::int32_t icon) { return std::clamp(icon, 0, 0xFFFF); }

}  // namespace

std::uint8_t post_state(const SaveData& save, std::size_t thread, std::size_t post) {
  // Posts are addressed by a flat index: thread 29, post 1 is 48 * 29 + 1 = 1393, and the last one
  // is 6143, thread 127 post 47.
  const std::size_t index = kPostsPerThread * thread + post;
  return index < kBoardSize ? save.u8_at(kBoardStates + index) : 0;
}

void set_post_state(SaveData& save, std::size_t thread, std::size_t post, std::uint8_t state) {
  const std::size_t index = kPostsPerThread * thread + post;
  if (index < kBoardSize) save.set_u8(kBoardStates + index, state);
}

// The count is in bytes, two for a full-width character, so #R followed by two such characters
// gives 4. draw_writing halves it to get characters.
std::int32_t visible_length(std::span<const std::uint8_t> bytes) {
  std::int32_t n = 0;
  for (std::size_t i = 0; i < bytes.size() && bytes[i] != 0;) {
    if (is_colour_escape(bytes, i)) {
      i += 2;
      continue;
    }
    ++n, ++i;
  }
  return n;
}

Bytes reveal_prefix(std::span<const std::uint8_t> bytes, std::int32_t start, std::int32_t count) {
  // The window widens by an escape's two bytes wherever it meets one, so the characters
  // it counts are the ones the player sees.
  std::int64_t from = 2 * std::int64_t(std::max(start, 0)), to = 2 * (std::int64_t(std::max(start, 0)) + count);
  Bytes out;
  // For #RABCD with start 0 and count 1, to begins at 2, the escape moves it to 4, and the result
  // is #RAB. With start and count both 0 the loop does not run, so not even a leading escape is
  // returned.
  for (std::int64_t i = 0; i < to && std::size_t(i) < bytes.size() && bytes[std::size_t(i)] != 0; ++i) {
    if (is_colour_escape(bytes, std::size_t(i))) {
      if (i >= from) out.insert(out.end(), {bytes[std::size_t(i)], bytes[std::size_t(i) + 1]});
      // An escape before the window moves its start as well and is not copied; one inside the
      // window moves just the end.
      if (i < from) from += 2;
      to += 2, ++i;
      continue;
    }
    if (i >= from) out.push_back(bytes[std::size_t(i)]);
  }
  return out;
}

std::int32_t ps2_div(std::int32_t a, std::int32_t b) {
  // C++ leaves division by zero and the most negative value over -1 undefined, so both are
  // answered before the real division.
  if (b == 0) return a >= 0 ? -1 : 1;
  if (a == std::numeric_limits<std::int32_t>::min() && b == -1) return a;
  return a / b;
}

ScrollBar ScrollBar::make(std::int32_t top, std::int32_t height, std::int32_t visible) {
  ScrollBar bar;
  bar.top = top, bar.height = height, bar.visible = visible, bar.thumb_length = height;
  return bar;
}

void ScrollBar::set_total(std::int32_t n) {
  total = n;
  // With more rows than fit, the thumb takes the visible share of the bar: height 329 with 18 of
  // 19 rows gives 5922 / 19 = 311. The product is taken in 64 bits. Fewer rows than fit leave a
  // full-length thumb.
  thumb_length = (total >= visible && total >= 1) ? std::int32_t(std::int64_t(height) * visible / total) : height;
}

// Call set_total first, as the offset uses its total and thumb length. In a bar of 329 with 18 of
// 19 rows visible, position 1 gives 1 * (329 - 311) / (19 - 18) = 18, which puts the thumb's end
// on the bar's end.
void ScrollBar::set_position(std::int32_t p) {
  position = p;
  // A total equal to the visible rows divides by zero, as the console does: the thumb
  // then sits one pixel above the bar.
  thumb_offset = total - first <= 0 ? 0 : ps2_div(position * (height - thumb_length), total - first - visible);
}

BoardPostText BoardPostText::from_table(const BoardPost& post) {
  BoardPostText out{encode(post.author), encode(post.time), {}, post.no, 0};
  for (std::string_view line : post.lines) out.lines.push_back(sjis::encode(line));
  out.line_count = std::int32_t(out.lines.size());
  return out;
}

BoardData BoardData::from_table(const TopPage& table, desktop::QrsFileRef file,
                                std::optional<desktop::ClutTexture> picture) {
  const auto threads = [](const std::vector<BoardThread>& rows) {
    std::vector<BoardThreadText> out;
    for (const BoardThread& t : rows) {
      BoardThreadText thread{encode(t.title), {}};
      // A thread without posts is still added, empty, because a thread's place in this list is
      // also its index in the save's state table.
      if (t.posts)
        for (const BoardPost& p : *t.posts) thread.posts.push_back(BoardPostText::from_table(p));
      out.push_back(std::move(thread));
    }
    return out;
  };
  return {threads(table.threads),
          threads(table.threads_parody),
          {sjis::encode(table.new_msg), sjis::encode(table.no_msg), sjis::encode(table.author),
           sjis::encode(table.time), sjis::encode(table.player)},
          std::move(picture),
          std::move(file)};
}

const std::vector<BoardThreadText>& BoardData::current(const SaveData& save) const {
  // Both boards share the same state bytes, so the switch changes the texts and not what is marked
  // as read.
  return save.u8_at(kParodyMode) != 0 ? threads_parody : threads;
}

std::int32_t PageRepeat::step(const PadState& pad) {
  std::int32_t move = 0;
  if (pad.pressed & kUp)
    move = -1, flag = 1;
  else if (pad.pressed & kDown)
    move = 1, flag = 1;
  else if (pad.repeat & (kUp | kDown)) {
    // A press or release does not clear the counter, so the first repeat of a new hold can come in
    // fewer than six frames. Up wins if both directions are in the mask.
    if (++counter >= 6) counter = 0, move = (pad.repeat & kUp) ? -1 : 1;
  }
  if (pad.released & (kUp | kDown)) flag = 0;
  return move;
}

Board Board::make() {
  Board b;
  b.new_msg_slot = b.no_msg_slot = b.thread_slot = TextStyle{};
  return b;
}

PostView Board::post_view(std::int32_t thread, std::int32_t post, const BoardPostText& text, std::uint8_t state,
                          const SaveData& save, const BoardLabels& labels) {
  // A live post enters the view as unread because recompute_marks tests for kPostUnread alone.
  PostView view{text.subject, std::vector<std::optional<Bytes>>(kPostLines), post,
                state == kPostLive ? kPostUnread : state, text.icon, text.line_count};
  view.lines[0] = text.subject;
  view.lines[1] = joined(labels.author, text.author);
  view.lines[2] = Bytes{};
  for (std::size_t i = 0; i < text.lines.size() && 3 + i < kPostLines; ++i) view.lines[3 + i] = text.lines[i];
  // The records replace text lines in pairs, five apart: 7 and 8 for the first, 27 and 28 for the
  // fifth. This must follow the copying of the text, which would otherwise overwrite them.
  if (thread == kRecordThread && post == kRecordPost)
    for (std::int32_t j = 0; j < kRecords; ++j) {
      const std::size_t at = std::size_t(j) * kRecordStride;
      view.lines[std::size_t(7 + 5 * j)] = joined(labels.time, record_text(save, kRecordTimes + at));
      view.lines[std::size_t(8 + 5 * j)] = joined(labels.player, record_text(save, kRecordNames + at));
    }
  return view;
}

void Board::open(const BoardData& data, SaveContext& context) {
  // A board still open is closed first, so what was read is in the save before the views are
  // rebuilt from it.
  close(context);
  thread_bar = ScrollBar::make(62, 329, kThreadRows);
  post_bar = ScrollBar::make(62, 133, kPostRows);
  message_bar = ScrollBar::make(225, 165, kMessageRows);
  sprite.reset();
  if (data.picture) {
    desktop::Sprite s;
    s.texture = data.picture->tex_ref();
    s.tex_height = std::int32_t(data.picture->height);
    s.layer = kLayer;
    sprite = std::move(s);
  }
  new_msg_slot = no_msg_slot = thread_slot = TextStyle::make(3, 16);
  thread_slots = slots(kThreadRows);
  post_slots = slots(kPostRows);
  message_slots = slots(kMessageRows);
  for (auto [player, name] : {std::pair{&thread_page, "ANM_xdtbbsa1"}, std::pair{&message_page, "ANM_xdtbbsa0"}}) {
    player->bind(data.file, name);
    // Both page animations get one step here; the page functions below draw them without stepping.
    player->step();
  }
  page = kThreadList;
  views.clear();
  const SaveData& save = *context.save;
  const auto& table = data.current(save);
  for (std::size_t t = 0; t < table.size(); ++t) {
    ThreadView view{table[t].title, {}, std::int32_t(t), kPostRead};
    for (std::size_t p = 0; p < table[t].posts.size(); ++p) {
      const std::uint8_t state = post_state(save, t, p);
      if (state == 0) continue;
      view.posts.push_back(
          post_view(std::int32_t(t), std::int32_t(p), table[t].posts[p], state, save, data.labels));
    }
    if (!view.posts.empty()) views.push_back(std::move(view));
  }
  recompute_marks();
  // refresh chooses the first page, so the views must be complete by now: it looks for the live
  // post in them and may replace kThreadList with kWriting.
  refresh(context);
  shown = open_ = true;
  finished = false;
  blink_period = 30;
}

void Board::close(SaveContext& context) {
  if (!open_) return;
  // Posts still unread or live keep their save byte, as only views in the read state are written.
  // This must come before the views are cleared.
  for (const ThreadView& t : views)
    for (const PostView& p : t.posts)
      if (p.state == kPostRead) set_post_state(*context.save, std::size_t(t.index), std::size_t(p.index), kPostRead);
  views.clear();
  thread_slots.clear(), post_slots.clear(), message_slots.clear();
  new_msg_slot = no_msg_slot = thread_slot = TextStyle{};
  sprite.reset();
  shown = open_ = false;
}

std::pair<std::int32_t, std::int32_t> Board::find_live_post(const SaveData& save) {
  // The scan covers all 6144 state bytes in table order and stops at the first live post, so
  // several live posts are shown in that order. It may find one that the current table lacks;
  // refresh allows for that.
  for (std::size_t t = 0; t < kThreads; ++t)
    for (std::size_t p = 0; p < kPostsPerThread; ++p)
      if (post_state(save, t, p) == kPostLive) return {std::int32_t(t), std::int32_t(p)};
  return {-1, -1};
}

void Board::recompute_marks() {
  // The marks come from the states held in views, while any_unread asks the save, where a live
  // post counts too.
  for (ThreadView& t : views)
    t.mark = std::any_of(t.posts.begin(), t.posts.end(), [](const PostView& p) { return p.state == kPostUnread; })
                 ? kPostUnread
                 : kPostRead;
}

void Board::refresh(SaveContext& context) {
  target_thread.reset(), target_post.reset();
  writing = Writing{};
  std::tie(live_thread, live_post) = find_live_post(*context.save);
  for (std::size_t t = 0; live_thread >= 0 && t < views.size(); ++t) {
    if (views[t].index != live_thread) continue;
    for (std::size_t p = 0; p < views[t].posts.size(); ++p)
      if (views[t].posts[p].index == live_post) target_thread = std::int32_t(t), target_post = std::int32_t(p);
  }
  if (!target_thread) {
    page = kThreadList;
    recompute_marks();
    return;
  }
  const auto& line = views[std::size_t(*target_thread)].posts[std::size_t(*target_post)].lines[3];
  writing.visible = line ? visible_length(*line) : 0;
  // Remembered so that leave_thread looks for another live post before going back to the list.
  through_live = true;
  page = kWriting;
}

bool Board::any_unread(const ThreadView& thread, const SaveData& save) const {
  return std::any_of(thread.posts.begin(), thread.posts.end(), [&](const PostView& p) {
    return is_unread(post_state(save, std::size_t(thread.index), std::size_t(p.index)));
  });
}

void Board::sound(BoardInput& input, std::uint32_t n) { input.requests.push_back({.code = kCodeSe, .a = n}); }

void Board::draw_text(BoardInput& input, TextStyle& slot, std::span<const std::uint8_t> text, float x, float y,
                      bool highlighted, std::int16_t layer) {
  slot.colour = colour_word(input.font, highlighted ? kHighlightColour : kTextColour);
  slot.x = x, slot.y = y;
  input.layers.draw_text(input.font, slot, layer, desktop::full_screen_scaled(), text, input.names);
  slot.colour = colour_word(input.font, kTextColour);
}

// Nothing is drawn without the picture. u and v count steps of 16 in the picture, while w and h
// are the cell's size as it is. A negative width or height keeps that size; draw_thumb passes its
// own to stretch one cell along the bar.
void Board::draw_cell(std::int32_t u, std::int32_t v, std::int32_t w, std::int32_t h, float x, float y, float width,
                      float height) {
  if (!sprite) return;
  desktop::Sprite& s = *sprite;
  s.grid_u = 16 * u, s.grid_v = 16 * v, s.cell_w = w, s.cell_h = h, s.columns = 1;
  s.x = x, s.y = y;
  s.width = width < 0 ? float(w) : width;
  s.height = height < 0 ? float(h) : height;
  s.draw_cell(0, desktop::full_screen_scaled());
}

void Board::draw_thumb(const ScrollBar& bar) {
  draw_cell(16, 16, 8, 5, 472, float(bar.top + bar.thumb_offset), 5, float(bar.thumb_length));
}

void Board::draw_arrow(bool below, float y) {
  if (!below) return;
  // The counter climbs from 0 to 31 before a flip, so with period 30 the arrow changes every 32
  // calls. Calls with below false return earlier and leave the blink where it was.
  if (blink_counter > blink_period)
    blink = !blink, blink_counter = 0;
  else
    ++blink_counter;
  if (blink && shown) draw_cell(0, 64, 16, 16, 240, y);
}

void Board::draw_thread_list(const BoardData&, BoardInput& input) {
  thread_page.draw(input.layers);
  const std::int32_t count = std::int32_t(views.size());
  const bool keys = input.menu_page == -1;
  const std::uint32_t cancel = input.context.save->u16_at(SaveData::kCancelMask);
  const std::uint32_t confirm = input.context.save->u16_at(SaveData::kConfirmMask);
  if (count == 0) {
    if (keys && (input.pad.pressed & cancel)) sound(input, kSoundBack), page = kLeaving;
    return;
  }
  // Scrolls just enough to keep the cursor in the 18 rows: from top 0, cursor 18 gives top 18 - 17
  // = 1. A cursor that wrapped to the other end last frame is followed here as well.
  thread_top = std::min(thread_top, thread_cursor);
  if (thread_cursor >= thread_top + kThreadRows) thread_top = thread_cursor - (kThreadRows - 1);
  const std::int32_t end = std::min(thread_top + kThreadRows, count);
  for (std::int32_t row = thread_top; row < end; ++row) {
    const std::int32_t k = row - thread_top;
    const float y = float(65 + 18 * k);
    const ThreadView& t = views[std::size_t(row)];
    if (any_unread(t, *input.context.save)) draw_cell(0, 0, 32, 16, 50, y);
    draw_text(input, thread_slots[std::size_t(k)], t.title, 100, y, row == thread_cursor);
  }
  thread_bar.set_total(count);
  thread_bar.set_position(thread_top);
  draw_thumb(thread_bar);
  draw_arrow(end < count, 390);

  if (keys && (input.pad.pressed & confirm)) {
    sound(input, kSoundOpen), page = kThread;
    // These fields are shared by all threads, so entering one resets them to its first post, with
    // the title shown and no text open.
    post_cursor = post_top = title_hidden = reading = message_top = 0;
    return;
  }
  if (keys && (input.pad.pressed & cancel)) {
    sound(input, kSoundBack), page = kLeaving;
    return;
  }
  // Moves do not depend on the system menu's page, unlike confirm and cancel. Past either end the
  // cursor wraps to the other.
  if (const std::int32_t move = input.repeat.step(input.pad)) {
    sound(input, kSoundMove);
    thread_cursor += move;
    if (thread_cursor < 0) thread_cursor = count - 1;
    if (thread_cursor >= count) thread_cursor = 0;
  }
}

// partial is the line being typed: those before it are whole and those after it are skipped. A
// caller that wants everything whole passes 128, which no line reaches.
void Board::draw_lines(BoardInput& input, const PostView& post, std::int32_t top, std::int32_t partial) {
  for (std::int32_t k = 0; k < kMessageRows; ++k) {
    const std::int32_t line = top + k;
    if (line < 0 || line > partial || std::size_t(line) >= kPostLines) continue;
    const auto& text = post.lines[std::size_t(line)];
    if (!text) continue;
    const float y = float(216 + 18 * k);
    const Bytes shown_text = line == partial ? reveal_prefix(*text, 0, writing.revealed) : *text;
    draw_text(input, message_slots[std::size_t(k)], shown_text, 48, y, false);
  }
  if (top == 0) draw_cell(32, 16 * icon_row(post.icon), 64, 16, float(8 * post.subject.size() + 54), 216);
}

void Board::draw_thread(const BoardData& data, BoardInput& input) {
  message_page.draw(input.layers);
  const bool keys = input.menu_page == -1;
  SaveData& save = *input.context.save;
  const std::uint32_t cancel = save.u16_at(SaveData::kCancelMask), confirm = save.u16_at(SaveData::kConfirmMask);
  ThreadView& thread = views[std::size_t(thread_cursor)];
  const std::int32_t count = std::int32_t(thread.posts.size());
  if (count == 0) {
    draw_text(input, no_msg_slot, data.labels.no_msg, 151, 100, false);
    if (keys && (input.pad.pressed & cancel)) sound(input, kSoundBack), leave_thread(input.context);
    return;
  }
  if (post_top > post_cursor) post_top = post_cursor;
  // The title takes one of the seven rows, leaving six for posts. Moving to post 6 hides it and
  // gives seven rows from top 0; post 7 then scrolls to top 1.
  if (post_cursor > post_top + (title_hidden ? 6 : 5)) title_hidden = 1, post_top = post_cursor - 6;
  const std::int32_t rows = title_hidden ? kPostRows : kPostRows - 1;
  if (!title_hidden) {
    draw_text(input, thread_slot, thread.title, 80, 65, false);
    if (any_unread(thread, save)) draw_cell(0, 0, 32, 16, 48, 65);
  }
  // The title counts as a row of the scroll bar, hence count + 1 here and post_top + 1 once it is
  // hidden.
  post_bar.set_total(count + 1);
  post_bar.set_position(title_hidden ? post_top + 1 : 0);
  draw_thumb(post_bar);
  const float y0 = title_hidden ? 81 : 97;
  const std::int32_t end = std::min(post_top + rows, count);
  for (std::int32_t i = post_top; i < end; ++i) {
    const std::int32_t k = i - post_top;
    const float y = y0 + float(16 * k);
    const PostView& post = thread.posts[std::size_t(i)];
    if (i == 0) draw_cell(0, 16, 16, 16, 80, y - 16);
    draw_text(input, post_slots[std::size_t(k)], post.subject, 112, y, i == post_cursor);
    if (is_unread(post_state(save, std::size_t(thread.index), std::size_t(post.index)))) draw_cell(0, 0, 32, 16, 48, y);
    draw_cell(0, i == count - 1 ? 48 : 32, 16, 16, 80, y);
    draw_cell(16, 32, 16, 16, 96, y);
    draw_cell(32, 16 * icon_row(post.icon), 64, 16, float(8 * post.subject.size() + 126), y);
  }
  // The arrows share one blink counter, so drawing this one beside the text's arrow would advance
  // it twice a frame.
  if (!reading) draw_arrow(end < count, 195);

  PostView& post = thread.posts[std::size_t(post_cursor)];
  if (reading) {
    const std::int32_t total = post.line_count + 3;
    message_top = std::clamp(message_top, 0, std::max(0, post.line_count - 7));
    message_end = std::min(message_top + kMessageRows, total);
    draw_lines(input, post, message_top, std::int32_t(kPostLines));
    message_bar.set_total(total);
    message_bar.set_position(message_top);
    draw_thumb(message_bar);
    draw_arrow(message_end < total, 395);
    if (keys && (input.pad.pressed & cancel)) {
      sound(input, kSoundBack);
      // The post becomes read on leaving its text, not on opening it. View and save change
      // together, since the unread marks are drawn from the save and close writes from the view.
      reading = 0;
      post.state = kPostRead;
      set_post_state(save, std::size_t(thread.index), std::size_t(post.index), kPostRead);
      return;
    }
    message_top += input.repeat.step(input.pad);
    message_top = std::clamp(message_top, 0, std::max(0, post.line_count - 7));
    return;
  }
  if (keys && (input.pad.pressed & confirm)) {
    sound(input, kSoundOpen);
    reading = 1, message_top = 0;
    return;
  }
  if (keys && (input.pad.pressed & cancel)) {
    sound(input, kSoundBack);
    leave_thread(input.context);
    return;
  }
  const std::int32_t move = input.repeat.step(input.pad);
  if (move == 0) return;
  sound(input, kSoundMove);
  if (move < 0) {
    // Up from the first post brings a hidden title back without moving the cursor, and only the
    // next press wraps to the last post. The scroll test near the top of this function then fits
    // post_top on the next frame.
    if (post_cursor > 0)
      --post_cursor;
    else if (title_hidden)
      title_hidden = 0, post_top = 0;
    else
      post_cursor = count - 1;
  } else if (++post_cursor >= count) {
    post_cursor = 0, post_top = 0, title_hidden = 0;
  }
}

void Board::leave_thread(SaveContext& context) {
  post_cursor = post_top = title_hidden = reading = message_top = message_end = 0;
  if (through_live) {
    // The next post waiting to be shown, if any, plays at once.
    through_live = false;
    // The flag is cleared before this call because refresh sets it again when it finds another
    // live post. refresh also chooses the page.
    refresh(context);
    return;
  }
  page = kThreadList;
  recompute_marks();
}

void Board::draw_writing(const BoardData& data, BoardInput& input) {
  message_page.draw(input.layers);
  draw_text(input, new_msg_slot, data.labels.new_msg, 100, 100, false, kLabelLayer);
  SaveData& save = *input.context.save;
  ThreadView& thread = views[std::size_t(*target_thread)];
  PostView& post = thread.posts[std::size_t(*target_post)];
  const std::int32_t last = post.line_count + 2;
  if (!writing.finished && writing.line > writing.top + 9) ++writing.top;
  draw_lines(input, post, writing.top, writing.finished ? std::int32_t(kPostLines) : writing.line);

  if (!writing.finished && ++writing.counter > 5) {
    writing.counter = 0;
    ++writing.revealed;
  }
  // Lines past the view's 128, or never filled, count as empty, so a large line_count does not
  // index outside the view.
  const auto line_length = [&](std::int32_t line) {
    const auto& text = line < std::int32_t(kPostLines) ? post.lines[std::size_t(line)] : std::nullopt;
    return text ? visible_length(*text) : 0;
  };
  // visible is in bytes, so half of it is the number of characters. A four-character line has 8
  // and moves on when revealed reaches 5, after 30 frames, the last six with the line complete. An
  // empty line takes six frames.
  if (!writing.finished && writing.revealed > writing.visible / 2) {
    ++writing.line, writing.revealed = 0;
    writing.visible = line_length(writing.line);
  }
  if (!writing.finished && writing.line > last) writing.finished = true;

  const std::uint32_t confirm = save.u16_at(SaveData::kConfirmMask);
  if (input.menu_page != -1 || !(input.pad.pressed & confirm)) return;
  // A confirm during the typing completes the text; it takes another one to mark the post read and
  // move on.
  if (!writing.finished) {
    writing.finished = true, writing.line = last + 1;
    return;
  }
  post.state = kPostRead;
  // Replacing the live state lets refresh find the next live post; otherwise this one would play
  // again. The cursors are then set so that the thread page opens on this post.
  set_post_state(save, std::size_t(thread.index), std::size_t(post.index), kPostRead);
  thread_cursor = *target_thread, post_cursor = *target_post;
  post_top = title_hidden = reading = 0;
  page = kThread;
}

void Board::update(const BoardData& data, BoardInput& input) {
  if (!open_) return;
  switch (page) {
    case kThreadList: draw_thread_list(data, input); break;
    case kThread:
      // A cursor outside the views, like a missing target below, falls back to the list, which is
      // drawn from the next frame.
      if (std::size_t(thread_cursor) < views.size())
        draw_thread(data, input);
      else
        page = kThreadList;
      break;
    case kWriting:
      if (target_thread && target_post)
        draw_writing(data, input);
      else
        page = kThreadList;
      break;
    default: break;
  }
  // Leaving only raises finished; the board stays open, and its views stay filled, until close is
  // called.
  if (page == kLeaving) finished = true;
  // draw_cell is given no layers, so the cells reach them through this flush, which must follow
  // the page's drawing.
  if (sprite) sprite->flush(input.layers);
}

}  // namespace tovel::toppage
