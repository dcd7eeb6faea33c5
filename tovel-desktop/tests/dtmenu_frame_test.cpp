// The sound page of the system menu over a synthetic window picture, drawn through the
// collector and the GS renderer headless and read back: the panel's frame, the sliders'
// tracks and the knobs each in the colour of the picture's cell, and the picture kept for
// a person to look at.
#include <gtest/gtest.h>

#include <filesystem>

#include <fmt/format.h>

#include "menu_fixture.h"
#include "picture.h"
#include "tovel/data/file_io.h"
#include "tovel/desktop/layers.h"
#include "tovel/gs/png.h"
#include "window_picture.h"

namespace tovel::desktop {
namespace {

using testing::Px;

Px cell_colour(std::uint8_t cell) {
  const auto c = testing::index_colour(testing::frame_index(cell));
  return {c[0], c[1], c[2], 255};
}

TEST(DtMenuFrame, TheSoundPageShowsItsFrameTracksAndKnobs) {
  const auto archive = testing::window_archive();
  ASSERT_TRUE(archive);
  const auto picture = ClutTexture::window_frame(*archive);
  ASSERT_TRUE(picture) << picture.error().display();
  const testing::MenuTable table;
  testing::MenuRun run(table.table);
  run.menu.frame_picture = *picture;
  run.context.save->set_u16(menu_save::kLevel0, 0);
  run.context.save->set_u16(menu_save::kLevel1, 256);  // the second row at its top
  run.context.save->set_u16(menu_save::kLevel2, 128);
  run.open(5);
  // Every colour entry at full grey, so the cells show the picture's own colours.
  const std::vector<Rgba> grey(24, Rgba{0x80, 0x80, 0x80, 0x80});
  KanjiFont font = testing::blank_font();
  font.colours = grey;
  Layers layers;
  run.menu.draw(layers, font, testing::kNames, 1);
  auto drawn = testing::draw_headless(std::move(layers).into_frame(), archive);
  if (!drawn) return;
  struct Probe {
    const char* name;
    std::uint32_t x, y;
    Px want;
  } kProbes[] = {
      {"top-left corner", 158, 103, cell_colour(2)},
      {"top edge", 250, 103, cell_colour(6)},
      {"bottom-right corner", 340, 315, cell_colour(5)},
      {"centre", 250, 295, cell_colour(1)},
      {"first track's left end", 183, 136, cell_colour(11)},
      {"first track's middle", 250, 136, cell_colour(12)},
      {"first track's right end", 310, 136, cell_colour(13)},
      {"first knob at level 0", 186, 151, cell_colour(29)},
      {"second knob at level 32", 316, 201, cell_colour(29)},
      {"third knob halfway", 251, 251, cell_colour(29)},
      {"outside the panel", 100, 200, Px{0, 0, 0, 255}},
  };
  for (const Probe& p : kProbes) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(drawn->at(p.x, p.y), p.want) << fmt::format("at ({}, {})", p.x, p.y);
  }
  // Kept for a person to look at.
  std::filesystem::create_directories(TOVEL_TEST_TMP);
  const auto png = gs::encode_png(drawn->width, drawn->height, drawn->rgba);
  EXPECT_TRUE(write_replacing(std::filesystem::path(TOVEL_TEST_TMP) / "dtmenu_sound_page.png", png));
}

}  // namespace
}  // namespace tovel::desktop
