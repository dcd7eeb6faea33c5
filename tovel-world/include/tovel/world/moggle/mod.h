#pragma once
// The rideable creature of a town's cast: its record, how it is built from its save
// record at its markers, how its clips are named and started, and the commands its owner
// passes on. It leaves requests, footsteps and a draw list for the owner after each step.
// Floats are console float bit patterns.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/world/chara/hits.h"
#include "tovel/world/chara/npc.h"
#include "tovel/world/chara/pose.h"

namespace tovel {
class Rand;
class SaveData;
struct World;
struct qrNpcTable;
}  // namespace tovel
namespace tovel::chara {
struct Prop;
struct LightSet;
class BodyTarget;
class PartLighting;
}  // namespace tovel::chara

namespace tovel::moggle {

struct MoggleContext;

// The five 24-byte records of the save block and the counts of each form reached.
inline constexpr std::size_t kSavedBase = 8596, kSavedSize = 24, kSavedSlots = 5;
inline constexpr std::size_t kFormCounts = 29812;
inline constexpr std::uint16_t kFormCountLimit = 10000;
inline constexpr std::int32_t kForms = 9;
// Character ids up to this one are race creatures shown in a form (145 + form).
inline constexpr std::int32_t kFormIdBase = 145, kLastRaceId = 153;

// The mood a creature in form `form` (0 to 8) shows when talked to, by the low two bits
// of a draw; 7 for any other form. A race creature's next action after a talk is the
// same pick.
std::uint8_t form_talk_mood(std::int32_t form, std::uint32_t pick);

// The save record of one slot, as the save block keeps it.
struct SavedMoggle {
  // 0 small, 1 small and grown, 2 adult, 3 adult and grown, 4 changed into a form.
  std::uint16_t stage = 0;
  std::uint16_t growth = 0;
  std::array<std::uint16_t, 5> stats{};
  // 1 once the creature reached outcome 0, 1 or 2 of a change of form.
  std::array<std::uint16_t, 3> form_flags{};
  std::uint32_t mood = 0;
  friend bool operator==(const SavedMoggle&, const SavedMoggle&) = default;
};

// The record's byte offset; slots outside 0..4 are clamped into it.
std::size_t saved_offset(std::int32_t slot);
SavedMoggle read_saved(const SaveData& save, std::int32_t slot);
void write_saved(SaveData& save, std::int32_t slot, const SavedMoggle& record);

// A character-table row of the creature.
struct MoggleRow {
  std::string file, clip, texture;
  std::int16_t id = 0;
  std::array<std::int32_t, 2> sounds{};
  friend bool operator==(const MoggleRow&, const MoggleRow&) = default;
};

// The volume's Moggle table: row n for form n (0 to 8), rows 10 to 12 for the growth to
// stages 1 to 3; per camera index the camera eye and look point and where the mounted
// creature stands and faces.
struct MoggleTable {
  std::vector<MoggleRow> rows;
  std::array<ps2f::Vec4, 4> eyes{}, looks{}, ride_positions{}, ride_looks{};
};
using MoggleTableRef = std::shared_ptr<const MoggleTable>;

// The people table's rows the table takes: forms 0 to 8, then an own creature's stages 0
// to 3 (the placement's character id less the first).
inline constexpr std::int32_t kFirstTableRow = kFormIdBase, kLastTableRow = 157;

// The volume's Moggle table from its people table and its world group: rows 145 to 157
// as far as the people table goes, the camera's eye and look by camera index, and where
// the mounted creature and the player stand.
MoggleTable make_table(const World& world, std::span<const qrNpcTable> rows);

// Where the Moggle tables come from; the default source reads the table store.
class MoggleTables {
 public:
  virtual ~MoggleTables() = default;
  virtual std::expected<MoggleTableRef, std::string> table(std::uint8_t volume);
};

// The area's named marker points the creature walks between.
class MoggleMarkers {
 public:
  virtual ~MoggleMarkers() = default;
  virtual std::optional<ps2f::Vec4> marker(std::string_view name) const = 0;
};

// What the creature asks of its owner; the words after the tag in the order the tag
// gives them (floats as bits), then up to two points.
struct MoggleRequest {
  std::int32_t tag = 0;
  std::array<std::int32_t, 3> words{};
  ps2f::Vec4 point, direction;
  friend bool operator==(const MoggleRequest&, const MoggleRequest&) = default;
};

struct MoggleFootstep {
  ps2f::Vec4 position;
  std::uint64_t payload = 0;
  std::array<std::int16_t, 2> ground{};
  friend bool operator==(const MoggleFootstep&, const MoggleFootstep&) = default;
};

// One part to draw: 0 the small body, 1 the adult model, 2 the form model; the value is
// the alpha, or the scale when the matrix is scaled.
struct MoggleDraw {
  std::uint32_t value = 0;
  std::uint8_t part = 0;
  std::uint8_t scaled = 0;
  friend bool operator==(const MoggleDraw&, const MoggleDraw&) = default;
};

// Which clips the creature plays: by stage (variant 0) or by form (variant 1).
struct AnimKey {
  std::uint16_t variant = 0;
  std::uint16_t stage = 0;
  std::uint64_t form = 0;
  friend bool operator==(const AnimKey&, const AnimKey&) = default;
};

using PropRef = std::shared_ptr<const chara::Prop>;

// What the owner hands the creature's draw: the view, the lights, the lit byte and the
// small body's shadow strength and value.
struct MoggleView {
  ps2f::Mat4 view;
  const chara::LightSet* lights = nullptr;
  std::uint8_t lit = 0;
  std::uint32_t shadow_strength = 0x3F800000u, shadow_value = 0;
};

struct MoggleInputs {
  ArchiveRef files;
  MoggleTableRef table;
  PropRef adult;
  const MoggleMarkers* markers = nullptr;
  chara::HitSet* hits = nullptr;
  const SaveData* save = nullptr;
  std::int32_t slot = 0;
  // The placement's character row; its id tells a race creature from an own one.
  MoggleRow row;
  // The small-stage body.
  PropRef body;
  ps2f::Vec4 position, rotation;
  // The owner's value; the collision id is 640 above it.
  std::int32_t value = 0;
};

struct Moggle {
  // body
  MoggleRow row;
  PropRef small;
  chara::Pose main;
  // placement
  ps2f::Vec4 position, relative, rotation;
  std::uint32_t heading = 0;
  std::uint32_t ground_bits = 0;
  std::uint32_t view_factor = 0x3F800000u;
  // What the view fade keeps of the creature; its distance factor is the view factor.
  chara::WalkerFade display;
  // collision
  chara::HitEntry body;
  // behaviour
  std::int32_t npc_id = 0;
  std::int32_t state = 0, sub_step = 0, frames = 0;
  std::uint8_t blocked = 0;
  std::int16_t blocked_frames = 0;
  std::uint16_t last_command = 0;
  std::int32_t previous_state = 0;
  std::uint32_t target_heading = 0, turn_target = 0;
  // route
  std::vector<ps2f::Vec4> waypoints;
  std::uint64_t waypoint = 0;
  ps2f::Vec4 target, stuck_at;
  std::int16_t stuck = 0;
  ps2f::Vec4 start_position, start_rotation;
  // output
  std::vector<MoggleRequest> requests;
  std::vector<MoggleFootstep> footsteps;
  std::array<std::vector<std::uint64_t>, 3> events;
  std::vector<MoggleDraw> draws;
  // other poses
  PropRef adult;
  std::optional<chara::Pose> adult_pose;
  PropRef form_model;
  std::optional<chara::Pose> form_pose;
  // tables
  AnimKey key;
  std::int32_t anim_slot = 0;
  MoggleTableRef table;
  ArchiveRef files;
  // growth
  std::uint16_t stage = 0;
  std::int16_t growth = 0;
  std::array<std::int16_t, 5> stats{};
  std::array<std::int16_t, 3> form_flags{};
  std::array<std::int16_t, 5> differences{};
  std::uint16_t outcome = 0xFFFF;
  std::uint16_t anim_stage = 0;
  std::uint16_t phase = 0;
  // form
  std::int32_t chara_id = 0, form = 0, slot = 0, camera_index = 0;
  // scale and view
  ps2f::Vec4 model_scale;
  std::uint32_t body_scale = 0x3F800000u;
  std::array<std::uint32_t, 3> alphas{0x3F800000u, 0x3F800000u, 0x3F800000u};
  ps2f::Vec4 eye, look;
  // activity
  std::int32_t activity = 0, activity_step = 0, activity_frames = 0, bubble_frames = 0;
  std::int16_t food = 0;
  std::uint16_t amount = 0;
  // flags
  std::int32_t ridden = 0;
  std::uint8_t main_found = 0, ground_follow = 0;
  // 1 race creature, 0 own creature, 2 after a change of form.
  std::uint8_t kind = 0;
  // The save record's mood word, which talk shows again once the creature has grown.
  std::uint32_t stored_mood = 0;
  // The eating phase, the mood and whether the growth sequence runs are also the race
  // bytes the town's race commands write from outside: a change of form waits for the
  // eating phase an event sets.
  std::uint8_t eating = 0, mood = 0, growing = 0, seen_before = 0, show_mood = 0, bubbles = 0;
  std::uint16_t dismounted = 0;
  // The splash's size, which the footstep dust sets.
  std::uint32_t splash_size = 0;
  // Set once a change of form has run.
  std::uint8_t changed = 0;

  // The record at its markers (an own creature) or a race creature; none when the small
  // body lacks the clip the main pose starts on.
  static std::optional<Moggle> make(const MoggleInputs& in);

  // The clip name of a slot (0 to 11) under a key; none for an empty slot.
  static std::optional<std::string> anim_name(const AnimKey& key, std::int32_t slot);
  // Starts the slot's clip for a stage (4: the form's clip).
  void play(std::int32_t slot, std::uint16_t stage);

  // A talk, ride or feed code from the owner.
  void command(std::int32_t code, std::int32_t value, std::uint16_t amount, battle::Camera& camera);
  // The same for a creature shown in its form: no feeding, no acceptance request.
  void command_form(std::int32_t code, battle::Camera& camera, Rand& rand);
  void toggle_ride(battle::Camera& camera);

  // One frame of the creature's behaviour (moggle/behaviour.h).
  void update(MoggleContext& ctx);

  // Each draw-list entry at the creature's place: part 0 the small body with its shadow
  // when its clip was found, parts 1 and 2 the adult and form models when posed.
  void draw(chara::BodyTarget& target, chara::PartLighting& lighting, const MoggleView& view) const;

  // The save record the creature's growth fields make.
  SavedMoggle saved() const;

  // Effect requests: dust at a footstep, the head effect, a splash and eating crumbs.
  void footstep_dust(const ps2f::Vec4& at, const ps2f::Vec4& direction);
  void effect_at(const ps2f::Vec4& at, const ps2f::Vec4& direction);
  void splash(const ps2f::Vec4& at, const ps2f::Vec4& direction);
  void crumbs(std::uint32_t scale, const ps2f::Vec4& at, const ps2f::Vec4& direction);

  // Moved and destroyed in moggle/mod.cpp, where the code for its bodies, clips and lists
  // is generated once; its start and its copies stay here, so a creature made with {}
  // still starts at zero and only a unit that copies one pays for the copy.
  Moggle() = default;
  Moggle(const Moggle&) = default;
  Moggle(Moggle&&) noexcept;
  Moggle& operator=(const Moggle&) = default;
  Moggle& operator=(Moggle&&) noexcept;
  ~Moggle();

 private:
  void set_state(std::int32_t s);
  void request(std::int32_t tag);
};

// The marker names of an own creature's slot.
std::array<std::string_view, 3> slot_markers(std::int32_t slot);

// The body shown in towns ("CMP_trall" of "cdogbodb"); none when missing.
std::optional<chara::Prop> town_moggle_body(const Archive& files);

}  // namespace tovel::moggle
