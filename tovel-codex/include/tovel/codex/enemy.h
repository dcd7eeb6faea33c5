#pragma once
// One enemy of a volume as its pages show it, made from an ordinary enemy row or a boss
// row of the battle group.
#include <cstdint>
#include <memory_resource>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "tovel/codex/bounded_list.h"
#include "tovel/codex/page.h"
#include "tovel/data/battle_rows.h"

namespace tovel::codex {

struct EnemyBehaviour {
  float sight = 0;
  float return_distance = 0;
  float leash = 0;
  float top_speed = 0;
  std::int32_t wait_frames = 0;
  std::uint8_t target_mode = 255;  // 255: no behaviour (bosses), else 0-3
  bool operator==(const EnemyBehaviour&) const = default;
};

// A stat block's values that are not 0, in the block's order.
using StatValues = BoundedList<std::pair<StatKind, std::int16_t>, 16>;
// An item's or an enemy's added effects: (kind 0-4, value), the ones not 0.
using AddedEffects = BoundedList<std::pair<std::uint8_t, std::int16_t>, 5>;
using EnemyGuards = BoundedList<std::uint8_t, 8>;
using DrainItems = BoundedList<std::pair<std::uint8_t, ItemKey>, 3>;
using EnemyCasts = BoundedList<std::uint16_t, 2>;
using EnemyAttacks = BoundedList<GameText, 4>;  // the names of its four skill records

struct CodexEnemy {
  GameText name;
  StatValues stats;
  AddedEffects added_effects;
  EnemyGuards guards;       // 6 physical, 7 magic, 0-5 elements
  DrainItems drain_items;  // rarity 0 common, 1 uncommon, 2 rare
  EnemyAttacks attacks;
  EnemyCasts casts;
  bool has_protect = false;
  std::int16_t gauge = 0;
  std::int16_t protect_physical = 0;
  std::int16_t protect_magic = 0;
  EnemyBehaviour behaviour;
  bool has_drained_form = false;
  std::uint16_t drained_form = 0;
  std::int32_t gp = 0;
  std::uint16_t index = 0;
  std::uint16_t row = 0;
  std::int16_t level = 0;
  std::int16_t exp = 0;
  std::int16_t hp = 0;
  std::int16_t sp = 0;
  bool boss = false;
  bool guards_off = false;
  bool drain_form = false;
  bool linked = false;

  // The texts' long bytes go to the arena when there is one (see GameText).
  static CodexEnemy from_enemy_row(std::uint16_t index, const qrEnemyTable& row,
                                   std::span<const std::int32_t> family_sizes,
                                   std::pmr::memory_resource* arena = nullptr);
  static CodexEnemy from_boss_row(std::uint16_t index, std::uint16_t boss_row, const qrBossParamData& row,
                                  std::pmr::memory_resource* arena = nullptr);
  bool operator==(const CodexEnemy&) const = default;
};

// What a guard of that kind blocks, and what has to be lowered to get through it.
std::pair<std::string, std::string> guard_words(std::uint8_t kind);

// The element's name, 0-5; "" for any other.
std::string_view element_name(std::uint8_t element);

// The name-first texts of a row parsed: the first, and the later ones as lines.
GameText first_text(const PackedTexts& texts, std::pmr::memory_resource* arena = nullptr);
// A row's help lines parsed, the blank lines at the end taken off.
TextLines help_lines(const PackedTexts& texts, std::pmr::memory_resource* arena = nullptr);
// The same, the lines in the room's block and their long bytes in its arena.
TextLines help_lines(const PackedTexts& texts, LineRoom& room);
// A row's name and help read in one call, each into its place: what first_text and
// help_lines give.
void name_and_help(const PackedTexts& texts, LineRoom& room, GameText& name, TextLines& help);

}  // namespace tovel::codex
