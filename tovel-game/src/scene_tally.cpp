#include "scene_tally.h"

#include <array>

#include <fmt/format.h>

#include "tovel/data/gcmn.h"

namespace tovel {

std::string scene_of_status(std::string_view status) {
  // The session's scenes, as their status lines begin.
  static constexpr std::array<std::string_view, 5> kScenes{"title", "desktop", "top page", "The Quarl", "test card"};
  for (std::string_view s : kScenes)
    if (status.starts_with(s)) return std::string(s);
  const auto cut = status.find(" - ");
  return std::string(status.substr(0, cut));
}

std::uint64_t mode_state_hash(const Mode& mode, std::string_view status) {
  const std::uint64_t h = fnv1a64(ByteView(reinterpret_cast<const std::uint8_t*>(status.data()), status.size()));
  // Folded in after the line, so a mode without a save block keeps the line's digest.
  if (const SaveData* save = mode.save_in_place()) return fnv1a64(save->bytes(), h);
  return h;
}

std::optional<std::string> SceneTally::frame(const std::string& scene, std::uint64_t state, Clock::duration work,
                                             Clock::duration frame) {
  std::optional<std::string> ended;
  if (frames_ == 0 || scene != scene_) {
    if (frames_ > 0) ended = line();
    scene_ = scene;
    frames_ = 0;
    work_ = total_ = {};
    ++scenes_;
  }
  ++frames_;
  work_ += work;
  total_ += frame;
  state_ = state;
  return ended;
}

std::optional<std::string> SceneTally::finish() {
  if (frames_ == 0) return std::nullopt;
  std::string last = line();
  frames_ = 0;
  return last;
}

std::string SceneTally::line() const {
  using Seconds = std::chrono::duration<double>;
  const double total = Seconds(total_).count(), work = Seconds(work_).count();
  const double fps = total > 0 ? frames_ / total : 0.0;
  return fmt::format("scene {}: {} frames, {:.0f} frames a second, {:.0f} us of game work a frame, state {:016x}\n",
                     scene_, frames_, fps, work * 1e6 / frames_, state_);
}

}  // namespace tovel
