// The desktop mode as a player starts it, on a synthetic first-volume disc whose DATA.BIN
// holds the desktop kit's files: the first run makes the port data, whose desktop tables
// are then replaced by the kit's.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "desktop_kit.h"
#include "game_run.h"
#include "iso_builder.h"
#include "manifest_disc.h"
#include "picture.h"
#include "story_tables.h"
#include "tovel/data/store.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;

TEST(DesktopRun, ASyntheticDiscShowsTheDesktop) {
  TOVEL_NEED_TOOL("xorriso");
  const char* env = std::getenv("TOVEL_PROGRAM");
  const fs::path built = env && *env ? env : TOVEL_PROGRAM;
  ASSERT_TRUE(fs::exists(built)) << built;
  const fs::path home = test::scratch_dir("desktop_run");
  fs::copy_file(built, home / "tovel-quodle", fs::copy_options::overwrite_existing);
  test::use_manifest_finders(home);
  const Volume v = Volume::from_index(0);
  std::ofstream(home / "known.txt") << test::known_disc_line(test::manifest_disc_row(v));
  const fs::path iso = home / "desk.iso";
  ASSERT_TRUE(test::manifest_series_disc(v, desktop::testing::desktop_data_bin()).write(iso));

  const std::string run = fmt::format("cd \"{}\" && TOVEL_TEST_KNOWN_DISCS=\"{}\" ./tovel-quodle --play --iso \"{}\" ",
                                      home.string(), (home / "known.txt").string(), iso.string());
  // The first run makes the port data.
  const auto first = test::run_command(run + "--mode test-card --frames 1 --shot first.png 2>&1");
  const fs::path tables = home / "tovel-quodle-data" / "data" / std::string(v.stem()) / "TABLES";
  ASSERT_TRUE(fs::is_directory(tables)) << first.second;
  // The kit's volume's tables become the first volume's, its area table saying so.
  for (const auto& [key, bytes] : test::desktop_groups_with_story(1)) {
    if (key.first != desktop::testing::kKitVolume) continue;
    std::ofstream(tables / fmt::format("{}.bin", store::group_name(key.second)), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  // One of the kit's orange shell boxes, where the desktop shows it.
  const auto desktop_shown = [](const test::Picture& p) {
    if (p.width != 512) return false;
    const auto c = p.at(370, 120);
    return c[0] > 200 && c[1] > 80 && c[1] < 160 && c[2] < 80;
  };

  // Without events the desktop shows from the start.
  const auto plain = test::run_command(run + "--mode desktop --no-events --frames 30 --shot s.png 2>&1");
  ASSERT_TRUE(plain.first) << plain.second;
  EXPECT_NE(plain.second.find("desktop - frame 30 - icon 1 after 30 frames"), std::string::npos) << plain.second;
  EXPECT_TRUE(desktop_shown(test::read_png(home / "s.png")));

  // With the disc's events their set-up window comes first; the press answers it and the
  // desktop follows.
  const auto events =
      test::run_command(run + "--mode desktop --shot e.png --frames 240 --every 30 --press 60:cross 2>&1");
  ASSERT_TRUE(events.first) << events.second;
  EXPECT_NE(events.second.find("e-000030.png: desktop setup - frame 30 - events phase 0"), std::string::npos)
      << events.second;
  const test::Picture window = test::read_png(home / "e-000030.png");
  ASSERT_EQ(window.width, 512u);
  EXPECT_FALSE(desktop_shown(window));
  EXPECT_NE(window.at(256, 400), (std::array<std::uint8_t, 3>{0, 0, 0}));
  EXPECT_NE(events.second.find("desktop - frame 240 - icon 1 - events phase"), std::string::npos) << events.second;
  EXPECT_TRUE(desktop_shown(test::read_png(home / "e.png")));
}

}  // namespace
}  // namespace tovel
