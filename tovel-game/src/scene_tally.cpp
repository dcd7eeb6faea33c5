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

std::uint64_t state_hash(std::string_view status, const ByteView* save) {
  const std::uint64_t h = fnv1a64(ByteView(reinterpret_cast<const std::uint8_t*>(status.data()), status.size()));
  // Folded in after the line, so a mode without a save block keeps the line's digest.
  return save ? fnv1a64(*save, h) : h;
}

std::optional<std::string> SceneTally::frame(const std::string& scene, std::uint64_t state, Clock::duration work,
                                             Clock::duration frame) {
  std::optional<std::string> ended = count(scene, work, frame);
  kept_ = false;
  state_ = state;
  return ended;
}

std::optional<std::string> SceneTally::frame(const std::string& scene, std::string_view status, const ByteView* save,
                                             Clock::duration work, Clock::duration frame) {
  std::optional<std::string> ended = count(scene, work, frame);
  // assign() keeps the storage of the frame before: no allocation once the first is made.
  kept_ = true;
  kept_status_.assign(status);
  kept_save_ = save != nullptr;
  if (save) kept_bytes_.assign(save->begin(), save->end());
  return ended;
}

std::optional<std::string> SceneTally::count(const std::string& scene, Clock::duration work, Clock::duration frame) {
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
  const ByteView save(kept_bytes_.data(), kept_bytes_.size());
  const std::uint64_t state = kept_ ? state_hash(kept_status_, kept_save_ ? &save : nullptr) : state_;
  return fmt::format("scene {}: {} frames, {:.0f} frames a second, {:.0f} us of game work a frame, state {:016x}\n",
                     scene_, frames_, fps, work * 1e6 / frames_, state);
}

}  // namespace tovel
