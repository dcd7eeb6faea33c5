#include "tovel/launcher/build_job_role.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <string>
#include <system_error>
#include <thread>

#include <fmt/format.h>

namespace tovel {

namespace {

// Writes all of `text`; false when the descriptor no longer takes it.
bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t w = ::write(fd, text.data(), text.size());
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(w));
  }
  return true;
}

}  // namespace

void watch_cancel_input(std::atomic<bool>& cancel, int in, int err) {
  std::string pending;
  char buffer[8192];
  while (true) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(n));
    std::size_t start = 0;
    for (auto nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n', start)) {
      std::string_view line(pending.data() + start, nl - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line == "cancel") {
        cancel.store(true);
      } else {
        (void)write_all(err, fmt::format("builder: not an order: {}\n", line));
      }
      start = nl + 1;
    }
    pending.erase(0, start);
  }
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

void JobReporter::write_line(std::string_view text) {
  std::string line(text);
  line += '\n';
  if (!write_all(out_, line)) cancel_->store(true);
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
  reporter.outcome(outcome);
  return outcome.kind != BuildOutcome::Kind::Done;
}

}  // namespace tovel
