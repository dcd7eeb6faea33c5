/*
 * Drops a notice once it has stood longer than kNoticeLife, counted from the first call that saw
 * it; failures never expire here.
 */
#include "tovel/launcher/notice.h"

namespace tovel {

bool NoticeTimer::expire(std::optional<Notice>& notice, LauncherClock::time_point now) {
  if (!notice) {
    seen_.reset();
    return false;
  }
  if (seen_ && seen_->notice == *notice) {
    if (notice->kind != NoticeKind::Failure && now - seen_->at > kNoticeLife) {
      notice.reset();
      return true;
    }
    return false;
  }
  seen_ = Seen{*notice, now};
  return false;
}

}  // namespace tovel
