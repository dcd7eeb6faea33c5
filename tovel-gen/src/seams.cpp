/*
 * Keeps a process-wide table of named functions that answer, per volume, with a list of 32-bit
 * words. `install` fills or clears an entry, and `find` looks one up and runs it. `find_or_say`
 * does the same with a friendlier message. `install_canned` parses a text of ready answers and
 * installs a finder for each name, so it must run before the readers ask. The mutex guards the
 * table alone, not the finders' own work.
 */
#include "tovel/gen/seams.h"

#include <charconv>
#include <map>
#include <mutex>
#include <optional>

#include <fmt/format.h>

#include "tovel/data/volume.h"
#include "tovel/data/word_lines.h"

namespace tovel::seam {

namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, Finder, std::less<>> finders;
};

// The static is made on first use, so `install` works even during another file's static
// initialisation.
Registry& registry() {
  static Registry r;
  return r;
}

std::optional<std::uint32_t> hex(std::string_view w) {
  if (w.starts_with("0x") || w.starts_with("0X")) w.remove_prefix(2);
  std::uint32_t v = 0;
  auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v, 16);
  // The whole word must be used up: "0x1F" gives 31, while a bare "0x", a trailing letter such as
  // "1G" or more than 32 bits gives nothing.
  if (w.empty() || ec != std::errc() || end != w.data() + w.size()) return std::nullopt;
  return v;
}

}  // namespace

void install(std::string name, Finder finder) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  // An empty finder removes the name, after which `find` reports it as not ported.
  if (finder) r.finders[std::move(name)] = std::move(finder);
  else r.finders.erase(name);
}

// No finder of a real volume is ported yet, so a real disc's build stops at the first
// seam it asks; the synthetic discs build because they answer their seams themselves.
std::expected<Answer, std::string> find(std::string_view name, std::uint8_t volume) {
  // The finder is copied under the lock and run after it is released, so it may call `find` or
  // `install` itself without a deadlock.
  Finder finder;
  {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (auto it = r.finders.find(name); it != r.finders.end()) finder = it->second;
  }
  if (!finder) return std::unexpected(fmt::format("{}: {} is not ported yet", Volume::from_index(volume).upper(), name));
  return finder(volume);
}

std::expected<Answer, std::string> find_or_say(std::string_view name, std::string_view what, std::uint8_t volume) {
  auto answer = find(name, volume);
  if (answer) return answer;
  const std::string_view vol = Volume::from_index(volume).upper();
  if (answer.error() == fmt::format("{}: {} is not ported yet", vol, name))
    return std::unexpected(fmt::format("{}: {} is not ported yet", vol, what));
  return answer;
}

std::expected<void, std::string> install_canned(std::string_view text) {
  std::map<std::string, std::map<std::uint8_t, Answer>, std::less<>> canned;
  for (const WordLine& l : word_lines(text)) {
    const std::size_t n = l.number;
    const std::vector<std::string_view>& w = l.words;
    if (w.size() < 2) return std::unexpected(fmt::format("line {}: a seam's name and a volume 1 to 4", n));
    unsigned volume = 0;
    auto [end, ec] = std::from_chars(w[1].data(), w[1].data() + w[1].size(), volume);
    if (ec != std::errc() || end != w[1].data() + w[1].size() || volume < 1 || volume > 4)
      return std::unexpected(fmt::format("line {}: {} is no volume 1 to 4", n, w[1]));
    Answer answer;
    for (std::size_t i = 2; i < w.size(); ++i) {
      auto v = hex(w[i]);
      if (!v) return std::unexpected(fmt::format("line {}: {} is no hexadecimal word", n, w[i]));
      answer.push_back(*v);
    }
    // Volumes are written 1 to 4 but kept as 0 to 3. A later line for the same name and volume
    // replaces the earlier one.
    canned[std::string(w[0])][static_cast<std::uint8_t>(volume - 1)] = std::move(answer);
  }
  // Installing starts only after every line has parsed, so a bad line leaves the registry
  // untouched.
  for (auto& [name, by_volume] : canned) {
    install(name, [name = name, by_volume = std::move(by_volume)](std::uint8_t volume) -> std::expected<Answer, std::string> {
      if (auto it = by_volume.find(volume); it != by_volume.end()) return it->second;
      return std::unexpected(fmt::format("{}: {} is not ported yet", Volume::from_index(volume).upper(), name));
    });
  }
  return {};
}

}  // namespace tovel::seam
