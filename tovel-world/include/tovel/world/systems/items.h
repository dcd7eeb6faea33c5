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
#include "tovel/world/chara/posed_model.h"
#include "tovel/world/systems/mod.h"

namespace tovel::light {
struct LightSet;
}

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
  // What a drawn entry of static objects carries besides: its alpha, tint and texture
  // offsets.
  std::uint32_t alpha = 0x3F800000u;
  chara::Tint tint;
  chara::TextureOffsets offsets;
  // The area's texture scrolls of the frame; borrowed for the frame's drawing.
  const ScrollOffsets* scrolls = nullptr;
};
// Tag 1: the drawer reads the system's state for its animation.
struct PosedModelItem {
  std::int16_t layer = 0;
  std::shared_ptr<const desktop::QrsFile> file;
  const SystemState* state = nullptr;
  std::uint64_t a = 0, b = 0;
  ps2f::Mat4 matrix = ps2f::Mat4::identity();  // the root matrix
  // The pose it is drawn with, node by node; none draws nothing.
  std::optional<chara::Pose> pose;
  std::optional<chara::TextureOffsets> node_table;
  chara::Tint tint;
  std::optional<chara::SpecialPart> special;
};
// Tag 2.
struct EffectItem {
  EffectDraw effect;
};
// Tags 3 and 4 are made only by the field water surface's and the pieces' own item
// makers, which fill these fields.
// Tag 3: a posed model with skin palettes, and with its shadows when `shadow_switch` is 1.
struct WaterItem {
  std::int16_t layer = 0;
  std::uint32_t alpha = 0x3F800000u;
  std::shared_ptr<const desktop::QrsFile> file;
  std::optional<chara::Pose> pose;
  ps2f::Mat4 matrix = ps2f::Mat4::identity();
  chara::Tint tint;
  std::optional<chara::SpecialPart> special;
  std::uint8_t shadow_switch = 0;
  std::uint32_t shadow_value = 0;
  std::uint8_t shadow_level = 128;
  // A room water's upper layers are lit by their clip's lights and scroll their texture by
  // the offset; the other layers and surfaces carry neither.
  std::shared_ptr<const light::LightSet> lights;
  std::int16_t texture_offset = 0;
  // The field water's texture offsets by object.
  chara::TextureOffsets offsets;
};
struct PlacedObject {
  std::int32_t object = 0;
  ps2f::Mat4 matrix = ps2f::Mat4::identity();
};
// Tag 4: model objects, each at its own matrix, with the entry's values.
struct PiecesItem {
  std::int16_t layer = 0;
  std::shared_ptr<const desktop::QrsFile> file;
  std::vector<PlacedObject> objects;
  std::vector<std::uint64_t> values;
  chara::Tint tint;
  std::optional<chara::SpecialPart> special;
};
// Tag 5, the field smoke's.
struct SpriteItem {
  std::uint32_t value = 20;
  const SystemState* state = nullptr;
  // The system's texture handle with its set-up; none when the texture did not load.
  std::shared_ptr<desktop::Sprite> sprite;
  // The frame's cells, held by the system's state.
  std::span<const chara::SpriteCell> cells;
};

// Kind 0xFFFF: the end of a list of entries.
struct ListEnd {};

using DrawEntry = std::variant<ModelItem, PosedModelItem, EffectItem, WaterItem, PiecesItem, SpriteItem, ListEnd>;

// An entry's kind: 0 to 5, or 0xFFFF for the end of a list.
std::uint16_t entry_kind(const DrawEntry& entry);

// One entry drawn by its kind; an effect entry only appends its request, a sprite entry
// draws its cells only when it has both a texture and cells.
void draw_entry(chara::BodyTarget& target, const ps2f::Mat4& view, const DrawEntry& entry,
                std::vector<EffectDraw>& requests);
// The entries up to the first end of the list.
void draw_entries(chara::BodyTarget& target, const ps2f::Mat4& view, std::span<const DrawEntry> entries,
                  std::vector<EffectDraw>& requests);

// The item of one command: the first system of the command's kind answers by its kind's
// rule; a separator, a kind the area lacks, a code the kind does not draw or an index past
// its lists give none.
std::optional<DrawEntry> make_draw_item(const DrawCommand& command, const Systems& systems, const FrameContext& frame);

// Every command's item in order, the empty ones left out, into `items` (emptied first and
// reused from frame to frame).
void collect_draw_items(std::span<const DrawCommand> commands, const Systems& systems, const FrameContext& frame,
                        std::vector<DrawEntry>& items);

}  // namespace tovel::systems
