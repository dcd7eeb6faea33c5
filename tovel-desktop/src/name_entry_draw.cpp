// The name entry's pictures: the explanatory pages with their next-page marker, the
// letter grid page with the names, the face panel and the eased cursor, and the question.
#include <algorithm>

#include "tovel/data/tables.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/message.h"
#include "tovel/desktop/name_entry.h"

namespace tovel::desktop {

namespace {

using Bytes = NameEntryTexts::Bytes;

// The order must match the sources and present arrays in make_sprites. Windows, name frame and
// face panel share one texture but are separate sprites, so each collects its own cells and is
// flushed at its own time.
enum SpriteIndex : std::size_t { kWindows, kWinWaku, kFace, kFacePanel, kFont };

// One grid of equal cells inside a texture: the cell size, where the grid starts and how many
// cells make a row.
struct Sheet {
  std::int32_t cell_w, cell_h, u, v, columns;
};
constexpr Sheet kCursorSheet{16, 16, 0, 768, 16}, kBarSheet{16, 20, 1536, 1536, 3}, kWakuSheet{16, 16, 0, 3456, 4},
                kBackSheet{90, 44, 1024, 3072, 2}, kTopBarSheet{16, 24, 0, 1536, 6}, kBarEndSheet{8, 24, 640, 1536, 1},
                kBoxSheet{8, 16, 1088, 2048, 2}, kLabelSheet{84, 16, 0, 2048, 1}, kGaugeSheet{8, 8, 1344, 2048, 1},
                kFontSheet{10, 12, 2048, 1536, 12}, kFaceSheet{96, 96, 0, 0, 1};

Rgba colour_of(const KanjiFont& font, std::size_t entry) { return store::element(font.colours, entry); }

// Changes only the grid that cell numbers refer to; texture, layer and colour stay. It has to come
// before the cells that need it.
void use(Sprite& s, const Sheet& sheet) {
  s.cell_w = sheet.cell_w, s.cell_h = sheet.cell_h, s.grid_u = sheet.u, s.grid_v = sheet.v, s.columns = sheet.columns;
}

void tint(Sprite& s, std::array<std::uint8_t, 3> rgb, std::int32_t alpha) {
  s.red = rgb[0], s.green = rgb[1], s.blue = rgb[2];
  // Clamped before narrowing, because a value such as -4 would otherwise wrap to 252 and be nearly
  // opaque.
  s.alpha = std::uint8_t(std::clamp(alpha, 0, 255));
}

void tint(Sprite& s, const Rgba& c, std::int32_t alpha) { tint(s, std::array<std::uint8_t, 3>{c[0], c[1], c[2]}, alpha); }

// Draws one cell at (x, y) in a size of its own; the pen then moves on by the width.
void cell_at(Sprite& s, std::uint8_t cell, float x, float y, float w, float h, bool mirrored = false) {
  // Mirroring is undone after the cell, so it never carries over to the next one. Callers chain
  // cells by passing the sprite's own x, which by then is the right edge of the last cell.
  s.x = x, s.y = y, s.width = w, s.height = h, s.flip_x = mirrored;
  s.draw_cell(cell, Viewport::full_screen());
  s.flip_x = false;
}

void window(Sprite& s, std::int32_t columns, std::int32_t rows, std::int32_t alpha, float x, float y) {
  std::vector<MessageItem> items;
  push_window_frame(items, columns, rows, std::uint8_t(std::clamp(alpha, 0, 255)), x, y);
  // The frame builder returns a list of mixed items; only the cells are drawn and the rest is
  // passed over.
  for (const MessageItem& item : items)
    if (const auto* c = std::get_if<MessageCell>(&item)) draw_message_cell(s, *c, Viewport::full_screen());
}

std::vector<Sprite> make_sprites(const NameEntryPictures& p) {
  std::vector<Sprite> sprites(5);
  const ClutTexture* sources[] = {&*p.window, &*p.window, &*p.face, &*p.window, &*p.font};
  const bool present[] = {p.window.has_value(), p.window.has_value(), p.face.has_value(), p.window.has_value(),
                          p.font.has_value()};
  // A picture that is not present leaves its sprite without a texture but still in its place, so
  // the indices hold.
  for (std::size_t i = 0; i < sprites.size(); ++i) {
    sprites[i].layer = i == kFont ? NameEntryScreen::kFontLayer : NameEntryScreen::kLayer;
    if (!present[i]) continue;
    sprites[i].texture = sources[i]->tex_ref();
    sprites[i].tex_height = std::int32_t(sources[i]->height);
  }
  return sprites;
}

// Pages' line offsets: line 0 and line 1 (none for a one-line page).
struct PageOffsets {
  float dx0, dy0;
  std::optional<std::array<float, 2>> second;
};
// The offsets are added to (120, 170): on page 0 the first line starts at (138, 170) and the
// second at (146, 190).
constexpr PageOffsets kPageOffsets[5] = {{18, 0, std::array<float, 2>{26, 20}},
                                         {4, 0, std::array<float, 2>{56, 20}},
                                         {-10, 10, std::nullopt},
                                         {12, 0, std::array<float, 2>{-18, 20}},
                                         {10, 10, std::nullopt}};

template <class Buffer>
Bytes buffer_text(const Buffer& b) {
  Bytes out;
  for (std::uint8_t c : b) {
    if (c == 0) break;
    out.push_back(c);
  }
  return out;
}

}  // namespace

void NameEntryScreen::draw_text(Layers& layers, const PlayerNames& names, std::span<const std::uint8_t> text, float tx,
                                float ty, std::uint8_t size_class, std::int32_t alpha) {
  // An empty text draws nothing, so callers pass unused lines and missing table entries without
  // checking them.
  if (text.empty()) return;
  TextStyle style = TextStyle::make(3, 16);
  style.size_class = size_class;
  const Rgba c = colour_of(font, 7);
  // Packs red into the lowest byte and alpha into the highest: colour 16, 32, 48 with alpha 128
  // becomes 0x80302010.
  style.colour = std::uint32_t(c[0]) | std::uint32_t(c[1]) << 8 | std::uint32_t(c[2]) << 16 |
                 std::uint32_t(std::clamp(alpha, 0, 255)) << 24;
  style.x = tx, style.y = ty;
  layers.draw_text_once(font, std::move(style), kLayer, Viewport::full_screen(), text, names, 0xFFFFFFFFu);
}

// Moves and draws an eased pointer with a short trail and, for more than one bar, a highlight
// behind the choice. Every call advances the animation, so it must run once a frame. A new key
// moves the highlight, while a changed target only gives the points somewhere new to glide to.
void NameEntryScreen::draw_cursor(NameCursor& cursor, Sprite& sprite, std::int32_t key, std::int32_t bars) {
  const std::int32_t limit = fade_alpha;
  // After a reset the points start at the target instead of sliding in from their old place.
  if (cursor.snap) {
    for (auto& p : cursor.points) p = {target[0] - 16, target[1] - 18};
    cursor.snap = false;
  }
  if (key != cursor.key) {
    cursor.key = key;
    // The new highlight takes the faintest slot, so the one just left can go on fading in its own.
    // For 6 bars the middle part is 14 * 6 - 14 = 70 wide.
    std::size_t lowest = 0;
    for (std::size_t i = 1; i < cursor.slots.size(); ++i)
      if (cursor.slots[i].alpha < cursor.slots[lowest].alpha) lowest = i;
    cursor.current = std::int32_t(lowest);
    cursor.slots[lowest] = {128, target[0] + 6, target[1] - 2, float(14 * bars - 14)};
  }
  for (std::size_t i = 0; i < cursor.slots.size(); ++i) {
    std::int32_t& a = cursor.slots[i].alpha;
    // The current highlight sinks from 128 and, once it falls below 48, jumps back to 96, so it
    // keeps pulsing between 96 and 47.
    if (std::int32_t(i) == cursor.current) {
      if (a >= 128) a -= 3;
      else if (a >= 96) a -= 2;
      else if (a >= 48) a -= 1;
      else a = 96;
    } else {
      // Old highlights lose a sixteenth and at least 4 each frame: 128 goes to 120, and 40 to 36.
      // Below 8 they are cut to 0, which also catches a slot that went negative.
      a -= std::max(a / 16, 4);
      if (a < 8) a = 0;
    }
    // No slot may be brighter than the page, so the highlights fade in and out with it.
    a = std::min(a, limit);
  }
  if (bars > 1) {
    use(sprite, kBarSheet);
    for (const NameCursor::Slot& s : cursor.slots) {
      if (s.alpha <= 0) continue;
      tint(sprite, colour_of(font, 7), s.alpha);
      cell_at(sprite, 0, s.x, s.y, 16, 20);
      cell_at(sprite, 1, sprite.x, s.y, s.width, 20);
      cell_at(sprite, 2, sprite.x, s.y, 16, 20);
    }
  }
  const std::int32_t p = cursor.slots[std::size_t(cursor.current)].alpha;
  // The pulse also nudges the pointer diagonally, in whole steps: alpha 128 gives 12, 96 gives 4
  // and 47 gives -1.
  const float o = p > 96 ? float(p / 10) : float(p / 12 - 4);
  const std::array<float, 2> aim{target[0] + o - 16, target[1] + o - 18};
  // Each point covers one part in its divisor of the remaining distance per frame, so larger
  // divisors trail further behind. The sixth, at 4.5, is the pointer itself and is drawn last at
  // the page's alpha; the five others are faint greys with alpha 8 to 40. There must be no more
  // points than divisors.
  constexpr float kDivisors[6] = {10, 12, 14, 16, 18, 4.5f};
  use(sprite, kCursorSheet);
  for (std::size_t i = 0; i < cursor.points.size(); ++i) {
    auto& pt = cursor.points[i];
    pt[0] += (aim[0] - pt[0]) / kDivisors[i];
    pt[1] += (aim[1] - pt[1]) / kDivisors[i];
    if (i < 5) {
      const std::uint8_t grey = std::uint8_t(88 + 8 * i);
      tint(sprite, std::array<std::uint8_t, 3>{grey, grey, grey}, std::min(std::int32_t(8 * (i + 1)), limit));
    } else {
      tint(sprite, colour_of(font, 7), limit);
    }
    cell_at(sprite, 10, pt[0], pt[1], 20, 20);
  }
}

void NameEntryScreen::draw_pages(Layers& layers, const PlayerNames& names, std::vector<Sprite>& sprites) {
  // The offset table has five entries, while page_count reaches 5 as the last page is left; the
  // clamp keeps the index within the table.
  const std::size_t page = std::size_t(std::clamp(page_count, 0, 4));
  if (phase == 1 || phase == 19) {
    const PageOffsets& o = kPageOffsets[page];
    draw_text(layers, names, texts.info[page][0], 120 + o.dx0, 170 + o.dy0, 2, fade_alpha);
    if (o.second) draw_text(layers, names, texts.info[page][1], 120 + (*o.second)[0], 170 + (*o.second)[1], 2, fade_alpha);
  }
  Sprite& w = sprites[kWindows];
  use(w, Sheet{14, 16, 0, 0, 18});
  window(w, 25, 2, fade_alpha, 71, 156);
  // The next-page marker widens around x 260 and sinks as it grows: at 64 it is 10 wide, starts at
  // 255 and stands at y 213.
  const float width = float(20 * marker / 128);
  tint(w, colour_of(font, 7), marker);
  cell_at(w, 24, 260 - width / 2, float(210 + 6 * marker / 128), width, 20);
  if (marker_step == 0) marker_step = 8;
  // The marker grows by 8 a frame and shrinks by 4, so 16 frames up are followed by 32 down. It
  // follows its own count and not the page's fade.
  marker = std::int16_t(marker + marker_step);
  if (marker >= 128) marker = 128, marker_step = -4;
  if (marker <= 0) marker = 0, marker_step = 8;
}

void NameEntryScreen::draw_grid(Layers& layers, const PlayerNames& names, const SaveData& save,
                                std::vector<Sprite>& sprites) {
  const std::int32_t a = fade_alpha;
  // Three strings share a line: row 7 is drawn at x 88 + 120 = 208 and y 141 + 40 = 181. The
  // marked row is replaced as a whole by the copy typing built.
  for (std::size_t r = 0; r < texts.grid.size(); ++r) {
    const bool marked = act == kGrid && std::int32_t(r) == row_index;
    draw_text(layers, names, marked ? highlighted_row : texts.grid[r], float(88 + 120 * (r % 3)),
              float(141 + 20 * (r / 3)), 3, a);
  }
  // act is used directly as the index, so the four menu texts must be in the order grid, Reset,
  // Back, Enter.
  if (act >= kGrid && act <= kEnterItem) draw_text(layers, names, texts.menu[std::size_t(act)], 124, 270, 0, a);
  const std::size_t s = std::size_t(std::clamp<std::int16_t>(slot, 0, 2));
  // Lines left unset stay empty and draw nothing, so a one-line text needs no special case.
  std::array<std::span<const std::uint8_t>, 2> lines{};
  switch (message) {
    case 0:
      if (act == kResetItem) lines[0] = texts.reset[s];
      else if (act == kEnterItem) lines[0] = texts.enter;
      else if (act == kBackItem) lines[0] = texts.all_reset;
      else lines = {texts.str_msg[s][0], texts.str_msg[s][1]};
      break;
    case 1: lines[0] = texts.err_name[0]; break;
    case 2: lines[0] = texts.err_name[1]; break;
    default: lines = {texts.err_name[2], texts.err_name[3]}; break;
  }
  draw_text(layers, names, lines[0], 77, 315, 2, a);
  draw_text(layers, names, lines[1], 77, 335, 2, a);
  draw_text(layers, names, texts.name_info[s][0], 234, 24, 0, a);
  draw_text(layers, names, texts.name_info[s][1], 234, 69, 0, a);
  // The name being edited is taken from display, which carries the blinking mark; the other comes
  // straight from its buffer.
  draw_text(layers, names, buffer_text(slot == 1 ? display : buffers[1]), 234, 44, 3, a);
  draw_text(layers, names, buffer_text(slot == 2 ? display : buffers[2]), 234, 84, 3, a);
  if (act == kGrid && row_index >= 0 && row_index < 18) {
    // Aims the cursor at the chosen cell: x 7 on row 7 gives 64 + 120 + 24 * 2 = 232 across and
    // 131 + 40 = 171 down. draw uses this on the next frame, since it draws the grid cursor before
    // calling here.
    target = {float(64 + 120 * (row_index % 3) + 24 * (x % 5)), float(131 + 20 * (row_index / 3))};
  } else if (act >= kResetItem && act <= kEnterItem) {
    constexpr float kItemX[3] = {98, 206, 324};
    target = {kItemX[act - 1], 254};
  }

  Sprite& w = sprites[kWindows];
  use(w, Sheet{14, 16, 0, 0, 18});
  window(w, 15, 4, a, 224, 10);
  window(w, 27, 7, a, 56, 131);
  window(w, 27, 2, a, 56, 301);

  // The frame around the active name.
  Sprite& k = sprites[kWinWaku];
  use(k, kWakuSheet);
  tint(k, colour_of(font, 7), frame_alpha);
  // The user's frame sits higher and is wider than the character's. It is three rows of 16:
  // corners and a stretched edge above and below, and only the two sides between, which leaves the
  // middle open for the name.
  const float fx = 228, fy = slot == 1 ? 20 : 65, inner = slot == 1 ? 200 : 160;
  cell_at(k, 0, fx, fy, 16, 16), cell_at(k, 4, k.x, fy, inner, 16), cell_at(k, 1, k.x, fy, 16, 16);
  cell_at(k, 2, fx, fy + 16, 16, 16), cell_at(k, 3, fx + 16 + inner, fy + 16, 16, 16);
  cell_at(k, 6, fx, fy + 32, 16, 16), cell_at(k, 5, k.x, fy + 32, inner, 16), cell_at(k, 7, k.x, fy + 32, 16, 16);

  // The face panel.
  Sprite& f = sprites[kFacePanel];
  const Rgba grey = colour_of(font, 7);
  tint(f, grey, a);
  use(f, kBackSheet);
  cell_at(f, 0, 50, 14, 90, 44), cell_at(f, 1, 50, 58, 90, 44);
  use(f, kTopBarSheet);
  cell_at(f, 4, 100, 14, 52, 24), cell_at(f, 5, f.x, 14, 16, 24), cell_at(f, 1, f.x, 14, 48, 24);
  use(f, kBarEndSheet);
  cell_at(f, 0, 216, 14, 8, 24);
  use(f, kBoxSheet);
  cell_at(f, 1, 124, 44, 8, 25, true), cell_at(f, 0, 132, 44, 80, 25), cell_at(f, 1, 212, 44, 8, 25);
  cell_at(f, 1, 134, 72, 8, 25, true), cell_at(f, 0, 142, 72, 60, 25), cell_at(f, 1, 202, 72, 8, 25);
  use(f, kLabelSheet);
  cell_at(f, 0, 130, 38, 84, 16), cell_at(f, 1, 130, 66, 84, 16);
  use(f, kGaugeSheet);
  // The gauges only tell zero from non-zero: any other value draws the same full bar of 56, and
  // zero draws a bar of 57 in the font's colour 18, starting one unit further left.
  const auto gauge = [&](std::uint16_t value, float gy, std::array<std::uint8_t, 3> rgb) {
    if (value != 0) {
      tint(f, rgb, a);
      cell_at(f, 0, 156, gy, 56, 8);
    } else {
      tint(f, colour_of(font, 18), a);
      cell_at(f, 0, 155, gy, 57, 8);
    }
  };
  gauge(save.u16_at(kFaceHp), 42, {48, 128, 80});
  gauge(save.u16_at(kFaceSp), 70, {48, 80, 128});
  Sprite& letters = sprites[kFont];
  use(letters, kFontSheet);
  tint(letters, colour_of(font, 22), a);
  // Writes the same text at both heights. The font's cells begin at character 32, so '-' (45) is
  // cell 13; bytes outside 33 to 127 leave a gap of 10.
  for (float dy : {52.0f, 80.0f}) {
    float pen = 136;
    for (std::uint8_t b : texts.face_dashes) {
      if (b == 0) break;
      if (b >= 33 && b <= 127) cell_at(letters, std::uint8_t(b - 32), pen, dy, 10, 12);
      pen += 10;
    }
  }
  Sprite& face = sprites[kFace];
  use(face, kFaceSheet);
  tint(face, grey, a);
  cell_at(face, 0, 50, 14, 96, 96);
  // Flushed here in this order so that the face comes after its panel. The window and name frames
  // are left for draw to flush last.
  f.flush(layers), face.flush(layers), letters.flush(layers);
}

void NameEntryScreen::draw_question(Layers& layers, const PlayerNames& names, std::vector<Sprite>& sprites) {
  const std::int32_t a = fade_alpha;
  draw_text(layers, names, texts.entry_name, 150, 50, 2, a);
  draw_text(layers, names, texts.entry_game_name, 150, 100, 2, a);
  draw_text(layers, names, texts.affirmation[0], 150, 200, 2, a);
  draw_text(layers, names, texts.affirmation[1], 150, 220, 2, a);
  draw_text(layers, names, texts.yes, 230, 270, 2, a);
  draw_text(layers, names, texts.no, 230, 290, 2, a);
  // The question is asked with slot 2 active, and the names shown are the copies cut at their
  // first placeholder, the same ones finish writes.
  if (slot == 2) {
    draw_text(layers, names, buffer_text(final_user), 150, 70, 3, a);
    draw_text(layers, names, buffer_text(final_character), 150, 120, 3, a);
  }
  Sprite& w = sprites[kWindows];
  use(w, Sheet{14, 16, 0, 0, 18});
  window(w, 17, 2, a, 136, 186);
  window(w, 17, 5, a, 136, 36);
  window(w, 6, 2, a, 205, 260);
  // The target must be set before the cursor is drawn. The answer is also the cursor's key, so a
  // change between Yes and No starts a new highlight.
  target = {205, yes ? 272.0f : 292.0f};
  draw_cursor(question_cursor, w, yes, 6);
}

// Drawing also moves the cursors and the page marker on, so it belongs to one step and must not be
// repeated for the same frame.
gs::GsFrame NameEntryScreen::draw(const SaveData& save, const PlayerNames& names) {
  Layers layers;
  std::vector<Sprite> sprites = make_sprites(pictures);
  // 1. The grid cursor, where the last frame's drawing aimed it.
  if (layout == kGridLayout) {
    // This cursor has a sprite of its own, flushed before the page's sprites, because the shared
    // window sprite is flushed only at the end.
    Sprite cursor;
    cursor.texture = sprites[kWindows].texture;
    cursor.tex_height = sprites[kWindows].tex_height;
    cursor.layer = kLayer;
    // The shift of 20 applies only to this call. If it were left in target, it would add up on
    // each frame in which draw_grid sets no new one.
    const std::array<float, 2> aimed = target;
    target = {aimed[0] + 20, aimed[1] + 20};
    draw_cursor(grid_cursor, cursor, 0, 1);
    target = aimed;
    cursor.flush(layers);
  }
  // 2. and 3. The texts and sprites of the layout; phases 12 to 16 draw as the grid.
  const std::int16_t shown = (phase == 12 || phase == 14 || phase == 16) ? saved_phase : phase;
  // Layout and phase must fit together. In the single frame of phase 18 the layout is still the
  // question's, so neither the question nor a page is drawn.
  if (layout == kPagesLayout) {
    draw_pages(layers, names, sprites);
  } else if (layout == kGridLayout && shown == 7) {
    draw_grid(layers, names, save, sprites);
  } else if (layout == kQuestionLayout && shown == 17) {
    draw_question(layers, names, sprites);
  }
  // 4. The frames last.
  sprites[kWinWaku].flush(layers);
  sprites[kWindows].flush(layers);
  return std::move(layers).into_frame();
}

}  // namespace tovel::desktop
