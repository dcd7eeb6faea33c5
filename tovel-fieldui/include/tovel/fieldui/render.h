#pragma once
// The field UI's textures, loaded once from the mode's archive by file and texture name
// when the field UI of an area is built, and the draw list the renderer turns into the
// 2-D toolkit's layers.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/desktop/clut_texture.h"
#include "tovel/desktop/message.h"
#include "tovel/fieldui/spr.h"
#include "tovel/gs/frame.h"

namespace tovel::desktop {
class Layers;
struct KanjiFont;
struct PlayerNames;
}

namespace tovel::fieldui {

// Each texture is absent when its file or object does not load: what it would draw is
// then left out, nothing fails.
struct TextureSet {
  std::optional<desktop::ClutTexture> window_frame;  // "xwindow"'s message window frame
  std::optional<desktop::ClutTexture> icons;         // "xwindow", "TEX_xicon00"
  std::optional<desktop::ClutTexture> window_background;  // "xwin_bg", "TEX_xwin_bg0"
  std::optional<desktop::ClutTexture> gauge_window;  // "xwin_vir", "TEX_xwin_vir"
  std::optional<desktop::ClutTexture> ascii_font;    // "xasc00", "TEX_xasc00"
  std::vector<std::optional<desktop::ClutTexture>> faces;  // one per face row
  std::optional<desktop::ClutTexture> group_picture;  // as the field UI group names it
  std::optional<desktop::ClutTexture> murk_screen;    // "xdhmurk", "TEX_xdhroma1"
  std::optional<desktop::ClutTexture> window_parts;   // "xwindow", "TEX_xwindo01"
  std::optional<desktop::ClutTexture> extra_sheet;    // "str8800e", "TEX_x800bac1"

  // Faces are (scene file, texture) pairs; the group picture is the group's file and
  // texture names (none when it names none).
  static TextureSet load(const Archive& archive, std::span<const std::pair<std::string, std::string>> faces,
                         std::optional<std::pair<std::string, std::string>> group_picture);
  // How many of the set's textures loaded.
  std::size_t loaded() const;
};

// One entry of the draw list, by what it draws: a sprite batch (a layer's records, moved
// out of it), a text batch (the layer's text, its records and the key of its slot), the
// message box, a laid-out text, a screen rectangle (two colours and a step between them),
// an animation, or a prebuilt batch of GS items.
enum class DrawKind : std::uint8_t { Sprites, Text, MessageBox, LaidText, ScreenRect, Animation, Prebuilt };
struct DrawEntry {
  DrawKind kind = DrawKind::Sprites;
  std::int32_t sheet = 0;  // the first record's, for a look without the records
  std::vector<SprRecord> records;
  Bytes text;
  std::uint64_t key = 0;            // a text batch: slot number, layer + 256 x slot index
  std::uint32_t from = 0, to = 0;   // a screen rectangle's colours
  std::int32_t step = 0, steps = 0; // and its position between them
  std::vector<desktop::MessageItem> message;  // the message box's records
  std::shared_ptr<std::vector<gs::GsItem>> items;  // a prebuilt batch, moved out when drawn
  bool operator==(const DrawEntry&) const = default;
};
using DrawList = std::vector<DrawEntry>;

// What the renderer reads besides the list: the textures, the frame's four face ids (an
// index into the texture set's faces; negative is none) and the UI scale.
struct RenderInput {
  const TextureSet* textures = nullptr;
  const desktop::KanjiFont* font = nullptr;     // the message box's texts
  const desktop::PlayerNames* names = nullptr;
  std::array<std::int32_t, 4> faces{-1, -1, -1, -1};
  float scale = 1.0f;
};

// The texture and layer a sprite batch of that sheet draws with; none for the sheets that
// draw nothing (5 to 9 and 23) and for an absent texture.
struct SheetTarget {
  const desktop::ClutTexture* texture = nullptr;
  std::int16_t layer = 0;
};
std::optional<SheetTarget> sheet_target(std::uint32_t sheet, const RenderInput& input);

// Draws the list's entries, in order, into the collector.
void render_draw_list(const DrawList& list, const RenderInput& input, desktop::Layers& layers);

}  // namespace tovel::fieldui
