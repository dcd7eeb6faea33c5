#pragma once
// What one run of tovel-quodle is, read from its command line before anything else
// happens: the game, the build job, the launcher's window, a terminal mode or the usage.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tovel {

enum class Page : std::uint8_t { Library = 0, Database = 1, Settings = 2, Help = 3 };

namespace role {

// The game's arguments as they came: its paths need not be text (the game checks the rest).
struct Play {
  std::vector<std::string> args;
};
// Taken byte for byte: a build folder or image path need not be text.
struct BuildJob {
  std::string folder;
  std::vector<std::string> images;
};
struct Window {
  std::vector<std::string> add;
  Page page = Page::Library;
};
struct StartRequest {
  std::uint8_t volume;  // index 0 to 3
  std::vector<std::string> game_args;
};
struct Terminal {
  std::vector<std::string> add;
  std::optional<StartRequest> start;
  bool status = false;
  bool build = false;
  bool verify = false;  // the status reads every chunk of the build
};
struct Usage {};

}  // namespace role

using Role = std::variant<role::Play, role::BuildJob, role::Window, role::Terminal, role::Usage>;

// The role, or the argument error's message (printed after "tovel-quodle: ", exit 2).
// `args` are the raw arguments after the program name.
std::expected<Role, std::string> parse_role(const std::vector<std::string>& args);

// The nine lines of --help, each ended by a line feed.
std::string_view usage_text();

}  // namespace tovel
