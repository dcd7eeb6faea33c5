// The launcher's side of the disc finder: the search started on a worker, its answer
// taken by the poll, and a found disc added the way any other disc is.
#include <fmt/format.h>

#include "tovel/launcher/launcher.h"

namespace tovel {

void Launcher::open_finder() {
  if (finder_job_) return;  // the search under way answers this request too
  std::optional<std::filesystem::path> program_folder;
  if (exe_path_.has_parent_path()) program_folder = exe_path_.parent_path();
  finder_job_.emplace(finder_places(std::move(program_folder), env_.removable_media));
}

void Launcher::poll_finder(bool& changed) {
  if (!finder_job_) return;
  auto result = finder_job_->take();
  if (!result) return;
  finder_job_.reset();
  write_log(fmt::format("found {} .murk disc(s)", result->found.size()));
  finder_ = std::move(*result);
  finder_scroll_ = 0;
  changed = true;
}

void Launcher::add_found_disc(std::size_t index) {
  if (!finder_ || index >= finder_->found.size()) return;
  finder_->selected = index;
  add_discs({finder_->found[index].path});
}

void Launcher::close_finder() {
  finder_.reset();
  redraw();
}

bool Launcher::found_disc_added(const FoundDisc& disc) const {
  // The list keeps an added image with its links resolved; a disc found through a link
  // is the same disc. A list written by hand may still name the link itself.
  const std::filesystem::path& resolved = disc.resolved.empty() ? disc.path : disc.resolved;
  for (std::uint8_t v = 0; v < 4; ++v)
    if (const auto& path = discs_.slot(v).path; path && (same_path(*path, resolved) || same_path(*path, disc.path)))
      return true;
  return false;
}

bool Launcher::focus_highlight(LauncherAction action) const {
  return focus_shown_ && !finder_ && focused_ == action;
}

bool Launcher::page_entry_highlight(Page page) const {
  return focus_shown_ && !finder_ && !focused_ && !repo_link_focused() && current_page_ == page;
}

bool Launcher::repo_link_highlight() const { return focus_shown_ && !finder_ && repo_link_focused(); }

}  // namespace tovel
