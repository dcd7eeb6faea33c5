#pragma once
// The scene specials: the screen work some cut-scene scenes lay over themselves (washes,
// screen noise, negatives, bands, screen fades), the fog and view they write into their
// scene, and the marks that start cut-scene effects at scene objects. One special at most
// runs per stream, chosen by a key made from the starting scene's file name; the player
// steps it once a frame with the frame's cues and pushes what it returns into its layers.
//
//   auto tables = stream::SpecialTables::build(volume);
//   auto special = stream::SceneSpecial::create(name, files, scene, tables, random);
//   auto draw = special->step({files, &scene}, cues, scene.frame, scene.last_frame, held, random);
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/data/stream_tables.h"
#include "tovel/data/volume.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/noise.h"
#include "tovel/desktop/view.h"
#include "tovel/stream/scene.h"

namespace tovel::stream {

// What a special's frame hands the player: one batch per push, in push order.
using SpecialDraw = std::vector<std::pair<std::int16_t, desktop::Batch>>;
using Rotation = std::array<std::uint32_t, 3>;  // x, y, z as float bits

inline constexpr std::int16_t kSpecialLayer = 100, kFadeLayer = 240;

// One cue of a frame as the specials read it.
struct StreamCue {
  std::int32_t code = 0, value = 0;
  bool operator==(const StreamCue&) const = default;
};

struct ValueMark {
  std::int32_t object = 0;
  std::uint32_t value = 0;
  bool operator==(const ValueMark&) const = default;
};
struct TurnMark {
  std::int32_t object = 0;
  Rotation rotation{};  // radians
  bool operator==(const TurnMark&) const = default;
};

// The player's one random state: the next draw, bits 32 to 62 of the stepped state.
std::uint32_t special_draw(std::uint64_t& state);

// The same state as the noise's source, so the toolkit's draws fall between the
// specials' own in the order the console took them.
class StateRandom final : public desktop::RandomSource {
 public:
  explicit StateRandom(std::uint64_t& state) : state_(&state) {}
  std::int32_t next() override { return std::int32_t(special_draw(*state_)); }

 private:
  std::uint64_t* state_;
};

// The seven-byte key of a scene file name; any other length matches no special.
std::string special_key(ByteView name);

// The opening's rows, its (zero) model scales and its four texts in Shift-JIS: cue 700
// normal and Parody Mode, then cue 710's.
struct OpeningTables {
  std::vector<EventObj> rows;
  std::array<std::uint32_t, 3> scales{};
  std::array<Bytes, 4> texts;
};

struct Str1070Model {
  std::int32_t chunk = 0;  // negative values read as 0
  std::uint32_t scale = 0;
};
struct Str1070Tables {
  std::vector<PartParam1070> blocks;
  std::vector<Str1070Model> models;
  std::vector<Bytes> chunks;
};

// What the specials read of the volume's Stream group, built once a stream opens.
struct SpecialTables {
  std::vector<Rotation> hit_rot_0120a, hit_rot_0240, hit_rot_0880;
  Rotation hit_rot_0250{}, hit_rot_0301{};
  std::vector<EventObj> ending_rows;
  std::array<std::uint32_t, 3> rock_scale{};
  // [caption 0 to 3][normal, Parody Mode]: four lines each.
  std::array<std::array<std::vector<Bytes>, 2>, 4> str1040_texts;
  Str1070Tables str1070;
  OpeningTables opening;
  // The Parody Mode flag the stream was opened with; 0 when built.
  std::uint8_t opening_flag = 0;

  static SpecialTables build(const tovel::Stream& group);
  static SpecialTables build(Volume volume);
};

// The two questions a special asks of its scene.
struct SceneObjectQueries {
  LoadedFiles files;
  const StreamScene* scene = nullptr;

  std::pair<bool, std::int32_t> find_by_name(std::string_view name) const;
  // The translation row of the object's world matrix; zeros for an id the scene lacks.
  Vec4 position(std::int32_t object) const;
};

std::pair<bool, std::int32_t> find_scene_object(LoadedFiles files, std::uint64_t file, std::string_view name);
void set_scene_fog(LoadedFiles files, StreamScene& scene, const SceneFog& fog, std::span<const std::string_view> names);

struct SpecialNoiseBlock {
  desktop::NoiseBlock block;
  std::int32_t base_row = 0, drift = 0, drift_sum = 0, life = 0;
};

struct BandFade {
  std::int32_t step = 0;  // 1/65536 of alpha a frame
  std::int16_t countdown = 0;
  std::uint16_t base = 0;
};

struct ScreenFadeState {
  std::uint32_t frame = 0, frames = 0, from = 0, to = 0;
  bool active = false;
};

struct Wash {
  std::uint32_t scale = 0, angle = 0, colour = 0;
  std::int32_t hold = 0, fade_frames = 0, fade_step = 0;  // the step in 1/4096 of alpha
  std::uint32_t offset = 0, depth = 0;
  std::int16_t base_alpha = 0;
  std::uint8_t mode = 0;  // 0 hidden, 1 shown, 2 fading
};

// The record every special begins with.
struct SpecialBase {
  std::array<SpecialNoiseBlock, 8> blocks{};
  std::vector<desktop::NoiseQuad> bands;
  std::uint64_t bands_shown = 0;
  BandFade band_fade;
  desktop::ScreenRect view = desktop::ScreenRect::make_default();
  bool wash_on = true;
  std::int16_t wash_layer = kSpecialLayer;
  ScreenFadeState fade;
  Wash wash;
  bool noise_on = false, negative = false;

  static SpecialBase make(std::uint64_t& random, const desktop::ScreenRect& view = desktop::ScreenRect::make_default());
  void start_noise(std::uint64_t& random);
  SpecialDraw step(bool held, std::uint64_t& random);

  // The cue words: a wash shown (timers as given, the rest cleared), its fade, its end.
  void set_wash(std::uint32_t scale, std::uint32_t colour, std::int32_t hold = 0, std::int32_t fade_frames = 0,
                std::int32_t fade_step = 0);
  void wash_fade() { wash.mode = 2; }
  void wash_off();
  void screen_fade(std::uint32_t frames, std::uint32_t from, std::uint32_t to);
  // Two bands of `colour` at `depth` and depth x factor, band bytes (1, k, k) and
  // (1, k - 1, k - 1), `shown` of them drawn.
  void two_bands(std::uint32_t depth, std::uint32_t factor, std::uint32_t colour, std::uint8_t code = 8,
                 std::uint64_t shown = 2);
};

// The fade to black or white that lasts to the scene's last frame: on the last frame
// itself 1 frame for some kinds, the last frame's number for others.
enum class ToEnd : std::uint8_t { One, Last };
std::uint32_t frames_to_end(std::uint32_t frame, std::uint32_t last, ToEnd rule);

struct EndingSpecial;
struct OpeningSpecial;
struct Str1040Special;
struct Str1070Special;

struct SceneSpecial {
  std::uint8_t kind = 0;  // the row of `special_kinds`
  SpecialBase base;
  std::vector<ValueMark> value_marks;
  std::vector<TurnMark> turn_marks;
  std::vector<Rotation> rotations;
  std::uint64_t cursor = 0, cursor2 = 0;
  Rotation rotation{};
  bool flag = false;  // str0110's fog off, str0932's frame 1700
  bool far_on = false;
  std::uint32_t far_value = 0;
  // Asked of the player once when the ending's specials are created.
  std::optional<std::uint32_t> far_request;
  std::unique_ptr<EndingSpecial> ending;
  std::unique_ptr<OpeningSpecial> opening;
  std::unique_ptr<Str1040Special> captions;
  std::unique_ptr<Str1070Special> parts;

  SceneSpecial();
  SceneSpecial(SceneSpecial&&) noexcept;
  SceneSpecial& operator=(SceneSpecial&&) noexcept;
  ~SceneSpecial();

  static std::optional<SceneSpecial> create(ByteView name, LoadedFiles files, StreamScene& scene,
                                            const SpecialTables& tables, std::uint64_t& random);
  SpecialDraw step(const SceneObjectQueries& queries, std::span<const StreamCue> cues, std::uint32_t frame,
                   std::uint32_t last, bool held, std::uint64_t& random);
};

// One row of the 34 kinds, in their order: up to three keys, the fog, exempt objects and
// view rectangle written into the scene first, then the rest of the set-up (the base and
// the kind's own record) and the step of a frame.
struct SpecialKind {
  using SetUp = void (*)(SceneSpecial& special, LoadedFiles files, StreamScene& scene, const SpecialTables& tables,
                         std::uint64_t& random);
  using Step = SpecialDraw (*)(SceneSpecial& special, const SceneObjectQueries& queries,
                               std::span<const StreamCue> cues, std::uint32_t frame, std::uint32_t last, bool held,
                               std::uint64_t& random);
  std::array<std::string_view, 3> keys;
  std::optional<SceneFog> fog;
  std::span<const std::string_view> exempt;
  std::optional<desktop::ScreenRect> view;
  SetUp set_up = nullptr;
  Step step = nullptr;
};
extern const std::array<SpecialKind, 34> special_kinds;
// The row a key names, if any.
std::optional<std::uint8_t> special_kind_of(std::string_view key);

// The frame's cues as the specials take them: the first eight, from the last to the first.
std::vector<StreamCue> cues_in_order(std::span<const StreamCue> cues);

}  // namespace tovel::stream
