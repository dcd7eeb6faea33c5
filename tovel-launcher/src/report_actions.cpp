// The launcher's side of the bug report: the facts gathered now, and the two actions
// that hand the report to the clipboard or to the new-issue page.
#include <fmt/format.h>

#include "tovel/data/datadir.h"
#include "tovel/data/utf8.h"
#include "tovel/game/startup.h"
#include "tovel/launcher/launcher.h"
#include "tovel/launcher/page_items.h"
#include "tovel/launcher/report.h"

#ifndef TOVEL_REPOSITORY_PAGE
#define TOVEL_REPOSITORY_PAGE ""
#endif

namespace tovel {

namespace {

// "Saltwhirl (SLUS_901.01): Built", "Gleamrot (none): No disc".
std::string volume_line(const Launcher& l, std::uint8_t v) {
  const DiscSlot& slot = l.discs().slot(v);
  const VolumeState state = l.discs().volume_state(v);
  std::string disc = "none";
  // The check is read only when the slot has a path; without one the disc stays "none". A missing
  // disc is shown as moved, and a bad one by its check message.
  if (slot.path) {
    switch (slot.check.kind) {
      case SlotCheck::Kind::Good: disc = slot.check.record.serial; break;
      case SlotCheck::Kind::Missing: disc = "moved"; break;
      case SlotCheck::Kind::Bad: disc = utf8::lossy(slot.check.message); break;
    }
  }
  return fmt::format("{} ({}): {}", volume_title(v), disc, state_is_built(state) ? "Built" : state_label(state));
}

}  // namespace

ReportFacts Launcher::report_facts() const {
  ReportFacts f;
  f.version = std::string(kProgramVersion);
  f.build = version_text();
  f.os = report::os_description();
  // poll_graphics fills graphics_ once the lookup answers; until then the report says so instead
  // of waiting for it.
  f.gpu = graphics_ ? *graphics_ : std::string(report::kStillLooking);
  for (std::uint8_t v = 0; v < 4; ++v) f.discs.push_back(volume_line(*this, v));
  f.save_folder = utf8::lossy(save_folder().string());
  // With no log at all both log fields stay empty, and compose leaves the whole log section out.
  if (auto log = newest_log(DataDir::logs(data_dir_))) {
    f.log_name = utf8::lossy(log->filename().string());
    f.log_lines = last_lines(*log, 40);
  }
  return f;
}

void Launcher::copy_bug_report() {
  const HomeAndUser hu = home_and_user();
  // The facts still hold full paths; compose does the scrubbing, so it must be given home and user
  // here.
  env_.desktop->copy_text(report::compose(report_facts(), hu.home, hu.user));
  set_notice("The bug report is on the clipboard.", NoticeKind::Done);
}

void Launcher::report_on_repository() {
  std::string_view base = TOVEL_REPOSITORY_PAGE;
  if (base.empty()) {
    set_notice("This tovel quodle was built without its repository's address.", NoticeKind::Failure);
    return;
  }
  const HomeAndUser hu = home_and_user();
  // Unlike the clipboard, which gets the whole report, this way goes through issue_url, which cuts
  // a body longer than 6000 bytes.
  env_.desktop->open(
      report::issue_url(fmt::format("{}/issues/new", base), "", report::compose(report_facts(), hu.home, hu.user)));
}

}  // namespace tovel
