#pragma once
// The music and voice half of the sound driver, planned under the lock: which area set
// is loaded, which sequences play on which ports, the fades and crossfades between them,
// the three volumes, the voice and skill-word commands. Nothing here touches the
// synthesizer: every method changes the state and appends SoundActions, which the
// driver applies afterwards.
//
//   std::vector<SoundAction> plan;
//   state.request_bgm(table, row, plan);   // fades the playing music out over 10 frames
//   state.commit(table, plan);             // once per frame; the tenth switches
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "tovel/audio/payloads.h"
#include "tovel/data/sound.h"

namespace tovel::audio {

namespace action {
struct QueueBytes { std::vector<std::uint8_t> bytes; bool operator==(const QueueBytes&) const = default; };
struct SetPortVolume {
  std::uint16_t volume = 0;
  std::uint64_t port = 0;
  bool operator==(const SetPortVolume&) const = default;
};
struct SetMasterVolume { std::uint16_t level = 0; bool operator==(const SetMasterVolume&) const = default; };
struct LoadBank { std::int32_t offset = 0; bool operator==(const LoadBank&) const = default; };
struct SilenceAll { bool operator==(const SilenceAll&) const = default; };
struct SetOutput { std::int32_t output = 0; bool operator==(const SetOutput&) const = default; };
struct SetEffect { std::uint8_t flags = 0; bool operator==(const SetEffect&) const = default; };
struct BindSequence { std::uint64_t k = 0; bool operator==(const BindSequence&) const = default; };
struct StartSlot { std::uint64_t k = 0; bool operator==(const StartSlot&) const = default; };
struct StopSlot { std::uint64_t k = 0; bool operator==(const StopSlot&) const = default; };
struct PlayVoice {
  std::string path;
  std::int32_t offset = 0, size = 0;
  std::uint32_t volume = 0;  // two 16-bit halves, swapped into the stream volume pair
  bool operator==(const PlayVoice&) const = default;
};
struct StopVoice { bool operator==(const StopVoice&) const = default; };
struct SetSyncMode { std::int32_t mode = 0; bool operator==(const SetSyncMode&) const = default; };
struct SyncSlots { bool operator==(const SyncSlots&) const = default; };
}  // namespace action
using SoundAction =
    std::variant<action::QueueBytes, action::SetPortVolume, action::SetMasterVolume, action::LoadBank,
                 action::SilenceAll, action::SetOutput, action::SetEffect, action::BindSequence, action::StartSlot,
                 action::StopSlot, action::PlayVoice, action::StopVoice, action::SetSyncMode, action::SyncSlots>;
using Plan = std::vector<SoundAction>;

struct Fade {
  std::int32_t step = 0, frames = 0, level = 0;
  std::uint16_t target = 0;
  std::uint8_t mode = 0;  // bit 0 fading, bit 1 stop the slot at the end
  bool operator==(const Fade&) const = default;
};
inline constexpr std::uint8_t kFadeTo = 1, kFadeOutAndStop = 3;

struct Binding {
  std::int32_t slot = 0, port = 0;
  std::uint16_t base_volume = 0;
  bool operator==(const Binding&) const = default;
};

struct SkillWord {
  std::int16_t char_id = -1, skill_id = 0;  // a character id of -1 marks an empty entry
  std::uint8_t type_bit = 0;
  bool operator==(const SkillWord&) const = default;
};

struct VoiceClip {
  std::int32_t offset = 0, size = 0;  // an offset of -1: no clip
  bool operator==(const VoiceClip&) const = default;
};

// The voice archives' tables of a volume, as the `voice` group holds them: the archive
// paths per language, the event voices by hundreds, the field's voice cases, the food
// call (event -100) and the characters' skill words over one shared clip list.
struct VoiceTables {
  using Clips = std::vector<VoiceClip>;
  using ClipsByEvent = std::vector<std::optional<Clips>>;
  // A table an event request picks: the archive it plays from, then per event (from its
  // first) the clips by message; English ones where the volume has them.
  struct Branch {
    std::int32_t file = 0;
    ClipsByEvent jp;
    std::optional<ClipsByEvent> en;
  };
  // A hundred events: 0 to 49, 50 to 99, and the parody mode's 0 to 49.
  struct Section {
    std::optional<Branch> main, side, parody;
  };
  struct Table {
    std::int32_t file = 0;
    Clips jp, en;
  };
  // English messages first..end (end not included) play row msg + add of `rows` from
  // `file` while talk_num[talk] is set.
  struct Alt {
    std::int32_t first = 0, end = 0, talk = 0, add = 0, file = 0;
    Clips rows;
  };
  struct FieldVoice {
    std::int32_t group = 0;  // the event number, below -1
    Table table;
    std::optional<Alt> alt;
  };
  struct Words {
    std::optional<std::string> file;
    std::int32_t row0 = 0;  // where the character's row 0 lies in skill_memory
  };
  struct SkillVoice {
    Words jp, en;
  };

  std::vector<std::string> files, files_e;
  std::vector<Section> events;
  std::vector<FieldVoice> field;
  Table food;
  std::vector<SkillVoice> skill;
  Clips skill_memory;
};

struct DriverState {
  DriverState(std::shared_ptr<const VoiceTables> voice, std::uint8_t volume);

  // The per-frame plan: pending switches, fades, crisis crossfade, voices, changed volumes.
  void commit(const SoundTable& tables, Plan& plan);
  void step(const SoundTable& tables, bool in_game, Plan& plan);

  // Music sets (the BGM request rows name them).
  void load_set(const SoundTable& tables, const WaveRow& row, bool in_game, Plan& plan);
  void request_bgm(const SoundTable& tables, const WaveRow& row, Plan& plan);
  void desktop_bgm(const SoundTable& tables, const WaveRow& row, Plan& plan);
  void sq_load(const SoundTable& tables, const SoundScene& target, Plan& plan);
  void bgm_ctrl(const BgmWorld& world, Plan& plan);
  void pg_bgm(const PgBgmEvent& event, Plan& plan);
  void scene_sound(const SoundTable& tables, const SceneInput& input, Plan& plan);

  // Bindings and fades.
  void start_binding(std::size_t k, Plan& plan);
  void start_binding_at(std::size_t k, std::int32_t volume, Plan& plan);
  void stop_binding(std::size_t k, Plan& plan);
  bool binding_plays(std::size_t k) const;
  // Binding k's slot fades from its port's volume to `target` over n frames.
  void fade_binding(std::size_t k, std::int32_t target, std::int32_t n, std::uint8_t mode);
  void fade_out(std::size_t k, std::int32_t n);
  void fade_in(std::size_t k, std::int32_t n);
  void sq_fade(std::int32_t seq, std::uint16_t volume, std::int32_t time, std::uint8_t mode);
  void sound_game_over();
  void gate_murk(std::int32_t state);
  void fade_all();
  void all_sound_off();

  // Cut-scene music rules.
  void stream_bgm(const StrBgm& c, Plan& plan);
  void stream_music(const SoundTable& tables, std::uint64_t num, std::int32_t size, bool after,
                    const StreamGame& game, Plan& plan);

  // Voices and skill words.
  void voice(std::int32_t event, std::int32_t msg);
  void voice_stop();
  void voice_options(bool english_, bool parody_, const std::array<std::int8_t, 21>& talk);
  void skill_words(bool event_running, std::uint32_t char_type, std::int16_t char_id, std::int32_t sid,
                   bool type_bit);

  // Loop ids: the lowest free one, marked used; none when all eight are taken.
  std::optional<std::uint8_t> take_loop_id();

  std::uint32_t pending = 0;
  WaveRow pending_row{};
  std::int32_t pending_delay = 0;
  std::array<SkillWord, 4> skill_words_queue{};
  std::shared_ptr<const VoiceTables> voice_tables;
  std::uint64_t bgm_ports = 0;
  std::array<std::uint16_t, 4> port_volume{256, 0, 0, 0};
  std::array<Fade, 3> fades{};
  std::int32_t voice_file = 0;
  std::array<std::uint8_t, 8> tobj_ids{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::uint8_t voice_found = 0;
  VoiceClip voice_clip;
  struct Breeder {
    std::int32_t valid = 0;
    ps2f::Vec4 pos{};
  } scene_breeder;
  std::int32_t main_volume = 256, se_volume = 256, bgm_volume = 256;
  std::array<Binding, 3> bindings{Binding{0, 1, 0}, Binding{1, 2, 0}, Binding{2, 3, 0}};
  std::array<std::int32_t, 3> slot_state{-1, -1, -1};
  std::int32_t output_mode = 1;
  std::int32_t bgm_kind = -1;
  std::int32_t skill_word_count = 0;
  std::int32_t game_area = 0;
  std::uint32_t area_type = 0;
  std::uint32_t tobj_id = 0;
  std::int32_t scene_mode = 0;
  std::array<std::uint8_t, 2> voice_cmd{};
  bool bgm_volume_dirty = false, se_volume_dirty = false, main_volume_dirty = false, reverb_reset = false,
       output_dirty = false, game_started = false, silence_all = false, english = false, parody = false,
       voice_dirty = false, crisis_enabled = false, hold = false, bgm_ready = false, crisis_active = false,
       bgm_blocked = false, in_battle = false, riding = false, town_init = false, tobj_ready = false,
       tobj_on = false, scene_fade = false, game_area_set = false;
  std::uint8_t volume_index = 0;
  std::uint8_t game_over = 0;
  std::array<std::int8_t, 21> talk_num{};
  std::uint8_t world_kind = 0;
  std::uint8_t world_mode = 0;

 private:
  void copy_bindings(const VolumeRow& row);
  void bind_sequences(const SequenceRow& row, Plan& plan);
  void send_port(std::uint64_t port, std::uint16_t volume, Plan& plan);
  void cancel_switch();
  void load_at_once(const SoundTable& tables, const WaveRow& row, Plan& plan);
  void run_fade(std::size_t k, bool alternate, Plan& plan);
  void every_frame_fades(Plan& plan);
  void crisis_crossfade(Plan& plan);
  void skill_trigger(Plan& plan);
  void voice_commands(Plan& plan);
  void changed_volumes(Plan& plan);
  void pick_clip(const VoiceTables::Clips& clips, std::int32_t msg, std::int32_t file);
};

// Whether a BGM request kind names a set whose first binding is its second sequence.
inline bool second_binding_kind(std::int32_t kind) { return kind == 7 || kind == 27 || kind == 47; }

}  // namespace tovel::audio
