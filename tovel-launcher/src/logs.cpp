#include "tovel/launcher/logs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <system_error>
#include <tuple>

#include <fmt/format.h>

#include "tovel/data/utf8.h"

namespace tovel {

namespace {

constexpr std::size_t kKept = 10;
constexpr std::size_t kStampLength = 15;  // YYYYMMDD-HHMMSS

// Days since 1970-01-01 to a proleptic Gregorian date.
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  auto doe = static_cast<unsigned>(z - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
}

// How a log name sorts: its time stamp, then its counter (none is 0), so the order is
// the order of making even when a counter reaches 10 or a hyphen meets a dot.
struct SortKey {
  std::string stamp;
  std::uint64_t counter = 0;
  std::string name;
  auto operator<=>(const SortKey&) const = default;
};

SortKey sort_key(std::string_view name, std::string_view prefix) {
  SortKey key{std::string(), 0, std::string(name)};
  std::string_view rest = name.substr(prefix.size());
  rest.remove_suffix(4);  // ".log"
  if (rest.size() >= kStampLength) {
    std::string_view tail = rest.substr(kStampLength);
    std::uint64_t n = 0;
    bool plain = tail.empty();
    bool counted = tail.size() > 1 && tail[0] == '-' &&
                   std::from_chars(tail.data() + 1, tail.data() + tail.size(), n).ptr == tail.data() + tail.size();
    if (plain || counted) {
      key.stamp = std::string(rest.substr(0, kStampLength));
      key.counter = n;
      return key;
    }
  }
  key.stamp = std::string(rest);
  return key;
}

}  // namespace

std::string_view log_kind_name(LogKind kind) {
  switch (kind) {
    case LogKind::Game: return "game";
    case LogKind::Build: return "build";
    case LogKind::Launcher: return "launcher";
  }
  return "game";
}

std::string log_stamp(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  std::int64_t days = seconds / 86400, rest = seconds % 86400;
  std::int64_t y;
  unsigned m, d;
  civil_from_days(days, y, m, d);
  return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", y, m, d, rest / 3600, rest / 60 % 60, rest % 60);
}

std::expected<LogFile, std::string> create_log_file(const std::filesystem::path& logs, LogKind kind) {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return create_log_file_at(logs, kind, std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

std::expected<LogFile, std::string> create_log_file_at(const std::filesystem::path& logs, LogKind kind,
                                                       std::int64_t seconds) {
  std::error_code ec;
  // The player learns which folder refused, not only the system's word for it.
  std::filesystem::create_directories(logs, ec);
  if (ec) return std::unexpected(fmt::format("{}: {}", utf8::lossy(logs.string()), ec.message()));
  std::string stamp = log_stamp(seconds);
  std::string_view name = log_kind_name(kind);
  // A new log's counter goes past every log of the same second, also one whose
  // earlier name was freed by pruning, so the newest always sorts last. O_EXCL makes the
  // existence test and the creation one step, so two processes that start in the same
  // second cannot both take one name.
  std::uint64_t first = 0;
  std::string prefix = fmt::format("{}-", name);
  for (const auto& p : list_logs(logs, kind)) {
    SortKey key = sort_key(p.filename().string(), prefix);
    if (key.stamp == stamp) first = std::max(first, key.counter + 1);
  }
  for (std::uint64_t n = first;; ++n) {
    auto path = logs / (n == 0 ? fmt::format("{}-{}.log", name, stamp) : fmt::format("{}-{}-{}.log", name, stamp, n));
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::unexpected(fmt::format("{}: {}", utf8::lossy(logs.string()), std::strerror(errno)));
    }
    auto all = list_logs(logs, kind);
    for (std::size_t i = 0; i + kKept < all.size(); ++i) std::filesystem::remove(all[i], ec);
    return LogFile{path, UniqueFd(fd)};
  }
}

std::vector<std::filesystem::path> list_logs(const std::filesystem::path& logs, LogKind kind) {
  std::string prefix = fmt::format("{}-", log_kind_name(kind));
  std::vector<std::pair<SortKey, std::filesystem::path>> found;
  std::error_code ec;
  std::filesystem::directory_iterator it(logs, ec);
  if (ec) return {};
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    if (!utf8::valid(name) || !name.starts_with(prefix) || !name.ends_with(".log") || name.size() < prefix.size() + 4) continue;
    found.emplace_back(sort_key(name, prefix), it->path());
  }
  std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first < b.first; });
  std::vector<std::filesystem::path> out;
  for (auto& f : found) out.push_back(std::move(f.second));
  return out;
}

}  // namespace tovel
