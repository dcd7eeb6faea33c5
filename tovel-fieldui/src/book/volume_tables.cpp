// What the books read of a volume's battle and area groups, converted once a volume: the
// enemy table's facts the enemy book shows and the area keywords that name the places
// enemies were met.
#include <algorithm>
#include <atomic>
#include <optional>

#include "tovel/data/battle_tables.h"
#include "tovel/data/log.h"
#include "tovel/data/volume.h"
#include "tovel/fieldui/book/mod.h"
#include "tovel/fieldui/menus/area_words.h"

namespace tovel::fieldui::book {

namespace {

constexpr log::Target kBookTablesLog{"tovel_fieldui::book"};

std::vector<EnemyFacts> facts_of(const Battle& battle) {
  std::vector<EnemyFacts> out;
  out.reserve(battle.enemies.size());
  for (const qrEnemyTable& row : battle.enemies) {
    EnemyFacts f;
    f.hp = row.e0.max_hp;
    f.sp = row.e0.max_sp;
    out.push_back(f);
  }
  return out;
}

}  // namespace

std::span<const EnemyFacts> book_enemy_facts(std::int32_t volume_index) {
  static std::array<std::optional<std::vector<EnemyFacts>>, 4> cache;
  const std::size_t at = std::size_t(std::clamp(volume_index, 0, 3));
  if (!cache[at]) {
    cache[at] = facts_of(store::battle(Volume::from_index(std::uint8_t(at))));
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
      kBookTablesLog.info("the enemy book's levels, kinds, skills, items and weaknesses are not ported yet");
  }
  return *cache[at];
}

std::span<const AreaKeywordRow> book_keywords(std::int32_t volume_index) {
  static std::array<std::optional<std::vector<AreaKeywordRow>>, 4> cache;
  const std::size_t at = std::size_t(std::clamp(volume_index, 0, 3));
  if (!cache[at]) cache[at] = AreaWords::load(std::int32_t(at), {}).keywords;
  return *cache[at];
}

std::span<const EnemyFacts> enemy_facts_of(const BookCtx& ctx) {
  return ctx.store_tables ? book_enemy_facts(ctx.volume - 1) : ctx.enemy_facts;
}

std::span<const AreaKeywordRow> keywords_of(const BookCtx& ctx) {
  return ctx.store_tables ? book_keywords(ctx.volume - 1) : ctx.keywords;
}

}  // namespace tovel::fieldui::book
