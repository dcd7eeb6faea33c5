#pragma once
// The headless capture loop: the game stepped without a window for screenshots and
// short animations, with scheduled presses, console commands at a fixed frame, PNG
// pictures and one animated WebP.
#include <cstdint>
#include <memory>

#include "tovel/data/archive.h"
#include "tovel/data/volume.h"
#include "tovel/game/game_args.h"
#include "tovel/game/mode.h"
#include "tovel/game/padlog.h"
#include "tovel/gs/assets.h"

namespace tovel {

// What start-up built for the first mode.
struct GameRun {
  ArchiveRef archive;
  // The renderer's asset store over the archive; the renderer takes it over.
  std::unique_ptr<gs::GsAssets> assets;
  std::unique_ptr<Mode> mode;
  Volume volume;
  ModeOptions options;
  std::uint32_t render_scale = 1;
  float hud_scale = 1.0f;
  // The entries of --replay still to play.
  ReplayQueue replay;
};

// The run's exit code.
int run_capture(GameRun& game, const GameArgs& args);

// A look at every stepped frame of the capture, after the step and before its drawing and
// its requests go on: the frame's number, the mode, what it drew and what it asked. An
// in-process test sets one to follow a run frame by frame; the program never does.
struct CaptureWatch {
  void (*seen)(void* context, std::uint32_t frame, const Mode& mode, const gs::GsFrame& drawn,
               const std::vector<ModeRequest>& requests) = nullptr;
  void* context = nullptr;
};
// The watch of the runs that follow, for the whole process; a default one ends it.
void set_capture_watch(CaptureWatch watch);

// The stem of the --every pictures: the shot file, else the WebP file, else "shot",
// without a final ".png", else a final ".webp".
std::string picture_stem(const std::optional<std::filesystem::path>& shot,
                         const std::optional<std::filesystem::path>& webp);

}  // namespace tovel
