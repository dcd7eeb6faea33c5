/*
 * Reads the launcher's command line and decides what the process is to be: a build job, the game,
 * a usage text, a window or a terminal run. `parse_role` first takes the two roles that pass their
 * arguments on unread, then checks that the rest are text, and only then goes through the options.
 * Errors come back as a message for the user, and the first one found ends the reading.
 */
#include "tovel/game/roles.h"

#include <charconv>

#include <fmt/format.h>

#include "tovel/data/utf8.h"

namespace tovel {

namespace {

constexpr std::string_view kUsage =
    "tovel-quodle                 the launcher's window\n"
    "tovel-quodle --add-disc ISO  the disc checked and remembered (repeatable), then the window\n"
    "tovel-quodle --page NAME     the window on library, database, settings or help\n"
    "tovel-quodle --status        each volume's state and whether a rebuild is due\n"
    "tovel-quodle --status --verify  the same, with every byte of the build read and checked\n"
    "tovel-quodle --build         the remembered discs built, the progress printed\n"
    "tovel-quodle --start N [-- GAME ARGS]  volume N (1-4) played as its Play does, waited for\n"
    "tovel-quodle --play ARGS     game mode: the game itself (tovel-game's arguments)\n"
    "Everything goes in tovel-quodle-data beside the program (an AppImage: beside the .AppImage file).\n";

// The match is exact and case counts: "Library" names no page.
std::optional<Page> page_named(std::string_view word) {
  if (word == "library") return Page::Library;
  if (word == "database") return Page::Database;
  if (word == "settings") return Page::Settings;
  if (word == "help") return Page::Help;
  return std::nullopt;
}

// A signed 32-bit decimal number, "+" or "-" allowed, nothing else.
std::optional<std::int32_t> volume_number(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // `from_chars` takes a minus sign itself, so without this test "+-3" would pass as a number.
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  // Read in 64 bits so that the range is checked after the sign: 2147483648 fits only when
  // negated.
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // Stopping short of the end refuses text such as "2x".
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

}  // namespace

std::string_view usage_text() { return kUsage; }

std::expected<Role, std::string> parse_role(const std::vector<std::string>& args) {
  // Recognised only as the first argument, like `--play` below; anywhere else both end as unknown
  // arguments. What follows the folder is handed on unchecked.
  if (!args.empty() && args[0] == "--build-job") {
    if (args.size() < 2) return std::unexpected("--build-job wants the build's folder");
    return role::BuildJob{args[1], std::vector<std::string>(args.begin() + 2, args.end())};
  }
  // The game's own reading tells its paths, taken as bytes, from its text arguments.
  if (!args.empty() && args[0] == "--play") return role::Play{std::vector<std::string>(args.begin() + 1, args.end())};
  // An image's path is bytes like any file name: the disc list says what it makes of one
  // that is not text.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--add-disc") {
      ++i;
      continue;
    }
    if (!utf8::valid(args[i])) return std::unexpected(fmt::format("{} is not text", utf8::lossy(args[i])));
  }

  std::vector<std::string> add;
  Page page = Page::Library;
  std::optional<role::StartRequest> start;
  bool status = false, build = false, verify = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool has_next = i + 1 < args.size();
    // Drops whatever was read so far, but an error in an earlier argument is reported before this
    // is reached.
    if (a == "-h" || a == "--help") return role::Usage{};
    if (a == "--add-disc") {
      if (!has_next) return std::unexpected("--add-disc wants an image");
      add.push_back(args[++i]);
    } else if (a == "--page") {
      // A missing name leaves `word` empty, and the test below then refuses it. When the option is
      // repeated, the last page counts.
      std::string word = has_next ? args[++i] : std::string();
      auto p = page_named(word);
      if (!has_next || !p)
        return std::unexpected(fmt::format("--page wants library, database, settings or help, not {}", word));
      page = *p;
    } else if (a == "--status") {
      status = true;
    } else if (a == "--verify") {
      // Verifying implies the status, so `--verify` alone is enough.
      status = verify = true;
    } else if (a == "--build") {
      build = true;
    } else if (a == "--start") {
      auto n = has_next ? volume_number(args[i + 1]) : std::nullopt;
      if (!n || *n < 1 || *n > 4) return std::unexpected("--start wants a volume, 1 to 4");
      i += 1;
      // Volumes are typed from 1 and kept from 0: `--start 3` stores 2.
      role::StartRequest req{static_cast<std::uint8_t>(*n - 1), {}};
      if (i + 1 < args.size()) {
        if (args[i + 1] != "--")
          return std::unexpected(
              fmt::format("after --start N comes -- and the game's arguments, not {}", args[i + 1]));
        // `i` is now at the number, with "--" after it, so the game's arguments begin at `i + 2`.
        // For `--start 2 -- -x`, `i` is 1 and the copy starts at index 3. With nothing after "--"
        // the list is empty.
        req.game_args.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 2, args.end());
      }
      start = std::move(req);
      // Everything behind "--" is the game's, so the launcher's own options must come before
      // `--start`.
      break;
    } else {
      return std::unexpected(fmt::format("unknown argument {} (--help lists them)", a));
    }
  }
  // Discs alone still open the window. As soon as one terminal action is asked for, the chosen
  // page is dropped.
  if (!start && !status && !build) return role::Window{std::move(add), page};
  return role::Terminal{std::move(add), std::move(start), status, build, verify};
}

}  // namespace tovel
