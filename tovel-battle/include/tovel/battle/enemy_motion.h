#pragma once
// A foe's state beside its slot: what the race code writes when it builds the foe, what
// the entry chains keep for its presence, what the enemy AI decides and what the foe's
// motion reads and writes each frame. It is one record: the AI and the motion share the
// fields below, and the spawn values are the defaults (see `at_spawn` for the rest).
//
// The motion code names some fields differently from the AI; the record keeps the AI's
// names and these are the same fields:
//   ai_state     -> state             state_frames -> timer
//   aim          -> aim_heading       facing       -> heading
//   mood         -> approach          home_dir     -> home_heading
//   hp_ratio     -> health            alt_mode     -> think_select
//   ai_mode      -> action_kind_copy  clip_done    -> action_done
// `cooldown`, `gap`, `has_target`, `row` and `action` carry one name on both sides.
// Floats are console bit patterns (ps2f), like everywhere in the battle code.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tovel/battle/entry_placement.h"
#include "tovel/battle/party_ai.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {

// The race-10 foes' extra block and whether it was tuned.
struct RaceBlock {
  std::array<std::uint32_t, 4> words{};
  std::uint8_t tuned = 0;
  bool operator==(const RaceBlock&) const = default;
};

// A skill a foe may use: one of its own row's inline skills (tag 0, `list` 0, 1, 4 or 5),
// a skill row of the tables (tag 1, `index`) or none (tag 2).
struct SkillRef {
  static constexpr std::uint8_t kOwn = 0, kTable = 1, kNone = 2;
  std::uint8_t tag = kNone;
  std::uint8_t list = 0;
  std::int32_t index = -1;
  bool operator==(const SkillRef&) const = default;
};

// One of a foe's six action candidates; kind 255 marks an empty one.
struct ActionCandidate {
  std::optional<std::uint64_t> target;
  SkillRef skill;
  std::uint32_t weight = 0;
  std::int16_t skill_id = -1;
  std::uint8_t enabled = 0, priority = 0, in_reach = 0, affordable = 0;
  std::uint8_t kind = 255;
  bool operator==(const ActionCandidate&) const = default;
};

// What the foe spawn code hands a new foe: where it stands, its pose (the third lane is the
// rest heading), flags, its row, the tag word and the last word.
struct FoeSpawn {
  ps2f::Vec4 position;
  ps2f::Vec4 pose;
  std::uint32_t flags = 0;
  std::int32_t row = 0;
  std::uint16_t tag = 0;
  std::uint32_t last = 0;
  bool operator==(const FoeSpawn&) const = default;
};

// A weapon trail: the `*WpInfo` block's name in the combat group, its tint and count.
struct FoeTrail {
  std::string block;
  ps2f::Vec4 tint;
  std::int32_t count = 0;
  bool operator==(const FoeTrail&) const = default;
};

// The collision probe handed to the world each move; `push` is the world's answer.
struct FoeProbe {
  std::uint32_t radius = 0, half_height = 0;
  ps2f::Vec4 target, push;
  bool operator==(const FoeProbe&) const = default;
};

// The weaving race's movement record.
struct FoeWeave {
  std::int16_t kind = 0, variant = 0;
  std::uint16_t first_percent = 0, second_percent = 0;
  std::uint32_t heading_target = 0, heading_rate = 0, speed_target = 0, speed_rate = 0;
  std::int32_t divisor = 0;
  std::uint16_t kind_word = 0;
  std::uint8_t latch = 0;
  bool operator==(const FoeWeave&) const = default;
};

struct EnemyState {
  // The list's mark of a slot without a foe.
  static constexpr std::uint8_t kEmpty = 2;
  std::uint8_t tag = kEmpty;

  // --- The AI's record, in its order. ---
  std::optional<std::uint64_t> target;
  std::optional<std::uint64_t> action_target;
  std::array<ActionCandidate, 6> candidates{};
  ps2f::Vec4 anchor;
  std::array<std::uint16_t, 4> tier_values{};
  std::int32_t leash_count = 0;
  std::uint16_t tier = 0, tier_rank = 0;
  std::uint8_t vanish_phase = 0;
  std::uint8_t think_select = 0;
  std::uint8_t was_acting = 0;
  SkillRef action;
  ps2f::Vec4 rest_pose;
  FoeSpawn spawn;
  ps2f::Vec4 home;
  ps2f::Vec4 home_pose;
  // `heading` is kept with the orientation below (the race code writes it too).
  // Words the spawn fills and only the spawn code gives meaning to.
  ps2f::Vec4 spawn_group{0xBF800000u, 0xBF800000u, 0, ps2f::kOne};
  std::uint32_t spawn_word = 0;
  ps2f::Vec4 spawn_unit{0, 0, 0, ps2f::kOne};
  std::int32_t row = 0;
  std::int32_t group = 0, group_member = 0;
  std::uint32_t aim_heading = 0;
  std::uint32_t gap = 0;
  std::uint32_t approach = 0;
  std::uint32_t home_heading = 0;
  std::uint32_t home_gap = 0;
  std::int32_t lull_count = 0;
  std::uint32_t pre_alarm = ps2f::kOne;
  std::uint32_t alarm = 0;
  std::uint32_t health = ps2f::kOne;
  std::int32_t action_value = 0;
  // `candidate_count` is kept with the race code's fields below.
  std::uint32_t spawn_mark = 128;
  std::uint16_t presence = 1, presence_frames = 30;
  std::uint16_t spawn_kind = 0, spawn_draw = 0;
  std::int16_t spawn_value = 0;
  std::uint16_t spawn_tag = 0;
  std::uint16_t state = 0;
  std::uint16_t timer = 0;
  std::uint16_t action_kind = 0;
  std::int16_t cooldown = 0;
  std::uint16_t flinch_count = 0;
  std::int16_t action_kind_copy = 0;
  std::uint8_t spawn_byte = 1;
  std::uint8_t spare_byte = 0;
  std::uint8_t left_scene = 0;
  std::uint8_t marked_row = 0;
  std::uint8_t has_target = 0;
  std::uint8_t action_done = 0;
  std::uint8_t confused = 0;
  std::uint8_t extra_part = 0;

  // --- What only the motion reads and writes (zero at spawn, like the unlisted bytes). ---
  std::int32_t roam_count = 0;
  std::optional<std::int32_t> size_ref;
  std::uint32_t top_speed = 0;
  std::uint32_t speed_scale = 0;
  std::uint32_t speed = 0;
  std::uint32_t course = 0;
  std::uint16_t ai_phase = 0;
  std::int16_t attack_frames = 0;
  std::int16_t recover = 0;
  std::int16_t spawn_timer = 0;
  std::uint16_t side_bit = 0;
  std::uint8_t coin_a = 0, coin_b = 0;
  std::uint16_t clip_no = 0;
  std::uint16_t clip_shown = 0;
  std::uint16_t clip_frame = 0;
  std::uint16_t clip_ended = 0;
  std::uint8_t clip_speed_mode = 0;
  std::uint8_t dual_clip = 0;
  std::uint32_t clip_set = 0;
  std::int32_t cue_set = 0;
  std::uint32_t element_fx = 0;
  std::optional<FoeTrail> trail;
  ps2f::Vec4 body_angles;
  std::array<ps2f::Vec4, 3> spawn_data{};
  ps2f::Mat4 body_matrix;
  FoeProbe probe;
  std::int32_t blocked_frames = 0;
  std::uint32_t lift = 0, hover = 0;
  std::uint32_t bob_phase = 0;
  std::uint8_t fx_on = 0;
  std::uint8_t breath_on = 0;
  std::int16_t fx_value = 0;
  std::uint32_t fx_scale = 0;
  std::uint32_t breath_arg = 0;
  FoeWeave weave;
  std::uint8_t stand_down = 0;
  std::uint8_t gone = 0;

  // --- The race code's and the entry code's fields. ---
  // Read by the active-foe filter.
  std::uint8_t active = 0;
  // Written by the race code.
  std::int32_t kind = -1;
  std::int32_t form = 0;
  std::uint8_t race_flag = 0;
  std::int32_t race_value = 0;
  RaceBlock race10;
  std::string weapon_table, dust_table;
  std::int32_t weapon_count = 0, dust_count = 0;
  std::uint8_t breath = 0;
  std::array<std::int32_t, 4> random_slots{};
  std::array<std::uint32_t, 4> weights{};
  std::int32_t candidate_count = 0;
  std::uint32_t address = 0;
  std::int32_t race_class = 0, form_class = 0;
  // Two values the race builder resets: a word to 0 and a pair to (6, -1).
  std::uint32_t reset_word = 0;
  std::array<std::int16_t, 2> reset_pair{};
  std::int16_t value = 0;
  std::array<std::int16_t, 4> tuning{};
  // Orientation: tilt pair, heading (radians), scale.
  std::array<std::uint32_t, 2> tilt{};
  std::uint32_t heading = 0;
  std::uint32_t scale = ps2f::kOne;
  // The entry code's presence fields.
  EntryPlacement placement;
  std::int32_t id = 0;
  HitVolume volume;
  std::uint8_t in_key = 0, in_key_copy = 0;
  std::uint32_t distance = 0, bearing = 0;
  std::uint8_t near = 0, far = 0, parked = 0;
  std::uint16_t fade_mode = 0, fade_frames = 0;
  std::array<std::uint32_t, 2> alpha{};
  std::int16_t target_heading = 0, turn_step = 0;
  std::int32_t summon = 0;
  // What the constructor was handed: the presence bits of the row's names 1 to 5, whether
  // name 0 is there, the ground's dust letter and the two values of the context.
  std::uint8_t name_bits = 0;
  std::uint8_t first_name = 0;
  char dust_letter = 'u';
  std::array<std::uint32_t, 2> state_values{};
  // 1.0 each once the foe's second body is set.
  std::array<std::uint32_t, 2> second_body{};
  // The foe kind + 1 when the row has names, else 0.
  std::int32_t names_marker = 0;
  // The byte the party's idle test reads and the word the talk's toggle clears.
  std::uint8_t busy = 0;
  std::uint32_t toggle = 0;

  bool present() const { return tag != kEmpty; }
  // A present state as the spawn leaves it before the row's own values: the spawn record
  // copied, home and poses from it, both headings the rest heading, the row and tag word.
  static EnemyState at_spawn(const FoeSpawn& spawn);

  // Made, copied, moved and compared in state.cpp only: the record is large enough that
  // every unit generating its own copies costs the build more than the calls cost a frame.
  EnemyState() noexcept;
  EnemyState(const EnemyState&);
  EnemyState(EnemyState&&) noexcept;
  EnemyState& operator=(const EnemyState&);
  EnemyState& operator=(EnemyState&&) noexcept;
  ~EnemyState();
  bool operator==(const EnemyState&) const;
};

}  // namespace tovel::battle
