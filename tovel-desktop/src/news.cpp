/*
 * Shows a scrolling list of news items and, on confirm, the chosen item's page as a picture. step
 * runs one state per frame: 0 starts up, 1 is the list, 2 loads the page, 3 shows it, and 4 closes
 * over two calls and returns -1. fill_list must have filled shown from the save before the list
 * can open. shown holds indices into items and read_values, which run in parallel, while cursor
 * and top count rows of shown. The steps collect cells in sprites that draw later flushes to the
 * layers.
 */
#include "tovel/desktop/news.h"

#include <algorithm>

#include "tovel/data/sjis.h"
#include "tovel/data/store.h"
#include "tovel/desktop/content.h"
#include "tovel/desktop/ps2f32.h"

namespace tovel::desktop {

namespace {

using F = Ps2F32;

constexpr std::int16_t kNewsLayer = 127;
constexpr std::int32_t kNewsRows = 12;

// Copies the bytes as they are, without the Shift JIS encoding titles get, because they serve as
// file and object names. An absent string becomes empty.
std::vector<std::uint8_t> news_bytes(const std::optional<std::string_view>& s) {
  if (!s) return {};
  return {s->begin(), s->end()};
}

float news_row_y(std::int32_t r) { return F::add(5.0f, F::mul(16.5f, F::from_i32(r))); }

}  // namespace

NewsScreen NewsScreen::make(const DesktopTables& tables, const DesktopAssets& files) {
  NewsScreen s;
  for (const NewsRow& row : tables.news) {
    NewsItem item;
    if (row.title) item.title = sjis::encode(*row.title);
    // What matters is how the fields are used later: head and page name the picture's file and
    // object, kind is the page's height, and date is the initial read value, where 0 shows the
    // unread mark.
    item.file = news_bytes(row.head);
    item.object = news_bytes(row.page);
    item.number = row.id, item.read = row.date, item.height = row.kind;
    s.read_values.push_back(item.read);
    s.items.push_back(std::move(item));
  }
  s.archive = files.archive;
  s.sheet = CursorSheet::of(*files.desk);
  return s;
}

NewsScreen NewsScreen::load(const DesktopAssets& files) {
  return make(store::desktop(Volume::from_index(files.volume)), files);
}

void NewsScreen::fill_list(const SaveData& save) {
  // The list is read by row while the screen marks an item by its number; the two agree
  // when rows are numbered in order, and no row past the state table is shown.
  const std::size_t n = std::min(items.size(), kNewsItems);
  for (std::size_t i = 0; i < n; ++i) {
    // State 0 hides the item and 3 means it was read; other values count as unread. shown and
    // unread are added to without being cleared, so both must start empty.
    const std::uint8_t state = save.u8_at(kNewsStates + i);
    if (state == 0) continue;
    if (state == 3) {
      read_values[i] = 3;
    } else {
      ++unread;
    }
    shown.push_back(i);
  }
}

// Returns the state to go on with, 0 while there is nothing to list, and -1 once the screen has
// closed.
std::int32_t NewsScreen::step(DesktopContext& context, const PadState& pad) {
  const std::uint32_t cancel = pad.pressed & cancel_mask(context.ctx);
  switch (state) {
    case 0:
      if (!shown.empty()) {
        state = 1;
        leave_wait = 0;
        list_sheet = sheet.sprite(kNewsLayer);
        return state;
      }
      if (cancel) state = 4;
      return 0;
    case 1: step_list(context, pad); break;
    case 2: step_opening(context); break;
    case 3: step_page(context, pad); break;
    default:
      if (closing == 0) {
        // One more frame with the scroll bar passes before the state is reset. An empty list has
        // no bar, and its length could not be worked out, as list_thumb divides by the count.
        if (!shown.empty()) draw_scroll_bar(context);
        closing = 1;
        break;
      }
      closing = 0;
      state = cursor = top = scroll = page_state = 0;
      list_sheet.reset();
      return -1;
  }
  return state;
}

void NewsScreen::step_list(DesktopContext& context, const PadState& pad) {
  const auto count = static_cast<std::int32_t>(shown.size());
  const bool cancel = (pad.pressed & cancel_mask(context.ctx)) != 0;
  if (cancel) {
    repeat.clear();
    repeat.delay = 30;
  }
  if (repeat.acts(kPadUp, pad)) {
    if (--cursor < 0) {
      cursor = count - 1;
      // Going up from the first row wraps to the last and shows the final twelve rows, or all of
      // them if there are fewer.
      top = std::max(count - kNewsRows, 0);
    }
    // Scrolls before the cursor reaches the edge, keeping three rows above it: with top 5, cursor
    // 7 moves top to 4.
    if (top > 0 && cursor - 3 < top) --top;
    context.codes.push_back({.code = kCodeSound, .a = kSoundStep});
  } else if (repeat.acts(kPadDown, pad)) {
    if (++cursor > count - 1) {
      cursor = 0, top = 0;
    }
    // The same going down: cursor 9 with top 0 scrolls by one, but only while rows remain below
    // the twelve shown.
    if (cursor - top > 8 && count - top - kNewsRows > 0) ++top;
    context.codes.push_back({.code = kCodeSound, .a = kSoundStep});
  }
  draw_scroll_bar(context);
  draw_list(context);
  if (cancel) {
    state = 4;
  } else if (pad.pressed & confirm_mask(context.ctx)) {
    context.codes.push_back({.code = kCodeSound, .a = kSoundConfirm});
    selected.reset();
    // The index into items is stored, not the row, so the page steps need not know about the list.
    if (cursor >= 0 && cursor < count) selected = shown[static_cast<std::size_t>(cursor)];
    state = 2;
    context.codes.push_back({.code = kCodeMenuPermission, .flag = 0});
  }
}

// Takes two frames, loading the picture in the first and turning it into a sprite in the second,
// with the list drawn in both. The menu permission withdrawn by step_list is given back at the
// end.
void NewsScreen::step_opening(DesktopContext& context) {
  draw_list(context);
  draw_scroll_bar(context);
  if (page_ready == 0) {
    page_bar = sheet.sprite(kNewsLayer);
    std::optional<ClutTexture> page;
    if (selected) {
      const NewsItem& item = items[*selected];
      const std::string file(item.file.begin(), item.file.end()), object(item.object.begin(), item.object.end());
      // A picture that fails to load leaves page empty. The page still opens, with its scroll bar
      // but no picture, so the player can go back as usual.
      if (auto loaded = ClutTexture::load_lowercase(*archive, file, object)) page = std::move(*loaded);
    }
    pending_page = std::move(page);
    page_ready = 1;
    return;
  }
  page_picture.reset();
  if (pending_page && *pending_page) {
    Sprite p;
    p.texture = (*pending_page)->tex_ref();
    p.tex_height = static_cast<std::int32_t>((*pending_page)->height);
    p.layer = kNewsLayer;
    page_picture = std::move(p);
  }
  pending_page.reset();
  page_ready = 0;
  repeat.clear();
  state = 3;
  context.codes.push_back({.code = kCodeMenuPermission, .flag = 1});
}

std::int32_t NewsScreen::page_height() const { return selected ? items[*selected].height : 0; }

void NewsScreen::scroll_page(const PadState& pad) {
  const std::int32_t limit = std::max(page_height() - kPageHeight, 0);
  std::int32_t direction = 0;
  if (pad.held & kPadUp) {
    direction = -1;
  } else if (pad.held & kPadDown) {
    direction = 1;
  }
  if (direction == 0) {
    scroll_direction = scroll_counter = 0;
    return;
  }
  // A change of direction restarts the count, so the page answers at once. Up wins if both are
  // held.
  if (direction != scroll_direction) scroll_counter = 0;
  scroll_direction = direction;
  ++scroll_counter;
  // The first held frame moves, then every second frame while it stays held.
  if (scroll_counter != 1) {
    // Held frames 1, 4, 6 and 8 move the page: the count waits at 2 and 3, and at 4 it falls back
    // to 2 and moves.
    if (scroll_counter <= 3) return;
    scroll_counter = 2;
  }
  scroll = std::clamp(scroll + 6 * direction, 0, limit);
}

void NewsScreen::step_page(DesktopContext& context, const PadState& pad) {
  // 1. Leaving on cancel; the page is still drawn this frame.
  if (page_state == 0 || page_state == 1) {
    page_state = 1;
    if (pad.pressed & cancel_mask(context.ctx)) {
      page_state = 3;
      context.codes.push_back({.code = kCodeSound, .a = kSoundBack});
    }
  }
  // 2, 3, 4. Scrolling, the page and its thumb.
  scroll_page(pad);
  draw_page(context);
  // 5. A frame's wait, then the item is read and the list comes back.
  if (page_state != 3) return;
  // The page is drawn for one further frame after the cancel before the list returns.
  if (leave_wait == 0) {
    leave_wait = 1;
    return;
  }
  if (selected) {
    std::int32_t& read = read_values[*selected];
    // The unread count drops only the first time, since read is 1 afterwards.
    if (read == 0) --unread;
    read = 1;
    const std::int32_t number = items[*selected].number;
    // The save is indexed by the item's number and not by its place in the list, so a number
    // outside the state table is not written. The 3 stored here is what fill_list takes as read.
    if (number >= 0 && number < std::int32_t(kNewsItems))
      context.ctx.save->set_u8(kNewsStates + static_cast<std::size_t>(number), 3);
  }
  state = 1;
  page_state = 0;
  page_picture.reset();
  page_bar.reset();
  leave_wait = 0;
  scroll = 0;
  context.viewports[0] = Viewport::make(116, 140, 364, 180, 1, kWindowScaleY);
}

void NewsScreen::draw_page(DesktopContext& context) {
  const Viewport& vp = context.viewports[0];
  // Scrolling moves the source area and not the picture: one step of 6 adds 16 * 6 = 96 to its
  // vertical start.
  if (page_picture) draw_sheet_cell(*page_picture, vp, 353, kPageHeight, 0, 16 * scroll, 0, 0, 353, kPageHeight);
  if (!page_bar) return;
  const auto [y, length] = page_thumb();
  draw_sheet_cell(*page_bar, vp, 7, 7, 0, 368, 358, y, 5, length);
}

std::pair<float, float> NewsScreen::page_thumb() const {
  const std::int32_t height = page_height();
  float length = 180.0f;
  // The thumb shrinks as the page grows. The height is first rounded down to a multiple of 6: 365
  // counts as 360 and gives 180 * 206 / 360 = 103.
  if (height > kPageHeight) length = F::div(F::mul(180.0f, 206.0f), F::from_i32(height / 6 * 6));
  float y = 12.0f;
  if (scroll != 0) {
    if (scroll >= height - kPageHeight) {
      y = F::add(12.0f, F::sub(180.0f, length));
    } else {
      // steps is at least 1 here: if the limit is below 6, scroll can only be 0 or the limit
      // itself, and both are handled before.
      const std::int32_t steps = (height - kPageHeight) / 6;
      y = F::add(12.0f, F::mul(F::div(F::sub(180.0f, length), F::from_i32(steps)), F::from_i32(scroll / 6)));
    }
  }
  return {y, length};
}

void NewsScreen::draw_list(DesktopContext& context) {
  const Viewport& vp = context.viewports[0];
  const auto count = static_cast<std::int32_t>(shown.size());
  float cursor_y = 3.0f;
  for (std::int32_t r = 0; r < kNewsRows && top + r < count; ++r) {
    const std::size_t i = shown[static_cast<std::size_t>(top + r)];
    const float y = news_row_y(r);
    if (top + r == cursor) {
      draw_desktop_text(context, kNewsLayer, vp, with_green(items[i].title), 0, 44, y);
      // The pointer sits 3 below the row's whole-number position: row 2 is at 5 + 33 = 38, so the
      // pointer is at 41.
      cursor_y = float(F::to_i32(y) + 3);
    } else {
      draw_desktop_text(context, kNewsLayer, vp, items[i].title, 0, 44, y);
    }
    if (list_sheet && read_values[i] == 0)
      draw_sheet_cell(*list_sheet, vp, 25, 9, 0, 880, 12, F::add(7.0f, F::mul(16.5f, F::from_i32(r))), 25, 9);
  }
  if (!list_sheet) return;
  // Only the pointer pulses. The alpha is put back to 128 because the unread marks and the scroll
  // bar use the same sprite.
  list_sheet->alpha = pulse_alpha(context.frame_counter, context.frame_rate_mode);
  draw_sheet_cell(*list_sheet, vp, 14, 11, 208, 0, 0, cursor_y, 14, 11);
  list_sheet->alpha = 128;
}

std::pair<float, float> NewsScreen::list_thumb() const {
  const auto n = static_cast<std::int32_t>(shown.size());
  // The thumb's share is twelve rows out of n: 24 items give 181 * 192 / 384 = 90.5. Up to twelve
  // items fill the whole track of 181.
  const float length = std::min(F::div(F::mul(181.0f, 192.0f), F::from_i32(16 * n)), 181.0f);
  // On the last item the thumb rests at the very end. Otherwise it follows top: with 24 items and
  // top 6 it stands at 12 + 90.5 / 12 * 6 = 57.25.
  if (cursor == n - 1) return {F::add(12.0f, F::sub(181.0f, length)), length};
  return {F::add(12.0f, F::mul(F::div(F::sub(181.0f, length), F::from_i32(n - 12)), F::from_i32(top))), length};
}

void NewsScreen::draw_scroll_bar(DesktopContext& context) {
  if (!list_sheet) return;
  const auto [y, length] = list_thumb();
  draw_sheet_cell(*list_sheet, context.viewports[0], 7, 7, 0, 368, 356, y, 7, length);
}

void NewsScreen::draw(DesktopContext& context) {
  // The flush order puts the list's cells first, then the page and its bar. Sprites that are not
  // set in the current state are skipped.
  if (list_sheet) list_sheet->flush(context.layers);
  if (page_picture) page_picture->flush(context.layers);
  if (page_bar) page_bar->flush(context.layers);
}

}  // namespace tovel::desktop
