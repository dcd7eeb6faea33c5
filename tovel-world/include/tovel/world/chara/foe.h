#pragma once
// Foes' bodies: the prop a foe is drawn with and the names its model variants go by.
#include <expected>
#include <string>
#include <string_view>

#include "tovel/world/chara/body.h"
#include "tovel/world/chara/posed_model.h"

namespace tovel::chara {

// The foe's prop: no draw parameters, and its own blend flag 1 in place of each part's.
std::expected<Prop, std::string> foe_prop(QrsFileRef file, std::string_view object_name);

// The bytes up to the first '.', A to Z lowered.
std::string lower_name_before_dot(std::string_view name);
// The name with its fourth byte "X" (when it has more than three), lowered up to a dot.
std::string x_variant_name(std::string_view name);

// A material of a foe's body drawn with another palette.
struct PaletteBinding {
  std::string material, palette;
  std::uint32_t material_index = 0, palette_index = 0;
  friend bool operator==(const PaletteBinding&, const PaletteBinding&) = default;
};
struct FoeBody {
  Prop prop;
  std::vector<PaletteBinding> palettes;
};
// Both names must be in the body's file and the material one of its materials; the
// error is the missing palette's name, else the material's.
std::expected<void, std::string> bind_body_palette(FoeBody& body, std::string_view material, std::string_view palette);

struct NodeMatrix {
  std::int32_t node = 0;
  ps2f::Mat4 matrix;
  friend bool operator==(const NodeMatrix&, const NodeMatrix&) = default;
};
// The world matrix of each of the clip's controller objects and of the prop's nodes, in
// that order, each id once.
std::vector<NodeMatrix> posed_node_list(const Prop& prop, const Pose& pose, const ps2f::Mat4& root);

struct PosedNodesInputs {
  std::int16_t layer = 0;
  ps2f::Mat4 view;
  ps2f::Mat4 root;
  std::uint32_t alpha = 0x3F800000u;
  Tint tint;
  ShadeCallback* shade = nullptr;
  bool shadows = false;
};
// Each drawable node of the posed list, then, when asked, their shadows.
void draw_posed_nodes(BodyTarget& target, const Prop& prop, const Pose& pose, const PosedNodesInputs& in);

// Lights a flagged node with a light set through the world's lighting.
class LightSetShade final : public ShadeCallback {
 public:
  LightSetShade(PartLighting& lighting, const LightSet& lights, std::uint8_t lit)
      : lighting_(lighting), lights_(lights), lit_(lit) {}
  std::optional<LightingResult> shade(const ps2f::Mat4& world) override { return lighting_.light(lights_, lit_, world); }

 private:
  PartLighting& lighting_;
  const LightSet& lights_;
  std::uint8_t lit_;
};

// A foe at its root: light mode 2 draws unshaded with the caller's tint byte (bits 8 to
// 15 of the word, when bit 0 is set); any other mode shades with the light set and falls
// back on its depth fog.
void draw_foe_pose(BodyTarget& target, PartLighting& lighting, const Prop& prop, const Pose& pose,
                   const LightSet& lights, std::uint8_t light_mode, std::uint32_t tint_word, PosedNodesInputs in);

}  // namespace tovel::chara
