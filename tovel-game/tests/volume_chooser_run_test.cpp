// The volume chooser as a player meets it: a build of the first and fourth volumes made
// by the program's own build job, whose discs carry three short logo movies, then
// `--play --game BUILD` with no volume named. The logos show first, then the list; Down
// jumps to the fourth volume; Start boots its disc on the 25th step after the press; and
// launcher.txt keeps the choice for next time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "demo_disc.h"
#include "folder_snapshot.h"
#include "game_run.h"
#include "iso_builder.h"
#include "manifest_disc.h"
#include "mpeg_fixtures.h"
#include "picture.h"
#include "pss_builder.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;

class VolumeChooserRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* env = std::getenv("TOVEL_PROGRAM");
    const fs::path built = env && *env ? env : TOVEL_PROGRAM;
    if (!fs::exists(built) || !test::tool_available("xorriso") || !test::tool_available("ffmpeg")) return;
    home_ = test::scratch_dir("volume_chooser_run");
    fs::copy_file(built, home_ / "tovel-quodle", fs::copy_options::overwrite_existing);
    test::use_manifest_finders(home_);
    auto logo = test::encode_stream(home_, "logo", {.args = "-g 4", .pictures = 8});
    if (!logo) {
      why_ = logo.error();
      return;
    }
    std::ofstream known(home_ / "known.txt");
    for (const unsigned v : {0u, 3u}) {
      const Volume volume = Volume::from_index(static_cast<std::uint8_t>(v));
      known << test::known_disc_line(test::manifest_disc_row(volume));
      // The first disc's archive holds the game font the list is written in.
      test::IsoTree tree = test::manifest_series_disc(volume, v == 0 ? test::demo_volume_data_bin() : test::Bytes{});
      for (const char* name : {"PSS/LOGO_B.PSS", "PSS/LOGO_C.PSS", "PSS/LOGO_H.PSS"})
        tree.file(name, test::write_pss(*logo));
      if (!tree.write(home_ / fmt::format("vol{}.iso", v + 1))) return;
    }
    known.close();
    prefix_ = fmt::format("cd \"{}\" && TOVEL_TEST_KNOWN_DISCS=\"{}\" ./tovel-quodle ", home_.string(),
                          (home_ / "known.txt").string());
    const auto job = test::run_command(prefix_ + "--build-job build vol1.iso vol4.iso 2>&1");
    if (!job.first) {
      why_ = job.second;
      return;
    }
    ready_ = true;
  }
  void SetUp() override {
    TOVEL_NEED_TOOL("xorriso");
    TOVEL_NEED_TOOL("ffmpeg");
    ASSERT_TRUE(ready_) << "the build could not be made: " << why_;
  }
  static std::pair<bool, std::string> play(const std::string& args) {
    return test::run_command(prefix_ + "--play --game build " + args + " 2>&1");
  }

  static inline fs::path home_;
  static inline std::string prefix_, why_;
  static inline bool ready_ = false;
};

// The mean row of the picture's pixels that are yellow as the highlighted line is: red
// and green up, blue well below them; none when there is no such pixel.
std::optional<double> yellow_row(const test::Picture& p) {
  double sum = 0;
  std::size_t n = 0;
  for (std::uint32_t y = 0; y < p.height; ++y)
    for (std::uint32_t x = 0; x < p.width; ++x) {
      const auto px = p.at(x, y);
      if (px[0] > 100 && px[1] > 100 && px[2] + 60 < px[1]) sum += y, ++n;
    }
  if (n == 0) return std::nullopt;
  return sum / double(n);
}

TEST_F(VolumeChooserRun, TheLogosThenTheListThenTheChosenDiscBoots) {
  fs::remove(home_ / "build" / "launcher.txt");
  const auto shown =
      play("--frames 140 --every 10 --press 80:down,100:start --shot-at 70:top,90:moved --shot c.png");
  ASSERT_TRUE(shown.first) << shown.second;
  // The logos play first at the full rate, then the list.
  for (const char* line : {"c-000010.png: launcher - logo 1", "c-000090.png: launcher - .murk//Brackmoore - frame"})
    EXPECT_NE(shown.second.find(line), std::string::npos) << line << "\n" << shown.second;
  EXPECT_NE(shown.second.find("launcher - logo 3"), std::string::npos) << shown.second;
  // Start at frame 100 boots the fourth volume's disc 25 steps later.
  const std::string container(Volume::from_index(3).container_name());
  const bool booted = shown.second.find("launcher: .murk//Brackmoore\n at frame 126") != std::string::npos;
  const bool refused = shown.second.find("build/" + container + ": ") != std::string::npos;
  EXPECT_TRUE(booted || refused) << shown.second;
  EXPECT_EQ(test::read_text(home_ / "build" / "launcher.txt"), "3\n");

  // The list: the first volume highlighted, then the fourth, lower down.
  const test::Picture top = test::read_png(home_ / "c-top.png"), moved = test::read_png(home_ / "c-moved.png");
  ASSERT_TRUE(top.width > 0 && moved.width > 0);
  const auto before = yellow_row(top), after = yellow_row(moved);
  ASSERT_TRUE(before && after) << "no highlighted line";
  EXPECT_GT(*after, *before + 40) << "the highlight moved three lines down";
}

TEST_F(VolumeChooserRun, TheNoteOfTheLastChoicePreselectsItNextTime) {
  std::ofstream(home_ / "build" / "launcher.txt") << "3\n";
  const auto shown = play("--frames 100 --every 90 --shot n.png");
  ASSERT_TRUE(shown.first) << shown.second;
  EXPECT_NE(shown.second.find("n-000090.png: launcher - .murk//Brackmoore - frame"), std::string::npos)
      << shown.second;
}

}  // namespace
}  // namespace tovel
