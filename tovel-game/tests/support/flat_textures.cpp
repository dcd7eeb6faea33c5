/*
 * Fills in texture and font files through QrsBuilder, handing it index arrays sized from the
 * textures' log2 dimensions and palettes that carry the colour.
 */
#include "flat_textures.h"

namespace tovel::test {

std::vector<std::uint8_t> qrs_texture_file(std::string_view file_name, const std::vector<QrsTexture>& textures,
                                           std::uint16_t version) {
  QrsBuilder q{std::string(file_name), version};
  for (const QrsTexture& t : textures) {
    // Log2 sizes of 4 and 4 give (1 << 4) << 4 = 256 index bytes.
    const std::size_t pixels = (std::size_t(1) << t.log2_width) << t.log2_height;
    q.indexed8(t.name, t.log2_width, t.log2_height, std::vector<std::uint8_t>(pixels, 0), {t.colour});
  }
  return q.build();
}

std::vector<std::uint8_t> game_font_file(QrsColour ink) {
  QrsBuilder font("xasc00");
  std::vector<QrsColour> palette(16, ink);
  palette[0] = {0, 0, 0, 0};
  font.indexed4("xasc00", 3, 3, std::vector<std::uint8_t>(64, 1), palette);
  return font.build();
}

}  // namespace tovel::test
