#pragma once
// The pad log: every stepped frame's pad and every console command that went to the
// game since power-on, kept in memory so that a log opened late still holds the whole
// run, written as text beside a copy of the memory card as it was at power-on; and its
// replay, which feeds the logged pads and commands to a new run on a copy of that card.
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tovel/input/pad.h"

namespace tovel {

class Mode;

struct ConsoleEntry {
  std::string text;
  bool operator==(const ConsoleEntry&) const = default;
};
// One replayable line: a pad (buttons and the four stick bytes) or a console command.
using LogEntry = std::variant<PadSample, ConsoleEntry>;
using ReplayQueue = std::deque<LogEntry>;

struct CardFile {
  std::filesystem::path relative;
  std::vector<std::uint8_t> bytes;
};

// Every file below `folder`, each at `prefix` / its relative path; links are left out,
// unreadable folders and files skipped.
void snapshot_card_folder(const std::filesystem::path& folder, const std::filesystem::path& prefix,
                          std::vector<CardFile>& out);

// "bytes {} {} {} {} buttons {:04x}".
std::string pad_part(const PadSample& pad);

class PadLog {
 public:
  // Snapshots the card folder's files as they are now.
  explicit PadLog(const std::optional<std::filesystem::path>& card);
  PadLog(PadLog&&) = default;
  PadLog& operator=(PadLog&&) = default;

  // Opens FILE (and FILE.card with the snapshot) and writes the header and the kept
  // lines; the number of pad frames written, or "{path}: {system message}".
  std::expected<std::uint64_t, std::string> start(const std::filesystem::path& path, std::string_view header);
  // The closed log's path; none when none was open.
  std::optional<std::filesystem::path> stop();
  void record_console(std::string_view text);
  // One normally stepped frame: the status text and the diagnostic are written only
  // while a log is open.
  void write_pad_line(const Mode& mode, std::uint64_t frame, const PadSample& sample, const PadFrame& pad,
                      std::string_view diagnostic);
  // A frame stepped under the quit prompt (the neutral pad).
  void write_quit_prompt_line(std::uint64_t frame, const PadSample& sample, std::string_view status);
  // A step of the frozen prompt, where the game does not step: "quit prompt step N: STATE",
  // which a replay passes over, so a script reading the log sees the prompt answer keys.
  void write_prompt_step(std::uint64_t step, std::string_view state);
  // The lines written so far out to the file: the window does it once a redraw, so whoever
  // reads the log as it grows (a script pressing keys) sees the frame the game has reached.
  void flush();

  bool is_open() const { return file_ != nullptr; }
  const std::optional<std::filesystem::path>& path() const { return path_; }
  const std::vector<LogEntry>& history() const { return history_; }
  const std::vector<CardFile>& card() const { return card_; }

 private:
  void add_pad(const PadSample& sample);

  std::vector<LogEntry> history_;
  std::vector<CardFile> card_;
  std::optional<std::filesystem::path> path_;
  std::unique_ptr<char[]> buffer_;
  std::unique_ptr<std::ofstream> file_;
};

// One line without its line end: a log entry, none for a line that is no log line, or
// unexpected for a bad one.
struct BadLine {};
std::expected<std::optional<LogEntry>, BadLine> parse_pad_log_line(std::string_view line);

// The whole file's entries in order, or "{}: {}" / "{}: a pad line I cannot read: {}".
std::expected<ReplayQueue, std::string> read_pad_log(const std::filesystem::path& path);

struct Replay {
  ReplayQueue queue;
  std::optional<std::filesystem::path> card;
};
// The start-up of --replay FILE: the card copied to FILE.card-replay and the log read.
std::expected<Replay, std::string> open_replay(const std::filesystem::path& file,
                                               const std::optional<std::filesystem::path>& card);

// The frame's replayed pad, running console entries through `run` on the way; none when
// the queue is (or became) empty. `frame` is the counter before this frame's increment.
std::optional<PadSample> next_replay_pad(ReplayQueue& queue, const std::function<std::string(const std::string&)>& run,
                                         std::uint64_t frame);

std::size_t pad_entries(const ReplayQueue& queue);

// The console's pad_log command: words after "pad_log"; `header` the log's header and
// `folder` where a log without a name goes.
std::string pad_log_command(PadLog& log, const std::vector<std::string>& args, std::string_view header,
                            const std::filesystem::path& folder);

}  // namespace tovel
