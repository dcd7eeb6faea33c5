#pragma once
// Posed models that are not bodies: gate and portal animations, the effect layer's
// models, ambient objects and set pieces. Each posed node is drawn as the model object
// the file hangs there, with its track values, texture offsets and, where a caller
// shades, its lighting.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovel/world/chara/body.h"

namespace tovel::chara {

// What lights a flagged node of a posed model at its world matrix.
class ShadeCallback {
 public:
  virtual ~ShadeCallback() = default;
  virtual std::optional<LightingResult> shade(const ps2f::Mat4& world) = 0;
};

// A node's values: the sampled track the file assigns to the node, empty without one.
std::vector<std::uint64_t> node_track_values(const desktop::QrsFile& file, std::span<const TrackValues> tracks,
                                             std::int32_t node);

// A skinned object's palette: its skin list evaluated with the pose, the root matrix for
// ids the pose leaves out; empty for an object whose record (by `record`) is not skinned
// or that no skin list holds.
std::vector<ps2f::Mat4> object_skin_palette(const desktop::QrsFile& file, const Pose& pose, const ps2f::Mat4& root,
                                            std::int32_t object, std::int32_t record);

// The one object of a draw that carries its drawer's own part record.
struct SpecialPart {
  std::int32_t object = 0;
  std::vector<std::uint64_t> record;
};

struct PosedModelInputs {
  std::int16_t layer = 0;
  ps2f::Mat4 view;
  const desktop::QrsFile* file = nullptr;
  const Pose* pose = nullptr;
  ps2f::Mat4 root;
  std::uint32_t alpha = 0x3F800000u;
  std::span<const std::int32_t> extra;
  // Texture offsets in place of the pose's own.
  const TextureOffsets* node_table = nullptr;
  ShadeCallback* shade = nullptr;
  Tint tint;
  std::array<std::uint8_t, 2> draw_flags{};
  const SpecialPart* special = nullptr;
};

void draw_posed_model(BodyTarget& target, const PosedModelInputs& in);

}  // namespace tovel::chara
