/*
 * Shows the textures of one asset file as a grid, eight to a row, with a pulsing highlight that
 * the pad moves. create copies the names and sizes it needs, step applies a frame's presses and
 * then builds that frame's batches from back to front, and status_text describes the selected
 * texture. The selection is an index into the texture list and is kept inside it by wrapping; with
 * an empty list it stays 0 and only the background is drawn.
 */
#include "tovel/game/test_card.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "tovel/gs/assets.h"

namespace tovel {
namespace {

gs::GsVertex vertex(float x, float y, std::array<std::uint8_t, 4> rgba, float u = 0, float v = 0) {
  gs::GsVertex out;
  out.x = x, out.y = y, out.z = 0, out.u = u, out.v = v, out.rgba = rgba;
  return out;
}

// On the GS 0x80 stands for one, so this colour leaves a texture as it is.
constexpr std::array<std::uint8_t, 4> kNeutral{0x80, 0x80, 0x80, 0x80};

}  // namespace

std::unique_ptr<TestCard> TestCard::create(gs::GsAssets& assets, std::string_view name) {
  auto file = assets.get(name);
  if (!file) return nullptr;
  // Sides of 2^32 and more cannot be drawn; they are kept saturated.
  auto side = [](std::uint8_t log2) { return log2 >= 32 ? 0xFFFFFFFFu : std::uint32_t(1) << log2; };
  std::vector<Texture> textures;
  textures.reserve(file->textures.size());
  for (const qrs::Texture& t : file->textures)
    textures.push_back({std::uint64_t(std::int64_t(t.id)), side(t.width_log2), side(t.height_log2)});
  return std::make_unique<TestCard>(std::string(name), std::move(textures));
}

gs::GsFrame TestCard::step(const PadFrame& pad) {
  ++counter_;
  // The 1 for an empty list keeps the remainders below from dividing by zero.
  const std::size_t n = textures_.empty() ? 1 : textures_.size();
  // Steps back without letting the unsigned index fall below zero. With 5 textures, up from 1 adds
  // 5 - 8 % 5 = 2 and lands on 3, which is 1 - 8 wrapped by 5.
  auto back = [n](std::size_t amount) { return n - amount % n; };
  if (pad.repeat & pad::kRight) selected_ = (selected_ + 1) % n;
  if (pad.repeat & pad::kLeft) selected_ = (selected_ + back(1)) % n;
  if (pad.repeat & pad::kDown) selected_ = (selected_ + 8) % n;
  if (pad.repeat & pad::kUp) selected_ = (selected_ + back(8)) % n;

  gs::GsFrame frame;
  frame.clear_colour = kFrameWord;
  const float w = frame.width, h = frame.height;

  gs::GsBatch background;
  background.prim = 2;  // a strip over the four corners
  background.vertices = {vertex(0, 0, {0x20, 0x30, 0x60, 0x80}), vertex(w, 0, {0x10, 0x10, 0x30, 0x80}),
                         vertex(0, h, {0x00, 0x00, 0x10, 0x80}), vertex(w, h, {0x30, 0x10, 0x30, 0x80})};
  frame.items.emplace_back(std::move(background));

  for (std::size_t i = 0; i < textures_.size(); ++i) {
    const Texture& t = textures_[i];
    // Cells are 72 apart and pictures at most 64 on their longer side: a 256x128 texture is scaled
    // by 0.25 to 64x32. Texture 9 is in the second column and row, at 88, 88.
    const float x = 72.0f * float(i % 8) + 16.0f, y = 72.0f * float(i / 8) + 16.0f;
    const float s = 64.0f / float(std::max(t.width, t.height));
    const float tw = float(t.width), th = float(t.height);
    if (i == selected_) {
      // Swings between 1 and 127, once in about 63 frames.
      const float glow = 63.0f * std::sin(0.1f * float(counter_)) + 64.0f;
      const auto alpha = std::uint8_t(std::clamp(glow, 0.0f, 255.0f));
      gs::GsBatch highlight;
      highlight.prim = 0;
      // The pulse only shows when the frame is blended over what lies below it.
      highlight.blend = gs::Blend{};
      highlight.vertices = {vertex(x - 4, y - 4, kNeutral),
                            vertex(x + s * tw + 4, y + s * th + 4, {0x80, 0x80, 0x40, alpha})};
      // Added before the picture, which then covers all of it but a border of 4.
      frame.items.emplace_back(std::move(highlight));
    }
    gs::GsBatch picture;
    picture.prim = 0;
    picture.texture = gs::texref::Named{name_, std::int32_t(std::uint32_t(t.id)), 0};
    // The vertical texture coordinate runs from th down to 0, so the picture is drawn flipped.
    picture.vertices = {vertex(x, y, kNeutral, 0, th), vertex(x + s * tw, y + s * th, kNeutral, tw, 0)};
    frame.items.emplace_back(std::move(picture));
  }
  return frame;
}

std::string TestCard::status_text() const {
  std::string size;
  if (selected_ < textures_.size())
    size = fmt::format(" ({}x{})", textures_[selected_].width, textures_[selected_].height);
  return fmt::format("test card {} - texture {}/{}{}", name_, selected_ + 1, textures_.size(), size);
}

}  // namespace tovel
