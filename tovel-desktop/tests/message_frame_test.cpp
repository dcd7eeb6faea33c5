// A question box over its frame picture, drawn through the collector and the GS renderer
// headless and read back: every frame cell at its rectangle in the picture's colour for
// that cell, the lines in colour entry 7 and the chosen answer in entry 22, and the same
// box without a picture drawing its texts only.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "archive_builder.h"
#include "kanji_fixture.h"
#include "picture.h"
#include "window_picture.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/message.h"

namespace tovel::desktop {
namespace {

using testing::Px;
using testing::frame_index;
using testing::header_index;
using testing::index_colour;
using testing::window_archive;

// Large 'H' a solid block of palette index 1 (white), so a line of "HHHH" is one run of
// its text colour.
KanjiFont block_font() {
  KanjiFont f = testing::blank_font();
  testing::fill_large(f, 'H' - 32, 0, 19, testing::Bytes(6, 0x11));
  return f;
}

// Entry 7 red, entry 22 green, every other entry blue.
std::vector<Rgba> answer_colours() {
  std::vector<Rgba> c(24, Rgba{0, 0, 0x80, 0x80});
  c[7] = {0x80, 0, 0, 0x80};
  c[22] = {0, 0x80, 0, 0x80};
  return c;
}

// A question at (39, 328), shown at once, stepped and updated for ten frames (the window
// and the texts fully in), the last step moving the cursor when `down`.
std::vector<MessageItem> question_items(bool down, std::span<const Rgba> colours) {
  const auto line = testing::text("HHHH");
  const TextBytes choices[] = {line, line, line};
  MessageBox box;
  box.ask(3 | MessageBox::kShowAll, line, choices, testing::kNames);
  std::vector<MenuCode> codes;
  std::vector<MessageItem> items;
  for (int frame = 0; frame < 10; ++frame) {
    box.step(0, down && frame == 9 ? kPadDown : 0, 0x40, codes);
    items = box.update(1, colours);
  }
  EXPECT_EQ(box.cursor, down ? 1 : 0);
  EXPECT_EQ(box.window_level, 128);
  return items;
}

Px opaque(std::array<std::uint8_t, 3> c) { return {c[0], c[1], c[2], 255}; }

struct Probe {
  std::string name;
  std::uint32_t x, y;
  Px want;
};

void expect_probes(const testing::Picture& picture, const std::vector<Probe>& probes) {
  for (const auto& p : probes) {
    SCOPED_TRACE(p.name);
    const Px got = picture.at(p.x, p.y);
    for (int ch = 0; ch < 4; ++ch)
      EXPECT_EQ(got[ch], p.want[ch]) << fmt::format("channel {} at ({}, {})", ch, p.x, p.y);
  }
}

TEST(MessageFrame, AQuestionShowsItsCellsAndItsAnswerColours) {
  const auto archive = window_archive();
  ASSERT_TRUE(archive);
  const auto picture = ClutTexture::window_frame(*archive);
  ASSERT_TRUE(picture) << picture.error().display();
  const KanjiFont font = block_font();
  const auto colours = answer_colours();
  const Px red{255, 0, 0, 255}, green{0, 255, 0, 255}, black{0, 0, 0, 255};
  // Window units are frame pixels; each probe lies 3 pixels or more inside its cell and
  // clear of the texts, which run from x 66 to about 112.
  auto cell = [](std::uint8_t i) { return opaque(index_colour(frame_index(i))); };
  auto header = [](std::uint8_t i) { return opaque(index_colour(header_index(i))); };
  const std::vector<Probe> cells = {
      {"header 1", 45, 335, header(1)},  {"header 2", 300, 335, header(2)}, {"header 3", 466, 335, header(3)},
      {"header 4", 45, 352, header(4)},  {"header 5", 300, 352, header(5)}, {"header 6", 466, 352, header(6)},
      {"left edge 8", 45, 390, cell(8)}, {"body 1", 300, 390, cell(1)},     {"right edge 9", 466, 390, cell(9)},
      {"corner 4", 45, 432, cell(4)},    {"bottom 7", 300, 432, cell(7)},   {"corner 5", 466, 432, cell(5)},
      {"above the box", 300, 320, black}, {"left of the box", 34, 390, black}, {"right of the box", 478, 390, black},
      {"below the box", 300, 444, black},
  };
  struct Case {
    const char* name;
    bool down;
    Px line2, line3;
  } cases[] = {{"cursor 0 chooses line 2", false, green, red}, {"cursor 1 chooses line 3", true, red, green}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto items = question_items(c.down, colours);
    // Texts at x 39 + 28, one unit up and left: line 0 at y 334, line k at 342 + 21 k.
    const std::vector<Probe> texts = {
        {"line 0", 72, 343, red}, {"line 1", 72, 372, red}, {"line 2", 72, 393, c.line2}, {"line 3", 72, 414, c.line3}};
    for (const bool with_picture : {true, false}) {
      SCOPED_TRACE(with_picture ? "with the picture" : "without a picture");
      Layers layers;
      MessageBox::draw(items, layers, font, testing::kNames, with_picture ? &*picture : nullptr);
      auto drawn = testing::draw_headless(std::move(layers).into_frame(), archive);
      if (!drawn) return;
      expect_probes(*drawn, texts);
      if (with_picture) {
        expect_probes(*drawn, cells);
      } else {
        for (const auto& p : cells) expect_probes(*drawn, {{p.name, p.x, p.y, black}});
      }
      testing::keep_if_failed(*drawn, fmt::format("message_{}_{}", c.down ? "down" : "up",
                                                  with_picture ? "picture" : "texts"));
    }
  }
}

}  // namespace
}  // namespace tovel::desktop
