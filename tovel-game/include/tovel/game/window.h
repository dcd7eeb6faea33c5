#pragma once
// The window path of the game's start-up: SDL's event loop, the gamepads, the pad log,
// the console and the GameApp, run until the game quits.
#include <filesystem>
#include <optional>

#include "tovel/game/capture.h"
#include "tovel/game/game_args.h"
#include "tovel/game/padlog.h"
#include "tovel/game/settings.h"

namespace tovel {

struct WindowRun {
  GameRun& game;
  const GameArgs& args;
  Settings settings;  // the file's values with the flags laid over them
  std::optional<std::filesystem::path> settings_path;
  PadLog pad_log;
  ReplayQueue replay;
  bool chooser = false;
};

// The run's exit code: 0 whenever the event loop ran, 1 when it could not be made.
int run_window(WindowRun run);

}  // namespace tovel
