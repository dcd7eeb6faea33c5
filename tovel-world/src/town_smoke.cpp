/*
 * Lays out the smoke emitters once on a kind 1 frame, then on kind 0 frames steps each and queues
 * draws for those in view and near.
 */
#include "tovel/world/town_smoke.h"

#include <bit>

#include "tovel/battle/geometry.h"
#include "tovel/data/ps2f.h"

namespace tovel::world {

void town_smoke_update(SmokeSystem& s, std::uint8_t frame_kind, systems::FrameContext& frame, const SmokeView& view,
                       SmokeEmitterSteps& steps) {
  if (frame_kind == 1) {
    // Without a random source started stays 0, so a later kind 1 frame tries again.
    if (s.started == 0 && s.descriptor.deferred && frame.rng) {
      s.emitters = steps.layout(s.descriptor.count, s.marker, *frame.rng);
      s.started = 1;
    }
    return;
  }
  if (frame_kind != 0) return;
  for (std::size_t i = 0; i < s.emitters.size(); ++i) {
    SmokeEmitter& e = s.emitters[i];
    // Stepped before the culling tests, so undrawn emitters still get their step.
    steps.step(e, frame.rng);
    // Smoke behind the camera or far from the player is not drawn.
    if (!battle::within_arc(view.look, view.player, e.position, 0x3000)) continue;
    const std::uint32_t dx = ps2f::sub(e.position.x, view.player.x), dy = ps2f::sub(e.position.y, view.player.y);
    const std::uint32_t d = ps2f::sqrt(ps2f::add(ps2f::mul(dx, dx), ps2f::mul(dy, dy)));
    // Height is ignored: offsets 3000 and 4000 give 5000, drawn; exactly 7000 is not.
    if (!ps2f::lt(d, std::bit_cast<std::uint32_t>(7000.0f))) continue;
    systems::push_draw(frame, 5, 9, 0, i);
  }
}

}  // namespace tovel::world
