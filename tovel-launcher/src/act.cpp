// Launcher::act: what every control's action does, whether clicked or activated from
// the keyboard or the pad.
#include <fmt/format.h>

#include <system_error>

#include "tovel/data/datadir.h"
#include "tovel/game/settings.h"
#include "tovel/launcher/launcher.h"
#include "tovel/launcher/page_items.h"

#ifndef TOVEL_REPOSITORY_PAGE
#define TOVEL_REPOSITORY_PAGE ""
#endif

namespace tovel {

namespace {

using Tag = LauncherAction::Tag;

// The repository's addresses are fixed when the program is built; a build without one
// says so instead of opening nothing.
std::string repository_page(std::string_view tail) {
  std::string_view base = TOVEL_REPOSITORY_PAGE;
  if (base.empty()) return {};
  return std::string(base) + std::string(tail);
}

}  // namespace

// Chooses the button of one volume's card, or none. act calls this again at the moment of the
// press, so a press does only what the launcher's state allows by then. The volume that
// child_volume names gets no button.
std::optional<VolumeButton> volume_button(const Launcher& l, std::uint8_t v) {
  if (l.child_volume() == v) return std::nullopt;
  VolumeState state = l.discs().volume_state(v);
  bool remembered = l.discs().slot(v).path && l.discs().slot(v).check.kind == SlotCheck::Kind::Good;
  bool wants = std::holds_alternative<volume_state::WantsSaltwhirl>(state);
  bool idle = !l.build_job();
  bool enabled = false;
  if (remembered || wants || idle) {
    // While a build runs, a volume with a good disc loses its button, but one that waits for
    // Saltwhirl's disc keeps it, disabled by the next line. With no build running, everything
    // passes here.
    if (!wants && !idle) return std::nullopt;
    enabled = !l.build_job() && !l.game_runs();
  } else if (state_is_built(state)) {
    // Reached only while a build runs, for a volume with no good disc: a built one shows no
    // button, an unbuilt one goes on to its label with enabled still false.
    return std::nullopt;
  }
  if (std::holds_alternative<volume_state::NoDisc>(state)) return VolumeButton{"Add disc", enabled};
  if (std::holds_alternative<volume_state::Moved>(state)) return VolumeButton{"Find the disc", enabled};
  if (wants) return VolumeButton{"Add Saltwhirl's disc", enabled};
  if (std::holds_alternative<volume_state::Ready>(state)) return VolumeButton{"", enabled};
  return std::nullopt;
}

void Launcher::not_built_yet(std::string_view what) {
  set_notice(fmt::format("{} is not built into this tovel quodle yet.", what), NoticeKind::Failure);
}

void Launcher::open_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);  // the opener shows what it can
  env_.desktop->open(folder.string());
}

// A failed write is reported, but the values in memory stay changed. Where a control must show
// what the file holds, the old value is put back by hand, as change_setting and confirm_reset do
// around their own writes.
void Launcher::save_launcher_settings() {
  auto written = write_launcher_settings(launcher_settings_, data_dir_);
  if (!written)
    set_notice(fmt::format("tovel quodle could not save its settings: {}", written.error()), NoticeKind::Failure);
}

void Launcher::pointer_clicked() {
  focus_shown_ = false;
  pad_hints_shown_ = false;
}

void Launcher::open_repository(std::string_view subpage) {
  std::string page = repository_page(subpage);
  if (page.empty())
    set_notice("This tovel quodle was built without its repository's address.", NoticeKind::Failure);
  else
    env_.desktop->open(page);
}

// The link is no control of a page: a click must not move the focus onto the Logs
// page's own repository button.
void Launcher::open_repository_clicked() {
  pointer_clicked();
  open_repository("");
  redraw();
}

// A control can be activated from the keyboard or pad, or just after the state changed, so many
// cases test the build and the game again instead of relying on how the button was drawn.
void Launcher::act(LauncherAction action, bool from_navigation) {
  if (!from_navigation) pointer_clicked();
  // Set before the switch because several cases, such as CancelReset and KeepBuilding, then move
  // the focus to another control.
  focused_ = action;
  repo_link_focused_ = false;
  switch (action.tag()) {
    case Tag::PlayAll: start_game(kAllVolumes); break;
    case Tag::TryAgain:
      // With nothing buildable the press does nothing. If a build or a game is running, the wish
      // is kept in build_again_ instead of starting a build beside it.
      if (discs_.any_buildable()) {
        if (!build_job_ && !game_runs())
          start_build(discs_.build_arguments(), false);
        else
          build_again_ = true;
      }
      break;
    case Tag::AddDiscs: open_chooser(ChooserKind::Add); break;
    case Tag::FindDiscs: open_chooser(ChooserKind::Scan); break;
    case Tag::Cancel:
      if (build_job_) build_job_->cancel();
      break;
    case Tag::FailedLogs:
    case Tag::OpenLogs: open_folder(DataDir::logs(data_dir_)); break;
    case Tag::OpenData: open_folder(data_dir_); break;
    case Tag::Volume: {
      std::uint8_t v = action.volume_payload().index();
      auto button = volume_button(*this, v);
      if (button && button->enabled) {
        if (button->label.empty())
          start_game(v);
        else
          open_chooser(ChooserKind::Add);
      }
      break;
    }
    case Tag::Setting:
    case Tag::UpdateCheck: change_setting(action, SettingChangeKind::Switch); break;
    case Tag::Reset: reset_group(action.group_payload()); break;
    case Tag::ConfirmReset: confirm_reset(action.group_payload()); break;
    case Tag::CancelReset:
      if (pending_reset_) {
        focused_ = LauncherAction::reset(*pending_reset_);
        pending_reset_.reset();
      }
      break;
    case Tag::OpenSaves: open_folder(save_folder()); break;
    case Tag::ChangeSaves:
      if (!game_runs()) open_chooser(ChooserKind::Saves);
      break;
    case Tag::ResetSaves:
      if (!game_runs() && launcher_settings_.save_folder) choose_save_folder(std::nullopt);
      break;
    case Tag::CopySaves:
    case Tag::UseSaves:
    case Tag::KeepSaves: answer_save_folder(action.tag()); break;
    case Tag::Copy: copy_bug_report(); break;
    case Tag::RepoHost: report_on_repository(); break;
    case Tag::Repo:
    case Tag::Releases:
    case Tag::Issues:
      open_repository(action.tag() == Tag::Repo ? "" : action.tag() == Tag::Releases ? "/releases" : "/issues");
      break;
    case Tag::UpdateGet:
      if (auto offer = update_offer()) env_.desktop->open(offer->page);
      break;
    case Tag::UpdateSkip:
      if (auto offer = update_offer()) {
        launcher_settings_.skip_version = offer->version;
        save_launcher_settings();
        focused_ = default_focus();
      }
      break;
    case Tag::KeepBuilding:
      close_prompt_ = ClosePrompt::Hidden;
      focused_ = LauncherAction::plain(Tag::Cancel);
      break;
    case Tag::StopAndClose:
      if (build_job_) build_job_->cancel();
      // The window is not closed here: closing_ lets close_step do it once the build reports an
      // outcome, and Stopping lets a further close request through at once.
      close_prompt_ = ClosePrompt::Stopping;
      closing_ = true;
      break;
    default: act_database(action); break;
  }
  redraw();
}

void Launcher::change_setting(LauncherAction action, SettingChangeKind change) {
  if (action.tag() == Tag::UpdateCheck) {
    bool now = launcher_settings_.check_for_updates;
    // Switch flips the value; Next means on and the other direction means off. Stepping forward
    // while it is on therefore changes nothing, and the next line returns before any write.
    bool next = change == SettingChangeKind::Switch ? !now : change == SettingChangeKind::Next;
    if (next == now) return;
    launcher_settings_.check_for_updates = next;
    if (auto written = write_launcher_settings(launcher_settings_, data_dir_); !written) {
      launcher_settings_.check_for_updates = now;  // the switch shows what the file holds
      set_notice(fmt::format("The setting could not be saved: {}", written.error()), NoticeKind::Failure);
    }
    return;
  }
  // Game settings are left alone while a game runs; the update check above belongs to the
  // launcher's own settings and has no such limit.
  if (action.tag() != Tag::Setting || game_runs()) return;
  auto index = static_cast<std::size_t>(action.setting_payload());
  std::expected<void, std::string> written;
  if (change == SettingChangeKind::Switch)
    written = settings_.set(index, setting_table()[index].cycle(settings_.get(index)));
  else
    written = settings_.step(index, change == SettingChangeKind::Next);
  if (!written) set_notice(fmt::format("The setting could not be saved: {}", written.error()), NoticeKind::Failure);
}

void Launcher::pick_setting_value(std::size_t index, SettingValue value) {
  if (game_runs() || index >= kSettingCount) return;
  pointer_clicked();
  focused_ = LauncherAction::setting(setting_table()[index].id);
  repo_link_focused_ = false;
  if (auto written = settings_.set(index, value); !written)
    set_notice(fmt::format("The setting could not be saved: {}", written.error()), NoticeKind::Failure);
  redraw();
}

// Only raises the question; confirm_reset does the work. With update checks on and no skipped
// version, or a game page with no stored values, there is nothing to reset and no question
// appears.
void Launcher::reset_group(SettingsGroup group) {
  bool something = false;
  if (group.is_game())
    something = !game_runs() && !settings_.page_untouched(group.page());
  else if (group == SettingsGroup::updates())
    something = !launcher_settings_.check_for_updates || launcher_settings_.skip_version.has_value();
  if (!something) return;
  pending_reset_ = group;
  focused_ = LauncherAction::confirm_reset(group);
}

void Launcher::confirm_reset(SettingsGroup group) {
  pending_reset_.reset();
  focused_ = LauncherAction::reset(group);
  std::expected<void, std::string> done;
  if (group.is_game()) {
    // Tested again although reset_group did so, because a game may have started between the
    // question and the answer. The words end up in the failure notice, after "could not be
    // reset:".
    if (game_runs()) {
      done = std::unexpected(std::string("close the game first"));
    } else {
      done = settings_.clear_page(group.page());
    }
  } else if (group == SettingsGroup::updates()) {
    // A full copy, since two fields change and both must come back if the write fails.
    const LauncherSettings before = launcher_settings_;
    launcher_settings_.check_for_updates = true;
    launcher_settings_.skip_version.reset();
    done = write_launcher_settings(launcher_settings_, data_dir_);
    if (!done) launcher_settings_ = before;
  } else {
    return;
  }
  if (done)
    set_notice(fmt::format("{} is back to its defaults.", group.name()), NoticeKind::Done);
  else
    set_notice(fmt::format("{} could not be reset: {}", group.name(), done.error()), NoticeKind::Failure);
}

// True means the window may close now. With a build running, the first request raises the prompt
// and answers false; the player's reply arrives as KeepBuilding or StopAndClose in act.
bool Launcher::close_requested() {
  // While the build is being stopped, a second request does not wait for it.
  if (!build_job_ || close_prompt_ == ClosePrompt::Stopping) return true;
  close_prompt_ = ClosePrompt::Asking;
  finder_.reset();
  finder_job_.reset();  // its answer would open the overlay under the prompt
  focused_ = LauncherAction::plain(Tag::KeepBuilding);
  repo_link_focused_ = false;
  // A gamepad player sees where the focus went; a mouse or keyboard player on the next key.
  focus_shown_ = pad_hints_shown_;
  redraw();
  return false;
}

// With the prompt already up and a build running, this cancels the build and lets the window close
// at once, without waiting for an outcome as close_step does.
bool Launcher::signal_close() {
  if (close_prompt_ == ClosePrompt::Hidden || !build_job_) return close_requested();
  // The player was asked already and signalled again: no third question.
  build_job_->cancel();
  return true;
}

bool Launcher::close_step() {
  if (!closing_) return false;
  // Holds the window open until the cancelled build has reported its outcome; a build_job_ that is
  // already gone counts as ended.
  if (build_job_ && !build_job_->snapshot().outcome) return false;
  closing_ = false;
  env_.desktop->close_window();
  return true;
}

}  // namespace tovel
