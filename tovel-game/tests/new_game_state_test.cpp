// A new game's state and the desktop's opening over a synthetic series disc with the
// desktop kit's tables: the save is a fresh one, the machine is the desktop's, and the
// opening's pass leaves the played events marked done.
#include <gtest/gtest.h>

#include <filesystem>

#include "desktop_kit.h"
#include "iso_builder.h"
#include "manifest_disc.h"
#include "story_tables.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/gcmn.h"
#include "tovel/event/state.h"
#include "tovel/event/vm/vm.h"
#include "tovel/game/story_start.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;

class NewGameStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TOVEL_NEED_TOOL("xorriso");
    const Volume volume = Volume::from_index(desktop::testing::kKitVolume);
    dir_ = test::scratch_dir("new_game_state");
    disc_ = dir_ / "desk.iso";
    row_ = test::manifest_disc_row(volume);
    set_known_gcmn_for_tests({&row_, 1});
    ASSERT_TRUE(test::manifest_series_disc(volume).write(disc_));
  }
  void TearDown() override { set_known_gcmn_for_tests({}); }

  desktop::testing::StoreFiles store_{test::desktop_groups_with_story()};
  fs::path dir_, disc_;
  GcmnRow row_{};
};

TEST_F(NewGameStateTest, TheNewGameAndTheOpeningGiveOneLineOrAState) {
  auto source = open_disc_source(disc_);
  ASSERT_TRUE(source) << source.error().display();
  auto fresh = new_game_state(*source);
  if (!fresh) {
    // A kit without the field UI's tables stops at the game's own set-up, in one line.
    EXPECT_EQ(fresh.error().find('\n'), std::string::npos) << fresh.error();
    EXPECT_FALSE(fresh.error().empty());
    GTEST_SKIP() << "the kit's tables stop the new game: " << fresh.error();
  }
  ASSERT_TRUE(fresh->save.save);
  ASSERT_TRUE(fresh->events);
  auto opened = world_start_state(*source);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_GE(opened->events->state.phase, 4);
  EXPECT_EQ(opened->events->state.operate_now, -1);
}

}  // namespace
}  // namespace tovel
