// The area host's one call a frame: darken for ten frames, set the entry up behind the
// black screen once the host has answered, then brighten over ten frames while the world
// runs. The phases let an area be entered again without building a new world.
#include "frame_detail.h"
#include "tovel/desktop/layers.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

constexpr std::int16_t kFadeLayer = 254;
constexpr std::uint32_t kClear = 0;
constexpr std::uint32_t kBlack = 0x80000000u;
constexpr std::uint32_t kFadeSteps = 10;
constexpr std::uint32_t kSameRoom = 2;
constexpr std::uint32_t kNewRoom = 1;
constexpr std::uint32_t kBrightened = 4;

bool same_place(const TownState& p) {
  return p.kind == p.previous_kind && p.place == p.previous_place && p.dungeon == p.previous_dungeon &&
         p.section == p.previous_section;
}

}  // namespace

void WorldState::step(const FrameInput& input, desktop::Layers& layers, FadeHost* host) {
  const std::uint32_t c = step_count;
  switch (step_phase) {
    case 0:
      layers.fade_screen_over(kFadeLayer, kClear, kBlack, c, kFadeSteps);
      if (c == kFadeSteps - 1) {
        events.push_back({.tag = WorldEvent::kStage, .first = same_place(place) ? kSameRoom : kNewRoom});
      }
      if (c + 1 < kFadeSteps) {
        step_count = c + 1;
      } else {
        step_phase = 1;
        step_count = 0;
      }
      return;
    case 1: {
      layers.fade_screen_over(kFadeLayer, kClear, kBlack, kFadeSteps, kFadeSteps);
      const std::uint32_t next = c + 1;
      if (next >= 2 && !flags.setup_hold && (!flags.host_wait || host_handshake == 3)) {
        run_setup();
        return;
      }
      if (next < 2) {
        step_count = next;
        return;
      }
      // Ask the host once; it answers through the handshake byte.
      if (!flags.setup_hold && host_handshake == 0) {
        events.push_back({.tag = WorldEvent::kHandshake});
        host_handshake = 1;
      }
      return;
    }
    case 2:
      if (c == 0) {
        if (!flags.skip_entry_step) {
          CastGuard guard(cast);
          if (area) area_entry_step(frame_detail::caller_bytes(input), guard.cast());
        }
      } else {
        update(input, layers, c != 1, host);
      }
      if (c < kFadeSteps) {
        layers.fade_screen_over(kFadeLayer, kBlack, kClear, c, kFadeSteps);
      } else if (c == kFadeSteps) {
        events.push_back({.tag = WorldEvent::kStage, .first = kBrightened});
      }
      if (c != 0xFFFFFFFFu) step_count = c + 1;
      return;
    default: return;
  }
}

}  // namespace tovel::world
