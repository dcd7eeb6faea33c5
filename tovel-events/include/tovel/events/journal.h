#pragma once
// The play journal. Game code anywhere in a frame's step hands over what happened with
// emit_event; the session collects one frame's events and gives them to its mode's
// journal sinks, which append one line per event to recent.jsonl in the data folder and
// keep that file to its last lines. The launcher, in its own process, follows the file
// with a JournalReader. The two share nothing but the file and take no lock on it.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tovel/data/savedata.h"
#include "tovel/data/volume.h"
#include "tovel/events/event.h"

namespace tovel::events {

// What the session knows about an event besides the event itself.
struct EventContext {
  // The current scene's save image; none without a scene or when it holds none.
  const SaveData* save = nullptr;
  Volume volume;
};

// Where a mode's play events go: every event of a frame through `record`, then `write`
// once, with the same frame number.
class JournalSink {
 public:
  virtual ~JournalSink() = default;
  virtual void record(std::uint64_t at, const Event& event, const EventContext& context) = 0;
  virtual void write(std::uint64_t at) = 0;
};
using JournalSinks = std::vector<std::unique_ptr<JournalSink>>;

// --- The collector: one per thread ---------------------------------------------------

// Keeps the event when a collection runs on this thread, else drops it: code that raises
// events never needs to know whether a journal is installed.
void emit_event(Event event);
// Whether an event handed over now would be kept, so a producer can skip building one.
bool is_collecting();

// The running collection of a frame. Dropping an active guard (a step abandoned before
// finish_collection) gives the thread back what it collected before and loses the
// frame's events.
class CollectionGuard {
 public:
  CollectionGuard() = default;
  CollectionGuard(CollectionGuard&& other) noexcept;
  CollectionGuard& operator=(CollectionGuard&& other) noexcept;
  CollectionGuard(const CollectionGuard&) = delete;
  CollectionGuard& operator=(const CollectionGuard&) = delete;
  ~CollectionGuard();

  bool active() const { return active_; }

 private:
  friend CollectionGuard begin_collection(const JournalSinks& sinks);
  friend std::vector<Event> finish_collection(CollectionGuard guard);
  void restore();

  std::optional<std::vector<Event>> previous_;
  bool active_ = false;
};

// Starts collecting on this thread, unless there is no sink to collect for; a collection
// begun inside another keeps only the inner events until it finishes.
CollectionGuard begin_collection(const JournalSinks& sinks);
// The events handed over since the guard began, in order; none for an inactive guard.
std::vector<Event> finish_collection(CollectionGuard guard);

// The session's side: its sinks, and the events it queued itself (those raised when no
// collection ran, such as the volume starting).
struct SinkHolder {
  JournalSinks sinks;
  std::vector<Event> pending;
};

// Hands one frame's events to every sink, the queued ones first, then calls each sink's
// write; a frame without events calls no sink. The queue is emptied every time.
void feed_journal(SinkHolder& holder, std::uint32_t frame, std::vector<Event> collected, Volume volume,
                  const SaveData* save);

// --- The writer ----------------------------------------------------------------------

// Wall-clock seconds since 1970 (0 before it).
using WallClock = std::function<std::uint64_t()>;
std::uint64_t system_seconds();

// A trim's text: the last `keep` lines of `text`, each ended by one line feed (a line
// ends at a line feed or a carriage return and line feed; an unfinished last line is
// finished), and how many there are.
struct KeptLines {
  std::string text;
  std::uint64_t count = 0;
};
KeptLines keep_last_lines(std::string_view text, std::uint64_t keep);

class Journal final : public JournalSink {
 public:
  static constexpr std::uint64_t kKeep = 2000;

  // Counts the lines already in the file; creates nothing and never fails.
  static Journal open(std::filesystem::path path, Volume volume);

  // Makes the entry and adds its line to `pending`; the context is not written.
  void record(std::uint64_t at, const Event& event, const EventContext& context) override;
  // Appends `pending` to the file in one write and trims the file when it has grown past
  // its bound. A failure costs that frame's lines and logs one warning per journal.
  void write(std::uint64_t at) override;

  void set_clock(WallClock clock) { clock_ = std::move(clock); }

  const std::filesystem::path& path() const { return path_; }
  const std::string& pending() const { return pending_; }
  std::uint64_t lines() const { return lines_; }
  bool failed() const { return failed_; }
  Volume volume() const { return volume_; }

 private:
  Journal(std::filesystem::path path, Volume volume) : path_(std::move(path)), volume_(volume) {}
  void trim();
  void warn(const std::string& cause);

  std::filesystem::path path_;
  std::string pending_;
  std::uint64_t keep_ = kKeep;
  std::uint64_t lines_ = 0;
  bool failed_ = false;
  Volume volume_;
  WallClock clock_ = system_seconds;
  // Closes the file the last trim replaced.
  std::jthread closer_;
};

// --- The reader ----------------------------------------------------------------------

struct JournalReader {
  static constexpr std::size_t kKeep = 2000;
  // How much of the file's start is compared to notice a replaced file.
  static constexpr std::size_t kHeadBytes = 512;

  explicit JournalReader(std::filesystem::path p) : path(std::move(p)) {}

  std::filesystem::path path;
  // The bytes after the last line feed read: a line still being written.
  std::string partial;
  // The file's start as last seen: its first line, or its first 512 bytes when they hold
  // no line feed; empty when not read yet.
  std::string first_line;
  // Oldest first, at most 2000 after each poll.
  std::deque<Entry> entries;
  std::uint64_t offset = 0;
  // The file system's size query; none when it fails.
  std::function<std::optional<std::uint64_t>(const std::filesystem::path&)> size_of = file_size;

  static std::optional<std::uint64_t> file_size(const std::filesystem::path& path);
};

// Brings the reader's entries up to date with the file; true when they changed. A poll of
// an unchanged file costs one size query.
bool read_journal(JournalReader& reader);
// Reads the bytes past the reader's offset up to `size` from the open file `fd` and adds
// the lines they complete; true when the number of entries changed.
bool read_appended(JournalReader& reader, int fd, std::uint64_t size);

}  // namespace tovel::events
