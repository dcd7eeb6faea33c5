#pragma once
// The loading display: the card that covers the screen while the game moves into an
// area, with its animation, the title picture and, for towns and fields, the place's
// name and its server. The session owns it until it has faded out, advances it once a
// game frame and draws it over whatever the frame holds.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/desktop/anm.h"
#include "tovel/desktop/clut_texture.h"
#include "tovel/desktop/kanji.h"
#include "tovel/gs/frame.h"

namespace tovel {

struct LoadingLine {
  std::vector<std::uint8_t> text;  // Shift-JIS, as the font reads it
  std::uint64_t colour = 7;        // index into the sprite colour table
  float x = 0, y = 0;              // design space (512 x 384)
  bool operator==(const LoadingLine&) const = default;
};

struct LoadingDisplay {
  // 0 a town's card, 1 the three words of an area, 2 the animation alone.
  static constexpr std::uint8_t kTownCard = 0, kAreaWords = 1, kAnimationOnly = 2;
  static constexpr std::int32_t kFullLevel = 128;

  std::vector<LoadingLine> lines;
  std::optional<desktop::KanjiFont> font;  // none: the texts are not drawn
  std::optional<desktop::ClutTexture> title;
  std::uint32_t phase = 0;  // 0 opening, 1 closing
  std::uint32_t close_counter = 0;
  std::optional<desktop::AnimPlayer> animation;
  std::int32_t level = 0;  // 0 invisible to 128 full
  std::uint8_t kind = kTownCard;

  // Each line's text picture and quads, laid out by the first draw: the lines and the font
  // never change after `make`, and a later frame only sets the level's alpha in them.
  struct DrawnLine {
    gs::GsFileTexture picture;
    std::vector<desktop::TextQuad> quads;
  };
  std::vector<DrawnLine> drawn;
  // The title's two cells, laid out by the first draw in the same way.
  std::vector<gs::GsBatch> title_cells;

  // Never fails: a missing font, animation or title picture only leaves its part out.
  // `server` and `town` are the entered place's; `words` the area's three keyword texts
  // (UTF-8; each character gives its low eight bits).
  static LoadingDisplay make(std::uint8_t kind, const Archive& archive, std::uint8_t volume, std::int32_t server,
                             std::int32_t town, const std::array<std::string_view, 3>& words);

  // One frame of opening: the level rises towards full and the animation moves on.
  void open_step();
  // One frame of closing; false once the display has closed and should be dropped.
  bool close_step();
};

// The colour index of a server's symbol: Delta, Theta, Lambda, Sigma and Omega have their
// own, any other number 7.
std::uint64_t server_colour(std::int32_t server);

// Appends the display's drawing after the frame's own items, so it lies on top; the first
// draw lays the lines out for the later ones. The text layer's batches and pictures are
// built in the room `parts` kept from a frame drawn before.
void draw_loading(LoadingDisplay& display, gs::GsFrame& frame, gs::FrameParts& parts);
void draw_loading(LoadingDisplay& display, gs::GsFrame& frame);

}  // namespace tovel
