#pragma once
// The game-level console commands: help, version, memory, settings and the settings the
// console may change, the pad log, the memory-card import and the story restart; every
// other line goes to the running mode.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tovel/data/archive.h"
#include "tovel/game/console.h"

namespace tovel {

class GameApp;
class Gamepads;
class Mode;

// The answer the console prints.
std::string run_console_command(GameApp& app, std::string_view line);

// The mode's help, then the game level's help lines and those of the console settings.
std::string console_help_text(Mode& mode);

// The font of the console and the quit prompt: the game font of the disc's volume
// (KanjiFont::load from the archive). When it cannot be loaded the warning "the console's
// font: {}" is logged and the console's built-in ASCII font stands for it.
std::shared_ptr<const ConsoleFont> load_console_font(const std::filesystem::path& disc, const ArchiveRef& archive);
// The same without the stand-in: none after the warning.
std::shared_ptr<const ConsoleFont> try_load_console_font(const std::filesystem::path& disc, const ArchiveRef& archive);

// The build line, a line feed and the gamepad report (empty without gamepads).
std::string console_version_text(const Gamepads* pads);

// The memory command's first line, read from a /proc/self/status text.
std::string memory_line(const std::filesystem::path& status_file);

// "story N, N one of [3, 4, 10, ...]".
std::string story_usage();

}  // namespace tovel
