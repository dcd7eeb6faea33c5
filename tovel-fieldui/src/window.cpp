/*
 * Draws the menus' frames, tabs, scroll bars, gauges and cursors by pushing texture cells onto a
 * sprite list. The list's pen is the state the functions share: a grid says where cells lie in the
 * texture, and position and size say where the next one lands. Rows are written as cell strings
 * that walk_cells turns into gaps, single cells and stretched cells. A frame is a top, a side and
 * a bottom bar, each leaving the pen one row lower; tags, dividers and scroll bars are then laid
 * over it from the saved corner. CursorGlow also carries positions and fades from one draw to the
 * next.
 */
#include "tovel/fieldui/window.h"

#include <algorithm>
#include <vector>

#include "tovel/desktop/ps2f32.h"

namespace tovel::fieldui {

namespace {

using F = desktop::Ps2F32;

float fi(std::int32_t v) { return F::from_i32(v); }

// The grid: cell size in texels, origin in texels (the pen keeps sixteenths), cells a row.
void set_grid(SprPen& pen, std::int32_t cw, std::int32_t ch, std::int32_t u, std::int32_t v, std::int32_t cols) {
  // Grid origins are given in whole texels and stored in sixteenths: u = 176 becomes 2816.
  pen.cell_w = cw, pen.cell_h = ch;
  pen.cell_u = u * 16, pen.cell_v = v * 16;
  pen.page = cols;
}

// The size stays on the pen afterwards, so a caller that needs the old cell size must save and
// restore it.
void push_sized(SprList& list, std::uint8_t cell, float w, float h) {
  list.pen.width = w, list.pen.height = h;
  list.push_sprite(cell);
}

void push_at(SprList& list, std::uint8_t cell, float x, float y, float w, float h) {
  list.pen.x = x, list.pen.y = y;
  push_sized(list, cell, w, h);
}

// Reads a cell string: 0 N a gap of N cells, 255 (or the buffer's end) its end, a stretch
// code N that cell N cells wide, any other byte one cell; `push` gets each cell and width.
template <class IsStretch, class Push>
void walk_cells(SprPen& pen, std::span<const std::uint8_t> cells, float cw, IsStretch is_stretch, Push push) {
  // {2, 6, 10, 3, 255} with 6 as the stretch code pushes cell 2, cell 6 ten cells wide, then cell
  // 3. The count after 0 or a stretch code is consumed with it, so a count of 255 does not end the
  // string.
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const std::uint8_t c = cells[i];
    if (c == 255) break;
    if (c == 0) {
      // A gap or stretch code with no count after it ends the walk without drawing.
      if (++i >= cells.size()) break;
      pen.x = F::add(pen.x, F::mul(fi(cells[i]), cw));
      continue;
    }
    float w = cw;
    if (is_stretch(c)) {
      if (++i >= cells.size()) break;
      w = F::mul(fi(cells[i]), cw);
    }
    push(c, w);
  }
}

// Tab strips pick a grid per cell; the answer is the cell within it and the row height.
struct TabCell {
  std::uint8_t cell;
  float height;
};

// The code's range picks the grid and its base is taken off: 103 is cell 3 of the tall grid at
// height 20, and 112 is cell 2 of the last grid at height 16.
TabCell tab_grid(SprPen& pen, std::uint8_t c) {
  if (c < 100) {
    set_grid(pen, 14, 16, 0, 0, 18);
    return {c, 16.0f};
  }
  if (c < 110) {
    set_grid(pen, 14, 20, 176, 48, 5);
    return {static_cast<std::uint8_t>(c - 100), 20.0f};
  }
  set_grid(pen, 14, 16, 176, 68, 5);
  return {static_cast<std::uint8_t>(c - 110), 16.0f};
}

// One stretch code for each of the three grids that tab_grid can pick.
bool is_tab_stretch(std::uint8_t c) { return c == 6 || c == 102 || c == 112; }

void draw_tab_row(SprList& list, std::span<const std::uint8_t> cells) {
  SprPen& pen = list.pen;
  const float x0 = pen.x;
  const float cw = 14.0f;
  float height = 16.0f;
  walk_cells(pen, cells, cw, is_tab_stretch, [&](std::uint8_t c, float w) {
    const TabCell t = tab_grid(pen, c);
    // The pen later drops by the height of the last cell pushed, so a strip should not mix
    // heights; one without cells drops 16.
    height = t.height;
    push_sized(list, t.cell, w, t.height);
  });
  pen.x = x0;
  pen.y = F::add(pen.y, height);
}

// Gives the one cell code that takes a count in that style; -1 makes draw_bar draw nothing.
std::int32_t stretch_code(std::int32_t style) {
  switch (style) {
    case 1: return 6;
    case 2: return 7;
    case 3: return 1;
    case 4: return 21;
    default: return -1;
  }
}

// Two rows of three cells, 1 to 3 and then 4 to 6, the middle one n cells wide. The pen ends 32
// lower at its old x, on the standard grid.
void draw_style5(SprList& list, std::int32_t n) {
  SprPen& pen = list.pen;
  const float x0 = pen.x;
  set_grid(pen, 14, 16, 176, 84, 4);
  const float stretched = F::mul(fi(n), 14.0f);
  for (std::uint8_t first : {std::uint8_t{1}, std::uint8_t{4}}) {
    push_sized(list, first, 14.0f, 16.0f);
    push_sized(list, static_cast<std::uint8_t>(first + 1), stretched, 16.0f);
    push_sized(list, static_cast<std::uint8_t>(first + 2), 14.0f, 16.0f);
    pen.x = x0;
    pen.y = F::add(pen.y, 16.0f);
  }
  set_standard_grid(pen);
}

// A row's cell string, on the stack: every window frame draws three a frame.
std::array<std::uint8_t, 5> three(std::uint8_t left, std::uint8_t stretch, std::int32_t n, std::uint8_t right) {
  // The count is stored in one byte, so n has to lie between 0 and 255.
  return {left, stretch, static_cast<std::uint8_t>(n), right, 255};
}

}  // namespace

void set_standard_grid(SprPen& pen) {
  set_grid(pen, 14, 16, 0, 0, 18);
  pen.width = 14.0f, pen.height = 16.0f;
}

// Takes its cell size from the pen, so callers set the grid and size first. Only styles 3 and 5
// use n.
void draw_bar(SprList& list, std::int32_t style, std::int32_t n, std::span<const std::uint8_t> cells) {
  if (style == 5) return draw_style5(list, n);
  if (style == 6) return draw_tab_row(list, cells);
  const std::int32_t code = stretch_code(style);
  if (code < 0) return;
  SprPen& pen = list.pen;
  const float x0 = pen.x;
  const float cw = pen.width, ch = pen.height;
  // The side bar covers all rows in one stretched piece: with a cell height of 16 and n = 3 it is
  // 16 + 60 - 20 = 56 high.
  const float h = style == 3 ? F::sub(F::add(ch, F::mul(20.0f, fi(n))), 20.0f) : ch;
  walk_cells(
      pen, cells, cw, [&](std::uint8_t c) { return c == code; },
      [&](std::uint8_t c, float w) { push_sized(list, c, w, h); });
  // The row leaves the pen at its own cell size, whatever it stretched.
  pen.width = cw, pen.height = ch;
  pen.x = x0;
  pen.y = F::add(pen.y, h);
}

// `width` counts the cells between the borders. Width 10 spans 12 cells, or 168, and three rows
// stand 16 + 56 + 16 = 88 high. The pen ends just below the frame at its old x.
void draw_window(SprList& list, std::int32_t width, std::int32_t rows, std::span<const std::uint8_t> tag) {
  SprPen& pen = list.pen;
  set_standard_grid(pen);
  const float x0 = pen.x, y0 = pen.y;
  draw_bar(list, 1, 0, three(2, 6, width, 3));
  if (rows > 0) {
    draw_bar(list, 3, rows, three(8, 1, width, 9));
  }
  draw_bar(list, 2, 0, three(4, 7, width, 5));
  if (!tag.empty()) {
    // The tag sits on the top edge, so it is drawn after the frame from the saved corner, and then
    // the pen goes back below.
    const float end_y = pen.y;
    pen.x = x0, pen.y = y0;
    draw_tag_text(list, tag);
    pen.y = end_y;
  }
}

void draw_window_scrolled(SprList& list, std::int32_t width, std::int32_t rows, std::int32_t first,
                          std::int32_t count, std::span<const std::uint8_t> tag) {
  SprPen& pen = list.pen;
  const float x0 = pen.x, y0 = pen.y;
  // One more cell than asked for, which leaves room beside the rows for the scroll bar. The frame
  // also leaves the pen 14 wide, the width draw_scroll_bar measures by.
  draw_window(list, width + 1, rows, tag);
  const float end_y = pen.y;
  pen.x = x0, pen.y = y0;
  draw_scroll_bar(list, width + 1, rows, first, count);
  // The scroll bar leaves its own grid and narrow size on the pen.
  set_standard_grid(pen);
  pen.x = x0, pen.y = end_y;
}

void draw_window_split(SprList& list, std::int32_t left, std::int32_t right, std::int32_t rows,
                       std::span<const std::uint8_t> tag) {
  SprPen& pen = list.pen;
  const float x0 = pen.x, y0 = pen.y;
  // The extra cell is the divider's column, between the left and right parts.
  draw_window(list, left + right + 1, rows, tag);
  const float end_y = pen.y;
  pen.x = x0, pen.y = y0;
  auto divider = [&](std::uint8_t cell) {
    // The first gap also covers the left border: with left = 4 it skips five cells and the divider
    // lands in the sixth.
    return std::vector<std::uint8_t>{0, static_cast<std::uint8_t>(left + 1), cell, 0,
                                     static_cast<std::uint8_t>(right + 1), 255};
  };
  draw_bar(list, 1, 0, divider(10));
  if (rows > 0) {
    draw_bar(list, 3, rows, divider(22));
  }
  draw_bar(list, 2, 0, divider(18));
  pen.y = end_y;
}

// Builds two strips side by side, the tabs and the top edge beneath them, so that they line up.
// With count 3, selected 1, tab_width 4 and width 20 the tabs are 100, 101, 102 stretched by 4,
// 103, 104, and the edge uses 1 + 6 + 1 = 8 cells, leaving 12. A negative `selected` opens no tab.
void draw_window_tabs(SprList& list, std::int32_t width, std::int32_t rows, std::int32_t selected,
                      std::int32_t count, std::int32_t tab_width) {
  const auto b = [](std::int32_t v) { return static_cast<std::uint8_t>(v); };
  // Starts with a one-cell gap, so the tabs begin to the right of the frame's corner.
  std::vector<std::uint8_t> tops{0, 1};
  std::vector<std::uint8_t> edge{2};
  // Counts the cells the edge has used between the corners; both lambdas must keep it in step with
  // what they append.
  std::int32_t c = 0;
  auto plain_edge = [&] {
    edge.insert(edge.end(), {6, 1});
    c += 1;
  };
  auto open_edge = [&] {
    edge.insert(edge.end(), {111, 112, b(tab_width), 113});
    // The opening is as wide as the tab plus its two sides.
    c += tab_width + 2;
  };
  if (count > 0) {
    if (selected > 0) {
      tops.push_back(100);
      plain_edge();
    } else if (selected == 0) {
      tops.insert(tops.end(), {100, 102, b(tab_width), b(count > 1 ? 103 : 104)});
      open_edge();
    } else {
      tops.push_back(b(count > 1 ? 103 : 104));
      plain_edge();
    }
  }
  for (std::int32_t n = 1; n < count; ++n) {
    const bool last = n == count - 1;
    if (n < selected) {
      tops.push_back(101);
      plain_edge();
    } else if (n == selected) {
      tops.insert(tops.end(), {101, 102, b(tab_width), b(last ? 104 : 103)});
      open_edge();
    } else {
      tops.push_back(b(last ? 104 : 103));
      plain_edge();
    }
  }
  tops.push_back(255);
  // The plain edge fills what is left, so `width` must be at least `c` for the count to fit its
  // byte.
  edge.insert(edge.end(), {6, b(width - c), 3, 255});

  SprPen& pen = list.pen;
  set_standard_grid(pen);
  const float y0 = pen.y;
  // The tabs stand above the given position, so the caller leaves 20 free over y0.
  pen.y = F::sub(y0, 20.0f);
  draw_tab_row(list, tops);
  pen.y = y0;
  draw_tab_row(list, edge);
  // The strips leave a tab grid and a stretched size behind, and draw_bar takes its cell size from
  // the pen.
  set_standard_grid(pen);
  if (rows > 0) {
    draw_bar(list, 3, rows, three(8, 1, width, 9));
  }
  draw_bar(list, 2, 0, three(4, 7, width, 5));
}

// Letters A to Z are cells 0 to 25 and digits cells 28 to 37, so 'C' is 2 and '7' is 35. Anything
// else, lower case included, becomes cell 38, and a NUL ends the tag early.
void draw_tag_text(SprList& list, std::span<const std::uint8_t> text) {
  SprPen& pen = list.pen;
  const float x0 = pen.x, y0 = pen.y;
  pen.width = 9.0f, pen.height = 16.0f;
  set_grid(pen, 9, 16, 0, 32, 28);
  // Shifted left by 6 and up by 8, half its height, so the tag straddles the edge it labels.
  pen.x = F::sub(pen.x, 6.0f);
  pen.y = F::sub(pen.y, 8.0f);
  list.push_sprite(26);
  list.push_sprite(38);
  for (std::uint8_t ch : text) {
    if (ch == 0) break;
    if (ch >= '0' && ch <= '9')
      list.push_sprite(static_cast<std::uint8_t>(ch - '0' + 28));
    else if (ch >= 'A' && ch <= 'Z')
      list.push_sprite(static_cast<std::uint8_t>(ch - 'A'));
    else
      list.push_sprite(38);
  }
  list.push_sprite(38);
  list.push_sprite(27);
  pen.x = x0, pen.y = y0;
  set_standard_grid(pen);
}

void draw_scroll_bar(SprList& list, std::int32_t width, std::int32_t rows, std::int32_t first,
                     std::int32_t count) {
  SprPen& pen = list.pen;
  const float x0 = pen.x, y0 = pen.y;
  // Measured with the pen's width on entry, before the grid changes: width 11 at 14 a cell puts
  // the bar 168 to the right, on the frame's last column.
  const float bx = F::add(x0, F::mul(fi(width + 1), pen.width));
  set_grid(pen, 8, 16, 210, 0, 3);
  // Length of the stretched middle, which is 0 for a single row or none.
  const std::int32_t track = std::max(0, 20 * rows - 20);
  const float len = fi(track);
  push_at(list, 3, bx, F::add(y0, 8.0f), 8.0f, 12.0f);
  push_at(list, 4, bx, F::add(y0, 20.0f), 8.0f, len);
  push_at(list, 5, bx, F::add(F::add(y0, 20.0f), len), 8.0f, 12.0f);
  float top = y0;
  float knob = len;
  // With 5 rows of 20 the track is 80 and the knob 5 * 80 / 20 = 20; at first = 15 it starts at 60
  // and so ends at 80, the end of the track. When everything fits, the knob fills the track and no
  // division is made.
  if (rows < count) {
    top = F::add(y0, F::div(F::mul(fi(first), len), fi(count)));
    knob = F::div(F::mul(fi(rows), len), fi(count));
  }
  push_at(list, 0, bx, F::add(top, 8.0f), 8.0f, 12.0f);
  // Half a unit longer than the knob, so it runs under the lower cap.
  push_at(list, 1, bx, F::add(top, 20.0f), 8.0f, F::add(knob, 0.5f));
  push_at(list, 2, bx, F::add(F::add(top, 20.0f), knob), 8.0f, 12.0f);
  // Only the position is put back; the caller resets the grid and size.
  pen.x = x0, pen.y = y0;
}

void draw_gauge(SprList& list, std::int32_t value, bool large) {
  SprPen& pen = list.pen;
  const float x0 = pen.x, y0 = pen.y;
  if (large) {
    set_grid(pen, 90, 44, 64, 192, 2);
    push_at(list, 1, x0, F::add(y0, 44.0f), 90.0f, 44.0f);
    push_at(list, 0, x0, y0, 90.0f, 44.0f);
    set_grid(pen, 16, 24, 0, 96, 6);
    pen.x = F::add(x0, 50.0f), pen.y = y0;
    std::int32_t rest = 100;
    // Each unit of value adds 8 to the fill. Value 10 gives 68 and leaves 32 of the 100; value 1
    // gives -4, so no fill is drawn.
    const std::int32_t fill = (value - 1) * 8 - 4;
    if (value > 0 && fill > 0) {
      push_sized(list, 4, fi(fill), 24.0f);
      rest = 100 - fill;
    }
    push_sized(list, 5, 16.0f, 24.0f);
    if (rest > 0) push_sized(list, 1, fi(rest), 24.0f);
    set_grid(pen, 8, 24, 40, 96, 1);
    push_sized(list, 0, 8.0f, 24.0f);
  } else {
    set_grid(pen, 16, 24, 0, 96, 6);
    push_sized(list, 0, 16.0f, 24.0f);
    if (value > 0) {
      push_sized(list, 3, 16.0f, 24.0f);
      const std::int32_t fill = (value - 1) * 8 - 10;
      if (fill > 0) push_sized(list, 4, fi(fill), 24.0f);
      push_sized(list, 5, 16.0f, 24.0f);
      // The two end cells take 32: value 10 has a fill of 62 and a rest of 130 - 94 = 36.
      const std::int32_t rest = 130 - (32 + fill);
      if (rest > 0) push_sized(list, 1, fi(rest), 24.0f);
    } else {
      push_sized(list, 1, 130.0f, 24.0f);
    }
    push_sized(list, 2, 16.0f, 24.0f);
  }
  pen.x = x0, pen.y = y0;
}

void draw_list_cursor(SprList& list, std::int32_t kind, std::uint32_t frame_counter, std::int32_t mode) {
  if (kind < 0 || kind >= 14) return;
  SprPen& pen = list.pen;
  const std::uint32_t period = mode == 2 ? 24 : 48;
  const float p = fi(static_cast<std::int32_t>(period));
  const float half = fi(static_cast<std::int32_t>(period / 2));
  float t = fi(static_cast<std::int32_t>(frame_counter % period));
  // Folds the count into a triangle that rises to half the period and falls back, so the size has
  // no jump where the period wraps.
  if (!F::lt(t, half)) t = F::sub(p, t);
  // Truncated to a whole number from 16 to 128. At frame 12 of 48 it is 72, for a scale of 1 + 56
  // / 300, about 1.19; the cursor is largest at frame 0 and back to its plain size at half the
  // period.
  const float s = fi(F::to_i32(F::add(16.0f, F::div(F::mul(112.0f, t), half))));
  const float scale = F::add(F::div(F::sub(128.0f, s), 300.0f), 1.0f);
  const float x0 = pen.x;
  auto push = [&](std::uint8_t cell, float w, float h, float dx, float dy) {
    // The offset grows with the size, so the cursor swells around the pen's position and not from
    // its corner.
    pen.extra_x = F::mul(dx, scale), pen.extra_y = F::mul(dy, scale);
    pen.x = x0;
    push_sized(list, cell, F::mul(w, scale), F::mul(h, scale));
  };
  if (kind < 10) set_grid(pen, 16, 16, 0, 48, 16);
  if (kind <= 3) {
    push(static_cast<std::uint8_t>(16 + kind), 16.0f, 16.0f, -8.0f, -8.0f);
  } else if (kind <= 7) {
    // Two halves, offset by -16 and 0, form one cursor 32 wide; kind 4 uses cells 32 and 33.
    push(static_cast<std::uint8_t>(2 * kind + 24), 16.0f, 16.0f, -16.0f, -8.0f);
    push(static_cast<std::uint8_t>(2 * kind + 25), 16.0f, 16.0f, 0.0f, -8.0f);
  } else if (kind <= 9) {
    push(static_cast<std::uint8_t>(kind), 16.0f, 16.0f, -8.0f, -8.0f);
  } else {
    // Kinds 10 to 13 are cells 24 to 27 of the standard grid.
    set_grid(pen, 14, 16, 0, 0, 18);
    push(static_cast<std::uint8_t>(kind + 14), 14.0f, 16.0f, -7.0f, -8.0f);
  }
  // Left set, these offsets would shift the sprites pushed next.
  pen.extra_x = 0, pen.extra_y = 0;
  pen.x = x0;
}

// Call it once a frame: each call advances the fades and the trail, even for parts that `flags`
// leaves undrawn in the case of the fades.
void CursorGlow::draw(SprList& list, std::span<const ColourRow> colours, std::int32_t width_cells, std::int32_t key,
                      std::int32_t max_alpha, std::uint32_t flags, float px, float py, std::int32_t speed) {
  speed = std::clamp(speed, 0, 2);
  // The clamp keeps this between 1 and 3, so it can divide below; a higher speed gives a smaller
  // divisor and larger steps.
  const std::int32_t div = 3 - speed;
  SprPen& pen = list.pen;
  const float x0 = pen.x, y0 = pen.y;
  // 1. The trail starts gathered at the first row it follows.
  if (last_key == -2) {
    trail_x.fill(F::sub(px, 16.0f));
    trail_y.fill(F::sub(py, 18.0f));
  }
  // 2. A new row takes the faintest bar; the old one fades out where it was.
  if (key != last_key) {
    last_key = key;
    // Finds the lowest alpha, the first such slot on a tie; a free slot has alpha 0 and is
    // therefore taken first.
    std::size_t slot = 0;
    for (std::size_t i = 1; i < alpha.size(); ++i)
      if (alpha[i] < alpha[slot]) slot = i;
    current = slot;
    alpha[slot] = 128;
    width[slot] = fi((width_cells - 1) * 14);
    x[slot] = F::add(px, 6.0f);
    y[slot] = F::sub(py, 2.0f);
  }
  // 3. The current bar pulses, the others fade and free their slots.
  set_grid(pen, 16, 20, 96, 96, 3);
  for (std::size_t i = 0; i < alpha.size(); ++i) {
    std::int32_t a = alpha[i];
    if (a == 0) continue;
    if (i == current) {
      if (a < 48)
        a = 96;
      else
        a -= std::max(1, ((a - 32) >> 4) / div);
    } else {
      // The step of at least 4 guarantees that the fade ends; from 128 with a divisor of 1 the
      // first step is 16.
      a -= std::max(4, (a / 8) / div);
      if (a <= 7) {
        alpha[i] = 0;
        continue;
      }
    }
    a = std::min(a, max_alpha);
    alpha[i] = static_cast<std::int16_t>(a);
    if (flags & kBars) {
      pen.alpha = a;
      push_at(list, 0, x[i], y[i], 16.0f, 20.0f);
      push_at(list, 1, F::add(x[i], 16.0f), y[i], width[i], 20.0f);
      push_at(list, 2, F::add(F::add(x[i], 16.0f), width[i]), y[i], 16.0f, 20.0f);
    }
  }
  // Taken after the pulse has moved on, so the trail and pointer follow this frame's brightness.
  const float cur_alpha = fi(alpha[current]);
  // 4. The sparkle trail: each point eases toward the one ahead; the head toward the target.
  if (flags & kTrail) {
    pen.alpha = max_alpha;
    set_grid(pen, 16, 16, 0, 48, 16);
    // The target sways with the pulse: alpha 120 offsets it by 12, alpha 72 by 2.
    const float t = F::lt(96.0f, cur_alpha) ? F::div(cur_alpha, 10.0f) : F::sub(F::div(cur_alpha, 12.0f), 4.0f);
    const float tx = F::sub(F::add(px, t), 16.0f);
    const float ty = F::sub(F::add(py, t), 18.0f);
    // Runs from the tail to the head, so each point starts from where the one ahead was last
    // frame. The other way round, one frame's move would pass down the whole trail.
    for (std::int32_t j = 0; j <= 4; ++j) {
      const auto to = static_cast<std::size_t>(5 - j), from = static_cast<std::size_t>(4 - j);
      const float d = fi((5 + j) * div);
      trail_x[to] = F::add(trail_x[from], F::div(F::sub(tx, trail_x[from]), d));
      trail_y[to] = F::add(trail_y[from], F::div(F::sub(ty, trail_y[from]), d));
      const auto grey = static_cast<std::uint8_t>(88 + 8 * j);
      pen.colour = {grey, grey, grey};
      // Fainter toward the tail: alpha 8 for the last point up to 40 for the one behind the head,
      // capped by `max_alpha`.
      pen.alpha = std::min(8 + 8 * j, max_alpha);
      push_at(list, 10, trail_x[to], trail_y[to], 20.0f, 20.0f);
    }
    const float ease = F::div(4.5f, fi(speed));
    trail_x[0] = F::add(trail_x[0], F::div(F::sub(tx, trail_x[0]), ease));
    trail_y[0] = F::add(trail_y[0], F::div(F::sub(ty, trail_y[0]), ease));
    list.set_sprite(colours, 7);
    pen.alpha = max_alpha;
    push_at(list, 10, trail_x[0], trail_y[0], 20.0f, 20.0f);
  }
  // 5. The pointer swells with the current bar's pulse.
  if (flags & kPointer) {
    pen.alpha = max_alpha;
    set_standard_grid(pen);
    // Alpha 96 doubles the pointer and 48 makes it one and a half times as large; the scaled
    // offsets keep it centred.
    const float scale = F::add(F::div(cur_alpha, 96.0f), 1.0f);
    pen.extra_x = F::mul(-7.0f, scale), pen.extra_y = F::mul(-8.0f, scale);
    push_at(list, 26, F::sub(px, 10.0f), F::add(py, 8.0f), F::mul(14.0f, scale), F::mul(16.0f, scale));
    pen.extra_x = 0, pen.extra_y = 0;
  }
  // Just the position is restored; the grid, size and alpha stay as the last part drawn left them.
  pen.x = x0, pen.y = y0;
}

}  // namespace tovel::fieldui
