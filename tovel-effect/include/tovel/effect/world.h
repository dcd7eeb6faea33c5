#pragma once
// Effect worlds: everything the effect engine shows in an area (`Effects`) or a streamed
// cut-scene (`StreamEffects`): the effect files, the element pool, the particles, the
// tasks and the draw lists the host turns into the frame's layers. A world never draws
// during its step; it records draw items, and its host asks it to draw them later.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tovel/data/error.h"
#include "tovel/effect/context.h"
#include "tovel/effect/element.h"
#include "tovel/effect/files.h"
#include "tovel/effect/neighbours.h"
#include "tovel/effect/particle/generator.h"
#include "tovel/effect/tasks.h"

namespace tovel {
class Archive;
}
namespace tovel::desktop {
class Layers;
}

namespace tovel::effect {

using ItemDrawer = void (*)(const DrawItem&, const EffectFiles&, desktop::Layers&, const EffectView&);

// Which characters carry a marking hit effect, and the hit effects' per-attacker toggles.
struct HitMarks {
  struct Slot {
    std::uint32_t used = 0;
    std::int32_t chara = 0;
    friend bool operator==(const Slot&, const Slot&) = default;
  };
  std::vector<std::pair<std::string, std::string>> names;
  std::array<Slot, 20> slots{};
  std::unordered_map<std::int32_t, std::uint8_t> map;
  std::uint32_t value = 0;  // the group's panel camera distance, as float bits

  struct Found {
    bool found = false;
    std::size_t slot = 0;
  };
  Found find(std::int32_t chara) const;
  Found insert(std::int32_t chara);
  Found remove(std::int32_t chara);
};

// What a world is made from: the effect group, the two Kanji tables it reads (the blend
// words and the sprite colours) and the volume.
struct WorldTables {
  EffectTables files;
  std::size_t sprite_colours = 0;  // rows of the Kanji group's sprite colour table
};

// A table the effects index without a check of their own: a build that gives fewer rows
// stops the world before a battle could.
struct TableMinimum {
  std::string_view field;
  std::size_t rows = 0;
  std::size_t want = 0;
};
// Every minimum the effect kinds rely on, for a group and its sprite colour count.
std::vector<TableMinimum> table_minimums(const Effect& group, std::size_t sprite_colours);
// "effect: {field} holds {n} rows, want {m}" for the first table short of its minimum.
std::optional<std::string> check_minimums(std::span<const TableMinimum> minimums);

class Effects {
 public:
  static constexpr std::size_t kSlots = 500, kParticles = 2000;

  EffectFiles files;
  Elements elements;
  particle::Particles particles;
  HitMarks marks;
  std::array<FlySlot, 16> fly_slots{};
  std::vector<FlyText> fly_texts;
  FlyStyle fly_style;
  FlyStrings fly_strings;
  Tasks tasks;
  BossState boss_state;
  std::unordered_map<std::uint32_t, std::uint32_t> boss_pieces;
  std::unordered_map<std::uint32_t, std::uint32_t> file_pieces;
  std::unordered_map<std::uint32_t, std::uint32_t> generator_owners;
  std::unordered_map<std::uint32_t, std::uint32_t> owner_generators;
  std::map<std::pair<std::uint32_t, std::uint8_t>, EffectSprite> keyed_sprites;
  std::vector<DrawItem> extra_draws;
  std::vector<HostRequest> requests;
  std::vector<DrawItem> element_draws;
  std::vector<DrawItem> particle_draws;

  // The area's world from the store's groups of the volume.
  static DataResult<Effects> make(const Archive& archive, std::uint8_t volume);
  static DataResult<Effects> make(const WorldTables& tables, const Archive& archive, std::uint8_t volume);

  // The context the element steps see.
  EffectCx context(EffectHost& host);

  void update(EffectHost& host);
  void update_particles(EffectHost& host);
  // The draw lists in their order, each item once; the lists stay as they are.
  void draw_elements(desktop::Layers& layers, const EffectView& view, ItemDrawer drawer = draw_item) const;
  void draw(desktop::Layers& layers, const EffectView& view, ItemDrawer drawer = draw_item) const;
  // The owners of generators that still run; the host asks once a frame.
  std::unordered_map<std::uint32_t, std::uint32_t> prune_generator_owners();
};

class StreamEffects {
 public:
  static constexpr std::size_t kSlots = 50, kParticles = 150;

  EffectFiles files;
  Elements elements;
  particle::Particles particles;
  HitMarks marks;
  Tasks tasks;
  std::vector<HostRequest> requests;
  std::vector<DrawItem> element_draws;
  std::vector<DrawItem> particle_draws;

  static DataResult<StreamEffects> make(const Archive& archive, std::uint8_t volume);
  static DataResult<StreamEffects> make(const WorldTables& tables, const Archive& archive, std::uint8_t volume);

  EffectCx context(EffectHost& host);

  void update(EffectHost& host);
  void update_particles(EffectHost& host);
  void draw(desktop::Layers& layers, const EffectView& view, ItemDrawer drawer = draw_item) const;
};

}  // namespace tovel::effect
