// The draw records and the sprite an effect row makes.
#include "tovel/effect/draw.h"

#include "tovel/effect/eff_member.h"

namespace tovel::effect {

EffectSprite make_sprite(const std::array<std::uint64_t, 8>& blends, std::uint64_t file, std::uint64_t member,
                         const EffMember& source, std::uint16_t texture_option) {
  EffectSprite s;
  s.file = file;
  s.member = member;
  const std::uint16_t mode = source.flags & 7u;
  s.blend_word = blends[mode];
  s.test_word = mode == 0 ? 0x5100Bu : 0x51001u;
  s.corners = source.rect;
  s.cell_width = source.width;
  s.cell_height = source.height;
  s.cell_count = std::uint16_t(source.frames.size());
  s.param = source.param;
  s.flags = mode == 0 ? std::uint16_t(source.flags & ~0x27u) : std::uint16_t(source.flags | 0x20u);
  s.texture_option = texture_option;
  return s;
}

std::uint16_t layer_of(const DrawItem& item) {
  return std::visit([](const auto& d) { return d.layer; }, item);
}

}  // namespace tovel::effect
