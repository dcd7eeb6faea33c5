#include "tovel/launcher/save_folder.h"

#include <dirent.h>

#include <memory>
#include <string_view>

namespace tovel {

bool holds_saves(const std::filesystem::path& folder) {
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

}  // namespace tovel
