#pragma once
// The launcher's window: an SDL2 window with an OpenGL context, its own frame (a
// borderless window whose drag areas and edges the window system hit-tests), an element
// tree rebuilt by the caller's render function whenever something changed, input
// dispatched to the tree's listeners, the UI executor, the clipboard, and read-back of
// the drawn pixels.
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tovel/ui/element.h"
#include "tovel/ui/executor.h"
#include "tovel/ui/fonts.h"
#include "tovel/ui/host.h"

namespace tovel::ui {

struct WindowOptions {
  std::string title = "tovel quodle";
  // The window system's name of the program (X11 WM_CLASS, Wayland app_id), which docks
  // and task switchers match to its desktop entry; the player's own SDL variables win.
  std::string app_id = "tovel-quodle";
  // Opened centred; a full-screen window keeps these as its restore size.
  int width = 1180;
  int height = 760;
  int min_width = 900;
  int min_height = 600;
  bool client_decorations = true;  // borderless, the caller draws the frame
  bool fullscreen = false;
  bool vsync = true;
  bool gamepads = true;  // opens SDL's game controllers and sends their buttons to the tree
  // SDL makes SIGINT and SIGTERM a close of the window; false: the caller takes them.
  bool close_on_signals = true;
  float rem = 16;
  // Tests: every frame the loop draws is read back before it is shown (`last_frame`).
  bool keep_frames = false;
  // SDL's video driver ("x11", "wayland", "offscreen"); empty: SDL's choice.
  std::string video_driver;
};

class Window final : public WindowOps {
 public:
  using RenderFn = std::function<Element(Window&)>;
  // The frame's edge test: the edge under a point of a window of some size, if any.
  using EdgeTest = std::function<std::optional<ResizeEdge>(Point, Size)>;

  // Opens the window (not yet drawn). The error is a sentence naming what failed.
  static std::expected<std::unique_ptr<Window>, std::string> open(const WindowOptions& options);
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  FontBook& fonts();
  Executor& executor();
  ElementHost& host();
  float rem() const;

  void set_render(RenderFn render);
  void set_edge_test(EdgeTest test);
  // What a close from the window system (or `close()`) does; by default the window
  // closes. The handler may call `remove()` to close it for good.
  void set_close_handler(std::function<void(Window&)> handler);
  void request_redraw();
  void remove();
  bool removed() const;

  // Runs until removed.
  void run();
  // One turn of the loop: waits up to `wait` for input or a task, handles it, runs due
  // tasks and timers, and draws when something asked for it.
  void step(std::chrono::milliseconds wait);
  // Builds, lays out and draws a frame now and swaps it.
  void draw();
  // Draws a frame and returns its pixels (RGBA, top row first).
  std::expected<Image, std::string> capture();
  // The last frame `step` drew, when the window keeps its frames.
  const std::optional<Image>& last_frame() const;
  // When the first frame was swapped.
  std::optional<std::chrono::steady_clock::time_point> first_swap() const;
  std::string video_driver() const;

  // WindowOps
  Size size() const override;
  bool is_maximized() const override;
  bool is_fullscreen() const override;
  bool is_active() const override;
  bool client_decorated() const override;
  void minimize() override;
  void toggle_maximize() override;
  void titlebar_double_click() override;
  void show_window_menu(Point at) override;
  void close() override;
  std::optional<std::string> clipboard_text() const override;
  void set_clipboard_text(const std::string& text) override;

  struct Impl;

 private:
  explicit Window(std::unique_ptr<Impl> impl);
  void handle(const void* sdl_event);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tovel::ui
