/*
 * Runs the builder as a child process and turns what it writes into a state the launcher can poll.
 * BuildJob::start opens a log, spawns the child on three pipes and starts three threads: one reads
 * its output messages, one its error lines, and a watcher reaps it. They meet in a Shared that
 * each thread keeps alive through a shared_ptr, so a BuildJob can be dropped while its build still
 * winds down. The watcher joins both readers before it settles on an outcome, and finished() joins
 * the watcher once that outcome is published.
 */
#include "tovel/launcher/build_job.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>

#include <fmt/format.h>

#include "tovel/data/datadir.h"
#include "tovel/launcher/game_child.h"
#include "tovel/launcher/locks.h"
#include "tovel/launcher/logs.h"
#include "tovel/launcher/unique_fd.h"
#include "fd_lines.h"

extern char** environ;

namespace tovel {

namespace {

using Clock = std::chrono::steady_clock;
using fd_lines::read_lines;
using fd_lines::write_all;
// Bounds how much error text a failure message can carry; the log still gets each line.
constexpr std::size_t kHeldErrorLines = 12;

}  // namespace

// Each mutex guards the field declared right after it. No code here holds two of them at once, so
// there is no lock order to keep; a new method that nests them would need one.
struct BuildJob::Shared {
  mutable std::mutex state_mutex;
  BuildSnapshot state;

  // Both readers and the watcher write to the log, and the lock keeps their lines from mixing.
  std::mutex log_mutex;
  UniqueFd log;

  // The time of the builder's last line on either pipe. The watcher measures its patience after a
  // cancel from here.
  std::mutex activity_mutex;
  Clock::time_point last_activity = Clock::now();

  std::mutex input_mutex;
  UniqueFd input;

  // Set by cancel() and release(), and not set back: a cancelled job stays cancelled.
  std::atomic<bool> cancel{false};
  bool watcher_joined = false;

  void log_line(std::string_view text) {
    std::lock_guard lock(log_mutex);
    (void)write_all(log.get(), std::string(text) + "\n");
  }
  void touch() {
    std::lock_guard lock(activity_mutex);
    last_activity = Clock::now();
  }
  Clock::time_point activity() {
    std::lock_guard lock(activity_mutex);
    return last_activity;
  }
};

namespace {

// Runs until the builder's output ends, publishing messages and progress as they come. The outcome
// is only returned, not published, because the watcher still has to reap the child and clean up
// first. If several outcome lines came, the last would win.
std::optional<BuildOutcome> read_builder_output(int fd, BuildJob::Shared& s) {
  std::optional<BuildOutcome> outcome;
  read_lines(fd, [&](const std::string& line) {
    // Comes before parsing, so a line that is no message still counts as a sign of life.
    s.touch();
    auto message = parse_job_line(line);
    if (!message) {
      s.log_line(fmt::format("(not a message from the builder) {}", line));
      return;
    }
    if (auto* say = std::get_if<job_line::Say>(&*message)) {
      s.log_line(say->text);
      // The log keeps the text as sent, while the shown message is trimmed: for "  abc " b is 2
      // and e is 4, so substr(2, 3) gives "abc". Text of blanks alone clears the message.
      auto b = say->text.find_first_not_of(" \t\r\n");
      auto e = say->text.find_last_not_of(" \t\r\n");
      std::lock_guard lock(s.state_mutex);
      s.state.message = b == std::string::npos ? std::string() : say->text.substr(b, e - b + 1);
    } else if (auto* p = std::get_if<job_line::Progress>(&*message)) {
      std::lock_guard lock(s.state_mutex);
      s.state.progress[p->volume] = BuildProgress{p->done, p->total, p->phase};
    } else {
      outcome = std::get<job_line::Finished>(*message).outcome;
    }
  });
  return outcome;
}

// Logs each error line and returns the last kHeldErrorLines of them, oldest first. With 13 lines
// the first is gone, since the end of a crash report usually says the most.
std::vector<std::string> read_builder_errors(int fd, BuildJob::Shared& s) {
  std::deque<std::string> held;
  read_lines(fd, [&](const std::string& line) {
    s.touch();
    s.log_line(line);
    if (held.size() == kHeldErrorLines) held.pop_front();
    held.push_back(line);
  });
  return {held.begin(), held.end()};
}

// Each reader thread writes its own result here, and the watcher reads them only after joining
// that thread. The join is what orders the accesses, so no mutex is needed.
struct Readers {
  std::thread out;
  std::thread err;
  std::optional<BuildOutcome> outcome;
  std::vector<std::string> errors;
};

// Polls the child instead of blocking on it, so that a cancel can be noticed meanwhile. Its last
// act is to publish the outcome, which tells finished() that the log and the cleanup are done.
void watch_builder(pid_t pid, Readers& readers, BuildJob::Shared& s, std::chrono::milliseconds grace,
                   const std::filesystem::path& data) {
  std::optional<int> status;
  bool killed = false;
  std::optional<Clock::time_point> cancel_seen;
  while (true) {
    int st = 0;
    pid_t r = ::waitpid(pid, &st, WNOHANG);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      ::kill(pid, SIGKILL);
      // If this wait fails too, status stays empty and the failure text says "its end unknown".
      while ((r = ::waitpid(pid, &st, 0)) < 0 && errno == EINTR) {
      }
      if (r == pid) status = st;
      break;
    }
    if (r == pid) {
      status = st;
      break;
    }
    if (s.cancel.load() && !killed) {
      if (!cancel_seen) cancel_seen = Clock::now();
      // The grace runs from the later of the cancel and the last line. With a grace of 10 s, a
      // cancel at 100 s and a line at 104 s, the kill comes at about 114 s, so a builder that
      // still reports its cleanup is left to finish it.
      Clock::time_point base = std::max(*cancel_seen, s.activity());
      if (Clock::now() - base >= grace) {
        ::kill(pid, SIGKILL);
        // The loop goes on after the kill, because the child must still be reaped by waitpid.
        killed = true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The readers end when the pipes close. Joining them first means their results are complete and
  // the summary below is written after the builder's own lines.
  readers.out.join();
  readers.err.join();

  // A reported outcome counts for more than the exit status: a builder that said it was done and
  // was then killed is still done.
  std::optional<BuildOutcome> outcome = readers.outcome;
  if (!outcome) {
    // Without a final line the builder may not have removed its scratch files, so they are removed
    // here. The child has normally been reaped by now and no longer holds its lock.
    remove_leftover_part_files(data);
    if (killed) {
      s.log_line(fmt::format("the builder said nothing for {} s after Cancel and was ended",
                             std::chrono::duration_cast<std::chrono::seconds>(grace).count()));
      outcome = BuildOutcome::cancelled();
    } else {
      std::string words = status ? exit_status_text(*status) : std::string("its end unknown");
      std::string joined;
      // Tells real words from blank lines: errors "a" and "b" give "a | b" after the exit status,
      // while blank lines alone count as "without a word".
      bool any = false;
      for (const std::string& l : readers.errors) {
        if (!joined.empty()) joined += " | ";
        joined += l;
        if (l.find_first_not_of(" \t\r\n") != std::string::npos) any = true;
      }
      outcome = any ? BuildOutcome::failed(fmt::format("the builder stopped ({}): {}", words, joined))
                    : BuildOutcome::failed(fmt::format("the builder stopped ({}) without a word", words));
    }
  }
  std::string summary;
  switch (outcome->kind) {
    case BuildOutcome::Kind::Done: summary = "build finished"; break;
    case BuildOutcome::Kind::Cancelled: summary = "build cancelled; the build before it is as it was"; break;
    case BuildOutcome::Kind::Failed: summary = fmt::format("build failed: {}", outcome->message); break;
  }
  s.log_line(summary);
  // Message and outcome change under one lock, so a snapshot cannot show the outcome with an older
  // message.
  std::lock_guard lock(s.state_mutex);
  s.state.message = summary;
  s.state.outcome = outcome;
}

}  // namespace

void remove_leftover_part_files(const std::filesystem::path& data) {
  auto lock = take_lock(data, LockKind::Build);
  if (!lock || !try_lock(*lock)) return;
  remove_part_files(DataDir::game(data));
}

// Looks at the folder's own entries, not at subfolders, and takes no lock itself. A missing folder
// sets ec and the loop does not run.
void remove_part_files(const std::filesystem::path& folder) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".part") {
      // A separate error code, so that one file that cannot be removed does not end the loop
      // through ec.
      std::error_code rm;
      std::filesystem::remove(it->path(), rm);
    }
  }
}

// The first element is also the path that start() hands to posix_spawn, which does no PATH search.
// The discs keep the caller's order.
std::vector<std::string> BuildJob::command_line(const std::filesystem::path& program,
                                                const std::filesystem::path& data,
                                                const std::vector<std::filesystem::path>& discs) {
  std::vector<std::string> argv{program.string(), "--build-job", DataDir::game(data).string()};
  for (const auto& d : discs) argv.push_back(d.string());
  return argv;
}

std::expected<BuildJob, std::string> BuildJob::start(const std::filesystem::path& program,
                                                     const std::filesystem::path& data,
                                                     const std::vector<std::filesystem::path>& discs) {
  return start(program, data, discs, Options{});
}

std::expected<BuildJob, std::string> BuildJob::start(const std::filesystem::path& program,
                                                     const std::filesystem::path& data,
                                                     const std::vector<std::filesystem::path>& discs,
                                                     Options options) {
  auto log = create_log_file(DataDir::logs(data), LogKind::Build);
  if (!log) return std::unexpected(log.error());

  int in[2], out[2], err[2];
  // Close-on-exec keeps the pipe ends out of other programs the launcher starts. One that
  // inherited a write end would keep a reader from seeing the end of its input. The dup2 actions
  // below give the child its three copies without the flag.
  if (::pipe2(in, O_CLOEXEC) != 0) return std::unexpected(std::string(std::strerror(errno)));
  UniqueFd in_r(in[0]), in_w(in[1]);
  if (::pipe2(out, O_CLOEXEC) != 0) return std::unexpected(std::string(std::strerror(errno)));
  UniqueFd out_r(out[0]), out_w(out[1]);
  if (::pipe2(err, O_CLOEXEC) != 0) return std::unexpected(std::string(std::strerror(errno)));
  UniqueFd err_r(err[0]), err_w(err[1]);

  // Must outlive the spawn: args holds bare pointers into these strings.
  const std::vector<std::string> argv = command_line(program, data, discs);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_r.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out_w.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_w.get(), STDERR_FILENO);
  pid_t pid = -1;
  int e = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number, so e is read here and not errno.
  if (e != 0) return std::unexpected(std::string(std::strerror(e)));
  // The child's ends must be closed on this side. With out_w or err_w still open here, the readers
  // would not reach the end of their input and the watcher would hang in its joins.
  in_r.reset();
  out_w.reset();
  err_w.reset();

  auto shared = std::make_shared<Shared>();
  shared->log = std::move(log->file);
  shared->input = std::move(in_w);
  shared->touch();

  // The readers' descriptors live as long as the watcher, which joins both.
  auto readers = std::make_shared<Readers>();
  auto out_fd = std::make_shared<UniqueFd>(std::move(out_r));
  auto err_fd = std::make_shared<UniqueFd>(std::move(err_r));
  std::thread watcher;
  try {
    readers->out = std::thread([readers, out_fd, shared] { readers->outcome = read_builder_output(out_fd->get(), *shared); });
    readers->err = std::thread([readers, err_fd, shared] { readers->errors = read_builder_errors(err_fd->get(), *shared); });
    watcher = std::thread([pid, readers, shared, grace = options.grace, data] {
      watch_builder(pid, *readers, *shared, grace, data);
    });
  } catch (const std::system_error& ex) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // With the child dead its pipe ends are closed, so a reader already running comes to its end
    // and can be joined. A std::thread destroyed while joinable would end the whole process.
    shared->input.reset();
    if (readers->out.joinable()) readers->out.join();
    if (readers->err.joinable()) readers->err.join();
    return std::unexpected(ex.code().message());
  }
  return BuildJob(log->path, std::move(shared), std::move(watcher));
}

BuildJob::BuildJob(std::filesystem::path log, std::shared_ptr<Shared> shared, std::thread watcher)
    : log_(std::move(log)), shared_(std::move(shared)), watcher_(std::move(watcher)) {}
BuildJob::BuildJob(BuildJob&&) noexcept = default;

BuildJob& BuildJob::operator=(BuildJob&& o) noexcept {
  if (this != &o) {
    // Must come before watcher_ is assigned: assigning over a joinable std::thread ends the
    // process.
    release();
    log_ = std::move(o.log_);
    shared_ = std::move(o.shared_);
    watcher_ = std::move(o.watcher_);
  }
  return *this;
}

BuildJob::~BuildJob() { release(); }

// Lets go of the build without waiting for it. Closing the input makes the builder's order reader
// set its own cancel flag, and the detached watcher still applies the grace and records the
// outcome. A moved-from job has no shared_, so nothing happens.
void BuildJob::release() {
  if (!shared_) return;
  {
    std::lock_guard lock(shared_->input_mutex);
    shared_->input.reset();
  }
  shared_->cancel.store(true);
  if (watcher_.joinable()) watcher_.detach();
}

// Asks twice over: the flag starts the watcher's grace, and the line asks the builder to stop by
// itself. The flag works even when the line cannot be written.
void BuildJob::cancel() {
  shared_->cancel.store(true);
  std::lock_guard lock(shared_->input_mutex);
  if (shared_->input) {
    // A child that has gone must not take the launcher with it.
    struct sigaction ignore {}, old{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &old);
    (void)write_all(shared_->input.get(), "cancel\n");
    ::sigaction(SIGPIPE, &old, nullptr);
  }
}

BuildSnapshot BuildJob::snapshot() const {
  std::lock_guard lock(shared_->state_mutex);
  return shared_->state;
}

// Empty while the build runs. The watcher sets the outcome as its last step, so the join is short;
// it must happen without state_mutex held, which the watcher may still be releasing.
std::optional<BuildOutcome> BuildJob::finished() {
  auto snap = snapshot();
  if (!snap.outcome) return std::nullopt;
  if (watcher_.joinable()) watcher_.join();
  return snap.outcome;
}

std::string progress_text(const BuildProgress& p) {
  switch (p.kind) {
    case 0:
      return fmt::format("Reading the disc: {:.1f} of {:.1f} GB", static_cast<double>(p.done) / 1e9,
                         static_cast<double>(p.total) / 1e9);
    // Nothing done of a total of 0 also reads "Waiting to check".
    case 1: return p.done >= p.total ? "Waiting to check" : "Making the port's data";
    case 2:
      // A total of 0 is divided as 1, so it shows 0% and not a division by zero; 50 of 200 shows
      // 25%.
      return fmt::format("Checking every file: {:.0f}%", static_cast<double>(p.done) * 100.0 /
                                                             static_cast<double>(p.total == 0 ? 1 : p.total));
    default: return "Waiting";
  }
}

std::vector<std::string> progress_lines(const std::vector<Volume>& volumes, const BuildSnapshot& snapshot) {
  std::vector<std::string> out;
  for (Volume v : volumes) {
    const BuildProgress& p = snapshot.progress[v.index()];
    // Kind 255 gets no line at all, while other kinds that progress_text does not know read
    // "Waiting".
    if (p.kind == 255) continue;
    out.push_back(fmt::format("{}: {}", v.short_title(), progress_text(p)));
  }
  return out;
}

}  // namespace tovel
