#include "tovel/launcher/entry.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <fstream>
#include <thread>
#include <system_error>

#include <fmt/format.h>

#include "tovel/data/utf8.h"
#include "tovel/data/volume.h"
#include "tovel/game/run.h"
#include "tovel/launcher/build_job.h"
#include "tovel/launcher/build_job_role.h"
#include "tovel/launcher/disc_list.h"
#include "tovel/launcher/game_child.h"
#include "tovel/launcher/launcher_settings.h"
#include "tovel/launcher/known_discs_hook.h"
#include "tovel/launcher/launcher.h"
#include "tovel/launcher/launcher_window.h"
#include "tovel/launcher/locks.h"

namespace tovel {

namespace {

void say(std::string_view message) { fmt::print(stderr, "tovel-quodle: {}\n", message); }

// Holds the role's lock when it can be had; the work runs either way.
std::optional<UniqueFd> hold_lock(const std::filesystem::path& data, LockKind kind) {
  auto file = take_lock(data, kind);
  if (file && !try_lock(*file)) file.reset();
  return file;
}

// In a tree built with its tests, TOVEL_TEST_START_GATE names a descriptor a build job
// reads to its end before it asks for the lock, so a test can let two jobs go at once.
void wait_at_start_gate_for_tests() {
#ifdef TOVEL_TEST_HOOKS
  const char* gate = std::getenv("TOVEL_TEST_START_GATE");
  if (gate == nullptr || *gate == '\0') return;
  const int fd = std::atoi(gate);
  char c;
  while (true) {
    const ssize_t n = ::read(fd, &c, 1);
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
  ::close(fd);
#endif
}

// The build job's lock, taken by the job itself before it looks at the folder: a probe
// by whoever started it cannot keep a second job out, since both may probe before either
// takes it. A job that cannot have it says why on its wire and touches nothing.
std::expected<UniqueFd, std::string> take_build_lock(const std::filesystem::path& data) {
  auto file = take_lock(data, LockKind::Build);
  if (!file) return std::unexpected(fmt::format("cannot write {}: the build lock cannot be made there", data.string()));
  if (!try_lock(*file)) return std::unexpected(std::string(kBuildRunningText));
  return std::move(*file);
}

// The line under a verdict that says why, when the check knows.
void print_reason(std::string_view reason) {
  if (!reason.empty()) fmt::print("  {}\n", utf8::lossy(reason));
}

// The last error the game logged, which says why it ended; empty when it logged none.
// A game stopped by a broken invariant or damaged data said why in the program's own
// line, "tovel-quodle: MESSAGE", just before it ended.
std::string last_logged_error(const std::filesystem::path& log) {
  std::ifstream in(log, std::ios::binary);
  std::string line, last;
  constexpr std::string_view kOwn = "tovel-quodle: ";
  while (std::getline(in, line)) {
    if (line.starts_with(kOwn)) {
      last = line.substr(kOwn.size());
      continue;
    }
    // "TIME ERROR TARGET: MESSAGE"
    const auto level = line.find(" ERROR ");
    if (level == std::string::npos || line.find(' ') != level) continue;
    const auto colon = line.find(": ", level);
    if (colon != std::string::npos) last = line.substr(colon + 2);
  }
  return utf8::lossy(last);
}

// "done", "cancelled; ...", "failed: ...".
std::string outcome_words(const BuildOutcome& outcome) {
  switch (outcome.kind) {
    case BuildOutcome::Kind::Done: return "done";
    case BuildOutcome::Kind::Cancelled: return "cancelled; the build before it is as it was";
    case BuildOutcome::Kind::Failed: break;
  }
  return fmt::format("failed: {}", utf8::lossy(outcome.message));
}

// The build child started and watched from the terminal, its progress printed every
// five seconds. The remembered discs it cannot use are named first, with why.
int run_terminal_build(const DiscList& discs, const ProgramPlace& place) {
  bool any_built = false;
  for (Volume v : Volume::all()) {
    const DiscSlot& slot = discs.slot(v.index());
    any_built = any_built || state_is_built(discs.volume_state(v.index()));
    if (!slot.path || slot.check.kind == SlotCheck::Kind::Good) continue;
    const std::string path = utf8::lossy(slot.path->string());
    if (slot.check.kind == SlotCheck::Kind::Missing) {
      fmt::print("{}: the image is missing ({})\n", v.short_title(), path);
    } else {
      fmt::print("{}: {}: {}\n", v.short_title(), path, slot.check.message);
      print_reason(slot.check.reason);
    }
  }
  auto plan = discs.rebuild_plan();
  auto* rebuild = std::get_if<rebuild_plan::Rebuild>(&plan);
  const std::vector<std::filesystem::path> images = rebuild ? rebuild->discs : discs.build_arguments();
  std::fflush(stdout);
  // A build with no disc only remakes what the build folder holds; with nothing there
  // either, no child is worth starting.
  if (images.empty() && !any_built) {
    say("nothing to build: no usable disc is remembered (`tovel-quodle --add-disc IMAGE` adds one)");
    return 1;
  }
  auto job = BuildJob::start(place.program, place.data, images);
  if (!job) {
    say(fmt::format("the build could not start: {}", job.error()));
    return 1;
  }
  fmt::print("build log: {}\n", job->log().string());
  std::fflush(stdout);
  const auto volumes = Volume::all();
  // The end is noticed at once; the progress is printed every five seconds.
  auto next_progress = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (true) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (auto outcome = job->finished()) {
      // A job another build kept out is refused as the probe above refuses.
      if (outcome->kind == BuildOutcome::Kind::Failed && outcome->message == kBuildRunningText) {
        say(kBuildRunningText);
        return 1;
      }
      fmt::print("build: {}\n", outcome_words(*outcome));
      std::fflush(stdout);
      return outcome->kind == BuildOutcome::Kind::Done ? 0 : 1;
    }
    if (std::chrono::steady_clock::now() < next_progress) continue;
    next_progress += std::chrono::seconds(5);
    std::string line;
    for (const std::string& part : progress_lines({volumes.begin(), volumes.end()}, job->snapshot()))
      line += (line.empty() ? "" : "; ") + part;
    fmt::print("{}\n", line);
    std::fflush(stdout);
  }
}

int run_terminal(const role::Terminal& t, const ProgramPlace& place) {
  if (auto err = write_check(place.data)) {
    say(fmt::format("cannot write {} ({}); move the program somewhere you can write", place.data.string(), *err));
    return 1;
  }
  if (t.build || t.start) {
    if (lock_held(place.data, LockKind::Play)) {
      say("a game is running; close it first");
      return 1;
    }
    if (t.build && lock_held(place.data, LockKind::Build)) {
      say(kBuildRunningText);
      return 1;
    }
  }
  DiscList discs = DiscList::load(place.data);
  for (const std::string& note : discs.load_notes()) say(note);
  // A refused image fails the run, so a script tells it from an added one; nothing is
  // built or started after it.
  bool refused = false;
  for (const std::string& image : t.add) {
    auto added = discs.add(image);
    fmt::print("{}: {}\n", utf8::lossy(image), added.message);
    print_reason(added.reason);
    refused = refused || added.volume == 255;
  }
  bool damaged = false;
  if (t.status) {
    if (t.verify) discs.verify_built();
    for (Volume v : Volume::all()) {
      // The demonstration is no disc of the series, and the line says so.
      const DiscSlot& slot = discs.slot(v.index());
      const bool demo = slot.path && slot.check.kind == SlotCheck::Kind::Good && is_demonstration(slot.check.record.hash);
      fmt::print("{}{}: {}\n", v.short_title(), demo ? fmt::format(" ({})", kDemonstrationName) : std::string(),
                 state_words(discs.volume_state(v.index()), slot));
      print_reason(slot.check.reason);
    }
    if (const auto& damage = discs.damage()) {
      fmt::print("{}\n", build_check::damage_text(DataDir::game(place.data), *damage));
      damaged = true;
    } else if (t.verify && discs.built_count() > 0) {
      fmt::print("every chunk of the build reads back as it was written\n");
    }
    fmt::print("auto rebuild: {}\n", plan_words(discs.rebuild_plan()));
  }
  std::fflush(stdout);
  if (refused) return 1;
  if (t.build) {
    if (int code = run_terminal_build(discs, place); code != 0) return code;
    damaged = false;  // remade
  }
  if (!t.start) return damaged ? 1 : 0;

  // The card folder is the one the launcher's save folder setting names.
  Volume volume = Volume::from_index(t.start->volume);
  auto card = effective_save_folder(read_launcher_settings(place.data), place.data);
  auto game = start_game(place.program, place.data, t.start->volume, card, t.start->game_args);
  if (!game) {
    say(fmt::format("{} could not start: {}", volume.short_title(), game.error()));
    return 1;
  }
  fmt::print("game log: {}\n", game->log.string());
  std::fflush(stdout);
  auto status = game->child.wait();
  if (!status) {
    say(status.error());
    return 1;
  }
  if (*status == 0) return 0;
  fmt::print("{} closed: {}\n", volume.short_title(), exit_status_text(*status));
  print_reason(last_logged_error(game->log));
  return 1;
}

// Whether the environment names a display the window could open on. Without one the
// window would wait unseen; a video driver asked for by name (a headless one) decides
// for itself.
bool display_named() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

std::optional<std::filesystem::path> own_executable() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || p.empty()) return std::nullopt;
  return p;
}

}  // namespace

int run_role(const Role& role, const ProgramPlace& place) {
  if (std::holds_alternative<role::Usage>(role)) {
    fmt::print("{}", usage_text());
    return 0;
  }
  if (auto* play = std::get_if<role::Play>(&role)) {
    auto lock = hold_lock(place.data, LockKind::Play);
    return run_game(play->args);
  }
  if (auto* job = std::get_if<role::BuildJob>(&role)) {
    wait_at_start_gate_for_tests();
    auto lock = take_build_lock(place.data);
    if (!lock) {
      fmt::print("failed {}\n", escape_line(lock.error()));
      std::fflush(stdout);
      return 1;
    }
    std::vector<std::filesystem::path> images(job->images.begin(), job->images.end());
    return run_build_job(job->folder, images) ? 1 : 0;
  }
  if (auto* window = std::get_if<role::Window>(&role)) {
    if (!display_named()) {
      say("no display: the launcher needs one; see --help for the terminal commands");
      return 2;
    }
    LauncherStart start{place.data, place.program, write_check(place.data), {}, window->page};
    for (const auto& path : window->add) start.add_discs.emplace_back(path);
    return run_launcher(std::move(start));
  }
  return run_terminal(std::get<role::Terminal>(role), place);
}

int program_main(const std::vector<std::string>& args) {
  auto role = parse_role(args);
  if (!role) {
    say(role.error());
    return 2;
  }
  auto exe = own_executable();
  auto place = exe ? DataDir::beside_program(*exe) : std::nullopt;
  if (!place) {
    say("cannot tell where the program is");
    return 1;
  }
  DataDir::set_root(place->data);
  install_known_discs_hook();
  install_test_finders_hook();
  return run_role(*role, *place);
}

}  // namespace tovel
