#pragma once
// GameApp: the game's window application. The window layer calls it back on the main
// thread: once when the loop starts (the window and the GPU), for every window event
// (keys, mouse, resizes, close, and on each redraw request the frame: up to four game
// steps at the console's 59.94 Hz, the drawing and the present) and after each batch
// of events (pacing). The window, the GPU surface, the clock and the disc switch are
// reached through small seams so the rules can be run without a display.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>

#include "tovel/data/archive.h"
#include "tovel/data/volume.h"
#include "tovel/game/audio_start.h"
#include "tovel/game/boot.h"
#include "tovel/game/console.h"
#include "tovel/game/gamepad.h"
#include "tovel/game/keys.h"
#include "tovel/game/mode.h"
#include "tovel/game/padlog.h"
#include "tovel/game/quit_prompt.h"
#include "tovel/game/settings.h"
#include "tovel/input/rumble.h"

namespace tovel {

namespace gpu {
class Device;
}
namespace gs {
class GsRenderer;
class GsAssets;
}  // namespace gs

using Instant = std::chrono::steady_clock::time_point;

// The window as the game controls it.
class AppWindow {
 public:
  virtual ~AppWindow() = default;
  virtual void set_title(const std::string& title) = 0;
  virtual bool fullscreen() const = 0;
  // Borderless fullscreen on the monitor the window library picks, or windowed.
  virtual void set_fullscreen(bool on) = 0;
  virtual void set_cursor_visible(bool visible) = 0;
  virtual bool maximised() const = 0;
  virtual double scale_factor() const = 0;
  // Physical pixels.
  virtual std::pair<std::uint32_t, std::uint32_t> inner_size() const = 0;
  virtual void request_redraw() = 0;
};

struct SurfaceConfig {
  std::uint32_t width = 1, height = 1;
  bool vsync = true;
};

struct DisplayParams {
  float offset_x = 0, offset_y = 0;
  bool deflicker = false;
};

enum class PresentResult : std::uint8_t { Presented, Outdated, Failed };

// The window's GPU surface: configured for a size and present mode, and presenting the
// renderer's frame buffer with the console's overlay.
class GpuSurface {
 public:
  virtual ~GpuSurface() = default;
  virtual void configure(const SurfaceConfig& config) = 0;
  virtual PresentResult present(gs::GsRenderer& renderer, const SurfaceConfig& config, const DisplayParams& display,
                                const std::optional<OverlayImage>& overlay) = 0;
};

struct GpuState {
  std::shared_ptr<AppWindow> window;
  std::unique_ptr<GpuSurface> surface;
  std::shared_ptr<gpu::Device> device;
  SurfaceConfig config;
};

// The platform's half of the GPU set-up: the surface and a device for the window, and
// the adapter's description line.
struct SurfaceDevice {
  std::unique_ptr<GpuSurface> surface;
  std::shared_ptr<gpu::Device> device;
  std::string description;
};
using SurfaceMaker =
    std::function<std::expected<SurfaceDevice, std::string>(const std::shared_ptr<AppWindow>&, const SurfaceConfig&)>;

namespace app_event {
struct Resized { std::uint32_t width = 0, height = 0; };
struct CloseRequested {};
struct FocusLost {};
struct Modifiers { bool ctrl = false, alt = false; };
struct KeyEvent {
  KeyCode key = 0;
  bool pressed = true, repeat = false;
  std::optional<std::string> text;
};
struct CursorMoved { double x = 0, y = 0; };
// Lines, or pixels when `pixels` is set.
struct Wheel { double dy = 0; bool pixels = false; };
struct MouseButton { bool left = true, pressed = true; };
struct RedrawRequested {};
}  // namespace app_event
using AppEvent = std::variant<app_event::Resized, app_event::CloseRequested, app_event::FocusLost,
                              app_event::Modifiers, app_event::KeyEvent, app_event::CursorMoved, app_event::Wheel,
                              app_event::MouseButton, app_event::RedrawRequested>;

// What the event loop is told after a batch of events.
struct LoopControl {
  bool exit = false;
  std::optional<Instant> wait_until;  // none: poll
};

class GameApp {
 public:
  GameApp();
  ~GameApp();
  GameApp(const GameApp&) = delete;
  GameApp& operator=(const GameApp&) = delete;

  // Creates the window (through `make_window`) and the GPU side, once.
  void resumed(const std::function<std::shared_ptr<AppWindow>(const std::string& title, std::uint32_t w,
                                                              std::uint32_t h, bool fullscreen)>& make_window);
  void window_event(const AppEvent& event);
  void about_to_wait();

  // The GPU set-up for a window; also used after a device loss.
  std::expected<GpuState, std::string> setup_gpu(const std::shared_ptr<AppWindow>& window);
  void apply_window_mode(AppWindow& window, bool fullscreen, bool console_open);
  void open_quit_prompt();
  // The audio engine for the running disc, unless muted.
  void start_sound();
  std::string title() const;

  // The running game.
  std::unique_ptr<Mode> mode;
  ArchiveRef archive;
  Volume volume = Volume::from_index(0);
  bool chooser = false;
  std::filesystem::path disc;
  ModeOptions options;
  std::optional<std::filesystem::path> card;
  bool mute = false;
  // The audio engine of the disc: none when muted or when it could not start.
  std::unique_ptr<AudioSetup> audio;

  // Window and GPU.
  std::optional<GpuState> gpu;
  std::unique_ptr<gs::GsRenderer> renderer;
  std::unique_ptr<gs::GsAssets> gs_assets;
  std::optional<std::string> gpu_line;
  SurfaceMaker make_surface;

  // Console, input, pad log.
  Console console{nullptr};
  HeldKeys held_keys;
  std::unique_ptr<Gamepads> gamepads;
  std::optional<GamepadId> active_pad;
  bool controller_gone = false;  // the pad's no-controller flag, kept by poll_input
  std::unique_ptr<RumbleMotors> motors;
  Rumble rumble;
  PadFrame pad;
  bool ctrl = false, alt = false;
  double cursor_x = 0, cursor_y = 0;
  PadLog pad_log{std::nullopt};
  ReplayQueue replay_queue;

  std::optional<QuitPrompt> quit_prompt;
  // The steps the open prompt has answered, for the pad log.
  std::uint64_t prompt_steps = 0;
  bool quit_requested = false;

  // Settings as applied.
  Settings settings;
  DisplayOptions display{};
  std::optional<std::filesystem::path> settings_path;
  std::pair<std::uint32_t, std::uint32_t> remembered_size{0, 0};
  std::int32_t offset_x = 0, offset_y = 0;

  // Clocks.
  double accumulator = 0;
  Instant last_step{};
  Instant last_redraw{};
  std::uint64_t frame_counter = 0;
  std::function<Instant()> clock = [] { return std::chrono::steady_clock::now(); };
  std::function<std::expected<BootedGame, std::string>(ModeOptions)> boot = boot_mode;

  LoopControl control;
  // Steps run by the last redraw (0 to 4).
  std::uint32_t last_steps = 0;

 private:
  struct Pending;
  void key_event(const app_event::KeyEvent& key);
  void redraw();
  // One step; true when it met a Boot request (its path in `boot_path`).
  bool step(std::optional<Pending>& pending, std::optional<std::filesystem::path>& boot_path);
  void prompt_step(std::optional<Pending>& pending);
  void switch_disc(const std::filesystem::path& path);
  audio::SoundDriver* driver() { return audio ? &audio->driver : nullptr; }
  void keep_frame(std::optional<Pending>& pending, gs::GsFrame frame, ArchiveRef source);
  void check_device();
  void present();
};

// The window's title: "tovel - {}" with the volume's title, or "tovel" while the
// volume chooser runs.
std::string window_title(bool chooser, Volume volume);

// Opens the play journal of the running volume in the data folder for the running mode
// and adds it to the mode's sinks; nothing when the data folder is unknown or not a
// folder, or when the mode keeps no journal. Never fails.
void install_journal(GameApp& app);

}  // namespace tovel
