// The launcher's window under a private X server (and SDL's offscreen driver): its
// pixels against the layout's sizes and colours, keyboard and a virtual gamepad moving
// the focus and activating controls, the close prompt, a found disc added, and the
// Database page over built volumes.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <SDL.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "display.h"
#include "held_lock.h"
#include "iso_builder.h"
#include "manifest_disc.h"
#include "tovel/data/gcmn.h"
#include "tovel/events/event.h"
#include "tovel/game/settings_file.h"
#include "tovel/launcher/launcher_window.h"
#include "tovel/launcher/page_items.h"
#include "tovel/launcher/root_view.h"
#include "tovel/ui/palette.h"
#include "action_makers.h"
#include "case_codex.h"
#include "tovel/data/datadir.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Tag = LauncherAction::Tag;
using ui::Color;
using ui::testing::pixel;

struct WindowDesktop final : Desktop {
  std::vector<std::string> opened;
  std::vector<std::string> copied;
  void copy_text(const std::string& text) override { copied.push_back(text); }
  std::vector<ChooserKind> asked;
  std::vector<std::promise<DialogAnswer>> answers;
  void open(const std::string& target) override { opened.push_back(target); }
  std::future<DialogAnswer> choose(ChooserKind kind) override {
    asked.push_back(kind);
    answers.emplace_back();
    return answers.back().get_future();
  }
};

bool in_ci() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

int distance(Color a, Color b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

Color blend(Color over, Color under, float alpha) {
  auto mix = [alpha](int a, int b) { return std::uint8_t(a * alpha + b * (1 - alpha) + 0.5f); };
  return {mix(over.r, under.r), mix(over.g, under.g), mix(over.b, under.b), 0xFF};
}

using test::plain;
using test::vol;

// Every text under the element with the id, in paint order.
std::vector<std::string> texts_under(const ui::Layout& layout, std::string_view id) {
  std::vector<std::string> out;
  int top = layout.find(id);
  if (top < 0) return out;
  for (std::size_t n = std::size_t(top); n < layout.nodes.size(); ++n) {
    auto chain = ui::ancestors(layout, int(n));
    if (std::find(chain.begin(), chain.end(), top) == chain.end()) continue;
    if (layout.nodes[n].element->kind == ui::ElementKind::Text) out.push_back(layout.nodes[n].element->content);
  }
  return out;
}

bool contains(const std::vector<std::string>& v, std::string_view s) { return std::find(v.begin(), v.end(), s) != v.end(); }

void key(SDL_Keycode sym) {
  SDL_Event ev{};
  ev.type = SDL_KEYDOWN;
  ev.key.keysym.sym = sym;
  SDL_PushEvent(&ev);
  ev.type = SDL_KEYUP;
  SDL_PushEvent(&ev);
}

// The pointer moved over the point.
void move_pointer(ui::Point p) {
  SDL_Event ev{};
  ev.type = SDL_MOUSEMOTION;
  ev.motion.x = int(p.x);
  ev.motion.y = int(p.y);
  SDL_PushEvent(&ev);
}

// One notch of the wheel down, with the pointer over the point.
void wheel_down(ui::Point p) {
  move_pointer(p);
  SDL_Event ev{};
  ev.type = SDL_MOUSEWHEEL;
  ev.wheel.y = -1;
  ev.wheel.preciseY = -1;
  SDL_PushEvent(&ev);
}

void click(ui::Point p) {
  move_pointer(p);
  SDL_Event ev{};
  ev.type = SDL_MOUSEBUTTONDOWN;
  ev.button.button = SDL_BUTTON_LEFT;
  ev.button.x = int(p.x);
  ev.button.y = int(p.y);
  ev.button.clicks = 1;
  SDL_PushEvent(&ev);
  ev.type = SDL_MOUSEBUTTONUP;
  SDL_PushEvent(&ev);
}

class LauncherWindowTest : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() {
    if (!test::tool_available("xorriso")) return;
    dir_ = test::scratch_dir("launcher_window");
    std::ofstream known(dir_ / "known.txt");
    for (unsigned v = 0; v < 2; ++v) {
      Volume vol = Volume::from_index(v);
      test::Bytes gcmn = test::manifest_gcmn(vol);
      rows_[v] = test::gcmn_row_for(vol, gcmn);
      known << test::known_disc_line(rows_[v]);
      ASSERT_TRUE(test::manifest_series_disc(vol).write(dir_ / fmt::format("vol{}.iso", v + 1)));
    }
    std::ofstream(dir_ / "notadisc.iso") << "nothing like a disc";
    // A build job that runs until it is told to stop: it reads its input and fails.
    std::ofstream(dir_ / "slow-build") << "#!/bin/sh\nread line\nexit 3\n";
    ::chmod((dir_ / "slow-build").c_str(), 0755);
    // One that reads a quarter of the disc, then three quarters once the file that
    // PROGRESS_GO names exists.
    std::ofstream(dir_ / "progress-build") << "#!/bin/sh\n"
                                              "echo 'progress 1 files 1000000000 4000000000'\n"
                                              "while [ ! -e \"$PROGRESS_GO\" ]; do sleep 0.05; done\n"
                                              "echo 'progress 1 files 3000000000 4000000000'\n"
                                              "read line\nexit 3\n";
    ::chmod((dir_ / "progress-build").c_str(), 0755);
  }

  void SetUp() override {
    driver_ = GetParam();
    if (driver_ == "x11") {
      auto d = ui::testing::VirtualDisplay::start();
      if (!d) {
        if (in_ci()) FAIL() << d.error();
        GTEST_SKIP() << d.error() << "; install xvfb to run the window tests";
      }
      display_.emplace(std::move(*d));
    }
    home_ = test::scratch_dir(fmt::format("lw-{}-{}", ::testing::UnitTest::GetInstance()->current_test_info()->name(),
                                          driver_));
    data_ = home_ / "tovel-quodle-data";
    fs::create_directories(data_);
    setenv("TOVEL_TEST_KNOWN_DISCS", (dir_ / "known.txt").c_str(), 1);
    set_known_gcmn_for_tests({rows_, 2});
    unsetenv("SteamGamepadUI");
    unsetenv("GAMESCOPE_WAYLAND_DISPLAY");
    desktop_ = std::make_shared<WindowDesktop>();
  }
  void TearDown() override {
    write_shots_of_a_failure();
    shots_.clear();
    lw_.reset();
    if (kept_home_) {
      if (kept_home_->empty()) unsetenv("HOME"); else setenv("HOME", kept_home_->c_str(), 1);
    }
    unsetenv("TOVEL_TEST_KNOWN_DISCS");
    unsetenv("SteamGamepadUI");
    set_known_gcmn_for_tests({});
  }

  // Opens the launcher in a 1180 x 760 window; false (the test skipped) when the
  // offscreen driver has no OpenGL here.
  bool open(std::vector<fs::path> add = {}, fs::path exe = TOVEL_PROGRAM, bool pads = false) {
    ui::WindowOptions o;
    o.vsync = false;
    o.video_driver = driver_;
    o.keep_frames = keep_frames_;
    LauncherEnv env;
    env.desktop = desktop_;
    env.removable_media = home_ / "media";
    if (still_clock_) env.clock = [] { return LauncherClock::time_point{} + std::chrono::hours(1); };
    if (pad_clock_) env.clock = [this] { return pad_now_; };
    auto opened = LauncherWindow::open(LauncherStart{data_, exe, std::nullopt, std::move(add), Page::Library},
                                       std::move(env), o, pads);
    if (!opened) {
      if (driver_ == "offscreen") return false;
      ADD_FAILURE() << opened.error();
      return false;
    }
    ui::testing::keep_gl_driver_loaded();
    lw_ = std::move(*opened);
    return true;
  }

  // Game Mode, with HOME (put back after the test) holding the second volume's disc in
  // its Downloads for the finder.
  void game_mode_with_a_found_disc() {
    fs::create_directories(home_ / "Downloads");
    fs::copy_file(dir_ / "vol2.iso", home_ / "Downloads" / "vol2.iso");
    const char* old_home = std::getenv("HOME");
    kept_home_ = old_home ? old_home : "";
    setenv("HOME", home_.c_str(), 1);
    setenv("SteamGamepadUI", "1", 1);
  }

  Launcher& l() { return lw_->launcher(); }
  ui::Window& w() { return lw_->window(); }
  const ui::Layout& layout() { return w().host().layout(); }
  ui::Rect rect(std::string_view id) {
    int n = layout().find(id);
    EXPECT_GE(n, 0) << id;
    return n < 0 ? ui::Rect{} : layout().nodes[std::size_t(n)].rect;
  }
  ui::Image shot(const std::string& name) {
    auto image = w().capture();
    EXPECT_TRUE(image) << image.error();
    if (!image) return {};
    shots_.emplace_back(name, *image);
    return *image;
  }
  // The shots of a failed test, as PNG files beside the test log: a passing run spends
  // no time compressing pictures nobody looks at.
  void write_shots_of_a_failure() {
    if (!HasFailure() || shots_.empty()) return;
    fs::create_directories(TOVEL_TEST_TMP);
    for (const auto& [name, image] : shots_)
      EXPECT_TRUE(ui::testing::write_png(fmt::format("{}/{}-{}.png", TOVEL_TEST_TMP, name, driver_), image));
  }
  void steps(int n = 4) {
    for (int i = 0; i < n; ++i) w().step(5ms);
  }
  // A virtual game controller; its device index, or -1.
  static int attach_virtual_pad() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    return SDL_JoystickAttachVirtualEx(&desc);
  }
  // Pads are read only while the window is the active one.
  bool make_active() {
    for (int id = 1; id < 64; ++id)
      if (SDL_Window* win = SDL_GetWindowFromID(Uint32(id))) {
        SDL_RaiseWindow(win);
        SDL_SetWindowInputFocus(win);
      }
    for (int i = 0; i < 500 && !w().is_active(); ++i) w().step(10ms);
    return w().is_active();
  }
  // Steps the window through `span` of the launcher's time: on the pad clock a step is 5 ms
  // of it however long the step took, so a pad's repeat counts the same on a busy machine.
  void run_for(std::chrono::milliseconds span) {
    if (pad_clock_) {
      for (auto spent = 0ms; spent < span; spent += 5ms) {
        pad_now_ += 5ms;
        w().step(5ms);
      }
      return;
    }
    auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until) w().step(5ms);
  }
  // Held for a few pad polls (less than the 400 ms of the first repeat), then let go.
  void press_pad(SDL_Joystick* joy, SDL_GameControllerButton b) {
    SDL_JoystickSetVirtualButton(joy, b, 1);
    run_for(80ms);
    SDL_JoystickSetVirtualButton(joy, b, 0);
    run_for(80ms);
  }
  // The focus border of the element with this id is drawn.
  void expect_focus_border(std::string_view id) {
    ui::Image image = shot("launcher-focus");
    ui::Rect r = rect(id);
    EXPECT_LE(distance(pixel(image, int(r.x + 1), int(r.center().y)), pal_focus), 8) << id;
  }

  static inline fs::path dir_;
  static inline GcmnRow rows_[2];
  static constexpr Color pal_focus = Color::rgb(0xFFE07A);
  std::string driver_;
  bool keep_frames_ = false;
  bool still_clock_ = false;  // the launcher's clock stands: no notice expires
  // The launcher's clock moves only as run_for steps it (the pads' repeat).
  bool pad_clock_ = false;
  LauncherClock::time_point pad_now_ = LauncherClock::time_point{} + std::chrono::hours(1);
  std::optional<std::string> kept_home_;
  std::optional<ui::testing::VirtualDisplay> display_;
  fs::path home_, data_;
  std::shared_ptr<WindowDesktop> desktop_;
  std::unique_ptr<LauncherWindow> lw_;
  std::vector<std::pair<std::string, ui::Image>> shots_;  // this test's, in order
};

#define OPEN_OR_SKIP(...)                                                          \
  do {                                                                             \
    if (!open(__VA_ARGS__)) {                                                      \
      if (driver_ == "offscreen") GTEST_SKIP() << "no OpenGL in SDL's offscreen driver here"; \
      return;                                                                      \
    }                                                                              \
  } while (0)

TEST_P(LauncherWindowTest, DrawsTheLibraryPageWithItsFrameSidebarCardsAndNotice) {
  TOVEL_NEED_TOOL("xorriso");
  OPEN_OR_SKIP({dir_ / "notadisc.iso"});
  ASSERT_TRUE(l().notice());
  EXPECT_EQ(l().notice()->kind, NoticeKind::Failure);
  ui::Image image = shot("launcher-library");
  ASSERT_EQ(image.width, 1180);
  ASSERT_EQ(image.height, 760);

  // Sizes: a 1-px window border, the 32-px bar, the 210-px sidebar, 86-px cards whose
  // emblem strip is 128 px wide, the notice's 6 x 22 colour bar.
  struct Box {
    const char* id;
    ui::Rect want;
  } boxes[] = {
      {"frame-bar", {1, 1, 1178, 32}},
      {"frame-close", {1179 - 46, 1, 46, 31}},
      {"sidebar", {1, 33, 210, 726}},
      {"page-Library", {17, -1, 177, -1}},  // inside the 1-px line
  };
  for (const Box& b : boxes) {
    SCOPED_TRACE(b.id);
    ui::Rect r = rect(b.id);
    EXPECT_FLOAT_EQ(r.x, b.want.x);
    EXPECT_FLOAT_EQ(r.w, b.want.w);
    if (b.want.y >= 0) { EXPECT_FLOAT_EQ(r.y, b.want.y); }
    if (b.want.h >= 0) { EXPECT_FLOAT_EQ(r.h, b.want.h); }
  }
  ui::Rect cards[4];
  for (std::uint8_t v = 0; v < 4; ++v) {
    cards[v] = rect(fmt::format("vol-{}", v + 1));
    EXPECT_FLOAT_EQ(cards[v].h, 86);
    EXPECT_FLOAT_EQ(cards[v].x, 211 + 24);
    EXPECT_FLOAT_EQ(cards[v].right(), 1179 - 24);
    if (v > 0) { EXPECT_FLOAT_EQ(cards[v].y, cards[v - 1].bottom() + 12); }
  }
  ui::Rect notice = rect("notice");
  EXPECT_LT(notice.bottom(), cards[0].y);

  struct Probe {
    const char* what;
    int x, y;
    Color want;
  };
  const Color card = Color::rgb(0x16253A);
  std::vector<Probe> probes = {
      {"window border", 0, 300, Color::rgb(0x5A7496)},
      {"title bar", 400, 16, Color::rgb(0x0B1421)},
      {"title bar's bottom line", 400, 32, Color::rgb(0x263852)},
      {"sidebar", 100, 500, Color::rgb(0x0B1421)},
      {"sidebar's right line", 210, 500, Color::rgb(0x263852)},
      {"page background", 600, 40, Color::rgb(0x101B2B)},
      {"current page entry", 30, int(rect("page-Library").center().y), Color::rgb(0x2F7BE6)},
      {"notice colour bar", int(notice.x + 1 + 16 + 3), int(notice.center().y), Color::rgb(0xD85158)},
  };
  for (std::uint8_t v = 0; v < 4; ++v) {
    // No disc: a 3-px stripe in the volume's colour at 0.35 over the card.
    probes.push_back({"volume stripe", int(cards[v].x + 2 + 128 + 1), int(cards[v].center().y),
                      blend(ui::palette::kVolume[v], card, 0.35f)});
    probes.push_back({"card border", int(cards[v].x + 300), int(cards[v].y), Color::rgb(0x263852)});
    probes.push_back({"card fill", int(cards[v].x + 600), int(cards[v].y + 6), card});
  }
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.what);
    Color got = pixel(image, p.x, p.y);
    EXPECT_LE(distance(got, p.want), 6) << fmt::format("({}, {}) got {:06X} want {:06X}", p.x, p.y, got.rgb_value(),
                                                       p.want.rgb_value());
  }
  EXPECT_TRUE(contains(texts_under(layout(), "vol-1"), "No disc"));
  EXPECT_TRUE(contains(texts_under(layout(), "sidebar"), "version 0.1.4"));
  EXPECT_TRUE(w().first_swap());
}

// Down and Left/Right walk every control of the Library page; the border follows; Enter
// performs the focused control as a click would.
TEST_P(LauncherWindowTest, KeysMoveTheFocusThroughTheLibraryAndActivate) {
  TOVEL_NEED_TOOL("xorriso");
  OPEN_OR_SKIP();
  steps();
  EXPECT_EQ(l().focused(), plain(Tag::AddDiscs));
  EXPECT_FALSE(l().focus_shown());
  struct Step {
    SDL_Keycode key;
    LauncherAction focus;
    const char* id;
  } walk[] = {
      {SDLK_LEFT, plain(Tag::FindDiscs), "FindDiscs"}, {SDLK_RIGHT, plain(Tag::AddDiscs), "AddDiscs"},
      {SDLK_DOWN, vol(0), "vol-1"},                    {SDLK_DOWN, vol(1), "vol-2"},
      {SDLK_DOWN, vol(2), "vol-3"},                    {SDLK_DOWN, vol(3), "vol-4"},
      {SDLK_DOWN, vol(3), "vol-4"},                    {SDLK_UP, vol(2), "vol-3"},
  };
  for (const Step& s : walk) {
    SCOPED_TRACE(s.id);
    key(s.key);
    steps();
    EXPECT_EQ(l().focused(), s.focus);
    EXPECT_TRUE(l().focus_shown());
    expect_focus_border(s.id);
    if (s.focus.tag() == Tag::Volume) { EXPECT_EQ(layout().nodes[std::size_t(layout().find(fmt::format("row-{}", s.focus.payload() + 1)))].element->style.border_color, pal_focus); }
  }
  // Enter on a card without a disc asks for one, on "Scan a folder" for a folder.
  key(SDLK_RETURN);
  steps();
  // Up from the first card keeps the column: the header's first button.
  key(SDLK_UP);
  key(SDLK_UP);
  key(SDLK_UP);
  steps();
  EXPECT_EQ(l().focused(), plain(Tag::FindDiscs));
  key(SDLK_SPACE);
  steps();
  EXPECT_EQ(desktop_->asked, (std::vector<ChooserKind>{ChooserKind::Add, ChooserKind::Scan}));
  // Escape lets go of the focus; a click hides the highlight.
  key(SDLK_ESCAPE);
  steps();
  EXPECT_FALSE(l().focused());
  EXPECT_GT(distance(pixel(shot("launcher-no-focus"), int(rect("FindDiscs").x + 1), int(rect("FindDiscs").center().y)),
                     pal_focus), 40) << "no yellow border without a focus";
  key(SDLK_RIGHT);
  steps();
  EXPECT_EQ(l().focused(), plain(Tag::AddDiscs));
  click(rect("AddDiscs").center());
  steps();
  EXPECT_FALSE(l().focus_shown());
  EXPECT_EQ(desktop_->asked.size(), 3u);
}

TEST_P(LauncherWindowTest, AVirtualGamepadMovesTheFocusAndShowsThePadHints) {
  pad_clock_ = true;
  TOVEL_NEED_TOOL("xorriso");
  if (driver_ != "x11") GTEST_SKIP() << "the gamepad is read the same under every driver";
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  int index = attach_virtual_pad();
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* joy = SDL_JoystickOpen(index);
  ASSERT_NE(joy, nullptr);
  struct Detach {
    SDL_Joystick* joy;
    int index;
    ~Detach() {
      SDL_JoystickClose(joy);
      SDL_JoystickDetachVirtual(index);
    }
  } detach{joy, index};
  OPEN_OR_SKIP({}, TOVEL_PROGRAM, true);
  if (!make_active()) GTEST_SKIP() << "the window never became the active one on this X server";

  auto press = [&](SDL_GameControllerButton b) { press_pad(joy, b); };
  press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  EXPECT_EQ(l().focused(), vol(0));
  EXPECT_TRUE(l().pad_hints_shown());
  press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  EXPECT_EQ(l().focused(), vol(1));
  expect_focus_border("vol-2");
  EXPECT_TRUE(contains(texts_under(layout(), "pad-hints"), "A  choose"));
  EXPECT_EQ(texts_under(layout(), "pad-hints").size(), 3u);
  press(SDL_CONTROLLER_BUTTON_DPAD_UP);
  press(SDL_CONTROLLER_BUTTON_DPAD_UP);
  EXPECT_EQ(l().focused(), plain(Tag::FindDiscs));
  press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  EXPECT_EQ(l().focused(), plain(Tag::AddDiscs));
  press(SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(desktop_->asked, (std::vector<ChooserKind>{ChooserKind::Add}));
  // Held past 400 ms, the d-pad repeats: from the header through the cards.
  SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1);
  run_for(700ms);
  SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0);
  run_for(60ms);
  EXPECT_EQ(l().focused(), vol(3)) << "one move at once, one after 400 ms, then every 110 ms";
  // A key press hides the pad hints again.
  key(SDLK_LEFT);
  steps();
  EXPECT_FALSE(l().pad_hints_shown());
  EXPECT_LT(layout().find("pad-hints"), 0);
}

// A pad plugged in after the window opened is read as well, here on the Settings page:
// the d-pad walks into the rows and right changes a value, saved at once.
TEST_P(LauncherWindowTest, AGamepadPluggedInLaterChangesSettings) {
  pad_clock_ = true;
  if (driver_ != "x11") GTEST_SKIP() << "the gamepad is read the same under every driver";
  OPEN_OR_SKIP({}, TOVEL_PROGRAM, true);
  if (!make_active()) GTEST_SKIP() << "the window never became the active one on this X server";
  l().set_page(Page::Settings);
  l().set_focus(l().default_focus(), false);
  steps();

  int index = attach_virtual_pad();
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* joy = SDL_JoystickOpen(index);
  ASSERT_NE(joy, nullptr);
  auto press = [&](SDL_GameControllerButton b) { press_pad(joy, b); };
  run_for(60ms);
  press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  const auto focus = l().focused();
  ASSERT_TRUE(focus && focus->tag() == Tag::Setting);
  EXPECT_NE(focus->setting_payload(), SettingId::Fullscreen);
  EXPECT_TRUE(l().pad_hints_shown());
  // Right, then left: one of them moves the value, whichever end it stood at.
  press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  press(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  auto s = load_settings(data_ / "settings.toml");
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->stored(focus->setting_payload()));
  EXPECT_TRUE(contains(texts_under(layout(), "pad-hints"), "Left / Right  change"));
  // Pulled out again: the window goes on without it.
  SDL_JoystickClose(joy);
  SDL_JoystickDetachVirtual(index);
  run_for(60ms);
  EXPECT_EQ(l().focused(), focus);
}

// The close button during a build asks first; Escape keeps the build; the second
// answer stops the build and the window closes once it has ended.
TEST_P(LauncherWindowTest, TheCloseButtonDuringABuildOpensTheClosePrompt) {
  TOVEL_NEED_TOOL("xorriso");
  OPEN_OR_SKIP({}, dir_ / "slow-build");
  l().start_build({dir_ / "vol1.iso"}, false);
  ASSERT_TRUE(l().build_job());
  steps();
  ASSERT_GE(layout().find("frame-close"), 0);
  click(rect("frame-close").center());
  steps();
  EXPECT_EQ(l().close_prompt(), ClosePrompt::Asking);
  EXPECT_FALSE(w().removed());
  ui::Image image = shot("launcher-close-prompt");
  ASSERT_GE(layout().find("close-prompt"), 0);
  EXPECT_TRUE(contains(texts_under(layout(), "close-prompt"), "Close tovel quodle?"));
  // The backdrop darkens the sidebar: 0x0B1421 under 0x050A12 at 208/255.
  EXPECT_LE(distance(pixel(image, 100, 500), blend(Color::rgb(0x050A12), Color::rgb(0x0B1421), 208 / 255.0f)), 4);
  EXPECT_EQ(l().focused(), plain(Tag::KeepBuilding));

  key(SDLK_ESCAPE);
  steps();
  EXPECT_EQ(l().close_prompt(), ClosePrompt::Hidden);
  EXPECT_EQ(l().focused(), plain(Tag::Cancel));
  EXPECT_LT(layout().find("close-prompt"), 0);

  // The window system's close does the same; then "Cancel the build and close".
  w().close();
  steps();
  EXPECT_EQ(l().close_prompt(), ClosePrompt::Asking);
  key(SDLK_RIGHT);
  steps();
  EXPECT_EQ(l().focused(), plain(Tag::StopAndClose));
  expect_focus_border("StopAndClose");
  key(SDLK_RETURN);
  steps();
  EXPECT_EQ(l().close_prompt(), ClosePrompt::Stopping);
  EXPECT_TRUE(contains(texts_under(layout(), "close-prompt"), "Stopping the build, then closing..."));
  auto t0 = std::chrono::steady_clock::now();
  while (!w().removed() && std::chrono::steady_clock::now() - t0 < 10s) w().step(20ms);
  EXPECT_TRUE(w().removed());
}

// The poll alone redraws the progress card: no pointer, key or pad event while the
// build child reports, yet each frame the loop draws shows the newer progress.
TEST_P(LauncherWindowTest, BuildProgressRedrawsTheCardWithoutInput) {
  TOVEL_NEED_TOOL("xorriso");
  keep_frames_ = true;
  still_clock_ = true;  // the added disc's notice must not expire and redraw the window
  const fs::path go = home_ / "go";
  setenv("PROGRESS_GO", go.c_str(), 1);
  OPEN_OR_SKIP({dir_ / "vol1.iso"}, dir_ / "progress-build");  // the added disc starts the build
  ASSERT_TRUE(l().build_job());
  // Steps until the card drawn last says `status`; the frame then, or none.
  auto drawn_with = [&](std::string_view status, std::chrono::seconds limit) -> std::optional<ui::Image> {
    auto t0 = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - t0 < limit) {
      w().step(20ms);
      if (contains(texts_under(layout(), "build-area"), status) && w().last_frame()) return *w().last_frame();
    }
    return std::nullopt;
  };
  auto card_texts = [&] { return fmt::format("the card reads {}", fmt::join(texts_under(layout(), "build-area"), " | ")); };
  // The bar's blue, counted along the middle row of its track.
  auto bar_width = [&](const ui::Image& image) {
    ui::Rect track = rect("build-track");
    int n = 0;
    for (int x = int(track.x); x < int(track.right()); ++x)
      n += distance(pixel(image, x, int(track.center().y)), Color::rgb(0x2F7BE6)) <= 8;
    return n;
  };
  const std::string reading = "Saltwhirl: Reading the disc: ";
  auto first = drawn_with("21%  " + reading + "1.0 of 4.0 GB", 20s);
  ASSERT_TRUE(first) << "the first report was never drawn; " << card_texts();
  const float track = rect("build-track").w;
  EXPECT_NEAR(bar_width(*first), 0.2125f * track, 3);
  // The build card's volume strip: four rows of the first volume's colour.
  ui::Rect card = rect("build-area");
  int strip = 0;
  for (int y = int(card.y); y < int(card.y) + 12; ++y)
    strip += distance(pixel(*first, int(card.x + 40), y), ui::palette::kVolume[0]) <= 4;
  EXPECT_EQ(strip, 4);

  std::ofstream{go};
  auto second = drawn_with("64%  " + reading + "3.0 of 4.0 GB", 10s);
  ASSERT_TRUE(second) << "the second report was never drawn; " << card_texts();
  EXPECT_NEAR(bar_width(*second), 0.6375f * track, 3);
  l().act(plain(Tag::Cancel), false);
  unsetenv("PROGRESS_GO");
}

// SIGTERM during a build asks once; a second one while the prompt is up closes the
// window and tells the build to stop.
TEST_P(LauncherWindowTest, ASecondSignalDuringABuildClosesTheWindow) {
  TOVEL_NEED_TOOL("xorriso");
  OPEN_OR_SKIP({}, dir_ / "slow-build");
  l().start_build({dir_ / "vol1.iso"}, false);
  ASSERT_TRUE(l().build_job());
  steps();
  // Steps until `done`, bounded against a window that never gets there.
  auto step_until = [&](const std::function<bool()>& done) {
    auto t0 = std::chrono::steady_clock::now();
    while (!done() && std::chrono::steady_clock::now() - t0 < 60s) w().step(10ms);
    return done();
  };
  ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
  EXPECT_TRUE(step_until([&] { return w().removed() || l().close_prompt() == ClosePrompt::Asking; }));
  steps();
  EXPECT_FALSE(w().removed());
  EXPECT_EQ(l().close_prompt(), ClosePrompt::Asking);
  EXPECT_GE(layout().find("close-prompt"), 0);

  ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
  EXPECT_TRUE(step_until([&] { return w().removed(); }));
  ASSERT_TRUE(l().build_job());
  auto t0 = std::chrono::steady_clock::now();
  while (!l().build_job()->snapshot().outcome && std::chrono::steady_clock::now() - t0 < 10s)
    std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(l().build_job()->snapshot().outcome) << "the build child was told to stop";
}

// A click hides the focus highlight and leaves the focus where it was: on the sidebar's
// repository link, on a found disc's row and on the finder's Close button.
TEST_P(LauncherWindowTest, ClicksHideTheFocusHighlightAndKeepTheFocus) {
  TOVEL_NEED_TOOL("xorriso");
  game_mode_with_a_found_disc();
  OPEN_OR_SKIP();
  steps();
  key(SDLK_DOWN);
  steps();
  ASSERT_EQ(l().focused(), vol(0));
  ASSERT_TRUE(l().focus_shown());
  click(rect("repo-link").center());
  steps();
  EXPECT_EQ(l().focused(), vol(0)) << "the link is not the Logs page's Repo button";
  EXPECT_FALSE(l().focus_shown());

  key(SDLK_UP);
  key(SDLK_RETURN);
  auto t0 = std::chrono::steady_clock::now();
  while (!l().finder() && std::chrono::steady_clock::now() - t0 < 10s) w().step(20ms);
  ASSERT_TRUE(l().finder());
  steps();
  EXPECT_TRUE(l().focus_shown());
  click(rect("found-0").center());
  steps();
  EXPECT_TRUE(contains(texts_under(layout(), "found-0"), "Added"));
  EXPECT_FALSE(l().focus_shown());
  key(SDLK_DOWN);
  steps();
  EXPECT_TRUE(l().focus_shown());
  click(rect("found-close").center());
  steps();
  EXPECT_FALSE(l().finder());
  EXPECT_FALSE(l().focus_shown());
  if (l().build_job()) l().act(plain(Tag::Cancel), false);
}

// In Game Mode "Find discs" searches the home folder; a found disc added with A shows
// "Added" and its card takes the disc.
TEST_P(LauncherWindowTest, AFoundDiscAddedFromTheFinderUpdatesItsCard) {
  TOVEL_NEED_TOOL("xorriso");
  game_mode_with_a_found_disc();
  OPEN_OR_SKIP();
  steps();
  EXPECT_EQ(l().focused(), plain(Tag::AddDiscs));
  key(SDLK_RETURN);
  auto t0 = std::chrono::steady_clock::now();
  while (!l().finder() && std::chrono::steady_clock::now() - t0 < 10s) w().step(20ms);
  ASSERT_TRUE(l().finder());
  ASSERT_EQ(l().finder()->found.size(), 1u);
  steps();
  ui::Image image = shot("launcher-finder");
  ASSERT_GE(layout().find("found-0"), 0);
  EXPECT_TRUE(contains(texts_under(layout(), "found-0"), "A to add"));
  EXPECT_TRUE(contains(texts_under(layout(), "found-0"), "~/Downloads/vol2.iso"));
  ui::Rect row = rect("found-0");
  EXPECT_LE(distance(pixel(image, int(row.x + 1), int(row.center().y)), pal_focus), 8);

  key(SDLK_RETURN);
  steps();
  EXPECT_TRUE(contains(texts_under(layout(), "found-0"), "Added"));
  ASSERT_GE(layout().find("notice"), 0);
  key(SDLK_ESCAPE);
  steps();
  EXPECT_FALSE(l().finder());
  auto card = texts_under(layout(), "vol-2");
  EXPECT_FALSE(contains(card, "No disc"));
  EXPECT_TRUE(std::any_of(card.begin(), card.end(), [](const std::string& s) { return s.find("vol2.iso") != std::string::npos; }));
}

// Game Mode has no desktop: the window opens full screen there, at its own size elsewhere.
TEST_P(LauncherWindowTest, OpensFullScreenOnlyInGameMode) {
  for (bool game_mode : {false, true}) {
    SCOPED_TRACE(game_mode ? "Game Mode" : "desktop");
    if (game_mode) {
      setenv("SteamGamepadUI", "1", 1);
    } else {
      unsetenv("SteamGamepadUI");
    }
    OPEN_OR_SKIP();
    EXPECT_EQ(w().is_fullscreen(), game_mode);
    if (!game_mode) {
      EXPECT_EQ(w().size(), (ui::Size{1180, 760}));
    }
    lw_.reset();
  }
}

// The Settings page: keys walk its rows and change values, clicks pick a segment and a
// bar cell; after each change settings.toml, read back by the game's own reader, holds
// the value. Sizes and colours of the switch, the bar and the focus border.
TEST_P(LauncherWindowTest, TheSettingsPageSavesEveryChangeAtOnce) {
  OPEN_OR_SKIP();
  l().set_page(Page::Settings);
  l().set_focus(l().default_focus(), true);
  steps();
  const fs::path toml = data_ / "settings.toml";
  auto stored = [&](SettingId id) {
    auto s = load_settings(toml);
    return s ? s->stored(id) : std::nullopt;
  };
  EXPECT_EQ(l().focused(), LauncherAction::setting(SettingId::Fullscreen));
  key(SDLK_RETURN);  // switch
  steps();
  EXPECT_EQ(stored(SettingId::Fullscreen), SettingValue::boolean(true));
  key(SDLK_DOWN);
  key(SDLK_RIGHT);  // render scale 1 -> 2
  steps();
  EXPECT_EQ(l().focused(), LauncherAction::setting(SettingId::RenderScale));
  EXPECT_EQ(stored(SettingId::RenderScale), SettingValue::integer(2));
  expect_focus_border("setting-render_scale");

  ui::Image image = shot("launcher-settings");
  ui::Rect sw = rect("switch-Setting(Fullscreen)");
  EXPECT_FLOAT_EQ(sw.w, 44);
  EXPECT_FLOAT_EQ(sw.h, 24);
  EXPECT_LE(distance(pixel(image, int(sw.x + 8), int(sw.center().y)), Color::rgb(0x2F7BE6)), 6);
  EXPECT_LE(distance(pixel(image, int(sw.right() - 11), int(sw.center().y)), Color::rgb(0xE6EDF5)), 6);  // knob at the end
  ui::Rect vsync = rect("switch-Setting(Vsync)");
  EXPECT_LE(distance(pixel(image, int(vsync.x + 6), int(vsync.center().y)), Color::rgb(0x2F7BE6)), 6);

  // A click on the first cell of the HUD size's bar: from 1.0 (the knob at 184 px) to 0.5.
  ui::Rect bar = rect("bar-HudScale");
  EXPECT_FLOAT_EQ(bar.w, 200);
  EXPECT_LE(distance(pixel(image, int(bar.x + 184 + 8), int(bar.y + 12)), Color::rgb(0xE6EDF5)), 6);
  click({bar.x + 2, bar.center().y});
  steps();
  EXPECT_EQ(stored(SettingId::HudScale), SettingValue::number(0.5));
  EXPECT_EQ(l().focused(), LauncherAction::setting(SettingId::HudScale));
  EXPECT_FALSE(l().focus_shown());
  image = shot("launcher-settings-empty-bar");
  EXPECT_LE(distance(pixel(image, int(bar.x + 100), int(bar.y + 12)), Color::rgb(0x1F2D42)), 6);  // the rail

  // The page column's child of an item (its heading is child 0), scrolled into view.
  auto reveal = [&](PageItem item) {
    auto items = page_items(l());
    auto at = std::find(items.begin(), items.end(), item);
    ASSERT_NE(at, items.end());
    lw_->view().page_scroll.scroll_to_child(std::size_t(at - items.begin()) + 1);
    w().request_redraw();
    steps();
  };
  const PageItem voice_row{PageItem::SettingRow, std::uint16_t(SettingId::Voice)};
  reveal(voice_row);
  click(rect("Voice-1").center());
  steps();
  EXPECT_EQ(stored(SettingId::Voice), setting(SettingId::Voice).kind.choices[1].value);
  EXPECT_EQ(l().focused(), LauncherAction::setting(SettingId::Voice));

  // A group's reset asks, then clears only that group.
  reveal({PageItem::GroupHeader, 0});
  click(rect("Reset(Game(Display))").center());
  steps();
  EXPECT_TRUE(contains(texts_under(layout(), "group-Display"), "Reset Display to its defaults?"));
  click(rect("ConfirmReset(Game(Display))").center());
  steps();
  EXPECT_FALSE(stored(SettingId::RenderScale));
  EXPECT_FALSE(stored(SettingId::HudScale));
  EXPECT_EQ(stored(SettingId::Voice), setting(SettingId::Voice).kind.choices[1].value);
}

TEST_P(LauncherWindowTest, TheSettingsPageIsReadOnlyWhileAGameRuns) {
  auto held = std::make_unique<HeldLock>(data_, LockKind::Play);
  OPEN_OR_SKIP();
  l().set_page(Page::Settings);
  steps();
  EXPECT_TRUE(contains(texts_under(layout(), "settings-intro"),
                       "The game is running: its settings can change once it closes (it keeps its own copy until "
                       "then). Saves and Updates can change now."));
  click(rect("switch-Setting(Vsync)").center());
  click(rect("Voice-0").center());
  steps();
  l().change_setting(LauncherAction::setting(SettingId::RenderScale), SettingChangeKind::Next);
  EXPECT_FALSE(fs::exists(data_ / "settings.toml"));
  l().act(plain(Tag::UpdateCheck), true);  // the launcher's own setting still changes
  EXPECT_FALSE(read_launcher_settings(data_).check_for_updates);
}

// The Logs and help page: the newest log's end with the home folder and user name taken
// out, and a report on the clipboard holding neither.
TEST_P(LauncherWindowTest, TheHelpPageShowsTheLogsEndAndCopiesAScrubbedReport) {
  const char* old_home = std::getenv("HOME");
  kept_home_ = old_home ? old_home : "";
  const char* old_user = std::getenv("USER");
  const std::string kept_user = old_user ? old_user : "";
  const std::string home = (home_ / "J\u00f6 Mar\xC3\xAD" "a").string();
  setenv("HOME", home.c_str(), 1);
  setenv("USER", "Mar\xC3\xAD" "a", 1);
  fs::create_directories(data_ / "logs");
  {
    std::ofstream log(data_ / "logs" / "game-20260101-000000.log");
    for (int i = 0; i < 60; ++i) log << fmt::format("line {} {}/saves and Mar\xC3\xAD" "a\n", i, home);
  }
  OPEN_OR_SKIP();
  l().set_page(Page::Help);
  steps();
  auto lines = texts_under(layout(), "log-tail");
  ASSERT_EQ(lines.size(), 41u);
  EXPECT_EQ(lines[0], "The end of game-20260101-000000.log");
  EXPECT_EQ(lines[1], "line 20 ~/saves and <user>");
  EXPECT_EQ(lines[40], "line 59 ~/saves and <user>");
  shot("launcher-help");
  click(rect("Copy").center());
  steps();
  ASSERT_EQ(desktop_->copied.size(), 1u);
  const std::string& report = desktop_->copied[0];
  EXPECT_EQ(report.find(home), std::string::npos);
  EXPECT_EQ(report.find("Mar\xC3\xAD" "a"), std::string::npos);
  EXPECT_NE(report.find("- GPU: (still being looked up)"), std::string::npos);
  EXPECT_EQ(l().notice(), (Notice{"The bug report is on the clipboard.", NoticeKind::Done}));
  if (kept_user.empty()) unsetenv("USER"); else setenv("USER", kept_user.c_str(), 1);
}

void typed(SDL_Keycode sym, const char* text) {
  SDL_Event ev{};
  ev.type = SDL_KEYDOWN;
  ev.key.keysym.sym = sym;
  SDL_PushEvent(&ev);
  if (text) {
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    std::snprintf(t.text.text, sizeof t.text.text, "%s", text);
    SDL_PushEvent(&t);
  }
  ev.type = SDL_KEYUP;
  SDL_PushEvent(&ev);
}

// The map's screen pixels against the BMP the Database wrote, the picture's pixels
// blown up to the 240-px square: a picture pixel's screen centre is compared wherever
// its neighbours share its colour, so the filtered texture must meet it exactly.
void expect_field_map_drawn(const ui::Image& image, ui::Rect map, const std::vector<std::uint8_t>& file) {
  EXPECT_FLOAT_EQ(map.w, 240);
  EXPECT_FLOAT_EQ(map.h, 240);
  const auto bmp = field_bmp_image(file);
  ASSERT_TRUE(bmp);
  ASSERT_EQ(bmp->width, bmp->height);
  ASSERT_GT(bmp->width, 0);
  const int scale = 240 / bmp->width;
  ASSERT_EQ(scale * bmp->width, 240) << bmp->width;
  const auto at = [&](int x, int y) {
    const std::size_t i = (std::size_t(y) * std::size_t(bmp->width) + std::size_t(x)) * 4;
    return Color{bmp->rgba[i], bmp->rgba[i + 1], bmp->rgba[i + 2], 0xFF};
  };
  std::vector<Color> seen;
  int checked = 0;
  const int margin = 6 / scale + 1;  // clear of the rounded corners
  for (int y = margin; y < bmp->height - margin; y += 3)
    for (int x = margin; x < bmp->width - margin; x += 3) {
      const Color want = at(x, y);
      bool even = true;
      for (int d = 0; d < 9; ++d) even = even && at(x - 1 + d % 3, y - 1 + d / 3) == want;
      if (!even) continue;
      ++checked;
      if (std::find(seen.begin(), seen.end(), want) == seen.end()) seen.push_back(want);
      EXPECT_LE(distance(pixel(image, int(map.x) + scale * x + scale / 2, int(map.y) + scale * y + scale / 2), want), 8)
          << x << "," << y;
    }
  EXPECT_GE(checked, 20);
  EXPECT_GE(seen.size(), 2u) << "the picture shows more than one colour";
}

// The Database page over a built volume (the fixture codex's container in the build
// folder): the selected row, the heading and the tab bar's line on screen, typing into
// the search, a virtual pad walking from the tabs into the list and through a link, and
// the Keywords tab's field map.
TEST_P(LauncherWindowTest, TheDatabasePageDrawsSearchesAndFollowsThePad) {
  pad_clock_ = true;
  if (driver_ != "x11") GTEST_SKIP() << "the page is drawn the same under every driver";
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  const int index = attach_virtual_pad();
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* joy = SDL_JoystickOpen(index);
  ASSERT_NE(joy, nullptr);
  struct Detach {
    SDL_Joystick* joy;
    int index;
    ~Detach() {
      SDL_JoystickClose(joy);
      SDL_JoystickDetachVirtual(index);
    }
  } detach{joy, index};
  fs::create_directories(DataDir::game(data_));
  codex::test::write_case_container_with_field(DataDir::game(data_), Volume::from_index(0));
  OPEN_OR_SKIP({}, TOVEL_PROGRAM, true);
  l().set_page(Page::Database);
  for (int i = 0; i < 400 && layout().find("db-row-0") < 0; ++i) w().step(10ms);
  ASSERT_GE(layout().find("db-row-0"), 0) << "the rows never showed";
  steps();

  ui::Image image = shot("launcher-database");
  const ui::Rect row0 = rect("db-row-0"), row1 = rect("db-row-1");
  EXPECT_FLOAT_EQ(row0.h, 30);
  EXPECT_FLOAT_EQ(row1.y - row0.y, 30);
  EXPECT_LE(distance(pixel(image, int(row0.x + 4), int(row0.center().y)), Color::rgb(0x2F7BE6)), 8);
  EXPECT_GT(distance(pixel(image, int(row1.x + 4), int(row1.center().y)), Color::rgb(0x2F7BE6)), 8);
  const ui::Rect tabs = rect("db-tabs");
  EXPECT_LE(distance(pixel(image, int(tabs.right() - 4), int(tabs.bottom() - 1)), Color::rgb(0x263852)), 8);
  const auto heading = texts_under(layout(), "db-heading");
  ASSERT_FALSE(heading.empty());
  EXPECT_EQ(heading.front(), codex::spans_text(l().database().selected_item()->name));

  // Typing filters the list; Backspace brings every row back.
  const std::size_t every = l().database().rows().size();
  typed(SDLK_m, "m");
  typed(SDLK_a, "a");
  typed(SDLK_u, "u");
  steps();
  EXPECT_EQ(l().database().search(), "mau");
  EXPECT_EQ(l().database().rows().size(), 1u);
  EXPECT_TRUE(contains(texts_under(layout(), "db-search"), "mau|"));
  EXPECT_LT(layout().find("db-row-1"), 0);
  {
    // The box's 1-px border, wherever its left edge falls between two pixels.
    const ui::Image typed_shot = shot("launcher-database-search");
    const ui::Rect box = rect("db-search");
    const int y = int(box.center().y);
    EXPECT_LE(std::min(distance(pixel(typed_shot, int(box.x), y), pal_focus),
                       distance(pixel(typed_shot, int(box.x) + 1, y), pal_focus)), 8);
  }
  for (int i = 0; i < 3; ++i) key(SDLK_BACKSPACE);
  steps();
  EXPECT_EQ(l().database().rows().size(), every);
  EXPECT_GE(layout().find("db-row-1"), 0);

  // The pad: from the tabs down to the search and into the list, two rows down.
  if (!make_active()) GTEST_SKIP() << "the window never became the active one on this X server";
  // On a tab whose list is short enough for a pad to walk through to the entry below.
  DatabaseTab walked = DatabaseTab::Items;
  for (DatabaseTab t : {DatabaseTab::Enemies, DatabaseTab::Skills, DatabaseTab::Trades, DatabaseTab::Members}) {
    l().act(LauncherAction::db_tab(t), false);
    walked = t;
    if (l().database().rows().size() >= 3 && l().database().rows().size() <= 30) break;
  }
  ASSERT_GE(l().database().rows().size(), 3u);
  ASSERT_LE(l().database().rows().size(), 30u);
  l().set_focus(LauncherAction::db_tab(walked), true);
  steps();
  auto press = [&](SDL_GameControllerButton b) { press_pad(joy, b); };
  auto focus_text = [&] { return l().focused() ? l().focused()->debug_text() : std::string("none"); };
  // Down from the tabs reaches the search box (or the list, and Up from its first row
  // the search box).
  for (int i = 0; i < 8 && l().focused() != plain(Tag::DbSearch) && l().focused() != plain(Tag::DbList); ++i)
    press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  for (int i = 0; i < 12 && l().focused() == plain(Tag::DbList); ++i) press(SDL_CONTROLLER_BUTTON_DPAD_UP);
  ASSERT_EQ(l().focused(), plain(Tag::DbSearch)) << focus_text();
  press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  EXPECT_EQ(l().focused(), plain(Tag::DbList)) << focus_text();
  press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  EXPECT_EQ(l().database().selected(), 2u);
  EXPECT_EQ(l().focused(), plain(Tag::DbList)) << focus_text();
  steps();
  expect_focus_border("db-row-2");
  // On to the first link of the entry page, and through it.
  // Down through the rows and the sections; Right on a section with links.
  for (int i = 0; i < 40 && !(l().focused() && l().focused()->tag() == Tag::DbLink); ++i) {
    const auto& f = l().focused();
    const bool links = f && f->tag() == Tag::DbSection &&
                       l().database().section_links(f->payload()).first < l().database().section_links(f->payload()).second;
    press(links ? SDL_CONTROLLER_BUTTON_DPAD_RIGHT : SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  }
  ASSERT_TRUE(l().focused() && l().focused()->tag() == Tag::DbLink)
      << focus_text() << " at row " << l().database().selected() << " of " << l().database().rows().size();
  const auto before = texts_under(layout(), "db-heading");
  press(SDL_CONTROLLER_BUTTON_A);
  steps();
  EXPECT_NE(texts_under(layout(), "db-heading"), before) << "the linked entry's heading shows";
  press(SDL_CONTROLLER_BUTTON_B);
  steps();
  EXPECT_FALSE(l().focused()) << "Back clears the focus";
  shot("launcher-database-after");

  // On Keywords, Random draws other words and the 240 x 240 field map shows the
  // picture's own pixels.
  l().act(LauncherAction::db_tab(DatabaseTab::Keywords), false);
  steps();
  const auto words = l().database().current_words();
  auto chips = [&] {
    std::vector<std::string> out;
    for (KeywordSlot k : {KeywordSlot::A, KeywordSlot::B, KeywordSlot::C})
      for (const std::string& t : texts_under(layout(), LauncherAction::db_pick(k).debug_text())) out.push_back(t);
    return out;
  };
  const auto before_words = chips();
  for (int i = 0; i < 8 && l().database().current_words() == words; ++i) click(rect("DbRandom").center()), steps();
  EXPECT_NE(l().database().current_words(), words);
  EXPECT_NE(chips(), before_words) << "the chips show the new words";
  for (int i = 0; i < 16 && layout().find("db-map") < 0; ++i) click(rect("DbRandom").center()), steps();
  ASSERT_TRUE(l().database().map()) << "no words of the fixture made a field picture";
  ASSERT_GE(layout().find("db-map"), 0);
  // The map sits under the fold: the wheel over the page brings it up.
  for (int i = 0; i < 40 && rect("db-map").bottom() > w().size().h - 8; ++i) {
    wheel_down(rect("page").center());
    steps(1);
  }
  ASSERT_LE(rect("db-map").bottom(), w().size().h) << "the map never scrolled into the window";
  expect_field_map_drawn(shot("launcher-database-keywords"), rect("db-map"), *l().database().map());
}

// The Recent tab over a journal the test writes, and a second built volume whose
// battle.bin is cut short: its failure text is drawn in red, and the first volume's rows
// come back when its chip is clicked again.
TEST_P(LauncherWindowTest, TheDatabasesRecentTabAndADamagedVolumeOnScreen) {
  if (driver_ != "x11") GTEST_SKIP() << "the page is drawn the same under every driver";
  const Volume first = Volume::from_index(0), second = Volume::from_index(1);
  fs::create_directories(DataDir::game(data_));
  codex::test::write_case_container(DataDir::game(data_), first);
  codex::test::write_case_container(DataDir::game(data_), second, 40);
  const auto now = std::uint64_t(std::chrono::duration_cast<std::chrono::seconds>(
                                     std::chrono::system_clock::now().time_since_epoch()).count());
  {
    const events::Area area{events::Server::Delta, {1, 2, 4}, std::nullopt};
    std::ofstream out(DataDir::recent_jsonl(data_), std::ios::binary);
    const events::Event run[] = {
        events::VolumeStarted{first},
        events::Entered{area, std::nullopt},
        events::Fought{{events::Foe::Kind::Enemy, 0}},
        events::GotItem{{10, 1}, 3, events::ItemSource::Chest},
        events::Entered{events::Town::SelVarin, std::nullopt},
    };
    std::uint64_t t = now - 600;
    for (const events::Event& e : run) out << events::write_entry({first, 0, t++, e}) << "\n";
  }
  OPEN_OR_SKIP();
  l().set_page(Page::Database);
  for (int i = 0; i < 400 && layout().find("db-row-0") < 0; ++i) w().step(10ms);
  ASSERT_GE(layout().find("db-row-0"), 0) << "the rows never showed";

  // The Recent tab: the journal's rows, newest first, each drawn over its card.
  click(rect(LauncherAction::db_tab(DatabaseTab::Recent).debug_text()).center());
  for (int i = 0; i < 200 && l().database().history().history_rows.empty(); ++i) w().step(10ms);
  steps();
  const auto& rows = l().database().history().history_rows;
  ASSERT_FALSE(rows.empty()) << "the journal's rows never showed";
  const ui::Image recent = shot("launcher-database-recent");
  std::size_t drawn = 0;
  for (std::size_t n = 0; n < rows.size(); ++n) {
    if (rows[n].run_start) continue;
    const std::string id = fmt::format("db-entry-{}", n);
    ASSERT_GE(layout().find(id), 0) << id;
    ++drawn;
    const auto words = texts_under(layout(), id);
    std::string joined;
    for (const std::string& word : words) joined += word;
    std::string want = codex::row_text(rows[n].spans);
    std::erase(want, ' ');
    std::erase(joined, ' ');
    EXPECT_NE(joined.find(want), std::string::npos) << id << ": " << fmt::format("{}", words);
    // Text over the row: more than one colour inside it.
    const ui::Rect r = rect(id);
    if (r.bottom() > float(recent.height)) continue;
    int far = 0;
    const Color back = pixel(recent, int(r.x + 2), int(r.y + 2));
    for (int x = int(r.x); x < int(r.right()); x += 2)
      far += distance(pixel(recent, x, int(r.center().y)), back) > 60;
    EXPECT_GT(far, 0) << id << " is one colour";
  }
  EXPECT_GE(drawn, 3u);
  EXPECT_LT(drawn, rows.size()) << "the run's start is its heading, not a row";
  EXPECT_TRUE(contains(texts_under(layout(), "page"), fmt::format("{} entries", drawn)));
  EXPECT_GE(layout().find("db-recent"), 0);

  // The damaged volume: its chip shows, and its failure text is drawn in red.
  const std::string second_chip = LauncherAction::db_volume(second).debug_text();
  ASSERT_GE(layout().find(second_chip), 0) << "the second volume has a chip";
  l().act(LauncherAction::db_tab(DatabaseTab::Items), false);
  steps();
  click(rect(second_chip).center());
  const auto failed = [&] {
    const CodexSlot* slot = l().database().slot(second.index());
    return slot && std::holds_alternative<std::string>(*slot);
  };
  for (int i = 0; i < 400 && !failed(); ++i) w().step(10ms);
  ASSERT_TRUE(failed()) << "the damaged volume's tables were read";
  steps();
  const ui::Image broken = shot("launcher-database-damaged");
  const std::string failure = fmt::format("{}'s tables could not be read: ", volume_title(second.index()));
  int text_node = -1;
  for (std::size_t n = 0; n < layout().nodes.size(); ++n)
    if (layout().nodes[n].element->kind == ui::ElementKind::Text &&
        layout().nodes[n].element->content.starts_with(failure))
      text_node = int(n);
  ASSERT_GE(text_node, 0) << fmt::format("{}", texts_under(layout(), "page"));
  const ui::Rect t = layout().nodes[std::size_t(text_node)].rect;
  int red = 0;
  for (int y = int(t.y); y < int(t.bottom()); ++y)
    for (int x = int(t.x); x < int(t.right()); ++x) red += distance(pixel(broken, x, y), Color::rgb(0xD85158)) <= 24;
  EXPECT_GT(red, 20) << "the failure text is drawn in red";
  EXPECT_LT(layout().find("db-row-0"), 0);

  // The first volume stays usable.
  click(rect(LauncherAction::db_volume(first).debug_text()).center());
  for (int i = 0; i < 400 && layout().find("db-row-0") < 0; ++i) w().step(10ms);
  ASSERT_GE(layout().find("db-row-0"), 0) << "the first volume's rows did not come back";
  EXPECT_FALSE(l().database().rows().empty());
  const ui::Image back = shot("launcher-database-first-again");
  const ui::Rect row0 = rect("db-row-0");
  EXPECT_LE(distance(pixel(back, int(row0.x + 4), int(row0.center().y)), Color::rgb(0x2F7BE6)), 8);
}

// The Database page over a volume the program's own build job made from the generated
// disc: its tables load and their rows are drawn.
TEST_P(LauncherWindowTest, TheDatabasePageOpensAVolumeTheBuildJobMade) {
  if (driver_ != "x11") GTEST_SKIP() << "the page is drawn the same under every driver";
  const fs::path log = home_ / "build-job.txt";
  // The canned answers of the seams the generated disc's build needs, for the job only.
  const fs::path finders = home_ / "finders.txt";
  std::ofstream(finders, std::ios::binary) << test::manifest_finders();
  const std::string command =
      fmt::format("TOVEL_TEST_FINDERS='{}' TOVEL_TEST_ZSTD_LEVEL=3 '{}' --build-job '{}' '{}' > '{}' 2>&1",
                  finders.string(), TOVEL_PROGRAM, DataDir::game(data_).string(), (dir_ / "vol1.iso").string(),
                  log.string());
  // The job reads its input to learn of a cancel: it stays open until the job is done.
  FILE* job = ::popen(command.c_str(), "w");
  ASSERT_NE(job, nullptr);
  const auto said = [&] {
    std::ifstream in(log);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const auto ended = [&] {
    const std::string text = said();
    return text.find("done\n") != std::string::npos || text.find("\nfailed ") != std::string::npos;
  };
  for (int i = 0; i < 1200 && !ended(); ++i) std::this_thread::sleep_for(100ms);
  const int status = ::pclose(job);
  ASSERT_EQ(status, 0) << said();
  ASSERT_NE(said().find("done\n"), std::string::npos) << said();
  OPEN_OR_SKIP();
  l().set_page(Page::Database);
  const auto failed = [&] {
    const CodexSlot* slot = l().database().slot(0);
    return slot && std::holds_alternative<std::string>(*slot);
  };
  for (int i = 0; i < 600 && layout().find("db-row-0") < 0 && !failed(); ++i) w().step(10ms);
  ASSERT_FALSE(failed()) << std::get<std::string>(*l().database().slot(0));
  ASSERT_GE(layout().find("db-row-0"), 0) << "the rows never showed";
  steps();
  const ui::Image image = shot("launcher-database-built");
  const ui::Rect row0 = rect("db-row-0");
  EXPECT_LE(distance(pixel(image, int(row0.x + 4), int(row0.center().y)), Color::rgb(0x2F7BE6)), 8);
  const auto heading = texts_under(layout(), "db-heading");
  ASSERT_FALSE(heading.empty());
  EXPECT_EQ(heading.front(), codex::spans_text(l().database().selected_item()->name));
  const std::size_t every = l().database().rows().size();
  EXPECT_TRUE(contains(texts_under(layout(), "page"), fmt::format("{} rows", every)));

  // The generated names carry their row's number: typing one leaves its rows.
  ASSERT_GE(every, 2u);
  const codex::CodexItem* item = l().database().codex()->item(l().database().rows()[1].item);
  ASSERT_NE(item, nullptr);
  const std::string second = codex::spans_text(item->name);
  ASSERT_NE(second.find(' '), std::string::npos) << second;
  const std::string wanted = second.substr(second.find(' ') + 1);
  for (char c : wanted) typed(SDL_Keycode(c), std::string(1, c).c_str());
  steps();
  EXPECT_EQ(l().database().search(), wanted);
  ASSERT_FALSE(l().database().rows().empty());
  EXPECT_LT(l().database().rows().size(), every);
  EXPECT_TRUE(contains(texts_under(layout(), "page"), fmt::format("{} rows", l().database().rows().size())));
  const auto row_words = texts_under(layout(), "db-row-0");
  EXPECT_TRUE(std::any_of(row_words.begin(), row_words.end(),
                          [&](const std::string& t) { return t.find(wanted) != std::string::npos; }))
      << fmt::format("{}", row_words);
  for (std::size_t i = 0; i < wanted.size(); ++i) key(SDLK_BACKSPACE);
  steps();
  EXPECT_EQ(l().database().rows().size(), every);
}

INSTANTIATE_TEST_SUITE_P(Drivers, LauncherWindowTest, ::testing::Values("x11", "offscreen"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace tovel
