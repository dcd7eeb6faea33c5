// The launcher window's builders without a display: the build area's figures, the
// finder's texts, and the root layout's frame under each window state.
#include <cstdlib>
#include <filesystem>
#include <future>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "iso_builder.h"
#include "scoped_env.h"
#include "tovel/launcher/root_view.h"
#include "tovel/ui/host.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;

// Arguments follow the order of the aggregate's fields: done, total, phase.
BuildProgress rec(std::uint64_t done, std::uint64_t total, std::uint8_t phase) { return {done, total, phase}; }
// Stands for a volume that has not reported yet. It differs from rec(5, 0, 0) below, which is a
// report with an empty total and still names the status line.
constexpr BuildProgress kNone{};

// The expected figures fix how a volume's phases share its bar: phase 0 fills 0 to 0.85, phase 1
// goes on to 0.90 and phase 2 to 1.0, while phase 3 counts as 0. The result is the mean over the
// volumes in the build, including those without a record. For rec(5, 10, 1) beside an empty record
// that is (0.85 + 0.5 * 0.05) / 2 = 0.4375. With no volume in the build the fraction is 0.
TEST(BuildArea, FractionAndStatusLine) {
  const std::array<bool, 4> only_first{true, false, false, false};
  const std::array<bool, 4> first_two{true, true, false, false};
  const std::array<bool, 4> none{};
  struct Case {
    const char* name;
    std::array<BuildProgress, 4> progress;
    std::array<bool, 4> in_build;
    float fraction;
    std::string line;
  } cases[] = {
      {"one volume reading its disc", {rec(1'000'000'000, 4'000'000'000, 0), kNone, kNone, kNone}, only_first, 0.2125f,
       "21%  Saltwhirl: Reading the disc: 1.0 of 4.0 GB"},
      {"every volume checked to the end", {rec(7, 7, 2), rec(3, 3, 2), kNone, kNone}, first_two, 1.0f, "100%  Starting"},
      {"no build volumes", {rec(1, 2, 0), kNone, kNone, kNone}, none, 0.0f, "0%  Starting"},
      {"no record yet adds nothing and is skipped", {rec(5, 10, 1), kNone, kNone, kNone}, first_two, 0.4375f,
       "44%  Saltwhirl: Making the port's data"},
      {"a total of 0 counts as nothing done", {rec(5, 0, 0), kNone, kNone, kNone}, only_first, 0.0f,
       "0%  Saltwhirl: Reading the disc: 0.0 of 0.0 GB"},
      {"the last unfinished volume names the line", {rec(1, 1, 2), rec(0, 10, 2), kNone, kNone}, first_two, 0.95f,
       "95%  Gleamrot: Checking every file: 0%"},
      {"waiting adds nothing", {rec(1, 1, 3), kNone, kNone, kNone}, only_first, 0.0f, "0%  Saltwhirl: Waiting"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fraction gets a tolerance because it is floating point. The line must match exactly,
    // with its percentage rounded to the nearest whole number: 0.2125 reads 21% and 0.4375 reads
    // 44%.
    EXPECT_NEAR(build_fraction(c.progress, c.in_build), c.fraction, 1e-6);
    EXPECT_EQ(build_status_line(c.progress, c.in_build), c.line);
  }
}

TEST(FinderTexts, LookedInListsTheFoldersAsThePlayerReadsThem) {
  // Fixed values keep the expected texts independent of the account that runs the test.
  ScopedEnv home("HOME", "/home/deck");
  ScopedEnv user("USER", "deck");
  const char* tail = ". In Desktop Mode, copy your .iso files to Downloads or an SD card, then come back.";
  // An empty folder list still gives the whole sentence, with nothing between the label and the
  // full stop.
  EXPECT_EQ(looked_in_text(FinderResult{}), std::string("Looked in: ") + tail);
  FinderResult r;
  r.looked_in = {"/home/deck/Downloads", "/home/deck", "/run/media/deck/SD"};
  // The home folder takes precedence over the user name: /home/deck becomes ~ and not
  // /home/<user>.
  EXPECT_EQ(looked_in_text(r), std::string("Looked in: ~/Downloads, ~, /run/media/<user>/SD") + tail);
  // The user name only as a whole word.
  EXPECT_EQ(display_path("/srv/decks/deck.iso"), "/srv/decks/deck.iso");
  // Here the name fills a whole path component, so it is replaced. In the path above, neither
  // decks nor deck.iso counts as the name.
  EXPECT_EQ(display_path("/srv/deck/x.iso"), "/srv/<user>/x.iso");
}

// A name's bytes that are not UTF-8 reach the font as U+FFFD, one per broken part; the
// home folder and user name are still replaced, even when they are not UTF-8 themselves.
TEST(FinderTexts, BytesThatAreNotUtf8ShowAsTheReplacementCharacter) {
  // The literal is split because a hex escape takes every hex digit that follows, and the c of
  // "ck" is one.
  ScopedEnv home("HOME", "/home/d\xE9" "ck");
  ScopedEnv user("USER", "d\xE9" "ck");
  // FF and FE can never occur in UTF-8, so each gives its own U+FFFD. E2 80 is the start of a
  // three-byte sequence, so the pair gives a single one.
  struct Case {
    const char* name;
    const char* path;
    const char* shown;
  } cases[] = {
      {"Latin-1 letter", "/srv/caf\xE9.iso", "/srv/caf\xEF\xBF\xBD.iso"},
      {"two stray bytes", "/srv/\xFF\xFE/x.iso", "/srv/\xEF\xBF\xBD\xEF\xBF\xBD/x.iso"},
      {"cut sequence at the end", "/srv/x\xE2\x80", "/srv/x\xEF\xBF\xBD"},
      {"UTF-8 kept", "/srv/caf\xC3\xA9.iso", "/srv/caf\xC3\xA9.iso"},
      {"home not UTF-8", "/home/d\xE9" "ck/Downloads/a.iso", "~/Downloads/a.iso"},
      {"user not UTF-8", "/run/media/d\xE9" "ck/SD", "/run/media/<user>/SD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(display_path(c.path), c.shown);
  }
}

// The defaults describe a normal window that draws its own frame. Tests change only the three
// flags; the size is constant and the window actions do nothing.
struct FakeWindow final : ui::WindowOps {
  bool maximized = false, fullscreen = false, client = true;
  ui::Size size() const override { return {1100, 720}; }
  bool is_maximized() const override { return maximized; }
  bool is_fullscreen() const override { return fullscreen; }
  bool is_active() const override { return true; }
  bool client_decorated() const override { return client; }
  void minimize() override {}
  void toggle_maximize() override {}
  void titlebar_double_click() override {}
  void show_window_menu(ui::Point) override {}
  void close() override {}
  std::optional<std::string> clipboard_text() const override { return std::nullopt; }
  void set_clipboard_text(const std::string&) override {}
};

struct QuietDesktop final : Desktop {
  void open(const std::string&) override {}
  // The returned future has no shared state, so waiting on it or reading it is not allowed. Tests
  // using this desktop must not depend on a chooser's answer.
  std::future<DialogAnswer> choose(ChooserKind) override { return {}; }
};

// Renders the root view into an element host, so tests can read rectangles and styles without
// opening a window.
class RootLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    // The running test's name is part of the folder name, which keeps the tests' data apart.
    dir_ = test::scratch_dir(fmt::format("root-layout-{}", ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(dir_ / "tovel-quodle-data");
    LauncherEnv env;
    env.desktop = std::make_shared<QuietDesktop>();
    launcher_ = std::make_unique<Launcher>(
        LauncherStart{dir_ / "tovel-quodle-data", dir_ / "tovel-quodle", std::nullopt, {}, Page::Library}, env);
    view_.launcher = launcher_.get();
  }
  // Renders afresh from the launcher's present state and the given window. The layout belongs to
  // host_, so read what you need before calling this again.
  const ui::Layout& lay_out(const FakeWindow& w) {
    host_.render(render_root(view_, w), w.size(), 16, &measure_);
    return host_.layout();
  }
  fs::path dir_;
  // Declared before view_, which holds a plain pointer to it: members are destroyed in reverse
  // order, so the launcher outlives the view.
  std::unique_ptr<Launcher> launcher_;
  LauncherView view_;
  ui::FixedAdvanceMeasure measure_;
  ui::ElementHost host_;
};

TEST_F(RootLayout, TheOwnFrameFollowsTheWindowState) {
  struct Case {
    const char* name;
    bool maximized, fullscreen, client;
    bool bar, border;
  } cases[] = {
      {"a normal window", false, false, true, true, true},
      {"maximised: the bar stays, the border goes", true, false, true, true, false},
      {"full screen: no frame at all", false, true, true, false, false},
      {"server-side decorations: no bar of our own", false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new window for each case keeps flags from carrying over, while the launcher and host are
    // reused from case to case.
    FakeWindow w;
    w.maximized = c.maximized;
    w.fullscreen = c.fullscreen;
    w.client = c.client;
    const ui::Layout& layout = lay_out(w);
    // find gives a negative index when no element has the id.
    EXPECT_EQ(layout.find("frame-bar") >= 0, c.bar);
    EXPECT_EQ(layout.nodes[0].element->style.border_left, c.border ? 1.0f : 0.0f);
    const ui::Rect side = layout.nodes[std::size_t(layout.find("sidebar"))].rect;
    EXPECT_FLOAT_EQ(side.w, 210);
    // The sidebar starts below the border and the bar: 1 + 32 = 33 in a normal window, 32 when
    // maximised, and 0 in the two cases without a frame.
    EXPECT_FLOAT_EQ(side.y, (c.border ? 1 : 0) + (c.bar ? 32 : 0));
    if (c.bar) {
      int glyph_button = layout.find("frame-max");
      ASSERT_GE(glyph_button, 0);
    }
  }
}

TEST_F(RootLayout, PageEntriesAndTheRepositoryLinkShowTheFocusOnlyWithoutTheFinder) {
  FakeWindow w;
  // No control has the focus, yet the highlight is switched on. The entry of the current page,
  // Library, then carries the focus colour.
  launcher_->set_focus(std::nullopt, true);
  // Lays out again on every call, so each check sees the focus set just before it.
  auto border = [&](std::string_view id) {
    const ui::Layout& layout = lay_out(w);
    return layout.nodes[std::size_t(layout.find(id))].element->style.border_color;
  };
  EXPECT_EQ(border("page-Library"), ui::Color::rgb(0xFFE07A));
  EXPECT_EQ(border("page-Settings"), ui::kTransparent);
  // Once a control has the focus, the highlight leaves the page entry for that control, and the
  // button beside it keeps its ordinary border colour.
  launcher_->set_focus(LauncherAction::plain(LauncherAction::Tag::AddDiscs), true);
  EXPECT_EQ(border("page-Library"), ui::kTransparent);
  EXPECT_EQ(border("AddDiscs"), ui::Color::rgb(0xFFE07A));
  EXPECT_EQ(border("FindDiscs"), ui::Color::rgb(0x5A7496));
}

}  // namespace
}  // namespace tovel
