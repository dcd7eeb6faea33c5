/*
 * Runs the game as a child process and collects how it ended. GameChild::start opens a log, builds
 * the arguments with command_line and passes both to spawn, whose pid a ChildProcess then owns.
 * That pid is positive while the child is still to be reaped and -1 otherwise, and wait, try_wait,
 * the moves and the destructor all go by it. exit_status_text words the raw status that either
 * wait hands back.
 */
#include "tovel/launcher/game_child.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "tovel/data/datadir.h"
#include "tovel/launcher/logs.h"

extern char** environ;

namespace tovel {

// The source is left at -1, so its destructor does not wait for a child that now belongs here.
ChildProcess::ChildProcess(ChildProcess&& o) noexcept : pid_(std::exchange(o.pid_, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& o) noexcept {
  if (this != &o) {
    // The child held until now is reaped before its pid is overwritten, since nothing could
    // collect it afterwards. This blocks until that child ends.
    if (pid_ > 0) (void)wait();
    pid_ = std::exchange(o.pid_, -1);
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  // Dropping an unreaped child blocks until it exits.
  if (pid_ > 0) (void)wait();
}

std::expected<int, std::string> ChildProcess::wait() {
  if (pid_ <= 0) return std::unexpected(std::string("no child to wait for"));
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0) {
    if (errno == EINTR) continue;
    std::string err = std::strerror(errno);
    pid_ = -1;
    return std::unexpected(err);
  }
  pid_ = -1;
  return status;
}

std::expected<std::optional<int>, std::string> ChildProcess::try_wait() {
  if (pid_ <= 0) return std::unexpected(std::string("no child to wait for"));
  int status = 0;
  pid_t r;
  while ((r = waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (r < 0) return std::unexpected(std::string(std::strerror(errno)));
  // Success with an empty optional means the child is still running; the pid stays, so the caller
  // can ask again.
  if (r == 0) return std::optional<int>();
  pid_ = -1;
  return std::optional<int>(status);
}

// Takes the raw wait status, not an exit code: a child that exits with 1 arrives as 256 and reads
// "exit status: 1".
std::string exit_status_text(int status) {
  if (WIFEXITED(status)) return fmt::format("exit status: {}", WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    int sig = WTERMSIG(status);
    const char* abbrev = sigabbrev_np(sig);
    std::string text = abbrev ? fmt::format("signal: {} (SIG{})", sig, abbrev) : fmt::format("signal: {}", sig);
    if (WCOREDUMP(status)) text += " (core dumped)";
    return text;
  }
  return fmt::format("unrecognised wait status: {}", status);
}

std::expected<ChildProcess, std::string> spawn(const std::vector<std::string>& argv, int output) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
  pid_t pid = -1;
  // The error is the return value, not errno. args[0] is used as a path with no PATH search, so
  // argv must hold at least the program.
  int err = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return std::unexpected(std::string(std::strerror(err)));
  return ChildProcess(pid);
}

std::vector<std::string> GameChild::command_line(const std::filesystem::path& program,
                                                 const std::filesystem::path& data,
                                                 std::optional<std::uint8_t> volume,
                                                 const std::filesystem::path& card,
                                                 const std::vector<std::string>& extra) {
  std::vector<std::string> argv = {program.string(), "--play", "--game", DataDir::game(data).string()};
  if (volume) {
    argv.push_back("--volume");
    // Volumes count from 0 inside the launcher and from 1 on the command line: index 0 becomes
    // "--volume 1".
    argv.push_back(fmt::format("{}", *volume + 1));
  }
  argv.push_back("--card");
  argv.push_back(card.string());
  argv.insert(argv.end(), extra.begin(), extra.end());
  return argv;
}

std::expected<GameChild, std::string> GameChild::start(const std::filesystem::path& program,
                                                       const std::filesystem::path& data,
                                                       std::optional<std::uint8_t> volume,
                                                       const std::filesystem::path& card,
                                                       const std::vector<std::string>& extra) {
  auto log = create_log_file(DataDir::logs(data), LogKind::Game);
  if (!log) return std::unexpected(log.error());
  // The child gets its own duplicates of the log descriptor, so this one need not outlive the
  // call.
  auto child = spawn(command_line(program, data, volume, card, extra), log->file.get());
  if (!child) return std::unexpected(child.error());
  return GameChild{log->path, std::move(*child), volume};
}

}  // namespace tovel
