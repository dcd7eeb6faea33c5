// discs.txt's reading rules and the states of volumes with no build.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "iso_builder.h"
#include "tovel/data/datadir.h"
#include "tovel/launcher/disc_list.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;

TEST(DiscList, ReadsTheFileByItsRules) {
  auto data = test::scratch_dir("disc_list");
  std::ofstream(DataDir::discs_txt(data)) << "# comment\n2 /a/x.iso\n  2 /b/y.iso  \r\n+3 /c/with space.iso\n"
                                          << "04 /d.iso\n5 /e.iso\n1\nx /f.iso\n";
  DiscList list = DiscList::load(data);
  EXPECT_EQ(list.slot(0).path, std::nullopt);
  EXPECT_EQ(list.slot(1).path, fs::path("/b/y.iso"));
  EXPECT_EQ(list.slot(2).path, fs::path("/c/with space.iso"));
  EXPECT_EQ(list.slot(3).path, fs::path("/d.iso"));
  EXPECT_EQ(state_debug_text(list.volume_state(0)), "NoDisc");
  EXPECT_EQ(state_debug_text(list.volume_state(1)), "Moved(\"/b/y.iso\")");
  EXPECT_EQ(list.volume_line(1), "Gleamrot (moved): Disc moved");
  EXPECT_EQ(plan_debug_text(list.rebuild_plan()), "Nothing");
  EXPECT_TRUE(list.build_arguments().empty());
  // Slots whose images are missing are written back too.
  EXPECT_EQ(list.file_text(),
            "# The disc images tovel-quodle was given: volume, then path.\n2 /b/y.iso\n3 /c/with space.iso\n4 /d.iso\n");

  // An image that is no disc of the series is refused and nothing is written.
  test::write_file(data / "noise.iso", test::pattern_bytes(5000, 1));
  auto before = test::read_file(DataDir::discs_txt(data));
  auto added = list.add(data / "noise.iso");
  EXPECT_EQ(added.volume, 255);
  EXPECT_FALSE(added.message.empty());
  EXPECT_EQ(test::read_file(DataDir::discs_txt(data)), before);
}

TEST(DiscList, PlansDebugForms) {
  EXPECT_EQ(plan_debug_text(rebuild_plan::Rebuild{{"/a.iso", "/b.iso"}}), "Start([\"/a.iso\", \"/b.iso\"])");
  EXPECT_EQ(plan_debug_text(rebuild_plan::Blocked{{0, 3}}), "Waiting([Sal, Bra])");
  EXPECT_EQ(state_label(volume_state::NeedsRebuild{true}), "Not built yet");
  EXPECT_EQ(state_label(volume_state::NeedsRebuild{false}), "Needs updating");
}

}  // namespace
}  // namespace tovel
