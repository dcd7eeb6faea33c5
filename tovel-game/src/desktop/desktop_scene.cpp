/*
 * Runs the desktop from its event-script set-up to the live screens and hands the save on when it
 * is left. The phase holds one of three states: Setup with a message window and the save, Running
 * with the screens that own the save, or Left. Each frame step() advances the current phase; the
 * scripts act through a short-lived DesktopEventHost that writes into the shared core. The session
 * then collects the queued requests with take_requests(), which also turns the screens' own codes
 * into requests and can start a stream that holds the screens back until it ends.
 */
#include "tovel/game/desktop_scene.h"

#include <fmt/format.h>

#include "desktop_host.h"
#include "desktop_log.h"
#include "tovel/game/announcement_texts.h"
#include "tovel/data/log.h"
#include "tovel/desktop/card.h"
#include "tovel/desktop/desktop_state.h"
#include "tovel/desktop/message_slot.h"
#include "tovel/desktop/name_entry.h"
#include "tovel/event/load.h"
#include "tovel/event/script_utils.h"
#include "tovel/event/vm/state_only.h"
#include "tovel/event/vm/step.h"

namespace tovel {
namespace {

using desktop_detail::kDesktopLog;

// The desktop's fifth application, its data screen.
constexpr std::uint8_t kDataApp = 5;

std::string open_failure(const std::filesystem::path& path, const DataError& error) {
  return fmt::format("{}: {}", path.string(), error.display());
}

}  // namespace

DesktopCore::DesktopCore() = default;
DesktopCore::DesktopCore(DesktopCore&&) noexcept = default;
DesktopCore& DesktopCore::operator=(DesktopCore&&) noexcept = default;
DesktopCore::~DesktopCore() = default;

DesktopCore DesktopCore::make(std::uint32_t game_mode, std::filesystem::path source_path, ArchiveRef archive,
                              bool name_entry_on) {
  DesktopCore core;
  core.source_path = std::move(source_path);
  core.archive = std::move(archive);
  core.game_mode = game_mode;
  // The caller's flag says that name entry is on, the core's that it is off, hence the inversion.
  core.name_entry_off = !name_entry_on;
  core.announcement_texts = story_data_for(core.source_path);
  return core;
}

// Loads and patches the volume's scripts, then lets a new machine carry over the earlier volumes
// against the given save. An error comes back as text, and the caller still holds the save.
std::expected<std::unique_ptr<event::EventVm>, std::string> make_desktop_vm(const DiscSource& source,
                                                                            desktop::SaveContext& save) {
  auto volume = source.volume();
  if (!volume) return std::unexpected(volume.error().display());
  auto scripts = event::load_scripts(source);
  if (!scripts) return std::unexpected(fmt::format("event scripts: {}", event::describe(scripts.error())));
  // A copy, because the mail patch edits the events and the loaded set should stay as it was.
  std::vector<event::ScriptEvent> events = **scripts;
  event::patch_desktop_mail(events, volume->index());
  // The machine's own texts: the earlier volumes' gate instructions look their story
  // areas up while it starts.
  auto texts = AnnouncementTexts::load(source);
  if (!texts) return std::unexpected(texts.error());
  auto vm = std::make_unique<event::EventVm>(std::make_shared<const event::ScriptSet>(events, volume->index()));
  // The host needs a core to write to, but no scene exists yet. This one dies with the function,
  // so requests queued during the carry are dropped.
  DesktopCore scratch;
  scratch.announcement_texts = std::move(*texts);
  DesktopEventHost host(nullptr, save, scratch);
  vm->carry_earlier_volumes(static_cast<std::uint8_t>(volume->index() + 1), host);
  return vm;
}

DesktopScene::DesktopScene() : phase_(Left{}) {}
DesktopScene::~DesktopScene() = default;

DesktopScene::Made DesktopScene::make_mode(std::filesystem::path source_path, ArchiveRef archive,
                                           desktop::SaveContext save, bool events,
                                           std::optional<std::filesystem::path> card_folder, bool name_entry) {
  auto source = open_disc_source(source_path);
  if (!source) return std::unexpected(Failure{open_failure(source_path, source.error()), std::move(save)});
  auto vm = make_desktop_vm(*source, save);
  if (!vm) return std::unexpected(Failure{vm.error(), std::move(save)});
  // The machine is built even when no events are wanted, so script errors and the carry over
  // earlier volumes apply either way; it is merely not kept.
  std::unique_ptr<event::EventVm> kept = events ? std::move(*vm) : nullptr;
  return make(std::move(source_path), std::move(archive), std::move(save), std::move(kept), std::move(card_folder),
              name_entry);
}

// With an event machine the scene starts in Setup at pass 0, without one it goes straight to
// Running. The save is taken by value, and each failure hands it back in the Failure.
DesktopScene::Made DesktopScene::make(std::filesystem::path source_path, ArchiveRef archive,
                                      desktop::SaveContext save, std::unique_ptr<event::EventVm> events,
                                      std::optional<std::filesystem::path> card_folder, bool name_entry,
                                      DesktopStreamStart stream_start) {
  std::unique_ptr<DesktopScene> scene(new DesktopScene());
  // Path and archive go in as copies, since the path is moved into the scene just below.
  scene->core_ = DesktopCore::make(2, source_path, archive, name_entry);
  scene->core_.stream_start = std::move(stream_start);
  scene->source_path_ = std::move(source_path);
  scene->card_folder_ = std::move(card_folder);
  scene->events_ = std::move(events);
  if (scene->events_) {
    DesktopEventHost host(nullptr, save, scene->core_);
    // The window is not loaded yet, so the restart runs with a null one. The phase word is zeroed
    // afterwards because pass 0 ends when the scripts move it to 1 or below zero.
    scene->events_->restart(host);
    scene->events_->state.phase = 0;
    auto source = open_disc_source(scene->source_path_);
    if (!source) return std::unexpected(Failure{open_failure(scene->source_path_, source.error()), std::move(save)});
    if (!scene->core_.archive) return std::unexpected(Failure{"setup: the volume has no file source", std::move(save)});
    auto window = desktop::MessageSlot::load(*source, *scene->core_.archive, save);
    if (!window) return std::unexpected(Failure{fmt::format("setup: {}", window.error().display()), std::move(save)});
    scene->phase_ = Setup{0, 0, std::make_unique<desktop::SaveContext>(std::move(save)),
                          std::make_unique<desktop::MessageSlot>(std::move(*window))};
  } else {
    // Without set-up passes nothing else would silence the previous mode; setup_step() queues the
    // same request when pass 0 ends.
    scene->core_.requests.emplace_back(request::AllSoundOff{});
    auto screens = scene->start_screens(std::move(save));
    if (!screens) return std::unexpected(std::move(screens.error()));
    scene->phase_ = Running{std::move(*screens)};
  }
  drain_trace_lines(scene->core_, kDesktopLog);
  return scene;
}

// Builds the screens around the save and gives them what the session set earlier. The save moves
// into the screens on success and into the Failure otherwise. The phase is left to the caller.
std::expected<std::unique_ptr<desktop::DesktopState>, DesktopScene::Failure> DesktopScene::start_screens(
    desktop::SaveContext save) {
  auto source = open_disc_source(source_path_);
  if (!source) return std::unexpected(Failure{open_failure(source_path_, source.error()), std::move(save)});
  if (!core_.archive) return std::unexpected(Failure{"desktop: the volume has no file source", std::move(save)});
  auto built = desktop::DesktopState::make(*source, core_.archive, std::move(save));
  if (!built) {
    return std::unexpected(
        Failure{fmt::format("desktop: {}", built.error().error.display()), std::move(built.error().ctx)});
  }
  std::unique_ptr<desktop::DesktopState> screens = std::move(*built);
  // The words may have arrived during set-up, when there were no screens to take them.
  if (start_words_) screens->apply_start_words(start_words_->first, start_words_->second);
  if (card_folder_) {
    auto volume = source->volume();
    // The screens own the save by now, so the failure takes a copy of their context before they
    // are destroyed.
    if (!volume) return std::unexpected(Failure{volume.error().display(), screens->ctx});
    // Only the first of the two card slots gets a folder; the second stays empty.
    screens->set_card_access(std::make_unique<desktop::FolderCard>(
        std::array<std::optional<std::filesystem::path>, 2>{*card_folder_, std::nullopt}, volume->index()));
  }
  return screens;
}

// Kept for screens that are built later, and applied at once when they already run.
void DesktopScene::set_start_words(std::uint32_t a, std::uint32_t b) {
  start_words_ = std::pair{a, b};
  if (auto* run = std::get_if<Running>(&phase_)) run->screens->apply_start_words(a, b);
}

// Runs one frame of the current phase. A set-up that finishes here changes the phase, but the new
// screens get their first update on the next call. In Left the picture is empty.
gs::GsFrame DesktopScene::step(const PadFrame& pad) {
  ++frame_count_;
  core_.pad = pad;
  gs::GsFrame picture;
  if (auto* run = std::get_if<Running>(&phase_)) {
    picture = running_step(*run, pad);
  } else if (auto* setup = std::get_if<Setup>(&phase_)) {
    picture = setup_step(*setup, pad);
  }
  drain_trace_lines(core_, kDesktopLog);
  return picture;
}

gs::GsFrame DesktopScene::running_step(Running& run, const PadFrame& pad) {
  desktop::DesktopState& screens = *run.screens;
  if (session_frame_) {
    screens.frame_counter = static_cast<std::int32_t>(*session_frame_);
    screens.no_count = 1;
  }
  // Comes before the early returns below, so the count after the staff roll goes on while a stream
  // holds the picture.
  watch_staff_roll(screens);
  // While the stream yields frames, neither scripts nor screens run. On the step it ends, its
  // sequence port is started again, its word is read into the context before the stream is
  // destroyed, and the desktop carries on in the same frame.
  if (scene_stream_) {
    if (auto shown = scene_stream_->step(pad, core_.requests)) return std::move(*shown);
    core_.requests.emplace_back(request::SqPlay{scene_stream_port_});
    screens.ctx.words[1] = scene_stream_->stream_word();
    scene_stream_.reset();
  }
  if (events_) {
    // The element the player picked is what the scripts' pick conditions read.
    events_->state.operate_now = screens.ctx.trigger_id();
    DesktopEventHost host(screens, core_);
    events_->step(host);
    // The scripts may have changed the pick, so it goes back to the screens before they update.
    screens.ctx.set_trigger_id(events_->state.operate_now);
  }
  // An event stream's picture replaces the screens' update for this frame, although the scripts
  // have already run.
  if (core_.stream_frame) {
    gs::GsFrame waiting = std::move(*core_.stream_frame);
    core_.stream_frame.reset();
    return waiting;
  }
  return screens.update(pad);
}

void DesktopScene::watch_staff_roll(desktop::DesktopState& screens) {
  // The scripts blocked the pause for the staff roll; thirty frames after it has gone the
  // pause is allowed again and the desktop returns to its 30 Hz.
  constexpr std::uint32_t kReleaseFrames = 30;
  const bool rolling = screens.staff_roll.has_value();
  if (rolling || staff_roll_seen_) {
    // A roll in progress cancels the count. The first frame without one sets it to 30 and returns,
    // so the countdown starts a frame later and reaches zero on the thirtieth.
    core_.staff_roll_release = rolling ? std::nullopt : std::optional(kReleaseFrames);
    staff_roll_seen_ = rolling;
    return;
  }
  if (!core_.staff_roll_release || --*core_.staff_roll_release != 0) return;
  core_.staff_roll_release.reset();
  // Here 0 asks for the pause to be allowed, while 2 would mean no change; pause_block() reports
  // it once.
  core_.pause_block = 0;
  core_.frame_rate_override = 2;
  // Both divisors are set because frame_divisor() reads the override while an event stream plays
  // and the screens' own value otherwise.
  screens.frame_divisor = 2;
}

// Runs one frame of the script passes before the desktop. Pass 0 leads to pass 2, and pass 2 to
// the screens, unless a mode change was requested on the way.
gs::GsFrame DesktopScene::setup_step(Setup& setup, const PadFrame&) {
  // After a mode change request the scripts must not run on, so further frames are empty until the
  // session leaves the scene.
  if (!events_ || leaving_) return {};
  // Drawn before the scripts step, so the picture shows the window as the previous frame left it.
  // A stream frame replaces it, and a name entry frame replaces both.
  gs::GsFrame picture = desktop::message_frame(*setup.window);
  {
    DesktopEventHost host(setup.window.get(), *setup.save, core_);
    events_->step(host);
  }
  if (core_.stream_frame) {
    picture = std::move(*core_.stream_frame);
    core_.stream_frame.reset();
  }
  if (core_.name_entry_frame) {
    // A frame left by a name entry that ended during this step is dropped rather than shown.
    if (core_.name_entry) picture = std::move(*core_.name_entry_frame);
    core_.name_entry_frame.reset();
  }
  std::vector<desktop::MenuCode> codes = std::move(setup.window->codes);
  setup.window->codes.clear();
  for (const desktop::MenuCode& code : codes) {
    // Code 255 ends the list; entries after it are discarded.
    if (code.code == 255) break;
    if (code.code == desktop::kCodeSound) core_.requests.emplace_back(request::Se{std::int32_t(code.a)});
    if (code.code == desktop::kCodeConfirm) core_.requests.emplace_back(request::VoiceStop{});
  }
  ++setup.frames;

  const std::int32_t word = events_->state.phase;
  // Pass 0 ends at phase word 1 and pass 2 at 3, or either at a negative word. With pass 2 and
  // word 2, for example, the set-up goes on.
  const bool over = setup.pass == 0 ? (word == 1 || word < 0) : setup.pass == 2 ? (word == 3 || word < 0) : true;
  if (!over) return picture;
  kDesktopLog.debug("events: the pass at phase {} took {} frames", setup.pass, setup.frames);
  const bool mode_asked = std::any_of(core_.requests.begin(), core_.requests.end(), [](const ModeRequest& r) {
    return std::holds_alternative<request::ChangeMode>(r);
  });
  // The phase stays Setup here, so leave() can still take the save from it.
  if (mode_asked) {
    leaving_ = true;
    return picture;
  }
  if (setup.pass == 0) {
    core_.requests.emplace_back(request::AllSoundOff{});
    // The phase word 2 starts the second pass, which ends when the scripts set 3.
    events_->state.phase = 2;
    setup.pass = 2;
    setup.frames = 0;
    return picture;
  }
  // A word above 3 is what desktop_ready() waits for, so it is set before the screens start.
  events_->state.phase = 4;
  core_.frame_rate_override = 1;
  // Moved out first, because assigning the phase destroys the Setup that owns the save.
  desktop::SaveContext save = std::move(*setup.save);
  phase_ = Left{};  // `setup` is gone from here on
  auto screens = start_screens(std::move(save));
  if (!screens) {
    kDesktopLog.warn("{}", screens.error().error);
    // The save is parked in Left so that leave() can still return it after the failed start.
    if (screens.error().save)
      phase_ = Left{std::make_unique<desktop::SaveContext>(std::move(*screens.error().save))};
    return {};
  }
  phase_ = Running{std::move(*screens)};
  return picture;
}

// Empties both queues, with the scripts' and scene's requests first and the screens' codes after
// them in their own order. Only a running desktop has codes to add.
std::vector<ModeRequest> DesktopScene::take_requests() {
  std::vector<ModeRequest> out = std::move(core_.requests);
  core_.requests.clear();
  auto* run = std::get_if<Running>(&phase_);
  if (!run) return out;
  std::vector<desktop::MenuCode> codes = std::move(run->screens->codes);
  run->screens->codes.clear();
  for (const desktop::MenuCode& code : codes) {
    // A code above 13 ends the list, and the entries behind it are dropped.
    if (code.code > 13) break;
    if (code.code != 6) {
      if (auto r = desktop_request_to_mode(code)) out.push_back(std::move(*r));
      continue;
    }
    // The stream works from a copy, so the screens' context stays untouched until its word is
    // written back at the end.
    const desktop::SaveContext copy = run->screens->ctx;
    const auto n = static_cast<std::int32_t>(code.a);
    // A negative number is refused here without calling the starter; a failed start only logs, and
    // the remaining codes are still handled.
    std::expected<DesktopStreamBox, std::string> started =
        n < 0 ? std::unexpected(fmt::format("stream {}", n))
              : core_.stream_start(source_path_, core_.archive, copy, core_.game_mode, n, out);
    if (!started) {
      kDesktopLog.warn("{}", started.error());
      continue;
    }
    // The port is remembered so that the sequence stopped here is the one running_step() starts
    // again. A b of 7 or 27 selects port 1, other values port 0.
    const std::int32_t port = code.b == 7 || code.b == 27 ? 1 : 0;
    out.emplace_back(request::SqStop{port});
    scene_stream_ = std::move(*started);
    scene_stream_port_ = port;
  }
  return out;
}

// A scene stream fixes the divisor at 2. Otherwise the override counts only with an event stream,
// and the screens' own value is raised to at least 1.
std::uint32_t DesktopScene::frame_divisor() const {
  if (const auto* run = std::get_if<Running>(&phase_)) {
    if (scene_stream_) return 2;
    if (core_.frame_rate_override && core_.event_stream) return *core_.frame_rate_override;
    return static_cast<std::uint32_t>(std::max(run->screens->frame_divisor, 1));
  }
  return core_.frame_rate_override.value_or(1);
}

// Picks the archive of the stream that is playing, the scene's before the scripts', and null when
// there is none.
ArchiveRef DesktopScene::file_source() const {
  if (scene_stream_) return scene_stream_->archive();
  if (core_.event_stream) return core_.event_stream->archive();
  return nullptr;
}

std::string DesktopScene::status_text() const {
  const std::string events = events_ ? fmt::format(" - events phase {}", events_->state.phase) : std::string();
  const DesktopStream* playing = scene_stream_ ? scene_stream_.get() : core_.event_stream.get();
  const std::string stream =
      playing ? fmt::format(" - stream {} frame {}", playing->number(), playing->frame()) : std::string();
  if (const auto* run = std::get_if<Running>(&phase_)) {
    // The data screen's own state and its save machine's step say how far a save has got.
    const desktop::DesktopState& d = *run->screens;
    const std::string data = d.state == desktop::DesktopState::kAppOpen && d.app == kDataApp
                                 ? fmt::format(" - data {} step {:x} slot {}", d.data.state, d.data.sys.step,
                                               d.data.slot_cursor)
                                 : std::string();
    return fmt::format("desktop - frame {} - icon {}{}{}{}{}", frame_count_, d.shell.cursor, data, events, stream,
                       d.staff_roll ? " - staff roll" : "");
  }
  return fmt::format("desktop setup - frame {}{}{}", frame_count_, events, stream);
}

// Reading consumes the request: a stored 0 gives false once, then the value is 2 and the next call
// gives nothing. A flag raised by the running screens wins over the core's value.
std::optional<bool> DesktopScene::pause_block() {
  std::uint8_t value = core_.pause_block;
  core_.pause_block = 2;
  if (auto* run = std::get_if<Running>(&phase_); run && run->screens->pause_flag) {
    run->screens->pause_flag = 0;
    value = static_cast<std::uint8_t>(run->screens->pause_value);
  }
  if (value == 2) return std::nullopt;
  return value != 0;
}

// The pointer is borrowed from the current phase, so it must not be kept across a step that may
// change the phase; in Left it is null.
SaveData* DesktopScene::save_image() {
  if (auto* run = std::get_if<Running>(&phase_)) return run->screens->ctx.save.get();
  if (auto* setup = std::get_if<Setup>(&phase_)) return setup->save->save.get();
  return nullptr;
}

bool DesktopScene::desktop_ready() const {
  return std::holds_alternative<Running>(phase_) && (!events_ || events_->state.phase > 3);
}

// Hands over the save and the event machine from whichever phase the scene is in, including a save
// parked by a failed start. A default save is returned when there is none. The scene ends in Left
// without a machine, so a second call would yield only defaults.
std::pair<desktop::SaveContext, std::unique_ptr<event::EventVm>> DesktopScene::leave() {
  std::unique_ptr<event::EventVm> events = std::move(events_);
  if (events) events->state.phase = -1;
  desktop::SaveContext save = desktop::SaveContext::make_default();
  if (auto* setup = std::get_if<Setup>(&phase_)) {
    save = std::move(*setup->save);
  } else if (auto* run = std::get_if<Running>(&phase_)) {
    save = run->screens->ctx;
  } else if (auto* left = std::get_if<Left>(&phase_); left && left->save) {
    save = std::move(*left->save);
  }
  phase_ = Left{};
  return {std::move(save), std::move(events)};
}

}  // namespace tovel
