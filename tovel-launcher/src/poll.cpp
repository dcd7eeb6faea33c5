// The 150 ms poll: expires notices, takes the answers of dialogs, and notices when the
// build or the game has ended. Nothing here waits, so the window stays responsive.
#include <sys/wait.h>

#include <fmt/format.h>

#include "tovel/launcher/launcher.h"
#include "tovel/launcher/locks.h"

namespace tovel {

void Launcher::poll() {
  bool changed = notice_timer_.expire(notice_, env_.clock());
  poll_dialogs(changed);
  poll_finder(changed);
  poll_update(changed);
  poll_graphics(changed);
  poll_build(changed);
  poll_game(changed);
  if (database_.poll()) changed = true;
  if (changed) redraw();
}

void Launcher::poll_graphics(bool& changed) {
  if (!graphics_lookup_ || graphics_lookup_->wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  graphics_ = graphics_lookup_->get();
  graphics_lookup_.reset();  // the lookup answers once
  changed = true;
}

void Launcher::poll_update(bool& changed) {
  if (!update_check_ || update_check_->wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  UpdateAnswer answer = update_check_->get();
  update_check_.reset();  // a check answers once
  if (auto* failed = std::get_if<update_answer::Failed>(&answer)) {
    write_log(fmt::format("update check failed: {}", failed->message));
  } else if (auto* found = std::get_if<update_answer::Available>(&answer)) {
    write_log(fmt::format("update check: {} is out ({})", found->info.version, found->info.page));
    update_answer_ = found->info;
    changed = true;
  } else {
    write_log("update check: this is the newest version");
  }
}

void Launcher::poll_dialogs(bool& changed) {
  for (std::size_t i = 0; i < dialogs_.size();) {
    if (dialogs_[i].answer.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      ++i;
      continue;
    }
    PendingDialog dialog = std::move(dialogs_[i]);
    dialogs_.erase(dialogs_.begin() + static_cast<std::ptrdiff_t>(i));
    changed = true;
    DialogAnswer answer;
    try {
      answer = dialog.answer.get();
    } catch (const std::future_error&) {
      dialog_failed("it closed without an answer");
      continue;
    }
    if (!answer)
      dialog_failed(answer.error());
    else if (*answer)
      take_dialog_answer(dialog.kind, **answer);
  }
}

void Launcher::poll_build(bool& changed) {
  if (!build_job_) return;
  // The reader threads keep the progress; the card shows it only when the window draws,
  // and nothing else may draw for the whole build (a pad player touches nothing).
  if (auto progress = build_job_->snapshot().progress; progress != shown_progress_) {
    shown_progress_ = progress;
    changed = true;
  }
  auto outcome = build_job_->finished();
  if (!outcome) return;
  std::filesystem::path log = build_job_->log();
  build_job_.reset();
  changed = true;
  discs_.refresh_built();
  write_log(fmt::format("build ended: {}", outcome->debug_text()));
  switch (outcome->kind) {
    case BuildOutcome::Kind::Done:
      set_notice("The game is ready.", NoticeKind::Done);
      // The rebuilt tables replace what the Database read before.
      if (database_.drop_codexes() && current_page_ == Page::Database) open_database_volume();
      break;
    case BuildOutcome::Kind::Cancelled:
      set_notice("Build cancelled; the game is as it was before.", NoticeKind::Info);
      break;
    // The failure card says it, with the log; a notice left from before would speak over it.
    case BuildOutcome::Kind::Failed: notice_.reset(); break;
  }
  if (outcome->kind == BuildOutcome::Kind::Failed)
    last_build_ = LastBuild{outcome->message, log};
  else
    last_build_.reset();
  bool again = std::exchange(build_again_, false);
  if (outcome->kind == BuildOutcome::Kind::Done && again) start_wanted_build();
}

// A build that was asked for while something ran starts now, when nothing runs.
void Launcher::start_wanted_build() {
  if (!discs_.any_buildable()) return;
  if (!build_job_ && !game_runs())
    start_build(discs_.build_arguments(), false);
  else
    build_again_ = true;
}

void Launcher::poll_game(bool& changed) {
  if (std::holds_alternative<game_run::Earlier>(game_)) {
    if (lock_held(data_dir_, LockKind::Play)) return;
    game_ended();
    write_log("the game started earlier closed");
    notice_.reset();
    auto_rebuild();
    changed = true;
    return;
  }
  auto* child = std::get_if<game_run::Child>(&game_);
  if (!child) return;
  auto status = child->game.child.try_wait();
  if (!status || !*status) return;  // a failed query is asked again next time
  int wait_status = **status;
  std::string title = volume_title(child->volume);
  std::filesystem::path log = child->game.log;
  game_ended();
  write_log(fmt::format("{} closed: {}", title, exit_status_text(wait_status)));
  if (wait_status != 0)
    set_notice(fmt::format("{} closed with an error. Its log is kept ({}); Logs and help has the bug report.", title,
                           log.filename().string()),
               NoticeKind::Failure);
  changed = true;
}

void Launcher::game_ended() {
  game_ = game_run::None{};
  settings_ = SettingsEditor::load(settings_.path());
  bool again = std::exchange(build_again_, false);
  if (again) start_wanted_build();
}

}  // namespace tovel
