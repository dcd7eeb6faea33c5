#include "tovel/world/systems/field_smoke.h"

#include <algorithm>
#include <bit>

#include "tovel/data/ps2f.h"
#include "tovel/desktop/sprite.h"

namespace tovel::systems {
namespace {

constexpr std::uint32_t kSmokeStep = 0x3BA3D70Au;  // 0.005
constexpr std::uint32_t kSmokeRight = 0x44000000u;  // 512.0
constexpr std::uint32_t kSmokeBottom = 0x43C00000u; // 384.0

std::int32_t smoke_wait(Rng& rng) { return static_cast<std::int32_t>(rng.next() % 300 + 150); }

// A puff enters somewhere left of the view and drifts right, a little up or down.
SmokePuff new_puff(Rng& rng) {
  SmokePuff p;
  p.x = -static_cast<std::int32_t>(rng.next() & 0x1FF);
  p.y = static_cast<std::int32_t>(rng.next() % 384);
  p.dx = static_cast<std::int32_t>(rng.next() % 20 + 20);
  p.dy = static_cast<std::int32_t>(rng.next() % 20) - 10;
  return p;
}

bool positive_normal(std::uint32_t v) { return (v & 0x80000000u) == 0 && (v >> 23) != 0; }

}  // namespace

FieldSmoke field_smoke_build(Rng& rng, const Archive* assets) {
  FieldSmoke s;
  s.wait = smoke_wait(rng);
  for (SmokePuff& p : s.puffs) p = new_puff(rng);
  s.sprites.reserve(kSmokePuffs);
  s.cells.reserve(kSmokePuffs);
  if (assets) {
    if (auto texture = desktop::ClutTexture::load(*assets, "field_eff", "TEX_sfsmo1", std::nullopt)) {
      s.texture = std::move(*texture);
      s.sprite = std::make_shared<desktop::Sprite>();
      s.sprite->texture = s.texture->tex_ref();
      s.sprite->tex_height = static_cast<std::int32_t>(s.texture->height);
    }
  }
  return s;
}

void field_smoke_update(FieldSmoke& s, std::uint8_t operation, FrameContext& frame) {
  if (operation != UpdateMessage::kStep || !frame.rng) return;
  Rng& rng = *frame.rng;
  // 1. A new frame's sprites.
  s.sprites.clear();
  s.cells.clear();
  // 2. Waiting: the frame the wait runs out starts the smoke but draws nothing yet.
  if (s.wait != 0) {
    if (--s.wait == 0) {
      s.active = static_cast<std::int32_t>(rng.next() % 300 + 150);
      s.level = 1;
      s.count = (rng.next() & 3) + 1;
    }
    return;
  }
  // 3-4. Smoking; the last frame fades the level to 0 and sets the next wait.
  if (s.active != 0) s.active -= 1;
  if (s.active == 0) {
    if (s.level != 0) s.level = ps2f::to_i32(ps2f::sub(ps2f::from_i32(s.level), kSmokeStep));
    if (!positive_normal(ps2f::from_i32(s.level))) s.wait = smoke_wait(rng);
  }
  // 5. The puffs, drawn where they are and moved on; one past the view comes back.
  const std::uint32_t level = ps2f::from_i32(s.level);
  const std::size_t n = std::min<std::uint64_t>(s.count, kSmokePuffs);
  for (std::size_t i = 0; i < n; ++i) {
    SmokePuff& p = s.puffs[i];
    s.sprites.push_back({level, ps2f::from_i32(p.x), ps2f::from_i32(p.y)});
    s.cells.push_back({static_cast<float>(p.x), static_cast<float>(p.y), 0});
    p.x += p.dx;
    p.y += p.dy;
    if (ps2f::lt(kSmokeRight, ps2f::from_i32(p.x)) || p.y < -512 || ps2f::lt(kSmokeBottom, ps2f::from_i32(p.y))) {
      p = new_puff(rng);
    }
  }
  // 6. One command draws them all.
  if (!s.sprites.empty()) push_draw(frame, 12, 9, 0, 0);
}

std::optional<DrawEntry> field_smoke_item(const DrawCommand& c, const FieldSmoke& s, const SystemState* state) {
  if (c.code != 9 || c.index != 0 || !s.sprite) return std::nullopt;
  SpriteItem item;
  item.value = 20;
  item.state = state;
  item.sprite = s.sprite;
  item.cells = s.cells;
  return item;
}

}  // namespace tovel::systems
