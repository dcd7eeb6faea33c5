#pragma once
// A build run in a child process of the program's own executable (--build-job): its
// report read as lines into a snapshot of message, outcome and per-volume progress,
// everything it says copied into a build log, and a cancel that ends it for sure.
//
//   auto job = BuildJob::start(program, data, images);
//   while (!job->finished()) { show(progress_lines(volumes, job->snapshot())); sleep(); }
#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tovel/data/volume.h"
#include "tovel/launcher/job_line.h"

namespace tovel {

// One volume's progress as the child last reported it.
struct BuildProgress {
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  std::uint8_t kind = 255;  // 0 files, 1 port data, 2 verify; 255 nothing reported yet
  bool operator==(const BuildProgress&) const = default;
};

struct BuildSnapshot {
  std::string message;
  std::optional<BuildOutcome> outcome;
  std::array<BuildProgress, 4> progress{};
};

class BuildJob {
 public:
  struct Options {
    // How long a cancelled child may stay silent before it is killed.
    std::chrono::milliseconds grace{std::chrono::seconds(120)};
  };

  // The child: `program` --build-job <data>/game then each disc path.
  static std::vector<std::string> command_line(const std::filesystem::path& program,
                                               const std::filesystem::path& data,
                                               const std::vector<std::filesystem::path>& discs);
  static std::expected<BuildJob, std::string> start(const std::filesystem::path& program,
                                                    const std::filesystem::path& data,
                                                    const std::vector<std::filesystem::path>& discs);
  static std::expected<BuildJob, std::string> start(const std::filesystem::path& program,
                                                    const std::filesystem::path& data,
                                                    const std::vector<std::filesystem::path>& discs, Options options);

  BuildJob(BuildJob&&) noexcept;
  BuildJob& operator=(BuildJob&&) noexcept;
  // Closes the child's input (the child takes it as a cancel); the watcher goes on.
  ~BuildJob();

  const std::filesystem::path& log() const { return log_; }
  void cancel();
  BuildSnapshot snapshot() const;
  std::optional<BuildOutcome> finished();

  struct Shared;

 private:
  BuildJob(std::filesystem::path log, std::shared_ptr<Shared> shared, std::thread watcher);
  void release();
  std::filesystem::path log_;
  std::shared_ptr<Shared> shared_;
  std::thread watcher_;
};

// "Reading the disc: 1.5 of 4.7 GB", "Making the port's data", "Waiting to check",
// "Checking every file: 40%", "Waiting".
std::string progress_text(const BuildProgress& progress);
// "{short title}: {progress_text}" for each listed volume that has reported.
std::vector<std::string> progress_lines(const std::vector<Volume>& volumes, const BuildSnapshot& snapshot);

// Removes the files with the extension "part" lying directly in the folder.
void remove_part_files(const std::filesystem::path& folder);
// The same for the data folder's build folder, only while no build holds the build lock,
// which is held for the removal: the scratch files of a build that runs are its own.
void remove_leftover_part_files(const std::filesystem::path& data);

}  // namespace tovel
