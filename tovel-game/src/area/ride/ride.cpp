// Getting on and off the Moggle. The console stages each behind the near fade: black
// first, the world swaps the player's body while the screen is dark, then the fade back;
// the ride music switches with PgBgm requests. With no free fade layer the machines go
// on without waiting, so a busy screen never leaves the player stuck half mounted.
#include "tovel/game/area_ride.h"

#include "../area_log.h"
#include "tovel/fieldui/state.h"
#include "tovel/game/area_scene.h"
#include "tovel/world/world.h"

namespace tovel {
namespace {

using area_detail::kAreaLog;
using world::CharRef;

constexpr std::int32_t kRideFrames = 30;
constexpr std::int16_t kDarkFrames = 10, kBackFrames = 15;

// The -1 that fade_to_black returns with every layer in use fails this test, so the index can be
// stored and passed on: layer_busy then answers false and fade_back does nothing.
bool is_layer(std::int32_t n) { return n >= 0 && n < 4; }

void push_bgm(std::vector<ModeRequest>& out, PgBgmEvent event) { out.emplace_back(request::PgBgm{event}); }

}  // namespace

// Claims the first layer whose flags are 0 and returns its index, which the caller must keep to
// wait on the fade, turn it back and clear it.
std::int32_t fade_to_black(demo::ScreenFade& fade, std::int16_t frames) {
  for (std::size_t i = 0; i < fade.layers.size(); ++i) {
    demo::FadeLayer& l = fade.layers[i];
    if (l.flags != 0) continue;
    l = demo::FadeLayer{};
    l.flags = demo::FadeLayer::kActive, l.counter = 0, l.length = frames, l.from = 0, l.to = kBlack;
    return static_cast<std::int32_t>(i);
  }
  return -1;
}

void fade_back(demo::ScreenFade& fade, std::int32_t n, std::int16_t frames) {
  if (!is_layer(n)) return;
  demo::FadeLayer& l = fade.layers[static_cast<std::size_t>(n)];
  // The old target has to be copied into from before to is overwritten; the other way round the
  // fade would run from 0 to 0 and the black would vanish at once.
  l.from = l.to, l.to = 0, l.length = frames, l.flags = demo::FadeLayer::kActive, l.counter = 0;
}

bool layer_busy(const demo::ScreenFade& fade, std::int32_t n) {
  if (!is_layer(n)) return false;
  const demo::FadeLayer& l = fade.layers[static_cast<std::size_t>(n)];
  return l.counter < l.length;
}

// Getting off: state 0 is riding, 1 waits for the dark, 2 waits for the picture to return, and -1
// is idle. ride_counter changes meaning on the way: in state 0 it counts frames, in states 1 and 2
// it holds the fade layer's index.
void step_ride(AreaScene& scene, std::uint32_t pressed) {
  world::WorldState& w = *scene.world;
  demo::ScreenFade& fade = scene.host.near_fade.fade;
  switch (scene.ride_state) {
    case 0: {
      const std::uint32_t cancel = w.save_record.save.u16_at(SaveData::kCancelMask);
      // A cancel press counts only once the counter has passed 30. Starting from 0, the first 31
      // calls just count, and the 32nd, which finds 31, is the earliest that can get off.
      if (scene.ride_counter <= kRideFrames || (pressed & cancel) == 0 || scene.riding_byte != 1) {
        ++scene.ride_counter;
        return;
      }
      // Off at once where no fade is staged: a town or dungeon, or under the ride lock.
      if (w.link.ride_lock != 0 || w.place.kind != 1) {
        end_ride(scene, scene.requests);
        return;
      }
      w.begin_dismount();
      scene.ride_counter = fade_to_black(fade, kDarkFrames);
      scene.ride_state = 1;
      scene.host.push_trace("mogglesu exit");
      return;
    }
    case 1:
      if (layer_busy(fade, scene.ride_counter)) return;
      // The party is put back only after the wait above, so the swap happens behind the black
      // layer.
      w.restore_party();
      if (scene.field_ui) scene.field_ui->ctrl.allow_state = 1;
      fade_back(fade, scene.ride_counter, kBackFrames);
      scene.ride_state = 2;
      return;
    case 2:
      if (layer_busy(fade, scene.ride_counter)) return;
      fade.clear(scene.ride_counter);
      if (scene.field_ui) scene.field_ui->ctrl.menu_ban = 0;
      push_bgm(scene.requests, pg_bgm::End{0});
      push_bgm(scene.requests, pg_bgm::Riding{false});
      w.end_ride();
      scene.ride_state = -1;
      scene.host.push_trace("mogglesu off");
      return;
    default: return;
  }
}

// Getting on: state 0 waits for the dark and swaps the bodies, 1 waits for the picture to return,
// 2 is finished. mount_moggle must have set the layer and target first.
void step_mount(AreaScene& scene) {
  world::WorldState& w = *scene.world;
  demo::ScreenFade& fade = scene.host.near_fade.fade;
  // The layer is stored unsigned, so a -1 is kept as 4294967295 and this cast turns it back into
  // -1.
  const auto layer = static_cast<std::int32_t>(scene.mount_layer);
  switch (scene.mount_state) {
    case 0:
      if (layer_busy(fade, layer)) return;
      w.stow_party();
      // A failed load is only logged; the states still advance, so the screen fades back either
      // way.
      if (auto loaded = w.load_moggle(static_cast<std::int32_t>(scene.mount_target)); !loaded)
        kAreaLog.warn("the Moggle: {}", loaded.error());
      // Hands control to step_ride, which mount_moggle had parked at -1, with its frame count
      // starting afresh.
      scene.ride_state = 0;
      scene.ride_counter = 0;
      fade_back(fade, layer, kBackFrames);
      scene.mount_state = 1;
      return;
    case 1:
      if (layer_busy(fade, layer)) return;
      fade.clear(layer);
      w.ride.ride_transition = 0;
      scene.requests.emplace_back(request::BgmStream{0});
      scene.mount_state = 2;
      return;
    default: return;
  }
}

// Ends the ride with no fade. When riding is already 0 no music request is pushed, but both
// machines are still put in their resting states.
void end_ride(AreaScene& scene, std::vector<ModeRequest>& out) {
  world::WorldState& w = *scene.world;
  if (w.ride.riding != 0) {
    push_bgm(out, pg_bgm::End{1});
    push_bgm(out, pg_bgm::Riding{false});
    w.end_ride();
  }
  scene.mount_state = 2;
  scene.ride_state = -1;
}

bool mount_moggle(AreaScene& scene, std::int32_t creature) {
  world::WorldState& w = *scene.world;
  // Kind 1 always allows a mount, kind 0 only with a nonzero volume, and other kinds never.
  const bool place_allows = w.place.kind == 1 || (w.place.kind == 0 && w.volume != 0);
  if (!place_allows || w.ride.riding != 0) {
    scene.host.push_trace(fmt::format("mogglesu {} refused", creature));
    return false;
  }
  // Set before the fade starts, so a second call during the mount is refused.
  w.ride.riding = 1;
  w.ride.ride_transition = 1;
  w.ride.ride_start = 1;
  if (scene.field_ui) {
    scene.field_ui->ctrl.menu_ban = 1;
    scene.field_ui->ctrl.allow_state = 3;
  }
  push_bgm(scene.requests, pg_bgm::Riding{true});
  push_bgm(scene.requests, pg_bgm::Init{});
  const std::int32_t layer = fade_to_black(scene.host.near_fade.fade, kDarkFrames);
  scene.mount_state = 0;
  scene.mount_layer = static_cast<std::uint32_t>(layer);
  scene.ride_state = -1;
  scene.mount_target = static_cast<std::uint32_t>(creature);
  scene.host.push_trace(fmt::format("mogglesu {}", creature));
  return true;
}

void FieldUiFades::start_layer(std::int32_t n, std::uint32_t frames, std::uint32_t colour) {
  if (!is_layer(n)) return;
  demo::FadeLayer& l = fade_.layers[static_cast<std::size_t>(n)];
  l.flags = demo::FadeLayer::kActive, l.counter = 0, l.length = static_cast<std::int16_t>(frames);
  // The fade starts from the layer's previous target, so a layer that went to black and is then
  // given colour 0 runs from black to 0.
  l.from = l.to, l.to = colour;
}

// Unlike fade_to_black, this does not reset the free layer, so its leftover target becomes the
// starting colour.
std::int32_t FieldUiFades::start_fade(std::uint32_t frames, std::uint32_t colour) {
  for (std::size_t i = 0; i < fade_.layers.size(); ++i) {
    if (fade_.layers[i].flags != 0) continue;
    start_layer(static_cast<std::int32_t>(i), frames, colour);
    return static_cast<std::int32_t>(i);
  }
  return -1;
}

void FieldUiFades::fade_in(std::int32_t id, std::uint32_t frames, std::int32_t mode) {
  (void)mode;
  start_layer(id, frames, 0);
}

bool FieldUiFades::fade_busy(std::int32_t id) const { return layer_running(id).first; }

void FieldUiFades::end_fade(std::int32_t id) { fade_.clear(id); }

// Gives whether the layer is still running and its counter: 4 of 10 frames gives {true, 4}, 10 of
// 10 gives {false, 10}, and an index outside 0 to 3 gives {false, 0}.
std::pair<bool, std::int32_t> FieldUiFades::layer_running(std::int32_t n) const {
  if (!is_layer(n)) return {false, 0};
  const demo::FadeLayer& l = fade_.layers[static_cast<std::size_t>(n)];
  return {l.counter < l.length, l.counter};
}

}  // namespace tovel
