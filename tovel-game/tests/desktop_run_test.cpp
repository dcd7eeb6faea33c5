// The desktop mode as a player starts it, on a synthetic disc of the kit's volume whose
// DATA.BIN holds the desktop's files: the first run makes the port data, whose desktop
// tables are then replaced by the kit's.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "desktop_kit.h"
#include "game_run.h"
#include "iso_builder.h"
#include "manifest_disc.h"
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
  const Volume v = Volume::from_index(desktop::testing::kKitVolume);
  std::ofstream(home / "known.txt") << test::known_disc_line(test::manifest_disc_row(v));
  const fs::path iso = home / "desk.iso";
  ASSERT_TRUE(test::manifest_series_disc(v, desktop::testing::desktop_data_bin()).write(iso));

  const std::string run = fmt::format("cd \"{}\" && TOVEL_TEST_KNOWN_DISCS=\"{}\" ./tovel-quodle --play --iso \"{}\" ",
                                      home.string(), (home / "known.txt").string(), iso.string());
  // The first run makes the port data.
  const auto first = test::run_command(run + "--mode test-card --frames 1 --shot first.png 2>&1");
  const fs::path tables = home / "tovel-quodle-data" / "data" / std::string(v.stem()) / "TABLES";
  ASSERT_TRUE(fs::is_directory(tables)) << first.second;
  auto groups = desktop::testing::desktop_groups_with_font();
  groups.merge(test::StoryTables().groups(v.index()));
  for (const auto& [key, bytes] : groups) {
    if (key.first != v.index()) continue;
    std::ofstream(tables / fmt::format("{}.bin", store::group_name(key.second)), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  const auto shown = test::run_command(run + "--mode desktop --no-events --frames 30 --shot s.png 2>&1");
  EXPECT_TRUE(shown.first) << shown.second;
  EXPECT_TRUE(fs::exists(home / "s.png")) << shown.second;
}

}  // namespace
}  // namespace tovel
