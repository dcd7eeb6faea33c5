#include "tovel/launcher/build_job_role.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <string>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "fd_lines.h"
#include "tovel/data/fatal.h"
#include "tovel/launcher/build_job.h"

namespace tovel {

using fd_lines::write_all;

void watch_cancel_input(std::atomic<bool>& cancel, int in, int err) {
  fd_lines::read_lines(in, [&](const std::string& line) {
    if (line == "cancel") {
      cancel.store(true);
    } else {
      (void)write_all(err, fmt::format("builder: not an order: {}\n", line));
    }
  });
  cancel.store(true);
}

void JobReporter::line(std::string_view text) { write_line(fmt::format("say {}", escape_line(text))); }

void JobReporter::progress_at(const build::ProgressEvent& e, Clock::time_point now) {
  if (last_ && last_->volume == e.volume && last_->stage == e.stage && e.done < e.total &&
      now - last_->at < std::chrono::milliseconds(50))
    return;
  last_ = Last{e.volume, e.stage, now};
  write_line(fmt::format("progress {} {} {} {}", e.volume + 1, build::stage_name(e.stage), e.done, e.total));
}

void JobReporter::outcome(const BuildOutcome& o) {
  switch (o.kind) {
    case BuildOutcome::Kind::Done: write_line("done"); break;
    case BuildOutcome::Kind::Cancelled: write_line("cancelled"); break;
    case BuildOutcome::Kind::Failed: write_line(fmt::format("failed {}", escape_line(o.message))); break;
  }
}

namespace {

// In a tree built with its tests, TOVEL_TEST_STOP_AFTER names the start of a wire line
// after which the job stops itself, so a test can kill it at exactly that point instead
// of racing a build that goes on while the line travels; TOVEL_TEST_FATAL_AFTER breaks an
// invariant there instead.
void hooks_after_for_tests([[maybe_unused]] std::string_view line) {
#ifdef TOVEL_TEST_HOOKS
  const char* at = std::getenv("TOVEL_TEST_STOP_AFTER");
  if (at != nullptr && *at != '\0' && line.starts_with(at)) ::raise(SIGSTOP);
  const char* fatal_at = std::getenv("TOVEL_TEST_FATAL_AFTER");
  if (fatal_at != nullptr && *fatal_at != '\0' && line.starts_with(fatal_at))
    fatal("a build invariant broken for a test");
#endif
}

// Where a broken invariant's last word goes; a process runs one build job.
struct FatalTarget {
  int out = 1;
  std::filesystem::path folder;
};
FatalTarget& fatal_target() {
  static FatalTarget target;
  return target;
}

// The build driver's invariants stop the process, but the parent still learns why: the
// scratch files go, the failed line goes out, and the job ends as a failed build does.
void report_fatal(std::string_view message) {
  const FatalTarget& t = fatal_target();
  remove_part_files(t.folder);
  const std::string text = message.empty() ? std::string("the builder stopped unexpectedly") : std::string(message);
  (void)write_all(t.out, fmt::format("failed {}\n", escape_line(text)));
  std::_Exit(1);
}

}  // namespace

void JobReporter::write_line(std::string_view text) {
  std::string line(text);
  line += '\n';
  if (!write_all(out_, line)) cancel_->store(true);
  hooks_after_for_tests(text);
}

bool run_build_job(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& images) {
  return run_build_job(folder, images, BuildJobIo{}, nullptr);
}

bool run_build_job(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& images,
                   const BuildJobIo& io, const port::PortData* port) {
  // A parent that has gone must show up as a failed write, not end the process.
  ::signal(SIGPIPE, SIG_IGN);
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  try {
    // Left to end with its input: a parent that goes away closes it.
    std::thread orders([cancel, in = io.in, err = io.err] { watch_cancel_input(*cancel, in, err); });
    pthread_setname_np(orders.native_handle(), "orders");
    orders.detach();
  } catch (const std::system_error& e) {
    (void)write_all(io.err, fmt::format("builder: no thread to hear a cancel on ({})\n", e.code().message()));
  }

  JobReporter reporter(io.out, cancel);
  build::BuildOptions options;
  options.discs = images;
  options.folder = folder;
  options.verify = true;
  options.port = port;
  BuildOutcome outcome = BuildOutcome::done();
  fatal_target() = FatalTarget{io.out, folder};
  set_fatal_hook(report_fatal);
  try {
    auto result = build::build_in_folder(options, reporter);
    if (!result) {
      if (auto* f = std::get_if<build::Failed>(&result.error())) {
        outcome = BuildOutcome::failed(f->text);
      } else {
        outcome = BuildOutcome::cancelled();
      }
    }
  } catch (const std::exception& e) {
    outcome = BuildOutcome::failed(e.what()[0] != '\0' ? e.what() : "the builder stopped unexpectedly");
  } catch (...) {
    outcome = BuildOutcome::failed("the builder stopped unexpectedly");
  }
  set_fatal_hook(nullptr);
  reporter.outcome(outcome);
  return outcome.kind != BuildOutcome::Kind::Done;
}

}  // namespace tovel
