#pragma once
// The launcher's window: the toolkit window with the launcher's fonts, the Launcher
// state it draws, the 150 ms poll, the 20 ms gamepad poll and the close task on its
// executor, and a close (from the window system, SIGINT or SIGTERM) that asks the
// launcher first.
#include <expected>
#include <memory>
#include <string>

#include "tovel/launcher/launcher.h"
#include "tovel/launcher/root_view.h"
#include "tovel/ui/window.h"

namespace tovel {

namespace app {
class CloseSignals;
}

class LauncherWindow {
 public:
  // Opens the window, then starts the launcher in it. `env.desktop` (none: the
  // system's) gets the window's redraw and close added; `env.gamepads` none: the
  // launcher opens the game-controller library itself unless `pads` is false.
  static std::expected<std::unique_ptr<LauncherWindow>, std::string> open(LauncherStart start, LauncherEnv env,
                                                                          ui::WindowOptions options, bool pads = true);
  ~LauncherWindow();
  LauncherWindow(const LauncherWindow&) = delete;
  LauncherWindow& operator=(const LauncherWindow&) = delete;

  Launcher& launcher() { return *launcher_; }
  ui::Window& window() { return *window_; }
  LauncherView& view() { return view_; }
  void run() { window_->run(); }

 private:
  LauncherWindow() = default;
  std::unique_ptr<ui::Window> window_;
  std::unique_ptr<Launcher> launcher_;
  LauncherView view_;
  std::vector<std::uint64_t> tasks_;
  std::unique_ptr<app::CloseSignals> signals_;
};

// The window role: runs the launcher until its window closes; the exit code.
int run_launcher(LauncherStart start);

}  // namespace tovel
