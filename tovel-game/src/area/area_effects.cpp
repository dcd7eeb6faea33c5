// The effect host's lists turned into the frame's sounds and fades.
#include "tovel/game/area_effects.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "area_log.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/game/area_scene.h"
#include "tovel/game/area_ui_events.h"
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
  if (!host) {
    const std::vector<world::LoopSound> loops = scene.world->take_loop_sounds();
    for (ModeRequest& r : loop_sound_requests(scene, loops, scene.listener())) scene.requests.push_back(std::move(r));
    return;
  }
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
  // 5. The world's loop sounds, after which the whole list is heard.
  const std::vector<world::LoopSound> loops = scene.world->take_loop_sounds();
  for (ModeRequest& r : loop_sound_requests(scene, loops, scene.listener())) out.push_back(std::move(r));
  for (ModeRequest& r : out) scene.requests.push_back(std::move(r));
}

std::vector<ModeRequest> loop_sound_requests(AreaScene& scene, std::span<const world::LoopSound> sounds,
                                             const Listener& ear) {
  std::vector<ModeRequest> out;
  for (const world::LoopSound& s : sounds) {
    if (s.kind == -1) break;
    const auto value = static_cast<std::int32_t>(s.value);
    switch (s.kind) {
      case 2: out.push_back(request::Se{.n = value}); break;
      case 3:
        if (value >= 0)
          out.push_back(request::Se3d{.n = s.value, .pos = s.place, .note = std::nullopt, .ear = ear});
        break;
      case 4: out.push_back(request::TobjSeLoopStart{}); break;
      case 5: out.push_back(request::TobjSeLoop{.pos = s.place, .rate = s.value, .ear = ear}); break;
      // The loop's fade starts from its own word as colour; with every layer busy it is lost.
      case 6: (void)scene.host.near_fade.fade.flash(static_cast<std::int16_t>(s.value & 0xFFFFu), s.place.x); break;
      default: break;
    }
  }
  return out;
}

void member_command_pass(AreaScene& scene) {
  if (!scene.world) return;
  namespace mc = world::member_command;
  for (world::MemberCommandQueue& q : scene.world->take_member_commands()) {
    q.wait = 0;
    scene.command_queues.push_back(std::move(q));
  }
  for (world::MemberCommandQueue& q : scene.command_queues) {
    if (q.wait > 0) {
      --q.wait;
      continue;
    }
    while (!q.commands.empty()) {
      world::MemberCommand c = std::move(q.commands.front());
      q.commands.pop_front();
      if (std::holds_alternative<mc::End>(c.kind)) {
        q.commands.clear();
        break;
      }
      if (const auto* w = std::get_if<mc::Wait>(&c.kind)) {
        q.wait = w->frames;
        break;
      }
      if (const auto* se = std::get_if<mc::Sound>(&c.kind)) {
        scene.requests.push_back(request::Se{.n = se->id});
      } else if (const auto* note = std::get_if<mc::SoundNote>(&c.kind)) {
        scene.requests.push_back(request::SeNote{.n = static_cast<std::uint64_t>(std::max(note->value, 0)),
                                                 .note = static_cast<std::int8_t>(note->note)});
      } else if (const auto* ui = std::get_if<mc::FieldUi>(&c.kind)) {
        if (scene.field_ui) scene.field_ui->ctrl.open_request = ui->value;
      } else if (const auto* step = std::get_if<battle::item::ItemStep>(&c.kind)) {
        // The world carries out no member's battle command yet, as with an item's steps.
        scene.host.push_trace(fmt::format("member item step not carried out: {}", item_step_text(*step)));
      }
    }
  }
  std::erase_if(scene.command_queues,
                [](const world::MemberCommandQueue& q) { return q.commands.empty() && q.wait <= 0; });
}

void merchant_sound_pass(AreaScene& scene) {
  if (!scene.world || !scene.world->area) return;
  world::WorldState& w = *scene.world;
  const std::shared_ptr<const desktop::QrsFile> set = w.area->scene_file();
  if (!set) return;
  const std::optional<std::int32_t> id = set->object_index("DMY_merchant6");
  if (!id) return;
  SceneInput input;
  input.camera = scene.listener().pos;
  // The area's town sound is named unless its override is set.
  if (w.sound_override == 0) input.town = w.sound_word;
  // The merchant's stand, when the set places the object, with a w of 1.0.
  if (const auto dummy = set->objects.dummies.find(*id); dummy != set->objects.dummies.end()) {
    const auto& p = dummy->second.position;
    input.breeder = ps2f::Vec4{std::bit_cast<std::uint32_t>(p[0]), std::bit_cast<std::uint32_t>(p[1]),
                               std::bit_cast<std::uint32_t>(p[2]), ps2f::kOne};
  }
  input.coryl = w.player_view().position;
  input.block = w.area_record.code;
  scene.requests.push_back(request::SceneSound{.input = input});
}

}  // namespace tovel
