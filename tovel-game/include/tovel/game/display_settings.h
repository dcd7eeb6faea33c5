#pragma once
// The display settings that take effect while the game runs (the console's changes and
// the fullscreen keys), and the two changes written back to settings.toml: the
// fullscreen switch and, at the end of a windowed run, the window size.
#include <span>
#include <utility>

#include "tovel/game/settings.h"

namespace tovel {

class GameApp;

void apply_display_setting(GameApp& app, SettingId id, SettingValue value);
void toggle_fullscreen(GameApp& app);
void save_window_size(GameApp& app);
// Writes the changes into the settings file, leaving the rest of it as it was.
void persist_settings(GameApp& app, std::span<const std::pair<SettingId, SettingValue>> changes);

}  // namespace tovel
