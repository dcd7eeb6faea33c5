#pragma once
// The session's debug console: the cheat and debugging commands a line typed at the
// console runs against the current scene. Every line gets one answer (lines joined by
// "\n"); a bad or missing argument answers the command's usage text.
#include <cstdint>
#include <string>
#include <span>
#include <string_view>
#include <vector>

#include "tovel/data/savedata.h"

namespace tovel {

struct AreaScene;

// What a console line may reach: the scene's save image (none on the title or with no
// scene), the area scene when one runs, the session's status text and its god mode.
struct ConsoleTarget {
  SaveData* save = nullptr;
  AreaScene* area = nullptr;
  std::string status;
  bool& god_mode;
};

std::string session_console(ConsoleTarget target, std::string_view line);

// The line's words, split at white space.
std::vector<std::string_view> session_console_words(std::string_view line);
// The commands on the save image alone (`words` not empty): item, core, gold, flag, time,
// address and saltwhirl; any other first word answers "unknown: {} (help)".
std::string console_save_command(SaveData& save, std::span<const std::string_view> words);

// The Root Towns as the console's "to {}" names them.
std::string_view root_town_name(std::int32_t town);

}  // namespace tovel
