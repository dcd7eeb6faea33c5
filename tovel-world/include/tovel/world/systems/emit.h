#pragma once
// What an area's emit pass draws its systems' commands into: the target their entries
// draw through with the frame's view, the layer settings registered on the collector for
// the frame, and the effect draws the entries ask for. The frame's layers have no place
// for layer settings, so the collector carries them beside its target.
#include <cstdint>
#include <array>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/world/systems/mod.h"

namespace tovel::chara {
class BodyTarget;
}

namespace tovel::systems {

// A layer setting: a value and a distance, registered unchanged.
struct LayerSetting {
  std::int32_t value = 0;
  float distance = 0;
  friend bool operator==(const LayerSetting&, const LayerSetting&) = default;
};

// An area's distance fog for the items it draws: the line slope * depth + intercept held
// between the far and near levels, toward the colour.
struct EmitFog {
  float slope = 0, intercept = 0, far = 0, near = 0;
  std::array<std::uint8_t, 3> colour{};
};

struct EmitCollector {
  chara::BodyTarget* target = nullptr;
  // The fog every model item without a tint of its own is drawn in; none draws unfogged.
  std::optional<EmitFog> fog;
  ps2f::Mat4 view = ps2f::Mat4::identity();
  std::map<std::int16_t, std::vector<LayerSetting>> settings;
  std::vector<EffectDraw> effects;

  // The layer's settings become the list given, replacing what it had.
  void set_layer_settings(std::int16_t layer, std::span<const LayerSetting> list) {
    settings[layer].assign(list.begin(), list.end());
  }
};

}  // namespace tovel::systems
