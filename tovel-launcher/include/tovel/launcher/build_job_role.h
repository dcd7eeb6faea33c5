#pragma once
// The child's side of a build (--build-job): the build driver runs in this process, its
// report goes out as lines on standard output, and "cancel" on standard input (or the
// parent going away) stops it until the new build replaces the old one.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "tovel/build/driver.h"
#include "tovel/launcher/job_line.h"

namespace tovel {

// The descriptors a build job talks through; the process's own by default.
struct BuildJobIo {
  int in = 0;
  int out = 1;
  int err = 2;
};

// Reads orders line by line until the input ends: "cancel" sets the flag, anything
// else is reported on `err` as "builder: not an order: {}". The end of the input, or a
// read failure, sets the flag too.
void watch_cancel_input(std::atomic<bool>& cancel, int in = 0, int err = 2);

// The build's report as wire lines, each flushed at once. Progress of one volume and
// stage is thinned to one line per 50 ms, except its first and its completing line.
class JobReporter final : public build::BuildProgress {
 public:
  using Clock = std::chrono::steady_clock;
  JobReporter(int out, std::shared_ptr<std::atomic<bool>> cancel) : out_(out), cancel_(std::move(cancel)) {}

  void line(std::string_view text) override;
  void progress(const build::ProgressEvent& event) override { progress_at(event, Clock::now()); }
  bool cancel_requested() override { return cancel_->load(std::memory_order_relaxed); }

  void progress_at(const build::ProgressEvent& event, Clock::time_point now);
  void outcome(const BuildOutcome& outcome);

 private:
  // A failed write means the parent has gone: the build is asked to stop.
  void write_line(std::string_view text);

  int out_;
  std::shared_ptr<std::atomic<bool>> cancel_;
  struct Last {
    std::uint8_t volume;
    build::BuildStage stage;
    Clock::time_point at;
  };
  std::optional<Last> last_;
};

// The build-job role: true when the build did not end done (the process then exits 1).
bool run_build_job(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& images);
// The same on given descriptors with a given port-data maker (tests).
bool run_build_job(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& images,
                   const BuildJobIo& io, const port::PortData* port);

}  // namespace tovel
