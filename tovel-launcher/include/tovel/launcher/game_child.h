#pragma once
// A volume played in a child process of the program's own executable ("--play"), its
// standard output and error in a game log.
#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tovel {

// A started child. It is waited for when it goes, if nobody waited before, so no child
// outlives its owner as a zombie.
class ChildProcess {
 public:
  ChildProcess() = default;
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  ChildProcess(ChildProcess&& o) noexcept;
  ChildProcess& operator=(ChildProcess&& o) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  pid_t pid() const { return pid_; }
  // Waits for the end; the wait status, or the system's words for a failed wait.
  std::expected<int, std::string> wait();
  // Asks without waiting: the wait status once the child has ended, none while it runs.
  std::expected<std::optional<int>, std::string> try_wait();

 private:
  pid_t pid_ = -1;
};

// How the system words a wait status: "exit status: 1", "signal: 9 (SIGKILL)".
std::string exit_status_text(int wait_status);

// Runs `argv` (argv[0] the executable, no search of PATH) with standard input from the
// null device and standard output and error into `output`.
std::expected<ChildProcess, std::string> spawn(const std::vector<std::string>& argv, int output);

struct GameChild {
  std::filesystem::path log;
  ChildProcess child;
  std::optional<std::uint8_t> volume;

  // The game's command line: --play, --game and the build folder, --volume N when a
  // volume is given, --card and the card folder, then `extra`.
  static std::vector<std::string> command_line(const std::filesystem::path& program,
                                               const std::filesystem::path& data,
                                               std::optional<std::uint8_t> volume,
                                               const std::filesystem::path& card,
                                               const std::vector<std::string>& extra);
  static std::expected<GameChild, std::string> start(const std::filesystem::path& program,
                                                     const std::filesystem::path& data,
                                                     std::optional<std::uint8_t> volume,
                                                     const std::filesystem::path& card,
                                                     const std::vector<std::string>& extra);
};

inline std::expected<GameChild, std::string> start_game(const std::filesystem::path& program,
                                                        const std::filesystem::path& data, std::uint8_t volume,
                                                        const std::filesystem::path& card,
                                                        const std::vector<std::string>& extra) {
  return GameChild::start(program, data, volume, card, extra);
}

}  // namespace tovel
