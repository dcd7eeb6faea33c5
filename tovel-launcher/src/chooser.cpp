// The choosers of disc images and folders: the system's dialog is asked without
// blocking the window, and its answer is taken by the poll.
#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "tovel/build/disc.h"
#include "tovel/launcher/disc_finder.h"
#include "tovel/launcher/launcher.h"

namespace tovel {

void Launcher::open_chooser(ChooserKind kind) {
  // Game Mode has no file dialog: both disc choosers look for the discs themselves.
  if (steam_deck_game_mode()) {
    if (kind != ChooserKind::Saves) open_finder();
    return;
  }
  dialogs_.push_back(PendingDialog{kind, env_.desktop->choose(kind)});
}

void Launcher::take_dialog_answer(ChooserKind kind, const std::vector<std::filesystem::path>& paths) {
  switch (kind) {
    case ChooserKind::Add: add_discs(paths); return;
    case ChooserKind::Saves:
      if (!paths.empty()) choose_save_folder(paths.back());
      return;
    case ChooserKind::Scan: break;
  }
  if (paths.empty()) return;
  const std::filesystem::path& folder = paths.back();
  std::vector<std::filesystem::path> images = iso_files_in(folder);
  std::vector<std::filesystem::path> series;
  for (const auto& image : images)
    if (disc::identify(image).record()) series.push_back(image);
  write_log(fmt::format("scanned {}: {} image(s), {} .murk", folder.string(), images.size(), series.size()));
  std::size_t others = images.size() - series.size();
  if (series.empty()) {
    set_notice(fmt::format("No .murk disc in {} ({} other disc image(s) there).", display_path(folder.string()),
                           images.size()),
               NoticeKind::Failure);
    return;
  }
  add_discs(series);
  if (others > 0 && notice_) notice_->text += fmt::format(" {} other disc image(s) there were left alone.", others);
}

void Launcher::dialog_failed(std::string_view error) {
  write_log(fmt::format("the system's file dialog failed: {}", error));
  set_notice(fmt::format("The system's file dialog did not open: {}. Drop your disc images on this window instead.",
                         error),
             NoticeKind::Failure);
}

}  // namespace tovel
