// The launcher's reader of the journal, polled while a game may be appending to it. It
// reads each byte once, keeps a line still being written for the next poll, and starts
// over when the writer has replaced the file by a shorter one (a trim), which it knows by
// the file being shorter than what it consumed or by a different start.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

#include "fd.h"
#include "tovel/events/journal.h"

namespace tovel::events {
namespace {

void reset(JournalReader& r) {
  r.partial.clear();
  r.offset = 0;
  r.entries.clear();
}

}  // namespace

std::optional<std::uint64_t> JournalReader::file_size(const std::filesystem::path& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

bool read_journal(JournalReader& r) {
  // 1, 2. An unchanged size means nothing was appended: no open, no read.
  const std::uint64_t size = r.size_of(r.path).value_or(0);
  if (size == r.offset) return false;

  // 3. Gone or unreadable: start from nothing.
  Fd fd(::open(r.path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    const bool had = !r.entries.empty();
    reset(r);
    r.first_line.clear();
    return had;
  }

  // 4. The start of the file, read once. A first line longer than what is read is
  // compared by those bytes: an empty candidate would make every later trim look like
  // the same file, and a file grown back past the old offset would be read from the
  // middle of a line.
  char head[JournalReader::kHeadBytes];
  ssize_t n;
  do {
    n = ::pread(fd.get(), head, sizeof head, 0);
  } while (n < 0 && errno == EINTR);
  std::string candidate;
  if (n > 0) {
    const auto* lf = static_cast<const char*>(std::memchr(head, '\n', static_cast<std::size_t>(n)));
    candidate.assign(head, lf ? static_cast<std::size_t>(lf - head) : static_cast<std::size_t>(n));
  }

  // 5. Replaced or shrunk: read the new file from its start.
  if (size < r.offset || candidate != r.first_line) {
    const bool had = !r.entries.empty();
    reset(r);
    r.first_line = std::move(candidate);
    const bool read = read_appended(r, fd.get(), size);
    return had || read;
  }
  // 6. The same file, grown.
  return read_appended(r, fd.get(), size);
}

bool read_appended(JournalReader& r, int fd, std::uint64_t size) {
  // 1, 2. What was appended, no more than the size seen (the writer may be appending
  // still; the rest is the next poll's).
  if (size < r.offset) return false;
  std::string fresh;
  if (!read_from(fd, r.offset, size - r.offset, fresh)) return false;
  r.offset += fresh.size();
  r.partial += fresh;

  // 3, 4. Only complete lines are read; an unfinished one waits.
  const std::size_t last = r.partial.rfind('\n');
  if (last == std::string::npos) return false;
  const std::string complete = r.partial.substr(0, last + 1);
  r.partial.erase(0, last + 1);

  // 5. Lines that do not read are skipped without a word.
  std::size_t added = 0;
  std::size_t start = 0;
  while (start < complete.size()) {
    const std::size_t end = complete.find('\n', start);
    const std::string_view line(complete.data() + start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    if (auto entry = read_entry(line)) {
      r.entries.push_back(std::move(*entry));
      ++added;
      // Kept to the newest as they come, so a long file never costs more than the kept.
      if (r.entries.size() > JournalReader::kKeep) r.entries.pop_front();
    }
  }
  // 6, 7.
  return added > 0;
}

}  // namespace tovel::events
