/*
 * Supplies the raw material for the generator: executables from a registered disc or a work
 * folder, and the carried name lists made by a registered callback. The disc paths and the
 * callback are shared by all threads under one mutex, while the made lists are kept per thread and
 * need no lock. forget_thread_caches() clears only the calling thread's copies.
 */
#include "tovel/gen/source.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <unordered_map>

#include <fmt/format.h>

#include "tovel/data/disc_source.h"
#include "tovel/gen/volume.h"

namespace tovel::source {

namespace {

struct DiscTable {
  // Guards both fields below.
  std::mutex mutex;
  std::array<std::optional<std::filesystem::path>, Volume::kCount> paths;
  CarriedListFn make_carried;
};

// Built on first use, so a call made during another file's static initialisation still finds it
// ready.
DiscTable& table() {
  static DiscTable t;
  return t;
}

// Per thread: the carried lists already made, and the volumes whose list is being made.
struct CarriedState {
  std::unordered_map<std::uint8_t, std::string> kept;
  std::vector<std::uint8_t> making;
};
thread_local CarriedState carried_state;

std::vector<void (*)()>& forgetters() {
  static std::vector<void (*)()> all;
  return all;
}
std::mutex forgetters_mutex;

// A disc path that stays inside the developer folder: no root, no "..".
bool stays_inside(const std::filesystem::path& p) {
  if (p.empty() || p.has_root_path()) return false;
  for (const auto& part : p) {
    if (part == "..") return false;
  }
  return true;
}

std::expected<std::vector<std::uint8_t>, std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(fmt::format("{}: {}", path.string(), std::strerror(errno)));
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::unexpected(fmt::format("{}: read failed", path.string()));
  return bytes;
}

}  // namespace

// An empty path unregisters the disc, which sends read_executable back to the work folder.
void set_disc(Volume volume, std::filesystem::path path) {
  auto& t = table();
  std::lock_guard lock(t.mutex);
  if (path.empty()) {
    t.paths[volume.index()].reset();
  } else {
    t.paths[volume.index()] = std::move(path);
  }
}

// Returns a copy, so the caller can use the path after the lock is released.
std::optional<std::filesystem::path> disc_path(Volume volume) {
  auto& t = table();
  std::lock_guard lock(t.mutex);
  return t.paths[volume.index()];
}

std::expected<std::vector<std::uint8_t>, std::string> read_executable(Volume volume, std::string_view path) {
  // A registered disc is final: if it cannot be opened or read, the error is returned and the
  // folder is not tried.
  if (auto disc = disc_path(volume)) {
    auto source = DiscSource::open(*disc);
    if (!source) return std::unexpected(fmt::format("{}: {}", disc->string(), source.error().display()));
    auto bytes = source->read(path);
    if (!bytes) return std::unexpected(fmt::format("{}: {}", disc->string(), bytes.error().display()));
    return std::move(*bytes);
  }
  std::filesystem::path inside(path);
  // "a/b" passes, while "../b" and "/b" are refused before any file is opened.
  if (!stays_inside(inside)) return std::unexpected(fmt::format("{}: not a path inside a disc", path));
  auto folder = volume::repository_root() / "work" / std::string(volume.stem());
  auto bytes = read_file(folder / inside);
  if (!bytes) return std::unexpected(fmt::format("no disc registered for {}, and {}", volume.short_title(), bytes.error()));
  return bytes;
}

bool keep_forgettable(void (*forget)()) {
  std::lock_guard lock(forgetters_mutex);
  forgetters().push_back(forget);
  return true;
}

void forget_thread_caches() {
  std::vector<void (*)()> all;
  {
    std::lock_guard lock(forgetters_mutex);
    // Copied so the clearers run without the lock; one that registered another would otherwise
    // deadlock. The making list is left alone, since a list may be under way further up the stack.
    all = forgetters();
  }
  for (auto forget : all) forget();
  carried_state.kept.clear();
}

void set_carried_list(CarriedListFn make) {
  auto& t = table();
  std::lock_guard lock(t.mutex);
  t.make_carried = std::move(make);
}

bool making_carried_names(Volume volume) {
  const auto& m = carried_state.making;
  return std::find(m.begin(), m.end(), volume.index()) != m.end();
}

// An empty optional means there is no list to be had; an error means the callback failed.
std::expected<std::optional<std::string>, std::string> carried_names(Volume volume) {
  std::uint8_t index = volume.index();
  // Asking again for a volume while its own list is being made gives none, which stops endless
  // recursion.
  if (index == 0 || making_carried_names(volume)) return std::nullopt;
  auto& state = carried_state;
  if (auto it = state.kept.find(index); it != state.kept.end()) return it->second;
  CarriedListFn make;
  {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    // Copied out so that make runs unlocked: it may call disc_path, which takes the same
    // non-recursive mutex.
    make = t.make_carried;
  }
  if (!make) return std::nullopt;
  state.making.push_back(index);
  auto text = make(index);
  // Taken off before the error check, so a failed attempt does not block later ones.
  std::erase(state.making, index);
  if (!text) return std::unexpected(text.error());
  return state.kept.emplace(index, std::move(*text)).first->second;
}

}  // namespace tovel::source
