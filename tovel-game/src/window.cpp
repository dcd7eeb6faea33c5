// The window path on SDL2: the window, its OpenGL surface, and the one place where SDL's
// event loop becomes the GameApp's callbacks (resumed once, a window event for each SDL
// event, the redraw request, and about-to-wait after each batch).
#include "tovel/game/window.h"

#include <SDL.h>

#include <cstdio>

#include <fmt/format.h>

#include "sdl_gamepads.h"
#include "tovel/data/datadir.h"
#include "tovel/data/log.h"
#include "tovel/game/console_commands.h"
#include "tovel/game/display_settings.h"
#include "tovel/game/game_app.h"
#include "tovel/gpu/sdl_context.h"
#include "tovel/gs/renderer.h"
#include "game_log.h"

namespace tovel {
namespace {

// The app's view of the SDL window. It owns the SDL_Window and destroys it, but only borrows the
// redraw flag, which lives in the EventLoop, so request_redraw() is for use while that loop
// exists.
class SdlWindow final : public AppWindow {
 public:
  SdlWindow(SDL_Window* w, bool* redraw) : window_(w), redraw_(redraw) {}
  ~SdlWindow() override { SDL_DestroyWindow(window_); }
  SDL_Window* get() const { return window_; }

  void set_title(const std::string& title) override {
    // SDL is called on a real change only, so the title may be set every frame at little cost.
    if (title != title_) SDL_SetWindowTitle(window_, title.c_str());
    title_ = title;
  }
  bool fullscreen() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }
  // The desktop kind of fullscreen covers the screen at its current resolution, without a change
  // of video mode.
  void set_fullscreen(bool on) override { SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0); }
  void set_cursor_visible(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }
  bool maximised() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0; }
  // Pixels per window unit, taken from the widths: a window 800 units wide with a 1600-pixel
  // drawable gives 2.0. An empty window gives 1.0 instead of a division by zero.
  double scale_factor() const override {
    int w = 0, pw = 0, h = 0, ph = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GL_GetDrawableSize(window_, &pw, &ph);
    return w > 0 && pw > 0 ? double(pw) / double(w) : 1.0;
  }
  // The size is in pixels, not in SDL's window units, which are fewer on a high-DPI screen.
  std::pair<std::uint32_t, std::uint32_t> inner_size() const override {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {std::uint32_t(std::max(w, 0)), std::uint32_t(std::max(h, 0))};
  }
  // Just raises the flag; the loop sends the redraw on its next pass, so several requests before
  // then make one redraw.
  void request_redraw() override { *redraw_ = true; }

 private:
  SDL_Window* window_;
  bool* redraw_;
  std::string title_;
};

// Shows finished frames in the window through its OpenGL context. The shared device keeps the raw
// context pointer valid. Member order matters: present_ is built from device_, so it must be
// declared after it, and is then also destroyed before it.
class SdlSurface final : public GpuSurface {
 public:
  SdlSurface(gpu::SdlGlContext* context, std::shared_ptr<gpu::Device> device)
      : context_(context), device_(std::move(device)), present_(*device_, context->surface_format()) {}

  // Only vsync is applied here; the size reaches the renderer with each present().
  void configure(const SurfaceConfig& config) override { context_->set_vsync(config.vsync); }

  PresentResult present(gs::GsRenderer& renderer, const SurfaceConfig& config, const DisplayParams& display,
                        const std::optional<OverlayImage>& overlay) override {
    if (device_->lost()) return PresentResult::Failed;
    if (context_->was_reset()) {
      // A reset context is a lost device: the frame loop makes another before the next frame.
      device_->inject_loss(gpu::LossReason::Unknown, "the OpenGL context was reset");
      return PresentResult::Failed;
    }
    gpu::TextureView target;
    target.surface_width = config.width;
    target.surface_height = config.height;
    gs::Overlay layer;
    if (overlay) layer = gs::Overlay{overlay->rgba, overlay->width, overlay->height};
    gs::DisplayRecord record{display.offset_x, display.offset_y, std::uint8_t(display.deflicker ? 1 : 0)};
    device_->queue()->submit(
        renderer.present(present_, target, config.width, config.height, record, overlay ? &layer : nullptr));
    // The swap shows what has been drawn, so it has to follow the submit.
    context_->swap_buffers();
    return PresentResult::Presented;
  }

 private:
  gpu::SdlGlContext* context_;  // owned by the device
  std::shared_ptr<gpu::Device> device_;
  gs::Present present_;
};

// Makes the context, the device that owns it and the surface that draws with both. The cast is
// needed because the app knows its window only as an AppWindow; any other kind is refused with an
// error.
std::expected<SurfaceDevice, std::string> make_sdl_surface(const std::shared_ptr<AppWindow>& window,
                                                           const SurfaceConfig&) {
  auto* sdl = dynamic_cast<SdlWindow*>(window.get());
  if (!sdl) return std::unexpected(std::string("not an SDL window"));
  auto context = gpu::SdlGlContext::create(sdl->get());
  if (!context) return std::unexpected(context.error());
  // The pointer and the description are taken now, because the context moves into the device two
  // lines on and `context` is empty afterwards.
  gpu::SdlGlContext* raw = context->get();
  const std::string description = raw->description();
  auto device = std::make_shared<gpu::Device>(std::move(*context), gpu::DeviceOptions{"tovel", {}});
  SurfaceDevice out;
  out.surface = std::make_unique<SdlSurface>(raw, device);
  out.device = std::move(device);
  out.description = description;
  return out;
}

// Turns a mouse position from window units into pixels, each axis by its own scale: with an
// 800x600 window and a 1600x1200 drawable, (100, 50) becomes (200, 100). An axis of size zero
// keeps its value.
std::pair<double, double> physical(SDL_Window* w, int x, int y) {
  int ww = 0, wh = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(w, &ww, &wh);
  SDL_GL_GetDrawableSize(w, &pw, &ph);
  const double sx = ww > 0 ? double(pw) / ww : 1.0, sy = wh > 0 ? double(ph) / wh : 1.0;
  return {x * sx, y * sy};
}

// The loop itself: SDL events in, GameApp callbacks out.
class EventLoop {
 public:
  explicit EventLoop(GameApp& app) : app_(app) {}

  // One turn waits for an event or the app's deadline, drains the queue, sends at most one redraw
  // and then calls about_to_wait(). The exit flag is looked at again after each step, so the loop
  // goes no further once a callback has set it.
  void run() {
    app_.resumed([this](const std::string& title, std::uint32_t w, std::uint32_t h, bool fullscreen) {
      return make_window(title, w, h, fullscreen);
    });
    SDL_Event e;
    while (!app_.control.exit) {
      // With no deadline set the loop does not sleep here and only polls.
      if (app_.control.wait_until) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*app_.control.wait_until -
                                                                                std::chrono::steady_clock::now());
        // The cast above cuts off part milliseconds, so with 0.9 ms left there is no wait. An
        // event that ends the wait is already off the queue and must be handled here.
        if (left.count() > 0 && SDL_WaitEventTimeout(&e, int(left.count()))) handle(e);
      }
      while (!app_.control.exit && SDL_PollEvent(&e)) handle(e);
      if (app_.control.exit) break;
      if (redraw_) {
        // Cleared before the callback, so a redraw asked for during it is kept for the next turn.
        redraw_ = false;
        app_.window_event(app_event::RedrawRequested{});
        if (app_.control.exit) break;
      }
      app_.about_to_wait();
    }
  }

 private:
  std::shared_ptr<AppWindow> make_window(const std::string& title, std::uint32_t w, std::uint32_t h, bool fullscreen) {
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // SDL reads these attributes when the window is created, so they must be set first, and set
    // again before the second try below.
    SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, int(w),
                                          int(h), flags);
    if (!window) {
      // Some X servers offer no sRGB-capable visual; a plain one still shows the game.
      SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 0);
      window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, int(w), int(h), flags);
    }
    if (!window) return nullptr;
    // A plain pointer for asking sizes; the SdlWindow returned here is the owner.
    window_ = window;
    return std::make_shared<SdlWindow>(window, &redraw_);
  }

  // Compares SDL's state with what the app holds and reports only a difference. It runs before
  // each key event, so a shortcut with Ctrl or Alt meets the right state.
  void modifiers() {
    const SDL_Keymod m = SDL_GetModState();
    const bool ctrl = (m & KMOD_CTRL) != 0, alt = (m & KMOD_ALT) != 0;
    if (ctrl != app_.ctrl || alt != app_.alt) app_.window_event(app_event::Modifiers{ctrl, alt});
  }

  void handle(const SDL_Event& e) {
    // The gamepads see every event first, and the switch below still gets it. With no gamepads, or
    // ones of another kind, the cast gives null and this is passed over.
    if (auto* pads = dynamic_cast<SdlGamepads*>(app_.gamepads.get())) pads->handle(e);
    switch (e.type) {
      case SDL_QUIT: app_.window_event(app_event::CloseRequested{}); break;
      case SDL_AUDIODEVICEREMOVED:
        // Recording devices are ignored. On a removal `which` is the id of the opened device, not
        // an index as it is when one is added.
        if (!e.adevice.iscapture && app_.audio && app_.audio->output) app_.audio->output->device_removed(e.adevice.which);
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE: break;  // SDL_QUIT follows for our only window
          // Comes for every change of size, whether by the user or by a call. The drawable is
          // asked because the event's own numbers are in window units.
          case SDL_WINDOWEVENT_SIZE_CHANGED: {
            int w = 0, h = 0;
            if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
            app_.window_event(app_event::Resized{std::uint32_t(std::max(w, 0)), std::uint32_t(std::max(h, 0))});
            break;
          }
          case SDL_WINDOWEVENT_FOCUS_LOST: app_.window_event(app_event::FocusLost{}); break;
          case SDL_WINDOWEVENT_EXPOSED: redraw_ = true; break;
          default: break;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        modifiers();
        // The scancode names the key's place on the keyboard, whatever the layout; the character
        // typed comes separately as text.
        app_event::KeyEvent key{KeyCode(e.key.keysym.scancode), e.type == SDL_KEYDOWN, e.key.repeat != 0, {}};
        SDL_Event next;
        // SDL sends a key's typed text as the event right after it.
        if (key.pressed && SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
            next.type == SDL_TEXTINPUT) {
          // The peek left the event in the queue; it is taken off here and joined to its key. The
          // switch has no case for text input, so text that does not directly follow a key press
          // is dropped.
          SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
          key.text = std::string(next.text.text);
        }
        // Scancode 0 is SDL's unknown key and is not passed on.
        if (key.key != 0) app_.window_event(key);
        break;
      }
      case SDL_MOUSEMOTION: {
        auto [x, y] = physical(window_, e.motion.x, e.motion.y);
        app_.window_event(app_event::CursorMoved{x, y});
        break;
      }
      // The precise value keeps the fractions of a step that smooth wheels and touchpads send.
      case SDL_MOUSEWHEEL: app_.window_event(app_event::Wheel{double(e.wheel.preciseY), false}); break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        // Other buttons are passed on too, marked as not the left one.
        app_.window_event(app_event::MouseButton{e.button.button == SDL_BUTTON_LEFT, e.type == SDL_MOUSEBUTTONDOWN});
        break;
      default: break;
    }
  }

  GameApp& app_;
  SDL_Window* window_ = nullptr;
  bool redraw_ = false;
};

}  // namespace

// Starts SDL, fills a GameApp from what the start-up prepared, runs the loop until the app asks to
// stop, and takes everything down in order. The result is 1 if SDL cannot start and 0 otherwise.
int run_window(WindowRun run) {
  // One GL dispatch for the whole process: the headless renderer speaks EGL too.
  SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
  // Keeps SDL from catching SIGINT and SIGTERM and turning them into quit events. Like the hint
  // above, it must be set before SDL_Init.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fputs(fmt::format("event loop: {}\n", SDL_GetError()).c_str(), stderr);
    return 1;
  }
  // Held for the whole process, so the GL driver stays loaded when the window goes.
  SDL_GL_LoadLibrary(nullptr);
  GameRun& game = run.game;
  auto app = std::make_unique<GameApp>();

  if (auto pads = start_gamepads()) app->gamepads = std::move(*pads);
  else kLog.warn("no gamepad support: {}", pads.error());

  app->pad_log = std::move(run.pad_log);
  if (run.args.pad_log) {
    // The log's version text takes in the gamepads, so they are started before this. A log that
    // cannot be opened is reported and the game runs on.
    if (auto ok = app->pad_log.start(*run.args.pad_log, console_version_text(app->gamepads.get())); ok)
      kLog.info("pad log: {}", run.args.pad_log->string());
    else kLog.error("{}", ok.error());
  }
  app->mute = run.args.mute;
  app->last_step = app->clock();
  app->console = Console(load_console_font(game.options.disc, game.archive));

  app->mode = std::move(game.mode);
  // Copied, not moved, as the archive is needed again below if the assets have to be made afresh.
  app->archive = game.archive;
  app->volume = game.volume;
  app->disc = game.options.disc;
  app->chooser = run.chooser;
  app->start_sound();
  app->options = game.options;
  app->card = game.options.card;
  app->replay_queue = std::move(run.replay);
  app->settings = run.settings;
  app->display = run.settings.display_options();
  app->settings_path = run.settings_path;
  app->remembered_size = {app->display.window_width, app->display.window_height};
  // The renderer takes over the store the start-up made over DATA/DATA.BIN.
  app->gs_assets = game.assets ? std::move(game.assets) : std::make_unique<gs::GsAssets>(game.archive);
  // The app gets a maker rather than a surface, since no window exists until the loop runs, and a
  // lost device needs a new surface later.
  app->make_surface = make_sdl_surface;
  app->mode->set_hud_scale(app->display.hud_scale);
  install_journal(*app);
  if (auto root = DataDir::root()) {
    // The error code form gives false for a missing or unreadable folder instead of throwing; the
    // console then starts without a history.
    std::error_code ec;
    if (std::filesystem::is_directory(*root, ec)) app->console.load_history(DataDir::console_history(*root));
  }

  EventLoop(*app).run();

  save_window_size(*app);
  // The GPU objects go before the window they draw into, and the gamepads before SDL.
  app->renderer.reset();
  // Dropped after the renderer that used it and before the app, whose reset lets go of the window.
  app->gpu.reset();
  app.reset();
  // SDL_Quit is left to the process's end: it would unload the GL driver's libraries,
  // which keep a few blocks of their own until exit.
  return 0;
}

}  // namespace tovel
