// Launcher's save-folder change: the proposal is checked, the player asked when saves
// are at stake, and the setting switches only once a copy has fully succeeded.
#include <fmt/format.h>

#include "tovel/launcher/launcher.h"
#include "tovel/launcher/root_view.h"

namespace tovel {

using Tag = LauncherAction::Tag;

void Launcher::choose_save_folder(std::optional<std::filesystem::path> proposed) {
  // No proposal means the default folder. The optional itself is what gets stored, so the setting
  // stays unset instead of naming the present default.
  const std::filesystem::path target = proposed ? *proposed : default_save_folder();
  auto move = check_save_folder(save_folder(), target);
  if (!move) {
    set_notice(move.error(), NoticeKind::Failure);
    return;
  }
  if (*move == SaveMove::NothingToMove) {
    apply_save_folder(std::move(proposed));
    return;
  }
  pending_save_folder_ = PendingSaveFolder{std::move(proposed), *move};
  // When both folders hold saves, copy_saves would refuse, so the focus starts on using the saves
  // already there; with saves only in the old folder it starts on copying.
  focused_ = LauncherAction::plain(*move == SaveMove::MoveSaves ? Tag::CopySaves : Tag::UseSaves);
}

void Launcher::apply_save_folder(std::optional<std::filesystem::path> proposed) {
  pending_save_folder_.reset();
  launcher_settings_.save_folder = std::move(proposed);
  if (auto written = write_launcher_settings(launcher_settings_, data_dir_); !written) {
    set_notice(fmt::format("The choice could not be kept: {}", written.error()), NoticeKind::Failure);
  } else {
    set_notice(fmt::format("Saves now go to {}.", display_path(save_folder().string())), NoticeKind::Done);
  }
  write_log(fmt::format("save folder: {}", save_folder().string()));
}

void Launcher::answer_save_folder(Tag answer) {
  // An answer with no question open is ignored. The pending state is moved out and cleared before
  // acting, so a failed copy also leaves no question open.
  if (!pending_save_folder_) return;
  PendingSaveFolder pending = std::move(*pending_save_folder_);
  pending_save_folder_.reset();
  focused_ = LauncherAction::plain(Tag::ChangeSaves);
  const std::filesystem::path target = pending.folder ? *pending.folder : default_save_folder();
  switch (answer) {
    case Tag::CopySaves: {
      // The copy must come before apply_save_folder, while save_folder() still gives the old
      // place. copy_saves checks the target again, as it may have filled since the question, and
      // leaves the old saves where they are.
      auto copied = copy_saves(save_folder(), target);
      if (!copied) {
        set_notice(fmt::format("The saves could not be copied: {}", copied.error()), NoticeKind::Failure);
        return;
      }
      write_log(fmt::format("copied {} save file(s) to {}", *copied, target.string()));
      apply_save_folder(std::move(pending.folder));
      return;
    }
    case Tag::UseSaves: apply_save_folder(std::move(pending.folder)); return;
    default: set_notice("The save folder is as it was.", NoticeKind::Info); return;
  }
}

}  // namespace tovel
