// The pause screen: its states and what each frame gives, the dimming layer it borrows,
// the glyphs its texts become, the font's errors, and a headless capture of both lines.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>

#include "archive_builder.h"
#include "picture.h"
#include "qrs_builder.h"
#include "tovel/demo/pause.h"

namespace tovel::demo {
namespace {

// A literal reaches this as a string_view, which ends before the terminating NUL, so "P A U S E"
// becomes nine bytes with no terminator.
std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }
const std::array<std::vector<std::uint8_t>, 2> kTexts = {bytes("P A U S E"), bytes("PRESS START BUTTON")};

// Flattens each text into one string of bytes, size kind, x and y, so a whole frame compares with
// a single EXPECT_EQ and a mismatch prints readably.
std::vector<std::string> text_lines(const PauseFrame& f) {
  std::vector<std::string> out;
  for (const PauseText& t : f.texts)
    out.push_back(fmt::format("{} {} {} {}", std::string(t.bytes.begin(), t.bytes.end()), t.size_kind, t.x, t.y));
  return out;
}

TEST(Pause, StatesFrameByFrame) {
  const std::string pause = "P A U S E 1 192 160", start = "PRESS START BUTTON 0 144 192";
  // The first two fields are the input of one call; the rest is what must hold once that call has
  // returned.
  struct Frame {
    bool show_start;
    std::uint32_t pressed;
    std::vector<std::string> texts;
    std::size_t fades;
    std::uint8_t finished, state;
  };
  // In the second case Start arrives with another bit set (0x0040) and still counts. That frame
  // keeps its texts and its fade while the state is already 1; the next one is empty and finished
  // with state 2, and a further Start changes nothing.
  struct Case {
    const char* name;
    std::vector<Frame> frames;  // the first is open's
  } cases[] = {
      {"without show_start only the title, and Start does nothing",
       {{false, Pause::kStart, {pause}, 1, 0, 0}, {false, Pause::kStart, {pause}, 1, 0, 0}}},
      {"the START line, then Start: one more frame with texts, then finished",
       {{true, 0, {pause, start}, 1, 0, 0},
        {true, Pause::kStart | 0x0040, {pause, start}, 1, 0, 1},
        {true, 0, {}, 0, 1, 2},
        {true, Pause::kStart, {}, 0, 1, 2}}},
      {"Start on the opening frame", {{true, Pause::kStart, {pause, start}, 1, 0, 1}, {false, 0, {}, 0, 1, 2}}},
      {"other buttons do not resume", {{true, 0x0020, {pause, start}, 1, 0, 0}, {true, 0x1000, {pause, start}, 1, 0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The binding `frame` is assigned again in the loop, so the same checks serve the frame from
    // open and those from step.
    auto [p, frame] = Pause::open(kTexts, ScreenFade{}, c.frames[0].show_start, c.frames[0].pressed);
    // A default ScreenFade has all its layers free, so the dimming gets the first one.
    EXPECT_EQ(p.dim, 0);
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      SCOPED_TRACE(i);
      const Frame& want = c.frames[i];
      // Index 0 was already played by open; a step there would put the pause one frame ahead of
      // the table.
      if (i > 0) frame = p.step(want.show_start, want.pressed);
      EXPECT_EQ(text_lines(frame), want.texts);
      EXPECT_EQ(frame.fades.size(), want.fades);
      EXPECT_EQ(frame.finished, want.finished);
      // Both finished fields must agree on every frame, so they are held against the same expected
      // value.
      EXPECT_EQ(frame.finished_too, want.finished);
      EXPECT_EQ(p.state, want.state);
    }
  }
}

// The fade has length 1: open gives its step 0, the next frame step 1, and from there it stays at
// step 1 of 1. Every p.step call here advances the pause, including those inside an expectation,
// so the order of the lines matters.
TEST(Pause, TheDimmingIsOneFadeToBlackAt0x58) {
  auto [p, frame] = Pause::open(kTexts, ScreenFade{}, true, 0);
  ASSERT_EQ(frame.fades.size(), 1u);
  EXPECT_EQ(frame.fades[0], (FadeDraw{0x00000000, 0x58000000, 0, 1}));
  EXPECT_EQ(p.step(true, 0).fades[0], (FadeDraw{0x00000000, 0x58000000, 1, 1}));
  EXPECT_EQ(p.step(true, 0).fades[0], (FadeDraw{0x00000000, 0x58000000, 1, 1}));  // held
  p.step(true, Pause::kStart);
  // Flags of 0 mean a free layer. The layer is released within the very step that sees Start,
  // though that step's frame still carries the fade.
  EXPECT_EQ(p.fade.layers[0].flags, 0);
}

TEST(Pause, WithEveryLayerBusyThereIsNoDimmingYetStartResumes) {
  ScreenFade busy;
  // A fade_to holds its last step and never frees itself, so four of them keep all four layers
  // taken for the whole test.
  for (int i = 0; i < 4; ++i) busy.fade_to(100, 0, 0x80FFFFFF);
  auto [p, frame] = Pause::open(kTexts, busy, true, 0);
  // The -1 is what a starter returns when it finds no free layer.
  EXPECT_EQ(p.dim, -1);
  EXPECT_EQ(frame.fades.size(), 4u);
  // The target colour tells whose fade this is: the dimming would end at 0x58000000.
  for (const FadeDraw& d : frame.fades) EXPECT_EQ(d.to, 0x80FFFFFFu);
  p.step(true, Pause::kStart);
  EXPECT_EQ(p.state, Pause::kResuming);
  // With dim at -1 there is no layer to give back, so resuming must leave all four of them active.
  for (const FadeLayer& l : p.fade.layers) EXPECT_NE(l.flags, 0) << "no layer of the owner's is freed";
  p.step(true, 0);
  EXPECT_EQ(p.state, Pause::kDone);
}

TEST(Pause, RunningLayersGoBackAsTheyThenStand) {
  ScreenFade session;
  // The flash takes layer 0, which pushes the dimming to layer 1.
  session.flash(10, 0x80FFFFFF);
  ScreenFade peer = session;  // the same layer stepped as the pause steps it
  auto [p, frame] = Pause::open(kTexts, session, true, 0);
  EXPECT_EQ(p.dim, 1);
  // Matches the step that open itself makes. With three in the loop and one on Start, the peer has
  // made five steps, hence the counter of 5 below; at length 10 the flash is still running.
  peer.step();
  for (int i = 0; i < 3; ++i) {
    p.step(true, 0);
    peer.step();
  }
  p.step(true, Pause::kStart);
  peer.step();
  p.step(true, 0);  // finished: the fade is no longer stepped
  ASSERT_EQ(p.state, Pause::kDone);
  // The pause is given up here, so its state has to be checked before this line.
  const ScreenFade back = std::move(p).take_fade();
  EXPECT_EQ(back.layers[0], peer.layers[0]);
  EXPECT_EQ(back.layers[0].counter, 5);
  EXPECT_EQ(back.layers[1].flags, 0);
}


// The glyph sheet: 256 x 256 texels all of palette entry 1.
std::vector<std::uint8_t> font_file(bool with_texture = true, bool with_object = true) {
  test::QrsBuilder q("xasc00");
  // Three variants: a usable texture, the right object name with no texture, and a wrong object
  // name. The second flag is read only when the first is false.
  if (with_texture) {
    // With every texel on the opaque white entry, a glyph fills its whole cell, so the capture
    // test can probe cell edges without knowing letter shapes.
    q.indexed8("xasc00", 8, 8, std::vector<std::uint8_t>(256 * 256, 1), {{0, 0, 0, 0}, {255, 255, 255, 0x80}});
  } else if (with_object) {
    q.object("TEX_xasc00");
  } else {
    q.object("TEX_other");
  }
  return q.build();
}

// The entry name matters: the loader finds the font as xasc00.qrs, and the same bytes stored as
// other.qrs are not found.
ArchiveRef font_archive(std::vector<std::uint8_t> file) {
  auto archive = Archive::open(test::ArchiveBuilder().add("xasc00.qrs", file).build());
  EXPECT_TRUE(archive);
  return std::move(*archive);
}

std::vector<Rgba> colours() {
  // Filler that differs from entry 20, so that reading a wrong index shows up in the vertex
  // colour.
  std::vector<Rgba> c(24, Rgba{1, 2, 3, 4});
  c[20] = {0x80, 0x40, 0x00, 0x11};
  return c;
}

TEST(PauseFont, TheFontsErrorsNameWhatIsMissing) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    std::string error;
  } cases[] = {
      {"no such object", font_file(false, false), "not found: xasc00::TEX_xasc00"},
      {"an object without a texture", font_file(false, true), "not found: TEX_xasc00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto font = load_system_font(*font_archive(c.file));
    // Asserted, not merely expected, because the next line reads the error, which exists only on
    // failure.
    ASSERT_FALSE(font);
    EXPECT_EQ(font.error().display(), c.error);
  }
  const auto found = load_system_font(*font_archive(font_file()));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->layer, 240);
  EXPECT_EQ(found->tex_height, 256);
  const auto empty = Archive::open(test::ArchiveBuilder().add("other.qrs", font_file()).build());
  ASSERT_TRUE(empty);
  // The first star unwraps the result of open, the second the archive reference inside it.
  EXPECT_FALSE(load_system_font(**empty));
}

// The left x and top y of each glyph quad, in GS pixels.
std::vector<std::pair<float, float>> glyph_corners(desktop::Layers& layers) {
  std::vector<std::pair<float, float>> out;
  // Indexing adds an empty layer when nothing was drawn, so the answer is then an empty list; this
  // is also why the parameter is not const.
  for (const auto& batch : layers.layers[240].batches)
    for (const auto& item : batch) out.emplace_back(std::get<gs::GsBatch>(item).vertices[0].x, std::get<gs::GsBatch>(item).vertices[0].y);
  return out;
}

TEST(PauseFont, OnlyPrintableBytesDrawAndTheRestAdvanceThePen) {
  auto font = load_system_font(*font_archive(font_file()));
  ASSERT_TRUE(font);
  // Each byte moves the pen by 12 for kind 1 and 8 for kind 0, drawn or not. In the third case
  // 0x01 takes 0 to 8 unseen, A draws at 8, 0x7F at 16, 0x1F passes 24 unseen and B draws at 32. A
  // NUL ends the text, so C is not reached.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> text;
    std::int32_t kind;
    std::vector<float> xs;  // design units from the pen
  } cases[] = {
      {"the title", bytes("P A U S E"), 1, {0, 24, 48, 72, 96}},
      {"a space and 0xA0", {'A', 0x20, 'B', 0xA0, 'C'}, 1, {0, 24, 48}},
      {"controls around 0x7F, which draws", {0x01, 'A', 0x7F, 0x1F, 'B'}, 0, {8, 16, 32}},
      {"stops at the first NUL", {'A', 'B', 0, 'C'}, 0, {0, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    desktop::Layers layers;
    const PauseText t{c.text, c.kind, 192, 160};
    draw_pause_texts(layers, *font, std::span(&t, 1), colours());
    const auto got = glyph_corners(layers);
    ASSERT_EQ(got.size(), c.xs.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_FLOAT_EQ(got[i].first, 192 + c.xs[i]) << i;
  }
}

TEST(PauseFont, GlyphCellsComeFromTheirSheetPlaces) {
  auto font = load_system_font(*font_archive(font_file()));
  ASSERT_TRUE(font);
  // Cells run 16 to a row, starting from the space. For '~', 0x7E - 0x20 = 94 = 5 x 16 + 14, so
  // row 5, column 14, and u from 168 to 180 at 12 texels a cell. The small glyphs are 8 wide and
  // begin at u 128, so '!' in column 1 starts at 136.
  struct Case {
    std::uint8_t byte;
    std::int32_t kind;
    float u0, u1;  // texels
    int row;       // of the glyph grid, counted from the sheet's far end
  } cases[] = {{'!', 1, 12, 24, 0},  {'0', 1, 0, 12, 1},    {'P', 1, 0, 12, 3}, {'~', 1, 14 * 12, 15 * 12, 5},
               {'!', 0, 136, 144, 0}, {'1', 0, 136, 144, 1}, {' ' + 16, 0, 128, 136, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.byte));
    desktop::Layers layers;
    const PauseText t{{c.byte}, c.kind, 0, 0};
    draw_pause_texts(layers, *font, std::span(&t, 1), colours());
    const auto& batch = std::get<gs::GsBatch>(layers.layers[240].batches.at(0).at(0));
    EXPECT_FLOAT_EQ(batch.vertices[0].u, c.u0);
    EXPECT_FLOAT_EQ(batch.vertices[1].u, c.u1);
    // first_v is in sixteenths of a texel: 2688 / 16 puts the small glyphs 168 texels in.
    const int first_v = c.kind == 1 ? 0 : 2688, cell_h = c.kind == 1 ? 16 : 12;
    // v counts down from the last sixteenth of the sheet. For 'P' in row 3 that is 4095 - 3 x 16 x
    // 16 = 3327, or 207.9375 texels.
    EXPECT_FLOAT_EQ(batch.vertices[0].v, float(256 * 16 - 1 - (c.row * cell_h * 16 + first_v)) / 16.0f);
    // Red, green and blue come from entry 20, but alpha is a fixed 0x80, not the entry's 0x11.
    EXPECT_EQ(batch.vertices[0].rgba, (std::array<std::uint8_t, 4>{0x80, 0x40, 0x00, 0x80}));
  }
}

TEST(PauseFontDeath, AShortColourTableIsABrokenInvariant) {
  auto font = load_system_font(*font_archive(font_file()));
  ASSERT_TRUE(font);
  desktop::Layers layers;
  std::vector<Rgba> twenty(20);
  // Twenty entries end at index 19. The text list is empty, so the table is checked even when
  // there is nothing to draw.
  EXPECT_DEATH(draw_pause_texts(layers, *font, {}, twenty), "has 20 entries, entry 20 is wanted");
}

TEST(PauseFrameCapture, BothLinesCoverTheirCells) {
  auto archive = font_archive(font_file());
  auto font = load_system_font(*archive);
  ASSERT_TRUE(font);
  // One letter per line leaves a single cell at each line's usual place: the large one at (192,
  // 160), the small one at (144, 192).
  auto [p, frame] = Pause::open({bytes("P"), bytes("S")}, ScreenFade{}, true, 0);
  desktop::Layers layers;
  // An opaque black ground beneath the text gives the pixels outside the cells a known value.
  layers.fade_screen(0, 0x80000000, 0x80000000, 0, 0);
  draw_pause_texts(layers, *font, frame.texts, colours());
  auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), archive);
  // When no picture can be drawn, the test ends here without failing.
  if (!picture) return;
  // Design units to pixels: x as is, y times 448 / 384.
  struct Case {
    const char* name;
    // The large cell spans x 192 to 204 and y 160 to 176, the small one x 144 to 152 and y 192 to
    // 204. The points lie just inside or just outside these edges.
    float x, y;
    desktop::testing::Px want;
  } cases[] = {
      {"inside the large cell", 198, 168, {255, 128, 0, 255}},
      {"the large cell's far corner", 203, 175, {255, 128, 0, 255}},
      {"right of the large cell", 206, 168, {0, 0, 0, 255}},
      {"below the large cell", 198, 178, {0, 0, 0, 255}},
      {"inside the small cell", 148, 198, {255, 128, 0, 255}},
      {"right of the small cell", 153, 198, {0, 0, 0, 255}},
      {"below the small cell", 148, 205, {0, 0, 0, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // For example y 175 becomes 204.17 and is cut to row 204, still above the cell's lower edge at
    // 205.33.
    const auto px = std::uint32_t(c.x), py = std::uint32_t(c.y * 448 / 384);
    const auto got = picture->at(px, py);
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(got[ch], c.want[ch], 1) << fmt::format("channel {} at ({}, {})", ch, px, py);
  }
  desktop::testing::keep_if_failed(*picture, "pause_texts");
}

}  // namespace
}  // namespace tovel::demo
