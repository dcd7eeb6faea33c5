#pragma once
// The draw items the ambient systems' draw commands turn into after the frame's walk: a
// model of some objects of a QRS file, a posed model drawn through its system's state, a
// named effect at a point, a water or pieces model, or a sprite. The area turns the
// commands into items in order and hands them to the world's item drawer.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/world/systems/mod.h"

namespace tovel::systems {

// A model item's light: all 0 when unlit.
struct ModelLight {
  std::uint8_t flag = 0;
  std::array<std::uint32_t, 4> values{};
  std::uint64_t word = 0;
  friend bool operator==(const ModelLight&, const ModelLight&) = default;
};
// The animation and time a model is posed at.
struct ItemPose {
  const anim::Anim* animation = nullptr;
  std::uint32_t time = 0;
};

// Tag 0.
struct ModelItem {
  std::int16_t layer = 0;
  std::uint32_t scale = 0x3F800000u;  // 1.0
  std::shared_ptr<const desktop::QrsFile> file;
  ModelLight light;
  std::int64_t none = -1;
  // One object index, or a list the system's state holds.
  std::variant<std::uint32_t, std::span<const std::uint32_t>> objects;
  ps2f::Mat4 matrix = ps2f::Mat4::identity();
  std::optional<ItemPose> pose;
  // The sky's view values; 0 for every other model.
  std::array<std::uint32_t, 4> view{};
};
// Tag 1: the drawer reads the system's state for its animation.
struct PosedModelItem {
  std::int16_t layer = 0;
  std::shared_ptr<const desktop::QrsFile> file;
  const SystemState* state = nullptr;
  std::uint64_t a = 0, b = 0;
  ps2f::Mat4 matrix = ps2f::Mat4::identity();
};
// Tag 2.
struct EffectItem {
  EffectDraw effect;
};
// Tags 3 and 4 are made only by the field water surface's and the pieces' own item
// makers, which carry their fields.
struct WaterItem {};
struct PiecesItem {};
// Tag 5, the field smoke's.
struct SpriteItem {
  std::uint32_t value = 20;
  const SystemState* state = nullptr;
};

using DrawEntry = std::variant<ModelItem, PosedModelItem, EffectItem, WaterItem, PiecesItem, SpriteItem>;

// The item of one command: the first system of the command's kind answers by its kind's
// rule; a separator, a kind the area lacks, a code the kind does not draw or an index past
// its lists give none.
std::optional<DrawEntry> make_draw_item(const DrawCommand& command, const Systems& systems, const FrameContext& frame);

// Every command's item in order, the empty ones left out, into `items` (emptied first and
// reused from frame to frame).
void collect_draw_items(std::span<const DrawCommand> commands, const Systems& systems, const FrameContext& frame,
                        std::vector<DrawEntry>& items);

}  // namespace tovel::systems
