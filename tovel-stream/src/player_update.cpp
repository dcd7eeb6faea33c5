// One frame of a stream: the skip rules, the scene's cues turned into requests, the
// special's frame, and the move from scene to scene.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "tovel/data/log.h"
#include "tovel/stream/draw.h"
#include "tovel/stream/gleamrot.h"
#include "tovel/stream/opening.h"
#include "tovel/stream/player.h"

namespace tovel::stream {
namespace {

constexpr log::Target kPlayerLog{"tovel_stream"};
constexpr std::uint32_t kThousandBits = 0x447A0000u;  // 1000.0
// Limits what the special is given per frame; the SceneMark requests still go out for marks beyond
// it.
constexpr std::size_t kMostMarks = 8;
constexpr std::int32_t kShowSubtitle = 0x8001, kCloseSubtitleCue = 0x8011, kMarkCue = 0x8010, kMusicCue = 4;
constexpr std::uint8_t kStr0110 = 2, kStr0120 = 3, kStr0932 = 27;
// Special kinds whose value marks run_special_frame turns into effects and requests; the list
// below does the same for turn marks. Marks of a kind outside its list are left where they are.
constexpr std::uint8_t kValueMarkKinds[] = {5, 10, 12, 13, 20, 24, 25, 30, 32};
constexpr std::uint8_t kTurnMarkKinds[] = {3, 6, 7, 9, 26};

// Reads the last row of the object's world matrix, as float bits. An id the scene does not have
// gives three zeros, so its effect lands at the origin.
std::array<std::uint32_t, 3> translation_of(const StreamScene& scene, std::int32_t id) {
  const auto at = scene.id_to_index.find(id);
  if (at == scene.id_to_index.end()) return {};
  const auto row = scene.world_matrix(at->second).rows[3];
  return {row.x, row.y, row.z};
}

}  // namespace

std::string describe(const StreamRequest& request) {
  struct Text {
    std::string operator()(const request::Music& r) const { return fmt::format("Music {} {}", r.stop, r.stream); }
    std::string operator()(const request::Pcm& r) const {
      // The samples are folded into one 64-bit number that wraps, so long audio can be compared by
      // a short line. Samples 1 and 2 give 1 * 31 + 2 = 33, printed as "Pcm 2 0000000000000021".
      std::uint64_t sum = 0;
      for (const auto s : r.samples) sum = sum * 31 + std::uint16_t(s);
      return fmt::format("Pcm {} {:016x}", r.samples.size(), sum);
    }
    std::string operator()(const request::PcmStart&) const { return "PcmStart"; }
    std::string operator()(const request::SceneAudioEnd&) const { return "SceneAudioEnd"; }
    std::string operator()(const request::AudioStop&) const { return "AudioStop"; }
    std::string operator()(const request::MusicChange& r) const {
      return fmt::format("MusicChange {} {} {} {}", r.present, fmt::join(r.record, ","), r.frame, r.stream);
    }
    std::string operator()(const request::SubtitleCue& r) const {
      return fmt::format("SubtitleCue {} {}", r.show, r.index);
    }
    std::string operator()(const request::SceneMark& r) const {
      return fmt::format("SceneMark {} {}", r.value, std::string(r.file.begin(), r.file.end()));
    }
    std::string operator()(const request::EffectAt& r) const {
      return fmt::format("EffectAt {} {:08x} {:08x}", r.id, fmt::join(r.at, ","), fmt::join(r.rotation, ","));
    }
    std::string operator()(const request::EffectAtObject& r) const {
      return fmt::format("EffectAtObject {} {:08x} {}", r.id, fmt::join(r.at, ","), r.value);
    }
    // Printed as float bits, so 2000.0 appears as 44fa0000.
    std::string operator()(const request::FarChange& r) const { return fmt::format("FarChange {:08x}", r.far); }
  };
  return std::visit(Text{}, request);
}

// Update returns a frame and has no way to return an error, so a scene that will not start is
// logged and ends the stream.
void StreamPlayer::start_next_or_finish() {
  if (auto started = next_scene(); !started) {
    kPlayerLog.warn("stream {}: {}", stream, started.error().display());
    finish();
  }
}

void StreamPlayer::end_scene() {
  const StreamFile& file = files.at(scene->file_index);
  bool audio = !file.entries_2200.empty();
  // Asks by the same rule next_scene chose by: where tracks count, entries for other voices do not
  // make this scene one with audio.
  if (audio && track_audio)
    audio = std::ranges::any_of(file.entries_2200, [&](const AudioEntry& a) { return a.track == voice_track; });
  // A scene with a nonzero tag runs straight into the next one within this update. An untagged
  // scene, or the last one, goes through the waiting state instead.
  if (scenes.at(scene_index).tag != 0 && scene_index + 1 < scenes.size()) {
    if (audio) push_request(request::AudioStop{});
    scene_index += 1;
    start_next_or_finish();
    return;
  }
  if (audio) push_request(request::SceneAudioEnd{});
  state = kStreamWaiting;
  // The first waiting update lowers this to 1 and the second starts the next scene, so an ordinary
  // end takes one update more than a cut, which sets 1.
  countdown = 2;
  // Gives the special one more frame in the first waiting update, which then drops it.
  special_after_cut = special.has_value();
}

// A playing scene is drawn as it stands and only then advanced, so what is shown is the frame that
// the update before, or next_scene, prepared. Cues are turned into requests ahead of the drawing,
// and the special runs after the advance.
gs::GsFrame StreamPlayer::update(const PadFrame& pad, SceneHook& hook) {
  desktop::Layers layers;
  updates += 1;
  // Set by cut_scene or by a skip in the update before. The scene's own closing cue may never be
  // reached then, so the subtitle is closed here.
  if (cut) {
    cut = false;
    pending_subtitle = kCloseSubtitle;
    push_request(request::SubtitleCue{0, 0});
  }
  if (state == kStreamWaiting) {
    if (effects && scene) {
      auto h = host();
      effects->update(h);
    }
    shown_frame = 0;
    if (special_after_cut) {
      special_after_cut = false;
      run_special_frame(layers, {}, scene ? scene->frame : 0);
    }
    special.reset();
    if (countdown > 1) {
      countdown -= 1;
    } else {
      scene_index += 1;
      start_next_or_finish();
    }
  } else if (state == kStreamPlaying) {
    // An index past the list counts as kind 0x80, which allows no skip by the scene's own rules.
    const std::uint16_t kind = scene_index < scenes.size() ? scenes[scene_index].kind : 0x80;
    const std::uint32_t pressed = pad.pressed;
    bool skip = false;
    // The option overrides the scene's kind altogether. Otherwise 0x80 is tested first and forbids
    // a skip, so a kind of 0xC0 cannot be skipped even though 0x40 alone would accept Start.
    if (options.skip_any_scene != 0) skip = (pressed & options.skip_buttons) != 0;
    else if ((kind & 0x80) != 0) skip = false;
    else if ((kind & 0x40) != 0) skip = (pressed & kStartButton) != 0;
    else skip = (pressed & options.skip_buttons) != 0;
    std::vector<StreamCue> marks;
    if (scene) {
      const Bytes& member = files.at(scene->file_index).name;
      // The cues are taken out of the scene, so each is handled once and the next advance fills an
      // empty list.
      for (const auto& cue : std::exchange(scene->cues, {})) {
        if (cue.code == kShowSubtitle) {
          pending_subtitle = std::uint32_t(cue.value);
          push_request(request::SubtitleCue{1, std::uint32_t(cue.value)});
        } else if (cue.code == kCloseSubtitleCue) {
          pending_subtitle = kCloseSubtitle;
          push_request(request::SubtitleCue{0, 0});
        } else if (cue.code == kMarkCue) {
          if (special && marks.size() < kMostMarks) marks.push_back({cue.value, cue.word});
          push_request(request::SceneMark{std::uint32_t(cue.value), member});
        } else if (cue.code == kMusicCue && !music_changes.empty()) {
          request::MusicChange change{.frame = std::uint32_t(cue.value), .stream = stream};
          // A record with bgm1 at 0 or above is sent and passed. A negative one is passed without
          // being sent, unless its param is 5: then the cursor stays, and every later music cue
          // meets the same record. The request goes out in each case, even past the last record.
          if (music_cursor < music_changes.size()) {
            const auto& r = music_changes[music_cursor];
            if (r.bgm1 >= 0) {
              change.present = 1;
              change.record = {r.bgm1, r.h1, r.h2, r.h3, r.h4, r.param};
              music_cursor += 1;
            } else if (r.param != 5) {
              music_cursor += 1;
            }
          }
          push_request(std::move(change));
        }
      }
      scene->far_distance = far.value_or(kThousandBits);
      draw_scene(layers, files, *scene, shadow_blends);
      draw_actor_effects(layers);
      hook.draw(layers, *scene);
      shown_frame = scene->frame;
      if (effects) {
        auto h = host();
        effects->update(h);
      }
      if (skip) {
        // The same steps as cut_scene, except that the special first gets a last frame. That frame
        // is held to the scene's end: at frame 99 of a last frame of 99 it stays 99.
        push_request(request::AudioStop{});
        cut = true;
        state = kStreamWaiting;
        countdown = 1;
        run_special_frame(layers, marks, std::min(scene->frame + 1, scene->last_frame));
        special.reset();
      } else if (!scene->ended()) {
        // Advanced first, so the special works from the objects' new places, and the audio
        // gathered by the advance goes out in the same update.
        scene->advance(files);
        flush_pcm();
        run_special_frame(layers, marks, scene->frame);
      } else {
        // Must come before end_scene, which may put the next scene and its special in place at
        // once.
        run_special_frame(layers, marks, scene->frame);
        end_scene();
      }
    }
  }
  // The scene is tested again because the steps above may have replaced or ended it. Particles are
  // drawn with the camera of whichever scene is current now.
  if (effects && scene) {
    auto h = host();
    effects->update_particles(h);
    effects->draw(layers, host_view());
  }
  auto frame = std::move(layers).into_frame();
  frame.clear_colour = 0x80000000u;
  return frame;
}

// The frame is passed in because a skip gives one ahead of the scene's own.
void StreamPlayer::run_special_frame(desktop::Layers& layers, std::span<const StreamCue> marks,
                                     std::uint32_t frame) {
  if (!scene) return;
  const SceneObjectQueries queries{files, &*scene};
  const bool held = (scene->clock_flags & kClockClamped) != 0;
  // An ending carried over from an earlier scene is stepped first, even when this scene has no
  // special, and is dropped once it reaches state 3.
  if (ending) {
    for (auto& [layer, batch] : ending->step_first(frame, {}, scene->last_frame, held, queries, rng))
      layers.push(layer, std::move(batch));
    if (ending->state == 3) ending.reset();
  }
  if (!special) return;
  for (auto& [layer, batch] : special->step(queries, marks, frame, scene->last_frame, held, rng))
    layers.push(layer, std::move(batch));
  // The flag is cleared, so the fog is replaced once for each time the special raises it. The
  // slope is the largest finite float, and the other three values are 255.0.
  if (special->kind == kStr0932 && special->flag) {
    special->flag = false;
    scene->fog = SceneFog{.present = true, .slope = 0x7F7FFFFFu, .offset = 0x437F0000u, .low = 0x437F0000u,
                          .high = 0x437F0000u, .colour = {}};
  }
  if (special->ending) draw_pieces(layers, special->kind, std::vector<PieceDraw>(special->ending->draws));
  if (special->opening) draw_pieces(layers, special->kind, std::vector<PieceDraw>(special->opening->draws));
  if (special->parts) draw_pieces(layers, special->kind, std::vector<PieceDraw>(special->parts->draws));
  if (std::ranges::find(kValueMarkKinds, special->kind) != std::end(kValueMarkKinds)) {
    // Taken out so that each mark acts once. The request is sent whether or not there is an effect
    // world to start the effect in.
    for (const auto& m : std::exchange(special->value_marks, {})) {
      const auto at = translation_of(*scene, m.object);
      if (effects) {
        auto h = host();
        (void)effects->start_strfx_2(h, {at[0], at[1], at[2], ps2f::kOne}, m.value, 1, 20);
      }
      push_request(request::EffectAtObject{m.object, at, std::int32_t(m.value)});
    }
  }
  if (std::ranges::find(kTurnMarkKinds, special->kind) != std::end(kTurnMarkKinds)) {
    for (const auto& m : std::exchange(special->turn_marks, {})) {
      const auto at = translation_of(*scene, m.object);
      if (effects) {
        auto h = host();
        // Position with a w of one, then the mark's rotation, then the same closing 1 and 20 that
        // the value marks pass.
        const std::array<std::uint32_t, 10> args{at[0],          at[1],          at[2], ps2f::kOne, m.rotation[0],
                                                 m.rotation[1], m.rotation[2], 0,     1,          20};
        (void)effects->start_strfx(h, args);
      }
      push_request(request::EffectAt{m.object, at, m.rotation});
    }
  }
  // Sent only on a change; a far that was never set counts as different from any value.
  if (special->kind == kStr0120 && special->far_on && far != special->far_value) {
    far = special->far_value;
    push_request(request::FarChange{*far});
  }
  // This flag is not cleared here, so the fog is turned off again on every frame while it is set.
  if (special->kind == kStr0110 && special->flag) scene->fog.present = false;
}

}  // namespace tovel::stream
