// What the desktop applications share: the desktop text, the cursor sheet, the pulse
// and the key repeat.
#include <fmt/format.h>

#include "tovel/data/fatal.h"
#include "tovel/desktop/mail.h"

namespace tovel::desktop {

// A table without this entry ends the program instead of drawing in a made-up colour. The message
// names index + 1 because that is the smallest table in which the index exists.
std::uint32_t desktop_colour(const DesktopContext& context, std::size_t index) {
  const auto colours = context.files.font.colours;
  if (colours.size() <= index)
    tovel::fatal(fmt::format("Kanji.sprite_color_table has {} entries, the desktop text needs {}", colours.size(),
                             index + 1));
  const Rgba& c = colours[index];
  // Entry 0 goes into the lowest byte and entry 3, the alpha, into the top one: {0x10, 0x20, 0x30,
  // 0x80} packs to 0x80302010. The alpha and colour variants below rely on this order when they
  // mask with 0xFFFFFF.
  return std::uint32_t(c[0]) | std::uint32_t(c[1]) << 8 | std::uint32_t(c[2]) << 16 | std::uint32_t(c[3]) << 24;
}

// The two bytes come before the text as an escape. The column counter in message.cpp gives '#'
// followed by a letter no width, so the prefix leaves a measured length unchanged.
std::vector<std::uint8_t> with_green(TextBytes text) {
  std::vector<std::uint8_t> out{'#', 'G'};
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

namespace {

void draw_styled(DesktopContext& context, std::int16_t layer, const Viewport& viewport, TextBytes text,
                 std::uint8_t flag, float x, float y, std::uint32_t colour) {
  TextStyle style = TextStyle::make(3, 16);
  style.size_class = 0;
  style.colour = colour;
  style.shadow = flag;
  style.x = x, style.y = y;
  context.layers.draw_text(context.files.font, style, layer, viewport, text, context.names);
}

}  // namespace

void draw_desktop_text(DesktopContext& context, std::int16_t layer, const Viewport& viewport, TextBytes text,
                       std::uint8_t flag, float x, float y) {
  draw_styled(context, layer, viewport, text, flag, x, y, desktop_colour(context, kDesktopTextColour));
}

void draw_desktop_text_alpha(DesktopContext& context, std::int16_t layer, const Viewport& viewport, TextBytes text,
                             std::uint8_t flag, float x, float y, std::uint8_t alpha) {
  const std::uint32_t colour = desktop_colour(context, kDesktopTextColour);
  draw_styled(context, layer, viewport, text, flag, x, y, (colour & 0xFFFFFFu) | std::uint32_t(alpha) << 24);
}

void draw_desktop_text_colour(DesktopContext& context, std::int16_t layer, const Viewport& viewport,
                              TextBytes text, std::uint8_t flag, float x, float y, std::uint32_t rgb) {
  // Whatever the caller has in the top byte is thrown away and alpha is fixed at 0x80, so this
  // variant cannot fade; use the alpha one for that.
  draw_styled(context, layer, viewport, text, flag, x, y, (rgb & 0xFFFFFFu) | 0x80000000u);
}

CursorSheet CursorSheet::of(const QrsFile& desk) {
  // A name the file lacks falls back to object 0, so the lookup itself never fails.
  const std::int32_t texture = desk.object_index("TEX_xddcurs1").value_or(0);
  const std::int32_t palette = desk.object_index("CLT_xddcurs1").value_or(0);
  return {gs::texref::Named{desk.name, texture, palette}};
}

Sprite CursorSheet::sprite(std::int16_t layer) const {
  Sprite s;
  s.texture = texture;
  s.tex_height = 64;
  s.layer = layer;
  return s;
}

void draw_sheet_cell(Sprite& sheet, const Viewport& viewport, std::int32_t cell_w, std::int32_t cell_h,
                     std::int32_t u, std::int32_t v, float x, float y, float w, float h) {
  // The caller's sprite is changed in place and keeps these values afterwards; its texture, layer
  // and colours are left as they were.
  sheet.cell_w = cell_w, sheet.cell_h = cell_h;
  sheet.grid_u = u, sheet.grid_v = v;
  sheet.columns = 1;
  sheet.x = x, sheet.y = y, sheet.width = w, sheet.height = h;
  sheet.draw_cell(0, viewport);
}

// A triangle wave over the frame counter. In mode 2 it climbs by 1 a frame from 48 to 112 at t =
// 64 and falls back by t = 128; otherwise it moves by 5 a frame, reaching 128 at t = 16 and 48
// again at t = 32.
std::uint8_t pulse_alpha(std::int32_t frame_counter, std::int32_t frame_rate_mode) {
  const auto t = static_cast<std::uint32_t>(frame_counter);
  std::uint32_t l = 0, b = 0;
  if (frame_rate_mode == 2) {
    l = t % 128u, b = 64;
  } else {
    l = (5u * t) % 160u, b = 80;
  }
  // Signed frame counters wrap as the console's unsigned ones did; the result never
  // leaves 48..128.
  return static_cast<std::uint8_t>(48u + (l < b ? l : 2u * b - l));
}

bool KeyRepeat::acts(std::uint32_t bit, const PadState& pad) {
  if (pad.pressed & bit) {
    first = true;
    return true;
  }
  if (pad.released & bit) {
    delay = 30;
    first = false;
    return false;
  }
  if (pad.repeat & bit) {
    counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + 1u);
    if (counter == delay) {
      // Counting on from 2, the counter meets 9 after seven more repeating calls, so a held key
      // then acts on every seventh one until its release puts the delay back to 30.
      delay = 9;
      counter = 2;
      return true;
    }
  }
  return false;
}

std::uint32_t confirm_mask(const SaveContext& ctx) { return ctx.save->u16_at(SaveData::kConfirmMask); }
std::uint32_t cancel_mask(const SaveContext& ctx) { return ctx.save->u16_at(SaveData::kCancelMask); }

}  // namespace tovel::desktop
