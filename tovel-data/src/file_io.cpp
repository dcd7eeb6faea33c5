/*
 * Replaces a file as a whole and reads text files whole. A write goes to a scratch file beside the
 * target, which is flushed, closed and only then renamed over it, so a reader opening the target
 * finds the old bytes or the new, not a mixture. Failures come back as a FileFailure pairing a
 * path with an errno value.
 */
#include "tovel/data/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "tovel/data/utf8.h"

namespace tovel {

std::string FileFailure::text() const { return std::strerror(error_number); }

std::string FileFailure::with_path() const { return fmt::format("{}: {}", path.string(), text()); }

namespace {

// Opens the scratch file beside the target; a unique name is tried again while another
// process holds the same one.
int open_scratch(const std::filesystem::path& target, Scratch scratch, std::filesystem::path& part) {
  static std::atomic<unsigned> counter{0};
  if (scratch == Scratch::Fixed) {
    part = target;
    part += ".part";
    return ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  }
  for (int tries = 0;; ++tries) {
    part = target;
    part += fmt::format(".{}-{}.part", ::getpid(), counter.fetch_add(1));
    // O_EXCL makes the open fail with EEXIST when the name is taken, which sends the loop on to
    // the next counter value; any other error goes straight back to the caller.
    int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST || tries > 100) return fd;
  }
}

}  // namespace

std::expected<void, FileFailure> write_replacing(const std::filesystem::path& target,
                                                 std::span<const std::uint8_t> bytes, Scratch scratch) {
  std::filesystem::path part;
  int fd = open_scratch(target, scratch, part);
  if (fd < 0) return std::unexpected(FileFailure{part, errno});
  // The errno value arrives as an argument, so the close and unlink here cannot overwrite the one
  // that gets reported.
  const auto fail = [&](int error_number, const std::filesystem::path& named) {
    if (fd >= 0) ::close(fd);
    ::unlink(part.c_str());
    return std::unexpected(FileFailure{named, error_number});
  };
  // The new file takes the old one's permissions: a file the player made read-only stays so.
  if (struct stat old {}; ::stat(target.c_str(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0)
    return fail(errno, part);
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return fail(errno, part);
    }
    done += static_cast<std::size_t>(w);
  }
  // The bytes must reach the disk before the rename; otherwise a crash could leave the target's
  // name on a file with missing contents.
  if (::fsync(fd) != 0) return fail(errno, part);
  const int closed = ::close(fd);
  // Cleared even when close failed, so that fail() does not close the same descriptor number
  // twice.
  fd = -1;
  if (closed != 0) return fail(errno, part);
  if (::rename(part.c_str(), target.c_str()) != 0) return fail(errno, target);
  return {};
}

std::optional<std::string> read_utf8_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return std::nullopt;
  std::string text = std::move(s).str();
  if (!utf8::valid(text)) return std::nullopt;
  return text;
}

}  // namespace tovel
