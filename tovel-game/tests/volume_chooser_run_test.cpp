// The volume chooser as a player meets it: a build of the first and fourth volumes made
// by the program's own build, whose discs carry three short logo movies, then
// `--play --game BUILD` with no volume named. The logos show first, then the list; Down
// moves to the fourth volume past the two without a disc; Start boots its disc on the
// 25th step after the press, and its title starts; launcher.txt keeps the choice for next
// time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "demo_disc.h"
#include "demo_tables.h"
#include "desktop_kit.h"
#include "folder_snapshot.h"
#include "game_run.h"
#include "iso_builder.h"
#include "manifest_disc.h"
#include "mpeg_fixtures.h"
#include "picture.h"
#include "pss_builder.h"
#include "title_kit.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;

// The brightest pixel of a band of the list, 22 rows from `top`, across the lines' width.
std::array<std::uint8_t, 3> brightest(const test::Picture& p, std::uint32_t top) {
  std::array<std::uint8_t, 3> best{};
  for (std::uint32_t y = top; y < top + 22 && y < p.height; ++y)
    for (std::uint32_t x = 100; x < 320 && x < p.width; ++x) {
      const auto c = p.at(x, y);
      if (c[0] + c[1] + c[2] > best[0] + best[1] + best[2]) best = c;
    }
  return best;
}

class VolumeChooserRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Without the tools the tests skip in SetUp; without the program they say which is missing.
    if (!test::tool_available("xorriso") || !test::tool_available("ffmpeg")) return;
    const auto built = test::built_program(TOVEL_PROGRAM);
    if (!built) {
      why_ = built.error();
      return;
    }
    home_ = test::scratch_dir("volume_chooser_run");
    fs::copy_file(*built, home_ / "tovel-quodle", fs::copy_options::overwrite_existing);
    test::use_manifest_finders(home_);
    auto logo = test::encode_stream(home_, "logo", {.args = "-g 4", .pictures = 8});
    if (!logo) {
      why_ = logo.error();
      return;
    }
    // The title's system menu needs the dialog's two answers, which the seeded text of
    // the fourth volume's table does not fill; its program, given them, leaves its other
    // tables elsewhere, which the canned finders' answers follow.
    test::GivenValues fourth;
    fourth["dtmenu.dialog"] = Value::list({Value::text("Yes"), Value::text("No")});
    {
      std::ofstream finders(home_ / "finders.txt", std::ios::binary);
      for (std::uint8_t v = 0; v < Volume::kCount; ++v)
        finders << test::made_programs(Volume::from_index(v), v == 3 ? fourth : v == 0 ? test::demo_values() : test::GivenValues{}).finders;
    }
    std::ofstream known(home_ / "known.txt");
    for (const unsigned v : {0u, 3u}) {
      const Volume volume = Volume::from_index(static_cast<std::uint8_t>(v));
      // The first volume's tables are the demonstration's, whose font draws its glyphs:
      // the seeded font tables of a plain synthetic disc draw none, and the list would be
      // black.
      const test::GivenValues values = v == 3 ? fourth : test::demo_values();
      known << test::known_disc_line(test::manifest_disc_row(volume, values));
      // The first disc's archive holds the game font the list is written in; each holds
      // its own title's pictures, so the chosen disc's title starts once it boots.
      test::IsoTree tree = test::manifest_series_disc(
          volume, v == 0 ? test::demo_volume_data_bin()
                         : desktop::testing::desktop_archive_builder()
                               .add(fmt::format("title{}.qrs", v + 1), demo::testing::desktop_file_bytes("title4"))
                               .build(),
          values);
      for (const char* name : {"PSS/LOGO_B.PSS", "PSS/LOGO_C.PSS", "PSS/LOGO_H.PSS"})
        tree.file(name, test::write_pss(*logo));
      if (auto written = tree.write(home_ / fmt::format("vol{}.iso", v + 1)); !written) {
        why_ = "the disc image: " + written.error();
        return;
      }
    }
    known.close();
    prefix_ = fmt::format("cd \"{}\" && TOVEL_TEST_KNOWN_DISCS=\"{}\" ./tovel-quodle ", home_.string(),
                          (home_ / "known.txt").string());
    // The discs are added and built as a player does, into the data folder's build.
    for (const std::string step : {"--add-disc vol1.iso --add-disc vol4.iso --status", "--build"}) {
      const auto job = test::run_command(prefix_ + step + " 2>&1");
      if (!job.first) {
        why_ = job.second;
        return;
      }
    }
    build_ = home_ / "tovel-quodle-data" / "game";
    ready_ = true;
  }
  static void TearDownTestSuite() { test::forget_manifest_finders(); }
  void SetUp() override {
    TOVEL_NEED_TOOL("xorriso");
    TOVEL_NEED_TOOL("ffmpeg");
    ASSERT_TRUE(ready_) << "the build could not be made: " << why_;
  }
  static std::pair<bool, std::string> play(const std::string& args) {
    return test::run_command(prefix_ + "--play --game tovel-quodle-data/game " + args + " 2>&1");
  }

  static inline fs::path home_, build_;
  static inline std::string prefix_, why_;
  static inline bool ready_ = false;
};

TEST_F(VolumeChooserRun, TheLogosThenTheListThenTheChosenDiscBoots) {
  fs::remove(build_ / "launcher.txt");
  const auto shown = play("--frames 140 --every 10 --press 80:down,100:start --shot c.png");
  ASSERT_TRUE(shown.first) << shown.second;
  // The logos play first at the full rate, then the list on the first volume; Down skips
  // the two volumes without a disc.
  for (const char* line : {"c-000010.png: launcher - logo 1", "c-000050.png: launcher - .murk//Saltwhirl - frame",
                           "c-000090.png: launcher - .murk//Brackmoore - frame"})
    EXPECT_NE(shown.second.find(line), std::string::npos) << line << "\n" << shown.second;
  EXPECT_NE(shown.second.find("launcher - logo 3"), std::string::npos) << shown.second;
  // Start at frame 100 boots the fourth volume's disc 25 steps later, whose title starts
  // past the logos the chooser showed.
  EXPECT_NE(shown.second.find("launcher: .murk//Brackmoore\n at frame 126"), std::string::npos) << shown.second;
  EXPECT_NE(shown.second.find("c-000130.png: title - Boot - "), std::string::npos) << shown.second;
  EXPECT_EQ(shown.second.find(" WARN tovel_game: "), std::string::npos) << shown.second;
  EXPECT_EQ(test::read_text(build_ / "launcher.txt"), "3\n");
  // The list's pictures before and after Down: the heading, then each volume's line in
  // its colour (the highlighted one yellow, those without a disc dim), nothing below.
  using Rgb = std::array<std::uint8_t, 3>;
  constexpr Rgb kWhite{255, 255, 255}, kYellow{255, 255, 80}, kDim{96, 96, 96}, kBlack{0, 0, 0};
  struct Case {
    const char* picture;
    std::array<Rgb, 6> bands;
  } kCases[] = {
      {"c-000050.png", {kWhite, kYellow, kDim, kDim, kWhite, kBlack}},
      {"c-000090.png", {kWhite, kWhite, kDim, kDim, kYellow, kBlack}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.picture);
    const test::Picture p = test::read_png(home_ / c.picture);
    ASSERT_EQ(p.width, 512u);
    constexpr std::uint32_t kTops[] = {120, 170, 198, 226, 254, 300};
    for (std::size_t band = 0; band < 6; ++band) {
      SCOPED_TRACE(kTops[band]);
      EXPECT_EQ(brightest(p, kTops[band]), c.bands[band]);
    }
  }
}

TEST_F(VolumeChooserRun, TheNoteOfTheLastChoicePreselectsItNextTime) {
  std::ofstream(build_ / "launcher.txt") << "3\n";
  const auto shown = play("--frames 100 --every 90 --shot n.png");
  ASSERT_TRUE(shown.first) << shown.second;
  EXPECT_NE(shown.second.find("n-000090.png: launcher - .murk//Brackmoore - frame"), std::string::npos)
      << shown.second;
}

}  // namespace
}  // namespace tovel
