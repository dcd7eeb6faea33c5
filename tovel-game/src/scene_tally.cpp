/*
 * Gathers frame counts, times and allocations for one scene at a time and writes them as a line
 * when the scene changes or the run finishes. Both `frame` overloads go through `count`, then
 * store the state that `line` will digest. `finish` must be called at the end, or the last scene's
 * line is lost.
 */
#include "scene_tally.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "tovel/data/gcmn.h"

namespace tovel {

std::string scene_of_status(std::string_view status) {
  // The session's scenes, as their status lines begin.
  static constexpr std::array<std::string_view, 5> kScenes{"title", "desktop", "top page", "The Quarl", "test card"};
  for (std::string_view s : kScenes)
    if (status.starts_with(s)) return std::string(s);
  // Without a separator `cut` is `npos` and the whole status is the name; "movie - 3" gives
  // "movie".
  const auto cut = status.find(" - ");
  return std::string(status.substr(0, cut));
}

std::uint64_t state_hash(std::string_view status, const ByteView* save) {
  const std::uint64_t h = fnv1a64(ByteView(reinterpret_cast<const std::uint8_t*>(status.data()), status.size()));
  // Folded in after the line, so a mode without a save block keeps the line's digest.
  return save ? fnv1a64(*save, h) : h;
}

std::optional<std::string> SceneTally::frame(const std::string& scene, std::uint64_t state, Clock::duration work,
                                             Clock::duration frame, std::int64_t allocations) {
  // Must run before the state is replaced: `count` may write the previous scene's line, which
  // needs that scene's last state.
  std::optional<std::string> ended = count(scene, work, frame, allocations);
  kept_ = false;
  state_ = state;
  return ended;
}

std::optional<std::string> SceneTally::frame(const std::string& scene, std::string_view status, const ByteView* save,
                                             Clock::duration work, Clock::duration frame, std::int64_t allocations) {
  std::optional<std::string> ended = count(scene, work, frame, allocations);
  // assign() keeps the storage of the frame before: no allocation once the first is made.
  kept_ = true;
  kept_status_.assign(status);
  kept_save_ = save != nullptr;
  if (save) kept_bytes_.assign(save->begin(), save->end());
  return ended;
}

std::optional<std::string> SceneTally::count(const std::string& scene, Clock::duration work, Clock::duration frame,
                                             std::int64_t allocations) {
  std::optional<std::string> ended;
  // Zero frames means the very first frame or the first after `finish`, so the same name then
  // begins a new scene. Coming back to an earlier scene also counts as a new one.
  if (frames_ == 0 || scene != scene_) {
    if (frames_ > 0) ended = line();
    scene_ = scene;
    frames_ = 0;
    total_ = {};
    works_.clear();
    steady_frames_ = 0;
    steady_allocations_ = 0;
    counted_ = true;
    ++scenes_;
  }
  // Tested before `frames_` grows, so frames 1 to 60 are left out and the 61st is the first steady
  // one. One steady frame without a count marks the whole scene as not counted.
  if (frames_ >= kSteadyAfterFrames) {
    ++steady_frames_;
    if (allocations < 0) counted_ = false;
    else steady_allocations_ += allocations;
  }
  ++frames_;
  works_.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(work).count());
  total_ += frame;
  return ended;
}

std::optional<std::string> SceneTally::finish() {
  if (frames_ == 0) return std::nullopt;
  std::string last = line();
  // A second `finish` then answers nothing.
  frames_ = 0;
  return last;
}

std::string SceneTally::line() const {
  using Seconds = std::chrono::duration<double>;
  const double total = Seconds(total_).count();
  const double fps = total > 0 ? frames_ / total : 0.0;
  // The median frame's work: a scene's loading frames and a stray slow one move a mean.
  const auto middle = works_.begin() + std::ptrdiff_t(works_.size() / 2);
  // Reorders `works_`, which is harmless because only the median is taken from it. With an even
  // number the upper middle is used: of four frames, the third smallest.
  std::nth_element(works_.begin(), middle, works_.end());
  const double work_us = works_.empty() ? 0.0 : double(*middle) / 1000.0;
  std::string heap = !counted_ ? "allocations not counted" : steady_frames_ == 0 ? "no steady frame" : "";
  if (heap.empty()) {
    // A whole number as such, else to a tenth.
    heap = fmt::format("{:.1f}", double(steady_allocations_) / steady_frames_);
    // 90 allocations over 60 frames stay "1.5", while 120 become "2".
    if (heap.ends_with(".0")) heap.resize(heap.size() - 2);
    heap += " allocations a steady frame";
  }
  const ByteView save(kept_bytes_.data(), kept_bytes_.size());
  const std::uint64_t state = kept_ ? state_hash(kept_status_, kept_save_ ? &save : nullptr) : state_;
  return fmt::format("scene {}: {} frames, {:.0f} frames a second, {:.0f} us of game work a frame, {}, state {:016x}\n",
                     scene_, frames_, fps, work_us, heap, state);
}

}  // namespace tovel
