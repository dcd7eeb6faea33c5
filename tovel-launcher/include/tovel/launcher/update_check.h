#pragma once
// The check for a newer release at start: one GET of the repository host's latest
// release record on a thread of its own, read and compared with this version.
#include <chrono>
#include <expected>
#include <future>
#include <string>
#include <string_view>
#include <variant>

namespace tovel {

// A newer release as the update check keeps it.
struct UpdateInfo {
  std::string version;  // its semantic version, without a "v"
  std::string page;
};

namespace update_answer {
struct Failed {
  std::string message;
};
struct NewestVersion {};
struct Available {
  UpdateInfo info;
};
}  // namespace update_answer
using UpdateAnswer = std::variant<update_answer::Failed, update_answer::NewestVersion, update_answer::Available>;

// Where the check asks and where a release's page is, fixed when the program is built;
// an empty address when this build names no repository.
struct UpdateSource {
  std::string latest_release;  // the host's address of the latest release record
  std::string releases_page;   // the repository's release pages, without "/tag/..."
  std::chrono::milliseconds limit{10000};
};
UpdateSource built_update_source();

// The body of the answer, or the HTTP client's words for what failed (a status of 400
// or more is a failure naming it).
std::expected<std::string, std::string> fetch_latest_release(const UpdateSource& source);
// Reads the host's answer and compares its tag with this version.
UpdateAnswer check_release(std::string_view current_version, std::string_view body, std::string_view releases_page);
// Runs the fetch and the check on a detached thread: the window never waits for it, and
// a check that outlives the window ends with the process.
std::future<UpdateAnswer> start_update_check(UpdateSource source, std::string current_version);

}  // namespace tovel
