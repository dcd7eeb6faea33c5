#pragma once
// The launcher's one-line message to the player and how long it stays: done and info
// notices go after more than 8 seconds, a failure stays until something replaces it.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace tovel {

enum class NoticeKind : std::uint8_t { Done = 0, Info = 1, Failure = 2 };

struct Notice {
  std::string text;
  NoticeKind kind = NoticeKind::Done;
  // A smaller line under the text with the why behind it (a damaged image's sizes, the
  // system's error), empty when there is none.
  std::string detail;
  bool operator==(const Notice&) const = default;
};

using LauncherClock = std::chrono::steady_clock;

inline constexpr std::chrono::seconds kNoticeLife{8};

// The notice as the poll last saw it and since when. The clock starts when a notice is
// first seen, so setting the same text and kind again does not prolong it.
class NoticeTimer {
 public:
  // True when the notice was removed.
  bool expire(std::optional<Notice>& notice, LauncherClock::time_point now);

 private:
  struct Seen {
    Notice notice;
    LauncherClock::time_point at;
  };
  std::optional<Seen> seen_;
};

}  // namespace tovel
