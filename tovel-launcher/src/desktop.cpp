// The system's opener and the file dialogs. Every path and address handed on is one
// argument of its own to a program started without a shell, so nothing in a folder's
// name can turn into a command.
#include "tovel/launcher/desktop.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "dialog_portal.h"
#include "tovel/launcher/game_child.h"
#include "tovel/launcher/unique_fd.h"

extern char** environ;

namespace tovel {

namespace {

// The program's path as the shell would find it on PATH; none when it is not there.
std::optional<std::string> find_on_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    auto colon = dirs.find(':');
    std::string_view dir = dirs.substr(0, colon);
    if (!dir.empty()) {
      std::string full = std::string(dir) + "/" + std::string(name);
      if (::access(full.c_str(), X_OK) == 0) return full;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    dirs.remove_prefix(colon + 1);
  }
}

struct Spawned {
  pid_t pid = -1;
  UniqueFd out;  // the child's standard output
};

// Standard output into a pipe, standard error to the null device, so that a dialog's
// own warnings never read as chosen paths.
std::expected<Spawned, std::string> start_captured(const std::vector<std::string>& argv) {
  int pipe_fds[2] = {-1, -1};
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::unexpected(std::string(std::strerror(errno)));
  UniqueFd read_end(pipe_fds[0]), write_end(pipe_fds[1]);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, write_end.get(), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int err = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return std::unexpected(std::string(std::strerror(err)));
  return Spawned{pid, std::move(read_end)};
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return status;
}

DialogAnswer zenity_dialog(ChooserKind kind) {
  auto zenity = find_on_path("zenity");
  if (!zenity) return std::unexpected(std::string("zenity is not installed"));
  std::vector<std::string> argv = {*zenity, "--file-selection"};
  switch (kind) {
    case ChooserKind::Add:
      argv.insert(argv.end(), {"--multiple", "--separator=\n", "--title=Add", "--file-filter=*.iso *.ISO"});
      break;
    case ChooserKind::Scan: argv.insert(argv.end(), {"--directory", "--title=Scan"}); break;
    case ChooserKind::Saves: argv.insert(argv.end(), {"--directory", "--title=Use for saves"}); break;
  }
  auto child = start_captured(argv);
  if (!child) return std::unexpected("zenity did not start: " + child.error());
  std::string out;
  char buf[4096];
  while (true) {
    ssize_t n = ::read(child->out.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  int status = wait_for(child->pid);
  if (status < 0) return std::unexpected(std::string("zenity's end could not be read"));
  if (WIFEXITED(status) && WEXITSTATUS(status) == 1) return std::optional<std::vector<std::filesystem::path>>();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::unexpected(std::string("zenity failed"));
  std::vector<std::filesystem::path> paths;
  std::string_view rest = out;
  while (!rest.empty()) {
    auto nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    if (!line.empty()) paths.emplace_back(std::string(line));
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  if (paths.empty()) return std::optional<std::vector<std::filesystem::path>>();
  return paths;
}

class SystemDesktop final : public Desktop {
 public:
  void open(const std::string& target) override { (void)open_with_system(target); }
  std::future<DialogAnswer> choose(ChooserKind kind) override {
    std::promise<DialogAnswer> promise;
    auto answer = promise.get_future();
    std::thread([kind, p = std::move(promise)]() mutable { p.set_value(run_file_dialog(kind)); }).detach();
    return answer;
  }
};

}  // namespace

std::expected<void, std::string> open_with_system(const std::string& target) {
  auto opener = find_on_path("xdg-open");
  if (!opener) return std::unexpected(std::string("xdg-open is not installed"));
  // "--" would be taken as a target by xdg-open; a relative path that starts with "-"
  // is made absolute instead so that it cannot read as an option.
  std::string arg = target;
  if (!arg.empty() && arg.front() == '-') arg = (std::filesystem::current_path() / arg).string();
  UniqueFd null(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (!null) return std::unexpected(std::string(std::strerror(errno)));
  auto child = spawn({*opener, arg}, null.get());
  if (!child) return std::unexpected(child.error());
  // xdg-open hands the target on and ends; it is reaped away from the window's thread.
  std::thread([c = std::move(*child)]() mutable { (void)c.wait(); }).detach();
  return {};
}

DialogAnswer run_file_dialog(ChooserKind kind) {
  auto portal = portal_dialog(kind);
  if (portal) return *portal;
  auto zenity = zenity_dialog(kind);
  if (zenity) return zenity;
  return std::unexpected("the desktop portal: " + portal.error() + "; " + zenity.error());
}

std::optional<std::filesystem::path> path_of_file_uri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (!uri.starts_with(kScheme)) return std::nullopt;
  uri.remove_prefix(kScheme.size());
  // "file://localhost/x" and "file:///x" both name /x; another host is not a local file.
  if (uri.starts_with("localhost/")) uri.remove_prefix(9);
  if (!uri.starts_with('/')) return std::nullopt;
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] != '%') {
      out.push_back(uri[i]);
      continue;
    }
    if (i + 2 >= uri.size()) return std::nullopt;
    int hi = hex(uri[i + 1]), lo = hex(uri[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  if (out.find('\0') != std::string::npos) return std::nullopt;
  return std::filesystem::path(out);
}

std::unique_ptr<Desktop> system_desktop() { return std::make_unique<SystemDesktop>(); }

}  // namespace tovel
