/*
 * Stands in for the drawing and lighting interfaces of a posed body and copies what each call
 * hands over, for a test to read afterwards. Spans are copied into vectors, because the caller's
 * arrays need not outlive the call. Parts, shadows and sprites go to separate lists, so the order
 * between one kind and another is not kept. Nothing here empties a list, so entries add up over
 * several frames.
 */
#pragma once
// A draw target and a lighting that record what body and posed-model drawing hands them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/body.h"

namespace tovel::test {

struct DrawnPart {
  std::string file;
  std::int32_t object = 0;
  ps2f::Mat4 matrix;
  std::uint32_t alpha = 0;
  std::size_t palette = 0;
  bool lit = false;
  std::uint8_t tint = 0;
  std::uint8_t shadow_level = 0;
  std::size_t values = 0;
  std::int16_t layer = 0;
  std::vector<std::uint64_t> tracks;
  std::vector<std::uint64_t> record;
  std::size_t offsets = 0;
  std::vector<ps2f::Mat4> palette_matrices;
  chara::Tint tints;
};

struct CastShadow {
  ps2f::Mat4 matrix;
  std::uint8_t level = 0, style = 0;
  std::uint32_t value = 0;
};

struct DrawnSprites {
  // Only the address is kept, so the sprite must still exist if a test reads through it.
  const desktop::Sprite* sprite = nullptr;
  std::vector<chara::SpriteCell> cells;
};

class RecordingTarget final : public chara::BodyTarget {
 public:
  std::vector<DrawnPart> parts;
  std::vector<ps2f::Mat4> shadows;
  std::vector<CastShadow> cast;
  std::vector<DrawnSprites> sprites;
  void draw_part(std::int16_t layer, const ps2f::Mat4&, const chara::PartDraw& part, const chara::Tint& tint,
                 std::span<const std::uint64_t>, std::array<std::uint8_t, 2>) override {
    // Filled by position, so the order here must follow DrawnPart's fields. The shadow level is
    // the target's own value at the time of this call.
    parts.push_back({part.file->name, part.object, part.matrix, part.alpha, part.palette.size(),
                     part.lighting.has_value(), tint.kind, shadow_level, part.values.size(), layer, part.tracks,
                     {part.record.begin(), part.record.end()}, part.offsets.size(), {part.palette.begin(), part.palette.end()}, tint});
  }
  void draw_shadow(const desktop::ShadowEntry&, const ps2f::Mat4& matrix, const std::optional<ps2f::Vec4>&) override {
    shadows.push_back(matrix);
    cast.push_back({matrix, shadow_level, shadow_style, shadow_value});
  }
  void draw_sprites(desktop::Sprite& sprite, std::span<const chara::SpriteCell> cells) override {
    sprites.push_back({&sprite, {cells.begin(), cells.end()}});
  }
};

class RecordingLighting final : public chara::PartLighting {
 public:
  std::vector<ps2f::Mat4> calls;
  std::optional<chara::LightingResult> light(const chara::LightSet&, std::uint8_t, const ps2f::Mat4& world) override {
    calls.push_back(world);
    // A default result, never nullopt, whatever lights were asked for.
    return chara::LightingResult{};
  }
};

}  // namespace tovel::test
