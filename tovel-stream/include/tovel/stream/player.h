#pragma once
// The stream player: one cut-scene from its first scene to its last. It reads the
// stream's members once, loads its resident files, starts each scene with its voice and
// its special, clocks it a frame per update with the skip rules and the scene's cues,
// and raises requests for the game's audio and subtitles in the order they happen.
//
//   auto player = stream::StreamPlayer::open(source, 12, options, seed);
//   while (player->state != stream::kStreamEnded) {
//     auto frame = player->update(pad, hook);
//     for (auto& r : std::exchange(player->requests, {})) ...
//   }
//
// Names the other subsystems use for what is here: running a scene to its end is
// `run_to_scene_end`; an object's matrix is `StreamScene::world_matrix` and a named one
// `StreamScene::find_world_matrix`; a fade is `StreamScene::set_opacity_override`; a turn
// is `StreamScene::turn_object`; the music word is the header's `size`; a stream layer's
// drawing goes through the `SceneHook`; the area's request to end a stream is `cut_scene`.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/error.h"
#include "tovel/desktop/layers.h"
#include "tovel/effect/draw.h"
#include "tovel/effect/files.h"
#include "tovel/effect/host.h"
#include "tovel/effect/world.h"
#include "tovel/gs/frame.h"
#include "tovel/input/pad.h"
#include "tovel/stream/effect.h"
#include "tovel/stream/ending.h"
#include "tovel/stream/load.h"
#include "tovel/stream/scene.h"

namespace tovel::stream {

struct StreamOptions {
  std::int32_t picture_found = 0;
  std::array<std::int32_t, 3> picture{};
  std::uint32_t skip_buttons = 0;
  std::uint8_t second_voice = 0;
  std::uint8_t skip_any_scene = 0;
  std::uint8_t parody = 0;
};

// The player's requests, in kind order; floats are bit patterns.
namespace request {
struct Music {
  std::uint8_t stop = 0;
  std::uint64_t stream = 0;
  bool operator==(const Music&) const = default;
};
struct Pcm {
  std::vector<std::int16_t> samples;  // interleaved stereo
  bool operator==(const Pcm&) const = default;
};
struct PcmStart {
  bool operator==(const PcmStart&) const = default;
};
struct SceneAudioEnd {
  bool operator==(const SceneAudioEnd&) const = default;
};
struct AudioStop {
  bool operator==(const AudioStop&) const = default;
};
struct MusicChange {
  std::uint16_t present = 0;
  std::array<std::int16_t, 6> record{};  // the first i16, the four after it, the last
  std::uint32_t frame = 0;
  std::uint64_t stream = 0;
  bool operator==(const MusicChange&) const = default;
};
struct SubtitleCue {
  std::uint32_t show = 0, index = 0;
  bool operator==(const SubtitleCue&) const = default;
};
struct SceneMark {
  std::uint32_t value = 0;
  Bytes file;
  bool operator==(const SceneMark&) const = default;
};
struct EffectAt {
  std::int32_t id = 0;
  std::array<std::uint32_t, 3> at{};
  std::array<std::uint32_t, 3> rotation{};
  bool operator==(const EffectAt&) const = default;
};
struct EffectAtObject {
  std::int32_t id = 0;
  std::array<std::uint32_t, 3> at{};
  std::int32_t value = 0;
  bool operator==(const EffectAtObject&) const = default;
};
struct FarChange {
  std::uint32_t far = 0;
  bool operator==(const FarChange&) const = default;
};
}  // namespace request

using StreamRequest =
    std::variant<request::Music, request::Pcm, request::PcmStart, request::SceneAudioEnd, request::AudioStop,
                 request::MusicChange, request::SubtitleCue, request::SceneMark, request::EffectAt,
                 request::EffectAtObject, request::FarChange>;

// A line of text for a request: its kind name and payload.
std::string describe(const StreamRequest& request);

// Called once a playing frame with the frame's layers and the scene.
class SceneHook {
 public:
  virtual ~SceneHook() = default;
  virtual void draw(desktop::Layers& layers, const StreamScene& scene) = 0;
};
class NoSceneHook final : public SceneHook {
 public:
  void draw(desktop::Layers&, const StreamScene&) override {}
};

inline constexpr std::uint32_t kStreamPlaying = 0, kStreamWaiting = 1, kStreamEnded = 2;
inline constexpr std::uint32_t kNoSubtitle = 0xFFFFFFFE, kCloseSubtitle = 0xFFFFFFFF;
inline constexpr std::uint64_t kLooseStream = 47;
inline constexpr std::uint32_t kStartButton = 0x0800;

// An effect member drawn as a sprite on a scene actor: `found` 0, or 2 when the actor's
// effect file, object or member is missing (it is then never drawn).
inline constexpr std::uint64_t kSpriteFound = 0, kSpriteMissing = 2;
inline constexpr std::uint16_t kStreamSpriteKind = 0x74;
struct StreamSprite {
  std::uint64_t found = kSpriteMissing;
  effect::EffectSprite sprite;
};
// The sprite of an effect member as the cut-scene draws it, at the origin; world sprite
// items of the area build theirs the same way.
StreamSprite stream_sprite(const effect::EffectFiles& files, std::uint64_t file,
                           std::optional<std::pair<std::uint64_t, const effect::EffMember*>> member);

struct SpriteKeyHash {
  std::size_t operator()(const std::pair<std::uint64_t, std::uint32_t>& k) const {
    return std::hash<std::uint64_t>{}(k.first * 0x9E3779B97F4A7C15ull ^ k.second);
  }
};

// What an open has found before the common part: the header, its two lists, where the
// members lie, the music changes and the volume's special tables.
struct StreamSetUp {
  StreamHeader header;
  StreamFileChoice files;
  std::optional<std::string> path;  // a loose archive; else the header's archive number
  std::vector<StreamBgmRow> music_changes;
  SpecialTables specials;
  std::uint8_t volume = 0;
  std::vector<std::uint64_t> shadow_blends;
};

struct StreamMemberRecord {
  StreamTableEntry entry;
  std::string stem;
};

struct StreamPlayer {
  std::vector<StreamTableEntry> scenes;
  std::vector<StreamMemberRecord> members;
  std::vector<StreamFile> files;
  bool track_audio = false;
  std::uint8_t voice_track = 0;
  std::uint8_t volume = 0;
  std::vector<StreamRequest> requests;
  std::vector<StreamBgmRow> music_changes;
  std::uint64_t music_cursor = 0;
  SpecialTables specials;
  std::optional<std::string> effect_set;
  std::uint8_t parody = 0;
  std::optional<StreamScene> scene;
  std::optional<SceneSpecial> special;
  StreamOptions options;
  std::optional<std::uint32_t> far;
  std::uint32_t state = kStreamEnded, countdown = 0;
  ArchiveRef archive;
  std::uint64_t scene_index = 0;
  std::unique_ptr<EndingSpecial> ending;
  std::uint64_t rng = 0;
  std::uint32_t shown_frame = 0, updates = 0;
  std::uint32_t pending_subtitle = kNoSubtitle;
  bool cut = false, special_after_cut = false;
  SpecialDraw special_draws;
  std::uint64_t stream = 0;
  std::uint32_t music_word = 0;
  std::unique_ptr<effect::StreamEffects> effects;
  std::unordered_map<std::pair<std::uint64_t, std::uint32_t>, StreamSprite, SpriteKeyHash> sprite_cache;
  // The "EFF_x001" sprite the pieces draw with, and the effect file it came from.
  StreamSprite piece_sprite;
  std::string piece_sprite_file;
  // The Kanji group's alpha blend table, whose values the shadow volumes are counted by;
  // empty when the volume's group does not load (the shadows then count every face).
  std::vector<std::uint64_t> shadow_blends;

  static DataResult<StreamPlayer> open(const DiscSource& source, std::uint64_t stream, const StreamOptions& options,
                                       std::uint64_t seed);
  static DataResult<StreamPlayer> open_with(const DiscSource& source, std::uint64_t stream,
                                            const StreamOptions& options, std::uint64_t seed,
                                            std::vector<StreamFile> extra);
  static DataResult<StreamPlayer> open_loose(const DiscSource& source, std::string_view path,
                                             const StreamOptions& options, std::vector<StreamTableEntry> entries);
  static DataResult<StreamPlayer> open_gate(const DiscSource& source, std::int32_t town, std::int32_t arrival,
                                            std::uint8_t crisis, const StreamOptions& options, std::uint64_t seed);
  // The common part once the set-up is found; the members come from `source`.
  static DataResult<StreamPlayer> open_set_up(const MemberSource& source, StreamSetUp set_up,
                                              const StreamOptions& options, std::uint64_t seed,
                                              std::vector<StreamFile> extra);

  // The cut-scene effect world, boxed; the previous one is dropped.
  void set_effects(effect::StreamEffects world);
  // The effects' view of the scene's camera (the default camera without a scene), and
  // the host drawing from the player's random state with it.
  effect::EffectView host_view() const;
  effect::FixedEffectHost host() { return effect::FixedEffectHost(rng, host_view()); }
  void cut_scene();
  void finish();
  void flush_pcm();
  void run_to_scene_end();
  DataResult<void> next_scene();
  void push_request(StreamRequest request) { requests.push_back(std::move(request)); }

  // One frame; only the newly pressed buttons of the pad are read.
  gs::GsFrame update(const PadFrame& pad, SceneHook& hook);
  // The special's frame: the ending kept from an earlier scene, the scene's special, their
  // drawing and the marks they leave.
  void run_special_frame(desktop::Layers& layers, std::span<const StreamCue> marks, std::uint32_t frame);

 private:
  void draw_actor_effects(desktop::Layers& layers);
  void draw_pieces(desktop::Layers& layers, std::uint8_t kind, std::span<const PieceDraw> draws);
  void end_scene();
  void start_next_or_finish();
};

// Whether a loaded file's name is `wanted` once the "p"s at its end are taken off.
bool piece_file_matches(const Bytes& name, std::string_view wanted);

// Each block's two channel halves, one sample of each in turn.
std::vector<std::int16_t> interleave_pcm(std::span<const Bytes> blocks);


}  // namespace tovel::stream
