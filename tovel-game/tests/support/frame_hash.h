#pragma once
// An in-process run of the game followed frame by frame: each stepped frame's state folded
// into one word, so two runs that did the same give the same lines, and a difference shows
// the first frame it began at.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game_run.h"
#include "tovel/game/mode.h"

namespace tovel::test {

// The session's scene kind (255 for a mode that is no session), the status line, the
// frame's requests (each as its text), the save image and the draw items (their kind
// and order, vertex positions and colours, texture names, the pictures' bytes).
std::uint64_t frame_state_hash(const Mode& mode, std::string_view status, const gs::GsFrame& frame,
                               const std::vector<ModeRequest>& requests);
// The mode's save image alone; 0 when it holds none.
std::uint64_t save_image_hash(const Mode& mode);

struct HashedRun {
  GameOutput output;
  // "frame N SCENE: STATE save SAVE", one a stepped frame.
  std::vector<std::string> frames;
  // The lines of the frames that began a scene, the first frame's included.
  std::vector<std::string> scene_changes() const;
};

// The game's command line run in this process with a watch on the capture loop.
HashedRun play_hashed(std::vector<std::string> args);

}  // namespace tovel::test
