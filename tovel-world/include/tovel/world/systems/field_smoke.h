#pragma once
// The field smoke (kind 12): after a random wait, one to four puffs of smoke drift across
// the view for a random time, then the smoke stops and the next wait begins. The puffs
// are 2-D sprites of the "field_eff" texture "TEX_sfsmo1".
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/rng.h"
#include "tovel/desktop/clut_texture.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/systems/items.h"
#include "tovel/world/systems/mod.h"

namespace tovel::desktop {
struct Sprite;
}

namespace tovel::systems {

// One sprite of the frame: the smoke's level, then where it shows (all f32).
struct SmokeSprite {
  std::uint32_t level = 0, x = 0, y = 0;
  friend bool operator==(const SmokeSprite&, const SmokeSprite&) = default;
};
// A puff in 2-D sprite coordinates and its drift a frame.
struct SmokePuff {
  std::int32_t x = 0, y = 0, dx = 0, dy = 0;
  friend bool operator==(const SmokePuff&, const SmokePuff&) = default;
};

inline constexpr std::size_t kSmokePuffs = 5;

struct FieldSmoke {
  std::vector<SmokeSprite> sprites;
  // The smoke's texture; none when it did not load, and then nothing is drawn.
  std::optional<desktop::ClutTexture> texture;
  std::array<SmokePuff, kSmokePuffs> puffs{};
  std::uint64_t count = 0;
  std::int32_t active = 0, wait = 0, level = 0;
  // The frame's sprites as the drawer takes them, and the sprite they are drawn with.
  std::vector<chara::SpriteCell> cells;
  std::shared_ptr<desktop::Sprite> sprite;
};

// Twenty-one draws: the first wait, then the five puffs. The texture comes from the
// archive when there is one.
FieldSmoke field_smoke_build(Rng& rng, const Archive* assets);
// One frame: only a step (operation 0) with the area's generator does anything.
void field_smoke_update(FieldSmoke& s, std::uint8_t operation, FrameContext& frame);
// The sprite item of command (9, 0, 12); none without the texture.
std::optional<DrawEntry> field_smoke_item(const DrawCommand& c, const FieldSmoke& s, const SystemState* state);

}  // namespace tovel::systems
