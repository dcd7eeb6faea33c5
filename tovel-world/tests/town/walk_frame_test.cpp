// The synthetic town walked headless with its walking PCs and its small map in one
// frame's layers: the first and the last frame drawn. The town picture and the player's
// arrow fill the map's window; every other pixel belongs to a PC or a place's callout,
// and each PC drawn in view shows its colour inside its model.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "picture.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/view.h"
#include "town_walk.h"

namespace tovel::world::testing {
namespace {

// The frame pixel of a design-space point.
std::pair<std::int64_t, std::int64_t> town_walk_pixel(float x, float y) {
  const auto [gx, gy] = desktop::Viewport::full_screen().to_gs(x, y);
  return {static_cast<std::int64_t>(gx / 16 - 1792), static_cast<std::int64_t>(gy / 16 - 1824)};
}

bool town_walk_pc_colour(const desktop::testing::Px& p) {
  // Magenta, or magenta faded towards the clear black.
  return p[0] > 40 && p[2] > 30 && p[1] * 2 < p[0] && p[1] * 2 < p[2];
}

TEST(TownWalkFrame, TheFirstAndLastFramesDrawTheMapInItsWindowAndThePcsWhereTheyStand) {
  struct Kept {
    std::uint32_t frame;
    desktop::Layers layers;
    std::vector<TownWalkPc> pcs;
  };
  std::vector<Kept> kept;
  const std::vector<TownWalkFrame> walked =
      walk_town(200, [&](std::uint32_t n, desktop::Layers& layers, std::span<const TownWalkPc> pcs) {
        if (n == 0 || n == 199) kept.push_back({n + 1, std::move(layers), {pcs.begin(), pcs.end()}});
      });
  ASSERT_EQ(walked.size(), 200u);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_TRUE(kept[0].pcs.empty()) << "the PCs are dormant before their first step";
  EXPECT_FALSE(kept[1].pcs.empty()) << "some have walked into view by the last frame";

  const auto [x0, y0] = town_walk_pixel(340.0f, 36.0f);
  const auto [x1, y1] = town_walk_pixel(500.0f, 196.0f);
  const auto in_window = [&](std::int64_t x, std::int64_t y) {
    return x + 1 >= x0 && x <= x1 + 1 && y + 1 >= y0 && y <= y1 + 1;
  };
  const ArchiveRef archive = town_walk_archive();
  for (Kept& k : kept) {
    SCOPED_TRACE(k.frame);
    // Points well inside the top face of each PC's block (the camera looks down on it),
    // taken before the layers go into the frame.
    std::vector<std::pair<float, float>> inside_pcs;
    constexpr float kIn = 0.7f * kTownWalkerHalf;
    for (const TownWalkPc& pc : k.pcs) {
      const gs::Mat4 m = k.layers.view.transform(pc.root);
      for (const float dx : {-kIn, 0.0f, kIn})
        for (const float dy : {-kIn, 0.0f, kIn})
          if (const auto at = desktop::testing::projected(m, kTownWalkerFootX + dx, dy, kTownWalkerHalf))
            inside_pcs.push_back(*at);
    }
    const std::optional<desktop::testing::Picture> picture =
        desktop::testing::draw_headless(std::move(k.layers).into_frame(), archive);
    if (!picture) return;
    const desktop::testing::Px clear = picture->at(0, 0);
    std::size_t town = 0, arrow = 0, pc_pixels = 0, stray = 0;
    for (std::uint32_t y = 0; y < picture->height; ++y)
      for (std::uint32_t x = 0; x < picture->width; ++x) {
        const desktop::testing::Px p = picture->at(x, y);
        if (p == clear) continue;
        const bool town_colour = std::abs(p[0] - 200) <= 2 && std::abs(p[1] - 120) <= 2 && std::abs(p[2] - 40) <= 2;
        if (in_window(x, y)) {
          if (town_colour) ++town;
          if (std::abs(p[0] - 40) <= 2 && std::abs(p[1] - 200) <= 2 && std::abs(p[2] - 220) <= 2) ++arrow;
        } else if (town_walk_pc_colour(p)) {
          ++pc_pixels;
        } else if (!town_colour) {
          ++stray;
        }
      }
    EXPECT_GT(town, 140u * 100u) << "the town picture fills most of the map's window";
    EXPECT_GT(arrow, 0u) << "with the player's arrow on it";
    // The places' callouts (cut from the town picture) may reach past the window's edge.
    EXPECT_EQ(stray, 0u) << "outside the window only the PCs and the callouts draw";
    std::size_t seen = 0;
    for (const auto& [x, y] : inside_pcs) {
      if (!(x >= 0 && y >= 0 && x < picture->width && y < picture->height)) continue;
      const auto px = static_cast<std::uint32_t>(x), py = static_cast<std::uint32_t>(y);
      if (in_window(px, py)) continue;
      ++seen;
      EXPECT_TRUE(town_walk_pc_colour(picture->at(px, py))) << "inside a PC at " << x << ", " << y;
    }
    if (k.pcs.empty()) {
      EXPECT_EQ(pc_pixels, 0u) << "no PC drawn, none in the picture";
    } else {
      EXPECT_GT(seen, 0u) << "a drawn PC shows in the picture outside the map's window";
      EXPECT_GT(pc_pixels, 0u);
    }
    desktop::testing::keep_if_failed(*picture, fmt::format("town_walk_frame_{}", k.frame));
  }
}

}  // namespace
}  // namespace tovel::world::testing
