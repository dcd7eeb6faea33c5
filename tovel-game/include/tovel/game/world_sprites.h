#pragma once
// The world's sprite items: objects of the game's effect files drawn as sprites where the
// world puts them each frame (the gates' symbols, and what the world appends of its
// own). Each (file, object) is resolved once into a description the effect host keeps
// for its life; a key that does not resolve is remembered and skipped from then on.
//
//   SpriteCache cache;                      // the effect host's
//   draw_world_sprites(cache, files, *archive, items, view, layers);
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/desktop/layers.h"
#include "tovel/effect/draw.h"
#include "tovel/effect/files.h"
#include "tovel/effect/host.h"
#include "tovel/effect/sprite.h"

namespace tovel {

struct SpriteItem {
  // 1 when `names` holds alternatives: one alternative object, or a first and a second.
  std::uint32_t alternates = 0;
  std::vector<std::string> names;
  std::uint8_t layer = 0;
  bool full_blend = false;
  std::uint32_t colour_flag = 0, colour = 0;
  std::string file, object;
  ps2f::Vec4 place;
  std::uint16_t draw_a = 0, draw_b = 0;
};

inline constexpr std::uint64_t kSpritePlain = 0, kSpriteAlternative = 1, kSpriteUnresolved = 2;

struct SpriteDescription {
  std::uint64_t kind = kSpriteUnresolved;
  effect::EffectSprite sprite;  // of the object drawn, at the origin
};

struct SpriteKeyHash {
  std::size_t operator()(const std::pair<std::string, std::string>& k) const {
    return std::hash<std::string>{}(k.first) * 31 ^ std::hash<std::string>{}(k.second);
  }
};
using SpriteCache = std::unordered_map<std::pair<std::string, std::string>, SpriteDescription, SpriteKeyHash>;

// The description of an item's key as its first item makes it.
SpriteDescription resolve_world_sprite(effect::EffectFiles& files, const Archive& archive, const SpriteItem& item);
// Every item in order, each resolved on its key's first sight and drawn unless it did not
// resolve.
void draw_world_sprites(SpriteCache& cache, effect::EffectFiles& files, const Archive& archive,
                        std::span<const SpriteItem> items, const effect::EffectView& view, desktop::Layers& layers);

}  // namespace tovel
