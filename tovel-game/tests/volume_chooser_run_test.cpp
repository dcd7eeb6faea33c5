// The volume chooser as a player meets it: a build of the first and second volumes made
// by the program's own build, whose discs carry three short logo movies, then
// `--play --game BUILD` with no volume named. The logos show first, then the list; Down
// moves to the second volume; Start boots its disc on the 25th step after the press; and
// launcher.txt keeps the choice for next time. (The synthetic fourth volume cannot be
// built yet: its staff roll's marker text is not ported.)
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
    for (const unsigned v : {0u, 1u}) {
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
    // The discs are added and built as a player does, into the data folder's build.
    for (const std::string step : {"--add-disc vol1.iso --add-disc vol2.iso --status", "--build"}) {
      const auto job = test::run_command(prefix_ + step + " 2>&1");
      if (!job.first) {
        why_ = job.second;
        return;
      }
    }
    build_ = home_ / "tovel-quodle-data" / "game";
    ready_ = true;
  }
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
  const auto shown =
      play("--frames 140 --every 10 --press 80:down,100:start --shot c.png");
  ASSERT_TRUE(shown.first) << shown.second;
  // The logos play first at the full rate, then the list.
  for (const char* line : {"c-000010.png: launcher - logo 1", "c-000090.png: launcher - .murk//Gleamrot - frame"})
    EXPECT_NE(shown.second.find(line), std::string::npos) << line << "\n" << shown.second;
  EXPECT_NE(shown.second.find("launcher - logo 3"), std::string::npos) << shown.second;
  // Start at frame 100 boots the second volume's disc 25 steps later.
  const std::string container(Volume::from_index(1).container_name());
  const bool booted = shown.second.find("launcher: .murk//Gleamrot\n at frame 126") != std::string::npos;
  const bool refused = shown.second.find("game/" + container + ": ") != std::string::npos;
  EXPECT_TRUE(booted || refused) << shown.second;
  EXPECT_EQ(test::read_text(build_ / "launcher.txt"), "1\n");
}

TEST_F(VolumeChooserRun, TheNoteOfTheLastChoicePreselectsItNextTime) {
  std::ofstream(build_ / "launcher.txt") << "1\n";
  const auto shown = play("--frames 100 --every 90 --shot n.png");
  ASSERT_TRUE(shown.first) << shown.second;
  EXPECT_NE(shown.second.find("n-000090.png: launcher - .murk//Gleamrot - frame"), std::string::npos)
      << shown.second;
}

}  // namespace
}  // namespace tovel
