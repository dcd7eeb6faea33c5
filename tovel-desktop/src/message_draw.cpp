// The per-frame half of the message window: the fades, the reveal, the draw records and
// their drawing.
#include <algorithm>
#include <array>

#include "tovel/desktop/layers.h"
#include "tovel/desktop/message.h"
#include "tovel/desktop/ps2f32.h"
#include "tovel/desktop/sprite.h"

namespace tovel::desktop {

namespace {

constexpr std::size_t kColourText = 7, kColourChosen = 22;

MessageCell frame_cell(std::uint8_t cell, float x, float y, float w, float h, std::uint8_t alpha,
                       const CellGrid& grid = kFrameGrid) {
  return {x, y, w, h, grid, cell, alpha};
}

// A table shorter than the Kanji group's 24 entries draws the text grey, as the font's
// own colour escapes do not; the store always gives 24.
Rgba colour_at(std::span<const Rgba> colours, std::size_t i) {
  return i < colours.size() ? colours[i] : Rgba{0x80, 0x80, 0x80, 0x80};
}

// A line's record without its text, which `update` copies in once every record is made.
MessageText text_record(std::uint64_t line, std::uint32_t limit, float x, float y, const Rgba& c, std::int16_t level,
                        bool centred) {
  // Drawn levels stay within 0..128, so the mask cuts nothing off and 128 becomes alpha 0x80.
  return {{}, line, limit, x, y, c[0], c[1], c[2], std::uint8_t(level & 0xFF), std::uint8_t(centred ? 1 : 0)};
}

// One frame of a fade: in by 24 up to 128 (state 1, then 2 at the top), out by 28 down to
// 0 (state 4, then 0); whether the piece is drawn this frame.
bool fade_step(std::int16_t& state, std::int16_t& level, bool settle_shown) {
  // From 0 a fade-in gives 24, 48, 72, 96, 120 and then 128, where 144 is cut back and the state
  // turns to 2. From 128 a fade-out draws 100, 72, 44 and 16; the fifth call would reach -12, so
  // it stores 0 and draws nothing.
  switch (state) {
    case 1:
      level = std::int16_t(level + 24);
      if (level > 127) level = 128, state = 2;
      return true;
    case 2:
      // A level lowered while the piece is shown climbs back by 24 a frame. The window passes
      // false here and keeps its level as it is.
      if (settle_shown) level = std::int16_t(std::clamp(level + 24, 0, 128));
      return true;
    case 4:
      level = std::int16_t(level - 28);
      if (level > 0) return true;
      level = 0, state = 0;
      return false;
    default: return false;
  }
}

}  // namespace

void push_window_frame(std::vector<MessageItem>& items, std::int32_t columns, std::int32_t rows, std::uint8_t alpha,
                       float x, float y) {
  // Columns are 14 wide and rows 20 high, less 4 in total. With 29 columns and 3 rows the middle
  // is 406 by 56, and the whole frame with its borders is 434 by 88.
  const float w = float(14 * columns), h = float(20 * rows - 4);
  const float x1 = x + 14, x2 = x1 + w, y1 = y + 16, y2 = y1 + h;
  items.push_back(frame_cell(2, x, y, 14, 16, alpha));
  items.push_back(frame_cell(6, x1, y, w, 16, alpha));
  items.push_back(frame_cell(3, x2, y, 14, 16, alpha));
  items.push_back(frame_cell(8, x, y1, 14, h, alpha));
  items.push_back(frame_cell(1, x1, y1, w, h, alpha));
  items.push_back(frame_cell(9, x2, y1, 14, h, alpha));
  items.push_back(frame_cell(4, x, y2, 14, 16, alpha));
  items.push_back(frame_cell(7, x1, y2, w, 16, alpha));
  items.push_back(frame_cell(5, x2, y2, 14, 16, alpha));
}

void MessageBox::push_bottom_texts(std::vector<MessageItem>& items, std::span<const Rgba> colours) {
  if (!(flags & kShowAll)) {
    // One character of one line per update; an absent or already shown line costs one.
    std::int16_t& l = reveal_line;
    if (l > 3) {
      // Keeps the finished reveal at exactly 4, the value `step` tests as above 3 before it makes
      // the box answerable by itself.
      l = 4;
    } else if (reveal[l] < 0) {
      reveal_tick = 0;
      ++l;
    } else {
      reveal_tick = 0;
      ++reveal[l];
      // A line of length 5 is complete on its fifth update. An absent line has length 0: it counts
      // to 1, is put back to 0 and passed, and that 0 keeps it from being drawn.
      if (reveal[l] >= lengths[l]) reveal[l] = lengths[l], ++l;
    }
  }
  const float indent = (narrow_indent && (flags & kNarrow)) ? 4.0f : 28.0f;
  const float x = position[0], y = position[1];
  auto shown = [&](std::size_t k) {
    // A reveal of 0 means not started and a negative one means whole, so the test is for zero and
    // not for a positive count.
    return lines[k] && lengths[k] != 0 && reveal[k] != 0 && text_level != 0;
  };
  auto colour = [&](bool chosen) { return colour_at(colours, chosen ? kColourChosen : kColourText); };
  // A reveal of -1 turns into 0xFFFFFFFF through the two casts, the same limit that the top window
  // gives its full lines.
  if (shown(0))
    items.push_back(text_record(0, std::uint32_t(std::int32_t(reveal[0])), x + indent, y + 6,
                                colour(answer_state == 4 && cursor == -2), text_level, false));
  // `reveal_line` may be 4 while the last line is 3. Lines beyond it are not drawn even if their
  // reveal is already -1.
  const std::int32_t last = std::min<std::int32_t>(reveal_line, 3);
  for (std::int32_t k = 1; k <= last; ++k) {
    if (!shown(std::size_t(k))) continue;
    items.push_back(text_record(std::uint64_t(k), std::uint32_t(std::int32_t(reveal[k])), x + indent,
                                y + 14 + 21.0f * float(k), colour(answer_state == 4 && k == cursor + 2), text_level,
                                false));
  }
}

void MessageBox::push_top_texts(std::vector<MessageItem>& items, std::span<const Rgba> colours) {
  const std::int32_t n = line_count;
  if (n < 1) return;
  const std::int32_t yi = Ps2F32::to_i32(position[1]);
  for (std::int32_t k = 0; k < n && k < 4; ++k) {
    if (!lines[k] || lengths[k] == 0 || text_level == 0) continue;
    // The lines stack upwards from the position: with three they lie at -80, -59 and -38. `update`
    // puts the frame's top at -32 - 20n, so the first line begins 12 below it for any count. The x
    // of 256 is a centre, which `draw` turns into a left edge.
    items.push_back(text_record(std::uint64_t(k), 0xFFFFFFFF, 256, float(yi - 20 * n - 20 + 21 * k),
                                colour_at(colours, kColourText), text_level, true));
  }
}

void MessageBox::push_marker(std::vector<MessageItem>& items, std::int32_t divisor) {
  if (answer_state == 0) {
    blink_level = 0, blink_step = 0;
    return;
  }
  // With choices on show, state 4, there is no marker, and the blink values are kept as they are.
  if (answer_state != 1 && answer_state != 2) return;
  // The step is 0 at first, so the first frame draws level 0 and picks the rising step. With a
  // divisor other than 2 the level then takes 16 updates up to 128 and 32 back down; a divisor of
  // 2 halves both.
  blink_level = std::int16_t(blink_level + blink_step);
  if (blink_level <= 0) {
    blink_step = divisor == 2 ? 16 : 8, blink_level = 0;
  } else if (blink_level > 127) {
    blink_step = divisor == 2 ? -8 : -4, blink_level = 128;
  }
  // The console's own float arithmetic, so the marker lands on the same pixels.
  const float f = Ps2F32::from_i32(blink_level);
  // Width and drop follow the level. At 64 the marker is 10 wide, starts at x = 251 and hangs 3
  // lower, so it grows and shrinks about the centre line at 256.
  const float w = Ps2F32::div(Ps2F32::mul(20.0f, f), 128.0f);
  const float d = Ps2F32::div(Ps2F32::mul(6.0f, f), 128.0f);
  const float mx = Ps2F32::sub(256.0f, Ps2F32::div(w, 2.0f));
  const float base = (mode == kModeBottom ? 92.0f : -20.0f) + position[1];
  const float my = Ps2F32::add(base, d);
  items.push_back(frame_cell(24, mx, my, w, 20, std::uint8_t(blink_level)));
}

std::vector<MessageItem> MessageBox::update(std::int32_t divisor, std::span<const Rgba> colours) {
  std::vector<MessageItem> items;
  update(items, divisor, colours);
  return items;
}

// Meant to be given the same vector each frame. The old texts' buffers are moved out before the
// clear destroys them, then handed to the new records, so a steady window needs no fresh
// allocation for its text.
void MessageBox::update(std::vector<MessageItem>& items, std::int32_t divisor, std::span<const Rgba> colours) {
  // The room of the texts drawn last; a window draws at most its four lines.
  std::array<std::vector<std::uint8_t>, 4> room;
  std::size_t rooms = 0;
  for (MessageItem& item : items)
    if (auto* t = std::get_if<MessageText>(&item); t && rooms < room.size()) room[rooms++] = std::move(t->text);
  items.clear();
  // 1. A wait opener's box lives only while its owner re-issues it every frame.
  if (hold == kHoldIssued) {
    hold = kHoldLapsed;
  } else if (hold == kHoldLapsed) {
    if (window_state == 1 || window_state == 2) window_state = 4, hold = kHoldNormal;
    text_state = 4;
  }
  // 2, 3. The fades; a shown text also settles back to full strength.
  const bool window_drawn = fade_step(window_state, window_level, false);
  const bool text_drawn = fade_step(text_state, text_level, true);
  // 4, 5. The frame.
  const auto alpha = std::uint8_t(std::clamp<std::int32_t>(window_level, 0, 255));
  const float x = position[0], y = position[1];
  if (window_drawn) {
    if (mode == kModeBottom && lines[0]) {
      // The body starts at y + 20, under a header of two 16-high rows, so the two overlap by 12
      // and the header is pushed after it. This frame and the plain one below both end at y + 112,
      // and both are 434 wide.
      const float xs[3] = {x, x + 14, x + 420}, ws[3] = {14, 406, 14};
      const std::uint8_t body[3] = {8, 1, 9}, bottom[3] = {4, 7, 5};
      for (int i = 0; i < 3; ++i) items.push_back(frame_cell(body[i], xs[i], y + 20, ws[i], 76, alpha));
      for (int i = 0; i < 3; ++i) items.push_back(frame_cell(bottom[i], xs[i], y + 96, ws[i], 16, alpha));
      for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 3; ++i)
          items.push_back(frame_cell(std::uint8_t(1 + 3 * row + i), xs[i], y + 16.0f * float(row), ws[i], 16, alpha,
                                     kHeaderGrid));
    } else if (mode == kModeBottom) {
      push_window_frame(items, 29, 3, alpha, x, y + 24);
    } else {
      // The top grows with the line count while the lower edge stays at y - 4: three lines start
      // at y - 92 and are 88 high.
      push_window_frame(items, 29, line_count, alpha, x, y - 32 - 20.0f * float(line_count));
    }
  }
  // 6, 7. The texts.
  if (text_drawn) {
    if (mode == kModeBottom) push_bottom_texts(items, colours);
    else push_top_texts(items, colours);
  }
  // 8, 9. The marker and the flush that hands the cells over.
  push_marker(items, divisor);
  items.push_back(MessageFlush{});
  // 10. Each text record takes its line, every record being of a line the box holds.
  for (MessageItem& item : items) {
    auto* t = std::get_if<MessageText>(&item);
    if (t == nullptr) continue;
    if (rooms > 0) t->text = std::move(room[--rooms]);
    // The text is copied, not referred to, so the records remain valid when the box gets new lines
    // or is destroyed before they are drawn.
    const std::vector<std::uint8_t>& line = *lines[t->line];
    t->text.assign(line.begin(), line.end());
  }
}

void draw_message_cell(Sprite& sprite, const MessageCell& cell, const Viewport& viewport) {
  // One sprite serves all cells in turn, so each of these members has to be written every time, or
  // a cell would inherit it from the one before.
  sprite.x = cell.x, sprite.y = cell.y, sprite.width = cell.width, sprite.height = cell.height;
  sprite.cell_w = std::int32_t(cell.grid.cell_w), sprite.cell_h = std::int32_t(cell.grid.cell_h);
  sprite.grid_u = std::int32_t(cell.grid.u), sprite.grid_v = std::int32_t(cell.grid.v);
  sprite.columns = std::int32_t(cell.grid.columns);
  sprite.red = cell.rgb[0], sprite.green = cell.rgb[1], sprite.blue = cell.rgb[2];
  sprite.flip_x = cell.flip_x, sprite.flip_y = cell.flip_y;
  sprite.alpha = cell.alpha;
  sprite.draw_cell(cell.cell, viewport);
}

void MessageBox::draw(std::span<const MessageItem> items, Layers& layers, const KanjiFont& font,
                      const PlayerNames& names, const ClutTexture* picture) {
  const Viewport viewport = full_screen_scaled();
  // Without a picture the cells and the flush are skipped, but the texts are still drawn.
  std::optional<Sprite> sprite;
  if (picture) {
    sprite.emplace();
    sprite->texture = picture->tex_ref();
    sprite->tex_height = std::int32_t(picture->height);
    sprite->layer = kMessageLayer;
  }
  for (const MessageItem& item : items) {
    if (const auto* cell = std::get_if<MessageCell>(&item)) {
      if (sprite) draw_message_cell(*sprite, *cell, viewport);
    } else if (const auto* text = std::get_if<MessageText>(&item)) {
      TextStyle style = TextStyle::make(3, 16);
      style.colour = std::uint32_t(text->red) | std::uint32_t(text->green) << 8 | std::uint32_t(text->blue) << 16 |
                     std::uint32_t(text->alpha) << 24;
      style.size_class = 2;
      float tx = text->x;
      if (text->centred) {
        // Centring works in whole numbers: the x is cut to an integer and half an odd width is
        // rounded down, so a width of 101 at 256 starts at 206.
        const std::int32_t whole = trunc_i32(text->x);
        const auto width = std::int32_t(font.line_width(text->text, 2, names));
        tx = float(whole - width / 2);
      }
      style.x = tx, style.y = text->y;
      layers.draw_text_once(font, std::move(style), kMessageLayer, viewport, text->text, names, text->limit);
    } else if (sprite) {
      sprite->flush(layers);
    }
  }
}

}  // namespace tovel::desktop
