#pragma once
// The pause screen shown while no controller is connected: "P A U S E" and, once a pad is
// back, the START line, in the game's ASCII bitmap font over the frozen picture. While it
// is open it holds the session's screen fade, dims the picture with one of its layers and
// lifts the dimming when the player presses Start.
#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/desktop_tables.h"
#include "tovel/data/error.h"
#include "tovel/demo/screen_fade.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/sprite.h"

namespace tovel::demo {

struct PauseText {
  std::vector<std::uint8_t> bytes;  // ASCII
  std::int32_t size_kind = 0;       // 1 large, 0 small
  float x = 0, y = 0;
};

struct PauseFrame {
  std::vector<std::uint8_t> bytes;  // kept for the record's shape; nothing reads it
  std::vector<PauseText> texts;
  std::vector<FadeDraw> fades;
  std::uint8_t finished = 0;  // 1: nothing of the pause is drawn this frame
  std::uint8_t finished_too = 0;
};

class Pause {
 public:
  static constexpr std::uint32_t kStart = 0x0800;
  static constexpr std::uint8_t kShowing = 0, kResuming = 1, kDone = 2;

  // Takes the session's fade over (the session keeps a fresh one meanwhile), dims the
  // picture and runs the first step. texts: the "P A U S E" line, then the START line.
  static std::pair<Pause, PauseFrame> open(std::array<std::vector<std::uint8_t>, 2> texts, ScreenFade fade,
                                           bool show_start, std::uint32_t pressed);
  // show_start: the START line is shown and Start accepted; pressed: the pad's newly
  // pressed buttons.
  PauseFrame step(bool show_start, std::uint32_t pressed);

  // Once done, the session drops the pause and takes this back as its own fade.
  ScreenFade take_fade() && { return fade; }

  std::array<std::vector<std::uint8_t>, 2> texts;
  ScreenFade fade;
  std::int16_t dim = -1;  // the dimming layer, -1 when none was free
  std::uint8_t state = kShowing;
};

// The ASCII sheet "xasc00": what its glyph sprites are drawn from, in full colour at
// layer 240.
struct SystemFont {
  gs::TexRef texture;
  std::int32_t tex_height = 0;  // texels
  std::int16_t layer = ScreenFade::kLayer;

  // A sprite over the sheet, its glyph cell still to be set.
  desktop::Sprite sprite() const;
};

// "xasc00" from the mode's files; a missing object or texture is a not-found error
// naming it.
DataResult<SystemFont> load_system_font(const Archive& archive);

// The texts in the sprite colour entry 20 of the current volume's kanji table.
void draw_pause_texts(desktop::Layers& layers, const SystemFont& font, std::span<const PauseText> texts);
// The same with the colour table given.
void draw_pause_texts(desktop::Layers& layers, const SystemFont& font, std::span<const PauseText> texts,
                      std::span<const Rgba> colours);

}  // namespace tovel::demo
