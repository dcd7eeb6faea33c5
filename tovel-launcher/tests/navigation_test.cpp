// Keyboard and pad navigation: the grid moves as pure functions, the launcher's focus
// moving over real pages, the close prompt's keys, and the pad's repeat on a fake pad.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "iso_builder.h"
#include "tovel/launcher/launcher.h"
#include "tovel/launcher/navigation.h"
#include "tovel/launcher/page_items.h"
#include "action_makers.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;
using Tag = LauncherAction::Tag;
using std::chrono::milliseconds;

using test::plain;
using test::vol;

// Rows 1, 3 and 4 of these lengths hold cells; a move skips the empty ones and then cuts the
// column to the new row's length. Down from (2, 1) shows both steps: row 2 is empty, so the clamp
// gives (3, 1), and the step then reaches row 4, whose single cell makes it (4, 0).
TEST(NavGrid, ClampAndStepSkipEmptyRows) {
  const std::vector<std::size_t> lengths = {0, 2, 0, 3, 1};
  struct Case {
    const char* name;
    std::size_t row, column;
    std::optional<NavKey> nav;  // none: the clamp alone
    std::optional<NavPos> want;
  } cases[] = {
      {"clamp: empty first row goes down", 0, 5, std::nullopt, NavPos{1, 1}},
      {"clamp: empty row goes down", 2, 0, std::nullopt, NavPos{3, 0}},
      {"clamp: past the end", 9, 9, std::nullopt, NavPos{4, 0}},
      {"up keeps the column when it can", 3, 1, NavKey::Up, NavPos{1, 1}},
      {"up narrows the column", 3, 2, NavKey::Up, NavPos{1, 1}},
      {"up on the first row stays", 1, 0, NavKey::Up, NavPos{1, 0}},
      {"down to a shorter row", 3, 2, NavKey::Down, NavPos{4, 0}},
      {"down on the last row stays", 4, 0, NavKey::Down, NavPos{4, 0}},
      {"down from an empty row clamps first", 2, 1, NavKey::Down, NavPos{4, 0}},
      {"left", 3, 2, NavKey::Left, NavPos{3, 1}},
      {"left in the first column leaves the grid", 3, 0, NavKey::Left, std::nullopt},
      {"right stops at the row's end", 3, 2, NavKey::Right, NavPos{3, 2}},
      {"right", 1, 0, NavKey::Right, NavPos{1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = c.nav ? step_grid_position(lengths, c.row, c.column, *c.nav)
                     : clamp_grid_position(lengths, c.row, c.column);
    EXPECT_EQ(got, c.want);
  }
  // No row at or below row 2 has a cell, so the clamp turns back up to row 0 and keeps column 1.
  // The parentheses around NavPos stop the macro from splitting its arguments at the comma.
  EXPECT_EQ(clamp_grid_position(std::vector<std::size_t>{2, 0, 0}, 2, 1), (NavPos{0, 1}));
  // With no cell anywhere there is no position to return, whether the rows are empty or there are
  // none. A step has to give the same answer, since it clamps first.
  EXPECT_EQ(clamp_grid_position(std::vector<std::size_t>{0, 0}, 0, 0), std::nullopt);
  EXPECT_EQ(clamp_grid_position(std::vector<std::size_t>{}, 0, 0), std::nullopt);
  EXPECT_EQ(step_grid_position(std::vector<std::size_t>{0, 0}, 0, 0, NavKey::Down), std::nullopt);
}

TEST(NavKeys, KeyNamesAndPadInputs) {
  EXPECT_EQ(key_to_nav("enter"), NavKey::Activate);
  EXPECT_EQ(key_to_nav("space"), NavKey::Activate);
  EXPECT_EQ(key_to_nav("backspace"), NavKey::Back);
  EXPECT_EQ(key_to_nav("pagedown"), NavKey::NextPage);
  EXPECT_EQ(key_to_nav("tab"), std::nullopt);
  // Names are matched by exact case, so the capital letter makes this an unknown key.
  EXPECT_EQ(key_to_nav("Up"), std::nullopt);

  // Stick axes are measured from 128, and the axis pushed further gives the one direction. With x
  // 200 and y 100 the offsets are 72 and 28, so Right wins; y 190 is only 62 away and gives
  // nothing; 40 and 40 are both 88 away, and the tie goes to Left.
  struct Case {
    const char* name;
    std::uint32_t buttons;
    std::uint8_t x, y;
    std::vector<NavKey> want;
  } cases[] = {
      {"stick right wins over a smaller vertical push", 0, 200, 100, {NavKey::Right}},
      {"stick within 64 of the centre", 0, 128, 190, {}},
      {"stick tie goes horizontal", 0, 40, 40, {NavKey::Left}},
      {"stick up", 0, 128, 20, {NavKey::Up}},
      {"buttons in their order", pad::kR1 | pad::kCross | pad::kUp, 128, 128,
       {NavKey::Up, NavKey::Activate, NavKey::NextPage}},
      {"d-pad and stick the same way count once", pad::kRight, 255, 128, {NavKey::Right}},
      {"B and L1", pad::kCircle | pad::kL1, 128, 128, {NavKey::Back, NavKey::PreviousPage}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PadSample s;
    s.buttons = c.buttons;
    s.lx = c.x;
    s.ly = c.y;
    EXPECT_EQ(pad_directions(s), c.want);
  }
}

// One pad that stays connected, with its state set by the test. It hands out no events, so
// whatever PadNav reports must come from comparing the states it reads at successive polls.
struct FakePads final : Gamepads {
  GamepadState now;
  std::vector<GamepadEvent> drain() override { return {}; }
  std::vector<GamepadId> connected() const override { return {7}; }
  GamepadState state(GamepadId) const override { return now; }
  std::string report() const override { return "fake"; }
  std::unique_ptr<RumbleMotors> open_motors() override { return nullptr; }
  // The button keeps this value across polls until the next call, so a test releases it
  // explicitly.
  void hold(PadButton b, bool down) { now.buttons[std::size_t(b)] = down; }
};

TEST(PadNav, DirectionsRepeatAfter400ThenEvery110AndButtonsFireOnce) {
  auto pads = std::make_shared<FakePads>();
  PadNav nav(pads);
  // Time is passed in with each call, so the test covers seconds of holding without sleeping.
  LauncherClock::time_point t{std::chrono::hours(1)};
  std::vector<int> fired_at;
  pads->hold(PadButton::DpadDown, true);
  pads->hold(PadButton::South, true);
  int a_presses = 0;
  for (int ms = 0; ms <= 700; ms += 20) {
    for (NavKey k : nav.presses(t + milliseconds(ms))) {
      if (k == NavKey::Down) fired_at.push_back(ms);
      if (k == NavKey::Activate) ++a_presses;
    }
  }
  // Polls come every 20 ms, so a repeat fires at the first poll on or after its due time. After
  // 400 the next is due at 510 and fires at 520; the one after counts from 520, is due at 630 and
  // fires at 640. Counting from the due time instead would give 620.
  EXPECT_EQ(fired_at, (std::vector<int>{0, 400, 520, 640}));
  EXPECT_EQ(a_presses, 1);

  // A release and a new press fires at once again.
  pads->hold(PadButton::South, false);
  // Down is still held here, but its next repeat is due at 750. The polls at 720 and 740 come
  // before that, so they show South alone.
  EXPECT_TRUE(nav.presses(t + milliseconds(720)) == std::vector<NavKey>{});
  pads->hold(PadButton::South, true);
  EXPECT_EQ(nav.presses(t + milliseconds(740)), std::vector<NavKey>{NavKey::Activate});

  // Held through hold_all, nothing fires or repeats until it is let go.
  nav.hold_all();
  EXPECT_TRUE(nav.presses(t + milliseconds(2000)).empty());
  pads->hold(PadButton::DpadDown, false);
  pads->hold(PadButton::South, false);
  // The result is dropped, but the poll is needed: it is where the release is seen. Without it the
  // press below would look like the old hold and stay silent.
  nav.presses(t + milliseconds(2020));
  pads->hold(PadButton::DpadDown, true);
  EXPECT_EQ(nav.presses(t + milliseconds(2040)), std::vector<NavKey>{NavKey::Down});
}

// Builds real launchers over a scratch directory, with a hand-moved clock and a desktop that opens
// nothing.
class Navigation : public ::testing::Test {
 protected:
  void SetUp() override {
    // These must go before a launcher is built, so that values inherited from the session running
    // the tests cannot reach it.
    unsetenv("SteamGamepadUI");
    unsetenv("GAMESCOPE_WAYLAND_DISPLAY");
    data_ = test::scratch_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  // The clock lambda captures the fixture and reads now_ at each call, so moving now_ moves time
  // for a launcher already open, and the launcher must not outlive the fixture. Leaving pads out
  // gives a launcher with no gamepads.
  std::unique_ptr<Launcher> open(Page page, std::shared_ptr<Gamepads> pads = nullptr) {
    LauncherEnv env;
    env.clock = [this] { return now_; };
    env.desktop = desktop_;
    env.gamepads = std::move(pads);
    return std::make_unique<Launcher>(LauncherStart{data_, "/nonexistent/tovel-quodle", std::nullopt, {}, page}, env);
  }
  struct Quiet final : Desktop {
    std::vector<std::string> opened;
    void open(const std::string& t) override { opened.push_back(t); }
    // The returned future has no shared state, so it is not valid() and nothing may wait on it for
    // an answer.
    std::future<DialogAnswer> choose(ChooserKind) override { return {}; }
  };
  fs::path data_;
  std::shared_ptr<Quiet> desktop_ = std::make_shared<Quiet>();
  LauncherClock::time_point now_{std::chrono::hours(3)};
};

// A fresh Library: the disc header (Scan a folder, Add discs) and the four cards.
TEST_F(Navigation, FocusMovesOverTheLibraryGrid) {
  // The header is row 0, with FindDiscs then AddDiscs, and each card is a row of its own. Down
  // from AddDiscs therefore narrows column 1 to 0. With no focus, Up and Down turn pages, while
  // Right and Activate land on AddDiscs rather than the first cell. The scroll values count the
  // cards from 2, so vol(3) gives 5; an empty scroll is not checked.
  struct Case {
    const char* name;
    std::optional<LauncherAction> from;
    NavKey nav;
    std::optional<LauncherAction> want;
    Page page = Page::Library;
    std::optional<std::size_t> scroll = std::nullopt;
  } cases[] = {
      {"down to the first card keeps column 0", plain(Tag::AddDiscs), NavKey::Down, vol(0), Page::Library, 2},
      {"up from a card", vol(0), NavKey::Up, plain(Tag::FindDiscs), Page::Library, 0},
      {"up on the first row stays", plain(Tag::FindDiscs), NavKey::Up, plain(Tag::FindDiscs), Page::Library, 0},
      {"right", plain(Tag::FindDiscs), NavKey::Right, plain(Tag::AddDiscs)},
      {"right on the last column stays", plain(Tag::AddDiscs), NavKey::Right, plain(Tag::AddDiscs)},
      {"left in the first column clears", plain(Tag::FindDiscs), NavKey::Left, std::nullopt},
      {"down on the last card stays", vol(3), NavKey::Down, vol(3), Page::Library, 5},
      {"back clears", plain(Tag::AddDiscs), NavKey::Back, std::nullopt},
      {"right with no focus takes the default", std::nullopt, NavKey::Right, plain(Tag::AddDiscs)},
      {"activate with no focus takes the default", std::nullopt, NavKey::Activate, plain(Tag::AddDiscs)},
      {"left with no focus does nothing", std::nullopt, NavKey::Left, std::nullopt},
      {"up with no focus stays on the first page", std::nullopt, NavKey::Up, std::nullopt},
      {"down with no focus is the next page", std::nullopt, NavKey::Down, std::nullopt, Page::Database},
      {"page down clears the focus", vol(1), NavKey::NextPage, std::nullopt, Page::Database},
      {"page up on the first page stays", vol(1), NavKey::PreviousPage, std::nullopt},
      {"a vanished action moves from the last cell", plain(Tag::PlayAll), NavKey::Down, vol(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto l = open(Page::Library);
    l->set_focus(c.from, false);
    (void)l->take_page_scroll();
    l->navigate(c.nav);
    EXPECT_EQ(l->focused(), c.want);
    EXPECT_EQ(l->current_page(), c.page);
    // Expected even in the cases that end with no focus, so it does not tell whether a control has
    // the focus.
    EXPECT_TRUE(l->focus_shown());
    // Any scroll still pending from opening the page or setting the focus was taken before
    // navigate, so this one comes from the key.
    if (c.scroll) {
      EXPECT_EQ(l->take_page_scroll(), c.scroll);
    }
  }
}

TEST_F(Navigation, SettingsHelpAndTheRepositoryLink) {
  auto l = open(Page::Settings);
  l->set_focus(std::nullopt, false);
  l->navigate(NavKey::Right);
  ASSERT_TRUE(l->focused());
  ASSERT_EQ(l->focused()->tag(), Tag::Setting);
  // Copied so that the checks below can tell that the value changed while the focus stayed on the
  // same setting.
  LauncherAction first = *l->focused();
  auto index = std::size_t(first.setting_payload());
  SettingValue before = l->game_settings().get(index);
  // Left and Right step the setting rather than moving (one of them, at either end).
  l->navigate(NavKey::Right);
  // At the top of its range Right leaves the value as it was, and then Left must be able to change
  // it.
  if (l->game_settings().get(index) == before) l->navigate(NavKey::Left);
  EXPECT_EQ(l->focused(), first);
  EXPECT_NE(l->game_settings().get(index), before);

  // Left in the first column clears the focus; Up then goes to the previous page.
  l->set_focus(LauncherAction::reset(SettingsGroup::game(SettingPage::Display)), true);
  l->navigate(NavKey::Left);
  EXPECT_FALSE(l->focused());
  l->navigate(NavKey::Up);
  EXPECT_EQ(l->current_page(), Page::Database);

  // With no focus, Down on Help goes to the repository link instead of turning the page. The
  // link's focus is kept apart from focused(), and Up gives the highlight back to the page entry
  // without leaving Help.
  auto help = open(Page::Help);
  help->set_focus(std::nullopt, true);
  help->navigate(NavKey::Down);
  EXPECT_TRUE(help->repo_link_focused());
  EXPECT_TRUE(help->repo_link_highlight());
  EXPECT_FALSE(help->page_entry_highlight(Page::Help));
  help->navigate(NavKey::Down);  // nothing else on the link
  EXPECT_TRUE(help->repo_link_focused());
  help->navigate(NavKey::Up);
  EXPECT_FALSE(help->repo_link_focused());
  EXPECT_FALSE(help->focused());
  EXPECT_TRUE(help->page_entry_highlight(Page::Help));
  EXPECT_EQ(help->current_page(), Page::Help);
  // A click anywhere puts the focus on that control instead of the link.
  help->navigate(NavKey::Down);
  // Unlike the key presses above, this also turns focus_shown off.
  help->act(plain(Tag::OpenLogs), false);
  EXPECT_FALSE(help->repo_link_focused());
  EXPECT_FALSE(help->focus_shown());
}

TEST_F(Navigation, KeysWithModifiersOrRepeatsOfNonArrowsAreIgnored) {
  auto l = open(Page::Library);
  // Down would visibly move from this cell, so an unchanged focus proves that the key was ignored.
  l->set_focus(plain(Tag::AddDiscs), false);
  l->on_key_down({.key = "down", .control = true});
  EXPECT_EQ(l->focused(), plain(Tag::AddDiscs));
  l->on_key_down({.key = "pagedown", .repeat = true});
  EXPECT_EQ(l->current_page(), Page::Library);
  l->on_key_down({.key = "down", .repeat = true});  // arrows repeat
  EXPECT_EQ(l->focused(), vol(0));
  l->on_key_down({.key = "f5"});
  EXPECT_EQ(l->focused(), vol(0));
  // Keys alone do not bring up the pad hints, even after one has moved the focus.
  EXPECT_FALSE(l->pad_hints_shown());
}

TEST_F(Navigation, ThePadMovesTheFocusOnlyWhileTheWindowIsActive) {
  auto pads = std::make_shared<FakePads>();
  auto l = open(Page::Library, pads);
  l->set_focus(plain(Tag::AddDiscs), false);
  pads->hold(PadButton::DpadDown, true);
  // The press is noted although it moves nothing. Otherwise a button held while the window becomes
  // active would count as new at the next poll.
  l->on_pad_poll(false);  // another window has the keyboard
  EXPECT_EQ(l->focused(), plain(Tag::AddDiscs));
  now_ += kPadPollInterval;
  l->on_pad_poll(true);  // still the same press
  EXPECT_EQ(l->focused(), plain(Tag::AddDiscs));
  pads->hold(PadButton::DpadDown, false);
  now_ += kPadPollInterval;
  // This poll lets the launcher see the release, so that the next hold counts as a fresh press.
  l->on_pad_poll(true);
  pads->hold(PadButton::DpadDown, true);
  now_ += kPadPollInterval;
  l->on_pad_poll(true);
  EXPECT_EQ(l->focused(), vol(0));
  EXPECT_TRUE(l->pad_hints_shown());
  EXPECT_TRUE(l->focus_highlight(vol(0)));
  // The button is still down, so 400 ms after the press the first repeat is due and moves one card
  // further.
  now_ += milliseconds(400);
  l->on_pad_poll(true);
  EXPECT_EQ(l->focused(), vol(1));

  auto none = open(Page::Library);
  none->on_pad_poll(true);  // no gamepads: nothing at all
  EXPECT_FALSE(none->pad_hints_shown());
}

}  // namespace
}  // namespace tovel
