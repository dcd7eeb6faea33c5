#pragma once
// The bug report: its facts, its Markdown text with the home folder and user name taken
// out, the new-issue address that carries it, and the end of the newest log. Nothing is
// sent: the player reads the text and posts it.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovel {

struct ReportFacts {
  std::string version, build, os, gpu;
  std::vector<std::string> discs;  // one line per volume, in order
  std::string save_folder;
  std::string log_name;  // empty when there is no log
  std::vector<std::string> log_lines;
};

struct HomeAndUser {
  std::optional<std::string> home;  // HOME as the system gives it
  std::optional<std::string> user;  // USER in its shown form (U+FFFD for bytes that are not UTF-8)
};
HomeAndUser home_and_user();

// The last n lines of a file in file order, read from its end only; invalid UTF-8 is
// shown as U+FFFD. Empty when the file cannot be read.
std::vector<std::string> last_lines(const std::filesystem::path& path, std::size_t n);

// The newest game or build log of the logs folder (launcher logs never count): the later
// modification time wins, a tie goes to the build log. None when there is neither.
std::optional<std::filesystem::path> newest_log(const std::filesystem::path& logs);

namespace report {

inline constexpr std::string_view kStillLooking = "(still being looked up)";

// Every spelling of the home folder becomes "~"; the user name, where it stands alone
// as a word in any case, becomes "<user>".
std::string scrub(std::string text, const std::optional<std::string>& home, const std::optional<std::string>& user);
std::string compose(const ReportFacts& facts, const std::optional<std::string>& home,
                    const std::optional<std::string>& user);
// "Ubuntu 24.04 LTS (linux x86_64)", or only "linux x86_64".
std::string os_description(const std::filesystem::path& os_release = "/etc/os-release");
std::string url_encode(std::string_view text);
// The new-issue page with the title and body; a long body is cut at 6000 bytes.
std::string issue_url(std::string_view new_issue_page, std::string_view title, std::string_view body);

}  // namespace report

// A path as the player reads it: invalid UTF-8 as U+FFFD, the home folder as "~" and
// the user name as "<user>".
std::string display_path(const std::string& text);
// The data folder line's path: more than 90 characters keep the first 43, "..." and
// the last 44.
std::string shorten_middle(const std::string& text);

}  // namespace tovel
