#include "tovel/game/folder_copy.h"

#include <system_error>

#include <fmt/format.h>

#include "tovel/data/log.h"
#include "game_log.h"
#include "path_failure.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;

std::expected<void, std::string> copy_into(const fs::path& source, const fs::path& target) {
  std::error_code ec;
  fs::directory_iterator it(source, ec);
  if (ec) return std::unexpected(path_failure(source, ec));
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return std::unexpected(path_failure(source, ec));
    const fs::path from = it->path(), to = target / from.filename();
    // The entry itself, never what a link points at: a link in a card folder could lead
    // the copy (and the replay writing on it) anywhere on the disk.
    const fs::file_status st = it->symlink_status(ec);
    if (ec) return std::unexpected(path_failure(from, ec));
    if (fs::is_symlink(st)) {
      kLog.warn("{}: a symbolic link, not copied", from.string());
      continue;
    }
    if (fs::is_directory(st)) {
      fs::create_directory(to, ec);
      if (ec) return std::unexpected(path_failure(to, ec));
      if (auto ok = copy_into(from, to); !ok) return ok;
      continue;
    }
    if (!fs::is_regular_file(st)) {
      kLog.warn("{}: not a file, not copied", from.string());
      continue;
    }
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) return std::unexpected(path_failure(from, ec));
    fs::permissions(to, st.permissions(), fs::perm_options::replace, ec);
    if (ec) return std::unexpected(path_failure(to, ec));
  }
  if (ec) return std::unexpected(path_failure(source, ec));
  return {};
}

}  // namespace

std::expected<void, std::string> copy_folder(const fs::path& source, const fs::path& target) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(target, ec);
  if (fs::exists(st) || fs::is_symlink(st)) {
    // A link at the target's place goes, not the folder it points at; remove_all does
    // not follow the links it meets below either.
    if (fs::is_directory(st)) fs::remove_all(target, ec);
    else fs::remove(target, ec);
    if (ec) return std::unexpected(path_failure(target, ec));
  }
  fs::create_directories(target, ec);
  if (ec) return std::unexpected(path_failure(target, ec));
  if (fs::is_symlink(fs::symlink_status(source, ec)))
    return std::unexpected(fmt::format("{}: a symbolic link, not a folder", source.string()));
  return copy_into(source, target);
}

}  // namespace tovel
