// The writer and the reader in two processes, sharing only the file: a child appends and
// trims while the parent polls. Nothing here depends on how fast either runs: the parent
// polls until the child has gone, then once more, and checks what it held at every poll.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tovel/events/journal.h"

namespace tovel::events {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kFrames = 10000;

Event event_of(std::uint64_t at) {
  return GotItem{Item{static_cast<std::uint8_t>(at % 16), static_cast<std::uint16_t>(at)},
                 static_cast<std::uint16_t>(at % 7), static_cast<ItemSource>(at % 9)};
}

[[noreturn]] void write_frames(const fs::path& path) {
  Journal j = Journal::open(path, Volume::from_index(3));
  j.set_clock([] { return std::uint64_t{1718000000}; });
  for (std::uint64_t at = 1; at <= kFrames; ++at) {
    j.record(at, event_of(at), {});
    j.write(at);
  }
  _exit(j.failed() ? 3 : 0);
}

// Every entry held is one the writer wrote, in the order written.
::testing::AssertionResult all_written_in_order(const JournalReader& r) {
  std::uint64_t last = 0;
  for (const Entry& e : r.entries) {
    const Entry wrote{Volume::from_index(3), e.at, 1718000000, event_of(e.at)};
    if (e != wrote) return ::testing::AssertionFailure() << "an entry the writer never wrote at " << e.at;
    if (e.at <= last) return ::testing::AssertionFailure() << "entry " << e.at << " after " << last;
    last = e.at;
  }
  return ::testing::AssertionSuccess();
}

TEST(JournalProcesses, AReaderFollowsAWriterThatAppendsAndTrims) {
  const fs::path dir = fs::path(TOVEL_TEST_TMP) / "journal" / "processes";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path path = dir / "recent.jsonl";

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) write_frames(path);

  JournalReader r(path);
  int polls = 0, status = 0;
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    read_journal(r);
    ++polls;
    ASSERT_TRUE(all_written_in_order(r)) << "at poll " << polls;
    ASSERT_LE(r.entries.size(), JournalReader::kKeep);
    if (done == child) break;
    usleep(1000);
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // The poll after the writer ended saw the file as it stays: the last 2000, complete.
  read_journal(r);
  ASSERT_EQ(r.entries.size(), JournalReader::kKeep);
  EXPECT_EQ(r.entries.front().at, kFrames - JournalReader::kKeep + 1);
  EXPECT_EQ(r.entries.back().at, kFrames);
  EXPECT_TRUE(all_written_in_order(r));
  EXPECT_TRUE(r.partial.empty());
}

}  // namespace
}  // namespace tovel::events
