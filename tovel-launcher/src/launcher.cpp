// The launcher's start, and the four operations that turn discs into a running build
// or game. At most one build and one game run at a time: inside this launcher by its
// own fields, across processes by the lock files.
#include "tovel/launcher/launcher.h"

#include <unistd.h>

#include <fmt/format.h>

#include "tovel/data/datadir.h"
#include "tovel/data/fatal.h"
#include "tovel/data/utf8.h"
#include "tovel/data/volume.h"
#include "tovel/launcher/locks.h"
#include "worker.h"

namespace tovel {

// An index that names no volume gets the selector's title, which is what start_game runs for such
// an index.
std::string volume_title(std::uint8_t volume) {
  if (auto v = Volume::try_index(volume)) return std::string(v->short_title());
  return "the four-part selector";
}

// A volume that needs a rebuild still counts as built, so its existing container can be opened on
// the Database page.
bool state_is_built(const VolumeState& state) {
  return std::holds_alternative<volume_state::NeedsRebuild>(state) ||
         std::holds_alternative<volume_state::Ready>(state);
}

std::string launcher_state_text(const VolumeState& state) {
  if (auto* n = std::get_if<volume_state::NeedsRebuild>(&state))
    return n->other_disc ? "NeedsRebuild(OtherDisc)" : "NeedsRebuild(OtherVersion)";
  return state_debug_text(state);
}

// The order matters: the log opens first so later steps can report to it, the discs load before
// set_page reads their states, and the play lock is looked at before any rebuild is considered.
Launcher::Launcher(LauncherStart start, LauncherEnv env)
    : env_(std::move(env)),
      data_dir_(std::move(start.data)),
      exe_path_(std::move(start.exe)),
      data_dir_problem_(std::move(start.data_dir_problem)),
      database_(env_.database) {
  // redraw() uses the desktop without a test, so it must be set from here on.
  if (!env_.desktop) env_.desktop = system_desktop();
  // With a data folder problem there is no log file, and the cleanup, automatic rebuild and update
  // check below are skipped too.
  if (!data_dir_problem_) {
    if (auto log = create_log_file(DataDir::logs(data_dir_), LogKind::Launcher)) {
      log_path_ = log->path;
      log_file_ = std::move(*log);
    }
  }
  discs_ = DiscList::load(data_dir_);
  for (const std::string& note : discs_.load_notes()) write_log(note);
  settings_ = SettingsEditor::load(DataDir::settings_toml(data_dir_));
  launcher_settings_ = read_launcher_settings(data_dir_);
  // A held play lock means a game that outlived an earlier launcher. Its volume is unknown, so
  // child_volume() has no answer for it.
  if (lock_held(data_dir_, LockKind::Play)) game_ = game_run::Earlier{};

  write_log(fmt::format("tovel-quodle {}, data folder {}", kProgramVersion, data_dir_.string()));
  if (env_.gamepads) pad_.emplace(env_.gamepads);
  write_log(fmt::format("gamepads: {}", pad_ ? "read" : "not available"));
  if (!data_dir_problem_) {
    remove_leftover_part_files(data_dir_);
    for (Volume v : Volume::all()) {
      write_log(fmt::format("{}: {}", v.short_title(), launcher_state_text(discs_.volume_state(v.index()))));
      if (const std::string& why = discs_.slot(v.index()).check.reason; !why.empty()) write_log(fmt::format("  {}", why));
    }
    if (!game_runs())
      auto_rebuild();
    else
      write_log("a game started earlier is running");
  }
  if (launcher_settings_.check_for_updates && !data_dir_problem_) {
    if (env_.updates.latest_release.empty())
      write_log("update check: this build names no repository to ask");
    else
      update_check_ = start_update_check(env_.updates, std::string(kProgramVersion));
  }
  if (env_.graphics) {
    // Making a context can take seconds while a driver wakes the card: never on the
    // window's thread.
    auto promise = std::make_shared<std::promise<std::string>>();
    // The worker shares ownership of the promise, so it can still deliver if the launcher goes
    // first. Unlike one from std::async, this future does not wait in its destructor.
    graphics_lookup_ = promise->get_future();
    if (!start_worker("graphics lookup", [promise, lookup = env_.graphics] { promise->set_value(lookup()); }))
      fatal("failed to spawn thread");
  }
  set_page(start.page);
  focused_ = default_focus();
  // Last, because it may start a build. If the automatic rebuild is already running, the new discs
  // only set build_again_.
  if (!start.add_discs.empty()) add_discs(start.add_discs);
}

// One write() may take just part of the line, so the loop sends what is left. Without a log file
// the line is dropped.
void Launcher::write_log(std::string_view line) {
  if (!log_file_) return;
  std::string text = std::string(line) + "\n";
  std::string_view rest = text;
  while (!rest.empty()) {
    ssize_t n = ::write(log_file_->file.get(), rest.data(), rest.size());
    if (n <= 0) return;  // the log is a help, not a duty
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

void Launcher::set_notice(std::string text, NoticeKind kind, std::string detail) {
  notice_ = Notice{std::move(text), kind, std::move(detail)};
}

void Launcher::redraw() { env_.desktop->redraw(); }

// Leaving or reopening a page drops an unanswered reset question and asks for a scroll to the top,
// even when the page stays the same.
void Launcher::set_page(Page page) {
  current_page_ = page;
  pending_reset_.reset();
  page_scroll_ = 0;
  if (page == Page::Database) open_database_volume();
}

// Keeps the volume already shown if it is still built, else takes the built volume that comes
// first in Volume::all(). With none built, no volume is opened.
void Launcher::open_database_volume() {
  HistoryState& history = database_.history();
  if (!history.journal) history.journal.emplace(DataDir::recent_jsonl(data_dir_));
  std::optional<std::uint8_t> first;
  for (Volume v : Volume::all())
    if (state_is_built(discs_.volume_state(v.index())) && !first) first = v.index();
  const std::uint8_t current = database_.volume();
  if (current != kNoVolume && state_is_built(discs_.volume_state(current)))
    open_volume(current);
  else if (first)
    open_volume(*first);
}

void Launcher::open_volume(std::uint8_t volume) {
  database_.show_volume(volume, DataDir::game(data_dir_) / Volume::from_index(volume).container_name());
}

// Does nothing while this launcher has a build or game running. Empty paths mean a rebuild from
// what is already built, so at least one built volume is then required.
void Launcher::start_build(std::vector<std::filesystem::path> paths, bool automatic) {
  if (build_job_ || game_runs()) return;
  if (paths.empty()) {
    bool any_built = false;
    for (Volume v : Volume::all()) any_built = any_built || state_is_built(discs_.volume_state(v.index()));
    if (!any_built) return;
  }
  // build_job_ knows only this launcher's build; the lock file shows one run by another process.
  if (lock_held(data_dir_, LockKind::Build)) {
    write_log("build not started: another window's build is running");
    set_notice("Another tovel quodle window is building the game. Wait for it to finish, then open this one again.",
               NoticeKind::Info);
    return;
  }
  auto job = BuildJob::start(exe_path_, data_dir_, paths);
  if (!job) {
    // A failed start is kept as the last build's outcome, while a successful one clears the
    // previous outcome below.
    last_build_ = LastBuild{fmt::format("the build could not start: {}", job.error()), {}};
    return;
  }
  write_log(fmt::format("build started, log {}", job->log().string()));
  last_build_.reset();
  build_job_ = std::move(*job);
  build_is_auto_ = automatic;
}

// An index of Volume::kCount or more starts the selector: no volume is passed to the child, and
// the run is recorded as kAllVolumes.
void Launcher::start_game(std::uint8_t volume) {
  if (build_job_ || game_runs()) return;
  std::string title = volume_title(volume);
  std::optional<std::uint8_t> which;
  if (volume < Volume::kCount) which = volume;
  auto child = GameChild::start(exe_path_, data_dir_, which, save_folder(), {});
  if (!child) {
    set_notice(fmt::format("{} could not start: {}", title, child.error()), NoticeKind::Failure);
    return;
  }
  write_log(fmt::format("{} started, log {}", title, child->log.string()));
  notice_.reset();
  game_ = game_run::Child{std::move(*child), which ? volume : kAllVolumes};
}

// Adds every path before deciding on a build, so several discs given together go into one build.
// The messages are joined into a single notice, whose detail collects the reasons.
void Launcher::add_discs(const std::vector<std::filesystem::path>& paths) {
  std::vector<std::string> messages;
  std::string detail;
  bool failed = false;
  for (const auto& path : paths) {
    auto added = discs_.add(path);
    write_log(fmt::format("{}: {}", path.string(), added.message));
    if (!added.reason.empty()) {
      write_log(fmt::format("  {}", added.reason));
      // With one image the reason speaks for itself; with several it names its image.
      std::string why = paths.size() == 1 ? added.reason : fmt::format("{}: {}", path.filename().string(), added.reason);
      detail += (detail.empty() ? "" : "; ") + why;
    }
    messages.push_back(added.message);
    // One image without a volume turns the whole notice into a failure, even if the others were
    // accepted.
    if (added.volume == 255) failed = true;
  }
  for (Volume v : Volume::all()) {
    if (std::holds_alternative<volume_state::WantsSaltwhirl>(discs_.volume_state(v.index()))) {
      messages.push_back(fmt::format("To build {}, add Saltwhirl's disc too: its data is made with Saltwhirl's.",
                                     v.short_title()));
      // One hint is enough, as the same disc is asked for whichever volume waits.
      break;
    }
  }
  if (build_job_ || game_runs()) messages.push_back("It is built once the running build or game ends.");
  // start_build would return without effect during a build or game, so the wish is kept in
  // build_again_ instead.
  if (discs_.any_buildable()) {
    if (build_job_)
      build_again_ = true;
    else if (!game_runs())
      start_build(discs_.build_arguments(), false);
    else
      build_again_ = true;
  }
  if (!messages.empty()) {
    std::string text = messages[0];
    for (std::size_t i = 1; i < messages.size(); ++i) text += " " + messages[i];
    // File names on Unix need not be UTF-8, and the detail may contain them.
    set_notice(std::move(text), failed ? NoticeKind::Failure : NoticeKind::Done, utf8::lossy(detail));
  }
  redraw();
}

// Acts on one of three plans: nothing to do, blocked by discs that have moved, or a rebuild that
// can start. The constructor calls it only when no game runs.
void Launcher::auto_rebuild() {
  RebuildPlan plan = discs_.rebuild_plan();
  if (std::holds_alternative<rebuild_plan::Nothing>(plan)) {
    write_log("auto rebuild: not needed");
  } else if (auto* blocked = std::get_if<rebuild_plan::Blocked>(&plan)) {
    std::string titles;
    for (std::uint8_t v : blocked->volumes) titles += (titles.empty() ? "" : ", ") + volume_title(v);
    write_log(fmt::format("auto rebuild: waiting for {}", titles));
    set_notice(fmt::format("tovel quodle was updated and the game must be made again, but these discs are not "
                           "where they were: {}. Point at them again.",
                           titles),
               NoticeKind::Failure);
  } else {
    auto& rebuild = std::get<rebuild_plan::Rebuild>(plan);
    // The count is logged before the next line moves the discs away.
    write_log(fmt::format("auto rebuild: started from {} disc(s) and the build", rebuild.discs.size()));
    start_build(std::move(rebuild.discs), true);
  }
}

std::optional<std::uint8_t> Launcher::child_volume() const {
  if (auto* c = std::get_if<game_run::Child>(&game_)) return c->volume;
  return std::nullopt;
}

// The skipped version is compared for equality only: after skipping 1.2, an answer of 1.2 is
// hidden and 1.3 is offered.
std::optional<UpdateInfo> Launcher::update_offer() const {
  if (!update_answer_) return std::nullopt;
  if (launcher_settings_.skip_version && *launcher_settings_.skip_version == update_answer_->version)
    return std::nullopt;
  return update_answer_;
}

}  // namespace tovel
