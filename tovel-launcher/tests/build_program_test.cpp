// The built program building synthetic discs as a player would run it: --build-job and
// its wire lines, --add-disc with --status, --build, cancel, and a build stopped hard
// (SIGKILL, a file-size limit) leaving a folder the next build and --status handle, and
// every written table group read back from the containers and from a bare image's port
// folder.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "archive_builder.h"
#include "folder_snapshot.h"
#include "iso_builder.h"
#include "manifest_disc.h"
#include "placed_program.h"
#include "qrs_builder.h"
#include "table_files.h"
#include "table_records.h"
#include "tovel/build/port_data.h"
#include "tovel/codex/codex.h"
#include "tovel/data/datadir.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/gcmn.h"
#include "tovel/data/store.h"
#include "tovel/event/load.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::has_part_file;
using test::snapshot;


// A child of the built program with pipes on its standard input and output.
struct Child {
  pid_t pid = -1;
  int in = -1;
  FILE* out = nullptr;

  std::optional<std::string> line() {
    char* buf = nullptr;
    std::size_t cap = 0;
    ssize_t n = getline(&buf, &cap, out);
    std::optional<std::string> l;
    if (n > 0) l = std::string(buf, static_cast<std::size_t>(n) - (buf[n - 1] == '\n' ? 1 : 0));
    std::free(buf);
    return l;
  }
  void send(std::string_view text) { (void)!write(in, text.data(), text.size()); }
  void close_input() {
    if (in >= 0) close(in);
    in = -1;
  }
  int wait() {
    close_input();
    while (line()) {
    }
    fclose(out);
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  }
};

// The codex opened on `path` holds the rows the build placed from the volume's programs:
// the fixture's tables name each row by its table, its number and the volume (the first
// row of a table carries a character past ASCII), and give its values by a pattern of the
// volume's own, so a row read from another place, another volume or not at all shows.
void expect_codex_of_built_volume(Volume vol, const fs::path& path) {
  auto opened = codex::Codex::open(vol, path);
  ASSERT_TRUE(opened) << opened.error();
  const codex::Codex& c = *opened;
  struct Expected {
    std::size_t items, members;
    std::int32_t first_price;
    std::int32_t first_level;
  } const kVolumes[] = {{1199, 18, -902555984, -27088}, {1202, 21, -1170134537, -17915}};
  const Expected& e = kVolumes[vol.index()];
  const std::string v = fmt::format("v{}", vol.index() + 1);
  const auto name = [](const codex::GameText& t) { return codex::spans_text(t); };
  EXPECT_EQ(c.items.size(), e.items);
  EXPECT_EQ(c.skills.size(), 304u);
  EXPECT_EQ(c.enemies.size(), 352u);
  EXPECT_EQ(c.members.size(), e.members);
  EXPECT_EQ(c.ladders.size(), 10u);
  EXPECT_EQ(c.town_names.size(), 5u);
  EXPECT_EQ(c.server_names.size(), 5u);
  ASSERT_GE(c.items.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(c.items[i].key.text(), fmt::format("0 {}", i));
    EXPECT_EQ(name(c.items[i].name), fmt::format("weapon1 {} {}", 1 + 34 * i, v));
    EXPECT_EQ(c.items[i].price, e.first_price + std::int32_t(34 * i));
  }
  ASSERT_FALSE(c.skills.empty());
  EXPECT_EQ(name(c.skills[0].name), fmt::format("skills 0 {}\u3042", v));
  ASSERT_FALSE(c.enemies.empty());
  EXPECT_EQ(name(c.enemies[0].name), fmt::format("enemies 0 {}\u3042", v));
  EXPECT_EQ(c.enemies[0].level, e.first_level);
  ASSERT_FALSE(c.members.empty());
  EXPECT_EQ(name(c.members[0].name), fmt::format("chars 0 {}\u3042", v));
  EXPECT_EQ(name(c.town_names[0]), fmt::format("card 1 {}", v));
}

class BuildProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!test::tool_available("xorriso")) return;
    dir_ = test::scratch_dir("build_program");
    test::use_manifest_finders(dir_);
    std::ofstream known(dir_ / "known.txt");
    for (unsigned v = 0; v < 2; ++v) {
      Volume vol = Volume::from_index(v);
      Bytes gcmn = test::manifest_gcmn(vol);
      GcmnRow row = test::gcmn_row_for(vol, gcmn);
      rows_[v] = row;
      known << test::known_disc_line(row);
      test::IsoTree tree = test::manifest_series_disc(vol);
      tree.file("STREAM/MOVIE.PSS", test::pattern_bytes(1200000, 60 + v));
      tree.file("STREAM/TEXT.BIN", test::pattern_bytes(400000, 70 + v, true));
      ASSERT_TRUE(tree.write(dir_ / fmt::format("vol{}.iso", v + 1)));
    }
  }

  void SetUp() override {
    TOVEL_NEED_TOOL("xorriso");
    const char* env = std::getenv("TOVEL_PROGRAM");
    fs::path built = env && *env ? env : TOVEL_PROGRAM;
    ASSERT_TRUE(fs::exists(built)) << built;
    home_ = test::scratch_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    program_ = home_ / "tovel-quodle";
    test::place_program(built, program_);
    data_ = home_ / "tovel-quodle-data";
    game_ = data_ / "game";
    setenv("TOVEL_TEST_KNOWN_DISCS", (dir_ / "known.txt").c_str(), 1);
    // What these tests hold is the job's lines, folders and what reads back, not the
    // frames' level: a fast one halves a job (the writer's tests and the Program suite
    // build at the real level).
    setenv("TOVEL_TEST_ZSTD_LEVEL", "3", 1);
    set_known_gcmn_for_tests({rows_, 2});
  }
  void TearDown() override {
    unsetenv("TOVEL_TEST_KNOWN_DISCS");
    unsetenv("TOVEL_TEST_ZSTD_LEVEL");
    set_known_gcmn_for_tests({});
  }

  static fs::path image(unsigned v) { return dir_ / fmt::format("vol{}.iso", v + 1); }

  // `limit`: a file-size limit for the child, in bytes; `gate`: a descriptor the child
  // keeps (the read end of the start gate).
  Child start(const std::vector<std::string>& args, std::optional<rlim_t> limit = std::nullopt, int gate = -1) {
    int in[2], out[2];
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    pid_t pid = fork();
    if (pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      int err = open((home_ / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      dup2(err, 2);
      if (gate >= 0) fcntl(gate, F_SETFD, 0);
      if (limit) {
        signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
        rlimit r{*limit, *limit};
        setrlimit(RLIMIT_FSIZE, &r);
      }
      std::vector<char*> argv = {const_cast<char*>(program_.c_str())};
      for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program_.c_str(), argv.data());
      std::_Exit(127);
    }
    close(in[0]);
    close(out[1]);
    return Child{pid, in[1], fdopen(out[0], "r")};
  }

  struct Run {
    int code;
    std::vector<std::string> lines;
  };
  Run run(const std::vector<std::string>& args, std::optional<rlim_t> limit = std::nullopt) {
    Child c = start(args, limit);
    Run r{};
    while (auto l = c.line()) r.lines.push_back(*l);
    int status = c.wait();
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }
  Run build_job(const std::vector<unsigned>& volumes, std::optional<rlim_t> limit = std::nullopt) {
    std::vector<std::string> args{"--build-job", game_.string()};
    for (unsigned v : volumes) args.push_back(image(v).string());
    return run(args, limit);
  }

  // A build of both images, made once for the suite by the first test that asks and
  // copied into this test's game folder: a test about what comes after a build (a cancel,
  // a kill, its containers read back) starts from what a build job wrote without paying
  // for a job of its own. The stamp is written last, so a folder with one is whole.
  void use_suite_build() {
    const fs::path built = dir_ / "built";
    if (!fs::exists(built / "stamp.txt")) {
      Run r = run({"--build-job", built.string(), image(0).string(), image(1).string()});
      ASSERT_EQ(r.code, 0) << fmt::format("{}", fmt::join(r.lines, "\n"));
      ASSERT_EQ(r.lines.back(), "done");
    }
    fs::create_directories(data_);
    fs::copy(built, game_, fs::copy_options::recursive);
  }

  // Starts a build job of these images that stops itself once it has written a line
  // starting with `at`, and hands it back stopped there.
  Child stop_at(const std::vector<unsigned>& volumes, const std::string& at,
                std::optional<rlim_t> limit = std::nullopt) {
    // The job stops itself right after writing that line, so what the test does lands there.
    setenv("TOVEL_TEST_STOP_AFTER", at.c_str(), 1);
    std::vector<std::string> args{"--build-job", game_.string()};
    for (unsigned v : volumes) args.push_back(image(v).string());
    Child c = start(args, limit);
    unsetenv("TOVEL_TEST_STOP_AFTER");
    bool seen = false;
    while (auto l = c.line()) {
      if (l->starts_with(at)) {
        seen = true;
        break;
      }
    }
    EXPECT_TRUE(seen) << at;
    int status = 0;
    if (seen) waitpid(c.pid, &status, WUNTRACED);
    return c;
  }
  // Runs a build job of both images and kills it once a line starting with `at` comes.
  void kill_at(const std::string& at) {
    Child c = stop_at({0, 1}, at);
    kill(c.pid, SIGKILL);
    c.wait();
  }
  // Lets a stopped job go on to its end.
  Run resume(Child& c) {
    kill(c.pid, SIGCONT);
    Run r{};
    while (auto l = c.line()) r.lines.push_back(*l);
    int status = c.wait();
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }

  static inline fs::path dir_;
  static inline GcmnRow rows_[2];
  fs::path home_, program_, data_, game_;
};

TEST_F(BuildProgram, BuildJobWritesTheBuildAndSpeaksTheWireLines) {
  Run r = build_job({0, 1});
  ASSERT_EQ(r.code, 0) << fmt::format("{}", fmt::join(r.lines, "\n"));
  EXPECT_EQ(r.lines.back(), "done");
  EXPECT_EQ(r.lines.front(), fmt::format("say {}: .murk//Saltwhirl", image(0).string()));
  for (std::string_view want : {"progress 1 files 0 ", "progress 2 port-data 1 1", "progress 2 verify ",
                                "say .murk//Gleamrot: every file reads back as it was"}) {
    EXPECT_TRUE(std::any_of(r.lines.begin(), r.lines.end(), [&](const std::string& l) { return l.starts_with(want); }))
        << want;
  }
  for (const char* name : {"chunks.pak", "saltwhirl.disc", "gleamrot.disc", "build.txt", "stamp.txt"})
    EXPECT_TRUE(fs::exists(game_ / name)) << name;
  EXPECT_FALSE(has_part_file(game_));

  // Again with one image: the other volume comes from the build, not from its image.
  fs::rename(image(0), dir_ / "away.iso");
  Run again = build_job({1});
  fs::rename(dir_ / "away.iso", image(0));
  EXPECT_EQ(again.code, 0);
  EXPECT_NE(std::find(again.lines.begin(), again.lines.end(),
                      fmt::format("say keeping .murk//Saltwhirl from the build in {}", game_.string())),
            again.lines.end());
}

// Two build jobs let go at the same moment: the one that takes the build lock builds, the
// other is refused before it touches the folder, and every round leaves a whole build.
TEST_F(BuildProgram, TwoBuildsAtOnceBuildOnceAndLoseNothing) {
  ASSERT_NO_FATAL_FAILURE(use_suite_build());
  ASSERT_EQ(run({"--add-disc", image(0).string(), "--add-disc", image(1).string(), "--status"}).code, 0);
  const std::vector<std::string> args{"--build-job", game_.string(), image(0).string(), image(1).string()};
  constexpr int kRounds = 6;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    int gate[2];
    ASSERT_EQ(pipe2(gate, O_CLOEXEC), 0);
    setenv("TOVEL_TEST_START_GATE", std::to_string(gate[0]).c_str(), 1);
    Child jobs[2] = {start(args, std::nullopt, gate[0]), start(args, std::nullopt, gate[0])};
    unsetenv("TOVEL_TEST_START_GATE");
    close(gate[0]);
    close(gate[1]);  // both read the gate's end at once
    Run runs[2];
    for (int i = 0; i < 2; ++i) {
      while (auto l = jobs[i].line()) runs[i].lines.push_back(*l);
      const int status = jobs[i].wait();
      runs[i].code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const int built = runs[0].code == 0 ? 0 : 1;
    const Run& refused = runs[1 - built];
    ASSERT_EQ(runs[built].code, 0) << fmt::format("{}", fmt::join(runs[built].lines, "\n"));
    EXPECT_EQ(runs[built].lines.back(), "done");
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.lines, std::vector<std::string>{"failed a build is running already; wait for it to end"});
    EXPECT_FALSE(has_part_file(game_));
    Run status = run({"--status", "--verify"});
    EXPECT_EQ(status.code, 0) << fmt::format("{}", fmt::join(status.lines, "\n"));
    ASSERT_GE(status.lines.size(), 2u);
    EXPECT_EQ(status.lines[0], "Saltwhirl: built");
    EXPECT_EQ(status.lines[1], "Gleamrot: built");
  }
}

TEST_F(BuildProgram, AddDiscStatusAndBuildFromTheTerminal) {
  Run added = run({"--add-disc", image(1).string(), "--status"});
  EXPECT_EQ(added.code, 0);
  std::vector<std::string> want = {
      fmt::format("{}: This is Gleamrot (SLUS_901.02).", image(1).string()),
      "Saltwhirl: no disc", "Gleamrot: needs Saltwhirl's disc too", "Fernhold: no disc", "Brackmoore: no disc",
      "auto rebuild: not due"};
  EXPECT_EQ(added.lines, want);

  Run both = run({"--add-disc", image(0).string(), "--build", "--status"});
  EXPECT_EQ(both.code, 0) << fmt::format("{}", fmt::join(both.lines, "\n"));
  ASSERT_GE(both.lines.size(), 8u);
  EXPECT_EQ(both.lines[1], "Saltwhirl: not built yet");
  EXPECT_EQ(both.lines[2], "Gleamrot: not built yet");
  EXPECT_TRUE(both.lines[6].starts_with("build log: ")) << both.lines[6];
  EXPECT_EQ(both.lines.back(), "build: done");

  Run after = run({"--status"});
  EXPECT_EQ(after.lines[0], "Saltwhirl: built");
  EXPECT_EQ(after.lines[1], "Gleamrot: built");
  auto discs = test::read_file(data_ / "discs.txt");
  EXPECT_EQ(std::string(discs.begin(), discs.end()),
            fmt::format("# The disc images tovel-quodle was given: volume, then path.\n1 {}\n2 {}\n",
                        fs::canonical(image(0)).string(), fs::canonical(image(1)).string()));
}

// A disc list that cannot be written (a full disk; here a file-size limit, which fails
// the write for every user) keeps what it held: the run says so and fails.
TEST_F(BuildProgram, AFullDiskNeverReportsADiscAsAdded) {
  ASSERT_EQ(run({"--add-disc", image(1).string(), "--status"}).code, 0);
  const auto before = test::read_file(data_ / "discs.txt");
  Run full = run({"--add-disc", image(0).string(), "--status"}, 16);
  EXPECT_EQ(full.code, 1);
  ASSERT_EQ(full.lines.size(), 6u);
  EXPECT_EQ(full.lines[0], fmt::format("{}: could not remember the disc: {}: File too large", image(0).string(),
                                       (data_ / "discs.txt.part").string()));
  EXPECT_EQ(full.lines[1], "Saltwhirl: no disc");
  EXPECT_EQ(full.lines[2], "Gleamrot: needs Saltwhirl's disc too");
  EXPECT_EQ(test::read_file(data_ / "discs.txt"), before);
  EXPECT_FALSE(has_part_file(data_));
  // With room again the same disc is remembered.
  Run room = run({"--add-disc", image(0).string(), "--status"});
  EXPECT_EQ(room.code, 0);
  ASSERT_GE(room.lines.size(), 2u);
  EXPECT_EQ(room.lines[1], "Saltwhirl: not built yet");
}

// A damaged build is told by the file at fault and what is wrong with it, and never
// played: a cut file by the lengths that --status and the game's start check, bytes
// changed in place by --status --verify, and by the game as it reads them.
TEST_F(BuildProgram, ADamagedBuildIsNamedAndNeverPlayed) {
  const std::string remake = "); run `tovel-quodle --build` to remake it";
  const std::string head = fmt::format("the build in {} is damaged (", game_.string());
  auto flip = [](const fs::path& file) {
    Bytes bytes = test::read_file(file);
    for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i) bytes[i] ^= 0x5A;
    test::write_file(file, bytes);
  };
  struct Case {
    const char* name;
    std::function<void()> damage;
    std::string status;  // the damage line of --status; empty: none
    std::string verify;  // a prefix of the damage line of --status --verify
  } cases[] = {
      {"the pack cut to half", [&] { fs::resize_file(game_ / "chunks.pak", fs::file_size(game_ / "chunks.pak") / 2); },
       head + "chunks.pak: cut short: ", head + "chunks.pak: cut short: "},
      {"the pack gone", [&] { fs::remove(game_ / "chunks.pak"); }, head + "chunks.pak: missing" + remake,
       head + "chunks.pak: missing" + remake},
      {"a container cut", [&] { fs::resize_file(game_ / "gleamrot.disc", 100); }, head + "gleamrot.disc: cut short: ",
       head + "gleamrot.disc: cut short: "},
      {"64 bytes of the pack flipped", [&] { flip(game_ / "chunks.pak"); }, "",
       head + "chunks.pak: the chunk at offset "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(data_);
    ASSERT_NO_FATAL_FAILURE(use_suite_build());
    c.damage();
    Run status = run({"--status"});
    Run verify = run({"--status", "--verify"});
    ASSERT_GE(status.lines.size(), 5u);
    ASSERT_EQ(verify.lines.size(), 6u) << fmt::format("{}", fmt::join(verify.lines, "\n"));
    if (c.status.empty()) {
      EXPECT_EQ(status.code, 0);
      EXPECT_EQ(status.lines.size(), 5u) << status.lines[4];
    } else {
      EXPECT_EQ(status.code, 1);
      ASSERT_EQ(status.lines.size(), 6u);
      EXPECT_TRUE(status.lines[4].starts_with(c.status)) << status.lines[4];
      EXPECT_TRUE(status.lines[4].ends_with(remake)) << status.lines[4];
    }
    EXPECT_EQ(verify.code, 1);
    EXPECT_TRUE(verify.lines[4].starts_with(c.verify)) << verify.lines[4];
    EXPECT_TRUE(verify.lines[4].ends_with(remake)) << verify.lines[4];
    if (!c.status.empty()) {
      // The game refuses the build before it reads anything of it.
      Run play = run({"--play", "--volume", "1", "--mode", "test-card", "--shot", (home_ / "x.png").string(),
                      "--frames", "1"});
      EXPECT_EQ(play.code, 1);
      EXPECT_FALSE(fs::exists(home_ / "x.png"));
      const std::string err = test::read_text(home_ / "stderr.txt");
      EXPECT_NE(err.find(c.status), std::string::npos) << err;
      fs::remove(home_ / "stderr.txt");
      continue;
    }
    // The file the changed chunk belongs to reads as damage, never as other bytes.
    const std::string& line = verify.lines[4];
    const auto of = line.rfind(", of "), in = line.rfind(" in "), end = line.rfind(remake);
    ASSERT_TRUE(of != std::string::npos && in != std::string::npos && end != std::string::npos) << line;
    auto source = DiscSource::open(game_ / line.substr(in + 4, end - in - 4));
    ASSERT_TRUE(source) << source.error().display();
    auto read = source->read(line.substr(of + 5, in - of - 5));
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.error().text().starts_with(head + "chunks.pak: the chunk at offset ")) << read.error().text();
  }
}

TEST_F(BuildProgram, CancelBeforeTheReplaceLeavesTheOldBuildByteForByte) {
  ASSERT_NO_FATAL_FAILURE(use_suite_build());
  const auto before = snapshot(game_);
  for (bool close_only : {false, true}) {
    SCOPED_TRACE(close_only ? "input closed" : "cancel");
    Child c = start({"--build-job", game_.string(), image(0).string(), image(1).string()});
    if (close_only) {
      c.close_input();
    } else {
      c.send("Cancel\n");  // not an order
      c.send("cancel\r\n");
    }
    std::vector<std::string> lines;
    while (auto l = c.line()) lines.push_back(*l);
    int status = c.wait();
    EXPECT_EQ(WEXITSTATUS(status), 1);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "cancelled");
    EXPECT_EQ(snapshot(game_), before);
  }
  auto err = test::read_file(home_ / "stderr.txt");
  EXPECT_NE(std::string(err.begin(), err.end()).find("builder: not an order: Cancel\n"), std::string::npos);

  // After the replace a cancel only gets noted; the build runs to its end.
  Child late = start({"--build-job", game_.string(), image(0).string(), image(1).string()});
  std::vector<std::string> lines;
  while (auto l = late.line()) {
    if (l->starts_with("say 2 disc(s): ")) late.send("cancel\n");
    lines.push_back(*l);
  }
  EXPECT_EQ(WEXITSTATUS(late.wait()), 0);
  EXPECT_EQ(lines.back(), "done");
}

TEST_F(BuildProgram, BadImagesBuildNothing) {
  test::write_file(home_ / "noise.iso", test::pattern_bytes(70000, 9));
  Bytes cut = test::read_file(image(0));
  cut.resize(cut.size() / 3);
  test::write_file(home_ / "cut.iso", cut);
  // A disc whose boot executable gives no event scripts has no port data.
  test::IsoTree mute = test::manifest_series_disc(Volume::from_index(0));
  mute.file("SLUS_901.01", test::pattern_bytes(4096, 5));
  ASSERT_TRUE(mute.write(home_ / "mute.iso"));
  struct Case {
    std::vector<std::string> images;
    std::string want;
  } cases[] = {
      {{(home_ / "noise.iso").string()},
       fmt::format("failed {}: format: no primary volume descriptor at sector 16", (home_ / "noise.iso").string())},
      {{(home_ / "cut.iso").string()}, fmt::format("failed {}: ", (home_ / "cut.iso").string())},
      {{(home_ / "mute.iso").string()},
       fmt::format("failed {}: .murk//Saltwhirl's scripts: not a 32-bit little-endian ELF", (home_ / "mute.iso").string())},
      {{image(1).string(), image(1).string()},
       fmt::format("failed {} and {} are both .murk//Gleamrot", image(1).string(), image(1).string())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    std::vector<std::string> args{"--build-job", game_.string()};
    args.insert(args.end(), c.images.begin(), c.images.end());
    Run r = run(args);
    EXPECT_EQ(r.code, 1);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_TRUE(r.lines.back().starts_with(c.want)) << r.lines.back();
    EXPECT_FALSE(fs::exists(game_ / "chunks.pak"));
    EXPECT_FALSE(has_part_file(game_));
  }
}

TEST_F(BuildProgram, WriteFailureNamesThePathAndKeepsTheOldBuild) {
  ASSERT_EQ(build_job({0}).code, 0);
  const auto before = snapshot(game_);
  // Enough for the first build's files, too little for a pack of both volumes.
  Run r = build_job({0, 1}, fs::file_size(game_ / "chunks.pak") + 4096);
  EXPECT_EQ(r.code, 1);
  ASSERT_FALSE(r.lines.empty());
  EXPECT_TRUE(r.lines.back().starts_with(fmt::format("failed {}: File too large", (game_ / "chunks.pak.part").string())))
      << r.lines.back();
  EXPECT_EQ(snapshot(game_), before);
}

TEST_F(BuildProgram, AKilledBuildLeavesAFolderTheNextBuildAndStatusHandle) {
  ASSERT_NO_FATAL_FAILURE(use_suite_build());
  ASSERT_EQ(run({"--add-disc", image(0).string(), "--add-disc", image(1).string(), "--status"}).code, 0);
  struct Case {
    const char* at;         // the line at which the build is killed
    bool old_build_intact;  // else the folder must ask for a rebuild
    bool build_again;       // else the next case is killed over what this one left
  } cases[] = {
      // The kill before the replace leaves the old build and a scratch pack; the next
      // case's job starts over both, and the build after it heals what the two left.
      {"progress 1 files", true, false},
      {"progress 2 port-data", true, true},
      {"say 2 disc(s): ", false, true},  // pack and containers replaced, the stamp says so
      {"say .murk//Saltwhirl: every file reads back", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    // Each case starts from the build the one before left or made again; its pack may
    // lay chunks out in another order, since workers finish in any order.
    auto before = snapshot(game_);
    before.erase("chunks.pak.part");
    kill_at(c.at);
    Run status = run({"--status"});
    ASSERT_GE(status.lines.size(), 2u);
    if (c.old_build_intact) {
      auto now = snapshot(game_);
      now.erase("chunks.pak.part");
      EXPECT_EQ(now, before);
      EXPECT_EQ(status.lines[0], "Saltwhirl: built");
    } else {
      EXPECT_EQ(status.lines[0], "Saltwhirl: needs a rebuild (the build is of another version, or was not finished)");
      EXPECT_EQ(status.lines.back(), fmt::format("auto rebuild: due, from {} and {}", fs::canonical(image(0)).string(),
                                                  fs::canonical(image(1)).string()));
    }
    if (!c.build_again) continue;
    // The next build makes it whole again, and every file reads back.
    Run next = build_job({0, 1});
    EXPECT_EQ(next.code, 0) << next.lines.back();
    EXPECT_FALSE(has_part_file(game_));
    EXPECT_EQ(run({"--status"}).lines[1], "Gleamrot: built");
  }
}

}  // namespace
}  // namespace tovel

namespace tovel {
namespace {

// One image listed, the other volume kept from the build: a build that fails or is
// killed once the pack and containers are replaced reads as one to remake, yet --status
// and the next build still know what the kept volume was made from.
TEST_F(BuildProgram, AFailedOrKilledReplaceKeepsTheKeptVolumeKnown) {
  ASSERT_NO_FATAL_FAILURE(use_suite_build());
  ASSERT_EQ(run({"--add-disc", image(0).string(), "--status"}).code, 0);
  const fs::path pack = game_ / "chunks.pak";
  auto flip = [&] {
    Bytes bytes = test::read_file(pack);
    for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i) bytes[i] ^= 0x5A;
    test::write_file(pack, bytes);
  };
  struct Case {
    const char* name;
    const char* at;
    std::function<void(pid_t)> act;  // none: the job is killed there
    std::string failed;              // a prefix of the job's last line
  } cases[] = {
      {"a container reads back wrong", "say 2 disc(s): ", [&](pid_t) { flip(); }, "failed "},
      {"stamp.txt.part over the file-size limit", "say .murk//Gleamrot: every file reads back",
       [](pid_t pid) {
         rlimit r{16, 16};
         ASSERT_EQ(prlimit(pid, RLIMIT_FSIZE, &r, nullptr), 0);
       },
       fmt::format("failed {}: File too large", (game_ / "stamp.txt.part").string())},
      {"killed while verifying", "say .murk//Saltwhirl: every file reads back", nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Child job = stop_at({0}, c.at, RLIM_INFINITY);
    if (c.act) {
      c.act(job.pid);
      Run r = resume(job);
      EXPECT_EQ(r.code, 1);
      ASSERT_FALSE(r.lines.empty());
      EXPECT_TRUE(r.lines.back().starts_with(c.failed)) << r.lines.back();
    } else {
      kill(job.pid, SIGKILL);
      job.wait();
    }
    if (std::string_view(c.at).starts_with("say 2 disc(s)")) flip();  // the fault was passing

    Run status = run({"--status"});
    ASSERT_EQ(status.lines.size(), 5u);
    EXPECT_EQ(status.lines[0], "Saltwhirl: needs a rebuild (the build is of another version, or was not finished)");
    EXPECT_EQ(status.lines[1], "Gleamrot: needs a rebuild (the build is of another version, or was not finished)");
    EXPECT_EQ(status.lines[4], fmt::format("auto rebuild: due, from {}", fs::canonical(image(0)).string()));

    Run next = build_job({0});
    EXPECT_EQ(next.code, 0) << next.lines.back();
    Run after = run({"--status"});
    EXPECT_EQ(after.lines[0], "Saltwhirl: built");
    EXPECT_EQ(after.lines[1], "Gleamrot: built");
  }
}

// A broken invariant of the build driver still ends the job with its failed line, and
// its scratch files go with it.
TEST_F(BuildProgram, ABrokenInvariantEndsTheJobWithItsFailedLine) {
  ASSERT_EQ(build_job({0}).code, 0);
  const auto before = snapshot(game_);
  setenv("TOVEL_TEST_FATAL_AFTER", "progress 2 files", 1);
  Run r = build_job({0, 1});
  unsetenv("TOVEL_TEST_FATAL_AFTER");
  EXPECT_EQ(r.code, 1);
  ASSERT_FALSE(r.lines.empty());
  EXPECT_EQ(r.lines.back(), "failed a build invariant broken for a test");
  EXPECT_EQ(snapshot(game_), before);
}

// Every written table group read back through a store, nothing left over, each member
// what the synthetic programs give when this process writes the same group.
void expect_tables_read_back(store::Store& s, Volume v, std::vector<std::string>* names = nullptr) {
  for (const auto& [name, file] : test::synthetic_table_files(v)) {
    SCOPED_TRACE(name);
    if (names) names->push_back(name);
    const test::TableRecord* record = test::table_record(name);
    ASSERT_NE(record, nullptr) << "the store reads no record of " << name;
    auto diff = record->differs(s, v, file);
    EXPECT_FALSE(diff) << name << ": " << diff.value_or("");
  }
}

TEST_F(BuildProgram, EveryTableGroupOfBothVolumesReadsBackFromTheContainers) {
  ASSERT_NO_FATAL_FAILURE(use_suite_build());
  store::Store s(TOVEL_SOURCE_ROOT);
  for (unsigned v = 0; v < 2; ++v) {
    SCOPED_TRACE(v);
    const Volume vol = Volume::from_index(v);
    const fs::path container = game_ / fmt::format("{}.disc", vol.stem());
    s.set_disc(vol, container);
    std::vector<std::string> written;
    expect_tables_read_back(s, vol, &written);
    // The container's tables: the written groups in the manifest's order, then the six
    // placements, on volume 2 as on volume 1; the field's staff roll is written (empty
    // before the fourth volume), the registry is not.
    auto source = DiscSource::open(container);
    ASSERT_TRUE(source) << source.error().display();
    auto files = source->walk();
    ASSERT_TRUE(files) << files.error().display();
    std::vector<std::string> tables;
    for (const DiscFile& f : *files)
      if (f.path.starts_with("TOVEL/TABLES/") && f.path.ends_with(".bin")) tables.push_back(f.path.substr(13, f.path.size() - 17));
    ASSERT_GE(tables.size(), written.size());
    EXPECT_EQ(std::vector<std::string>(tables.begin(), tables.begin() + static_cast<std::ptrdiff_t>(written.size())), written);
    EXPECT_EQ(std::vector<std::string>(tables.begin() + static_cast<std::ptrdiff_t>(written.size()), tables.end()),
              (std::vector<std::string>{"area", "dungeon", "field", "setbl", "sound", "statics"}));
    EXPECT_EQ(std::count(tables.begin(), tables.end(), "stfroll"), 1);
    EXPECT_EQ(std::count(tables.begin(), tables.end(), "registry"), 0);
    auto version = source->read("TOVEL/VERSION");
    ASSERT_TRUE(version);
    EXPECT_EQ(std::string(version->begin(), version->end()), port::data_version() + "\n");
  }
  auto stamp = test::read_file(game_ / "stamp.txt");
  EXPECT_NE(std::string(stamp.begin(), stamp.end()).find(port::data_version()), std::string::npos);
  Run status = run({"--status"});
  ASSERT_GE(status.lines.size(), 2u);
  EXPECT_EQ(status.lines[0], "Saltwhirl: built");
  EXPECT_EQ(status.lines[1], "Gleamrot: built");
}

// Each container holds its volume's event scripts as text, decoded from the image's boot
// executable; the loader reads exactly those events from it, once: a second call, with the
// pack cut to nothing, hands back the same shared list.
TEST_F(BuildProgram, TheContainersHoldTheEventScriptsTheLoaderReadsOnce) {
  ASSERT_NO_FATAL_FAILURE(use_suite_build());
  // Both volumes current, at data version 35.
  EXPECT_EQ(port::data_version(), "35");
  auto stamp = test::read_file(game_ / "stamp.txt");
  EXPECT_NE(std::string(stamp.begin(), stamp.end()).find("\ndata = 35\n"), std::string::npos);
  Run status = run({"--add-disc", image(0).string(), "--add-disc", image(1).string(), "--status"});
  ASSERT_GE(status.lines.size(), 4u);
  EXPECT_EQ(status.lines[2], "Saltwhirl: built");
  EXPECT_EQ(status.lines[3], "Gleamrot: built");
  event::forget_loaded_scripts_for_tests();
  struct Case {
    unsigned volume;
    const char* header;
  } cases[] = {
      {0, "# .murk//Saltwhirl SLUS_901.01: the event scripts and messages, read from the disc by tovel-build.\n"},
      {1, "# .murk//Gleamrot SLUS_901.02: the event scripts and messages, read from the disc by tovel-build.\n"},
  };
  std::vector<std::pair<DiscSource, event::VolumeScripts>> loaded;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.volume);
    const Volume vol = Volume::from_index(c.volume);
    auto source = DiscSource::open(game_ / fmt::format("{}.disc", vol.stem()));
    ASSERT_TRUE(source) << source.error().display();
    auto file = source->read(event::kScriptsFile);
    ASSERT_TRUE(file) << file.error().display();
    EXPECT_TRUE(std::string(file->begin(), file->end()).starts_with(c.header));
    auto disc = DiscSource::open(image(c.volume));
    ASSERT_TRUE(disc) << disc.error().display();
    auto decoded = event::official_scripts(*disc);
    ASSERT_TRUE(decoded) << decoded.error();
    auto scripts = event::load_scripts(*source);
    ASSERT_TRUE(scripts) << event::describe(scripts.error());
    EXPECT_EQ(**scripts, *decoded);
    EXPECT_FALSE((*scripts)->empty());
    loaded.emplace_back(std::move(*source), std::move(*scripts));
  }
  // Any read of a container would fail now; the loaded lists are kept.
  fs::resize_file(game_ / "chunks.pak", 0);
  for (auto& [source, first] : loaded) {
    EXPECT_FALSE(source.read(event::kScriptsFile));
    auto again = event::load_scripts(source);
    ASSERT_TRUE(again) << event::describe(again.error());
    EXPECT_EQ(again->get(), first.get());
  }
  event::forget_loaded_scripts_for_tests();
}

// The game started on the bare volume-1 image makes its port folder once; the store reads
// the same groups from it.
TEST_F(BuildProgram, AGameOnABareImageReadsEveryTableGroupFromItsPortFolder) {
  // Volume 1's programs, and the test card's file in its archive.
  test::IsoTree tree;
  tree.text("SYSTEM.CNF", "BOOT2 = cdrom0:\\SLUS_901.01;1\r\n");
  test::add_manifest_programs(tree, Volume::from_index(0));
  tree.file("DATA/DATA.BIN", test::ArchiveBuilder().add("xddesk01.qrs", test::QrsBuilder("xddesk01").build()).build());
  const fs::path iso = home_ / "bare.iso";
  ASSERT_TRUE(tree.write(iso));
  const fs::path shot = home_ / "card.png";
  Run r = run({"--play", "--iso", iso.string(), "--mode", "test-card", "--shot", shot.string(), "--frames", "1"});
  ASSERT_EQ(r.code, 0) << fmt::format("{}", fmt::join(r.lines, "\n")) << test::read_text(home_ / "stderr.txt");
  ASSERT_TRUE(DataDir::set_root(data_));
  store::Store s(TOVEL_SOURCE_ROOT);
  s.set_disc(Volume::from_index(0), iso);
  std::vector<std::string> written;
  expect_tables_read_back(s, Volume::from_index(0), &written);
  EXPECT_EQ(written.size(), test::table_records().size());
  // The codex opened on the bare image reads the same port folder.
  expect_codex_of_built_volume(Volume::from_index(0), iso);
}

// The codex of each built volume, opened on its container, holds the rows the build job
// placed there.
TEST_F(BuildProgram, TheCodexOfEachBuiltVolumeHoldsTheRowsItsBuildPlaced) {
  ASSERT_NO_FATAL_FAILURE(use_suite_build());
  for (unsigned v = 0; v < 2; ++v) {
    SCOPED_TRACE(v);
    const Volume vol = Volume::from_index(v);
    expect_codex_of_built_volume(vol, game_ / fmt::format("{}.disc", vol.stem()));
  }
}

}  // namespace
}  // namespace tovel
