/*
 * Converts world view data and stored tables into the forms the shadow drawing takes. Matrices are
 * flattened to host floats, and failures to load a table are returned as error text.
 */
#include "tovel/desktop/view_shadow.h"

#include <bit>

#include "tovel/data/desktop_tables.h"
#include "tovel/data/store.h"

namespace tovel::desktop {

std::array<float, 16> host_matrix(const ps2f::Mat4& m) {
  std::array<float, 16> out{};
  for (std::size_t r = 0; r < 4; ++r) {
    // The words already hold float bits, so they are reinterpreted; a numeric conversion would
    // change the values. Element r, c lands at 4 * r + c.
    out[4 * r + 0] = std::bit_cast<float>(m.rows[r].x);
    out[4 * r + 1] = std::bit_cast<float>(m.rows[r].y);
    out[4 * r + 2] = std::bit_cast<float>(m.rows[r].z);
    out[4 * r + 3] = std::bit_cast<float>(m.rows[r].w);
  }
  return out;
}

ShadowLight view_shadow_light(const WorldViewData& data) {
  ShadowLight light;
  light.matrix = host_matrix(data.camera);
  light.point_matrix = host_matrix(data.projection);
  light.rect = data.screen;
  light.centre = {data.origin_x, data.origin_y};
  light.near_depth = data.near;
  light.far_depth = data.far;
  return light;
}

std::expected<std::span<const std::uint64_t>, std::string> shadow_blend_table(Volume volume) {
  auto kanji = store::instance().group_checked<Kanji>(volume, store::Group::Kanji, &Kanji::read_checked);
  if (!kanji) return std::unexpected(std::move(kanji.error()));
  // The span owns nothing and is valid only as long as the loaded group's table.
  return std::span<const std::uint64_t>((*kanji)->alpha_blend_tbl);
}

}  // namespace tovel::desktop
