// Pad log lines, the log file and its card, and the folder copy a replay plays on.
#include <sys/stat.h>

#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "iso_builder.h"
#include "tovel/game/folder_copy.h"
#include "tovel/game/mode.h"
#include "tovel/game/padlog.h"
#include "folder_snapshot.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;

using test::read_text;

// Maps each regular file's path, relative to the folder, to its contents. Folders do not appear,
// nor do links to folders, which the iterator does not enter. A missing folder gives an empty map
// just as an empty one does, so tests that care also ask is_directory.
std::map<std::string, std::string> files_below(const fs::path& folder) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); ++it)
    if (it->is_regular_file()) out[fs::relative(it->path(), folder).string()] = read_text(it->path());
  return out;
}

// The defaults of 128 are the resting stick bytes, the same that PadSample::neutral() writes in
// the quit prompt line further down.
PadSample pad(std::uint32_t b, std::uint8_t lx = 128, std::uint8_t ly = 128, std::uint8_t rx = 128,
              std::uint8_t ry = 128) {
  PadSample s;
  s.buttons = b, s.lx = lx, s.ly = ly, s.rx = rx, s.ry = ry;
  return s;
}

TEST(PadLog, ParsesLines) {
  // The parser has three outcomes: an error (Bad), success with nothing in it (Skip), and success
  // with a pad sample or a console entry. A line without the bar before "bytes" is skipped, while
  // one that has it but carries broken fields is an error.
  enum Kind { Pad, Console, Skip, Bad };
  // Stick bytes are decimal, so "0012" is 12 and 256 is refused. Buttons are hexadecimal and
  // limited to 32 bits, so 100000000 is one digit too long. Text after the buttons is ignored. A
  // console line loses exactly one space after the word, so a second space stays in the text. The
  // no-break space case splits its literal because "\xA0" followed directly by "10" would be read
  // as one longer hex escape.
  struct Case {
    std::string line;
    Kind kind;
    PadSample sample = {};
    std::string text = {};
  } cases[] = {
      {"7 kept | bytes 128 128 128 128 buttons 0000 |", Pad, pad(0)},
      {"5 | bytes +12 0012 3 4 buttons +FfFf extra words", Pad, pad(0xffff, 12, 12, 3, 4)},
      {"12 pad 0 events 1 | bytes 1 2 3 4 buttons 2000 | l 0.000 0 r 0.000 0 direct 2000 | s", Pad, pad(0x2000, 1, 2, 3, 4)},
      {"a text | bytes 1 2 3 4\tbuttons \xC2\xA0" "10", Pad, pad(0x10, 1, 2, 3, 4)},
      {"5 | bytes 1 2 3 buttons 10", Bad},
      {"5 | bytes 1 2 3 256 buttons 0", Bad},
      {"5 | bytes 1 2 3 4 Buttons 0", Bad},
      {"5 | bytes -1 2 3 4 buttons 0", Bad},
      {"5 | bytes 1 2 3 4 buttons 100000000", Bad},
      {"5 | bytes 1 2 3 4 buttons +", Bad},
      {"bytes 1 2 3 4 buttons 0", Skip},
      {"tovel-game build abc", Skip},
      {"", Skip},
      {"console ", Console, {}, ""},
      {"console  help me", Console, {}, " help me"},
      {"console", Skip},
      {"  console x", Skip},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    auto r = parse_pad_log_line(c.line);
    if (c.kind == Bad) {
      EXPECT_FALSE(r.has_value());
      continue;
    }
    ASSERT_TRUE(r.has_value());
    if (c.kind == Skip) {
      EXPECT_FALSE(r->has_value());
      continue;
    }
    ASSERT_TRUE(r->has_value());
    if (c.kind == Pad) EXPECT_EQ(std::get<PadSample>(**r), c.sample);
    else EXPECT_EQ(std::get<ConsoleEntry>(**r).text, c.text);
  }
}

// A mode with a fixed status text, which is the "where" at the end of the lines logged while a
// file is open.
class Named final : public Mode {
 public:
  gs::GsFrame step(const PadFrame&) override { return {}; }
  std::string status_text() const override { return "where"; }
  std::string console_command(std::string_view) override { return {}; }
};

TEST(PadLog, AStartWritesTheWholeHistoryAndTheCard) {
  const fs::path dir = test::scratch_dir("padlog_start");
  fs::create_directories(dir / "card" / "sub");
  std::ofstream(dir / "card" / "a") << "A";
  std::ofstream(dir / "card" / "sub" / "b") << "B";
  PadLog log(dir / "card");
  Named mode;
  PadFrame f;
  // No file is open yet, so these samples go into the history. It keeps the bytes and buttons and
  // numbers the lines by position from 0; the frame numbers 1, 2 and 3 given here do not appear in
  // the file.
  log.write_pad_line(mode, 1, pad(0x40), f, "");
  log.write_pad_line(mode, 2, pad(0, 255, 0), f, "");
  // A console line keeps its place between the pads around it but is not a frame, so start reports
  // 3 and not 4.
  log.record_console("story 3");
  log.write_pad_line(mode, 3, pad(0x2000), f, "");
  // An older run's card folder is replaced.
  fs::create_directories(dir / "x.log.card");
  std::ofstream(dir / "x.log.card" / "stale") << "old";

  // The logs folder is not made here first; start has to create the parent of the path it is
  // given.
  auto n = log.start(dir / "logs" / "x.log", "tovel-game build t\n");
  ASSERT_TRUE(n.has_value()) << n.error();
  EXPECT_EQ(*n, 3u);
  log.stop();
  // A log without a card still replaces the folder beside the file, so the stale one has to end up
  // present and empty.
  PadLog second(std::nullopt);
  ASSERT_TRUE(second.start(dir / "x.log", "tovel-game build t\n"));
  EXPECT_TRUE(fs::is_directory(dir / "x.log.card"));
  EXPECT_TRUE(files_below(dir / "x.log.card").empty());

  PadFrame live;
  // The live frame supplies the part after the second bar: the angle prints as -1.571 with three
  // decimals, and the held buttons as "direct 2000". The raw bytes and buttons come from the
  // sample instead.
  live.held = 0x2000, live.left_angle = -1.5707964f, live.left_magnitude = 255;
  // Stopping did not clear the history, so this second start writes the three kept frames and the
  // console line again before the live lines.
  log.start(dir / "x.log", "tovel-game build t\n");
  log.write_pad_line(mode, 4, pad(0x2000), live, "pad 0 events 2");
  log.write_quit_prompt_line(5, PadSample::neutral(), "where");
  log.record_console("help");
  EXPECT_EQ(log.stop(), dir / "x.log");
  // The first stop returns the path it closed; with nothing open, stop returns no path.
  EXPECT_EQ(log.stop(), std::nullopt);
  EXPECT_EQ(read_text(dir / "x.log"),
            "tovel-game build t\n\n"
            "0 kept | bytes 128 128 128 128 buttons 0040 |\n"
            "1 kept | bytes 255 0 128 128 buttons 0000 |\n"
            "console story 3\n"
            "2 kept | bytes 128 128 128 128 buttons 2000 |\n"
            "4 pad 0 events 2 | bytes 128 128 128 128 buttons 2000 | l -1.571 255 r 0.000 0 direct 2000 | where\n"
            "5 quit prompt | bytes 128 128 128 128 buttons 0000 | where\n"
            "console help\n");
  EXPECT_EQ(files_below(dir / "x.log.card"), (std::map<std::string, std::string>{{"a", "A"}, {"sub/b", "B"}}));

  auto queue = read_pad_log(dir / "x.log");
  ASSERT_TRUE(queue.has_value()) << queue.error();
  // The seven entries are three kept frames, the live frame, the quit prompt and two console
  // lines. The header and the blank line are skipped, and the quit prompt counts as a pad.
  EXPECT_EQ(queue->size(), 7u);
  EXPECT_EQ(pad_entries(*queue), 5u);
}

TEST(PadLog, TheConsoleCommandStartsRefusesAndStops) {
  const fs::path dir = test::scratch_dir("padlog_command");
  PadLog log(std::nullopt);
  EXPECT_EQ(pad_log_command(log, {"stop"}, "h", dir), "no pad log is being written");
  // Without an argument the command makes up a name starting with "pad-" in the folder given. The
  // replies are then compared with the path the log itself reports.
  const std::string started = pad_log_command(log, {}, "h", dir / "padlogs");
  ASSERT_TRUE(log.is_open()) << started;
  const std::string path = log.path()->string();
  EXPECT_TRUE(path.starts_with((dir / "padlogs" / "pad-").string())) << path;
  EXPECT_EQ(started, "writing " + path + " (0 frames since power-on so far, the card into " + path +
                         ".card); pad_log stop ends it. Send both.");
  EXPECT_EQ(pad_log_command(log, {"other.log"}, "h", dir), "already writing " + path + " (pad_log stop ends it)");
  EXPECT_EQ(pad_log_command(log, {"stop"}, "h", dir), "pad log closed: " + path + " (and " + path + ".card)");
  EXPECT_EQ(pad_log_command(log, {"stop"}, "h", dir), "no pad log is being written");
  std::ofstream(dir / "file") << "x";
  // A regular file stands where the path needs a folder, so the log cannot be created. The refusal
  // begins with the path and leaves the log closed.
  const std::string refused = pad_log_command(log, {(dir / "file" / "x.log").string()}, "h", dir);
  EXPECT_TRUE(refused.starts_with((dir / "file" / "x.log").string() + ": ")) << refused;
  EXPECT_FALSE(log.is_open());
}

TEST(PadLog, ReplaysPadsAndRunsTheConsoleLinesOnTheWay) {
  ReplayQueue q{pad(1), ConsoleEntry{"a"}, ConsoleEntry{"b"}, pad(2), ConsoleEntry{"c"}};
  std::vector<std::string> ran;
  auto run = [&](const std::string& l) {
    ran.push_back(l);
    return std::string("ok");
  };
  // Each call runs the console entries at the front of the queue until it reaches a pad. The first
  // runs nothing, the second runs "a" and "b" before pad 2, and the third runs "c", finds the
  // queue empty and returns no pad.
  EXPECT_EQ(next_replay_pad(q, run, 0), pad(1));
  EXPECT_EQ(next_replay_pad(q, run, 1), pad(2));
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(next_replay_pad(q, run, 2), std::nullopt);
  EXPECT_EQ(ran.back(), "c");
  EXPECT_TRUE(q.empty());
}

TEST(PadLog, OpeningAReplayCopiesItsCardAndReportsBadFiles) {
  const fs::path dir = test::scratch_dir("padlog_replay");
  // The header is skipped, the pad line ends in a carriage return and line feed, and the console
  // line has no line end at all; two entries remain.
  std::ofstream(dir / "r.log") << "header\n0 kept | bytes 128 128 128 128 buttons 0000 |\r\nconsole x";
  auto none = open_replay(dir / "r.log", dir / "mine");
  ASSERT_TRUE(none.has_value()) << none.error();
  EXPECT_EQ(none->card, dir / "mine");  // no card kept with the log
  EXPECT_EQ(none->queue.size(), 2u);

  fs::create_directories(dir / "r.log.card");
  std::ofstream(dir / "r.log.card" / "s") << "save";
  // With a card beside the log, the replay gets a copy under its own name, so that playing does
  // not change the card kept with the log.
  auto copied = open_replay(dir / "r.log", std::nullopt);
  ASSERT_TRUE(copied.has_value());
  EXPECT_EQ(copied->card, dir / "r.log.card-replay");
  EXPECT_EQ(read_text(dir / "r.log.card-replay" / "s"), "save");

  auto missing = open_replay(dir / "none.log", std::nullopt);
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(missing.error().starts_with((dir / "none.log").string() + ": ")) << missing.error();
  // These two bytes cannot occur in UTF-8 text. The file exists, so the refusal comes from its
  // contents.
  std::ofstream(dir / "bin.log") << "\xff\xfe";
  EXPECT_FALSE(read_pad_log(dir / "bin.log").has_value());
}

// A log is read line by line whatever ends its lines: a carriage return before a line
// feed goes with it, the last line needs no line feed, and a line feed at the very end opens
// no further line. A bad line is quoted without its line end.
TEST(PadLog, LinesReadTheSameWhateverEndsThem) {
  const fs::path dir = test::scratch_dir("padlog_line_ends");
  const std::string a = "1 | bytes 1 2 3 4 buttons 0010 |", b = "console help", c = "2 | bytes 5 6 7 8 buttons 4000 |";
  const ReplayQueue want{pad(0x10, 1, 2, 3, 4), ConsoleEntry{"help"}, pad(0x4000, 5, 6, 7, 8)};
  struct Case {
    const char* name;
    std::string text;
    ReplayQueue queue;
  } kCases[] = {
      {"line feeds", "head\n" + a + "\n" + b + "\n" + c + "\n", want},
      {"carriage returns and line feeds", "head\r\n" + a + "\r\n" + b + "\r\n" + c + "\r\n", want},
      {"no line end after the last line", "head\n" + a + "\r\n" + b + "\n" + c, want},
      {"blank lines between", "\n\r\n" + a + "\n\n" + b + "\r\n\r\n" + c + "\n", want},
      {"a console line ending in a carriage return loses it", "console x\r\n", {ConsoleEntry{"x"}}},
      {"nothing", "", {}},
      {"a lone line feed", "\n", {}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    // Binary mode keeps the line ends exactly as written in the case. The unnamed stream closes at
    // the end of the statement, so the text is in the file before it is read.
    std::ofstream(dir / "log", std::ios::binary | std::ios::trunc) << k.text;
    auto read = read_pad_log(dir / "log");
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(*read, k.queue);
  }
  // One bad line between two good ones fails the whole read; no partial queue comes back.
  std::ofstream(dir / "bad", std::ios::binary) << a << "\r\n5 | bytes 1 2 3 buttons 10\r\n" << c << "\r\n";
  auto bad = read_pad_log(dir / "bad");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(), (dir / "bad").string() + ": a pad line I cannot read: 5 | bytes 1 2 3 buttons 10");
}

TEST(FolderCopy, ReplacesTheTargetWithoutFollowingLinks) {
  const fs::path dir = test::scratch_dir("folder_copy");
  const fs::path src = dir / "src", dst = dir / "dst", outside = dir / "outside";
  fs::create_directories(src / "sub");
  fs::create_directories(outside);
  std::ofstream(src / "a") << "A";
  std::ofstream(src / "sub" / "b") << "B";
  // A mode that differs from the usual default for new files, so that the later check shows the
  // permissions were copied.
  chmod((src / "a").c_str(), 0640);
  std::ofstream(outside / "keep") << "K";
  // Neither this link nor what lies behind it may reach the copy.
  fs::create_directory_symlink(outside, src / "link");
  fs::create_directories(dst);
  std::ofstream(dst / "old") << "gone";
  // A link in the old target: removing the target must not reach through it.
  fs::create_directory_symlink(outside, dst / "into_outside");

  ASSERT_TRUE(copy_folder(src, dst).has_value());
  EXPECT_EQ(files_below(dst), (std::map<std::string, std::string>{{"a", "A"}, {"sub/b", "B"}}));
  // files_below leaves out links to folders, so the link is looked for by itself. symlink_status
  // looks at the link and not at what it points to.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dst / "link")));
  EXPECT_EQ((fs::status(dst / "a").permissions() & fs::perms::all), fs::perms(0640));
  EXPECT_EQ(read_text(outside / "keep"), "K");

  // A target that is itself a link to a folder: the link goes, not the folder.
  fs::remove_all(dst);
  fs::create_directory_symlink(outside, dst);
  ASSERT_TRUE(copy_folder(src, dst).has_value());
  EXPECT_FALSE(fs::is_symlink(dst));
  EXPECT_EQ(read_text(outside / "keep"), "K");

  fs::create_directories(dir / "empty");
  ASSERT_TRUE(copy_folder(dir / "empty", dst).has_value());
  EXPECT_TRUE(files_below(dst).empty());
  auto failed = copy_folder(dir / "nothing", dst);
  EXPECT_FALSE(failed.has_value());
  // An empty file map alone would also fit a missing target, so the folder is checked separately:
  // after a failed copy it is still there.
  EXPECT_TRUE(fs::is_directory(dst));
  EXPECT_TRUE(files_below(dst).empty());
}

}  // namespace
}  // namespace tovel
