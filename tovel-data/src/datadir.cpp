/*
 * Decides where the program keeps its data. root() takes a folder fixed by set_root first and
 * falls back on the environment otherwise, while the small functions after it only join a name
 * onto the root handed to them. The fixed root is state the whole process shares behind a mutex,
 * so it has to be set before the first caller asks, or that caller gets the environment's answer.
 */
#include "tovel/data/datadir.h"

#include <cstdlib>
#include <mutex>

namespace tovel {

namespace {

using Path = std::filesystem::path;

constexpr const char* kProgramName = "tovel-quodle";
constexpr const char* kBesideProgram = "tovel-quodle-data";

// An environment variable that is set to something; an empty value counts as unset, as
// the desktop's own conventions have it for XDG_DATA_HOME.
std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string(v);
}

// Whether `inner` lies in `outer`, compared component by component so that
// /tmp/.mount_ab does not count as inside /tmp/.mount_a.
bool lies_under(const Path& inner, const Path& outer) {
  auto o = outer.lexically_normal();
  auto i = inner.lexically_normal();
  auto oi = o.begin(), ii = i.begin();
  for (; oi != o.end(); ++oi, ++ii) {
    if (oi->empty()) continue;  // a trailing separator ends in an empty component
    if (ii == i.end() || *oi != *ii) return false;
  }
  return true;
}

struct RootState {
  std::mutex mutex;
  std::optional<Path> root;
};

// A static local is built on first use and only once, even when threads race, so the order in
// which globals are built does not matter.
RootState& root_state() {
  static RootState state;
  return state;
}

}  // namespace

// An AppImage runs from a mount that goes away with it, so the data is placed beside the image
// file instead. Both variables can be inherited from another AppImage that started this program,
// hence the test that the executable lies in APPDIR. A bare file name has no parent and gives
// nothing.
std::optional<ProgramPlace> DataDir::beside_program(const Path& executable) {
  Path program = executable;
  auto appimage = env_text("APPIMAGE");
  auto appdir = env_text("APPDIR");
  if (appimage && appdir && lies_under(executable, *appdir)) program = *appimage;
  Path parent = program.parent_path();
  if (parent.empty()) return std::nullopt;
  return ProgramPlace{program, parent / kBesideProgram};
}

// The first folder given stays: a later call returns false and changes nothing.
bool DataDir::set_root(const Path& folder) {
  auto& s = root_state();
  std::lock_guard lock(s.mutex);
  if (s.root) return false;
  s.root = folder;
  return true;
}

void DataDir::clear_root_for_tests() {
  auto& s = root_state();
  std::lock_guard lock(s.mutex);
  s.root.reset();
}

std::optional<DataDir::Path> DataDir::root() {
  {
    auto& s = root_state();
    std::lock_guard lock(s.mutex);
    if (s.root) return s.root;
  }
  // TOVEL_HOME is the root itself, while the two fallbacks get the program's name appended: with
  // HOME=/home/u the root is /home/u/.local/share/tovel-quodle.
  if (auto home = env_text("TOVEL_HOME")) return Path(*home);
  if (auto xdg = env_text("XDG_DATA_HOME")) return Path(*xdg) / kProgramName;
  if (auto home = env_text("HOME")) return Path(*home) / ".local" / "share" / kProgramName;
  return std::nullopt;
}

// These only build paths; none of them looks at the disk or creates anything.
DataDir::Path DataDir::settings_toml(const Path& root) { return root / "settings.toml"; }
DataDir::Path DataDir::launcher_toml(const Path& root) { return root / "launcher.toml"; }
DataDir::Path DataDir::console_history(const Path& root) { return root / "console_history.txt"; }
DataDir::Path DataDir::discs_txt(const Path& root) { return root / "discs.txt"; }
DataDir::Path DataDir::recent_jsonl(const Path& root) { return root / "recent.jsonl"; }
DataDir::Path DataDir::building_lock(const Path& root) { return root / "building.lock"; }
DataDir::Path DataDir::playing_lock(const Path& root) { return root / "playing.lock"; }
DataDir::Path DataDir::memcard_slot1(const Path& root) { return root / "memcard" / "slot1"; }
DataDir::Path DataDir::logs(const Path& root) { return root / "logs"; }
DataDir::Path DataDir::padlogs(const Path& root) { return root / "padlogs"; }
DataDir::Path DataDir::game(const Path& root) { return root / "game"; }

std::optional<DataDir::Path> DataDir::game_dir() {
  auto r = root();
  if (!r) return std::nullopt;
  return game(*r);
}

}  // namespace tovel
