#pragma once
// Bodies: a named object of a model file made drawable (a character, a creature, a
// weapon), the models hung at its nodes, and its drawing with a pose into part draws with
// skin palettes, track values, lighting, a depth-fog tint, the hung models and shadows.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/world/chara/light_set.h"
#include "tovel/world/chara/pose.h"

namespace tovel::desktop {
struct ShadowEntry;
struct Sprite;
}

namespace tovel::chara {

using QrsFileRef = std::shared_ptr<const desktop::QrsFile>;

struct PropAttachment {
  QrsFileRef file;
  std::uint32_t node = 0;    // the prop node it hangs at
  std::uint32_t object = 0;  // the hung object's index in `file`'s name table
};

struct SkinGroup {
  std::int32_t object = 0;
  std::vector<std::int32_t> nodes;
  friend bool operator==(const SkinGroup&, const SkinGroup&) = default;
};

struct Prop {
  std::vector<std::int32_t> nodes;
  std::vector<PropAttachment> attachments;
  std::vector<std::uint64_t> draw_params;
  std::vector<SkinGroup> skin_groups;
  QrsFileRef file;
  std::unordered_map<std::int32_t, std::int32_t> shadows;  // object id -> shadow id
  // Whether the prop's blend flag replaces each part's own, and that flag.
  std::array<std::uint8_t, 2> draw_flags{};

  // Hangs `object_name` of `other` at the prop node named `node_name`, replacing what
  // hung there; false (and the prop unchanged) when either name is missing.
  bool attach(std::string_view node_name, QrsFileRef other, std::string_view object_name);
};

// A posed object of the world with its clips bound: the object's prop, a pose per clip
// in the order asked, and the square-root choice its hit meshes were built with.
struct Body {
  Prop prop;
  std::vector<Pose> poses;
  std::uint8_t sqrt_sel = 0;
};

// How many alias steps a node id is followed.
inline constexpr int kAliasSteps = 16;
// Weapon class 0 holds a weapon in each hand, class 3 one in the left.
inline constexpr std::string_view kRightHand = "OBJ_t0 r hand", kLeftHand = "OBJ_t0 l hand";

std::expected<Prop, std::string> prop_by_object_name(QrsFileRef file, std::string_view object_name);
std::expected<Prop, std::string> load_prop(const Archive& archive, std::string_view file, std::string_view object_name);
// The object (by its index in the file's name table) with each clip of the list; the
// error names the object or the first clip the file lacks.
std::expected<Body, std::string> object_body(QrsFileRef file, std::int32_t object, std::span<const std::string> clips,
                                             std::uint8_t sqrt_sel);
// Whether the weapon file loaded; missing objects hang nothing.
bool attach_hands(Prop& prop, const Archive& archive, std::string_view weapon_file, std::uint32_t weapon_class);

// Per object the clip's controllers drive, the id it is drawn as: a node's alias through
// the file's second map, else the object's model, else 0; the first controller of an
// object decides.
std::unordered_map<std::int32_t, std::int32_t> clip_object_map(const Prop& prop, const Pose& pose);
// The drawn parts of the named object: the models its members own that have a drawn
// record, ascending; empty for an unknown name.
std::vector<std::uint32_t> object_part_ids(const desktop::QrsFile& file, std::string_view object_name);

// What a lit part's lighting gives its draw: the colour matrix (the three lights'
// colours in rows 0 to 2, the ambient in row 3), the ambient colour again as its own
// four floats, a value, and the three light directions in the part's own frame
// (row-major, one row per light) that a vertex normal is dotted with.
struct LightingResult {
  ps2f::Mat4 colours;
  std::array<std::uint32_t, 4> colour{};
  std::uint32_t value = 0;
  std::array<std::uint32_t, 9> directions{};
  friend bool operator==(const LightingResult&, const LightingResult&) = default;
};

// The world's model-lighting operation for one lit part at its world matrix.
class PartLighting {
 public:
  virtual ~PartLighting() = default;
  virtual std::optional<LightingResult> light(const LightSet& lights, std::uint8_t lit, const ps2f::Mat4& world) = 0;
};

// Lighting that leaves every part with its vertex colours.
class UnlitParts final : public PartLighting {
 public:
  std::optional<LightingResult> light(const LightSet&, std::uint8_t, const ps2f::Mat4&) override {
    return std::nullopt;
  }
};

// A draw's tint: 0 none, 1 the character's own (its five bytes), 2 depth fog (host floats).
struct Tint {
  std::uint8_t kind = 0;
  float slope = 0, intercept = 0, far = 0, near = 0;
  std::array<std::uint8_t, 3> colour{};
  std::array<std::uint8_t, 5> own{};
  friend bool operator==(const Tint&, const Tint&) = default;
};

// The depth-fog tint of a light set's fog, in plain floats in written order.
Tint fog_tint(const LightSet& lights);

using TextureOffsets = std::unordered_map<std::uint32_t, std::uint16_t>;
// The area's texture scrolls by model object index (u in the low byte, v in the high).
using ScrollOffsets = std::unordered_map<std::int32_t, std::uint16_t>;

struct PartDraw {
  const desktop::QrsFile* file = nullptr;
  std::int32_t object = 0;
  ps2f::Mat4 matrix;
  std::uint32_t alpha = 0x3F800000u;
  TextureOffsets offsets;
  // Borrowed for the one draw call: the area's scrolls, read where `offsets` has no entry
  // for the object.
  const ScrollOffsets* scrolls = nullptr;
  std::vector<std::uint64_t> tracks;
  std::vector<std::uint64_t> values;
  // Borrowed for the one draw call; a target that keeps it copies it.
  std::span<const ps2f::Mat4> palette;
  std::optional<LightingResult> lighting;
  // The drawer's own part record, handed only with its one special object.
  std::span<const std::uint64_t> record;
};

// One cell of a world sprite: the sheet's cell drawn with its top-left at the pen (x, y),
// design units.
struct SpriteCell {
  float x = 0, y = 0;
  std::uint8_t cell = 0;
  friend bool operator==(const SpriteCell&, const SpriteCell&) = default;
};

// Where part draws, shadows and world sprites go: the frame's layers, or a recording in
// tests.
class BodyTarget {
 public:
  virtual ~BodyTarget() = default;
  virtual void draw_part(std::int16_t layer, const ps2f::Mat4& view, const PartDraw& part, const Tint& tint,
                         std::span<const std::uint64_t> draw_params, std::array<std::uint8_t, 2> draw_flags) = 0;
  virtual void draw_shadow(const desktop::ShadowEntry& shadow, const ps2f::Mat4& matrix,
                           const std::optional<ps2f::Vec4>& params) = 0;
  // The cells in order with the sprite's set-up, flushed once; the sprite is handed back
  // set up as it came.
  virtual void draw_sprites(desktop::Sprite& sprite, std::span<const SpriteCell> cells) = 0;
  std::uint8_t shadow_level = 128;
  // The draw's 32-bit shadow value, kept here but drawn by nothing: the shadow set has no
  // place for it, so a shadow darkens by its level alone. (The demonstration's models carry
  // no shadow chunks, so no run there shows a shadow at all.)
  std::uint32_t shadow_value = 0;
  // Whether shadows are cast, and which of the shadow styles they take.
  std::uint8_t shadow_switch = 1;
  std::uint8_t shadow_style = 0;
};

struct BodyInputs {
  const Prop* prop = nullptr;
  std::int16_t layer = 10;
  ps2f::Mat4 view;
  const Pose* pose = nullptr;
  ps2f::Mat4 root;
  std::uint32_t alpha = 0x3F800000u;
  std::uint32_t attachment_alpha = 0x3F800000u;
  const LightSet* lights = nullptr;
  std::uint8_t lit = 0;
  std::span<const std::uint64_t> values;
};

// (holds one, attachment index) per posed node: a model hangs at the last posed node of
// its hand object, and nowhere when that object is not part of the body.
std::vector<std::pair<bool, std::size_t>> attachment_slots(std::span<const PosedNode> nodes, const Prop& prop);

void draw_body(BodyTarget& target, PartLighting& lighting, const BodyInputs& in, Tint& tint);

// One shadow of `file` for the posed object: nothing without a binding or its data.
void draw_node_shadow(BodyTarget& target, const desktop::QrsFile& file, const PosedNode& node, std::uint32_t alpha);
// The shadows of a node list, each at the product of `alpha` and its node's alpha;
// `pose` leaves out its hidden nodes.
void draw_node_shadows(BodyTarget& target, const desktop::QrsFile& file, std::span<const PosedNode> nodes,
                       std::uint32_t alpha, const Pose* pose = nullptr);

// The body at layer 10 with the shadow level of `strength` and the value 3 x `value`
// set on the target around it.
void draw_body_with_shadow(BodyTarget& target, PartLighting& lighting, std::uint32_t strength, std::uint32_t value,
                           BodyInputs in, Tint& tint);

}  // namespace tovel::chara
