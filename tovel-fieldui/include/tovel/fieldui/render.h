#pragma once
// The field UI's textures, loaded once from the mode's archive by file and texture name
// when the field UI of an area is built, and the draw list the renderer turns into the
// 2-D toolkit's layers.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/desktop/clut_texture.h"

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

// One entry of the draw list, by what it draws. The sprite and text records come with
// the sprite module; an entry here carries the sheet that picks a sprite batch's texture
// and layer and its record count, or a screen rectangle's two colours and its step.
enum class DrawKind : std::uint8_t { Sprites, Text, MessageBox, LaidText, ScreenRect, Animation, Prebuilt };
struct DrawEntry {
  DrawKind kind = DrawKind::Sprites;
  std::int32_t sheet = 0;
  std::uint32_t records = 0;
  std::uint32_t from = 0, to = 0;       // a screen rectangle's colours
  std::int32_t step = 0, steps = 0;     // and its position between them
  bool operator==(const DrawEntry&) const = default;
};
using DrawList = std::vector<DrawEntry>;

}  // namespace tovel::fieldui
