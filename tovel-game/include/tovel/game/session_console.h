#pragma once
// The session's debug console: the cheat and debugging commands a line typed at the
// console runs against the current scene. Every line gets one answer (lines joined by
// "\n"); a bad or missing argument answers the command's usage text.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <span>
#include <string_view>
#include <vector>

#include "tovel/data/savedata.h"

namespace tovel {

namespace codex {
class Codex;
}

struct AreaScene;

// What a console line may reach: the scene's save image (none on the title or with no
// scene), the area scene when one runs, the session's status text and its god mode.
struct ConsoleTarget {
  SaveData* save = nullptr;
  AreaScene* area = nullptr;
  std::string status;
  bool& god_mode;
  // The volume's codex, built on first use; none when its tables cannot be read.
  std::function<const codex::Codex*()> codex;
  // The session's server, 0-4, else none.
  std::optional<std::uint8_t> server;
  // The gate's jump: a change of area to the three keywords' area, no town.
  std::function<void(const std::array<std::int32_t, 3>&)> go_to_area;
};

// The codex commands: the gate's jump by three keywords, and the item ids by name or
// category. `text` is the words after the command, joined by single blanks.
std::string console_gate(const ConsoleTarget& target, std::string_view text);
std::string console_items(const codex::Codex* codex, std::string_view text);

std::string session_console(ConsoleTarget target, std::string_view line);

// The line's words, split at white space.
std::vector<std::string_view> session_console_words(std::string_view line);
// The commands on the save image alone (`words` not empty): item, core, gold, flag, time,
// address and saltwhirl; any other first word answers "unknown: {} (help)".
std::string console_save_command(SaveData& save, std::span<const std::string_view> words);

// The Root Towns as the console's "to {}" names them.
std::string_view root_town_name(std::int32_t town);

}  // namespace tovel
