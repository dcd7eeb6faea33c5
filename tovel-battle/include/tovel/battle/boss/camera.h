#pragma once
// A boss fight's one camera: the fight's context block with the battle camera and its
// three presets, shared by every body of the fight through a checked cell, and each
// body's own view of it (view mode, a saved view, shake offsets, fade ranges).
#include <array>
#include <cstdint>

#include "tovel/battle/camera.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {

struct BattleCtx;
struct BossPart;
struct BossSettings;

// The view values world combat hands boss code with each frame's call: the screen sway's
// colour, scale and off word as the frame's sway left them.
struct BattleView {
  std::uint32_t sway_colour = 0, sway_scale = 0, sway_off = 0;
  bool operator==(const BattleView&) const = default;
};

// The fight's camera block. The camera's selector picks the active preset.
struct BossContext {
  // The fight's own leading words, handed whole to the camera follow routine.
  std::array<std::uint32_t, 4> leading{};
  Camera camera;
  // Set: bodies begun in this fight have a camera of their own (camera state 1).
  std::uint8_t camera_flag = 0;
  std::array<std::uint8_t, 16> follow_value{};
  // Stages 2 and 3 mark every view begun while they hold.
  std::int32_t stage = 0;
};

// The preset a command snapshot is taken from: 0 and 1 the first, 2 the second, 3 and
// above the third.
const CameraState& snapshot_preset(const Camera& camera);
// The preset the view step reads: as the snapshot's, but any selector above 3 reads the
// second.
const CameraState& view_preset(const Camera& camera);

struct BossViewPoints {
  ps2f::Vec4 point, look_at;
  ps2f::Vec4 third{0, 0, 0, ps2f::kOne};
  bool operator==(const BossViewPoints&) const = default;
};

struct FadeRange {
  std::uint32_t far = 0, near = 0, scale = ps2f::kOne;
  bool operator==(const FadeRange&) const = default;
};

// Camera state 2: the body has no camera and every view operation does nothing.
inline constexpr std::uint8_t kNoCamera = 2;

struct BossView {
  // The shake (the drift of the second group of bosses): x, y, z and a scale.
  std::uint32_t shake_x = 0, shake_y = 0, shake_z = 0, shake_scale = ps2f::kOne;
  BossViewPoints view;
  std::uint32_t word = 0;
  std::array<FadeRange, 2> ranges{};
  BossViewPoints saved_view;
  std::int32_t mode = 0;
  std::uint32_t mode_distance = 0x447A0000u;  // 1000.0
  std::uint64_t word_a = 0, word_b = 0;
  std::uint32_t weight = ps2f::kOne;
  std::uint8_t stage_flag = 0;
  std::int32_t mode_value = 0;
  std::uint64_t word_c = 0;
  std::uint16_t half_a = 0x0500, half_b = 0x0500;
  // Bits 0 and 4.
  std::uint8_t flags = 0;
  // 1 while a saved view is held.
  std::uint8_t saved = 0;
  std::uint8_t byte_a = 1;
  std::uint8_t shake_active = 0;
  std::uint8_t byte_b = 1, byte_c = 0, byte_d = 0;
  // 2 no camera; otherwise 1 when the fight's camera flag was set at its start, else 0.
  std::uint8_t camera_state = kNoCamera;
  bool operator==(const BossView&) const = default;

  // Three draws make the shake whatever the camera; only a body with a camera keeps it.
  void shake(BattleCtx& ctx, std::uint32_t ax, std::uint32_t ay, std::uint32_t az);
};

}  // namespace tovel::battle
