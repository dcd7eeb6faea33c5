// The frame loop: window events, the redraw with its game steps, the disc switch, the
// present and the pacing.
#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "tovel/data/datadir.h"
#include "tovel/data/fatal.h"
#include "tovel/data/log.h"
#include "tovel/game/console_commands.h"
#include "tovel/game/display_settings.h"
#include "tovel/game/game_app.h"
#include "tovel/gpu/gpu.h"
#include "tovel/gs/renderer.h"
#include "game_log.h"

namespace tovel {
namespace {

// Time is counted in fields of this rate: with a divisor of 2 a game step falls due every two
// fields, about 29.97 times a second.
constexpr double kFieldRate = 59.94;

}  // namespace

// A finished frame waiting to be drawn, kept with the archive it reads from, because a later step
// may change the mode's file source.
struct GameApp::Pending {
  gs::GsFrame frame;
  ArchiveRef source;
};

GameApp::GameApp() = default;
GameApp::~GameApp() = default;

std::string window_title(bool chooser, Volume volume) {
  return chooser ? std::string("tovel") : fmt::format("tovel - {}", volume.title());
}

std::string GameApp::title() const { return window_title(chooser, volume); }

void GameApp::resumed(const std::function<std::shared_ptr<AppWindow>(const std::string&, std::uint32_t,
                                                                     std::uint32_t, bool)>& make_window) {
  // Repeated calls change nothing once the GPU is set up.
  if (gpu) return;
  std::shared_ptr<AppWindow> window = make_window(title(), display.window_width, display.window_height,
                                                  display.fullscreen);
  if (!window) fatal("create window");
  apply_window_mode(*window, display.fullscreen, false);
  auto state = setup_gpu(window);
  if (!state) {
    kLog.error("no GPU: {}", state.error());
    control.exit = true;
    return;
  }
  gpu = std::move(*state);
  // Restarted here so that the time spent creating the window and device does not count as game
  // time.
  last_step = clock();
  gpu->window->request_redraw();
}

// Serves both the first start and a lost device. An existing renderer is moved onto the new
// device; a first one uses up the assets, which can be taken only once.
std::expected<GpuState, std::string> GameApp::setup_gpu(const std::shared_ptr<AppWindow>& window) {
  auto [w, h] = window->inner_size();
  // Raised to at least 1 by 1, so a window that reports no size still gives a usable
  // configuration.
  const SurfaceConfig config{std::max<std::uint32_t>(w, 1), std::max<std::uint32_t>(h, 1), display.vsync};
  if (!make_surface) return std::unexpected(std::string("no GPU surface for a window here"));
  auto made = make_surface(window, config);
  if (!made) return std::unexpected(made.error());
  kLog.info("gpu: {}", made->description);
  gpu_line = fmt::format("gpu: {}", made->description);

  const std::shared_ptr<gpu::Device>& device = made->device;
  if (renderer) {
    *renderer = gs::GsRenderer::recreate(std::move(*renderer), device, device->queue());
  } else {
    if (!gs_assets) return std::unexpected(std::string("assets already taken"));
    renderer = std::make_unique<gs::GsRenderer>(device, device->queue(), std::move(*gs_assets));
    gs_assets.reset();
    renderer->set_render_scale(display.render_scale);
  }
  GpuState state{window, std::move(made->surface), device, config};
  state.surface->configure(state.config);
  return state;
}

void GameApp::apply_window_mode(AppWindow& window, bool fullscreen, bool console_open) {
  if (window.fullscreen() != fullscreen) window.set_fullscreen(fullscreen);
  // The cursor is hidden only in fullscreen with the console closed.
  window.set_cursor_visible(!fullscreen || console_open);
}

void GameApp::open_quit_prompt() {
  if (quit_prompt) return;
  // The prompt cannot be shown without a font, so the game quits at once instead.
  if (!console.font_) {
    quit_requested = true;
    return;
  }
  quit_prompt.emplace(volume, archive, console.font_, mode->snapshot());
  prompt_steps = 0;
  // Keys held when the prompt opens must not count as its first input.
  held_keys.clear();
}

void GameApp::start_sound() {
  if (mute) return;
  // A failed start leaves audio null, which the step functions test before each commit.
  if (auto started = start_audio(disc)) audio = std::make_unique<AudioSetup>(std::move(*started));
}

void GameApp::window_event(const AppEvent& event) {
  std::visit(
      [this](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, app_event::Resized>) {
          if (e.width == 0 || e.height == 0 || !renderer || !gpu) return;
          gpu->config.width = e.width, gpu->config.height = e.height;
          gpu->surface->configure(gpu->config);
          // Only the plain windowed size is remembered, so that the size saved for the next start
          // is not the whole screen's.
          if (display.fullscreen || gpu->window->maximised()) return;
          const double scale = gpu->window->scale_factor();
          auto logical = [scale](std::uint32_t v) {
            return std::uint32_t(std::clamp(std::round(double(v) / scale), 0.0, 4294967295.0));
          };
          // Stored in logical units: 2560 pixels at a scale of 2.0 become 1280.
          remembered_size = {logical(e.width), logical(e.height)};
        } else if constexpr (std::is_same_v<E, app_event::CloseRequested>) {
          // A second close request while the prompt is open exits without waiting for an answer.
          if (quit_prompt) control.exit = true;
          else open_quit_prompt();
        } else if constexpr (std::is_same_v<E, app_event::FocusLost>) {
          // The release of a modifier may go to another window once focus is lost, which would
          // leave it stuck.
          ctrl = alt = false;
        } else if constexpr (std::is_same_v<E, app_event::Modifiers>) {
          ctrl = e.ctrl, alt = e.alt;
        } else if constexpr (std::is_same_v<E, app_event::KeyEvent>) {
          key_event(e);
        } else if constexpr (std::is_same_v<E, app_event::CursorMoved>) {
          cursor_x = e.x, cursor_y = e.y;
          console.drag(e.y);
        } else if constexpr (std::is_same_v<E, app_event::Wheel>) {
          if (!console.open) return;
          // Forty pixels count as one notch and a notch scrolls three lines, so 80 pixels give 6
          // lines. The clamp comes before the cast because converting an out-of-range double is
          // undefined.
          const double dy = e.pixels ? e.dy / 40.0 : e.dy;
          const double lines = std::round(3.0 * dy);
          console.wheel(std::int32_t(std::clamp(lines, double(std::numeric_limits<std::int32_t>::min()),
                                                double(std::numeric_limits<std::int32_t>::max()))));
        } else if constexpr (std::is_same_v<E, app_event::MouseButton>) {
          if (!e.left) return;
          if (e.pressed) console.click(cursor_x, cursor_y);
          else console.release();
        } else if constexpr (std::is_same_v<E, app_event::RedrawRequested>) {
          redraw();
        }
      },
      event);
}

void GameApp::key_event(const app_event::KeyEvent& e) {
  using namespace keycode;
  const KeyCode k = e.key;
  // Checked ahead of the console, so fullscreen can be toggled while it is open. Repeats and
  // releases are swallowed without toggling again.
  if (k == kF11 || ((k == kEnter || k == kKeypadEnter) && alt)) {
    if (e.pressed && !e.repeat) toggle_fullscreen(*this);
    return;
  }
  if (e.pressed && (k == kBackquote || k == kF1)) {
    console.open = !console.open;
    if (console.open) console.set_commands(console_help_text(*mode));
    if (gpu) apply_window_mode(*gpu->window, display.fullscreen, console.open);
    // Releases are ignored while the console is open, so a key held across the toggle would
    // otherwise stay pressed.
    held_keys.clear();
    return;
  }
  if (e.pressed && console.open) {
    std::optional<std::string_view> text;
    if (e.text) text = *e.text;
    if (auto line = console.key(k, text, ctrl)) console.print(run_console_command(*this, *line));
    // The key or its command may have closed the console, in which case the fullscreen cursor has
    // to be hidden again.
    if (!console.open && gpu) apply_window_mode(*gpu->window, display.fullscreen, false);
    return;
  }
  if (k == kEscape) {
    if (e.pressed && !e.repeat) open_quit_prompt();
    return;
  }
  if (e.pressed) held_keys.press(k);
  else if (!console.open) held_keys.release(k);
}

// Replaces a lost device but keeps the window and the renderer, which setup_gpu() moves over. If
// that fails, the quit request ends the program at the end of this redraw.
void GameApp::check_device() {
  if (!renderer || !renderer->is_lost() || !gpu) return;
  std::shared_ptr<AppWindow> window = gpu->window;
  gpu.reset();
  kLog.warn("the GPU device was lost: making another");
  auto state = setup_gpu(window);
  if (!state) {
    kLog.error("no GPU after the device was lost: {}", state.error());
    quit_requested = true;
    return;
  }
  gpu = std::move(*state);
}

// Turns the elapsed time into game steps, draws the last pending frame and presents it. The
// presentation happens even when no step was due.
void GameApp::redraw() {
  check_device();

  const Instant now = clock();
  // Held at zero or above, so a clock that steps back cannot take fields away.
  const double elapsed = std::max(std::chrono::duration<double>(now - last_step).count(), 0.0);
  accumulator += elapsed * kFieldRate;
  last_step = now;

  const std::uint32_t divisor = mode->frame_divisor();
  const double d = divisor == 0 ? 1.0 : double(divisor);
  std::optional<Pending> pending;
  std::optional<std::filesystem::path> boot_path;
  last_steps = 0;
  while (accumulator >= d) {
    accumulator -= d;
    if (quit_prompt) {
      prompt_step(pending);
    } else if (step(pending, boot_path)) {
      switch_disc(*boot_path);
      break;
    }
    // At most four steps run in one redraw; both kinds of step add to the count.
    if (!(accumulator >= d && last_steps < 4)) break;
  }
  if (renderer && pending) {
    renderer->set_file_source(pending->source);
    renderer->draw(pending->frame);
    mode->recycle(std::move(pending->frame));
  }
  if (last_steps > 0) {
    // After four steps the backlog is cut to one step. A stall of one second at divisor 2 adds
    // 59.94 fields, the steps use 8, and the rest is cut to 2 instead of being caught up.
    if (last_steps == 4 && !std::isnan(d)) accumulator = std::min(accumulator, d);
    if (gpu) gpu->window->set_title(title());
    pad_log.flush();
  }
  present();
  last_redraw = clock();
  if (quit_requested) control.exit = true;
}

// Runs one game step from input to kept frame. It returns true when the mode asked to boot another
// disc, with the path in boot_path.
bool GameApp::step(std::optional<Pending>& pending, std::optional<std::filesystem::path>& boot_path) {
  std::string diagnostic;
  PadSample sample = poll_input(held_keys.take(), gamepads.get(), active_pad, pad_log.is_open() ? &diagnostic : nullptr,
                                &controller_gone);
  for (const std::string& line : log::ConsoleLog::take()) console.print(line);
  // While the console is open its typing must not steer the game; a replayed sample below still
  // takes over.
  if (console.open) sample = PadSample::neutral();
  ++last_steps;
  // Read before the next pad is taken, since taking the last one empties the queue and this step
  // would no longer count as replayed.
  const bool replaying = !replay_queue.empty();
  if (replaying) {
    auto replayed = next_replay_pad(
        replay_queue, [this](const std::string& line) { return run_console_command(*this, line); }, frame_counter);
    if (replayed) sample = *replayed;
  }
  stick_to_directions(pad, sample);
  // A replayed pad is the recorded player's, who had a controller.
  pad.no_controller = controller_gone && !replaying ? 1 : 0;
  ++frame_counter;

  const std::uint32_t divisor = mode->frame_divisor();
  rumble.tick(std::min<std::uint32_t>(divisor == 0 ? 1 : divisor, 65535));
  drive_motors(rumble.take_change(), gamepads.get(), motors);
  pad_log.write_pad_line(*mode, frame_counter, sample, pad, diagnostic);

  gs::GsFrame frame = mode->step(pad);
  // Set ahead of the requests, so a change of the vibration setting already applies to this step's
  // rumble.
  if (auto v = mode->vibration()) rumble.set_enabled(*v);
  std::vector<ModeRequest> requests = mode->take_requests();
  for (const ModeRequest& r : requests) {
    if (const auto* o = std::get_if<request::DisplayOffset>(&r)) offset_x = o->x, offset_y = o->y;
    if (const auto* a = std::get_if<request::Actuate>(&r)) rumble.actuate(a->small, a->power, a->ms);
  }
  // Offsets, rumble and boot path are read first because the list is moved away on the next line.
  boot_path = first_boot_path(requests);
  drain_mode_requests(std::move(requests), driver());
  // A Boot ends the step without the frame's commit: the old driver goes with the disc.
  if (boot_path) return true;
  if (audio) audio->driver.commit();
  if (renderer) keep_frame(pending, std::move(frame), mode->file_source());
  else mode->recycle(std::move(frame));
  return false;
}

// The first call runs one more game step with neutral input and freezes its picture behind the
// prompt. Later calls drive only the prompt, and the game stands still until the player goes back.
void GameApp::prompt_step(std::optional<Pending>& pending) {
  PadSample sample = poll_input(held_keys.take(), gamepads.get(), active_pad, nullptr, &controller_gone);
  for (const std::string& line : log::ConsoleLog::take()) console.print(line);
  if (console.open) sample = PadSample::neutral();
  ++last_steps;
  // Drawn before the last step, so that the frozen picture builds on what the earlier frame leaves
  // in the frame buffer.
  if (renderer && pending) {
    renderer->set_file_source(pending->source);
    renderer->draw(pending->frame);
    mode->recycle(std::move(pending->frame));
    pending.reset();
  }
  if (!quit_prompt->frozen()) {
    sample = PadSample::neutral();
    stick_to_directions(pad, sample);
    ++frame_counter;
    pad_log.write_quit_prompt_line(frame_counter, sample, mode->status_text());
    gs::GsFrame frame = mode->step(pad);
    drain_mode_requests(mode->take_requests(), driver());
    if (audio) audio->driver.commit();
    if (renderer) {
      renderer->set_file_source(mode->file_source());
      renderer->draw(frame);
    }
    mode->recycle(std::move(frame));
    // Must follow the draw, since the frozen picture is taken from the renderer.
    quit_prompt->freeze(frozen_picture(renderer.get()), driver());
    return;
  }
  const QuitAnswer answer = quit_prompt->update(sample);
  pad_log.write_prompt_step(++prompt_steps, quit_prompt->system_menu()
                                                ? std::string(quit_answer_name(answer))
                                                : fmt::format("{}, cursor {}", quit_answer_name(answer),
                                                              quit_prompt->menu().cursor()));
  if (answer == QuitAnswer::Quit) quit_requested = true;
  // A Quit answer still draws the prompt once more; redraw() exits after presenting it.
  if (answer != QuitAnswer::Back) {
    gs::GsFrame frame = quit_prompt->draw(mode->frame_divisor());
    if (renderer) renderer->draw(std::move(frame));
    return;
  }
  if (renderer) renderer->draw(quit_prompt->frozen_frame());
  quit_prompt.reset();
  // Otherwise the key that answered the prompt would reach the game's next step.
  held_keys.clear();
}

// The renderer is used without a test here, as step() calls this only when there is one.
void GameApp::keep_frame(std::optional<Pending>& pending, gs::GsFrame frame, ArchiveRef source) {
  // Only the last frame of a redraw is drawn, unless a later one samples the picture
  // the earlier one leaves in the frame buffer.
  if (pending) {
    if (frame.uses_previous_frame()) {
      renderer->set_file_source(pending->source);
      renderer->draw(pending->frame);
    }
    mode->recycle(std::move(pending->frame));
  }
  pending = Pending{std::move(frame), std::move(source)};
}

// Boots the new disc completely before anything is replaced, so a failed boot leaves the old disc
// running.
void GameApp::switch_disc(const std::filesystem::path& path) {
  ModeOptions o = options;
  o.disc = path;
  auto booted = boot(std::move(o));
  if (!booted) {
    kLog.error("{}: {}", path.string(), booted.error());
    return;
  }
  if (renderer) {
    renderer->reset_file_source(booted->archive);
    renderer->set_file_source(nullptr);
  }
  console.font_ = load_console_font(path, booted->archive);
  archive = booted->archive;
  volume = booted->volume;
  // The renderer's store was reset to the new disc above; the booted store is not needed.
  mode = std::move(booted->mode);
  mode->set_hud_scale(display.hud_scale);
  install_journal(*this);
  disc = path;
  // The old driver and its stream go; everything sounding restarts from nothing.
  audio.reset();
  start_sound();
  chooser = false;
  // Fields left over from the old disc must not run steps of the new one.
  accumulator = 0;
}

// Adds a journal only when the data folder exists and the mode takes sinks. The sinks belong to
// the mode, so a disc switch has to install them again.
void install_journal(GameApp& app) {
  const std::optional<std::filesystem::path> root = DataDir::root();
  std::error_code ec;
  if (!app.mode || !root || !std::filesystem::is_directory(*root, ec)) return;
  events::JournalSinks* sinks = app.mode->journal_sinks();
  if (!sinks) return;
  sinks->push_back(std::make_unique<events::Journal>(events::Journal::open(DataDir::recent_jsonl(*root), app.volume)));
}

void GameApp::present() {
  if (!renderer || !gpu) return;
  const std::optional<OverlayImage> overlay = console.draw_overlay(gpu->config.width, gpu->config.height);
  const DisplayParams params{float(offset_x) / 5.0f, float(offset_y), display.deflicker};
  // An outdated surface is only configured again here; the picture appears with a later redraw.
  if (gpu->surface->present(*renderer, gpu->config, params, overlay) == PresentResult::Outdated)
    gpu->surface->configure(gpu->config);
}

// With a cap of 60 the next redraw is requested about 16.7 ms after the last one, and until then
// the loop is told when to wake. A cap of 0 means no limit and also avoids the division by zero.
void GameApp::about_to_wait() {
  if (display.fps_cap != 0) {
    const Instant deadline =
        last_redraw + std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double>(1.0 / display.fps_cap));
    if (clock() < deadline) {
      control.wait_until = deadline;
      return;
    }
  }
  control.wait_until.reset();
  if (gpu) gpu->window->request_redraw();
}

}  // namespace tovel
