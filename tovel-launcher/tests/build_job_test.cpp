// The build job's wire lines both ways, the child's reporter and order listener, and
// the parent's handle on a stand-in builder script.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "iso_builder.h"
#include "tovel/launcher/build_job.h"
#include "tovel/launcher/build_job_role.h"
#include "tovel/launcher/job_line.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Reads until end of file, so every write end of the pipe must be closed first or the read blocks.
std::string drain(int fd) {
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

TEST(JobLine, ParsesExactlyTheFiveForms) {
  using job_line::Finished;
  using job_line::Progress;
  using job_line::Say;
  // Volumes count from 1 on the wire and from 0 in Progress, so "progress 2 verify 10 400" gives
  // volume 1. One trailing carriage return is accepted, as are plus signs, but a doubled space is
  // not. 18446744073709551616 is 2^64, one past what 64 unsigned bits hold.
  struct Case {
    const char* line;
    std::optional<JobLine> want;
  } cases[] = {
      {"progress 2 verify 10 400", Progress{10, 400, 1, 2}},
      {"progress +1 files +3 4", Progress{3, 4, 0, 0}},
      {"progress 2 files 1500000000 4700000000\r", Progress{1500000000, 4700000000, 1, 0}},
      {"progress 5 verify 1 1", std::nullopt},
      {"progress 0 files 1 1", std::nullopt},
      {"progress 2 copy 1 1", std::nullopt},
      {"progress 2 files 1 1 1", std::nullopt},
      {"progress 2  files 1 1", std::nullopt},
      {"progress 2 files -1 1", std::nullopt},
      {"progress 2 files 1 18446744073709551616", std::nullopt},
      {"done", Finished{BuildOutcome::done()}},
      {"done ", std::nullopt},
      {"Done", std::nullopt},
      {"cancelled", Finished{BuildOutcome::cancelled()}},
      {"failed disk full\r", Finished{BuildOutcome::failed("disk full")}},
      {"failed", std::nullopt},
      {"say ", Say{""}},
      {"say", std::nullopt},
      {"say a\\\\b\\nc", Say{"a\\b\nc"}},
      {"say a\\tb", std::nullopt},
      {"say trailing\\", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_job_line(c.line), c.want) << c.line;
  EXPECT_EQ(escape_line("a\\b\nc\r"), "a\\\\b\\nc\\r");
  // A round trip must give back the backslash, newline and carriage return, which all travel
  // escaped so that a message stays on one line.
  EXPECT_EQ(unescape_line(escape_line("a\\b\nc\r")), "a\\b\nc\r");
}

// The times are passed in, so the spacing is tested without sleeping. A line gets through when it
// completes its stage, when the volume or stage changes, or when 50 ms have passed since the last
// one.
TEST(JobReporter, ThinsProgressToOneLinePerFiftyMillisecondsOfAStage) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  {
    JobReporter r(p[1], cancel);
    const auto t = JobReporter::Clock::now();
    using build::BuildStage;
    r.progress_at({0, 10, 0, BuildStage::Files}, t);
    r.progress_at({5, 10, 0, BuildStage::Files}, t + 10ms);   // dropped
    r.progress_at({10, 10, 0, BuildStage::Files}, t + 20ms);  // completes the stage
    r.progress_at({0, 1, 1, BuildStage::Files}, t + 21ms);    // another volume
    r.progress_at({0, 1, 1, BuildStage::PortData}, t + 22ms);
    // 72 - 22 is exactly 50 ms, so this holds the limit itself as enough.
    r.progress_at({0, 9, 1, BuildStage::PortData}, t + 72ms);  // 50 ms later
    r.line("a\\b\nc");
    r.outcome(BuildOutcome::failed("no\nroom"));
  }
  close(p[1]);
  EXPECT_EQ(drain(p[0]),
            "progress 1 files 0 10\nprogress 1 files 10 10\nprogress 2 files 0 1\nprogress 2 port-data 0 1\n"
            "progress 2 port-data 0 9\nsay a\\\\b\\nc\nfailed no\\nroom\n");
  close(p[0]);
  // The flag is still clear here, so the check at the end of the test can only be met by the
  // failed write.
  EXPECT_FALSE(*cancel);

  // A parent gone away: the write fails and the build is asked to stop.
  ASSERT_EQ(pipe(p), 0);
  close(p[0]);
  // Without this the write to a pipe with no reader would end the test process by signal instead
  // of returning an error.
  signal(SIGPIPE, SIG_IGN);
  JobReporter gone(p[1], cancel);
  gone.line("anyone?");
  EXPECT_TRUE(*cancel);
  close(p[1]);
}

// An order must match exactly apart from its line ending: a capital letter or a leading space gets
// it reported on the error pipe, and the watch goes on.
TEST(WatchCancelInput, CancelsOnTheOrderOrTheEndOfInput) {
  struct Case {
    const char* input;
    bool close_after;
    const char* errors;
  } cases[] = {
      {"cancel\r\n", false, ""},
      {"Cancel\n cancel\n", true, "builder: not an order: Cancel\nbuilder: not an order:  cancel\n"},
      {"", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    int in[2], err[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(err), 0);
    std::atomic<bool> cancel{false};
    std::thread t([&] { watch_cancel_input(cancel, in[0], err[1]); });
    (void)!write(in[1], c.input, std::strlen(c.input));
    // Here the flag must rise while the input is still open, which shows that the order did it and
    // not the end of input. An order that went unrecognised would keep this loop spinning.
    if (!c.close_after) {
      while (!cancel) std::this_thread::sleep_for(1ms);
    }
    close(in[1]);
    t.join();
    close(err[1]);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(drain(err[0]), c.errors);
    close(in[0]);
    close(err[0]);
  }
}

// Sizes are in units of 10^9 bytes, so 1500000000 reads as 1.5. In stage 1 a finished count reads
// as waiting for the check. A total of 0 must not break the percentage: 5 of 0 gives 500%, as 5 of
// 1 would. A stage number outside the known ones reads as plain waiting.
TEST(ProgressText, WordsEachKind) {
  struct Case {
    BuildProgress p;
    const char* want;
  } cases[] = {
      {{1500000000, 4700000000, 0}, "Reading the disc: 1.5 of 4.7 GB"},
      {{1, 1, 1}, "Waiting to check"},
      {{0, 1, 1}, "Making the port's data"},
      {{5, 0, 2}, "Checking every file: 500%"},
      {{0, 0, 255}, "Waiting"},
  };
  for (const Case& c : cases) EXPECT_EQ(progress_text(c.p), c.want);
  // Only the second volume has progress set, so the first one gives no line though it is asked
  // for.
  BuildSnapshot s;
  s.progress[1] = {1, 1, 1};
  EXPECT_EQ(progress_lines({Volume::from_index(0), Volume::from_index(1)}, s),
            std::vector<std::string>{"Gleamrot: Waiting to check"});
}

// The parent's side against shell scripts that stand in for the builder.
class BuildJobChild : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::scratch_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_ / "data" / "game");
  }
  fs::path script(std::string_view body) {
    fs::path p = dir_ / "builder.sh";
    std::ofstream(p) << "#!/bin/sh\n" << body;
    fs::permissions(p, fs::perms::owner_all);
    return p;
  }
  // Polls until the job has an outcome and sets no time limit, so each script must end by itself
  // or be ended by the job.
  BuildOutcome wait(BuildJob& job) {
    while (true) {
      if (auto o = job.finished()) return *o;
      std::this_thread::sleep_for(20ms);
    }
  }
  fs::path dir_;
};

TEST_F(BuildJobChild, ReadsLinesProgressAndTheLaterOutcome) {
  // The last line goes through printf '%s\n' because some shells' echo would turn the \n inside it
  // into a real newline, splitting the message before the job could unescape it.
  auto job = BuildJob::start(script("echo 'say  hello '\necho 'progress 2 files 1500000000 4700000000'\n"
                                    "echo 'bogus'\necho done\nprintf '%s\\n' 'failed late\\nline'\nexit 0\n"),
                             dir_ / "data", {"/a.iso"});
  ASSERT_TRUE(job) << job.error();
  // The later outcome wins over the earlier "done", and over the exit status of 0.
  EXPECT_EQ(wait(*job), BuildOutcome::failed("late\nline"));
  auto snap = job->snapshot();
  EXPECT_EQ(snap.progress[1], (BuildProgress{1500000000, 4700000000, 0}));
  EXPECT_EQ(snap.message, "build failed: late\nline");
  auto log = test::read_file(job->log());
  std::string text(log.begin(), log.end());
  // Only the one space after "say" is a separator; the rest of the spaces belong to the message. A
  // line that does not parse is logged with a note and does not end the job.
  EXPECT_NE(text.find(" hello \n(not a message from the builder) bogus\n"), std::string::npos) << text;
  EXPECT_EQ(BuildJob::command_line("/p", "/d", {"/a.iso"}),
            (std::vector<std::string>{"/p", "--build-job", "/d/game", "/a.iso"}));
}

TEST_F(BuildJobChild, ABuilderThatEndsWithoutAWordFailsAndItsPartFilesGo) {
  std::ofstream(dir_ / "data" / "game" / "chunks.pak.part") << "x";
  auto silent = BuildJob::start(script("exit 3\n"), dir_ / "data", {});
  ASSERT_TRUE(silent);
  EXPECT_EQ(wait(*silent), BuildOutcome::failed("the builder stopped (exit status: 3) without a word"));
  EXPECT_FALSE(fs::exists(dir_ / "data" / "game" / "chunks.pak.part"));
  // The shell kills itself, so the outcome names the signal. Its error lines are joined with " |
  // ", and the one of two spaces is kept, which gives the three spaces at the end.
  auto talking = BuildJob::start(script("echo oops >&2\necho '  ' >&2\nkill -9 $$\n"), dir_ / "data", {});
  ASSERT_TRUE(talking);
  EXPECT_EQ(wait(*talking), BuildOutcome::failed("the builder stopped (signal: 9 (SIGKILL)): oops |   "));
}

TEST_F(BuildJobChild, ASilentBuilderIsEndedAfterTheGraceOfACancel) {
  BuildJob::Options o;
  // A short grace keeps the test quick, since the script never reads the cancel order and the
  // whole grace has to run out.
  o.grace = 300ms;
  // exec puts sleep in the shell's own process, so ending the child ends the sleep too and leaves
  // no process holding the pipes.
  auto job = BuildJob::start(script("exec sleep 30\n"), dir_ / "data", {}, o);
  ASSERT_TRUE(job);
  std::this_thread::sleep_for(100ms);
  // Still running before the cancel, so the outcome below comes from the cancel; it reads as
  // cancelled and not as a builder that stopped without a word.
  EXPECT_FALSE(job->finished());
  job->cancel();
  EXPECT_EQ(wait(*job), BuildOutcome::cancelled());
  EXPECT_EQ(job->snapshot().message, "build cancelled; the build before it is as it was");
}

}  // namespace
}  // namespace tovel
