#pragma once
// What the renderer sees of the font book: the faces, and Dear ImGui fonts baked at the
// em sizes the layout asked for.
#include <array>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <imgui.h>
#include <stb_truetype.h>

#include "tovel/ui/fonts.h"

namespace tovel::ui {

struct Face {
  std::span<const std::uint8_t> bytes;
  stbtt_fontinfo info{};
  int ascent = 0, descent = 0, line_gap = 0, units_per_em = 1000;
  std::array<float, 256> advance{};  // font units, for the first 256 code points
  float advance_of(int codepoint) const;
};

struct FontBook::Impl {
  std::optional<Face> faces[2];
  ImFontAtlas atlas;
  std::map<std::pair<int, int>, ImFont*> baked;  // (weight, size in 1/4 px) -> font
  bool atlas_changed = true;
  // Glyphs the book draws itself (U+FFFD and the symbols the faces lack), by the atlas's
  // custom rectangle.
  struct Replacement {
    int rect;
    const Face* face;
    float em;
    int codepoint;
  };
  std::vector<Replacement> replacements;

  const Face* face(FontWeight w) const;
  // Makes sure every (weight, size) is baked into the atlas; rebuilds it when one was
  // missing. Must run outside an ImGui frame.
  void ensure(std::span<const std::pair<FontWeight, float>> wanted);
  ImFont* font(FontWeight w, float size) const;
};

}  // namespace tovel::ui
