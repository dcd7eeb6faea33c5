// The small picture of an area's field: its ground shaded by height, the features'
// rectangles over it, and the markers of its points.
#include <bit>
#include <cmath>

#include "tovel/codex/keywords.h"
#include "tovel/data/field/generate.h"

namespace tovel::codex {

namespace {

constexpr int kMapSide = 80;
using Rgb = std::array<std::uint8_t, 3>;

void put_pixel(std::vector<std::uint8_t>& picture, int column, int row, const Rgb& colour) {
  if (column < 0 || row < 0 || column >= kMapSide || row >= kMapSide) return;
  const auto at = static_cast<std::size_t>((row * kMapSide + column) * 3);
  picture[at] = colour[0];
  picture[at + 1] = colour[1];
  picture[at + 2] = colour[2];
}

void put_marker(std::vector<std::uint8_t>& picture, std::uint32_t x, std::uint32_t z, const Rgb& colour) {
  const int cx = static_cast<int>(std::min<std::uint32_t>(x, 1u << 20)) * 2;
  const int cz = static_cast<int>(std::min<std::uint32_t>(z, 1u << 20)) * 2;
  for (int dz = -3; dz <= 4; ++dz)
    for (int dx = -3; dx <= 4; ++dx) {
      const bool ring = dx == -3 || dx == 4 || dz == -3 || dz == 4;
      put_pixel(picture, cx + dx, cz + dz, ring ? Rgb{16, 16, 16} : colour);
    }
}

}  // namespace

std::vector<std::uint8_t> paint_field(const Field& field) {
  std::vector<std::uint8_t> picture(static_cast<std::size_t>(kMapSide * kMapSide * 3), 0);
  // 1. The height range; a pattern that is not a number takes no part.
  float low = 0, high = 0;
  bool any = false;
  for (std::uint32_t bits : field.map) {
    const float h = std::bit_cast<float>(bits);
    if (std::isnan(h)) continue;
    if (!any) low = high = h, any = true;
    low = std::min(low, h);
    high = std::max(high, h);
  }
  const float range = std::max(high - low, 1.0f);
  // 2. The ground, height k at column k div 80 and row k mod 80.
  static constexpr std::array<Rgb, 5> kShades = {
      Rgb{22, 58, 40}, Rgb{34, 84, 52}, Rgb{52, 112, 64}, Rgb{86, 140, 78}, Rgb{132, 170, 104}};
  const std::size_t points = std::min<std::size_t>(field.map.size(), kMapSide * kMapSide);
  for (std::size_t k = 0; k < points; ++k) {
    const float h = std::bit_cast<float>(field.map[k]);
    const float shade = std::floor((h - low) / range * 5.0f);
    const int s = std::isnan(shade) || shade < 0 ? 0 : shade > 4 ? 4 : static_cast<int>(shade);
    put_pixel(picture, static_cast<int>(k / kMapSide), static_cast<int>(k % kMapSide), kShades[s]);
  }
  // 3. The features, two pixels a site cell.
  for (const Object& o : field.objects)
    for (std::uint64_t x = o.x; x < std::uint64_t{o.x} + o.w && 2 * x < kMapSide; ++x)
      for (std::uint64_t z = o.y; z < std::uint64_t{o.y} + o.h && 2 * z < kMapSide; ++z)
        for (int d = 0; d < 4; ++d)
          put_pixel(picture, static_cast<int>(2 * x) + d % 2, static_cast<int>(2 * z) + d / 2, Rgb{92, 64, 44});
  // 4. The markers: the entrance when there is one, then the start over it.
  if (field.entrance) put_marker(picture, (*field.entrance)[0], (*field.entrance)[1], Rgb{232, 72, 72});
  put_marker(picture, field.start[0], field.start[1], Rgb{255, 224, 122});
  return picture;
}

std::expected<std::vector<std::uint8_t>, std::string> field_map(const FieldTable& table, const FieldKey& key) {
  const Params params{key.first_value, key.field_kind, key.sky,        key.hills,
                      key.scenery,     static_cast<std::int32_t>(key.area_code), key.code_flag != 0,
                      false};
  auto field = Field::generate(table, params);
  if (!field) return std::unexpected(field.error().display());
  return paint_field(*field);
}

}  // namespace tovel::codex
