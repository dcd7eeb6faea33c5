#include "tovel/ui/window.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <SDL.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "display.h"
#include "tovel/ui/frame.h"

namespace tovel::ui {
namespace {

using namespace std::chrono_literals;
using testing::pixel;

bool in_ci() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

std::string artifact(const std::string& name) {
  std::filesystem::create_directories(TOVEL_TEST_TMP);
  return std::string(TOVEL_TEST_TMP) + "/" + name;
}

int distance(Color a, Color b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

std::shared_ptr<const Image> green_picture() {
  static auto picture = std::make_shared<const Image>(Image{2, 2, {0x3F, 0xB9, 0x7A, 0xFF, 0x3F, 0xB9, 0x7A, 0xFF,
                                                                   0x3F, 0xB9, 0x7A, 0xFF, 0x3F, 0xB9, 0x7A, 0xFF}});
  return picture;
}

// A small launcher-like window: the frame's title bar, a sidebar with a picture, and a
// page with one focused card holding a canvas square and a line of text.
Element scene() {
  auto square = canvas([](Painter& p, Rect b) {
    Point pts[] = {{b.x, b.y}, {b.right(), b.y}, {b.right(), b.bottom()}, {b.x, b.bottom()}};
    p.fill_path(pts, Color::rgb(0x3CC8DC));
    Point one[] = {{b.x, b.y}};
    p.stroke_path(one, false, Color::rgb(0xFF0000), 1);  // too short: paints nothing
  }).size(px(20), px(20)).flex_none();
  return div().id("root").size(pct(100), pct(100)).bg(Color::rgb(0x101B2B)).text_color(Color::rgb(0xE6EDF5))
      .child(frame::title_bar(false, {}))
      .child(div().row().flex_1().min_h(px(0))
                 .child(div().w(px(80)).flex_none().bg(Color::rgb(0x0B1421)).border_widths(0, 1, 0, 0)
                            .border_color(Color::rgb(0x263852)).padding(px(8))
                            .child(image(green_picture()).size(px(24), px(24))))
                 .child(div().flex_1().min_w(px(0)).padding(rem(1))
                            .child(div().id("card").row().gap(px(8)).items(Align::Center).h(px(60)).padding(px(8))
                                       .bg(Color::rgb(0x16253A)).border(2, Color::rgb(0xFFE07A)).radius(rem(0.375))
                                       .child(std::move(square))
                                       .child(text("Hello, Fira").text_size(15).semibold()))))
      // A see-through backdrop, as overlays lay over the page.
      .child(div().absolute().inset(kAuto, px(0), px(0), kAuto).size(px(40), px(30)).bg(Color::rgba(0x050A12D0)));
}

struct Probe {
  const char* what;
  int x, y;
  std::uint32_t rgb;
};

void check_frame(Window& w, const std::string& png) {
  ASSERT_TRUE(add_embedded_fonts(w.fonts()));
  w.set_render([](Window&) { return scene(); });
  auto shot = w.capture();
  ASSERT_TRUE(shot) << shot.error();
  EXPECT_TRUE(testing::write_png(artifact(png), *shot));
  ASSERT_EQ(shot->width, 320);
  ASSERT_EQ(shot->height, 200);
  // Card: page x 80 + 16, y 32 + 16, 208 x 60; its 2-px border, then 8 px padding.
  const Probe probes[] = {
      {"title bar", 200, 10, 0x0B1421},
      {"bar's bottom line", 200, 31, 0x263852},
      {"sidebar", 40, 100, 0x0B1421},
      {"picture", 20, 52, 0x3FB97A},
      {"below the picture", 20, 70, 0x0B1421},
      {"sidebar's right line", 79, 100, 0x263852},
      {"page", 200, 190, 0x101B2B},
      {"backdrop over the page", 300, 190, 0x070D16},  // 0x050A12 at 0xD0 over 0x101B2B
      {"card border", 200, 48, 0xFFE07A},
      {"card border, left side", 96, 78, 0xFFE07A},
      {"card fill", 290, 100, 0x16253A},
      {"canvas square", 115, 77, 0x3CC8DC},
      {"close button unhovered", 316, 4, 0x0B1421},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.what);
    EXPECT_LE(distance(pixel(*shot, p.x, p.y), Color::rgb(p.rgb)), 2)
        << std::hex << pixel(*shot, p.x, p.y).rgb_value();
  }
  // The text paints light pixels beside the square, and the title some muted ones.
  int light = 0, title = 0;
  for (int y = 58; y < 98; ++y)
    for (int x = 130; x < 260; ++x) light += distance(pixel(*shot, x, y), Color::rgb(0xE6EDF5)) < 40;
  for (int y = 8; y < 24; ++y)
    for (int x = 12; x < 100; ++x) title += distance(pixel(*shot, x, y), Color::rgb(0x93A4BA)) < 30;
  EXPECT_GT(light, 40);
  EXPECT_GT(title, 20);

  // Hovering the close button shows its red behind the white cross.
  w.host().pointer_moved({300, 16});
  auto hovered = w.capture();
  ASSERT_TRUE(hovered) << hovered.error();
  EXPECT_TRUE(testing::write_png(artifact("hover-" + png), *hovered));
  EXPECT_LE(distance(pixel(*hovered, 316, 4), Color::rgb(0xD85158)), 2);
  EXPECT_LE(distance(pixel(*hovered, 297, 16), Color::rgb(0xE6EDF5)), 60);  // the cross's centre
  EXPECT_EQ(w.host().control_at({300, 16}), WindowControl::Close);
  EXPECT_EQ(w.host().control_at({150, 16}), WindowControl::Drag);
  EXPECT_EQ(w.host().control_at({200, 16}), WindowControl::Minimize);
}

// Boxes the layout puts at fractions of a pixel: a 4-px strip in a clipping box must
// cover four whole rows, a 1-px border one row with no blend of the fill beside it, and
// U+FFFD (which the embedded faces lack) must draw its diamond.
void check_whole_pixels(Window& w, const std::string& png) {
  ASSERT_TRUE(add_embedded_fonts(w.fonts()));
  const Color page = Color::rgb(0x101B2B), strip = Color::rgb(0x3CC8DC), line = Color::rgb(0xE6EDF5);
  const Color fill = Color::rgb(0x16253A);
  w.set_render([&](Window&) {
    return div().size(pct(100), pct(100)).column().bg(page).text_color(line)
        .child(div().h(px(10.4)).flex_none())
        .child(div().h(px(30.3)).w(px(40)).flex_none().column().overflow_hidden()
                   .child(div().h(px(4)).flex_none().bg(strip)))
        .child(div().h(px(7.6)).flex_none())
        .child(div().h(px(20)).w(px(60)).flex_none().bg(fill).border(1, line).radius(px(4)))
        .child(div().h(px(5.5)).flex_none())
        .child(text("\xEF\xBF\xBD").text_size(32).flex_none());
  });
  auto shot = w.capture();
  ASSERT_TRUE(shot) << shot.error();
  EXPECT_TRUE(testing::write_png(artifact(png), *shot));
  // Rows of one column by colour: how many are `want`, and how many are none of the
  // colours painted there (a blend).
  auto rows = [&](int x, int from, int to, Color want, std::initializer_list<Color> also) {
    int exact = 0, blended = 0;
    for (int y = from; y < to; ++y) {
      Color got = pixel(*shot, x, y);
      bool known = distance(got, want) <= 2;
      exact += known;
      for (Color c : also) known = known || distance(got, c) <= 2;
      blended += !known;
    }
    return std::pair{exact, blended};
  };
  // The strip at y 10.4 in a box clipped at 10.4 and 40.7: rows 10 to 13.
  EXPECT_EQ(rows(20, 0, 16, strip, {page}), (std::pair{4, 0}));
  EXPECT_EQ(pixel(*shot, 20, 10), strip);
  // The box from y 48.3 (10.4 + 30.3 + 7.6) to 68.3: its top and bottom lines, one row each.
  EXPECT_EQ(rows(30, 44, 72, line, {page, fill}), (std::pair{2, 0}));

  // The diamond is wider than the face's own question mark would be.
  int left = shot->width, right = -1, lit = 0;
  for (int y = 70; y < 120; ++y)
    for (int x = 0; x < 60; ++x)
      if (distance(pixel(*shot, x, y), page) > 60) {
        left = std::min(left, x);
        right = std::max(right, x);
        ++lit;
      }
  EXPECT_GE(right - left + 1, 20) << "a 32-px diamond is about 22 px wide";
  EXPECT_GT(lit, 120);
  EXPECT_FLOAT_EQ(w.fonts().width("\xEF\xBF\xBD", 20, FontWeight::Regular), 16);
}

// Opens a window and pins the GL driver it loaded (see keep_gl_driver_loaded).
std::expected<std::unique_ptr<Window>, std::string> open_window(const WindowOptions& o) {
  auto w = Window::open(o);
  if (w) testing::keep_gl_driver_loaded();
  return w;
}

WindowOptions small(std::string driver) {
  WindowOptions o;
  o.width = 320;
  o.height = 200;
  o.min_width = 100;
  o.min_height = 100;
  o.vsync = false;
  o.gamepads = false;
  o.video_driver = std::move(driver);
  return o;
}

class WindowOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    auto d = testing::VirtualDisplay::start();
    if (!d) {
      if (in_ci()) FAIL() << d.error();
      GTEST_SKIP() << d.error() << "; install xvfb to run the window tests";
    }
    display_.emplace(std::move(*d));
  }
  std::optional<testing::VirtualDisplay> display_;
};

// Whether a process is gone: no such process, or one that has ended and waits for its
// new parent to reap it.
bool process_gone(pid_t pid) {
  if (::kill(pid, 0) != 0) return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t name_end = line.rfind(')');
  return name_end == std::string::npos || name_end + 2 >= line.size() || line[name_end + 2] == 'Z';
}

// A test process that dies with no destructor run (a crash, or the test runner's kill at
// its time limit) takes its private X server with it.
TEST(VirtualDisplay, EndsWithATestProcessThatIsKilled) {
  for (const int how : {SIGKILL, SIGABRT}) {
    SCOPED_TRACE(how == SIGKILL ? "killed" : "aborted");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t test = ::fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
      ::close(fds[0]);
      auto d = testing::VirtualDisplay::start(64, 64);
      const pid_t server = d ? d->pid() : 0;
      if (::write(fds[1], &server, sizeof server) != sizeof server) ::_exit(1);
      // The ending a destructor never sees, leaving no core file behind.
      const rlimit no_core{0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      ::signal(how, SIG_DFL);
      ::raise(how);
      ::_exit(2);
    }
    ::close(fds[1]);
    pid_t server = 0;
    const bool told = ::read(fds[0], &server, sizeof server) == sizeof server;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(test, &status, 0);
    ASSERT_TRUE(told);
    if (server == 0) {
      if (in_ci()) FAIL() << "Xvfb did not start";
      GTEST_SKIP() << "Xvfb is not installed; install xvfb to run the window tests";
    }
    EXPECT_TRUE(WIFSIGNALED(status));
    bool gone = false;
    for (int i = 0; i < 500 && !gone; ++i) {
      gone = process_gone(server);
      if (!gone) std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(gone) << "Xvfb " << server << " outlived its test";
    if (!gone) ::kill(server, SIGKILL);
  }
}

TEST_F(WindowOnX, DrawsTheTreeAndItsHoverLook) {
  auto w = open_window(small("x11"));
  ASSERT_TRUE(w) << w.error();
  EXPECT_EQ((*w)->video_driver(), "x11");
  check_frame(**w, "ui-window-x11.png");
}

TEST_F(WindowOnX, PaintsOnWholePixels) {
  auto w = open_window(small("x11"));
  ASSERT_TRUE(w) << w.error();
  check_whole_pixels(**w, "ui-pixels-x11.png");
}

// The default window: its size, its floor and its class name, which the window manager
// reads (the test program's own name would be the class without it).
TEST_F(WindowOnX, OpensAtItsSizeWithItsMinimumAndApplicationId) {
  WindowOptions o;
  o.vsync = false;
  o.gamepads = false;
  o.video_driver = "x11";
  auto w = open_window(o);
  ASSERT_TRUE(w) << w.error();
  EXPECT_EQ((*w)->size(), (Size{1180, 760}));
  EXPECT_EQ(o.min_width, 900);
  EXPECT_EQ(o.min_height, 600);
  (*w)->step(0ms);
  FILE* p = ::popen("xprop -name 'tovel quodle' WM_CLASS WM_NORMAL_HINTS 2>&1", "r");
  ASSERT_NE(p, nullptr);
  std::string text;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) text += buf;
  ::pclose(p);
  EXPECT_NE(text.find("WM_CLASS(STRING) = \"tovel-quodle\", \"tovel-quodle\""), std::string::npos) << text;
  EXPECT_NE(text.find("minimum size: 900 by 600"), std::string::npos) << text;
}

TEST_F(WindowOnX, ClipboardTextRoundTrips) {
  auto w = open_window(small("x11"));
  ASSERT_TRUE(w) << w.error();
  (*w)->set_clipboard_text("tovel-quodle --add-disc\nsecond line");
  EXPECT_EQ((*w)->clipboard_text(), "tovel-quodle --add-disc\nsecond line");
}

TEST_F(WindowOnX, WorkerResultsWakeTheLoopAndCloseGoesToTheHandler) {
  auto opened = open_window(small("x11"));
  ASSERT_TRUE(opened) << opened.error();
  Window& w = **opened;
  auto [tx, rx] = Channel<int>::open(w.executor());
  (*opened)->step(0ms);
  auto t0 = std::chrono::steady_clock::now();
  std::thread worker([tx = tx] {
    std::this_thread::sleep_for(50ms);
    tx.send(7);
  });
  // The step would wait a minute for an event: the result ends it long before.
  std::optional<int> got;
  while (!got && std::chrono::steady_clock::now() - t0 < 120s) {
    w.step(60s);
    got = rx.try_recv();
  }
  worker.join();
  EXPECT_EQ(got, 7);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 30s);
  EXPECT_TRUE(w.first_swap());

  int asked = 0;
  w.set_close_handler([&](Window&) { ++asked; });
  w.close();
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(w.removed());
  w.set_close_handler([](Window& self) { self.remove(); });
  w.close();
  EXPECT_TRUE(w.removed());
}

// Input as SDL delivers it reaches the tree: pointer, buttons, wheel, keys with their
// text, dropped files, and a game controller's buttons.
TEST_F(WindowOnX, InputEventsReachTheListeners) {
  auto opts = small("x11");
  opts.gamepads = true;
  auto opened = open_window(opts);
  ASSERT_TRUE(opened) << opened.error();
  Window& w = **opened;
  std::vector<std::string> log;
  w.set_render([&log](Window&) {
    auto list = div().id("list").h(px(100)).scroll_y();
    for (int i = 0; i < 10; ++i) list.child(div().h(px(30)));
    return div().id("root").size(pct(100), pct(100))
        .on_key_down([&log](EventContext&, const KeyEvent& k) {
          log.push_back("key " + k.key + (k.text.empty() ? "" : " '" + k.text + "'") + (k.modifiers.control ? " ctrl" : ""));
        })
        .on_pad_down([&log](EventContext&, const PadEvent& p) { log.push_back("pad " + p.button); })
        .on_drop([&log](EventContext&, std::span<const std::string> paths) {
          for (const auto& p : paths) log.push_back("drop " + p);
        })
        .child(div().id("button").h(px(40)).on_click([&log](EventContext&, const MouseEvent& e) {
          log.push_back("click " + std::to_string(int(e.position.x)));
        }))
        .child(std::move(list));
  });
  w.step(0ms);
  auto push = [](SDL_Event ev) { SDL_PushEvent(&ev); };
  SDL_Event ev{};
  ev.type = SDL_MOUSEMOTION; ev.motion.x = 30; ev.motion.y = 60; push(ev);
  ev = {}; ev.type = SDL_MOUSEWHEEL; ev.wheel.y = -1; ev.wheel.preciseY = -1; push(ev);
  ev = {}; ev.type = SDL_MOUSEBUTTONDOWN; ev.button.button = SDL_BUTTON_LEFT; ev.button.x = 20; ev.button.y = 10; ev.button.clicks = 1; push(ev);
  ev.type = SDL_MOUSEBUTTONUP; push(ev);
  ev = {}; ev.type = SDL_KEYDOWN; ev.key.keysym.sym = SDLK_RETURN; push(ev);
  ev = {}; ev.type = SDL_KEYDOWN; ev.key.keysym.sym = SDLK_v; ev.key.keysym.mod = KMOD_LCTRL; push(ev);
  ev = {}; ev.type = SDL_KEYDOWN; ev.key.keysym.sym = SDLK_a; push(ev);
  ev = {}; ev.type = SDL_TEXTINPUT; std::strcpy(ev.text.text, "a"); push(ev);
  ev = {}; ev.type = SDL_DROPBEGIN; push(ev);
  ev = {}; ev.type = SDL_DROPFILE; ev.drop.file = SDL_strdup("/media/disc/one.iso"); push(ev);
  ev = {}; ev.type = SDL_DROPCOMPLETE; push(ev);
  w.step(0ms);
  EXPECT_FLOAT_EQ(w.host().scroll_offset("list"), 48);

  // A virtual controller, as SDL offers one for tests.
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  int index = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* joy = SDL_JoystickOpen(index);
  ASSERT_NE(joy, nullptr);
  for (int i = 0; i < 5; ++i) w.step(10ms);
  SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickUpdate();
  for (int i = 0; i < 5; ++i) w.step(10ms);
  SDL_JoystickClose(joy);
  SDL_JoystickDetachVirtual(index);
  EXPECT_EQ(log, (std::vector<std::string>{"click 20", "key enter", "key v ctrl", "key a 'a'",
                                           "drop /media/disc/one.iso", "pad a"}));
}

TEST(WindowOffscreen, DrawsTheTreeWithoutADisplay) {
  auto w = open_window(small("offscreen"));
  if (!w) GTEST_SKIP() << "SDL's offscreen driver has no OpenGL here: " << w.error();
  check_frame(**w, "ui-window-offscreen.png");
}

TEST(WindowOffscreen, PaintsOnWholePixels) {
  auto w = open_window(small("offscreen"));
  if (!w) GTEST_SKIP() << "SDL's offscreen driver has no OpenGL here: " << w.error();
  check_whole_pixels(**w, "ui-pixels-offscreen.png");
}

}  // namespace
}  // namespace tovel::ui
