/*
 * Feeds wallpaper rows and save bits to an access screen, runs it frame by frame with chosen pad
 * states, and checks what it lists, what it writes to the save and which codes it sends. AccessRun
 * fills the save, builds the list and opens the screen, in that order, and each call of frame then
 * passes one pad state. Codes pile up in the rig from frame to frame, so a test that wants the
 * codes of a single step clears them first.
 */
#include "tovel/desktop/acces.h"

#include <gtest/gtest.h>

#include "app_kit.h"
#include "kanji_fixture.h"

namespace tovel::desktop {
namespace {

using namespace testing;

// n wallpapers, wallpaper i numbered i.
DesktopTables wall_tables(std::size_t n) {
  DesktopTables t;
  for (std::size_t i = 0; i < n; ++i)
    t.walls.push_back(WallRow{"Wall", std::int32_t(i), "XWALL", "ANM_wall", std::vector<std::string_view>{"a", "b"}});
  return t;
}

// Unlock bits lie 32 to a word: bit 40 is bit 8 of the word 4 bytes past kWallBits. The old word
// is or-ed in, so bits set by earlier calls stay.
void set_bit(SaveData& save, std::size_t i) {
  const std::size_t at = SaveData::kWallBits + 4 * (i / 32);
  save.set_u32(at, save.u32_at(at) | 1u << (i % 32));
}

// rig has to be declared before screen, because members are initialised in declaration order and
// screen is made from rig.files.
struct AccessRun {
  AppRig rig;
  AccessScreen screen;
  AccessRun(std::size_t rows, const std::vector<std::size_t>& bits, std::int8_t current = 0)
      : screen(AccessScreen::make(wall_tables(rows), rig.files)) {
    for (std::size_t b : bits) set_bit(*rig.ctx.save, b);
    rig.ctx.save->set_u8(kWallpaperByte, std::uint8_t(current));
    screen.build_list(*rig.ctx.save);
    screen.open(rig.viewports, *rig.ctx.save);
  }
  std::int32_t frame(const PadState& pad = {}) {
    return rig.frame_of(screen, pad);
  }
};

TEST(AccessScreen, OffersTheUnlockedWallpapersAndTheThreeWithoutBits) {
  // Wallpapers 49, 50 and 51 have no bit and are listed after the unlocked ones, so from 49 up a
  // bit stands for the wallpaper three higher: bit 49 gives 52, bit 95 gives 98. A wallpaper
  // without a row is left out, which is why 51 rows lose 51 and 40 rows lose all three.
  struct Case {
    const char* name;
    std::size_t rows;
    std::vector<std::size_t> bits, list;
  } kCases[] = {
      {"no bit, 52 rows", 52, {}, {49, 50, 51}},
      {"no bit, 40 rows", 40, {}, {}},
      {"bits 40 and up of 40 rows", 40, {3, 40, 45, 49}, {3}},
      {"bit 49 offers wallpaper 52", 60, {49}, {52, 49, 50, 51}},
      {"the first bits", 51, {0, 5, 48}, {0, 5, 48, 49, 50}},
      {"the last bit", 100, {95}, {98, 49, 50, 51}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    AccessRun run(c.rows, c.bits);
    EXPECT_EQ(run.screen.list, c.list);
  }
}

TEST(AccessScreen, TheCurrentWallpaperIsClampedFromTheSave) {
  // The byte is read as signed: -5 is stored as 251 and still clamps to 0, while 100 clamps to 51,
  // the last of 52 rows.
  struct Case {
    std::int8_t byte;
    std::size_t current;
  } kCases[] = {{-5, 0}, {3, 3}, {100, 51}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.byte));
    AccessRun run(52, {}, c.byte);
    EXPECT_EQ(run.screen.current, c.current);
  }
}

TEST(AccessScreen, ConfirmingTheWallpaperInUseChangesNothing) {
  AccessRun run(52, {}, 49);
  EXPECT_EQ(run.frame(), 1);
  run.frame(pressed(kAppConfirm));
  EXPECT_EQ(run.rig.permissions(), (std::vector<std::uint8_t>{0, 1}));
  EXPECT_EQ(run.rig.sounds(), (std::vector<std::uint32_t>{kSoundConfirm}));
  EXPECT_FALSE(run.screen.changed.has_value());
  EXPECT_EQ(run.screen.busy, 0);
}

TEST(AccessScreen, ConfirmingAnotherTakesThreeFrames) {
  AccessRun run(52, {}, 49);
  run.frame();
  run.frame(pressed(kPadDown));
  run.rig.codes.clear();
  run.frame(pressed(kAppConfirm));
  EXPECT_EQ(run.rig.permissions(), (std::vector<std::uint8_t>{0}));
  EXPECT_FALSE(run.screen.changed.has_value());
  // The pad is not read while the change runs: cancel does not close.
  run.frame(pressed(kAppCancel | kPadDown));
  // The second frame writes the save byte and sets changed while current still holds 49; the third
  // moves current on and gives the menu permission back.
  EXPECT_EQ(run.screen.changed, 50u);
  EXPECT_EQ(run.rig.ctx.save->u8_at(kWallpaperByte), 50);
  EXPECT_EQ(run.screen.current, 49u);
  EXPECT_EQ(run.screen.cursor, 1);
  run.frame();
  EXPECT_EQ(run.screen.current, 50u);
  EXPECT_EQ(run.rig.permissions(), (std::vector<std::uint8_t>{0, 1}));
  EXPECT_EQ(run.screen.state, AccessScreen::kList);
}

TEST(AccessScreen, AnEmptyListClosesOnlyOnCancelAndClosingTakesTwoFrames) {
  AccessRun run(40, {});
  EXPECT_EQ(run.frame(pressed(kAppConfirm)), 0);
  EXPECT_EQ(run.frame(pressed(kAppCancel)), 0);
  // The cancel frame itself still returned 0; the closing shows in the two frames after it.
  EXPECT_EQ(run.frame(), 3);
  EXPECT_EQ(run.frame(), -1);
  EXPECT_EQ(run.screen.state, AccessScreen::kOpening);
}

TEST(AccessScreen, TheCursorWrapsWithTheLastNineShown) {
  std::vector<std::size_t> bits;
  for (std::size_t i = 0; i < 12; ++i) bits.push_back(i);
  AccessRun run(52, bits);
  run.frame();
  run.frame(pressed(kPadUp));
  // Twelve bits and the three wallpapers without bits make 15 entries, so up from 0 lands on 14,
  // and the nine rows shown run from 6 to 14.
  EXPECT_EQ(run.screen.cursor, 14);
  EXPECT_EQ(run.screen.top, 6);
  const auto [y, length] = run.screen.thumb();
  // At the end of the list the thumb's lower edge meets the end of its 156 high track, which
  // begins at 12.
  EXPECT_EQ(y, 12.0f + (156.0f - length));
  run.frame(pressed(kPadDown));
  EXPECT_EQ(run.screen.cursor, 0);
  EXPECT_EQ(run.screen.top, 0);
  EXPECT_EQ(run.screen.thumb().first, 12.0f);
}

}  // namespace
}  // namespace tovel::desktop
