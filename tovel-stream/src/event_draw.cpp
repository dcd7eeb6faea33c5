// What a cut-scene shows over its scene: the subtitle window in the game's message box,
// and the caption lines of the opening and of volume 2's caption scene, each drawn into a
// frame of its own and appended to the player's.
#include <cstdint>
#include <span>
#include <utility>

#include "tovel/desktop/layers.h"
#include "tovel/stream/draw.h"
#include "tovel/stream/effect.h"
#include "tovel/stream/event.h"
#include "tovel/stream/gleamrot.h"
#include "tovel/stream/opening.h"
#include "tovel/stream/player.h"

namespace tovel::stream {
namespace {

constexpr std::uint8_t kOpeningKind = 21, kCaptionKind = 28;
constexpr std::size_t kCaptionColour = 2;
constexpr std::uint32_t kCaptionClass = 3, kCaptionQuads = 8;

void append(gs::GsFrame from, gs::GsFrame& out) {
  for (auto& t : from.file_textures) out.file_textures.push_back(std::move(t));
  for (auto& item : from.items) out.items.push_back(std::move(item));
}

const std::vector<TextLine>* visible_lines(const SceneSpecial& special) {
  if (special.kind == kOpeningKind && special.opening) return &special.opening->visible;
  if (special.kind == kCaptionKind && special.captions) return &special.captions->visible;
  return nullptr;
}

}  // namespace

gs::GsFrame StreamText::draw(std::span<const desktop::MessageItem> items) const {
  desktop::Layers layers;
  if (font) desktop::MessageBox::draw(items, layers, *font, names, frame ? &*frame : nullptr);
  return std::move(layers).into_frame();
}

void StreamText::draw_into(std::span<const desktop::MessageItem> items, gs::GsFrame& out) const {
  if (!font) return;
  append(draw(items), out);
}

void draw_captions(const StreamPlayer& player, const desktop::KanjiFont* opening_font, gs::GsFrame& out) {
  if (!opening_font || !player.scene || !player.special) return;
  const auto* lines = visible_lines(*player.special);
  if (!lines || lines->empty()) return;
  desktop::Layers layers;
  const auto viewport = desktop::Viewport::from_rect(scene_rect(*player.scene));
  const auto names = desktop::PlayerNames::make_default();
  // The captions are always in the font's third sprite colour; a font without the table
  // draws them grey, as the message window does.
  const Rgba colour =
      kCaptionColour < opening_font->colours.size() ? opening_font->colours[kCaptionColour] : Rgba{0x80, 0x80, 0x80, 0x80};
  for (const TextLine& line : *lines) {
    desktop::TextStyle style = desktop::TextStyle::make(kCaptionClass, kCaptionQuads);
    style.size_class = kCaptionClass;
    style.colour = std::uint32_t(colour[0]) | std::uint32_t(colour[1]) << 8 | std::uint32_t(colour[2]) << 16 |
                   std::uint32_t(line.alpha) << 24;
    style.x = float(line.x);
    style.y = float(line.y);
    layers.draw_text_once(*opening_font, std::move(style), kCaptionLayer, viewport, line.text, names, 0xFFFFFFFFu);
  }
  append(std::move(layers).into_frame(), out);
}

bool has_opening_scene(std::span<const StreamTableEntry> scenes) {
  for (const auto& s : scenes)
    if (special_key(s.name) == "str0710") return true;
  return false;
}

}  // namespace tovel::stream
