// The journal file in temporary folders: the writer's appends, its trim and its one
// warning, and the reader's polls of a file that grows, is half written, is replaced,
// goes away or holds lines it cannot read.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>

#include "tovel/data/log.h"
#include "tovel/events/journal.h"

namespace tovel::events {
namespace {

namespace fs = std::filesystem;

// Deletes whatever an earlier run or case left under this name, so calling it again with the same
// name, as the case loops do, throws away the previous case's files.
fs::path fresh_dir(const std::string& name) {
  const fs::path dir = fs::path(TOVEL_TEST_TMP) / "journal" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Binary mode keeps carriage returns visible to the comparisons. A file that cannot be opened
// reads as an empty string, so a match with "" does not prove that the file exists.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Overwrites in place and closes the stream on return, so the next read sees the bytes. The parent
// folder has to exist already.
void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

void append_file(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::app);
  out << bytes;
}

// The line of a Saved entry at frame `at`.
Entry saved_at(std::uint64_t at) { return Entry{Volume::from_index(0), at, 1718000000, Saved{1}}; }
// Expected bytes come from write_entry itself, so comparisons with them check which lines are in
// the file, their order and their endings, not how an entry is spelled.
std::string line_at(std::uint64_t at) { return write_entry(saved_at(at)) + "\n"; }
// The second argument is a count, not an end: lines_from(502, 2000) covers frames 502 to 2501.
std::string lines_from(std::uint64_t first, std::uint64_t count) {
  std::string out;
  for (std::uint64_t at = first; at < first + count; ++at) out += line_at(at);
  return out;
}

// The fixed clock returns the same time that saved_at puts in its entries, and the volume is the
// same too. If either differed, the written lines would not equal line_at.
Journal open_with_clock(const fs::path& path) {
  Journal j = Journal::open(path, Volume::from_index(0));
  j.set_clock([] { return std::uint64_t{1718000000}; });
  return j;
}

TEST(JournalWriter, CreatesTheFolderAndTheFileOnTheFirstWrite) {
  const struct Case {
    const char* name;
    fs::path under;
  } cases[] = {
      {"a missing file", ""},
      {"a missing folder", "data/deeper"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty `under` adds no folder, so the first case tests a missing file in a folder that
    // exists.
    const fs::path path = fresh_dir("create") / c.under / "recent.jsonl";
    Journal j = open_with_clock(path);
    EXPECT_EQ(j.lines(), 0u);
    EXPECT_FALSE(fs::exists(path.parent_path() / "recent.jsonl"));
    // Two equal events in one frame are both kept. Recording only queues them: the file appears at
    // the write, which also empties the queue.
    j.record(7, Saved{1}, {});
    j.record(7, Saved{1}, {});
    EXPECT_FALSE(fs::exists(path));
    j.write(7);
    EXPECT_EQ(read_file(path), line_at(7) + line_at(7));
    EXPECT_EQ(j.lines(), 2u);
    EXPECT_TRUE(j.pending().empty());
    // A frame without events opens nothing.
    j.write(8);
    EXPECT_EQ(j.lines(), 2u);
  }
}

// The count is of line feeds, not of lines as a reader sees them: "a\nb\nc" counts 2 because its
// last line has no end yet.
TEST(JournalWriter, OpeningCountsTheLineFeedsOfTheFile) {
  const struct Case {
    const char* name;
    std::string bytes;
    std::uint64_t lines;
  } cases[] = {
      {"three lines, the last unfinished", "a\nb\nc", 2},
      {"three finished lines", "a\nb\nc\n", 3},
      {"carriage returns", "a\r\nb\r\n", 2},
      {"an empty file", "", 0},
      {"more than one read's worth", std::string(200000, '\n'), 200000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = fresh_dir("count") / "recent.jsonl";
    write_file(path, c.bytes);
    EXPECT_EQ(Journal::open(path, Volume{}).lines(), c.lines);
  }
}

// `before` is the count ahead of one more append. From 2499 the file reaches 2500 and is left
// alone; from 2500 it reaches 2501, the first count that trims.
TEST(JournalWriter, TrimsToTheLastTwoThousandOnlyPastTwoThousandFiveHundred) {
  const struct Case {
    std::uint64_t before;
    bool trims;
  } cases[] = {{2499, false}, {2500, true}, {2501, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    const fs::path dir = fresh_dir("trim");
    const fs::path path = dir / "recent.jsonl";
    write_file(path, lines_from(1, c.before));
    Journal j = open_with_clock(path);
    ASSERT_EQ(j.lines(), c.before);
    j.record(c.before + 1, Saved{1}, {});
    j.write(c.before + 1);
    const std::uint64_t total = c.before + 1;
    if (c.trims) {
      // With 2500 lines before, total is 2501 and the first kept frame is 2501 - 1999 = 502, which
      // leaves 502 to 2501, exactly 2000 lines.
      EXPECT_EQ(read_file(path), lines_from(total - 1999, 2000));
      EXPECT_EQ(j.lines(), 2000u);
    } else {
      EXPECT_EQ(read_file(path), lines_from(1, total));
      EXPECT_EQ(j.lines(), total);
    }
    // The trim builds its result under this second name, and nothing may be left there whether or
    // not a trim ran.
    EXPECT_FALSE(fs::exists(dir / "recent.jsonl.new"));
  }
}

TEST(JournalWriter, ATrimEndsEveryLineWithALineFeed) {
  const struct Case {
    const char* name;
    std::string text;
    std::uint64_t keep;
    std::string kept;
    std::uint64_t count;
  } cases[] = {
      {"carriage returns before line feeds go", "a\r\nb\r\nc\r\n", 2, "b\nc\n", 2},
      {"an unfinished last line is finished", "a\nb\nc", 2, "b\nc\n", 2},
      {"a lone carriage return stays", "a\rb\nc\r", 5, "a\rb\nc\r\n", 2},
      {"empty lines are lines", "a\n\nb\n", 2, "\nb\n", 2},
      {"fewer than kept", "a\n", 3, "a\n", 1},
      {"nothing", "", 3, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The count includes a last line that had no line feed, since the kept text gives it one:
    // "a\rb\nc\r" holds one line feed but yields two lines.
    const KeptLines k = keep_last_lines(c.text, c.keep);
    EXPECT_EQ(k.text, c.kept);
    EXPECT_EQ(k.count, c.count);
  }

  // Through the writer: a file of CRLF lines comes out of its trim with plain ones.
  const fs::path path = fresh_dir("crlf") / "recent.jsonl";
  std::string crlf;
  // 2500 lines sit just at the limit, so the single append below is what sets off the trim.
  for (std::uint64_t at = 1; at <= 2500; ++at) crlf += write_entry(saved_at(at)) + "\r\n";
  write_file(path, crlf);
  Journal j = open_with_clock(path);
  j.record(2501, Saved{1}, {});
  j.write(2501);
  EXPECT_EQ(read_file(path), lines_from(502, 2000));
}

class JournalWarning : public testing::Test {
 protected:
  // The console log is shared by the tests of this process, so warnings left by an earlier one are
  // taken out first; otherwise the counts below would include them.
  void SetUp() override {
    // Installed once: each install replaces the last and keeps the filter it replaced.
    static const bool installed = (log::install(*log::Filter::parse("warn")), true);
    (void)installed;
    (void)log::ConsoleLog::take();
  }
};

TEST_F(JournalWarning, AFailingJournalWarnsOnceAndDropsItsLines) {
  const struct Case {
    const char* name;
    // Makes the folder so that the journal at the returned path cannot be written.
    std::function<fs::path(const fs::path&)> spoil;
    // The system's own wording for the error, expected right after the path in the warning.
    std::string cause;
  } cases[] = {
      {"a file where the folder should be",
       [](const fs::path& dir) {
         // A regular file stands where a parent folder is needed, so the folders below it cannot
         // be created.
         write_file(dir / "blocker", "x");
         return dir / "blocker" / "data" / "recent.jsonl";
       },
       "Not a directory"},
      {"a folder where the journal should be",
       [](const fs::path& dir) {
         // A folder takes the journal's own name, so its parent exists but the path cannot be
         // opened for appending.
         fs::create_directories(dir / "recent.jsonl");
         return dir / "recent.jsonl";
       },
       "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = c.spoil(fresh_dir("unwritable"));
    Journal j = open_with_clock(path);
    // Three frames fail in a row. Each must still empty the queue, or a journal that cannot be
    // written would pile up entries, while the warning count below stays at one for all three.
    for (int frame = 0; frame < 3; ++frame) {
      j.record(frame, Saved{1}, {});
      j.write(frame);
      EXPECT_TRUE(j.pending().empty());
      EXPECT_EQ(j.lines(), 0u);
    }
    EXPECT_TRUE(j.failed());
    const std::vector<std::string> warnings = log::ConsoleLog::take();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(path.string() + ": " + c.cause), std::string::npos) << warnings[0];
  }
}

TEST_F(JournalWarning, AFailedTrimIsTriedAgainAtTheNextWrite) {
  const fs::path path = fresh_dir("bad-trim") / "recent.jsonl";
  // The byte 0xFF never occurs in UTF-8. It forms one line, and frames 2 to 2500 add 2499, so the
  // file starts at 2500 lines and the next append makes a trim due.
  write_file(path, "\xFF\n" + lines_from(2, 2499));
  Journal j = open_with_clock(path);
  j.record(2501, Saved{1}, {});
  j.write(2501);
  // The append went through; the trim could not read the file as text.
  EXPECT_EQ(j.lines(), 2501u);
  const std::vector<std::string> warnings = log::ConsoleLog::take();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find(path.string() + ": not UTF-8 text"), std::string::npos) << warnings[0];

  // Once the bad line is mended, the next write trims, without a word.
  std::string text = read_file(path);
  // One byte is exchanged for another, so the line count stays 2501. The line is still no journal
  // entry: the trim needs valid text, not readable entries.
  text[0] = 'x';
  write_file(path, text);
  j.record(2502, Saved{1}, {});
  j.write(2502);
  EXPECT_EQ(j.lines(), 2000u);
  // The append makes 2502 lines, so 502 go: the mended one and frames 2 to 502.
  EXPECT_EQ(read_file(path), lines_from(503, 2000));
  EXPECT_TRUE(log::ConsoleLog::take().empty());
}

// A reader whose size queries are counted.
struct CountedReader {
  explicit CountedReader(const fs::path& path) : reader(path) {
    // The lambda holds this object's address, so a CountedReader must stay where it was built; a
    // copy's queries would be counted in the original.
    reader.size_of = [this](const fs::path& p) {
      ++queries;
      return JournalReader::file_size(p);
    };
  }
  std::vector<std::uint64_t> ats() const {
    std::vector<std::uint64_t> out;
    for (const Entry& e : reader.entries) out.push_back(e.at);
    return out;
  }
  JournalReader reader;
  int queries = 0;
};

std::vector<std::uint64_t> range(std::uint64_t first, std::uint64_t count) {
  std::vector<std::uint64_t> out;
  for (std::uint64_t at = first; at < first + count; ++at) out.push_back(at);
  return out;
}

TEST(JournalReader, APollOfAnUnchangedFileReadsNothing) {
  const fs::path path = fresh_dir("unchanged") / "recent.jsonl";
  write_file(path, lines_from(1, 3));
  CountedReader r(path);
  EXPECT_TRUE(read_journal(r.reader));
  EXPECT_EQ(r.ats(), range(1, 3));
  // Bytes of the same length and another start: a reader that opened the file would see
  // them as a replaced file and start over.
  const std::string same_size = lines_from(4, 3);
  // Frames 1 to 6 all have one digit, so both texts are equally long. If the sizes differed, the
  // poll would rightly read the file and the test would prove nothing.
  ASSERT_EQ(same_size.size(), read_file(path).size());
  write_file(path, same_size);
  const int before = r.queries;
  EXPECT_FALSE(read_journal(r.reader));
  // A poll of an unchanged file costs exactly one size query.
  EXPECT_EQ(r.queries, before + 1);
  EXPECT_EQ(r.ats(), range(1, 3));
}

TEST(JournalReader, AHalfWrittenLineWaitsForItsEnd) {
  const fs::path path = fresh_dir("half") / "recent.jsonl";
  const std::string second = line_at(2);
  write_file(path, line_at(1) + second.substr(0, 20));
  JournalReader r(path);
  EXPECT_TRUE(read_journal(r));
  EXPECT_EQ(r.entries.size(), 1u);
  EXPECT_EQ(r.partial, second.substr(0, 20));
  append_file(path, second.substr(20, 10));
  // The file grew, yet no line was finished: the poll reports changed entries, not new bytes.
  EXPECT_FALSE(read_journal(r));
  append_file(path, second.substr(30));
  EXPECT_TRUE(read_journal(r));
  ASSERT_EQ(r.entries.size(), 2u);
  EXPECT_EQ(r.entries[1], saved_at(2));
  EXPECT_TRUE(r.partial.empty());
}

TEST(JournalReader, AReplacedFileIsReadFromItsStart) {
  const struct Case {
    const char* name;
    std::string replacement;
    std::vector<std::uint64_t> ats;
  } cases[] = {
      {"shorter than what was read", lines_from(4, 2), range(4, 2)},
      {"a few bytes longer, another first line", lines_from(11, 5), range(11, 5)},
      {"longer, another first line", lines_from(20, 9), range(20, 9)},
      {"emptied", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = fresh_dir("replaced");
    write_file(dir / "recent.jsonl", lines_from(1, 5));
    CountedReader r(dir / "recent.jsonl");
    ASSERT_TRUE(read_journal(r.reader));
    // Replaced the way the writer's trim does it.
    write_file(dir / "recent.jsonl.new", c.replacement);
    fs::rename(dir / "recent.jsonl.new", dir / "recent.jsonl");
    EXPECT_TRUE(read_journal(r.reader));
    EXPECT_EQ(r.ats(), c.ats);
    // More lines after the replacement come on top of the new file's.
    append_file(dir / "recent.jsonl", line_at(100));
    // The offset must now be the end of the new file. One left from the old file would miss this
    // line or read it from the wrong place.
    EXPECT_TRUE(read_journal(r.reader));
    std::vector<std::uint64_t> more = c.ats;
    more.push_back(100);
    EXPECT_EQ(r.ats(), more);
  }
}

TEST(JournalReader, AFileThatGoesClearsTheEntries) {
  const fs::path dir = fresh_dir("gone");
  JournalReader never(dir / "never.jsonl");
  // A file that was never there is no change, so the first poll returns false.
  EXPECT_FALSE(read_journal(never));

  write_file(dir / "recent.jsonl", lines_from(1, 2));
  JournalReader r(dir / "recent.jsonl");
  EXPECT_TRUE(read_journal(r));
  fs::remove(dir / "recent.jsonl");
  // Losing the file is reported once, when the entries are cleared; the next poll finds nothing
  // left to clear.
  EXPECT_TRUE(read_journal(r));
  EXPECT_TRUE(r.entries.empty());
  EXPECT_EQ(r.offset, 0u);
  EXPECT_FALSE(read_journal(r));
}

TEST(JournalReader, KeepsTheLastTwoThousandOldestFirst) {
  const fs::path path = fresh_dir("many") / "recent.jsonl";
  write_file(path, lines_from(1, 3000));
  CountedReader r(path);
  EXPECT_TRUE(read_journal(r.reader));
  EXPECT_EQ(r.ats(), range(1001, 2000));
  // One more line is a change though the count stays.
  append_file(path, line_at(3001));
  EXPECT_TRUE(read_journal(r.reader));
  // Frame 3001 pushes out 1001, so the result of a poll cannot rest on comparing entry counts.
  EXPECT_EQ(r.ats(), range(1002, 2000));
}

TEST(JournalReader, SkipsLinesThatDoNotRead) {
  const fs::path path = fresh_dir("bad-lines") / "recent.jsonl";
  // Between two good lines stand text that is not JSON, an empty line and an entry with an unknown
  // volume name. The last line ends in a carriage return and line feed and must still read.
  write_file(path, line_at(1) + "not JSON\n\n" + R"({"volume":"Zed","at":2,"time":0,"event":["Saved",1]})" + "\n" +
                       line_at(3) + "\r\n");
  JournalReader r(path);
  EXPECT_TRUE(read_journal(r));
  ASSERT_EQ(r.entries.size(), 2u);
  EXPECT_EQ(r.entries[0], saved_at(1));
  EXPECT_EQ(r.entries[1], saved_at(3));
}

// A Saved line at `at` whose first 512 bytes are all there is to tell it from another.
std::string long_line(std::uint64_t at) {
  // The frame number comes before the padding, so two such lines already differ within their first
  // 512 bytes. The extra "pad" member does not stop the entry from being read.
  return fmt::format(R"({{"volume":"Sal","at":{},"time":0,"event":["Saved",1],"pad":"{}"}})", at,
                     std::string(600, 'p')) +
         "\n";
}

TEST(JournalReader, AFirstLineLongerThanItsStartIsComparedByItsStart) {
  const fs::path dir = fresh_dir("long-first");
  write_file(dir / "recent.jsonl", long_line(1) + line_at(2));
  JournalReader r(dir / "recent.jsonl");
  EXPECT_TRUE(read_journal(r));
  // Only 512 bytes of the longer line are kept for the comparison.
  EXPECT_EQ(r.first_line, long_line(1).substr(0, 512));
  // A trim that has grown back past the old offset: the size says nothing, the start
  // does. Read from the old offset it would have begun in the middle of a line.
  write_file(dir / "recent.jsonl.new", long_line(5) + long_line(6));
  fs::rename(dir / "recent.jsonl.new", dir / "recent.jsonl");
  EXPECT_TRUE(read_journal(r));
  ASSERT_EQ(r.entries.size(), 2u);
  EXPECT_EQ(r.entries[0].at, 5u);
  EXPECT_EQ(r.entries[1].at, 6u);
}

}  // namespace
}  // namespace tovel::events
