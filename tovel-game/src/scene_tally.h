#pragma once
// The capture loop's account of the scenes a run passes through: one line per scene
// with the frames it ran, how fast, the median time the game's own work took a frame (the
// step and its requests, not the drawing), how many heap allocations that work made a
// steady frame (after the scene's first second, whose frames load and set up), and a
// digest of where the scene stood at its last frame, so a scripted run can be compared
// with an earlier one line by line.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/error.h"

namespace tovel {

// The scene a status line names: the session's scenes by their own words, the desktop's
// set-up window folded into the desktop; anything else up to its first " - ".
std::string scene_of_status(std::string_view status);

// 64-bit FNV-1a of a mode's status line and, when the mode holds one, its save block
// folded in after it.
std::uint64_t state_hash(std::string_view status, const ByteView* save);

class SceneTally {
 public:
  using Clock = std::chrono::steady_clock;

  // After a frame was stepped and drawn: `scene` is that frame's scene, `work` the time
  // the game took for it and `frame` the time the whole frame took. Answers the line of
  // the scene that ended before this frame, when this frame began another.
  // `allocations` is how many the work made, or -1 where the program does not count them.
  std::optional<std::string> frame(const std::string& scene, std::uint64_t state, Clock::duration work,
                                   Clock::duration frame, std::int64_t allocations = -1);
  // The same, the state given as the frame's status line and save block (none when the
  // mode holds none): they are copied into storage kept from frame to frame and digested
  // only when the scene's line is written, as only a scene's last frame shows in it.
  std::optional<std::string> frame(const std::string& scene, std::string_view status, const ByteView* save,
                                   Clock::duration work, Clock::duration frame, std::int64_t allocations = -1);
  // The line of the scene still running at the end of the run, if any frame ran.
  std::optional<std::string> finish();
  // How many scenes began so far (the one running counted).
  std::uint32_t scenes() const { return scenes_; }

 private:
  std::string line() const;
  std::optional<std::string> count(const std::string& scene, Clock::duration work, Clock::duration frame,
                                   std::int64_t allocations);

  std::string scene_;
  std::uint32_t frames_ = 0, scenes_ = 0;
  std::uint64_t state_ = 0;
  // The last frame's status and save block while `kept_`, in place of `state_`.
  bool kept_ = false, kept_save_ = false;
  std::string kept_status_;
  std::vector<std::uint8_t> kept_bytes_;
  Clock::duration total_{};
  // Each frame's work in nanoseconds, for the median; its room stays from scene to scene.
  mutable std::vector<std::int64_t> works_;
  std::uint32_t steady_frames_ = 0;
  std::int64_t steady_allocations_ = 0;
  bool counted_ = true;
};

// A frame is steady once the scene has run this many: its first second loads and sets up.
inline constexpr std::uint32_t kSteadyAfterFrames = 60;

}  // namespace tovel
