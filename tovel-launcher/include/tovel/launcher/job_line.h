#pragma once
// The build job's line protocol on its standard output: "say {}", "progress {} {} {} {}",
// "done", "cancelled" and "failed {}", free texts escaped so that one message is one
// line. The child writes it (build_job_role.h), the parent reads it strictly: anything
// else is not a report line.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tovel {

struct BuildOutcome {
  enum class Kind : std::uint8_t { Done, Cancelled, Failed };
  Kind kind = Kind::Done;
  std::string message;  // Failed only

  static BuildOutcome done() { return {Kind::Done, {}}; }
  static BuildOutcome cancelled() { return {Kind::Cancelled, {}}; }
  static BuildOutcome failed(std::string m) { return {Kind::Failed, std::move(m)}; }
  // "Done", "Cancelled", "Failed(\"...\")": the terminal's debug form.
  std::string debug_text() const;
  bool operator==(const BuildOutcome&) const = default;
};

namespace job_line {
struct Say {
  std::string text;
  bool operator==(const Say&) const = default;
};
struct Progress {
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  std::uint8_t volume = 0;  // 0 to 3
  std::uint8_t phase = 0;   // 0 files, 1 port-data, 2 verify
  bool operator==(const Progress&) const = default;
};
struct Finished {
  BuildOutcome outcome;
  bool operator==(const Finished&) const = default;
};
}  // namespace job_line

using JobLine = std::variant<job_line::Say, job_line::Progress, job_line::Finished>;

// Backslash, line feed and carriage return written as "\\\\", "\\n" and "\\r".
std::string escape_line(std::string_view text);
// The reverse; none for a backslash followed by anything else or standing last.
std::optional<std::string> unescape_line(std::string_view text);

// One line of the child's output, without its line feed; none when it is not exactly
// one of the five forms.
std::optional<JobLine> parse_job_line(std::string_view line);

// The phase's word: "files", "port-data", "verify".
std::string_view phase_word(std::uint8_t phase);

}  // namespace tovel
