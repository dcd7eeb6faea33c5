#pragma once
// The sprite definitions inside the effect files: one EFF chunk per sprite sheet, read
// into an EffMember, and what the file's texture list says about each member's texture.
// The chunks come from outside; one that does not fit the file is left out and the rest
// are still read.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tovel::qrs {
struct QrsIndex;
}

namespace tovel::effect {

namespace chunk {
inline constexpr std::uint16_t kEff = 0x0E00;
}

// One cell of a sprite sheet: its texel offset (u low, v high) and its opacity level.
struct SpriteFrame {
  std::uint32_t uv = 0;
  std::int16_t level = 0;
  friend bool operator==(const SpriteFrame&, const SpriteFrame&) = default;
};

struct EffMember {
  std::vector<SpriteFrame> frames;
  std::int32_t object = 0;
  std::int32_t texture = 0;
  std::array<std::uint32_t, 4> rect{};  // x0, y0, x1, y1 as console floats
  std::uint16_t flags = 0;              // bits 0-2 the blend, bit 5 a blended sprite
  std::int16_t param = 0;
  std::int16_t spare = 0;
  std::uint16_t width = 0, height = 0;  // one cell's extent in texels
  friend bool operator==(const EffMember&, const EffMember&) = default;
};

struct MemberTexture {
  bool found = false;
  std::int32_t texture = 0;
  std::int32_t clut = 0;
  std::uint64_t settings = 0;
  friend bool operator==(const MemberTexture&, const MemberTexture&) = default;
};

// Every EFF chunk of the file before its frame stream, in file order.
std::vector<EffMember> read_eff_members(const qrs::QrsIndex& file);
// One entry per member, from the file's textures; a file whose textures do not read
// gives every member found = false.
std::vector<MemberTexture> member_textures(const qrs::QrsIndex& file, std::span<const EffMember> members);

}  // namespace tovel::effect
