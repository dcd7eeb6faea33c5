// A new game's state and the desktop's opening over a synthetic series disc with the
// desktop kit's tables: the save is a fresh one, the machine is the desktop's, and the
// opening's pass leaves the played events marked done.
#include <gtest/gtest.h>

#include <filesystem>

#include "desktop_kit.h"
#include "iso_builder.h"
#include "new_game_kit.h"
#include "tovel/data/disc_source.h"
#include "tovel/event/state.h"
#include "tovel/event/vm/vm.h"
#include "tovel/game/console_commands.h"
#include "tovel/game/game_app.h"
#include "tovel/game/story_session.h"
#include "tovel/game/story_start.h"
#include "tovel/world/town.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;

class NewGameStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TOVEL_NEED_TOOL("xorriso");
    dir_ = test::scratch_dir("new_game_state");
    kit_.emplace(dir_);
    ASSERT_TRUE(kit_->written());
    disc_ = kit_->disc();
  }

  std::optional<test::NewGameKit> kit_;
  fs::path dir_, disc_;
};

TEST_F(NewGameStateTest, TheNewGameAndTheOpeningGiveTheDesktopsMachine) {
  auto source = open_disc_source(disc_);
  ASSERT_TRUE(source) << source.error().display();
  auto fresh = new_game_state(*source);
  ASSERT_TRUE(fresh) << fresh.error();
  ASSERT_TRUE(fresh->save.save);
  ASSERT_TRUE(fresh->events);
  auto opened = world_start_state(*source);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_GE(opened->events->state.phase, 4);
  EXPECT_EQ(opened->events->state.operate_now, -1);
}

}  // namespace
}  // namespace tovel

namespace tovel {
namespace {

struct Made {
  std::uint64_t kind = 99;
  std::optional<AreaStart> start;
  std::uint8_t town_byte = 0;
};

// The kit is the second volume: 101 opens the desktop, 104 the top page, 115 a town with
// the town byte set to 2 and 1 or 3 are not its start points.
TEST_F(NewGameStateTest, AStoryStartOpensWhereItsEventPlays) {
  const Volume volume = Volume::from_index(desktop::testing::kKitVolume);
  struct Case {
    std::uint32_t n;
    std::optional<std::uint64_t> kind;  // none: the start-point list
    std::optional<std::uint8_t> town_byte;
  } kCases[] = {{1, {}, {}}, {3, {}, {}}, {117, {}, {}}, {101, 0, {}}, {104, 1, {}}, {115, 2, 2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.n);
    Made made;
    auto maker = [&](desktop::SaveContext save, std::unique_ptr<event::EventVm> events, std::uint64_t kind,
                     std::optional<AreaStart> start) -> std::expected<std::unique_ptr<Mode>, std::string> {
      EXPECT_TRUE(events);
      made.kind = kind;
      made.start = std::move(start);
      if (save.save) made.town_byte = save.save->u8_at(world::TownState::kSaveTown);
      return std::unexpected("recorded");
    };
    const auto r = start_story(disc_, nullptr, std::nullopt, c.n, maker);
    ASSERT_FALSE(r);
    if (!c.kind) {
      EXPECT_EQ(r.error(), start_points_text(c.n, volume));
      EXPECT_EQ(made.kind, 99u);
      continue;
    }
    ASSERT_EQ(r.error(), "recorded");
    EXPECT_EQ(made.kind, *c.kind);
    EXPECT_EQ(made.start.has_value(), *c.kind == 2);
    if (c.town_byte) {
      EXPECT_EQ(made.town_byte, *c.town_byte);
      ASSERT_TRUE(made.start);
      EXPECT_FALSE(made.start->gate_area);
      EXPECT_FALSE(made.start->member_memory);
      EXPECT_EQ(made.start->place.place, *c.town_byte);
    }
  }
  const auto missing = start_story(dir_ / "nothing.iso", nullptr, std::nullopt, 3);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("nothing.iso"), std::string::npos);
}

class Still final : public Mode {
 public:
  gs::GsFrame step(const PadFrame&) override { return {}; }
  std::string status_text() const override { return "still"; }
  std::string console_command(std::string_view) override { return "still"; }
};

// The console's `story N`: a refusal keeps the running mode, a start replaces it.
TEST_F(NewGameStateTest, TheConsolesStoryRestartReplacesTheModeOnlyWhenItStarts) {
  GameApp app;
  app.volume = Volume::from_index(desktop::testing::kKitVolume);
  app.disc = disc_;
  app.archive = desktop::testing::desktop_archive_with_font();
  app.mode = std::make_unique<Still>();
  const Mode* before = app.mode.get();
  EXPECT_TRUE(run_console_command(app, "story x").starts_with("story N, N one of [3, 4, 10, 11")) << "usage";
  EXPECT_EQ(run_console_command(app, "story 1"), start_points_text(1, app.volume));
  EXPECT_EQ(app.mode.get(), before);
  EXPECT_EQ(run_console_command(app, "story 101"), "story 101");
  EXPECT_NE(app.mode.get(), before);
  EXPECT_NE(app.mode->status_text(), "still");
}

// The field and dungeon modes from a fresh new game: what stops them is one line. (A
// world start goes on into the area entry, whose loading tables the kit does not have.)
TEST_F(NewGameStateTest, AreaModesStartFromAFreshGameOrSayWhatStopsThem) {
  ModeOptions options;
  options.disc = disc_;
  const ArchiveRef archive = desktop::testing::desktop_archive_with_font();
  const mode_choice::Area with_layout{false, 3, mode_choice::Layout{1, 2, std::nullopt, std::nullopt}};
  auto laid = start_in_area_mode(nullptr, &with_layout, options, archive);
  ASSERT_FALSE(laid);
  EXPECT_EQ(laid.error(), "field:3: a layout suffix is not ported yet (the start record's layout values are not known)");
  const mode_choice::Area nowhere{true, 4000, std::nullopt};
  auto none = start_in_area_mode(nullptr, &nowhere, options, archive);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "area 4000: no words make it");
}

}  // namespace
}  // namespace tovel
