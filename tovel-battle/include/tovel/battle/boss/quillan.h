#pragma once
// Quillan, boss 1: a hovering body that reads a script of action words (three runs by how
// full its protect gauge is, another once drained) and beside the words plays its acts:
// flinches, the wave, the three images, the curse, the cry, the drain and the defeat.
// Its def's four systems: kind 0 the wave's clip, 21 the pass over its projectiles, 20
// the three images and 19 its own state.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/quillan/bezier.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle::quillan {

inline constexpr std::uint32_t kF1 = ps2f::kOne;

// The words of system kind 19's state.
struct QuillanWords {
  std::optional<std::int32_t> wave_skill;
  std::optional<Slot> target;
  std::optional<std::int32_t> defeat_marker;
  ps2f::Vec4 image_point{0, 0, 0, kF1};
  ps2f::Vec4 cam_offset, cam_look, cam_eye, cam_at;
  ps2f::Mat4 cam_basis = ps2f::Mat4::identity();
  ps2f::Vec4 shake{0x40A00000u, 0x40A00000u, 0x40A00000u, kF1};
  ps2f::Vec4 view_angles;
  ps2f::Vec4 orbit_centre, orbit_pivot;
  ps2f::Vec4 arena{0, 0, 0, kF1};
  ps2f::Vec4 arena_point;
  std::uint16_t report_pending = 0, report_flags = 0;
  std::int32_t reverse = 0;
  // Word 2's frames, word 7's direction, word 19's barrage kind and its end's count.
  std::int32_t word_timer = 0;
  std::uint32_t flash_marker = 0;
  // 1: withdraw after this frame's word; -1 withdrawn; 0 hittable.
  std::int32_t withdraw = 0;
  // 0 normal, 1 drained.
  std::int32_t mode = 0;
  std::int32_t field_stage = 0;
  std::uint32_t hover_z = 0;
  std::int32_t gauge_level = 0;
  std::array<std::int32_t, 3> run_end{-1, -1, -1};
  std::int32_t target_mode = 2;
  std::int32_t wave_state = 0;
  std::int32_t word = 0;
  std::int32_t busy = 1;
  std::int32_t spin_frames = 0;
  std::uint32_t spin_step = 0, spin_base = 0, spin_z = 0;
  std::uint32_t ready = 0, approach_goal = 0, choice_distance = 0, start_distance = 0;
  std::int32_t word_frames = 0;
  std::int32_t afterimage_tick = 0, afterimage_every = 3;
  std::int32_t position = 0, preset_position = 0;
  std::int32_t image_set = 0;
  std::uint32_t fade = kF1;
  std::int32_t dash_extra = 0;
  std::int32_t vanish_state = 0;
  std::int32_t hp_mark = 0, hp_step = 500;
  std::uint32_t tint_normal = 0x30808080u, tint_dark = 0x60808080u;
  std::uint32_t shot_distance = 0;
  std::int32_t skill = 0;
  std::uint32_t spin_angle = 0, spin_total = 0;
  bool override_hit = false;
  bool first_frame = false;
  bool heading_pending = true;
  bool interrupted = false;
  bool operator==(const QuillanWords&) const = default;
};
void hash_value(StateHash& h, const QuillanWords& w);
struct QuillanState final : SystemState, QuillanWords {
  std::unique_ptr<SystemState> clone() const override { return std::make_unique<QuillanState>(*this); }
  bool same(const SystemState& other) const override;
  void hash(StateHash& h) const override;
};

// An image's sixty falling particles.
struct BurstSet {
  static constexpr std::size_t kCount = 60;
  using Floats = std::array<std::uint32_t, kCount>;
  using Vecs = std::array<ps2f::Vec4, kCount>;
  // 0 idle, 1 running, 2 finished.
  std::uint8_t state = 0;
  std::uint8_t reset = 0;
  Floats h_speed{}, v_speed{}, h_distance{}, height{}, elevation{}, azimuth{}, radius{};
  Vecs jitter{}, spin{}, spare{};
  ps2f::Vec4 centre;
  struct Drawn {
    ps2f::Vec4 position;
    std::uint64_t shape = 0;
    ps2f::Vec4 spin;
    bool operator==(const Drawn&) const = default;
  };
  std::vector<Drawn> drawn;
  bool operator==(const BurstSet&) const = default;
};
void hash_value(StateHash& h, const BurstSet::Drawn& w);
void hash_value(StateHash& h, const BurstSet& w);

struct QuillanImage {
  BossPart part;
  BurstSet burst;
  Slot slot = 0;
  ps2f::Vec4 centre;
  ps2f::Vec4 spin_rate;
  ps2f::Vec4 shake_amp;
  ps2f::Vec4 target_point;
  std::int32_t index = 0;
  std::int32_t activate = 0;
  std::uint32_t distance = 0, heading = 0;
  std::uint32_t scale = kF1;
  std::int32_t delay = 0;
  std::int32_t set = 0;
  std::int32_t shake_left = 0;
  std::int16_t stagger = 0;
  bool shown = false, bursting = false, done = false;
  bool operator==(const QuillanImage&) const = default;
};
void hash_value(StateHash& h, const QuillanImage& w);
// System kind 20's state.
struct QuillanImages final : SystemState {
  std::vector<QuillanImage> images;
  std::unique_ptr<SystemState> clone() const override { return std::make_unique<QuillanImages>(*this); }
  bool same(const SystemState& other) const override;
  void hash(StateHash& h) const override;
};

// A barrage projectile's pool state: its mover and the curve it flies. The blueprint
// carries its barrage kind as the second byte and the lead marker as its first word.
struct Projectile final : PoolState {
  BezierMover mover;
  std::array<ps2f::Vec4, 4> control{};
  // Frames counted after arrival.
  std::int32_t count = 0;
  std::unique_ptr<PoolState> clone() const override { return std::make_unique<Projectile>(*this); }
  bool same(const PoolState& other) const override;
  void append_words(std::vector<std::uint32_t>& out) const override;
};

extern const BossSystemOps kOps, kImageOps, kPassOps;

// The def's set-up. The placement: position, stage point and the arena's half-extents.
struct Placement {
  ps2f::Vec4 position, stage;
  std::array<std::uint32_t, 3> arena{};
};
Boss setup(BattleCtx& ctx, const Placement& placement, const BossDef* def = nullptr);
Boss setup_from(BattleCtx& ctx, const BossSetUpArgs& args);

// The kind-19 step: phases 1, 2, 4, 5, 6 and 9.
void step(QuillanState& state, std::uint8_t phase, BossPart& part, BossSystems& others, BattleCtx& ctx);
// One frame of the current word.
void run_word(BossPart& part, QuillanState& state, std::int32_t word, BattleCtx& ctx);

// The helpers the words and acts share.
void end_attack(BossPart& part, QuillanState& state, BattleCtx& ctx);
void choose_target(BossPart& part, QuillanState& state, BattleCtx& ctx);
void face_camera(BossPart& part, QuillanState& state, BattleCtx& ctx);
std::uint32_t spin(std::uint32_t angle, std::uint32_t step, std::uint8_t byte, BattleCtx& ctx);
void dash(BossPart& part, QuillanState& state, std::uint32_t extra, BattleCtx& ctx);
void vanish(BossPart& part, QuillanState& state, BattleCtx& ctx);
std::int32_t slot_code(std::optional<Slot> slot, const BattleCtx& ctx);
// The gauge level the slot's protect gauge gives: 0, 1 or 2.
std::int32_t gauge_level(const BattleCtx& ctx);
// The indices of the first three 29s among the script's first 150 words.
std::array<std::int32_t, 3> run_ends(std::span<const std::int32_t> script);

// Word 19's three projectiles of kind k.
void spawn_projectiles(BossPart& part, QuillanState& state, std::int32_t k, BattleCtx& ctx);

// The wave, the images and the projectiles.
void wave_step(BossPart& part, QuillanState& state, Motion& wave, BattleCtx& ctx);
QuillanImage new_image(BattleCtx& ctx, std::int32_t index);
void launch_images(std::vector<QuillanImage>& images, const QuillanState& state, const ps2f::Vec4& target,
                   BattleCtx& ctx);
void step_images(std::vector<QuillanImage>& images, std::uint8_t phase, BossPart& quillan, BossSystems& others,
                 BattleCtx& ctx);
void reset_burst(BurstSet& burst, BattleCtx& ctx);
// One frame of a projectile; whether it stays.
bool step_projectile(Projectile& shot, std::uint8_t kind, std::int32_t lead, BossPart& quillan, QuillanState& state,
                     BattleCtx& ctx);

}  // namespace tovel::battle::quillan
