// The demonstration path of `make run`, kept working by the suite: the image written,
// its test card played headless, and the files checked by the real tools.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "manifest_disc.h"
#include "demo_disc.h"
#include "game_run.h"
#include "iso_builder.h"
#include "picture.h"
#include "tovel/data/datadir.h"
#include "tovel/data/disc_source.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;

using test::run_command;

// The program knows the demonstration by its own row, which must be what the images'
// program is: a change to the table manifest changes the program, and this says the row's
// new values.
TEST(DemoDisc, TheProgramKnowsTheImagesProgramAsTheDemonstration) {
  const GcmnRow made = test::demo_disc_row();
  const GcmnRow& known = demonstration_gcmn();
  EXPECT_TRUE(known.demonstration);
  EXPECT_EQ(known.volume, made.volume);
  EXPECT_EQ(known.length, made.length) << fmt::format("the demonstration's row is now {{..., {}, {:#x}ULL, true}}",
                                                      made.length.value_or(0), made.hash);
  EXPECT_EQ(known.hash, made.hash) << fmt::format("the demonstration's row is now {{..., {}, {:#x}ULL, true}}",
                                                  made.length.value_or(0), made.hash);
}

TEST(DemoDisc, ItsTestCardCapturesAPictureAndAnAnimationTheRealToolsAccept) {
  TOVEL_NEED_TOOL("xorriso");
  TOVEL_NEED_TOOL("pngcheck");
  TOVEL_NEED_TOOL("webpinfo");
  const fs::path dir = test::scratch_dir("demo_disc");
  const test::ManifestFindersIn finders(dir);
  const fs::path image = dir / "demo.iso";
  ASSERT_TRUE(test::write_demo_disc(image).has_value());

  // The image says what it is, in its own file.
  auto source = DiscSource::open(image);
  ASSERT_TRUE(source.has_value());
  auto note = source->read("READ_ME.TXT");
  ASSERT_TRUE(note.has_value());
  EXPECT_EQ(std::string(note->begin(), note->end()), test::kDemoDiscNote);

  DataDir::set_root(dir / "data");
  static const std::array<GcmnRow, 1> known{test::demo_disc_row()};
  set_known_gcmn_for_tests(known);
  const test::DemoCapture capture{.frames = 60, .webp_every = 6};
  const fs::path png = dir / "card.png", webp = dir / "card.webp";
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "first run" : "second run, on the port data the first made");
    test::GameOutput r = test::play(test::demo_capture_args(image, png, webp, capture));
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    // The data folder can be set once a process: when another test of this binary set it
    // first, the first run may find the port data already made there.
    if (pass == 1) { EXPECT_EQ(r.out.find("the port's data made from the disc (once)"), std::string::npos) << r.out; }
  }
  set_known_gcmn_for_tests({});

  auto [png_ok, png_out] = run_command("pngcheck '" + png.string() + "'");
  EXPECT_TRUE(png_ok) << png_out;
  // The encoder folds a frame that does not differ visibly from the one before into that
  // one's duration, so the file holds at most the frames given, and together they last
  // exactly as long as the captured ones at 59.94 frames a second.
  auto [webp_ok, webp_out] = run_command("webpinfo '" + webp.string() + "'");
  EXPECT_TRUE(webp_ok) << webp_out;
  EXPECT_NE(webp_out.find("No error detected."), std::string::npos) << webp_out;
  int frames = 0, total_ms = 0;
  for (std::size_t at = webp_out.find("Duration:"); at != std::string::npos;
       at = webp_out.find("Duration:", at + 1)) {
    ++frames;
    total_ms += std::atoi(webp_out.c_str() + at + 9);
  }
  EXPECT_GE(frames, 2);
  EXPECT_LE(frames, int(capture.webp_frames()));
  const double want_ms = capture.webp_frames() * capture.webp_every * 1000.0 / 59.94;
  EXPECT_NEAR(total_ms, want_ms, 2.0) << webp_out;

  // The hue wheel's cell is colourful, not the card's dark background.
  const test::Picture shot = test::read_png(png);
  ASSERT_GT(shot.width, 0u);
  const auto c = shot.at(16 + 32 + 20, 16 + 32);
  EXPECT_GT(std::max({c[0], c[1], c[2]}), 0xA0) << int(c[0]) << "," << int(c[1]) << "," << int(c[2]);
}

}  // namespace
}  // namespace tovel
