// The window role: open the window with the launcher's fonts, start the Launcher in it,
// drive it from the UI executor, and hand it the window's close requests.
#include "tovel/launcher/launcher_window.h"

#include "tovel/data/log.h"
#include "tovel/game/gamepad.h"
#include "tovel/ui/frame.h"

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
  void close_window() override {
    inner_->close_window();
    window_->remove();
  }

 private:
  std::shared_ptr<Desktop> inner_;
  ui::Window* window_;
};

}  // namespace

std::expected<std::unique_ptr<LauncherWindow>, std::string> LauncherWindow::open(LauncherStart start, LauncherEnv env,
                                                                                 ui::WindowOptions options, bool pads) {
  options.gamepads = false;  // navigation reads the pads itself, with its own repeat
  auto window = ui::Window::open(options);
  if (!window) return std::unexpected(window.error());
  if (auto fonts = ui::add_embedded_fonts((*window)->fonts()); !fonts)
    kLog.warn("fonts: {}", fonts.error());  // the window still works with the toolkit's own face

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
  self->tasks_.push_back(ex.every(kCloseInterval, [&l] {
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
  auto opened = LauncherWindow::open(std::move(start), LauncherEnv{}, ui::WindowOptions{});
  if (!opened) {
    kLog.error("the launcher's window could not open: {}", opened.error());
    fmt::print(stderr, "tovel-quodle: the launcher's window could not open: {}\n", opened.error());
    return 1;
  }
  (*opened)->run();
  return 0;
}

}  // namespace tovel
