#pragma once
// The capture loop's account of the scenes a run passes through: one line per scene
// with the frames it ran, how fast, how long the game's own work took a frame (the step
// and its requests, not the drawing), and a digest of where the scene stood at its last
// frame, so a scripted run can be compared with an earlier one line by line.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tovel/game/mode.h"

namespace tovel {

// The scene a status line names: the session's scenes by their own words, the desktop's
// set-up window folded into the desktop; anything else up to its first " - ".
std::string scene_of_status(std::string_view status);

// 64-bit FNV-1a of the mode's status line (`status`, as the caller just read it) and,
// when the mode holds one, its save block.
std::uint64_t mode_state_hash(const Mode& mode, std::string_view status);

class SceneTally {
 public:
  using Clock = std::chrono::steady_clock;

  // After a frame was stepped and drawn: `scene` is that frame's scene, `work` the time
  // the game took for it and `frame` the time the whole frame took. Answers the line of
  // the scene that ended before this frame, when this frame began another.
  std::optional<std::string> frame(const std::string& scene, std::uint64_t state, Clock::duration work,
                                   Clock::duration frame);
  // The line of the scene still running at the end of the run, if any frame ran.
  std::optional<std::string> finish();
  // How many scenes began so far (the one running counted).
  std::uint32_t scenes() const { return scenes_; }

 private:
  std::string line() const;

  std::string scene_;
  std::uint32_t frames_ = 0, scenes_ = 0;
  std::uint64_t state_ = 0;
  Clock::duration work_{}, total_{};
};

}  // namespace tovel
