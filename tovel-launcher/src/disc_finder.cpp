/*
 * Searches the likely folders for disc images of the series and lists each real file once.
 * finder_roots turns the starting points from finder_places into folders with a depth, scan_roots
 * collects .iso files through scan_folder and keeps those that disc::identify has a record for,
 * and find_discs joins the two. DiscFinderJob runs this on a thread of its own and hands the
 * result over through a future, which take polls. Folders that cannot be read are passed over
 * without an error.
 */
#include "tovel/launcher/disc_finder.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <system_error>

namespace tovel {

namespace fs = std::filesystem;

namespace {

// Case does not matter, so DISC.ISO passes; the unsigned char keeps bytes above 127 from reaching
// tolower as negative values.
bool has_iso_extension(const fs::path& p) {
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".iso";
}

bool hidden(const fs::path& p) { return p.filename().string().starts_with('.'); }

// A path's elements without the empty one a trailing separator leaves.
std::vector<fs::path> elements(const fs::path& p) {
  std::vector<fs::path> out;
  for (const fs::path& e : p)
    if (!e.empty()) out.push_back(e);
  return out;
}

}  // namespace

// Compares by elements alone: /mnt/a/ equals /mnt/a, but links and .. are not resolved.
bool same_path(const fs::path& a, const fs::path& b) { return elements(a) == elements(b); }

bool path_in_list(const fs::path& path, const std::vector<fs::path>& list) {
  return std::any_of(list.begin(), list.end(), [&](const fs::path& p) { return same_path(p, path); });
}

FinderPlaces finder_places(std::optional<fs::path> program_folder, fs::path media) {
  FinderPlaces places;
  places.program_folder = std::move(program_folder);
  // An empty HOME would turn the home folders into folders of wherever we were started.
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') places.home = fs::path(home);
  places.media = std::move(media);
  return places;
}

std::vector<fs::path> iso_files_in(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (has_iso_extension(it->path())) out.push_back(it->path());
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<fs::path> subfolders(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // An error code of its own, so that one entry whose kind cannot be told does not end the walk.
    std::error_code kind_ec;
    if (it->is_directory(kind_ec)) out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// With /media/player/USB and /media/player/DISK, and no file in /media/player, both inner folders
// become roots. One file beside them makes /media/player itself the root, and so does having no
// subfolders.
std::vector<fs::path> media_roots(const fs::path& media) {
  std::vector<fs::path> roots;
  for (const fs::path& m : subfolders(media)) {
    std::vector<fs::path> inner = subfolders(m);
    bool only_folders = !inner.empty();
    if (only_folders) {
      std::error_code ec;
      for (fs::directory_iterator it(m, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind_ec;
        if (!it->is_directory(kind_ec)) {
          only_folders = false;
          break;
        }
      }
    }
    // A folder of folders is a user's folder of mounts; anything else is a mount.
    if (only_folders)
      roots.insert(roots.end(), inner.begin(), inner.end());
    else
      roots.push_back(m);
  }
  return roots;
}

// Order matters, since the first of two equal folders keeps its depth. Depth counts the levels
// read: 2 for home covers its own files and those of its direct subfolders, so Downloads is listed
// apart to reach one level further down.
std::vector<FinderRoot> finder_roots(const FinderPlaces& places) {
  std::vector<FinderRoot> candidates;
  if (places.program_folder) candidates.push_back({*places.program_folder, 1});
  if (places.home) {
    candidates.push_back({*places.home / "Downloads", 2});
    candidates.push_back({*places.home / "Games", 2});
    candidates.push_back({*places.home, 2});
  }
  for (const fs::path& m : media_roots(places.media)) candidates.push_back({m, 3});
  std::vector<FinderRoot> roots;
  for (FinderRoot& c : candidates) {
    bool taken = std::any_of(roots.begin(), roots.end(), [&](const FinderRoot& r) { return same_path(r.folder, c.folder); });
    if (!taken) roots.push_back(std::move(c));
  }
  return roots;
}

void scan_folder(const fs::path& folder, int depth, std::vector<fs::path>& out, std::stop_token stop) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (stop.stop_requested()) return;
    const fs::path& p = it->path();
    if (hidden(p)) continue;
    std::error_code kind_ec;
    if (has_iso_extension(p) && it->is_regular_file(kind_ec))
      out.push_back(p);
    else if (depth > 1 && it->is_directory(kind_ec))
      // Links are followed; a loop ends where the depth does.
      scan_folder(p, depth - 1, out, stop);
  }
}

std::vector<FoundDisc> scan_roots(const std::vector<FinderRoot>& roots, std::stop_token stop) {
  std::vector<FoundDisc> found;
  std::set<fs::path> seen;
  for (const FinderRoot& root : roots) {
    std::vector<fs::path> candidates;
    scan_folder(root.folder, root.depth, candidates, stop);
    std::sort(candidates.begin(), candidates.end());
    for (const fs::path& candidate : candidates) {
      if (stop.stop_requested()) return found;
      std::error_code ec;
      fs::path real = fs::canonical(candidate, ec);
      if (ec) real = candidate;
      // Marked as seen before it is identified, so a file reached through two roots or a link is
      // read once, even when it is turned down. The first path found is the one offered.
      if (!seen.insert(real).second) continue;
      // Other discs, the online game, PAL and Japanese discs and damaged images are
      // not offered and not mentioned.
      if (auto record = disc::identify(candidate).record()) found.push_back({candidate, *record, real});
    }
  }
  std::sort(found.begin(), found.end(), [](const FoundDisc& a, const FoundDisc& b) {
    if (a.identity.volume.index() != b.identity.volume.index())
      return a.identity.volume.index() < b.identity.volume.index();
    return a.path < b.path;
  });
  return found;
}

FinderResult find_discs(const FinderPlaces& places, std::stop_token stop) {
  FinderResult result;
  std::vector<FinderRoot> roots = finder_roots(places);
  result.found = scan_roots(roots, stop);
  for (const FinderRoot& r : roots) result.looked_in.push_back(r.folder);
  return result;
}

DiscFinderJob::DiscFinderJob(FinderPlaces places) {
  std::promise<FinderResult> promise;
  answer_ = promise.get_future();
  // Copied first, because places is moved into the thread's lambda and could not be relied on in
  // the catch block.
  FinderPlaces fallback = places;
  try {
    worker_ = std::jthread([promise = std::move(promise), places = std::move(places)](std::stop_token stop) mutable {
      promise.set_value(find_discs(places, stop));
    });
  } catch (const std::system_error&) {
    // No thread to spare: the search runs here and the window waits for it.
    std::promise<FinderResult> here;
    // The first promise went into the lambda and is lost with it, so a new one has to back
    // answer_.
    answer_ = here.get_future();
    here.set_value(find_discs(fallback));
  }
}

// Gives the result once: get leaves the future invalid, and the valid test then answers with
// nothing. The zero wait keeps the caller from blocking.
std::optional<FinderResult> DiscFinderJob::take() {
  if (!answer_.valid() || answer_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return std::nullopt;
  return answer_.get();
}

}  // namespace tovel
