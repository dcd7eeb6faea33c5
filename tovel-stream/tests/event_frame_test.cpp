// The subtitle window and the caption lines drawn to pixels: the window over its frame
// picture and an opening's caption line, each in a synthetic font whose glyphs are solid
// blocks, through the headless GS renderer. The glyph pixels come back in the text's
// colour where the layout put each line, and the frame picture shows around them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <fmt/format.h>

#include "kanji_fixture.h"
#include "picture.h"
#include "window_picture.h"
#include "tovel/stream/event.h"
#include "tovel/stream/opening.h"
#include "tovel/stream/player.h"

namespace tovel::stream {
namespace {

using desktop::testing::Px;
using desktop::testing::text;

constexpr std::uint8_t kInk = 200;  // the glyphs' palette colour, grey

// The font's 24 sprite colours, entry `entry` replaced; kept for the process, as the font
// holds them by reference.
std::span<const Rgba> colours_with(std::size_t entry, Rgba colour) {
  static std::vector<std::vector<Rgba>> kept;
  const auto base = desktop::testing::test_colours();
  kept.emplace_back(base.begin(), base.end());
  kept.back()[entry] = colour;
  return kept.back();
}

// 'H' a solid block in both glyph sizes, in palette entry 1.
desktop::KanjiFont block_font() {
  desktop::KanjiFont f = desktop::testing::blank_font();
  f.palette = {0x00000000u, 0x80000000u | std::uint32_t(kInk) << 16 | std::uint32_t(kInk) << 8 | kInk};
  desktop::testing::fill_large(f, 'H' - 32, 0, 19, desktop::testing::Bytes(6, 0x11));
  desktop::testing::fill_small(f, 'H' - 32, 0, 15, {0x11, 0x11, 0x11, 0x11});
  return f;
}

struct Quad {
  float x0, y0, x1, y1;
  std::array<std::uint8_t, 4> rgba;
};

// Every sprite of the frame that samples a text picture: the lines and their drop shadows.
std::vector<Quad> picture_quads(const gs::GsFrame& frame) {
  std::vector<Quad> out;
  for (const auto& item : frame.items) {
    const auto* b = std::get_if<gs::GsBatch>(&item);
    if (!b || !b->texture || !std::holds_alternative<gs::texref::Picture>(*b->texture) || b->vertices.size() != 2)
      continue;
    const auto& a = b->vertices[0];
    const auto& z = b->vertices[1];
    out.push_back({std::min(a.x, z.x), std::min(a.y, z.y), std::max(a.x, z.x), std::max(a.y, z.y), a.rgba});
  }
  return out;
}

// The lines themselves: the quads in the text colour `rgb`.
std::vector<Quad> text_quads(const gs::GsFrame& frame, std::array<std::uint8_t, 3> rgb) {
  std::vector<Quad> out;
  for (const Quad& q : picture_quads(frame))
    if (q.rgba[0] == rgb[0] && q.rgba[1] == rgb[1] && q.rgba[2] == rgb[2]) out.push_back(q);
  return out;
}

// The glyph colour modulated by a quad's colour (128 leaves it) and its alpha.
double ink(std::uint8_t colour, std::uint8_t alpha) {
  const double lit = std::min(255.0, kInk * colour / 128.0);
  return lit * std::min<int>(alpha, 128) / 128.0;
}

// The pixel of a glyph's inside: the drop shadow one pixel right of and below the line
// lies under it (the quad of the shadow's colour nearest that place), and the line is
// drawn over it by its alpha.
void expect_glyph(const desktop::testing::Picture& pic, std::uint32_t x, std::uint32_t y, const Quad& line,
                  const std::vector<Quad>& all, const char* what) {
  double under[3] = {0, 0, 0};
  for (const Quad& q : all) {
    if (q.rgba == line.rgba || std::abs(q.x0 - line.x0 - 1) > 1.5f || std::abs(q.y0 - line.y0 - 1) > 1.5f) continue;
    for (int c = 0; c < 3; ++c) under[c] = ink(q.rgba[std::size_t(c)], q.rgba[3]);
  }
  const double a = std::min<int>(line.rgba[3], 128) / 128.0;
  const Px got = pic.at(x, y);
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(got[std::size_t(c)], ink(line.rgba[std::size_t(c)], line.rgba[3]) + under[c] * (1 - a), 2.0)
        << what << fmt::format(", channel {} at ({}, {})", c, x, y);
}

TEST(StreamTextFrame, TheSubtitleWindowShowsItsLinesInsideItsFramePicture) {
  const auto archive = desktop::testing::window_archive();
  ASSERT_TRUE(archive);
  auto picture = desktop::ClutTexture::window_frame(*archive);
  ASSERT_TRUE(picture) << picture.error().display();
  StreamText t;
  t.font = block_font();
  // Entry 7, the window's text colour, a warm white.
  t.font->colours = colours_with(7, {0x80, 0x60, 0x40, 0x80});
  t.frame = std::move(*picture);
  t.subtitles.push_back({{text("HHHH"), {}, {}}, text("HH"), kSubtitleAlways});
  std::vector<desktop::MessageItem> items = t.update(0);
  for (int i = 0; i < 40; ++i) items = t.update(kNoSubtitle);
  ASSERT_FALSE(items.empty()) << "the window is open";

  gs::GsFrame frame = t.draw(items);
  const auto quads = text_quads(frame, {0x80, 0x60, 0x40});
  const auto all = picture_quads(frame);
  ASSERT_GE(quads.size(), 1u) << "the subtitle's lines in entry 7";
  auto pic = desktop::testing::draw_headless(std::move(frame), archive);
  if (!pic) return;
  for (std::size_t i = 0; i < quads.size(); ++i) {
    SCOPED_TRACE(fmt::format("line quad {} at ({}, {})", i, quads[i].x0, quads[i].y0));
    // The first glyph's block starts one unit in from the quad's corner.
    expect_glyph(*pic, std::uint32_t(quads[i].x0 + 4), std::uint32_t(quads[i].y0 + 8), quads[i], all, "the first glyph");
  }
  // Left of the lines, inside the window: the frame picture's body cell, not black.
  const Px body = pic->at(std::uint32_t(quads[0].x0 - 8), std::uint32_t(quads[0].y0 + 8));
  EXPECT_NE((std::array<int, 3>{body[0], body[1], body[2]}), (std::array<int, 3>{0, 0, 0}))
      << "the window's frame picture around its text";
  EXPECT_EQ(pic->at(4, 4)[0], 0) << "the frame's corner stays clear";
  desktop::testing::keep_if_failed(*pic, "stream_subtitle_window");
}

TEST(StreamTextFrame, AnOpeningCaptionLineShowsAtItsPlaceInTheThirdColourAndItsAlpha) {
  desktop::KanjiFont font = block_font();
  font.colours = colours_with(2, {0x80, 0x40, 0x20, 0x80});
  StreamPlayer player;
  player.scene.emplace();
  player.scene->view_rect = {0, 0, 0x44000000, 0x43C00000, 0x43800000, 0x43400000, ps2f::kOne, ps2f::kOne};
  SceneSpecial s;
  s.kind = 21;
  s.opening = std::make_unique<OpeningSpecial>();
  s.opening->visible = {{text("HHH"), 60, 100, 0x80}, {text("HH"), 200, 300, 0x40}};
  player.special = std::move(s);

  gs::GsFrame frame;
  draw_captions(player, &font, frame);
  const auto quads = text_quads(frame, {0x80, 0x40, 0x20});
  const auto all = picture_quads(frame);
  ASSERT_EQ(quads.size(), 2u) << "one quad for each line";
  const auto& solid = quads[0].y0 < quads[1].y0 ? quads[0] : quads[1];
  const auto& faint = quads[0].y0 < quads[1].y0 ? quads[1] : quads[0];
  EXPECT_EQ(solid.rgba[3], 0x80);
  EXPECT_EQ(faint.rgba[3], 0x40);
  EXPECT_LT(solid.x0, faint.x0) << "the first line starts further left";
  auto pic = desktop::testing::draw_headless(std::move(frame));
  if (!pic) return;
  expect_glyph(*pic, std::uint32_t(solid.x0 + 3), std::uint32_t(solid.y0 + 6), solid, all, "the solid line's glyph");
  expect_glyph(*pic, std::uint32_t(faint.x0 + 3), std::uint32_t(faint.y0 + 6), faint, all, "the faint line's glyph");
  const Px between = pic->at(std::uint32_t(solid.x1 + 20), std::uint32_t(solid.y0 + 6));
  EXPECT_EQ(between[0], 0) << "past the first line's end";
  desktop::testing::keep_if_failed(*pic, "stream_captions");
}

}  // namespace
}  // namespace tovel::stream
