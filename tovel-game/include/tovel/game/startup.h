#pragma once
// The game's start-up: the command line, the disc (a volume of a build, or a disc
// image), its port data and archive, the card folder, the settings and the first mode,
// then the headless capture loop. run_game is this.
#include <span>
#include <string>
#include <string_view>

namespace tovel {

class Settings;

// "tovel-game build {}" with the build's source revision, cut to 7 digits.
std::string version_text();
// The first 7 hexadecimal digits of a revision; "unknown" when it starts with none.
std::string short_revision(std::string_view revision);
// The build's source revision alone, cut to 7 digits, as version_text shows it.
std::string revision_text();
// Who made this port, as the volume chooser's credit names them: the build's TOVEL_PORTER.
std::string porter_name();

// The `--voice` flag, when the command line gave one, recorded for the whole process:
// the running game then prefers it to the save's Option menu. Without the flag nothing is
// recorded; settings.toml's voice is the menu's own option and reaches the save instead.
void record_voice_flag(const Settings& flags);

// The whole game run; its result is the exit code.
int game_main(std::span<const std::string> args);

}  // namespace tovel
