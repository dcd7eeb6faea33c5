#include "tovel/world/systems/snow.h"

#include "tovel/world/systems/rain.h"

namespace tovel::systems {
namespace {

bool snowing(const SnowState& s) {
  const std::uint32_t w = field_weather(s.field_type, s.selector);
  return w == 4 || w == 5;
}

void ask_for_flakes(const SnowState& s, FrameContext& frame) {
  for (std::size_t i = 0; i < s.particles.size(); ++i) push_draw(frame, 11, 9, 0, i);
}

}  // namespace

void snow_update(SnowState& s, std::uint8_t frame_kind, FrameContext& frame, const AmbientContext& view,
                 SnowStep& step) {
  if (!frame.rng) return;
  if (frame_kind == 0) {
    const bool always = !s.modes.empty() && s.modes[0] == 2;
    if (!always && !snowing(s)) return;
    step.step(s, 3, view, *frame.rng);
    ask_for_flakes(s, frame);
  } else if (frame_kind == 1) {
    s.reserved = {};
    if (s.warmed != 0) return;
    s.warmed = 1;
    if (!snowing(s)) return;
    for (int i = 0; i < 10; ++i) step.step(s, 0, view, *frame.rng);
    ask_for_flakes(s, frame);
  }
}

std::optional<DrawEntry> bird_query(const BirdState& s) {
  if (!s.model) return std::nullopt;
  ModelItem item;
  item.layer = 10;
  item.file = s.model;
  item.objects = std::span<const std::uint32_t>(s.nodes);
  item.matrix = s.placement;
  return item;
}

}  // namespace tovel::systems
