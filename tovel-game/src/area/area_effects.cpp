// The effect host's lists turned into the frame's sounds and fades.
#include "tovel/game/area_effects.h"

#include <utility>

#include "area_log.h"
#include "tovel/game/area_scene.h"
#include "tovel/fieldui/state.h"
#include "tovel/game/fx.h"
#include "tovel/world/fx.h"
#include "tovel/world/world.h"

namespace tovel {
namespace {

using area_detail::kAreaLog;

constexpr std::int32_t kMusicEnd = -1, kMusicEar = 0, kMusicStart = 1, kMusicStop = 2;
// The selector of the third ear, the one effect music places.
constexpr std::uint8_t kMusicEarSelector = 3;

// What the effects ask of parts the area does not have yet is said once a run.
void effects_say_once(bool& said, std::string_view what) {
  if (std::exchange(said, true)) return;
  kAreaLog.info("{} is not built yet", what);
}
bool said_hooks = false;

}  // namespace

std::vector<ModeRequest> effect_sound_requests(std::span<const fx::EffectSound> sounds, const Listener& ear) {
  std::vector<ModeRequest> out;
  for (const fx::EffectSound& s : sounds) {
    if (s.sound < 0) continue;
    const auto n = static_cast<std::uint64_t>(s.sound);
    std::optional<std::int8_t> note;
    if (s.note) note = static_cast<std::int8_t>(*s.note);
    if (s.kind & 1) {
      out.push_back(request::Se3d{.n = n, .pos = s.position, .note = note, .ear = ear});
    } else if (note) {
      out.push_back(request::SeNote{.n = n, .note = *note});
    } else {
      out.push_back(request::Se{.n = s.sound});
    }
  }
  return out;
}

void effect_music_pass(AreaScene& scene, std::span<const world::EffectResult> music) {
  for (const world::EffectResult& r : music) {
    if (r.kind == kMusicEnd) break;
    switch (r.kind) {
      case kMusicEar: {
        // The record's place is where the third ear stands; its value, word and extra
        // ride along as the ear's second half.
        Listener& ear = scene.listeners[2];
        ear.pos = r.block;
        ear.view = {static_cast<std::uint32_t>(r.value), static_cast<std::uint32_t>(r.word),
                    static_cast<std::uint32_t>(r.word >> 32), static_cast<std::uint32_t>(r.extra)};
        scene.listener_selector = kMusicEarSelector;
        break;
      }
      case kMusicStart:
        if (r.value >= 0) scene.requests.push_back(request::BgmStream{.track = static_cast<std::uint64_t>(r.value)});
        break;
      case kMusicStop: scene.requests.push_back(request::BgmStreamStop{}); break;
      default: break;
    }
  }
}

void effect_pulses(fieldui::FieldUiState& ui, std::span<const std::int32_t> pulses) {
  // A pulse of 1 or more frames starts the grey pulse of the effects, growing 1.028 a
  // step; 0 stops it; a negative value leaves it.
  constexpr std::uint32_t kPulseMode = 6, kPulseScale = 0x3F839581u, kPulseColour = 0x50808080u;
  for (const std::int32_t v : pulses) {
    if (v >= 1) ui.pulse = {v, kPulseMode, {kPulseScale, 0}, kPulseColour, {}, 1, 0, 1};
    else if (v == 0) ui.pulse.count = 0;
  }
}

void effect_music_pass(AreaScene& scene) {
  if (!scene.world || !scene.world->fx) return;
  const std::vector<world::EffectResult> music = scene.world->fx->take_results();
  effect_music_pass(scene, music);
}

void effect_list_pass(AreaScene& scene) {
  if (!scene.world) return;
  auto* host = dynamic_cast<fx::GameFx*>(scene.world->fx.get());
  if (!host) return;
  // 1. The sounds, heard with the frame's ear.
  const std::vector<effect::HostRequest> raised = host->take_sounds();
  const std::vector<fx::EffectSound> sounds = fx::effect_sounds(raised);
  std::vector<ModeRequest> out = effect_sound_requests(sounds, scene.listener());
  // 2. The fades: the effects' screen flashes carry their frames and colour after the
  //    rectangle; each fades out from its colour over its frames.
  for (const effect::HostRequest& r : host->take_fades()) {
    (void)scene.host.near_fade.fade.flash(static_cast<std::int16_t>(r.words[5] & 0xFFFFu), r.words[6]);
  }
  // 3. The hooks go to the world, which does not take them yet.
  if (!host->take_hooks().empty()) effects_say_once(said_hooks, "the world's handling of an effect's hook");
  // 4. The pulses set the field UI's pulse record.
  std::vector<std::int32_t> pulses;
  for (const effect::HostRequest& r : host->take_pulses()) pulses.push_back(static_cast<std::int32_t>(r.words[1]));
  if (scene.field_ui) effect_pulses(*scene.field_ui, pulses);
  for (ModeRequest& r : out) scene.requests.push_back(std::move(r));
}

}  // namespace tovel
