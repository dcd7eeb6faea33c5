// The journal writer. It holds no open file: a frame with events opens the journal,
// appends its lines in one write and closes it, so a launcher reading the file never
// sees half a frame it cannot finish, and a journal that cannot be written costs the
// game nothing but its lines and one warning.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string_view>
#include <system_error>

#include "fd.h"
#include "tovel/data/log.h"
#include "tovel/data/utf8.h"
#include "tovel/events/journal.h"

namespace tovel::events {
namespace {

const log::Target kLog{"tovel_events::journal"};

std::string system_words(int error_number) { return std::error_code(error_number, std::generic_category()).message(); }

std::uint64_t count_line_feeds(std::string_view bytes) {
  return static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

}  // namespace

KeptLines keep_last_lines(std::string_view text, std::uint64_t keep) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t lf = text.find('\n', start);
    const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    std::string_view line = text.substr(start, end - start);
    if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  const std::size_t from = lines.size() > keep ? lines.size() - static_cast<std::size_t>(keep) : 0;
  KeptLines out;
  out.text.reserve(text.size() + 1);
  for (std::size_t i = from; i < lines.size(); ++i) {
    out.text += lines[i];
    out.text += '\n';
  }
  out.count = lines.size() - from;
  return out;
}

std::uint64_t system_seconds() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

Journal Journal::open(std::filesystem::path path, Volume volume) {
  Journal journal(std::move(path), volume);
  Fd fd(::open(journal.path_.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return journal;
  // Counted in pieces: the file is read once and never held whole.
  char buf[65536];
  std::uint64_t lines = 0;
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return journal;
    if (n == 0) break;
    lines += count_line_feeds({buf, static_cast<std::size_t>(n)});
  }
  journal.lines_ = lines;
  return journal;
}

void Journal::record(std::uint64_t at, const Event& event, const EventContext&) {
  std::string line;
  line.reserve(128);
  write_entry(Entry{volume_, at, clock_(), event}, line);
  pending_ += line;
  pending_ += '\n';
}

void Journal::write(std::uint64_t) {
  // 1. Nothing gathered: nothing to open.
  if (pending_.empty()) return;
  // The frame's lines go whatever happens below: a journal that cannot be written must
  // not grow in memory for the rest of the game.
  const std::string lines = std::exchange(pending_, {});

  // 2, 3. The file, and the data folder and any folder above it when they are missing:
  // asked for only when the open says so, which saves every frame a look at the folder.
  constexpr int kAppend = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC;
  Fd fd(::open(path_.c_str(), kAppend, 0666));
  const std::filesystem::path parent = path_.parent_path();
  if (!fd && errno == ENOENT && !parent.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) return warn(ec.message());
    fd = Fd(::open(path_.c_str(), kAppend, 0666));
  }
  if (!fd) return warn(system_words(errno));
  // 4. One append of the whole frame.
  if (!write_all(fd.get(), lines.data(), lines.size())) return warn(system_words(errno));
  // 5. Only lines that reached the file count.
  lines_ += count_line_feeds(lines);
  // 7. Trimmed at most once per 500 lines, from above 2500 down to 2000.
  if (lines_ <= keep_ + keep_ / 4) return;
  fd.close();
  trim();
}

// 8. The last lines, written beside the journal and renamed over it: a reader sees the
// old file or the new one, never a mix.
void Journal::trim() {
  Fd in(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) return warn(system_words(errno));
  std::string text;
  if (!read_from(in.get(), 0, UINT64_MAX, text)) return warn(system_words(errno));
  if (!utf8::valid(text)) return warn("not UTF-8 text");

  const KeptLines kept = keep_last_lines(text, keep_);
  std::filesystem::path scratch = path_;
  scratch.replace_extension("jsonl.new");
  {
    Fd out(::open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!out) return warn(system_words(errno));
    if (!write_all(out.get(), kept.text.data(), kept.text.size())) return warn(system_words(errno));
    if (!out.close()) return warn(system_words(errno));
  }
  if (::rename(scratch.c_str(), path_.c_str()) != 0) return warn(system_words(errno));
  lines_ = kept.count;
  // The last close of the replaced file is left to a thread of its own: its pages may
  // still be on their way to the disk (the file system starts writing a file when it is
  // renamed over another), and that close waits for them, for milliseconds of a frame
  // when the disk is busy. The previous closer ended long ago; it is joined here.
  closer_ = std::jthread([old = std::move(in)]() mutable { old.close(); });
}

void Journal::warn(const std::string& cause) {
  if (failed_) return;
  failed_ = true;
  kLog.warn("{}: {}", path_.string(), cause);
}

}  // namespace tovel::events
