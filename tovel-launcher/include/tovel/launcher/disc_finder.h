#pragma once
// Finding the player's disc images where no file dialog can be used: the folder the
// program lies in, the home folder with its Downloads and Games, and removable media
// mounted under /run/media. Only images the disc check names as one of the four volumes
// are offered, each once, in volume order. The walk reads folders and opens images, so
// the launcher runs it on a worker thread that answers the UI thread through a channel.
#include <cstddef>
#include <filesystem>
#include <future>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "tovel/build/disc.h"

namespace tovel {

inline constexpr const char* kRemovableMedia = "/run/media";

// A folder to scan: depth 1 is the folder's own entries, each more allows one more
// level of subfolders.
struct FinderRoot {
  std::filesystem::path folder;
  int depth = 1;
  bool operator==(const FinderRoot&) const = default;
};

struct FoundDisc {
  std::filesystem::path path;  // as found, links not resolved
  disc::DiscRecord identity;   // serial, size, hash and volume
  // Links resolved, as the disc list keeps an added image; empty: the same as `path`.
  std::filesystem::path resolved;
  bool operator==(const FoundDisc&) const = default;
};

// What the overlay shows: the discs by volume and then path, the folders in the order
// they were scanned, and the selected row the navigation moves.
struct FinderResult {
  std::vector<FoundDisc> found;
  std::vector<std::filesystem::path> looked_in;
  std::size_t selected = 0;
};

// Where the finder looks. `finder_places` fills it from the environment; tests give
// their own home and media folders.
struct FinderPlaces {
  std::optional<std::filesystem::path> program_folder;
  std::optional<std::filesystem::path> home;  // none when HOME is unset or empty
  std::filesystem::path media = kRemovableMedia;
};
FinderPlaces finder_places(std::optional<std::filesystem::path> program_folder,
                           std::filesystem::path media = kRemovableMedia);

// Paths equal element by element, so "/a//b" and "/a/b/" are "/a/b".
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);
bool path_in_list(const std::filesystem::path& path, const std::vector<std::filesystem::path>& list);

// The folder's direct entries named *.iso in any letter case, sorted; nothing checks
// that they are files. A picked folder is expanded with this.
std::vector<std::filesystem::path> iso_files_in(const std::filesystem::path& folder);
// The folder's entries that are folders (links followed), sorted; none when unreadable.
std::vector<std::filesystem::path> subfolders(const std::filesystem::path& folder);

// The mounts under the media folder, for both MEDIA/USER/LABEL and MEDIA/LABEL.
std::vector<std::filesystem::path> media_roots(const std::filesystem::path& media);
// The roots in scan order with their depths, each folder once (the first depth wins).
std::vector<FinderRoot> finder_roots(const FinderPlaces& places);

// Appends the regular *.iso files (links followed) under the folder to the depth, in
// the order the system lists them; hidden entries are neither taken nor entered.
void scan_folder(const std::filesystem::path& folder, int depth, std::vector<std::filesystem::path>& out,
                 std::stop_token stop = {});
// Every image under the roots identified once, series volumes kept, sorted.
std::vector<FoundDisc> scan_roots(const std::vector<FinderRoot>& roots, std::stop_token stop = {});

FinderResult find_discs(const FinderPlaces& places, std::stop_token stop = {});

// One search on its own thread; the launcher's poll takes the answer. Dropping the job
// asks the walk to stop and waits for it.
class DiscFinderJob {
 public:
  explicit DiscFinderJob(FinderPlaces places);
  // The answer once, when it has arrived; never waits.
  std::optional<FinderResult> take();

 private:
  std::future<FinderResult> answer_;
  std::jthread worker_;
};

}  // namespace tovel
