// The town map drawn headless as the player walks: the picture, the arrow, the edge bars
// and the callouts of two places land in the map window and nowhere else.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "float_bits.h"
#include "picture.h"
#include "tovel/desktop/layers.h"
#include "tovel/world/area.h"
#include "tovel/world/map/town.h"
#include "town_map_fixture.h"

namespace tovel::map {
namespace {

using test::bits;

std::pair<std::int64_t, std::int64_t> pixel(float x, float y) {
  const auto [gx, gy] = desktop::Viewport::full_screen().to_gs(x, y);
  return {static_cast<std::int64_t>(gx / 16 - 1792), static_cast<std::int64_t>(gy / 16 - 1824)};
}

TEST(TownMapFrame, TheFirstAndLastFramesOfAWalkDrawTheMapInItsWindowOnly) {
  TownMapSlot slot;
  slot.map = testing::town_map(testing::town_record());
  // Places 3 and 4 (right of the middle, their callouts inside the window over the whole
  // walk); the others above the picture, never in view.
  for (std::size_t i : {0u, 1u, 2u, 5u}) slot.map->places[i].y = 0;
  TownPlaceMemories memories{};
  struct Kept {
    std::uint32_t frame;
    desktop::Layers layers;
  };
  std::vector<Kept> kept;
  for (std::uint32_t n = 0; n < 200; ++n) {
    desktop::Layers layers;
    world::MapFrame frame;
    frame.layers = &layers;
    frame.map_value = bits(1.0f);
    frame.player = {bits(10.0f * static_cast<float>(n)), bits(-10.0f * static_cast<float>(n)), 0, bits(1.0f)};
    frame.facing = bits(0.01f * static_cast<float>(n));
    draw_town_slot(slot, frame, memories, 0, true);
    if (n == 0 || n == 199) kept.push_back({n + 1, std::move(layers)});
  }
  EXPECT_EQ(memories[0].places[4].counter, 128) << "place 4 faded in";
  ASSERT_EQ(kept.size(), 2u);
  const auto [x0, y0] = pixel(340.0f, 36.0f);
  const auto [x1, y1] = pixel(500.0f, 196.0f);
  const ArchiveRef archive = testing::town_archive();
  for (Kept& k : kept) {
    SCOPED_TRACE(k.frame);
    const std::optional<desktop::testing::Picture> picture =
        desktop::testing::draw_headless(std::move(k.layers).into_frame(), archive);
    if (!picture) return;
    const desktop::testing::Px clear = picture->at(0, 0);
    std::size_t inside = 0, outside = 0, town = 0;
    for (std::uint32_t y = 0; y < picture->height; ++y)
      for (std::uint32_t x = 0; x < picture->width; ++x) {
        const desktop::testing::Px p = picture->at(x, y);
        if (p == clear) continue;
        const bool in = x + 1 >= x0 && x <= x1 + 1 && y + 1 >= y0 && y <= y1 + 1;
        ++(in ? inside : outside);
        if (std::abs(p[0] - 200) <= 2 && std::abs(p[1] - 120) <= 2 && std::abs(p[2] - 40) <= 2) ++town;
      }
    EXPECT_GT(town, 140u * 100u) << "the town picture fills most of the window";
    EXPECT_GT(inside, town) << "and the arrow, bars and callouts show over it";
    EXPECT_EQ(outside, 0u) << "nothing outside the window";
    desktop::testing::keep_if_failed(*picture, fmt::format("town_map_frame_{}", k.frame));
  }
}

}  // namespace
}  // namespace tovel::map
