/*
 * Plays one named clip and finds where a numbered marker object stands in its current pose. load
 * binds the clip; step and marker return zero or an empty result while no file is bound.
 */
#include "tovel/world/camera/marker.h"

#include <algorithm>

#include <fmt/format.h>

namespace tovel::world {

std::string MarkerAnimation::clip_name() const { return fmt::format("ANM_str{}0", name_); }

bool MarkerAnimation::load() {
  desktop::AnimPlayer player;
  // Without a source the new player stays unbound, yet it still replaces the earlier one, and load
  // returns false.
  if (source_) player.bind(source_, clip_name());
  player_ = std::move(player);
  return player_->file != nullptr;
}

std::uint32_t MarkerAnimation::step() {
  if (!player_ || !player_->file) return 0;
  return player_->step();
}

MarkerPoint MarkerAnimation::marker(std::size_t index) const {
  if (!player_ || !player_->file || index >= kMarkerObjects.size()) return {};
  // Only an object the current clip drives marks anything.
  const auto [driven, object] = player_->has_object(kMarkerObjects[index]);
  if (!driven) return {};
  for (const auto& [matrix, id, alpha] : player_->poses()) {
    if (id != object) continue;
    // matrix[3] is the translation; its w is set to 1.0.
    ps2f::Vec4 p = matrix[3];
    p.w = 0x3F800000u;
    return {1, p};
  }
  return {};
}

bool not_hidden(std::span<const std::int32_t> hidden, std::int32_t node) {
  return std::ranges::find(hidden, node) == hidden.end();
}

std::optional<std::pair<std::int32_t, std::vector<std::int32_t>>> list_holding(
    std::span<const std::vector<std::int32_t>> lists, std::int32_t id) {
  // The first list with the id wins and is copied whole.
  for (const std::vector<std::int32_t>& list : lists) {
    if (std::ranges::find(list, id) != list.end()) return std::pair{id, list};
  }
  return std::nullopt;
}

}  // namespace tovel::world
