#include "tovel/launcher/save_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "tovel/data/log.h"
#include "tovel/launcher/locks.h"
#include "tovel/launcher/unique_fd.h"

namespace tovel {

namespace fs = std::filesystem;

namespace {

const log::Target kLog{"tovel_launcher"};

// Component by component, so "a/b/" equals "a/b"; no links resolved, no case folded.
std::vector<std::string> components(const fs::path& p) {
  std::vector<std::string> out;
  for (const auto& part : p.lexically_normal())
    if (!part.empty()) out.push_back(part.string());
  return out;
}

bool starts_with(const std::vector<std::string>& whole, const std::vector<std::string>& head) {
  return head.size() <= whole.size() && std::equal(head.begin(), head.end(), whole.begin());
}

std::string errno_text(const fs::path& path, int err) { return fmt::format("{}: {}", path.string(), std::strerror(err)); }

// What the copy made, undone in reverse when any step fails.
struct CopyPlan {
  struct File {
    fs::path scratch, target;
    bool made = false, placed = false;
  };
  std::vector<File> files;
  std::vector<fs::path> made_folders;

  void undo() {
    for (auto it = files.rbegin(); it != files.rend(); ++it)
      if (it->made) ::unlink((it->placed ? it->target : it->scratch).c_str());
    for (auto it = made_folders.rbegin(); it != made_folders.rend(); ++it) ::rmdir(it->c_str());
  }
};

std::expected<void, std::string> copy_file_scratch(const fs::path& from, CopyPlan::File& file, mode_t mode) {
  const fs::path& scratch = file.scratch;
  UniqueFd in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!in) return std::unexpected(errno_text(from, errno));
  UniqueFd out(::open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out) return std::unexpected(errno_text(scratch, errno));
  file.made = true;
  char buffer[1 << 16];
  while (true) {
    ssize_t n = ::read(in.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(errno_text(from, errno));
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out.get(), buffer + done, std::size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return std::unexpected(errno_text(scratch, errno));
      done += w;
    }
  }
  if (::fchmod(out.get(), mode & 07777) != 0 || ::fsync(out.get()) != 0)
    return std::unexpected(errno_text(scratch, errno));
  return {};
}

std::expected<void, std::string> plan_folder(const fs::path& from, const fs::path& to, CopyPlan& plan) {
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) return std::unexpected(errno_text(to, EEXIST));
  } else if (errno != ENOENT) {
    return std::unexpected(errno_text(to, errno));
  } else {
    if (::mkdir(to.c_str(), 0777) != 0) return std::unexpected(errno_text(to, errno));
    plan.made_folders.push_back(to);
  }
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(from.c_str()), ::closedir);
  if (!dir) return std::unexpected(errno_text(from, errno));
  std::vector<std::string> names;
  errno = 0;
  while (dirent* entry = ::readdir(dir.get())) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  if (errno != 0) return std::unexpected(errno_text(from, errno));
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const fs::path source = from / name, target = to / name;
    struct stat s {};
    if (::lstat(source.c_str(), &s) != 0) return std::unexpected(errno_text(source, errno));
    if (S_ISDIR(s.st_mode)) {
      if (auto ok = plan_folder(source, target, plan); !ok) return ok;
      continue;
    }
    if (!S_ISREG(s.st_mode)) {
      // A link could lead the game's writes anywhere on the disk; it stays behind.
      kLog.warn("{}: not a plain file, not copied", source.string());
      continue;
    }
    plan.files.push_back({to / fmt::format(".{}.tovel-copy", name), target});
    if (auto ok = copy_file_scratch(source, plan.files.back(), s.st_mode); !ok) return ok;
  }
  return {};
}

}  // namespace

bool holds_saves(const fs::path& folder) {
  // readdir gives the names as bytes, so a name that is not UTF-8 is still seen; only
  // the leading dot matters and it is the same byte either way.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return false;
  while (dirent* entry = ::readdir(dir.get())) {
    std::string_view name = entry->d_name;
    if (name.empty() || name.front() == '.') continue;
    return true;
  }
  return false;
}

std::expected<SaveMove, std::string> check_save_folder(const fs::path& current, const fs::path& proposed) {
  const auto now = components(current), next = components(proposed);
  if (now == next) return std::unexpected(std::string("That is the save folder already."));
  if (starts_with(now, next) || starts_with(next, now))
    return std::unexpected(fmt::format("{} and {} are one inside the other; choose a folder of its own.",
                                       proposed.string(), current.string()));
  if (auto err = write_check(proposed))
    return std::unexpected(
        fmt::format("tovel quodle cannot write to {} ({}). Choose another folder.", proposed.string(), *err));
  if (!holds_saves(current)) return SaveMove::NothingToMove;
  return holds_saves(proposed) ? SaveMove::BothHoldSaves : SaveMove::MoveSaves;
}

std::expected<std::size_t, std::string> copy_saves(const fs::path& from, const fs::path& to) {
  if (holds_saves(to)) return std::unexpected(std::string("the new folder already holds saves"));
  std::error_code ec;
  // The parents are the player's chosen place; only what lies below `to` is ours to undo.
  if (to.has_parent_path()) fs::create_directories(to.parent_path(), ec);
  CopyPlan plan;
  // 1. Every file is written in full under its scratch name first: a full disc or a file
  //    that cannot be read stops here with nothing visible in the new folder.
  if (auto ok = plan_folder(from, to, plan); !ok) {
    plan.undo();
    return std::unexpected(ok.error());
  }
  // 2. Then each goes to its own name; link() refuses a name that exists, so a save that
  //    appeared there meanwhile is never written over.
  for (CopyPlan::File& f : plan.files) {
    if (::link(f.scratch.c_str(), f.target.c_str()) != 0) {
      std::string why = errno_text(f.target, errno);
      plan.undo();
      return std::unexpected(why);
    }
    f.placed = true;
    ::unlink(f.scratch.c_str());
  }
  return plan.files.size();
}

}  // namespace tovel
