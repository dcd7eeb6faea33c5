// The window role: open the window with the launcher's fonts, start the Launcher in it,
// drive it from the UI executor, and hand it the window's close requests.
#include "tovel/launcher/launcher_window.h"

#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tovel/data/log.h"
#include "tovel/game/gamepad.h"
#include "tovel/game/settings.h"
#include "tovel/gpu/adapter.h"
#include "tovel/ui/frame.h"
#include "close_signals.h"

namespace tovel {

namespace {

const log::Target kLog{"tovel_launcher::app"};

// The desktop the launcher was given, with its redraw and close reaching the window.
class WindowDesktop final : public Desktop {
 public:
  WindowDesktop(std::shared_ptr<Desktop> inner, ui::Window* window) : inner_(std::move(inner)), window_(window) {}
  void open(const std::string& target) override { inner_->open(target); }
  std::future<DialogAnswer> choose(ChooserKind kind) override { return inner_->choose(kind); }
  void redraw() override {
    inner_->redraw();
    window_->request_redraw();
  }
  void copy_text(const std::string& text) override {
    inner_->copy_text(text);
    window_->set_clipboard_text(text);
  }
  std::optional<std::string> paste_text() override { return window_->clipboard_text(); }
  void close_window() override {
    inner_->close_window();
    window_->remove();
  }

 private:
  std::shared_ptr<Desktop> inner_;
  ui::Window* window_;
};

// How long ago the process started, from the kernel's record of its start.
std::optional<double> ms_since_process_start() {
  std::ifstream in("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  // Field 22 of the line is the start time; the text after ")" begins at field 3.
  for (int i = 3; i < 22 && fields >> field; ++i) {
  }
  unsigned long long ticks = 0;
  if (!(fields >> ticks)) return std::nullopt;
  timespec now{};
  if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) return std::nullopt;
  const double hz = double(sysconf(_SC_CLK_TCK));
  return (double(now.tv_sec) + double(now.tv_nsec) / 1e9 - double(ticks) / hz) * 1000.0;
}

}  // namespace

std::expected<std::unique_ptr<LauncherWindow>, std::string> LauncherWindow::open(LauncherStart start, LauncherEnv env,
                                                                                 ui::WindowOptions options, bool pads) {
  options.gamepads = false;  // navigation reads the pads itself, with its own repeat
  options.close_on_signals = false;  // the close task takes them, each once
  // Game Mode has no desktop to place a window on; the usual size stays its restore size.
  if (steam_deck_game_mode()) options.fullscreen = true;
  auto window = ui::Window::open(options);
  if (!window) return std::unexpected(window.error());
  // The window still works with the toolkit's own face; the launcher's log says why.
  auto fonts = ui::add_embedded_fonts((*window)->fonts());
  if (!fonts) kLog.warn("fonts: {}", fonts.error());

  std::unique_ptr<LauncherWindow> self(new LauncherWindow());
  self->window_ = std::move(*window);
  ui::Window& w = *self->window_;
  if (!env.desktop) env.desktop = system_desktop();
  env.desktop = std::make_shared<WindowDesktop>(std::move(env.desktop), &w);
  if (!env.gamepads && pads) {
    if (auto started = start_gamepads()) env.gamepads = std::shared_ptr<Gamepads>(std::move(*started));
    else kLog.info("gamepads: {}", started.error());
  }
  self->launcher_ = std::make_unique<Launcher>(std::move(start), std::move(env));
  if (!fonts) self->launcher_->write_log(fmt::format("the built-in font: {}", fonts.error()));
  self->view_.launcher = self->launcher_.get();

  Launcher& l = *self->launcher_;
  LauncherView& view = self->view_;
  w.set_edge_test(ui::frame::resize_edge);
  w.set_render([&view](ui::Window& win) { return render_root(view, win); });
  w.set_close_handler([&l](ui::Window& win) {
    if (l.close_requested()) win.remove();
  });
  ui::Executor& ex = w.executor();
  self->tasks_.push_back(ex.every(kPollInterval, [&l] {
    l.poll();
    return true;
  }));
  self->tasks_.push_back(ex.every(kPadPollInterval, [&l, &w] {
    l.on_pad_poll(w.is_active());
    return true;
  }));
  self->signals_ = std::make_unique<app::CloseSignals>();
  self->tasks_.push_back(ex.every(kCloseInterval, [&l, &w, signals = self->signals_.get()] {
    for (unsigned n = signals->take(); n > 0; --n)
      if (l.signal_close()) {
        w.remove();
        break;
      }
    l.close_step();
    return true;
  }));
  w.request_redraw();
  return self;
}

LauncherWindow::~LauncherWindow() {
  if (window_)
    for (auto id : tasks_) window_->executor().cancel(id);
  // The launcher goes first: its children and workers may still post to the window.
  launcher_.reset();
}

int run_launcher(LauncherStart start) {
  LauncherEnv env;
  env.graphics = gpu::describe_graphics_adapter;
  auto opened = LauncherWindow::open(std::move(start), std::move(env), ui::WindowOptions{});
  if (!opened) {
    kLog.error("the launcher's window could not open: {}", opened.error());
    fmt::print(stderr, "tovel-quodle: the launcher's window could not open: {}\n", opened.error());
    return 1;
  }
  ui::Window& w = (*opened)->window();
  // The first frame is drawn before anything else waits: the player sees the window now.
  w.step(std::chrono::milliseconds(0));
  if (auto since = ms_since_process_start(); since && w.first_swap())
    kLog.info("first frame {:.0f} ms after the process started", *since);
  (*opened)->run();
  return 0;
}

}  // namespace tovel
