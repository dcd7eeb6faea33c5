// World sprite items: one resolution per (file, object) key, then one lookup and one
// draw an item. The description is the cut-scene's sprite record with the item's draw
// word and, unless the item wants the whole of it, the blend word masked.
#include "tovel/game/world_sprites.h"

#include "tovel/data/log.h"

namespace tovel {
namespace {

constexpr log::Target kWorldSpriteLog{"tovel_game::world_sprites"};
inline constexpr std::uint64_t kWorldSpriteBlendMask = 0x4100B;
inline constexpr std::uint16_t kWorldSpriteDrawBits = 0x54;

// The pair's first object is drawn only when the main object's member links to the
// second: its spare word holds the second's object index.
bool links_to(const effect::EffMember& main, std::int32_t second) { return main.spare == second; }

}  // namespace

SpriteDescription resolve_world_sprite(effect::EffectFiles& files, const Archive& archive, const SpriteItem& item) {
  SpriteDescription d;
  if (!files.load(archive, item.file)) return d;
  const auto main = files.find_object(item.file, item.object);
  if (!main) return d;
  const auto member = files.eff_member(main->first, main->second);
  if (!member || member->second == nullptr) return d;
  std::pair<std::uint64_t, std::int32_t> drawn = *main;
  d.kind = kSpritePlain;
  if (item.alternates == 1 && item.names.size() == 1) {
    if (const auto other = files.find_object(item.file, item.names[0])) {
      drawn = *other;
      d.kind = kSpriteAlternative;
    }
  } else if (item.alternates == 1 && item.names.size() >= 2) {
    const auto first = files.find_object(item.file, item.names[0]);
    const auto second = files.find_object(item.file, item.names[1]);
    if (first && second && links_to(*member->second, second->second)) {
      drawn = *first;
      d.kind = kSpriteAlternative;
    }
  }
  // The main object's member gives the look; the object drawn gives the cells.
  const std::uint16_t draw_word = std::uint16_t((std::uint16_t(item.layer) << 5) | kWorldSpriteDrawBits);
  d.sprite = effect::make_sprite(files.blends, drawn.first, member->first, *member->second, draw_word);
  if (drawn != *main)
    if (const auto other = files.eff_member(drawn.first, drawn.second)) d.sprite.member = other->first;
  if (!item.full_blend) d.sprite.test_word &= kWorldSpriteBlendMask;
  d.sprite.position = {0, 0, 0, ps2f::kOne};
  return d;
}

void draw_world_sprites(SpriteCache& cache, effect::EffectFiles& files, const Archive& archive,
                        std::span<const SpriteItem> items, const effect::EffectView& view, desktop::Layers& layers) {
  for (const SpriteItem& item : items) {
    auto found = cache.find({item.file, item.object});
    if (found == cache.end()) {
      SpriteDescription d = resolve_world_sprite(files, archive, item);
      if (d.kind == kSpriteUnresolved) kWorldSpriteLog.debug("world sprite {}::{} not found", item.file, item.object);
      found = cache.emplace(std::pair{item.file, item.object}, std::move(d)).first;
    }
    if (found->second.kind == kSpriteUnresolved) continue;
    effect::EffectSprite sprite = found->second.sprite;
    sprite.position = item.place;
    if (item.colour_flag == 1) sprite.colour = item.colour;
    effect::draw_sprite(sprite, files, layers, std::int16_t(item.draw_b), item.draw_a, view);
  }
}

}  // namespace tovel
