// The system menu's picture: the page window and its rows, the option panels with their
// icons and sliders, the save panel's ports and slots, the cursor trail, the menu's
// message window, the keyboard picture and the dimming, all at the message layer over the
// owner's picture.
#include <algorithm>

#include "tovel/desktop/dtmenu.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/sprite.h"

namespace tovel::desktop {
namespace {

// Turns the menu's state into one frame of positioned text, frames, cells and pictures and pushes
// them to the message layer. draw drives it: it stores the frame parameter, advances the window
// and the cursor trail, and then has draw_list collect the page window and the option panel. The
// trail must step before the list is built, because cell_list asks trail_shown_ whether to add it.
// Frames, rows, title tags and trail repeat the same pixel origins in separate functions, so
// moving a panel means changing them together. Openness, capped at 255, fades the menu's own
// items.
constexpr std::uint8_t kMenuRowColour = 7, kMenuChosenColour = 6, kMenuTitleCursorColour = 20, kGuideColour = 10,
                       kSlotLaterColour = 6, kSlotParodyColour = 18, kSoundChosenColour = 22, kSoundOtherColour = 16;

// Cells are 16 bytes wide. An index past the end gives an empty span, and a short last cell gives
// what is left: in a 40-byte table cell 2 starts at 32 and has 8 bytes. The span points into the
// vector, so it must be used before the vector changes.
std::span<const std::uint8_t> menu_cell(const std::vector<std::uint8_t>& cells, std::size_t index) {
  const std::size_t at = index * 16;
  if (at >= cells.size()) return {};
  return std::span(cells).subspan(at, std::min<std::size_t>(16, cells.size() - at));
}

// An entry beyond the palette falls back to mid grey instead of reading past the end, so a short
// or empty palette still gives a colour.
Rgba colour_of(std::span<const Rgba> colours, std::uint8_t entry) {
  return entry < colours.size() ? colours[entry] : Rgba{0x80, 0x80, 0x80, 0x80};
}

// A name cell of the slot list: the bytes up to the first 0, cut or padded with blanks
// to 16.
std::vector<std::uint8_t> slot_name_cell(const SlotInfo& slot) {
  std::vector<std::uint8_t> name;
  for (std::uint8_t b : slot.name) {
    if (b == 0) break;
    name.push_back(b);
  }
  name.resize(16, ' ');
  return name;
}

}  // namespace

// Appends one text item. Red, green and blue come from the palette entry, but the entry's own
// alpha is ignored and openness takes its place.
void DtMenuScreen::push_text(std::vector<MessageItem>& items, std::span<const std::uint8_t> text, float x, float y,
                             std::uint8_t colour, std::span<const Rgba> colours) const {
  // Cells that a table lacks arrive here as empty spans, so callers need no check of their own.
  if (text.empty()) return;
  MessageText t;
  t.text.assign(text.begin(), text.end());
  t.x = x, t.y = y;
  const Rgba rgba = colour_of(colours, colour);
  t.red = rgba[0], t.green = rgba[1], t.blue = rgba[2];
  // openness has 16 bits; capping it before the cast keeps 256 from becoming alpha 0.
  t.alpha = std::uint8_t(std::min<std::uint16_t>(openness, 255));
  items.push_back(std::move(t));
}

// Draws the first count cells of page_text as rows, step pixels apart. Title mode colours the
// cursor row and ignores marked; otherwise the marked row is coloured, and a marked of -1 matches
// no row. Rows beyond the text's last cell draw nothing.
void DtMenuScreen::push_rows(std::vector<MessageItem>& items, std::span<const Rgba> colours, float x, float y0,
                             float step, std::int16_t count, std::int16_t marked) const {
  if (!page_text) return;
  const std::int16_t cursor = page_exists(current) ? pages[std::size_t(current)].cursor : 0;
  for (std::int16_t r = 0; r < count; ++r) {
    std::uint8_t colour = kMenuRowColour;
    if (title_mode && r == cursor) colour = kMenuTitleCursorColour;
    else if (!title_mode && r == marked) colour = kMenuChosenColour;
    push_text(items, menu_cell(*page_text, std::size_t(r)), x, y0 + step * float(r), colour, colours);
  }
}

// Page 9's lists: the two card ports, or the twelve slots with their names, levels and
// play times.
void DtMenuScreen::push_save_panel(std::vector<MessageItem>& items, std::span<const Rgba> colours) const {
  const DtMenuPage& p = pages[9];
  if (panel == 1) {
    for (std::int16_t r = 0; r < p.count; ++r) {
      const float y = float(152 + 20 * r);
      // Record cell 4 is the text shared by the port rows, and cell r beside it tells them apart.
      push_text(items, menu_cell(record, 4), 193, y, kMenuRowColour, colours);
      push_text(items, menu_cell(record, std::size_t(r)), 289, y, kMenuRowColour, colours);
    }
    return;
  }
  // Centres the list on x 242, with 7 pixels to either side for each column: a width of 24 gives
  // 74. draw_list and step_trail use the same formula for the frame and the trail, so the three
  // must change together.
  const float left = float(242 - 7 * p.width);
  // Text is taken to advance 12 pixels a byte, so the fields after lv and colon start where those
  // texts end, whatever their length.
  const auto width_of = [](const std::vector<std::uint8_t>& t) { return float(12 * t.size()); };
  for (std::size_t r = 0; r < kSlots; ++r) {
    const SlotInfo& slot = slots[r];
    const float y = float(96 + 20 * r);
    std::uint8_t colour = kMenuRowColour;
    // Both counters are compared as signed bytes, so a stored 0xFF counts as -1 and not as 255.
    // This test comes first, so a slot with a higher counter gets this colour even when its parody
    // field is set.
    if (std::int8_t(slot.volume_counter) > std::int8_t(volume)) colour = kSlotLaterColour;
    else if (slot.parody != 0) colour = kSlotParodyColour;
    push_text(items, format_number(std::int32_t(r + 1), 2, 1), left + 14, y, colour, colours);
    push_text(items, colon, left + 38, y, colour, colours);
    // An unused slot still gets its number, then record cell 2 in place of a name, and no level or
    // time.
    if (slot.used == 0) {
      push_text(items, menu_cell(record, 2), left + 56, y, colour, colours);
      continue;
    }
    push_text(items, slot_name_cell(slot), left + 56, y, colour, colours);
    push_text(items, lv, left + 182, y, colour, colours);
    push_text(items, format_number(slot.level, 2, 0), left + 182 + width_of(lv), y, colour, colours);
    // Times at or above kMaxPlayTime show the fixed time_max text and are not split into fields.
    if (slot.play_time > kMaxPlayTime - 1) {
      push_text(items, time_max, left + 238, y, colour, colours);
      continue;
    }
    // Play time counts sixtieths of a second, 216000 to the hour and 3600 to the minute. A value
    // of 1000000 gives 4 hours, 277 % 60 = 37 minutes and 16666 % 60 = 46 seconds.
    const std::uint32_t t = slot.play_time;
    push_text(items, format_number(std::int32_t(t / 216000), 3, 1), left + 238, y, colour, colours);
    const float minutes = left + 274 + width_of(colon);
    push_text(items, colon, left + 274, y, colour, colours);
    push_text(items, format_number(std::int32_t(t / 3600 % 60), 2, 2), minutes, y, colour, colours);
    push_text(items, colon, minutes + 24, y, colour, colours);
    push_text(items, format_number(std::int32_t(t / 60 % 60), 2, 2), minutes + 24 + width_of(colon), y, colour,
              colours);
  }
}

// The controller page's legend texts: the buttons, sticks and camera words of the type.
void DtMenuScreen::push_controller_labels(std::vector<MessageItem>& items, std::span<const Rgba> colours) const {
  const auto label = [&](const std::vector<std::uint8_t>& cells, std::size_t cell, float x, float y) {
    push_text(items, menu_cell(cells, cell), x, y, kMenuRowColour, colours);
  };
  const bool stick_type = controller >= 2;
  // The cell order 0, 1, 3, 2 pairs the words with the icons that push_panel_cells places 16
  // pixels to the left at the same heights.
  label(buttons, 0, 342, 144), label(buttons, 1, 342, 164), label(buttons, 3, 342, 184), label(buttons, 2, 342, 204);
  label(buttons, 4, 209, 307), label(buttons, 5, 209, 334);
  label(sticks, 0, 71, 316), label(sticks, 1, 71, 336);
  if (!stick_type) label(cameras, 0, 383, 316), label(cameras, 1, 383, 336);
  else label(cameras, 2, 383, 326);
  // For stick types, cells 0 and 1 move from the lower right into the right column here, cell 4
  // goes from the right column to the left, and cell 2 is left for the lower right. Cell 3 stays
  // where it is.
  label(cameras, stick_type ? 4 : 2, 211, 72);
  label(cameras, 3, 211, 92);
  if (!stick_type) label(cameras, 2, volume == 0 ? 369 : 375, 72);
  else label(cameras, 0, 355, 72);
  label(cameras, stick_type ? 1 : 4, 355, 92);
}

// Appends the option panel first, then the page window, then the cells; a panel and a page window
// can both be present. Without frame_picture the texts are still listed, but frames and cells are
// left out.
std::vector<MessageItem> DtMenuScreen::draw_list(std::span<const Rgba> colours) const {
  std::vector<MessageItem> items;
  const auto alpha = std::uint8_t(std::min<std::uint16_t>(openness, 255));
  const bool framed = frame_picture.has_value();
  // A frame takes its colour entry.
  auto frame = [&](std::int32_t w, std::int32_t h, float x, float y, std::uint8_t colour = kMenuRowColour) {
    if (!framed) return;
    // push_window_frame is given no colour, so the items it appends, from first onward, are tinted
    // afterwards. Remembering first keeps earlier items untouched.
    const std::size_t first = items.size();
    push_window_frame(items, w, h, alpha, x, y);
    const Rgba rgba = colour_of(colours, colour);
    for (std::size_t i = first; i < items.size(); ++i)
      if (auto* cell = std::get_if<MessageCell>(&items[i])) cell->rgb = {rgba[0], rgba[1], rgba[2]};
  };
  // With no current page the window falls back to page 0, which can thus still be drawn while
  // openness is above 0. The option panel has no such fallback.
  const std::int16_t at = current < 0 ? 0 : current;
  // The option panel of the page, when it shows one.
  if (panel != 0 && page_exists(current)) {
    const DtMenuPage& p = pages[std::size_t(current)];
    switch (current) {
      case 3: case 10: case 11:
        frame(p.width, p.count, 200, 248);
        // Text starts 14 pixels right of the frame's corner and 16 below it, here 200 + 14 and 248
        // + 16. step_trail relies on the same first row and the step of 20.
        push_rows(items, colours, 214, 264, 20, p.count, std::int16_t(option_index));
        break;
      case 2:
        frame(6, 4, 39, 56);
        // This page marks the row held in p.value, where pages 3, 10 and 11 mark option_index.
        push_rows(items, colours, 53, 72, 20, 4, p.value);
        frame(9, 4, 320, 128, 0), frame(10, 2, 179, 300, 0), frame(8, 2, 39, 300, 0);
        frame(7, 2, 347, 300), frame(20, 2, 165, 56);
        push_controller_labels(items, colours);
        break;
      case 4: {
        frame(6, 2, 200, 188);
        push_text(items, screen_labels[0], 216, 204, kMenuRowColour, colours);
        // The shown position is 0 at pos_x 48 and pos_y 16. Three units of pos_x make one shown
        // step, so 51 reads as 1.
        push_text(items, format_number(p.pos_x / 3 - 16, 4, 1), 252, 204, kMenuRowColour, colours);
        push_text(items, screen_labels[1], 216, 224, kMenuRowColour, colours);
        push_text(items, format_number(p.pos_y - 16, 4, 1), 252, 224, kMenuRowColour, colours);
        break;
      }
      case 5: {
        frame(12, 10, 152, 96);
        const float ys[] = {116, 166, 216, 264};
        for (std::int16_t r = 0; r < 4; ++r) {
          const bool marked = title_mode && r == p.cursor;
          push_text(items, menu_cell(sounds, std::size_t(r)), 166, ys[r],
                    marked ? kMenuTitleCursorColour : kMenuRowColour, colours);
        }
        // Cells 4 and 5 are the two choices of row 3, side by side, and sound_mode decides which
        // one is lit. step_trail places its bar 14 pixels left of the same positions.
        push_text(items, menu_cell(sounds, 4), 178, 280, sound_mode == 0 ? kSoundChosenColour : kSoundOtherColour,
                  colours);
        push_text(items, menu_cell(sounds, 5), 250, 280, sound_mode == 1 ? kSoundChosenColour : kSoundOtherColour,
                  colours);
        break;
      }
      case 9:
        if (panel == 1) frame(p.width, p.count, 179, 136);
        else frame(p.width, p.count, float(242 - 7 * p.width), 80);
        push_save_panel(items, colours);
        break;
      default: break;
    }
  }
  // The page window.
  if (openness != 0 && page_exists(at)) {
    const DtMenuPage& p = pages[std::size_t(at)];
    const float step = title_mode ? 24 : 20;
    // disp selects the window's layout: 5 has rows without a frame, 7 a frame seven rows high and
    // 11 one of two rows, whatever p.count is. Other values draw no rows here.
    switch (p.disp) {
      case 5: push_rows(items, colours, 193, title_mode ? 164 : 152, step, p.count, -1); break;
      case 7:
        frame(p.width, 7, 179, 136);
        push_rows(items, colours, 193, 152, step, p.count, -1);
        break;
      case 11:
        frame(p.width, 2, 200, 248);
        push_rows(items, colours, 214, 264, step, p.count, -1);
        break;
      default: break;
    }
  }
  // The cells the window picture's grid holds; the others' cells are not ported yet.
  // The others are entries 1, 2, 3, 16 and 28 of the toolkit's fixed sprite table: the
  // cursor trail's bars and pointers, the title tags, the controller icons and stick
  // pictures and the sound fill bars, placed but not drawn.
  if (framed) {
    for (const DtMenuCell& c : cell_list()) {
      if (c.entry != kFrameEntry) continue;
      MessageCell cell{c.x, c.y, c.width, c.height, kFrameGrid, std::uint8_t(c.cell & 0xFF), c.alpha};
      // The low byte of the cell word is the grid cell and the high byte a grey level: 0x800B is
      // cell 0x0B at grey 0x80. A colour entry, when there is one, replaces the grey.
      const auto grey = std::uint8_t(c.cell >> 8);
      cell.rgb = {grey, grey, grey};
      if (c.colour) {
        const Rgba rgba = colour_of(colours, *c.colour);
        cell.rgb = {rgba[0], rgba[1], rgba[2]};
      }
      cell.flip_x = (c.flags & 32) != 0, cell.flip_y = (c.flags & 64) != 0;
      items.push_back(cell);
    }
  }
  return items;
}

// The tag of a page's title: letter cells of entry 28 between two lead and two end cells.
void DtMenuScreen::push_title_tag(std::vector<DtMenuCell>& cells, std::span<const std::uint8_t> title, float x,
                                  float y) const {
  if (title.empty()) return;
  const auto alpha = std::uint8_t(std::min<std::uint16_t>(openness, 255));
  // The pen starts 6 pixels left of x and moves 9 a cell. The title "A1" at x 179 gives cells 26,
  // 38, 0, 29, 38, 27 at 173 to 218.
  float pen = x - 6;
  const auto put = [&](std::uint8_t cell) {
    cells.push_back({28, std::uint16_t(0x8000 | cell), pen, y - 8, 9, 16, alpha, kMenuRowColour});
    pen += 9;
  };
  put(26), put(38);
  for (std::uint8_t b : title) {
    // Capitals map to cells 0 to 25 and digits to 28 to 37. Other bytes, lower case included,
    // become cell 38.
    if (b >= 'A' && b <= 'Z') put(std::uint8_t(b - 'A'));
    else if (b >= '0' && b <= '9') put(std::uint8_t(28 + b - '0'));
    else put(38);
  }
  put(38), put(27);
}

// The option panels' icons, pictures, bars, sliders and brackets.
void DtMenuScreen::push_panel_cells(std::vector<DtMenuCell>& cells) const {
  const auto alpha = std::uint8_t(std::min<std::uint16_t>(openness, 255));
  const auto put = [&](std::uint8_t entry, std::uint16_t cell, float x, float y, float w, float h,
                       std::optional<std::uint8_t> colour = std::nullopt, std::uint8_t flags = 0) {
    cells.push_back({entry, cell, x, y, w, h, alpha, colour, flags});
  };
  if (current == 5) {
    const float ys[] = {116, 166, 216};
    for (std::size_t r = 0; r < 3; ++r) {
      const float y = ys[r];
      // Multiplying before dividing lets level 32 reach the full 130 pixels, where 130 / 32 taken
      // first could lose its fraction. Level 16 fills 65, and the last cell of the row then sits
      // at 65 + 179 = 244.
      const float fill = float(sound_levels[r] * 130 / 32);
      put(kFrameEntry, 0x800B, 178, y + 16, 14, 16);
      put(kFrameEntry, 0x800C, 192, y + 16, 112, 16);
      put(kFrameEntry, 0x800D, 304, y + 16, 14, 16);
      put(1, 0x8000, 184, y + 20, fill, 8, 22);
      put(kFrameEntry, 0x801D, fill + 179, y + 22, 14, 16);
    }
    return;
  }
  if (current != 2) return;
  // This indexes the four-entry bracket tables below, so a type above 3 is held at 3.
  const std::size_t t = std::min<std::uint8_t>(controller, 3);
  put(16, 0x8011, 326, 144, 16, 16), put(16, 0x8012, 326, 164, 16, 16);
  put(16, 0x8010, 326, 184, 16, 16), put(16, 0x8013, 326, 204, 16, 16);
  put(16, 0x8008, 187, 313, 16, 16), put(1, 0x8000, 193, 323, 39, 12);
  put(16, 0x8009, 187, 340, 16, 16), put(1, 0x8000, 193, 350, 48, 12);
  put(2, 0x8000, 47, 316, 24, 24), put(2, 0x8001, 359, 316, 24, 24);
  // Two blocks of two by two icons. Their right edges, 195 + 16 and 339 + 16, are where the labels
  // at x 211 and 355 begin.
  const std::pair<std::uint16_t, std::array<float, 2>> icons[] = {
      {0x8020, {179, 72}}, {0x8021, {195, 72}}, {0x8022, {179, 92}}, {0x8023, {195, 92}},
      {0x8024, {323, 72}}, {0x8025, {339, 72}}, {0x8026, {323, 92}}, {0x8027, {339, 92}}};
  for (const auto& [cell, at] : icons) put(16, cell, at[0], at[1], 16, 16);
  // The brackets around the controls the type changes; bit 5 mirrors, bit 6 flips.
  constexpr std::array<float, 4> x1{165, 165, 345, 345}, x2{355, 355, 375, 375}, y1{60, 56, 290, 286},
      y2{76, 72, 306, 302};
  // Types 1 and 3 swap the upper and lower cell and flip both, turning the bracket upside down.
  // Type 1 has cell 32 at y 56 and cell 14 at y 72, one cell height of 16 lower, so the halves
  // meet.
  constexpr std::array<std::uint16_t, 4> a{14, 32, 14, 32}, b{32, 14, 32, 14};
  constexpr std::array<std::uint8_t, 4> flip{0, 64, 0, 64};
  put(kFrameEntry, std::uint16_t(0x8000 + a[t]), x1[t], y1[t], 14, 16, std::nullopt, std::uint8_t(32 + flip[t]));
  put(kFrameEntry, std::uint16_t(0x8000 + b[t]), x1[t], y2[t], 14, 16, std::nullopt, std::uint8_t(32 + flip[t]));
  put(kFrameEntry, std::uint16_t(0x8000 + a[t]), x2[t], y1[t], 14, 16, std::nullopt, flip[t]);
  put(kFrameEntry, std::uint16_t(0x8000 + b[t]), x2[t], y2[t], 14, 16, std::nullopt, flip[t]);
}

// Lists cells of every sprite entry, leaving it to draw_list to pick the ones it draws. Title tags
// use the corner of the page window's frame as their origin.
std::vector<DtMenuCell> DtMenuScreen::cell_list() const {
  std::vector<DtMenuCell> cells;
  if (panel != 0 && page_exists(current)) push_panel_cells(cells);
  const std::int16_t at = current < 0 ? 0 : current;
  if (openness != 0 && page_exists(at)) {
    const DtMenuPage& p = pages[std::size_t(at)];
    if (p.disp == 7) push_title_tag(cells, p.title, 179, 136);
    if (p.disp == 11) push_title_tag(cells, p.title, 200, 248);
  }
  if (trail_shown_) trail.cells(cells, openness);
  return cells;
}

std::vector<DtMenuRect> DtMenuScreen::guide_list() const {
  if (panel == 0 || current != 4) return {};
  // Folds a counter of 0 to 60 into a rise and a fall: 30 stays 30 and 31 becomes 29. Alpha goes
  // from 16 over 144 at t 15 to 272 at t 30, where the cap of 255 applies, and openness limits it
  // while the window fades.
  const std::int32_t t = counter < 31 ? counter : 60 - counter;
  const auto alpha = std::uint8_t(std::min<std::int32_t>({openness, 16 + 128 * t / 15, 255}));
  std::vector<DtMenuRect> out;
  for (const auto& g : kScreenGuides) out.push_back({g[0], g[1], g[2], g[3], alpha});
  return out;
}

// The guides are added onto the picture below them, so they brighten it.
void DtMenuScreen::draw_guides(Layers& layers, std::span<const Rgba> colours) const {
  const auto guides = guide_list();
  if (guides.empty() || !frame_picture) return;
  const Viewport viewport = full_screen_scaled();
  const Rgba c = colour_of(colours, kGuideColour);
  Batch batch;
  for (const DtMenuRect& g : guides) {
    const auto [x0, y0] = viewport.to_gs(g.x, g.y);
    const auto [x1, y1] = viewport.to_gs(g.x + g.width, g.y + g.height);
    // Red goes in the lowest byte and alpha in the highest. The palette's alpha is dropped for the
    // pulsing one.
    const std::uint32_t colour =
        std::uint32_t(c[0]) | std::uint32_t(c[1]) << 8 | std::uint32_t(c[2]) << 16 | std::uint32_t(g.alpha) << 24;
    batch.push_back(sprite_item({x0, y0, 0, 0}, {x1, y1, 0, 0}, colour, std::nullopt, viewport.scissor, blend_mode(1)));
  }
  layers.push(kMessageLayer, std::move(batch));
}

// The controller page's keyboard picture, 256 x 128 at the page's place for it.
void DtMenuScreen::draw_keyboard(Layers& layers) const {
  if (!keyboard_picture || panel == 0 || current != 2) return;
  Sprite sprite;
  sprite.texture = keyboard_picture->tex_ref();
  sprite.tex_height = std::int32_t(keyboard_picture->height);
  sprite.layer = kMessageLayer;
  sprite.x = 88, sprite.y = 168, sprite.width = 256, sprite.height = 128;
  sprite.cell_w = 256, sprite.cell_h = 128;
  sprite.alpha = std::uint8_t(std::min<std::uint16_t>(openness, 255));
  sprite.draw_cell(0, full_screen_scaled());
  sprite.flush(layers);
}

// Advances the trail for the one list that holds the cursor. A panel's list wins over the page
// window, and when neither applies trail_shown_ stays false.
void DtMenuScreen::step_trail() {
  trail_shown_ = false;
  if (!page_exists(current)) return;
  const DtMenuPage& p = pages[std::size_t(current)];
  const auto run = [&](std::int32_t row, float x, float y, std::int32_t columns) {
    // trail_row is passed by reference: the trail stores the last row there and compares against
    // it to notice a move.
    trail.step(trail_row, row, x, y, columns, openness, frame_param);
    trail_shown_ = true;
  };
  // Title mode marks the panels' cursor rows by colour instead.
  if (panel != 0 && !title_mode) {
    switch (current) {
      case 3: case 10: case 11: return run(p.cursor, 200, float(264 + 20 * p.cursor), p.width);
      case 2: return run(p.cursor, 39, float(72 + 20 * p.cursor), 6);
      case 5: {
        // Rows 0 to 2 are 50 pixels apart, as in draw_list. Row 3 reports 3 + sound_mode, so its
        // two options count as rows 3 and 4, and switching between them claims a new bar although
        // the cursor has not moved.
        if (p.cursor < 3) return run(p.cursor, 152, float(116 + 50 * p.cursor), 12);
        // Row 3 trails its option in force.
        return run(3 + sound_mode, sound_mode == 0 ? 164 : 236, 280, 4);
      }
      case 9:
        if (panel == 1) return run(p.port_cursor, 179, float(152 + 20 * p.port_cursor), 11);
        return run(p.slot_cursor, float(242 - 7 * p.width), float(96 + 20 * p.slot_cursor), p.width);
      default: break;
    }
  }
  if (openness != 0 && (p.disp == 7 || p.disp == 11)) {
    const float x = p.disp == 7 ? 179 : 200, y0 = p.disp == 7 ? 152 : 264;
    run(p.cursor, x, y0 + float(20 * p.cursor), p.width);
  }
}

// Meant to run once a frame, since it advances the window, trail, message box and dimming as well
// as drawing them.
void DtMenuScreen::draw(Layers& layers, const KanjiFont& font, const PlayerNames& names, std::uint32_t param) {
  frame_param = param;
  advance_window();
  step_trail();
  const std::vector<MessageItem> own = draw_list(font.colours);
  const ClutTexture* picture = frame_picture ? &*frame_picture : nullptr;
  // The box advances by 1 or 2: a param of 0 counts as 1 and 5 as 2. The trail clamps its frame
  // parameter the same way.
  const auto boxed = message.update(std::int32_t(std::clamp<std::uint32_t>(param, 1, 2)), font.colours);
  MessageBox::draw(boxed, layers, font, names, picture);
  draw_guides(layers, font.colours);
  std::vector<MessageItem> flushed = own;
  flushed.push_back(MessageFlush{});
  MessageBox::draw(flushed, layers, font, names, picture);
  draw_keyboard(layers);
  // The fade is pushed last, with the step as it stands before it advances, so step 0 is shown
  // too. Once step reaches steps it holds there, and the finished fade is pushed again on each
  // draw while flag is 1.
  if (dim.flag == 1) {
    layers.fade_screen(kMessageLayer, dim.colour, dim.target, dim.step, dim.steps);
    if (dim.step < dim.steps) ++dim.step;
  }
}

}  // namespace tovel::desktop
