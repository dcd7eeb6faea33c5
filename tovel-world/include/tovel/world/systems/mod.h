#pragma once
// The ambient systems of an area: rain, snow, birds, skies, dungeon pieces and the rest.
// A system is a kind number and an owned state; every operation switches on the kind and
// skips the kinds it does not serve. The area builds its systems from its type's static
// descriptor lists, walks a static schedule once a frame, collects the draw commands and
// requests they publish, passes room and story events on, and saves and restores the
// few values that outlive the area.
//
// The kinds built and stepped here are the framework's own (7, 13, 18, 21 to 24, 26, 27,
// 31 to 34) and the ones whose values a save keeps; every other kind is an inert stand-in
// until its own module arrives: it has no state, every pass skips it and it draws nothing.
// The fireflies (9 and 10), the thunder (17), the room water (21), the leaves (26), the marker
// route (28) and the moving object (36) keep their steps in their own modules.
//
// What a real disc's areas still lack. Most kinds' parameters (names, counts, speeds,
// places) live only in the console program and no list gives them, so a stand-in says
// once "ambient system N (name) is not ported yet: ... from the console program" and draws
// nothing; a descriptor that names the values runs the kind. So:
// - The lens flare (6) builds from its effect file and marker and shows its six elements
//   ahead of the camera when a descriptor names them; its element line is our own reading,
//   and the camera has no no-flare flag. The snow and embers (11) run when named.
// - The rain, the field smoke and the birds run from the field's weather; the smoke draws
//   nothing while "field_eff" holds no "TEX_sfsmo1".
// - The texture scrolls (2), the sky (3) and the animated field object (8) run only when
//   a descriptor names their speeds and groups, entries or clip; the lift source (7) keeps
//   its value at 0 without its range and bound.
// - The weather's bursts (13), the layout objects' glitter (18), the counter (34) and the
//   se1_1 effect points (30) run as they are; the effect points end a story stage's build
//   with "se1_1: EFF_se1_1ef1" when its model file lacks the marker, and stand in where the
//   area has no model file. The statics pass (0) runs.
// - The statics objects (0) and animated statics (1) build from the volume's statics table
//   (from the table store where the area hands none) only when a descriptor names their
//   entry; the town does not yet gather kind 1's part lights.
// - The lake sky (25) builds only when a descriptor names its models, and no area hands
//   it a lake yet.
// - The field water (15) draws nothing unless the field's build is handed the water's
//   place (as `tovel-world-field-steps` does); its surface overlay is not built.
// - The field creature (19) runs in every field from the field's object value, drawn from
//   its own file; its pose identity is not kept. Kind 36's offsets are still missing.
// - The town and the field slide the statics' and the sky's textures by the frame's scroll
//   offsets; a drawn part takes its own offsets (a posed node's, the field water's) first.
//   The field's sky names are none until a disc gives the field's record.
// - The posed-model service finds a descriptor's part as the named compound's member at
//   the part number, scrolls a posed node's texture from its object's material bases and
//   boxes the part's value, clip and time as its default draw record, which nothing draws
//   yet.
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "tovel/data/light.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/data/rng.h"
#include "tovel/data/savedata.h"
#include "tovel/world/area/posed.h"
#include "tovel/world/fx.h"

namespace tovel {
struct Field;
struct StaticsTable;
namespace anim {
struct Anim;
}
}  // namespace tovel

namespace tovel::battle {
struct Camera;
}
namespace tovel {
class Archive;
}
namespace tovel::hit {
struct HitMesh;
}

namespace tovel::desktop {
class QrsFile;
}

namespace tovel::dungeon {
struct AreaModels;
}
namespace tovel::world {
class Area;
struct FieldSave;
}  // namespace tovel::world

namespace tovel::systems {

class Heights;
struct AirLayer;

struct FieldTypeInfo;
struct EmitCollector;
// The ambient kinds that keep their state in their own modules.
struct FireflyParams;
struct Fireflies;
struct AreaFireflyParams;
struct FlareParams;
struct AreaFireflies;
class SwarmElements;
struct DungeonLeaves;
struct Thunder;
struct FieldSmoke;
struct SnowParams;
struct SnowState;
struct SnowGroups;
struct Flock;
struct RoomWaterParams;
struct WaterSurface;
struct MovingParams;
struct MovingObject;
struct MarkerRoute;
struct PosedObjectDesc;
struct PosedSystemObject;
struct PiecesDesc;
struct SparksDesc;
struct RoomLightsDesc;
class PosedModels;
struct FlickerPoints;
struct SkyParams;
struct SkyState;
struct FieldSky;
struct FieldObjectState;
struct FieldWater;
struct LakeSky;
struct LakeSkyParams;
struct LakeRecord;
struct FieldWaterPlace;

inline constexpr std::uint64_t kSystemKinds = 39;
inline constexpr std::size_t kSavedValues = 35;

template <class T>
using Built = std::expected<T, std::string>;

// The names of the 39 kinds, for messages.
std::string_view kind_name(std::uint64_t kind);

// ---- Parameter records ----------------------------------------------------------------
// Most kinds' parameters are constant records of the console program that only a disc
// could tell; a descriptor without one builds the inert stand-in. These are the records
// the framework itself reads.

// Kind 4: the value slot the water keeps its one saved value in, and the posed object it
// shows (systems/water.h), when its record names one.
struct WaterParams {
  std::uint64_t slot = 0;
  const PosedObjectDesc* posed = nullptr;
};
// Kind 2: the phase every channel takes on the first step, and the value slot that
// keeps whether it has been taken.
struct ScrollStart {
  std::uint64_t flag_slot = 0;
  std::uint32_t value = 0;
};
// Kind 2: objects whose texture slides by a channel's phase in u, in v or both; a
// delayed group reads the phases of the frame before.
struct ScrollGroup {
  std::optional<std::uint64_t> u_channel, v_channel;
  std::vector<std::string> objects;
  std::uint8_t delayed = 0;
};
// Kind 2: where the scroll phases go in a save (0 plain values from `at`, 1 the pair
// area from pair `at`, 2 not saved), the channels' speeds and how a phase wraps (the
// time kinds of `posed_time_step`), the groups, and the two swinging values: still for
// swing modes 0 and 2, saved at `swing_slot` unless the mode is 2. Floats are console
// bit patterns.
struct ScrollParams {
  std::uint64_t save_mode = 2;
  std::uint64_t at = 0;
  std::optional<ScrollStart> start;
  std::uint64_t swing_slot = 0;
  std::uint32_t swing_step = 0, swing_limit = 0;
  std::uint8_t swing_mode = 2;
  std::vector<std::uint32_t> speeds;
  std::vector<ScrollGroup> groups;
  std::uint8_t wrap = 0;
};
// Kind 7: the lift source's step range (a frame's move is a draw below it) and the
// height it turns back at (f32).
struct LiftParams {
  std::uint32_t range = 0;
  std::uint32_t bound = 0;
};
// Kind 1: which of the animated objects ride on the lift source when a stage is entered,
// and the entry of the volume's statics table's second list its animated objects come
// from (none: the stage names none), at most `limit` of its objects.
struct RideParams {
  std::vector<std::uint64_t> objects;
  std::string statics;
  std::optional<std::uint64_t> limit;
};
// Kind 0: the entry of the volume's statics table's first list the objects come from,
// the records whose id the apart pass draws only near the view, the draw layer by record
// type and whether the objects draw unlit.
struct StaticsParams {
  std::string name;
  std::vector<std::uint64_t> apart;
  std::vector<std::int16_t> layers;
  bool unlit = false;
};
// Kind 36: the record its counter counts against: no limit when `first` is 2 or `count`
// is 0.
struct CountParams {
  std::uint32_t first = 0;
  std::int32_t count = 0;
};
// Kind 8: the clip of its animation file it plays, and the speed (8.8 frames); its clip
// by name in its own file (none: the area's scene file), where it stands and its layer.
struct ClipParams {
  std::uint64_t clip = 0;
  std::uint32_t speed = 256;
  std::string clip_name;
  std::optional<std::string> file;
  ps2f::Vec4 position, rotation;
  std::uint16_t layer = 0;
};
// Kind 37: a story stage's disc swarm. Its record's values come from the console
// program; a descriptor with this record builds the swarm.
struct DiscSwarmParams {};
// Kind 14: how far ahead of the view the air layer hangs.
struct AirLayerParams {
  std::uint32_t distance = 0;
};
using ParamRecord =
    std::variant<std::monostate, WaterParams, ScrollParams, RideParams, StaticsParams, CountParams, ClipParams, DiscSwarmParams,
                 const FireflyParams*, const RoomWaterParams*, const MovingParams*,
                 const AreaFireflyParams*, AirLayerParams, const SnowParams*, LiftParams, const SkyParams*, const LakeSkyParams*,
                 const PiecesDesc*, const SparksDesc*, const RoomLightsDesc*, const FlareParams*>;

// One element of a static descriptor list: the kind (0 to 38) and its parameter record,
// or none.
struct SystemDesc {
  std::uint64_t kind = 0;
  const ParamRecord* params = nullptr;
};

// ---- States ---------------------------------------------------------------------------

// A stand-in, or a kind without state (32).
struct Inert {};
// Kind 7: the height the statics of a story stage ride at.
struct LiftSource {
  const ParamRecord* params = nullptr;
  std::uint32_t value = 0;  // f32
  std::uint8_t rising = 0;
};
// Kind 13: 32 bytes of weather.
struct WeatherState {
  std::array<std::uint8_t, 32> bytes{};
};
// Kind 27: 12 bytes of zone.
struct ZoneSwitch {
  std::array<std::uint8_t, 12> bytes{};
};
// Kind 31: the probed save bit and the FieldUi value beside it.
struct SaveBitProbe {
  std::uint32_t zero = 0;
  std::uint32_t field_ui = 0;
  std::uint8_t bit = 0;
};
// Kind 33: a switch the story flips; its command asks for layer 30 while off.
struct StorySwitch {
  std::uint8_t on = 0;
};
// Kind 34.
struct Counter {
  std::uint32_t a = 0, b = 1, c = 0;
};
// Kind 18: the field's layout objects.
struct LayoutObjects {
  std::vector<ps2f::Vec4> positions;
};
// The dungeon's shared model set, which kinds 21 to 24 and 26 hold on to: the room model
// file and the second one, the models with their part and hit maps the pieces place and
// collide with, the flames' frame-value tables by object index of the room model, the
// effect group the effect draws name and the colour variant that picks the sparks' palette.
struct DungeonModelSet {
  std::shared_ptr<const desktop::QrsFile> rooms;
  std::shared_ptr<const desktop::QrsFile> second;
  std::shared_ptr<const dungeon::AreaModels> models;
  std::unordered_map<std::int32_t, std::vector<std::uint16_t>> frame_values;
  std::string effect_group;
  std::uint8_t colour_variant = 0;
};

// The 128-byte effect-draw request the effect systems publish and their draw items copy:
// an effect of a group drawn at a point with its scales, frame and length.
struct EffectAttachment {
  std::uint32_t flag = 0;
  std::array<std::uint32_t, 4> words{};
  friend bool operator==(const EffectAttachment&, const EffectAttachment&) = default;
};
struct EffectDraw {
  std::optional<EffectAttachment> attachment;
  std::array<std::uint8_t, 2> flags{};
  std::string group;
  std::string name;
  ps2f::Vec4 position;
  std::uint32_t scale_x = 0, scale_y = 0;  // f32
  std::uint32_t scale_z = 0;               // f32, the third scale
  std::uint16_t frame = 0;
  std::uint16_t length = 0;
  // A palette drawn with another in its place (both constant names); empty for none.
  std::string_view palette, replacement;
  friend bool operator==(const EffectDraw&, const EffectDraw&) = default;
};
// Kinds 10 and 11: the requests of the frame's last pass.
struct EffectRequests {
  std::vector<EffectDraw> requests;
};

// Kind 22: the sparks rising from the room's magma, drawn with the descriptor's palette
// swapped for the colour variant's when one was chosen (systems/sparks.h).
struct Spark {
  ps2f::Vec4 home, position, velocity;
  ps2f::Vec4 shown{0, 0, 0, ps2f::kOne};
  std::int32_t life = 0, drift = 0;
  std::uint32_t fade = ps2f::kOne;  // f32, the third scale
  friend bool operator==(const Spark&, const Spark&) = default;
};
struct Sparks {
  bool recolour = false;
  std::string_view replacement, palette;
  std::vector<Spark> sparks;
  std::shared_ptr<const DungeonModelSet> dungeon;
};
// Kind 23: the flames on the room's lamps and altars, each with its light in the
// dungeon's light list (systems/room_lights.h).
struct LightDef {
  std::string_view effect;
  std::string_view effect2;  // empty for none
  std::array<float, 3> offset{};
  std::uint32_t colour = 0;  // packed 24-bit
};
// One list of definitions for each marker pattern: lamps, small lamps and altars.
struct RoomLightsDesc {
  std::array<std::span<const LightDef>, 3> lists;
};
struct Flame {
  std::string_view effect;
  ps2f::Vec4 place;
  std::string_view effect2;
  ps2f::Vec4 place2;
  std::uint64_t light = 0;
  std::uint16_t shown_frame = 0, shown_frame2 = 0;
  std::uint16_t frame = 0, frame2 = 0;
  friend bool operator==(const Flame&, const Flame&) = default;
};
struct RoomLights {
  std::vector<Flame> flames;
  const RoomLightsDesc* descriptor = nullptr;
  std::shared_ptr<const DungeonModelSet> dungeon;
};
// Kind 24: statues, flowers and posed set pieces on the room's marker nodes
// (systems/room_pieces.h). Empty names are absent.
struct PiecesDesc {
  std::string_view pass2_nodes, pass2_clip;
  std::string_view pass1a_nodes, pass1a_clip;
  std::string_view pass1b_nodes, pass1b_clip;
  std::uint8_t statues = 0;
};
struct PlacedPiece {
  std::vector<std::uint32_t> parts;
  std::string_view name;
  ps2f::Mat4 matrix = ps2f::Mat4::identity();
};
struct Pieces {
  std::vector<PlacedPiece> placed;
  std::vector<area::PosedObject> posed1, posed2;
  const PiecesDesc* descriptor = nullptr;
  std::shared_ptr<const DungeonModelSet> dungeon;
};
// Kind 22's descriptor: three optional palette names.
struct SparksDesc {
  std::string_view palette, palette_c1, palette_c2;
};

// Kind 0: the placed statics objects of the area's model file: each drawn by the pass of
// its type, those whose id is set apart only near the view when they have a radius (f32).
struct StaticsRecord {
  ps2f::Vec4 position;
  std::uint32_t object = 0;
  std::uint8_t type = 0;
  std::uint64_t id = 0;
  std::uint32_t radius = 0;
};
struct StaticsObjects {
  std::shared_ptr<const desktop::QrsFile> file;
  std::vector<StaticsRecord> records;
  std::vector<std::uint64_t> apart;
  // The descriptor's draw layer by record type, and whether it draws unlit.
  std::vector<std::int16_t> layers;
  bool unlit = false;
};
// Kind 6: what the flare's elements are drawn from, its light source and what the last
// step showed (systems/flare.h).
struct LensFlare {
  std::string effect_file;
  const FlareParams* params = nullptr;
  ps2f::Vec4 source;
  std::uint8_t shown = 0;
  struct Frame {
    bool shown = false;
    ps2f::Vec4 anchor;
    std::array<ps2f::Vec4, 6> points{};
  } frame;
};
// Kind 21: its one saved value.
struct RoomWater {
  const ParamRecord* params = nullptr;
  std::shared_ptr<const DungeonModelSet> dungeon;
  std::int32_t saved = 0;
  // The surface of the room entered, none in a room without water.
  std::shared_ptr<WaterSurface> surface;
};
// Kind 8: a clip player on an animation file.
struct ClipPlayer {
  std::shared_ptr<const std::vector<anim::Anim>> clips;
  std::uint64_t clip = 0;
  std::uint32_t time = 0, previous = 0;
  std::uint32_t speed = 256;
  // The file the clips are of and the descriptor, which its draw reads.
  std::shared_ptr<const desktop::QrsFile> file;
  const ClipParams* params = nullptr;
};
// Kind 1: the placed animated objects a lift carries.
struct RidingObject {
  ps2f::Vec4 offset;
  ps2f::Mat4 matrix = ps2f::Mat4::identity();
};
// Kind 1's action objects: a clip of the area's model stepped while the object's group
// is activated within its radius (0: any distance) of a point, and the value it reports.
struct ActionObject {
  std::uint64_t clip = 0;
  std::uint32_t time = 0, shown = 0, step = 256;
  std::uint64_t value = 0;
  ps2f::Mat4 matrix = ps2f::Mat4::identity();
  std::uint32_t x = 0, y = 0, radius = 0;  // f32
  std::uint8_t group = 0;
};
// Kind 1's objects from the statics table: a clip of the area's model file played at the
// object's place, with the entry's value and byte; `entry` is the object's place in its
// statics entry.
struct StaticsAnimated {
  std::uint64_t clip = 0;
  std::uint32_t time = 0, previous = 0, speed = 256;
  std::uint64_t entry = 0;
  ps2f::Mat4 matrix = ps2f::Mat4::identity();
  ps2f::Vec4 position;
  std::int32_t value = 0;
  std::uint8_t byte = 0;
};
// A light of an animated object's clip at its time and place, with the object's index;
// `gathered` is what the town takes of it each frame.
struct PartLight {
  light::Light light;
  std::uint64_t object = 0;
  std::optional<light::Light> gathered;
};
struct AnimatedObjects {
  const ParamRecord* params = nullptr;
  std::vector<RidingObject> objects;
  std::vector<ActionObject> actions;
  std::shared_ptr<const desktop::QrsFile> file;
  std::vector<StaticsAnimated> animated;
  std::vector<PartLight> part_lights;
};
// Kind 35: the backdrop's frame byte the story sets.
struct Backdrop {
  std::uint8_t value = 0;
};
// Kind 36: the stage counter the story raises.
struct StageObjects {
  const ParamRecord* params = nullptr;
  std::int32_t counter = 0;
  // The object moving along its clip, when the record names one.
  std::shared_ptr<MovingObject> moving;
};

// Kind 37: the floating discs of a story stage. A disc is a placement record: its
// position, its model (0 to 5), a word, its cell of the 10 x 10 grid, its fade-in counter
// (0 to 40) and life countdown, its turn speed and angle (radians, f32), and its rise
// step and last word, which outlive a respawn.
struct Disc {
  ps2f::Vec4 position;
  std::uint32_t model = 0, word = 0;
  std::uint32_t column = 0, row = 0;
  std::int32_t fade = 0, countdown = 0;
  std::uint32_t turn_speed = 0, angle = 0;
  std::uint32_t rise = 0, last = 0;
  friend bool operator==(const Disc&, const Disc&) = default;
};
using DiscGrid = std::array<std::uint8_t, 100>;
// Where a disc is placed on the grid at the build and after its life: the areas' own
// placement rule, handed in by whoever owns it.
class DiscPlacement {
 public:
  virtual void place(Disc& disc, DiscGrid& grid, std::int32_t layout, Rng& rng, std::uint64_t& random) = 0;
  virtual void respawn(Disc& disc, DiscGrid& grid, Rng& rng, std::uint64_t& random) = 0;

 protected:
  ~DiscPlacement() = default;
};
struct DiscDraw {
  std::uint64_t item = 0;
  std::uint32_t alpha = 0;  // f32
};
struct DiscSwarm {
  std::vector<Disc> items;
  std::array<std::int32_t, 6> models{};
  std::shared_ptr<const desktop::QrsFile> file;
  DiscGrid grid{};
  std::int32_t layout = -1;
  std::vector<DiscDraw> draws;
  DiscPlacement* placement = nullptr;
};
// Kind 38: the disc stage (story_map/disc.h).
struct DiscStage;
struct DiscStageRef {
  std::shared_ptr<DiscStage> stage;
};

// What the saved kinds keep of their state for a save.
// Kind 2: the scroll phases and those before the last step (f32 patterns), each
// group's object names, the two swinging values and whether the start phase was taken.
struct ScrollPhases {
  const ParamRecord* params = nullptr;
  std::vector<std::uint32_t> phases;
  std::vector<std::uint32_t> previous;
  std::vector<std::vector<std::string>> objects;
  std::uint32_t swing_up = 0, swing_down = 0;
  std::uint8_t started = 0;
  // Each group's names found in the model file the offsets were last made for (-1: not
  // there), so a frame looks no name up.
  std::vector<std::vector<std::int32_t>> found;
  std::weak_ptr<const desktop::QrsFile> found_in;
};
// Kind 4: the water's value, and its posed object with the services that pose it.
struct WaterValue {
  const ParamRecord* params = nullptr;
  std::int32_t saved = 0;
  std::shared_ptr<PosedSystemObject> posed;
  PosedModels* models = nullptr;
};
// Kind 15: the water surface's 64-bit value.
struct SurfaceValue {
  std::uint64_t value = 0;
};
// Kind 16: the rain's thunder fields and its requests.
struct ThunderFields {
  std::optional<std::uint32_t> flash;
  std::int32_t roll = 0, echo = 0;
  std::uint8_t echo_pending = 0;
};
// One rain drop: where it fell this frame, its streak's effect and frame, and its splash.
// The groups, scales and shown bytes never change, so only the streak's name is kept.
struct RainDrop {
  ps2f::Vec4 position, splash_origin;
  std::string_view streak;
  ps2f::Vec4 streak_at{0, 0, 0, ps2f::kOne};
  ps2f::Vec4 splash_at{0, 0, 0, ps2f::kOne};
  std::int32_t streak_frame = 0, splash_frame = 0;
  std::uint8_t splash_active = 0;
};
struct RainState {
  ThunderFields thunder;
  std::vector<EffectDraw> requests;
  // 50 drops in rain and storm, none in any other weather.
  std::vector<RainDrop> drops;
};
// Kind 19: the TOBJ's two words, in their order in its state.
struct TobjWords {
  std::array<std::uint64_t, 2> words{};
};
// Kind 25: the lake sky's value.
struct LakeSkyValue {
  std::int32_t saved = 0;
};

using SystemState =
    std::variant<Inert, LiftSource, WeatherState, ZoneSwitch, SaveBitProbe, StorySwitch, Counter, LayoutObjects,
                 Pieces, RoomWater, ClipPlayer, AnimatedObjects, Backdrop, StageObjects, ScrollPhases,
                 WaterValue, SurfaceValue, RainState, TobjWords, LakeSkyValue, EffectRequests, Sparks, RoomLights,
                 StaticsObjects, LensFlare, DiscSwarm, DiscStageRef, std::shared_ptr<Fireflies>,
                 std::shared_ptr<DungeonLeaves>, std::shared_ptr<Thunder>, std::shared_ptr<MarkerRoute>,
                 std::shared_ptr<AreaFireflies>, std::shared_ptr<AirLayer>, std::shared_ptr<FieldSmoke>,
                 std::shared_ptr<SnowState>, std::shared_ptr<Flock>, std::shared_ptr<FlickerPoints>,
                 std::shared_ptr<SkyState>, std::shared_ptr<FieldObjectState>,
                 std::shared_ptr<FieldWater>, std::shared_ptr<LakeSky>>;

struct SystemEntry {
  std::uint64_t kind = 0;
  SystemState state;
};

// ---- Schedules ------------------------------------------------------------------------

// The 24-byte message a schedule step hands a kind's update: byte 0 the operation.
struct UpdateMessage {
  std::array<std::uint8_t, 24> bytes{};
  static constexpr std::uint8_t kStep = 0, kDrawOnly = 7;
  constexpr std::uint8_t operation() const { return bytes[0]; }
  constexpr std::uint64_t u64_at(std::size_t at) const {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < 8; ++i) v |= std::uint64_t{bytes[at + i]} << (8 * i);
    return v;
  }
  friend constexpr bool operator==(const UpdateMessage&, const UpdateMessage&) = default;
};
// A message of the operation with bytes 1 and 2 and the u64 words at 8 and 16.
constexpr UpdateMessage message(std::uint8_t operation, std::uint8_t b1 = 0, std::uint8_t b2 = 0,
                                std::uint64_t at8 = 0, std::uint64_t at16 = 0) {
  UpdateMessage m;
  m.bytes[0] = operation;
  m.bytes[1] = b1;
  m.bytes[2] = b2;
  for (std::size_t i = 0; i < 8; ++i) {
    m.bytes[8 + i] = static_cast<std::uint8_t>(at8 >> (8 * i));
    m.bytes[16 + i] = static_cast<std::uint8_t>(at16 >> (8 * i));
  }
  return m;
}

// A step of a static schedule: run a kind with a message, a separator, or a nested list.
struct ScheduleStep {
  static constexpr std::uint8_t kRun = 0, kSeparator = 1, kNested = 2;
  std::uint8_t tag = kRun;
  std::uint8_t kind = 0;
  UpdateMessage message;
  std::span<const ScheduleStep> nested;
};
constexpr ScheduleStep run(std::uint8_t kind, UpdateMessage m = {}) { return {ScheduleStep::kRun, kind, m, {}}; }
constexpr ScheduleStep separator() { return {ScheduleStep::kSeparator, 0, {}, {}}; }
constexpr ScheduleStep nested(std::span<const ScheduleStep> steps) { return {ScheduleStep::kNested, 0, {}, steps}; }

// ---- Frames ---------------------------------------------------------------------------

// A model object's index to its packed texture scroll: the low byte u, the high byte v.
using ScrollOffsets = std::unordered_map<std::int32_t, std::uint16_t>;

// An element of the frame's draw-command list. Code 0xFFFF is a separator.
struct DrawCommand {
  static constexpr std::uint16_t kSeparator = 0xFFFF;
  std::uint16_t code = 0;
  std::uint16_t argument = 0;
  std::uint64_t index = 0;
  std::array<std::uint32_t, 4> payload{};
  std::uint8_t kind = 0;
  friend bool operator==(const DrawCommand&, const DrawCommand&) = default;
};

// The room object a dungeon's frame carries.
struct RoomObject {
  std::uint32_t tag = 0;
  std::uint64_t reference = 0;
  std::uint8_t value = 0;
};
// The frame's light values that lit models carry.
struct FrameLight {
  std::array<std::uint32_t, 4> values{};
  std::uint64_t word = 0;
};
// The frame's view as the systems read it.
struct FrameView {
  std::optional<RoomObject> room;
  FrameLight light;
  const battle::Camera* camera = nullptr;
  const ps2f::Mat4* view = nullptr;
  std::array<std::uint8_t, 16> frame_data{};
  std::array<std::uint8_t, 2> area_bytes{};
  ps2f::Vec4 position;
  // The ground the view stands on: a generated field's map, none elsewhere.
  const Heights* ground = nullptr;
};

// What every update gets besides its state and message. The lists belong to the area and
// are reused from frame to frame; `rng` is the area's generator where it has one.
struct FrameContext {
  world::Area* area = nullptr;
  const FrameView* view = nullptr;
  std::vector<DrawCommand>* commands = nullptr;
  std::vector<world::EffectNote>* requests = nullptr;
  std::uint64_t a = 0, b = 0;
  Rng* rng = nullptr;
  // The host's random source, where the area has one.
  std::uint64_t* random = nullptr;
  // The dungeon's light list, which the room lights' flames flicker.
  std::vector<light::Light>* lights = nullptr;
  // Where the field's lake lies; none without one.
  const LakeRecord* lake = nullptr;
  // The texture scrolls' offsets of the frame by model object, which the area's model
  // items slide their objects' textures by; none where the area makes none.
  const ScrollOffsets* scroll_offsets = nullptr;
};

// Appends a draw command of the kind to the frame's list.
void push_draw(FrameContext& frame, std::uint8_t kind, std::uint16_t code, std::uint16_t argument, std::uint64_t index,
               const std::array<std::uint32_t, 4>& payload = {});

// The other systems of a call: the area's entries without the one that runs, read in list
// order without copying anything.
class OtherSystems {
 public:
  OtherSystems(std::span<SystemEntry> entries, std::size_t skip) : entries_(entries), skip_(skip) {}
  // The first other entry of the kind, or none.
  SystemEntry* first_of(std::uint64_t kind) const;
  std::size_t size() const { return entries_.size() - (skip_ < entries_.size() ? 1 : 0); }
  SystemEntry& operator[](std::size_t i) const { return entries_[i < skip_ ? i : i + 1]; }

 private:
  std::span<SystemEntry> entries_;
  std::size_t skip_;
};

// ---- Building -------------------------------------------------------------------------

// A story stage's view of the save: its name pattern, the save image and an index.
struct StoryStageView {
  std::string pattern;
  const SaveData* save = nullptr;
  std::int32_t index = 0;
};

// The field's parameters and the four values it supplies.
struct FieldValues {
  std::uint32_t field_type = 0, weather = 0, ground = 0, object = 0;
  std::array<std::uint32_t, 4> values{};
};

// What every builder gets besides its descriptor.
struct BuildContext {
  std::optional<StoryStageView> stage;
  std::shared_ptr<const desktop::QrsFile> scene;
  Rng rng;
  std::vector<world::EffectNote> requests;
  // Present only while a field builds.
  const FieldTypeInfo* field_type = nullptr;
  const Field* layout = nullptr;
  std::optional<FieldValues> field;
  std::shared_ptr<const DungeonModelSet> dungeon;
  std::uint8_t alternate = 0;
  std::uint8_t data_volume = 0, volume = 0;
  // The FieldUi value of the running volume the save-bit probe keeps. Only a disc gives
  // it; 0 until then.
  std::uint32_t field_ui = 0;
  // The area's model services, which a posed object is built and posed with.
  PosedModels* posed_models = nullptr;
  // The assets the disc stage loads its file from, the disc swarm's placement, the host's
  // random source and, when a saved area is restored, its first value.
  std::shared_ptr<const Archive> assets;
  DiscPlacement* disc_placement = nullptr;
  std::uint64_t random = 0;
  std::optional<std::int32_t> restored;
  // The field's effect file, which the birds take their flock from; none in a field
  // without one.
  std::shared_ptr<const desktop::QrsFile> effect_file;
  // The field's sky names and its own sky name; none outside a field, and none until a
  // disc gives a field's record.
  const FieldSky* sky = nullptr;
  // The statics table the statics objects and animated objects take their entries from;
  // none reads the volume's from the table store.
  const StaticsTable* statics = nullptr;
  // The field's water, where its record gives one; none until a disc gives a field's
  // record.
  const FieldWaterPlace* water = nullptr;
  // The file of the field's lake, which the lake sky's models come from; none in a field
  // without a lake.
  std::shared_ptr<const desktop::QrsFile> lake;
  // The volume's two lists of snow effect groups by field type; none gives "field_eff".
  const SnowGroups* snow_groups = nullptr;
  // What makes the area fireflies' swarms; none leaves them without any.
  std::function<std::shared_ptr<SwarmElements>()> swarm_elements;
};

// One system from its descriptor. A builder's error ends the area's systems build.
Built<SystemEntry> build_system(const SystemDesc& desc, BuildContext& context);

// ---- Events and saves -----------------------------------------------------------------

struct StoryEvent {
  std::uint8_t tag = 0;
  std::uint8_t value = 0;
  std::uint64_t index = 0;
};
// The area's active hit meshes, which the disc stage's groups join and leave.
struct StoryContext {
  std::vector<hit::HitMesh>* active = nullptr;
};
// What the pieces append to the dungeon's collision: owner class 2 (an ambient system),
// the system's kind, the item and the part or node of it.
struct HitReference {
  std::uint8_t owner = 2, kind = 0;
  std::uint64_t item = 0, part = 0;
  friend bool operator==(const HitReference&, const HitReference&) = default;
};
// Where the room being set up stands: its centre's x and y and its turn (f32).
struct RoomPlacement {
  std::uint32_t x = 0, y = 0, turn = 0;
};
struct RoomEventContext {
  Rng* rng = nullptr;
  std::int32_t floor = 0, current_floor = 0;
  // The area's models and the entered room's centre (w 1.0), which the leaves' tree
  // stands at; neither when a room is left.
  const dungeon::AreaModels* models = nullptr;
  std::optional<ps2f::Vec4> point;
  // The entered room's posed object, which the room water, the pieces, the sparks and the
  // room lights look for their marker nodes in.
  const area::PosedObject* object = nullptr;
  // The room's placement (none when a room is left), the dungeon's light list and its
  // collision references, where the dungeon hands them over.
  std::optional<RoomPlacement> placement;
  std::vector<light::Light>* lights = nullptr;
  std::vector<HitReference>* hits = nullptr;
};

// What a save writes and a load reads: the 35 values, and the story map's pair area or
// the field's weather block where the area has one.
struct SaveTarget {
  std::span<std::int32_t, kSavedValues> values;
  std::array<std::uint8_t, 56>* pairs = nullptr;
  world::FieldSave* weather = nullptr;
};
struct RestoreSource {
  std::span<const std::int32_t, kSavedValues> values;
  const std::array<std::uint8_t, 56>* pairs = nullptr;
  const world::FieldSave* weather = nullptr;
};

class Systems {
 public:
  std::vector<SystemEntry> entries;
  // How many leading entries belong to the current story stage.
  std::size_t stage_count = 0;

  static Built<Systems> from_descs(std::span<const SystemDesc> descs, BuildContext& context);
  // Appends; the entries built before an error stay.
  Built<void> build(std::span<const SystemDesc> descs, BuildContext& context);
  // The new stage's systems take the old stage's place; an error keeps the old stage.
  Built<void> replace_stage(std::span<const SystemDesc> descs, BuildContext& context);

  void update(std::span<const ScheduleStep> schedule, FrameContext& frame);
  // The emit pass: each command of the list, in order, becomes its draw item (a
  // separator, a kind the area lacks or a code its kind does not draw gives none) and is
  // drawn into the collector's target; effect items land in the collector's effects.
  // Without a target only the effects are collected. Answers how many items were made.
  std::size_t emit(std::span<const DrawCommand> commands, const FrameContext& frame, EmitCollector& out) const;
  // The walk itself: each run step whose kind the area has calls `run` (entry, message,
  // the other systems) on the first entry of that kind, each separator `separate`.
  template <class Run, class Separate>
  void walk(std::span<const ScheduleStep> schedule, Run&& run, Separate&& separate);
  void link_stage(const FrameView& view);
  void room_event(std::uint8_t filter, std::uint8_t phase, RoomEventContext& room);
  // The placed hit meshes of a pieces system's item and part, none for another kind.
  std::vector<hit::HitMesh> pieces_query(std::uint8_t kind, std::uint64_t a, std::uint64_t b) const;
  void story_event(const StoryEvent& event, StoryContext& context);

  void save(const SaveTarget& target) const;
  void restore(const RestoreSource& source);

  // The first entry of the kind (its low byte compared, as the schedule does), or none.
  const SystemEntry* find(std::uint8_t kind) const;
};

template <class Run, class Separate>
void Systems::walk(std::span<const ScheduleStep> schedule, Run&& run, Separate&& separate) {
  for (const ScheduleStep& step : schedule) {
    if (step.tag == ScheduleStep::kRun) {
      for (std::size_t i = 0; i < entries.size(); ++i) {
        if ((entries[i].kind & 0xFF) != step.kind) continue;
        run(entries[i], step.message, OtherSystems(entries, i));
        break;
      }
    } else if (step.tag == ScheduleStep::kSeparator) {
      separate();
    } else {
      walk(step.nested, run, separate);
    }
  }
}

// How an area runs its systems on a frame. Towns walk their one schedule, the others the
// full schedule on frames the world steps them and the draw-only one otherwise. Every
// area empties its draw-command list first, except a field on a draw-only frame: it walks
// into `scratch` and keeps drawing what its last running frame published.
struct AreaSchedules {
  std::span<const ScheduleStep> full;
  std::span<const ScheduleStep> draw_only;
  bool keeps_last_commands = false;
};
void run_area_frame(Systems& systems, const AreaSchedules& schedules, bool step, FrameContext& frame,
                    std::vector<DrawCommand>& scratch);

// The interface through which a load reaches an area's systems: an area that has
// ambient systems answers them.
class SystemsOwner {
 public:
  virtual Systems& ambient_systems() = 0;

 protected:
  ~SystemsOwner() = default;
};

// `Systems::restore` over the area's systems; an area without systems has none to take.
void restore_area_systems(world::Area& area, const RestoreSource& source);

}  // namespace tovel::systems
