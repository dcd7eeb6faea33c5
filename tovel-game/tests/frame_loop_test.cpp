// The frame loop's rules on an injected clock with a recording mode: steps per redraw,
// the catch-up cut, the frame divisor, pacing, the disc switch, the console and the
// quit prompt keys, and the GPU's replacement after a loss.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tovel/data/datadir.h"
#include "tovel/events/journal.h"
#include "tovel/game/console_commands.h"
#include "tovel/game/game_app.h"
#include "tovel/gpu/gpu.h"
#include "tovel/gs/renderer.h"
#include "audio_fixture.h"
#include "iso_builder.h"

namespace tovel {
namespace {

using namespace std::chrono_literals;

// What the modes under test saw and gave back. It is held by shared_ptr, so a test can still read
// it after the app has destroyed the mode that filled it.
struct Record {
  std::vector<PadFrame> pads;
  std::vector<std::string> commands;
  std::vector<std::uint32_t> handed_back;  // the marks of the frames given back
};

// Stands in for a game: it logs the pad of each step, and when told to it asks for a disc switch
// or marks its frames. The app owns it, so tests read its results through the shared Record.
class RecordingMode final : public Mode {
 public:
  RecordingMode(std::shared_ptr<Record> r, std::uint32_t divisor, std::string name)
      : record_(std::move(r)), divisor_(divisor), name_(std::move(name)) {}
  gs::GsFrame step(const PadFrame& pad) override {
    record_->pads.push_back(pad);
    // The pad is already pushed here, so boot_at counts steps from 1: boot_at = 2 makes the
    // request inside the second step this Record sees.
    if (boot_at && record_->pads.size() == *boot_at) requests_.push_back(request::Boot{"second.iso"});
    gs::GsFrame frame;
    // An empty batch draws nothing; its scissor's first word is the step's number.
    if (mark_frames)
      std::get<gs::GsBatch>(frame.items.emplace_back(gs::GsBatch{})).scissor[0] = std::uint16_t(record_->pads.size());
    return frame;
  }
  void recycle(gs::GsFrame&& used) override {
    // Unmarked frames have no items and are passed over, so handed_back fills only while
    // mark_frames is on. An item other than a GsBatch in first place would make std::get throw.
    if (!used.items.empty()) record_->handed_back.push_back(std::get<gs::GsBatch>(used.items[0]).scissor[0]);
  }
  // The exchange leaves the list empty, so a boot request is given out once and not again at the
  // next step.
  std::vector<ModeRequest> take_requests() override { return std::exchange(requests_, {}); }
  std::uint32_t frame_divisor() const override { return divisor_; }
  std::string status_text() const override { return name_; }
  std::string console_command(std::string_view line) override {
    record_->commands.emplace_back(line);
    // The echo carries the prefix "mode: ", which lets a test tell a line answered here from one
    // the console answered itself.
    return line == "help" ? "where  the mode's own help" : "mode: " + std::string(line);
  }
  // Step number, counted from 1, at which to request second.iso; unset means no request.
  std::optional<std::size_t> boot_at;
  bool mark_frames = false;

 private:
  std::shared_ptr<Record> record_;
  std::uint32_t divisor_;
  std::string name_;
  std::vector<ModeRequest> requests_;
};

// A window with no platform behind it. Fullscreen, cursor and titles are kept in plain members for
// the tests to read back.
class FakeWindow final : public AppWindow {
 public:
  void set_title(const std::string& t) override { titles.push_back(t); }
  bool fullscreen() const override { return full; }
  void set_fullscreen(bool on) override { full = on; }
  void set_cursor_visible(bool v) override { cursor = v; }
  bool maximised() const override { return false; }
  // With a scale of 2.0, physical and logical sizes differ, so a mix-up of the two shows in the
  // remembered size: 1280 by 960 must come out as 640 by 480.
  double scale_factor() const override { return 2.0; }
  // The zero width is deliberate input: a surface can't be configured with it, and the set-up test
  // expects it to be raised to 1.
  std::pair<std::uint32_t, std::uint32_t> inner_size() const override { return {0, 300}; }
  void request_redraw() override { ++redraws; }
  std::vector<std::string> titles;
  bool full = false, cursor = true;
  int redraws = 0;
};

// Kept apart from the surface because a lost device brings a new FakeSurface; the counts must run
// on across the replacement.
struct SurfaceLog {
  int presents = 0, configures = 0, made = 0;
  SurfaceConfig last;
  std::optional<OverlayImage> overlay;
};

class FakeSurface final : public GpuSurface {
 public:
  explicit FakeSurface(std::shared_ptr<SurfaceLog> log) : log_(std::move(log)) {}
  void configure(const SurfaceConfig& c) override { ++log_->configures, log_->last = c; }
  PresentResult present(gs::GsRenderer&, const SurfaceConfig&, const DisplayParams&,
                        const std::optional<OverlayImage>& overlay) override {
    ++log_->presents;
    // Overwritten at each present, also with nullopt, so it tells what the latest present got and
    // not whether an overlay was ever shown.
    log_->overlay = overlay;
    return PresentResult::Presented;
  }

 private:
  std::shared_ptr<SurfaceLog> log_;
};

class FrameLoop : public ::testing::Test {
 protected:
  // Builds an app that runs with no window, GPU or sound. Tests that need one of these add it
  // themselves.
  void SetUp() override {
    record = std::make_shared<Record>();
    auto m = std::make_unique<RecordingMode>(record, 1, "first");
    // A borrowed pointer, good only while the app keeps this first mode. After a disc switch or an
    // assignment to app.mode it dangles, and tests must go through app.mode.
    mode = m.get();
    app.mode = std::move(m);
    // The app reads the fixture's own `now`, so time moves only when a test moves it and the step
    // counts don't depend on the machine.
    app.clock = [this] { return now; };
    // Without this the first redraw would measure from the app's own starting value, not from the
    // 100 s at which the test clock begins, and could see a false stall.
    app.last_step = now;
    // The quit prompt depends on this font: an app without one quits at the first close request
    // and asks nothing.
    app.console = Console(builtin_console_font());
    app.display = app.settings.display_options();
    // Zero turns pacing off. The pacing test sets its own cap.
    app.display.fps_cap = 0;
  }

  // Moves the clock, then redraws. At 59.94 steps a second one step lasts about 16.68 ms, so 17 ms
  // gives one step and 34 ms gives two, with a small remainder carried on.
  void redraw_after(std::chrono::nanoseconds dt) {
    now += dt;
    app.window_event(app_event::RedrawRequested{});
  }
  void key(KeyCode k, bool pressed = true, bool repeat = false, std::optional<std::string> text = {}) {
    app.window_event(app_event::KeyEvent{k, pressed, repeat, std::move(text)});
  }
  // A window and a fake surface over the shared headless GPU, so the renderer is real.
  bool with_gpu() {
    // Probes for a device before anything is set up, so a machine without one gets a plain false
    // that the tests turn into their "no headless GPU" message.
    auto device = gpu::create_headless_device();
    if (!device) return false;
    window = std::make_shared<FakeWindow>();
    app.gs_assets = std::make_unique<gs::GsAssets>();
    app.make_surface = [this](const std::shared_ptr<AppWindow>&, const SurfaceConfig&)
        -> std::expected<SurfaceDevice, std::string> {
      auto d = gpu::create_headless_device();
      // fail_gpu is read at each call, not when the lambda is made, so a test can let the first
      // set-up succeed and refuse a later replacement.
      if (!d || fail_gpu) return std::unexpected(std::string("no adapter"));
      // Counts successes only: the refused attempts above return before it.
      ++surfaces->made;
      return SurfaceDevice{std::make_unique<FakeSurface>(surfaces), *d, "fake adapter"};
    };
    // The window maker ignores the title and size it is passed and returns the window made above,
    // so the test and the app look at the same object.
    app.resumed([this](const std::string&, std::uint32_t, std::uint32_t, bool) { return window; });
    return app.gpu.has_value();
  }

  Instant now{std::chrono::seconds(100)};
  std::shared_ptr<Record> record;
  RecordingMode* mode = nullptr;
  GameApp app;
  std::shared_ptr<FakeWindow> window;
  std::shared_ptr<SurfaceLog> surfaces = std::make_shared<SurfaceLog>();
  bool fail_gpu = false;
};

// Ten seconds of redraws at 59.94 steps a second is about 599.4 steps, or 299.7 at divisor 2. The
// bounds leave room for the fraction still in the accumulator and for rounding.
TEST_F(FrameLoop, StepsFollowTheFieldRateWhateverTheRedrawRate) {
  struct Case {
    const char* name;
    std::uint32_t divisor;
    std::chrono::nanoseconds every;
    int redraws;
    std::size_t min_steps, max_steps;
  } cases[] = {
      {"60 Hz, divisor 1", 1, 16'666'667ns, 600, 598, 600},
      {"60 Hz, divisor 2", 2, 16'666'667ns, 600, 299, 300},
      {"divisor 0 runs as 1", 0, 16'666'667ns, 600, 598, 600},
      {"144 Hz, divisor 1", 1, 6'944'444ns, 1440, 598, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh Record and an empty accumulator for each case; otherwise pads.size() would add up
    // over the cases and a leftover fraction could shift the count.
    record = std::make_shared<Record>();
    app.mode = std::make_unique<RecordingMode>(record, c.divisor, "m");
    app.accumulator = 0;
    int none = 0;
    for (int i = 0; i < c.redraws; ++i) {
      redraw_after(c.every);
      // A redraw interval here is at most 0.999 of a step (16.667 ms against 16.683 ms), so two
      // steps in one redraw would mean the loop bunches them.
      EXPECT_LE(app.last_steps, 1u);
      none += app.last_steps == 0;
    }
    EXPECT_GE(record->pads.size(), c.min_steps);
    EXPECT_LE(record->pads.size(), c.max_steps);
    // 600 redraws against about 599 steps leaves one redraw without a step, or two at the edge.
    // The other divisors and rates skip redraws as a matter of course, so they are left out.
    if (c.divisor == 1 && c.every == 16'666'667ns) {
      EXPECT_GE(none, 1);  // 59.94 < 60: now and then a redraw runs no step
      EXPECT_LE(none, 2);
    }
  }
}

// One second is worth about 59 steps. Four run and the rest is thrown away, so the game slows down
// after a stall and does not race to catch up.
TEST_F(FrameLoop, AStallRunsFourStepsAndDropsTheRestOfTheBacklog) {
  redraw_after(1s);
  EXPECT_EQ(app.last_steps, 4u);
  EXPECT_LE(app.accumulator, 1.0);
  EXPECT_EQ(record->pads.size(), 4u);
  // No time has passed, so more than one step here would mean that the backlog was kept.
  redraw_after(0ns);
  EXPECT_LE(app.last_steps, 1u);
  EXPECT_EQ(app.frame_counter, record->pads.size());
}

TEST_F(FrameLoop, EveryFrameAModeSteppedIsHandedBackToIt) {
  mode->mark_frames = true;
  // The marks of the four steps that follow n earlier ones, in order: four_from(4) is 5, 6, 7, 8.
  // Comparing whole vectors also catches a frame given back twice or out of turn.
  auto four_from = [](std::size_t n) {
    return std::vector<std::uint32_t>{std::uint32_t(n + 1), std::uint32_t(n + 2), std::uint32_t(n + 3), std::uint32_t(n + 4)};
  };
  // A stall runs four steps in one redraw: without a renderer each frame goes back at once.
  redraw_after(1s);
  EXPECT_EQ(record->handed_back, four_from(0));
  // With one, the earlier frames are dropped undrawn and the last drawn; each goes back.
  ASSERT_TRUE(with_gpu()) << "no headless GPU";
  record->handed_back.clear();
  const std::size_t before = record->pads.size();
  redraw_after(1s);
  EXPECT_EQ(record->handed_back, four_from(before));
}

TEST_F(FrameLoop, ARedrawWithLessThanOneStepSetsNoTitleButStillPresents) {
  ASSERT_TRUE(with_gpu()) << "no headless GPU";
  const auto titles = window->titles.size();
  const int presents = surfaces->presents;
  redraw_after(5ms);
  EXPECT_EQ(app.last_steps, 0u);
  EXPECT_EQ(window->titles.size(), titles);
  EXPECT_EQ(surfaces->presents, presents + 1);
  redraw_after(20ms);
  EXPECT_EQ(app.last_steps, 1u);
  ASSERT_FALSE(window->titles.empty());
  EXPECT_EQ(window->titles.back(), "tovel - .murk//Saltwhirl");
}

TEST_F(FrameLoop, FpsCapSpacesRedrawsByItsDeadline) {
  app.display.fps_cap = 30;
  redraw_after(1ms);
  app.about_to_wait();
  ASSERT_TRUE(app.control.wait_until.has_value());
  // The deadline counts from the redraw, one thirtieth of a second on. The expected value is cut
  // to the clock's own tick with duration_cast, since the comparison is exact.
  EXPECT_EQ(*app.control.wait_until - now, std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double>(1.0 / 30)));
  // 34 ms is just past the 33.3 ms deadline, so the wait must be cleared.
  now += 34ms;
  app.about_to_wait();
  EXPECT_FALSE(app.control.wait_until.has_value());

  app.display.fps_cap = 0;
  redraw_after(1ms);
  app.about_to_wait();
  EXPECT_FALSE(app.control.wait_until.has_value());
}

TEST_F(FrameLoop, ABootInTheSecondStepSwitchesTheModeAndRestartsTheClock) {
  // The one-second redraw below would run four steps. Asking in the second shows that the switch
  // cuts the run short and the two steps left are not given to the new mode.
  mode->boot_at = 2;
  auto second = std::make_shared<Record>();
  std::vector<std::filesystem::path> booted;
  app.boot = [&](ModeOptions o) -> std::expected<BootedGame, std::string> {
    booted.push_back(o.disc);
    BootedGame g;
    g.mode = std::make_unique<RecordingMode>(second, 1, "second");
    g.volume = Volume::from_index(2);
    return g;
  };
  // Set by hand so that the test can see the boot clear it.
  app.chooser = true;
  redraw_after(1s);
  EXPECT_EQ(app.last_steps, 2u);
  ASSERT_EQ(booted.size(), 1u);
  EXPECT_EQ(booted[0], "second.iso");
  EXPECT_EQ(app.disc, "second.iso");
  // The backlog belongs to the old disc. Had it been kept, the new mode would start with a burst
  // of steps.
  EXPECT_EQ(app.accumulator, 0.0);
  EXPECT_FALSE(app.chooser);
  // The title follows the volume in the BootedGame, so index 2 changes its last part.
  EXPECT_EQ(app.title(), "tovel - .murk//Fernhold");
  EXPECT_TRUE(second->pads.empty());  // the new mode is first stepped in a later redraw
  redraw_after(17ms);
  EXPECT_EQ(second->pads.size(), 1u);

  // A failed switch keeps the running mode.
  app.boot = [](ModeOptions) -> std::expected<BootedGame, std::string> { return std::unexpected(std::string("no")); };
  // `mode` went with the first disc, so the running mode is reached through app.mode. It has had
  // one step, and its second, in the next redraw, asks for the disc that fails.
  static_cast<RecordingMode*>(app.mode.get())->boot_at = 2;
  redraw_after(17ms);
  EXPECT_EQ(app.mode->status_text(), "second");
}

// A key pressed and let go between two redraws, as on a frame slowed by the machine,
// is held for the next step only; a key still down stays held.
TEST_F(FrameLoop, ATapBetweenTwoRedrawsIsHeldForOneStep) {
  key(keycode::kDown);
  key(keycode::kDown, false);
  key(keycode::kRight);
  redraw_after(34ms);  // two steps
  ASSERT_EQ(record->pads.size(), 2u);
  // Down was up again before the redraw, yet the first step must see it; sampling the key state at
  // the step alone would lose the tap.
  EXPECT_EQ(record->pads[0].held, pad::kDown | pad::kRight);
  EXPECT_EQ(record->pads[1].held, pad::kRight);
  // Right was already seen by earlier steps, so its release takes effect at once and is not
  // stretched to one more step as a tap is.
  key(keycode::kRight, false);
  redraw_after(17ms);
  EXPECT_EQ(record->pads.back().held, 0u);
}

// A script pressing keys reads the pad log as it grows: each redraw that stepped leaves its
// frames' lines in the file, not in a buffer that fills every few hundred frames.
TEST_F(FrameLoop, ARedrawThatSteppedLeavesItsFramesInThePadLog) {
  const std::filesystem::path log = test::scratch_dir("frame_loop_pad_log") / "run.log";
  ASSERT_TRUE(app.pad_log.start(log, "header").has_value());
  // Opens the file anew at each call, so it sees what has reached the file and not what the log
  // still holds in memory.
  auto lines = [&] {
    std::ifstream in(log);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  };
  key(keycode::kRight);
  for (std::uint64_t frame = 1; frame <= 3; ++frame) {
    SCOPED_TRACE(frame);
    redraw_after(17ms);
    const auto now_lines = lines();
    // The header takes the first line, so after frame n the file has n + 1 lines.
    ASSERT_EQ(now_lines.size(), frame + 1);
    EXPECT_TRUE(now_lines.back().starts_with(std::to_string(frame) + " ")) << now_lines.back();
    EXPECT_TRUE(now_lines.back().ends_with("| first")) << now_lines.back();
  }
  // A redraw too soon for a step writes nothing.
  redraw_after(1ms);
  EXPECT_EQ(lines().size(), 4u);
  key(keycode::kRight, false);

  // Under the prompt the game's frames stop, and each of the prompt's steps says how it
  // answered; a replay passes over those lines and finds the game's frames alone.
  key(keycode::kEscape);
  redraw_after(17ms);  // the freezing step
  EXPECT_TRUE(lines().back().starts_with("4 quit prompt | ")) << lines().back();
  redraw_after(17ms);
  key(keycode::kUp);
  redraw_after(17ms);
  // The prompt's steps have their own count from 1 and don't advance the game's frame number. Up
  // takes the cursor from 6 to 7 in the second.
  const std::vector<std::string> expected{"quit prompt step 1: Open, cursor 6", "quit prompt step 2: Open, cursor 7"};
  const auto all = lines();
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(all.end() - 2, all.end()), expected);
  auto replayed = read_pad_log(log);
  ASSERT_TRUE(replayed.has_value()) << replayed.error();
  // Three steps with Right held plus the freezing step; the prompt's lines are not counted.
  EXPECT_EQ(pad_entries(*replayed), 4u);
}

TEST_F(FrameLoop, TheConsoleTakesTheKeysAndTheModeGetsANeutralPad) {
  key(keycode::kRight);
  redraw_after(17ms);
  ASSERT_EQ(record->pads.size(), 1u);
  EXPECT_EQ(record->pads.back().held, pad::kRight);

  key(keycode::kBackquote);
  EXPECT_TRUE(app.console.open);
  // Right was never released. Opening the console drops the held keys, or the game would go on
  // seeing it while the player types.
  EXPECT_TRUE(app.held_keys.empty());
  key(keycode::kRight);
  key(keycode::kV, true, false, "v");
  key(keycode::kE, true, false, "e");
  redraw_after(17ms);
  EXPECT_EQ(record->pads.back().held, 0u);
  EXPECT_EQ(app.console.line(), "ve");
  // Backquote repeats toggle too; Escape goes to the console, not the quit prompt.
  key(keycode::kBackquote, true, true);
  EXPECT_FALSE(app.console.open);
  key(keycode::kF1);
  key(keycode::kEscape);
  EXPECT_FALSE(app.console.open);
  EXPECT_FALSE(app.quit_prompt.has_value());

  key(keycode::kF1);
  // Two backspaces for the "v" and "e" typed earlier, so that the line entered is "hello" and not
  // "vehello".
  key(keycode::kBackspace);
  key(keycode::kBackspace);
  // Relies on the letter key codes running on from kA in alphabetical order: 'h' is kA + 7.
  for (char c : std::string("hello")) key(KeyCode(keycode::kA + (c - 'a')), true, false, std::string(1, c));
  key(keycode::kEnter);
  ASSERT_FALSE(record->commands.empty());
  EXPECT_EQ(record->commands.back(), "hello");
  EXPECT_EQ(app.console.output().back(), "mode: hello");
  EXPECT_EQ(app.pad_log.history().size(), record->pads.size() + 1);  // the command was recorded
}

TEST_F(FrameLoop, EscapeOpensTheQuitPromptOnceAndItFreezesTheGame) {
  key(keycode::kEscape);
  ASSERT_TRUE(app.quit_prompt.has_value());
  // The repeat of a key held down must neither close the prompt nor open another.
  key(keycode::kEscape, true, true);
  redraw_after(17ms);  // the freezing step: one more frame with a neutral pad
  EXPECT_EQ(record->pads.size(), 1u);
  EXPECT_TRUE(app.quit_prompt->frozen());
  redraw_after(17ms);
  redraw_after(17ms);
  EXPECT_EQ(record->pads.size(), 1u);
  EXPECT_EQ(app.frame_counter, 1u);

  // Up moves to "Back"; Cross confirms it and the game resumes.
  key(keycode::kUp);
  redraw_after(17ms);
  key(keycode::kUp, false);
  key(keycode::kZ);
  redraw_after(17ms);
  EXPECT_FALSE(app.quit_prompt.has_value());
  // Z is still down at this point. Clearing the held keys keeps the press that confirmed "Back"
  // from reaching the game as Cross.
  EXPECT_TRUE(app.held_keys.empty());
  redraw_after(17ms);
  EXPECT_EQ(record->pads.size(), 2u);

  // Start confirms "Quit" where the menu opens; the loop then exits.
  key(keycode::kEscape);
  redraw_after(17ms);
  // No cursor key comes first, so this also shows that a prompt opened again starts on "Quit",
  // though "Back" was chosen last time.
  key(keycode::kEnter);
  redraw_after(17ms);
  EXPECT_TRUE(app.quit_requested);
  EXPECT_TRUE(app.control.exit);
}

TEST_F(FrameLoop, ClosingTheWindowAsksFirstAndExitsWhenAskedAgain) {
  app.window_event(app_event::CloseRequested{});
  EXPECT_TRUE(app.quit_prompt.has_value());
  EXPECT_FALSE(app.control.exit);
  app.window_event(app_event::CloseRequested{});
  EXPECT_TRUE(app.control.exit);

  // An app whose console never got a font cannot show the prompt, so a close request must quit
  // directly; otherwise the window could not be closed.
  GameApp fontless;
  fontless.mode = std::make_unique<RecordingMode>(record, 1, "m");
  fontless.window_event(app_event::CloseRequested{});
  EXPECT_FALSE(fontless.quit_prompt.has_value());
  EXPECT_TRUE(fontless.quit_requested);
}

TEST_F(FrameLoop, WindowSetUpResizesAndTheCursorFollowTheRules) {
  ASSERT_TRUE(with_gpu()) << "no headless GPU";
  // A zero width configures the surface with 1.
  EXPECT_EQ(app.gpu->config.width, 1u);
  EXPECT_EQ(app.gpu->config.height, 300u);
  EXPECT_EQ(app.gpu_line, "gpu: fake adapter");
  EXPECT_TRUE(window->cursor);

  const int configures = surfaces->configures;
  // A size of zero must leave the surface as it is.
  app.window_event(app_event::Resized{0, 0});
  EXPECT_EQ(surfaces->configures, configures);
  app.window_event(app_event::Resized{1280, 960});
  EXPECT_EQ(surfaces->configures, configures + 1);
  EXPECT_EQ(app.remembered_size, (std::pair<std::uint32_t, std::uint32_t>{640, 480}));

  app.apply_window_mode(*window, true, false);
  EXPECT_TRUE(window->full);
  EXPECT_FALSE(window->cursor);
  // apply_window_mode was called directly above, so the setting is brought into line by hand. In
  // fullscreen the cursor is hidden except while the console is open.
  app.display.fullscreen = true;
  key(keycode::kF1);
  EXPECT_TRUE(window->cursor);
  key(keycode::kF1);
  EXPECT_FALSE(window->cursor);

  // The open console's overlay reaches the present.
  key(keycode::kF1);
  redraw_after(17ms);
  ASSERT_TRUE(surfaces->overlay.has_value());
  EXPECT_EQ(surfaces->overlay->width, 1280u);
}

// Two losses in a row, since a replacement that itself can't be replaced would pass with one.
// `made` is 1 after set-up, so it must read 2 and then 3.
TEST_F(FrameLoop, ALostDeviceIsReplacedAndTheRendererRebuiltEachTime) {
  ASSERT_TRUE(with_gpu()) << "no headless GPU";
  for (int loss = 1; loss <= 2; ++loss) {
    SCOPED_TRACE(loss);
    // The renderer is looked up afresh in each round because the one from the round before has
    // been replaced.
    app.renderer->device()->inject_loss(gpu::LossReason::Unknown, "gone");
    ASSERT_TRUE(app.renderer->is_lost());
    redraw_after(17ms);
    EXPECT_EQ(surfaces->made, loss + 1);
    EXPECT_FALSE(app.renderer->is_lost());
    EXPECT_FALSE(app.quit_requested);
  }
  // Now the replacement is refused. The loop must drop its GPU state and exit, not try again at
  // each redraw.
  fail_gpu = true;
  app.renderer->device()->inject_loss(gpu::LossReason::Unknown, "gone");
  redraw_after(17ms);
  EXPECT_FALSE(app.gpu.has_value());
  EXPECT_TRUE(app.quit_requested);
  EXPECT_TRUE(app.control.exit);
}

TEST_F(FrameLoop, AFailedFirstSetUpEndsTheLoop) {
  fail_gpu = true;
  EXPECT_FALSE(with_gpu());
  EXPECT_TRUE(app.control.exit);
}

}  // namespace
}  // namespace tovel

namespace tovel {
namespace {

// The game's audio as the frame loop drives it: a driver over the synthetic sound data,
// with no output stream.
struct SoundApp {
  test::AudioFixture fixture = test::audio_fixture();
  std::unique_ptr<AudioSetup> setup() {
    auto banks = SoundBanks::build(fixture.snddata, Volume::from_index(0), fixture.table);
    auto driver = audio::SoundDriver::create(std::move(*banks));
    return std::make_unique<AudioSetup>(AudioSetup{std::move(*driver), std::nullopt});
  }
};

TEST_F(FrameLoop, EachStepEndsWithTheDriversCommitExceptABootsStep) {
  SoundApp sound;
  app.audio = sound.setup();
  // Held by the test so that the lock count can still be read after the boot has dropped the
  // driver.
  const auto shared = app.audio->driver.shared();
  redraw_after(17ms);
  EXPECT_EQ(shared->mutex.acquisitions(), 1u);  // the commit
  mode->boot_at = 2;
  app.boot = [](ModeOptions) -> std::expected<BootedGame, std::string> {
    // The two null members leave the new game without sound, so app.audio must end up empty.
    return BootedGame{nullptr, nullptr, std::make_unique<RecordingMode>(std::make_shared<Record>(), 1, "second"),
                      Volume::from_index(0)};
  };
  redraw_after(17ms);
  EXPECT_EQ(shared->mutex.acquisitions(), 1u);  // no commit: the old driver went with the disc
  EXPECT_FALSE(app.audio);                      // second.iso has no sound
  EXPECT_EQ(app.mode->status_text(), "second");
}

TEST_F(FrameLoop, ThePromptFreezesTheSoundAndPlaysTheMenuSounds) {
  SoundApp sound;
  app.audio = sound.setup();
  audio::SoundState& state = app.audio->driver.shared()->state;
  key(keycode::kEscape);
  redraw_after(17ms);  // the freezing step takes the prompt's sound handle
  EXPECT_EQ(state.freeze, 1u);
  ASSERT_TRUE(state.prompt);
  key(keycode::kDown);
  redraw_after(17ms);
  key(keycode::kDown, false);
  const std::vector<std::uint8_t> row17{0xC0, 0, 0x90, 60, 100};
  EXPECT_EQ(state.prompt_queue, row17);
  // The menu's sounds go to the prompt's own queue; the game's queue stays untouched while the
  // sound is frozen.
  EXPECT_TRUE(state.se_queue.empty());
  key(keycode::kZ);  // Cross confirms "Back": row 18, and the handle goes with the prompt
  redraw_after(17ms);
  EXPECT_FALSE(app.quit_prompt.has_value());
  // Row 17's five bytes are still queued and row 18 has added its own five.
  EXPECT_EQ(state.prompt_queue.size(), 10u);
  EXPECT_EQ(state.freeze, 0u);
}

TEST(QuitMenu, AsksForTheSystemMenusQuitSounds) {
  SaveData save = SaveData::zeroed();
  // The menu takes its confirm and cancel buttons from the save, so the masks must be set before
  // Cross and Circle mean anything to it.
  save.set_u16(SaveData::kConfirmMask, pad::kCross);
  save.set_u16(SaveData::kCancelMask, pad::kCircle);
  struct Case {
    const char* name;
    std::uint32_t repeat, pressed;
    std::vector<ModeRequest> sounds;
  } kCases[] = {
      {"a cursor step", pad::kDown, 0, {request::Se{17}}},
      {"confirm", 0, pad::kCross, {request::Se{18}}},
      {"cancel", 0, pad::kCircle, {request::Se{19}}},
      {"a step and confirm", pad::kUp, pad::kCross, {request::Se{17}, request::Se{18}}},
      {"nothing", 0, pad::kSquare, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new menu for each case, since a confirm or cancel in one would change what the next starts
    // from.
    QuitMenu menu;
    menu.open(QuitMenu::kQuitItem);
    PadFrame pad;
    pad.repeat = c.repeat, pad.pressed = c.pressed;
    std::vector<ModeRequest> sounds;
    menu.update(save, pad, sounds);
    EXPECT_EQ(sounds, c.sounds);
  }
}

// A mode that keeps a journal as the session does: each step collects what it raises and
// feeds its sinks with its own frame counter, which counts on from `first`.
class JournalMode final : public Mode {
 public:
  JournalMode(std::uint32_t first, std::uint32_t emit_at) : frame_(first), emit_at_(emit_at) {}
  gs::GsFrame step(const PadFrame&) override {
    // Counted up before use, so the first step is frame first + 1. With both arguments 0 the event
    // frame is already past and no event is raised.
    ++frame_;
    ++steps;
    // Events are gathered only between the guard's start and its finish, so the emit below must
    // stay between the two.
    events::CollectionGuard guard = events::begin_collection(holder.sinks);
    if (frame_ == emit_at_) events::emit_event(events::GotItem{events::Item{3, 42}, 1, events::ItemSource::Chest});
    events::feed_journal(holder, frame_, events::finish_collection(std::move(guard)), Volume::from_index(0), nullptr);
    return {};
  }
  std::string status_text() const override { return "journal"; }
  std::string console_command(std::string_view) override { return std::string(kNoConsoleCommands); }
  // Points into this mode's own holder, so the result must not outlive the mode.
  events::JournalSinks* journal_sinks() override { return &holder.sinks; }

  events::SinkHolder holder;
  int steps = 0;

 private:
  std::uint32_t frame_, emit_at_;
};

// The data folder's root for one test: set at the start, forgotten at the end, with the
// variables it is otherwise found from cleared while the test runs.
class DataRootFor {
 public:
  explicit DataRootFor(std::optional<std::filesystem::path> root) {
    for (const char* name : {"TOVEL_HOME", "XDG_DATA_HOME", "HOME"}) {
      // The value is copied into saved_ before unsetenv, which may invalidate the pointer getenv
      // returned. Variables that weren't set are not saved and so stay unset afterwards.
      if (const char* v = std::getenv(name)) saved_.emplace_back(name, v);
      unsetenv(name);
    }
    DataDir::clear_root_for_tests();
    // Comes after the clear, so a root left by an earlier test can't show through; with nullopt
    // there is no root at all.
    if (root) DataDir::set_root(*root);
  }
  ~DataRootFor() {
    DataDir::clear_root_for_tests();
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
  }

 private:
  std::vector<std::pair<std::string, std::string>> saved_;
};

// Binary mode keeps the bytes as written, for exact comparison. A file that can't be opened reads
// as an empty string.
std::string file_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Null when the mode has no sinks, when i is past the end, or when that sink is not a Journal, so
// a test can assert on one pointer.
events::Journal* journal_of(Mode& mode, std::size_t i = 0) {
  events::JournalSinks* sinks = mode.journal_sinks();
  if (!sinks || sinks->size() <= i) return nullptr;
  return dynamic_cast<events::Journal*>((*sinks)[i].get());
}

TEST_F(FrameLoop, AModesJournalHoldsOneLinePerEventOfItsFrames) {
  const std::filesystem::path root = test::scratch_dir("journal_root");
  std::string text;
  {
    DataRootFor data(root);
    // Starts at 5002, so the tenth step is frame 5012, the one that raises the event. The high
    // start shows that the journal records the mode's frame and not the app's own counter.
    auto owned = std::make_unique<JournalMode>(5002, 5012);
    JournalMode* journaled = owned.get();
    app.mode = std::move(owned);
    install_journal(app);
    events::Journal* journal = journal_of(*app.mode);
    ASSERT_NE(journal, nullptr);
    EXPECT_EQ(journal->path(), DataDir::recent_jsonl(root));
    // A fixed time, so the line can be compared byte for byte.
    journal->set_clock([] { return std::uint64_t{1718000000}; });

    // Ten frames, one step a redraw; only the last raises an event.
    for (int i = 0; i < 10; ++i) redraw_after(17ms);
    ASSERT_EQ(journaled->steps, 10);
    // Read while the mode and its journal are still alive, so the line must have reached the file
    // already and not wait for a close.
    text = file_text(DataDir::recent_jsonl(root));
  }
  const std::string line =
      R"({"volume":"Sal","at":5012,"time":1718000000,"event":{"kind":"GotItem","item":{"category":3,"id":42},"n":1,"from":"Chest"}})";
  // The whole file is compared: nine frames without an event must have added nothing, not even a
  // blank line.
  EXPECT_EQ(text, line + "\n");

  // Another JSON reader takes every line and writes it back compact, byte for byte.
  TOVEL_NEED_TOOL("python3");
  std::ofstream(root / "compact.py") << "import json, sys\n"
                                        "for line in open(sys.argv[1], encoding='utf-8'):\n"
                                        "    print(json.dumps(json.loads(line), separators=(',', ':')))\n";
  const std::string command =
      fmt::format("python3 '{}' '{}'", (root / "compact.py").string(), DataDir::recent_jsonl(root).string());
  std::FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string echoed;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) echoed.append(buf, n);
  // A line that Python can't parse raises an exception and ends the script with a non-zero status,
  // which shows up here.
  EXPECT_EQ(::pclose(pipe), 0);
  EXPECT_EQ(echoed, text);
}

TEST_F(FrameLoop, OnlyAModeWithSinksGetsAJournalAndOnlyInADataFolder) {
  const std::filesystem::path dir = test::scratch_dir("journal_install");
  // A plain file to use as a root, so that the path exists but nothing can be created under it.
  std::ofstream(dir / "a-file") << "x";
  const struct Case {
    const char* name;
    std::optional<std::filesystem::path> root;
    bool sinks;
    std::size_t installed;
  } cases[] = {
      {"a data folder and a mode with sinks", dir, true, 1},
      {"a data folder not made yet", dir / "not-yet", true, 0},
      {"a data folder that is a file", dir / "a-file", true, 0},
      {"no data folder at all", std::nullopt, true, 0},
      {"a mode without sinks", dir, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Lives for one pass of the loop, so each case's root is cleared before the next is set.
    DataRootFor data(c.root);
    if (c.sinks) app.mode = std::make_unique<JournalMode>(0, 0);
    else app.mode = std::make_unique<RecordingMode>(record, 1, "plain");
    install_journal(app);
    if (c.sinks) {
      EXPECT_EQ(app.mode->journal_sinks()->size(), c.installed);
    }
    // Opening creates nothing.
    EXPECT_FALSE(std::filesystem::exists(dir / "recent.jsonl"));
    EXPECT_FALSE(std::filesystem::exists(dir / "not-yet"));
  }
}

TEST_F(FrameLoop, ADiscSwitchGivesTheNewModeAJournalOfTheNewVolume) {
  const std::filesystem::path root = test::scratch_dir("journal_switch");
  DataRootFor data(root);
  // The request comes in the very first step. The test never calls install_journal itself, so the
  // journal found below must come from the switch.
  mode->boot_at = 1;
  app.boot = [](ModeOptions) -> std::expected<BootedGame, std::string> {
    BootedGame g;
    g.mode = std::make_unique<JournalMode>(0, 0);
    g.volume = Volume::from_index(2);
    return g;
  };
  redraw_after(17ms);
  ASSERT_EQ(app.mode->status_text(), "journal");
  events::Journal* journal = journal_of(*app.mode);
  ASSERT_NE(journal, nullptr);
  EXPECT_EQ(journal->volume(), Volume::from_index(2));
  EXPECT_EQ(journal->path(), DataDir::recent_jsonl(root));
  // Exactly one sink: a second journal on the same file would write each event twice.
  EXPECT_EQ(app.mode->journal_sinks()->size(), 1u);
}

}  // namespace
}  // namespace tovel
