#pragma once
// The desktop's mailer, and what every desktop application draws and steps with: the
// desktop text in its default colour, the cursor sheet of "xddesk01", the pulsing cursor
// and the key repeat of the list cursors.
#include <cstdint>
#include <optional>
#include <vector>

#include "tovel/desktop/desktop.h"
#include "tovel/desktop/kanji.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/desktop/sprite.h"

namespace tovel::desktop {

// Sounds the applications ask the desktop for.
inline constexpr std::uint32_t kSoundConfirm = 4, kSoundMailList = 5, kSoundStep = 6, kSoundBack = 7,
                               kSoundReplySent = 15, kSoundRefusal = 20, kSoundChime = 74;
// The desktop text's colour: entry 7 of the sprite colour table.
inline constexpr std::size_t kDesktopTextColour = 7;

// One line of desktop text: a small-glyph style (8192-byte picture, 16 quads) in colour
// entry 7, alpha factor 1.0, the flag as the style's shadow switch, the pen at (x, y).
void draw_desktop_text(DesktopContext& context, std::int16_t layer, const Viewport& viewport, TextBytes text,
                       std::uint8_t flag, float x, float y);
// The same with the colour's alpha byte replaced.
void draw_desktop_text_alpha(DesktopContext& context, std::int16_t layer, const Viewport& viewport, TextBytes text,
                             std::uint8_t flag, float x, float y, std::uint8_t alpha);
// The same in a given colour (r in bits 0-7 up to b in 16-23) with alpha byte 128.
void draw_desktop_text_colour(DesktopContext& context, std::int16_t layer, const Viewport& viewport,
                              TextBytes text, std::uint8_t flag, float x, float y, std::uint32_t rgb);
// The text behind the green escape "#G", as a cursor row shows it.
std::vector<std::uint8_t> with_green(TextBytes text);
// Colour entry `index` of the font's table as a text colour word; a table too short for it
// stops the process, naming the table.
std::uint32_t desktop_colour(const DesktopContext& context, std::size_t index);

// The applications' cursor, marker and scroll-bar picture: "TEX_xddcurs1" with
// "CLT_xddcurs1" of the desktop's file (index 0 for a name the file lacks), 64 rows.
struct CursorSheet {
  gs::TexRef texture;
  static CursorSheet of(const QrsFile& desk);
  // A sheet sprite at that layer, colour 0x80808080, scale 1.0, one column.
  Sprite sprite(std::int16_t layer) const;
};

// Draws one cell (width x height texels from u, v in sixteenths of a texel) of the sheet
// at (x, y), w x h design units.
void draw_sheet_cell(Sprite& sheet, const Viewport& viewport, std::int32_t cell_w, std::int32_t cell_h,
                     std::int32_t u, std::int32_t v, float x, float y, float w, float h);

// The cursor's pulsing alpha: 48 plus a triangle of the frame counter (period 160 in steps
// of 5, or 128 at 30 frames a second), at most 128.
std::uint8_t pulse_alpha(std::int32_t frame_counter, std::int32_t frame_rate_mode);

// The list cursors' key repeat: a newly pressed direction acts at once; while it stays in
// the repeat mask one shared counter counts frames and acts at the delay (30 after a
// release), then restarts at 2 with delay 9, so a held direction moves every 7 frames.
struct KeyRepeat {
  std::int32_t counter = 0;
  std::int16_t delay = 30;
  bool first = false;

  bool acts(std::uint32_t bit, const PadState& pad);
  void clear() { first = false, counter = 0; }
};

// The confirm and cancel masks the save keeps.
std::uint32_t confirm_mask(const SaveContext& ctx);
std::uint32_t cancel_mask(const SaveContext& ctx);

}  // namespace tovel::desktop
