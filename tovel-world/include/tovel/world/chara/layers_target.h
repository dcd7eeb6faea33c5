#pragma once
// Body and posed-model draws into the frame's layers: each part becomes a model instance
// of the layers, seen through the layers' own view; shadows go to the layers' shadow set
// at the target's level; world sprites are cells of the design screen.
#include "tovel/desktop/layers.h"
#include "tovel/world/chara/body.h"

namespace tovel::chara {

class LayersTarget final : public BodyTarget {
 public:
  explicit LayersTarget(desktop::Layers& layers) : layers_(layers) {}

  void draw_part(std::int16_t layer, const ps2f::Mat4& view, const PartDraw& part, const Tint& tint,
                 std::span<const std::uint64_t> draw_params, std::array<std::uint8_t, 2> draw_flags) override;
  void draw_shadow(const desktop::ShadowEntry& shadow, const ps2f::Mat4& matrix,
                   const std::optional<ps2f::Vec4>& params) override;
  void draw_sprites(desktop::Sprite& sprite, std::span<const SpriteCell> cells) override;

 private:
  desktop::Layers& layers_;
};

}  // namespace tovel::chara
