// The system menu's picture: the page window and its rows, the option panels, the menu's
// message window and the dimming, all at the message layer over the owner's picture.
#include <algorithm>

#include "tovel/desktop/dtmenu.h"
#include "tovel/desktop/layers.h"

namespace tovel::desktop {
namespace {

constexpr std::uint8_t kMenuRowColour = 7, kMenuChosenColour = 6, kMenuTitleCursorColour = 20;

std::span<const std::uint8_t> menu_cell(const std::vector<std::uint8_t>& cells, std::size_t index) {
  const std::size_t at = index * 16;
  if (at >= cells.size()) return {};
  return std::span(cells).subspan(at, std::min<std::size_t>(16, cells.size() - at));
}

}  // namespace

void DtMenuScreen::push_text(std::vector<MessageItem>& items, std::span<const std::uint8_t> text, float x, float y,
                             std::uint8_t colour, std::span<const Rgba> colours) const {
  if (text.empty()) return;
  MessageText t;
  t.text.assign(text.begin(), text.end());
  t.x = x, t.y = y;
  const Rgba rgba = colour < colours.size() ? colours[colour] : Rgba{0x80, 0x80, 0x80, 0x80};
  t.red = rgba[0], t.green = rgba[1], t.blue = rgba[2];
  t.alpha = std::uint8_t(std::min<std::uint16_t>(openness, 255));
  items.push_back(std::move(t));
}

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

std::vector<MessageItem> DtMenuScreen::draw_list(std::span<const Rgba> colours) const {
  std::vector<MessageItem> items;
  const auto alpha = std::uint8_t(std::min<std::uint16_t>(openness, 255));
  const bool framed = frame_picture.has_value();
  auto frame = [&](std::int32_t w, std::int32_t h, float x, float y) {
    if (framed) push_window_frame(items, w, h, alpha, x, y);
  };
  const std::int16_t at = current < 0 ? 0 : current;
  // The option panel of the page, when it shows one.
  if (panel != 0 && page_exists(current)) {
    const DtMenuPage& p = pages[std::size_t(current)];
    switch (current) {
      case 3: case 10: case 11:
        frame(p.width, p.count, 200, 248);
        push_rows(items, colours, 214, 264, 20, p.count, std::int16_t(option_index));
        break;
      case 2:
        frame(6, 4, 39, 56);
        push_rows(items, colours, 53, 72, 20, 4, p.value);
        break;
      case 4: {
        frame(6, 2, 200, 188);
        push_text(items, screen_labels[0], 216, 204, kMenuRowColour, colours);
        push_text(items, format_number(p.pos_x / 3 - 16, 4, 1), 252, 204, kMenuRowColour, colours);
        push_text(items, screen_labels[1], 216, 224, kMenuRowColour, colours);
        push_text(items, format_number(p.pos_y - 16, 4, 1), 252, 224, kMenuRowColour, colours);
        break;
      }
      case 5: {
        frame(12, 10, 152, 96);
        const float ys[] = {116, 166, 216};
        for (std::size_t r = 0; r < 3; ++r) push_text(items, menu_cell(sounds, r), 166, ys[r], kMenuRowColour, colours);
        push_text(items, menu_cell(sounds, 3), 166, 264, kMenuRowColour, colours);
        push_text(items, menu_cell(sounds, 4), 178, 280, sound_mode == 0 ? 22 : 16, colours);
        push_text(items, menu_cell(sounds, 5), 250, 280, sound_mode == 1 ? 22 : 16, colours);
        break;
      }
      default: break;
    }
  }
  // The page window.
  if (openness != 0 && page_exists(at)) {
    const DtMenuPage& p = pages[std::size_t(at)];
    const float step = title_mode ? 24 : 20;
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
  return items;
}

void DtMenuScreen::step_trail() {
  // Bars and pointers are kept by the rules of each page's window; their cells are not
  // drawn yet.
  if (!page_exists(current)) return;
  const DtMenuPage& p = pages[std::size_t(current)];
  if (panel != 0 && !title_mode && (current == 3 || current == 10 || current == 11)) {
    trail.step(trail_row, p.cursor, 200, float(264 + 20 * p.cursor), p.width, openness, frame_param);
  } else if (openness != 0 && (p.disp == 7 || p.disp == 11)) {
    const float x = p.disp == 7 ? 179 : 200, y0 = p.disp == 7 ? 152 : 264;
    trail.step(trail_row, p.cursor, x, y0 + float(20 * p.cursor), p.width, openness, frame_param);
  }
}

void DtMenuScreen::draw(Layers& layers, const KanjiFont& font, const PlayerNames& names, std::uint32_t param) {
  frame_param = param;
  advance_window();
  step_trail();
  const std::vector<MessageItem> own = draw_list(font.colours);
  const ClutTexture* picture = frame_picture ? &*frame_picture : nullptr;
  const auto boxed = message.update(std::int32_t(std::clamp<std::uint32_t>(param, 1, 2)), font.colours);
  MessageBox::draw(boxed, layers, font, names, picture);
  std::vector<MessageItem> flushed = own;
  flushed.push_back(MessageFlush{});
  MessageBox::draw(flushed, layers, font, names, picture);
  if (dim.flag == 1) {
    layers.fade_screen(kMessageLayer, dim.colour, dim.target, dim.step, dim.steps);
    if (dim.step < dim.steps) ++dim.step;
  }
}

}  // namespace tovel::desktop
