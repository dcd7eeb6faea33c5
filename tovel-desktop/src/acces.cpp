/*
 * Runs a wallpaper picker: a scrolling list of the unlocked entries whose confirmed choice is
 * written to the save data. build_list must fill the list before step can leave its opening state,
 * and open takes the current wallpaper from the save. Each step then handles the cursor, queues
 * the drawing and advances any change under way; draw flushes what is still pending in the two
 * sheets. A change spans several steps through busy and change_state, and while busy is set
 * neither the cursor nor cancel acts.
 */
#include "tovel/desktop/acces.h"

#include <algorithm>

#include "tovel/data/store.h"
#include "tovel/desktop/ps2f32.h"

namespace tovel::desktop {

namespace {

using F = Ps2F32;

constexpr std::int16_t kAccessListLayer = 127, kAccessFrameLayer = 129;
// Rows visible at once. The scroll tests in step_list (n >= 10, cursor - top > 6) and the 144 in
// thumb, which is 9 times 16, are tied to this value and must change with it.
constexpr std::int32_t kAccessRows = 9;
// Wallpapers 49 to 51 have no unlock bit: they are offered last, whenever the table has them.
constexpr std::size_t kAlwaysOffered[] = {49, 50, 51};

}  // namespace

AccessScreen AccessScreen::make(const DesktopTables& tables, const DesktopAssets& files) {
  AccessScreen s;
  for (std::size_t i = 0; i < tables.walls.size(); ++i) s.entries.push_back(wallpaper_entry(tables, i));
  s.sheet = CursorSheet::of(*files.desk);
  s.viewport = Viewport::make(180, 130, 192, 178, 1, 1);
  return s;
}

AccessScreen AccessScreen::load(const DesktopAssets& files) {
  return make(store::desktop(Volume::from_index(files.volume)), files);
}

// Bit i of the unlock words stands for wallpaper i up to 48 and for i + 3 beyond, stepping over 49
// to 51. Bit 49, for example, is bit 17 of the second word and unlocks wallpaper 52. Three words
// are read, so bits from 96 on add nothing. Entries are appended to whatever list already holds.
void AccessScreen::build_list(const SaveData& save) {
  const std::size_t count = entries.size();
  for (std::size_t i = 0;; ++i) {
    const std::size_t w = i <= 48 ? i : i + 3;
    if (w >= count) break;
    if (i < 96 && (save.u32_at(SaveData::kWallBits + 4 * (i / 32)) >> (i % 32) & 1u)) list.push_back(w);
  }
  for (std::size_t w : kAlwaysOffered)
    if (w < count) list.push_back(w);
}

void AccessScreen::open(std::array<Viewport, 3>& viewports, const SaveData& save) {
  viewports[0] = Viewport::make(180, 130, 192, 178, 1, kWindowScaleY);
  const auto number = static_cast<std::int8_t>(save.u8_at(kWallpaperByte));
  const std::int64_t last = std::max<std::int64_t>(std::int64_t(entries.size()) - 1, 0);
  // The saved byte is read as signed, so 255 becomes -1 and clamps to entry 0; a number past the
  // table gives the last entry.
  current = static_cast<std::size_t>(std::clamp<std::int64_t>(number, 0, last));
}

// Returns 0 while the list is empty, 1 on the step that opens it, the state afterwards, and -1
// once closing has finished.
std::int32_t AccessScreen::step(DesktopContext& context, const PadState& pad) {
  const bool cancel = (pad.pressed & cancel_mask(context.ctx)) != 0;
  switch (state) {
    case kOpening:
      if (list.empty()) {
        if (cancel) state = kClosing;
        return 0;
      }
      list_sheet = sheet.sprite(kAccessListLayer);
      frame_sheet = sheet.sprite(kAccessFrameLayer);
      state = kList;
      return 1;
    case kList: step_list(context, pad); return state;
    default:
      // Closing takes two steps: the first reports it and keeps the sheets, the second drops them
      // and resets the cursor for the next opening.
      if (!closing) {
        closing = 1;
        return kClosing;
      }
      list_sheet.reset(), frame_sheet.reset();
      closing = 0;
      cursor = top = 0;
      repeat.clear();
      state = kOpening;
      return -1;
  }
}

// Thumb top and length on a 156-unit track starting at 12. With 18 entries the length is 78, and
// top 3 puts it at 12 + 3 * 78 / 9 = 38.
std::pair<float, float> AccessScreen::thumb() const {
  const auto n = static_cast<std::int32_t>(list.size());
  const float length = std::min(F::mul(156.0f, F::div(144.0f, F::from_i32(16 * n))), 156.0f);
  // The end position is handled apart, which also keeps n = 9 from dividing by zero below.
  if (n == top + kAccessRows) return {F::add(12.0f, F::sub(156.0f, length)), length};
  return {F::add(12.0f, F::mul(F::from_i32(top), F::div(F::sub(156.0f, length), F::from_i32(n - kAccessRows)))),
          length};
}

void AccessScreen::step_list(DesktopContext& context, const PadState& pad) {
  const auto n = static_cast<std::int32_t>(list.size());
  const bool cancel = (pad.pressed & cancel_mask(context.ctx)) != 0;
  // 1. The cursor, unless a change is under way.
  if (!busy) {
    if (cancel) repeat.clear();
    bool moved = true;
    if (repeat.acts(kPadUp, pad)) {
      if (--cursor < 0) {
        cursor = n - 1;
        // Wrapping to the end shows the last nine rows: with 20 entries, cursor 19 and top 11.
        top = n >= 10 ? n - kAccessRows : 0;
      } else if (top > 0 && cursor - 2 < top) {
        --top;
      }
    } else if (repeat.acts(kPadDown, pad)) {
      if (++cursor > n - 1) {
        cursor = 0, top = 0;
      } else if (cursor - top > 6 && n - top - kAccessRows > 0) {
        // Scrolls early so that two rows stay visible past the cursor until the list's end is
        // reached; moving up does the same.
        ++top;
      }
    } else {
      moved = false;
    }
    if (moved) context.codes.push_back({.code = kCodeSound, .a = kSoundStep});
  }
  // 2. The scroll bar and the separator.
  const auto [thumb_y, length] = thumb();
  draw_sheet_cell(*frame_sheet, viewport, 7, 7, 0, 368, 187, thumb_y, 5, length);
  draw_sheet_cell(*frame_sheet, viewport, 7, 7, 0, 368, 12, 135, 171, 2);
  // 3. The rows; the cursor's with its description.
  const Viewport& app = context.viewports[0];
  float cursor_y = 3.0f;
  for (std::int32_t k = 0; k < kAccessRows && top + k < n; ++k) {
    const WallEntry& e = entries[list[static_cast<std::size_t>(top + k)]];
    const float y = float(3 + 17 * k);
    if (top + k != cursor) {
      draw_desktop_text(context, kAccessListLayer, app, e.title, 1, 32, y);
      continue;
    }
    draw_desktop_text(context, kAccessListLayer, app, with_green(e.title), 1, 32, y);
    draw_desktop_text(context, kAccessListLayer, app, e.first_line, 1, 18, 165);
    draw_desktop_text(context, kAccessListLayer, app, e.second_line, 1, 18, 186);
    cursor_y = F::add(y, 7.0f);
  }
  // 4. The cursor, flushed at once.
  list_sheet->alpha = pulse_alpha(context.frame_counter, context.frame_rate_mode);
  draw_sheet_cell(*list_sheet, app, 14, 11, 208, 0, 20, cursor_y, 14, 11);
  list_sheet->flush(context.layers);
  list_sheet->alpha = 128;
  // 5. Confirm starts a change; cancel closes unless one is under way.
  if (pad.pressed & confirm_mask(context.ctx)) {
    context.codes.push_back({.code = kCodeSound, .a = kSoundConfirm});
    if (!busy) {
      busy = 1;
      context.codes.push_back({.code = kCodeMenuPermission, .flag = 0});
    }
  } else if (cancel && !busy) {
    state = kClosing;
  }
  // 6. A change takes a frame per step, the system menu closed meanwhile.
  if (busy) step_change(context);
}

// The cursor is frozen while busy, so e is the same entry in all three steps: compare, save, make
// current. Choosing the current wallpaper ends at the first step, without a write.
void AccessScreen::step_change(DesktopContext& context) {
  if (cursor < 0 || cursor >= std::int32_t(list.size())) {
    end_change(context);
    return;
  }
  const std::size_t e = list[static_cast<std::size_t>(cursor)];
  switch (change_state) {
    case 0:
      if (entries[e].number != entries[current].number) {
        change_state = 1;
        repeat.clear();
      } else {
        end_change(context);
      }
      break;
    case 1:
      changed = e;
      context.ctx.save->set_u8(kWallpaperByte, static_cast<std::uint8_t>(entries[e].number));
      change_state = 2;
      break;
    default:
      current = e;
      change_state = 0;
      end_change(context);
      break;
  }
}

void AccessScreen::end_change(DesktopContext& context) {
  busy = 0;
  repeat.clear();
  context.codes.push_back({.code = kCodeMenuPermission, .flag = 1});
}

void AccessScreen::draw(DesktopContext& context) {
  if (list_sheet) list_sheet->flush(context.layers);
  if (frame_sheet) frame_sheet->flush(context.layers);
}

}  // namespace tovel::desktop
