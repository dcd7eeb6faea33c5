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

#include "tovel/data/battle_rows.h"
#include "tovel/data/error.h"
#include "tovel/effect/boss/pool.h"
#include "tovel/effect/context.h"
#include "tovel/effect/element.h"
#include "tovel/effect/files.h"
#include "tovel/effect/flyfont.h"
#include "tovel/effect/neighbours.h"
#include "tovel/effect/particle/generator.h"
#include "tovel/effect/start.h"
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
// words and the sprite colours) and the battle group's skill rows.
struct WorldTables {
  EffectTables files;
  std::size_t sprite_colours = 0;  // rows of the Kanji group's sprite colour table
  std::span<const qrSkillParam> skills = {};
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
  boss::BossFxPool boss_fx;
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

  // The start functions (start.cpp): each lends the world to the kind module it serves,
  // with fixed arguments of its own; a kind not built yet starts nothing.
  StartResult start_drain(EffectHost& host, PassedArgs args);
  StartResult start_drain_2(EffectHost& host, std::uint32_t chara, std::int32_t size);
  StartResult start_heal(EffectHost& host, std::uint32_t chara, std::uint32_t b);
  StartResult start_heal_2(EffectHost& host, PassedArgs args);
  StartResult start_heal_3(EffectHost& host, std::uint32_t chara);
  StartResult start_heal_4(EffectHost& host, PassedArgs args);
  StartResult start_heal_5(EffectHost& host, std::uint32_t chara);
  StartResult start_heal_6(EffectHost& host, std::uint32_t chara);
  StartResult start_hit(EffectHost& host, std::uint32_t a, std::uint32_t b, PassedArgs args);
  StartResult start_hit_2(EffectHost& host, std::uint32_t chara, PassedArgs args);
  StartResult start_hit_3(EffectHost& host, std::uint32_t chara, PassedArgs args);
  StartResult start_hit_4(EffectHost& host, PassedArgs args);
  StartResult start_hit_5(EffectHost& host, std::uint32_t chara, PassedArgs args);
  StartResult start_hit_6(EffectHost& host, PassedArgs args);
  StartResult start_hit_7(EffectHost& host, std::uint32_t chara, PassedArgs args);
  void start_dust(EffectHost& host, const ps2f::Vec4& point, std::int32_t count, std::uint32_t a, std::uint32_t b,
                  std::uint32_t c);
  StartResult start_dust_2(EffectHost& host, PassedArgs args);
  StartResult start_dust_3(EffectHost& host, PassedArgs args);
  StartResult start_dust_4(EffectHost& host, PassedArgs args);
  StartResult start_dust_5(EffectHost& host, PassedArgs args);
  StartResult start_dust_6(EffectHost& host, PassedArgs args);
  StartResult start_debris(EffectHost& host, PassedArgs args);
  std::int32_t start_particles(EffectHost& host, const ps2f::Vec4& position, std::uint32_t value);
  std::int32_t start_particles_2(EffectHost& host, const ps2f::Vec4& position, std::uint32_t value,
                                 std::uint32_t index);
  std::int32_t start_particles_3(EffectHost& host, const ps2f::Vec4& position, std::uint32_t value);
  std::int32_t start_particles_4(EffectHost& host, const ps2f::Vec4& point, std::uint32_t height);
  std::int32_t start_particles_5(EffectHost& host, const ps2f::Vec4& position);
  StartResult start_particles_6(EffectHost& host, PassedArgs args);
  StartResult start_particles_7(EffectHost& host, PassedArgs args);
  StartResult start_particles_8(EffectHost& host, PassedArgs args);
  void start_starter(EffectHost& host, std::uint32_t chara, std::uint32_t a, std::uint32_t b, std::int32_t row);
  StartResult start_starter_2(EffectHost& host, const ps2f::Vec4& position, const ps2f::Vec4& velocity,
                              std::uint32_t size, std::uint32_t kind);
  void start_starter_3(EffectHost& host, std::uint32_t a, std::uint32_t b, std::uint32_t command_host,
                       const EffectCommand& command);
  std::vector<std::uint32_t> set_condition(EffectHost& host, std::uint32_t chara, std::uint32_t type);
  void set_condition_2(EffectHost& host, std::vector<std::uint32_t> condition);
  void set_condition_3(EffectHost& host, std::vector<std::uint32_t> condition);
  StartResult start_skill(EffectHost& host, std::uint32_t chara, std::int32_t index, std::uint32_t flag,
                          std::uint32_t b);
  StartResult start_skill_2(EffectHost& host, std::uint32_t chara, std::uint32_t flags, std::uint32_t flag,
                            std::uint32_t flag2, std::uint32_t b);
  StartResult start_skill_3(EffectHost& host, std::uint32_t chara, std::uint32_t flags, std::uint32_t b);
  StartResult start_skill_4(EffectHost& host, PassedArgs args);
  StartResult start_skill_5(EffectHost& host, PassedArgs args);
  StartResult start_gimmick(EffectHost& host, PassedArgs args);
  StartResult start_gimmick_2(EffectHost& host, PassedArgs args);
  StartResult start_arrival(EffectHost& host, PassedArgs args);
  StartResult start_arrival_2(EffectHost& host, PassedArgs args);
  StartResult start_levelup(EffectHost& host, PassedArgs args);
  StartResult start_shield(EffectHost& host, PassedArgs args);
  StartResult start_shield_2(EffectHost& host, PassedArgs args);
  StartResult start_pfx(EffectHost& host, PassedArgs args);
  StartResult start_pg(EffectHost& host, std::uint32_t chara);
  StartResult start_boss(EffectHost& host);
  StartResult start_boss_2(EffectHost& host, PassedArgs record);
  StartResult start_zenthra(EffectHost& host, PassedArgs record);
  bool start_spell(EffectHost& host, std::uint32_t cast);
  void start_spell_2(EffectHost& host, std::uint32_t cast, std::int32_t spell, std::uint32_t release_mode,
                     std::uint32_t caster_flag, std::uint32_t caster, std::uint32_t target_flag,
                     std::uint32_t target);
  std::optional<SpellCast> find_owner_entry(std::uint32_t cast);
  void release_owner(std::uint32_t cast);
  void request_7(EffectHost& host, std::uint32_t value);
  void fly_text(EffectHost& host, PassedArgs args);
  void fly_text_2(EffectHost& host, PassedArgs args);
  void fly_number(EffectHost& host, PassedArgs args);
  void fly_number_suffix(EffectHost& host, PassedArgs args);
  void update_fly_texts(EffectHost& host, bool freeze, bool no_draw);
  // The same with the sprite colour table handed in rather than the volume's.
  void update_fly_texts(EffectHost& host, std::span<const FlyColour> colours, bool freeze, bool no_draw);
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

  // The cut-scene player's two starts (start.cpp).
  StartResult start_strfx(EffectHost& host, PassedArgs args);
  StartResult start_strfx_2(EffectHost& host, const ps2f::Vec4& position, std::uint32_t height,
                            std::uint16_t priority_flag, std::uint16_t priority);
};

}  // namespace tovel::effect
