// An enemy's record from its battle row. The store's row keeps the console's member
// names; what each means to the pages:
//   head `flags`: the drain-link marker (64: the row names its drained form in `kind_source`,
//   which is the gp field of every other row); `base`: stats 6-13, the elements 0-5, then
//   15 and 16; `guard`: the five added effects; `protect_max`: the protect gauge, with
//   the physical and the magic protect defence as the two halves of `spare`; `immunity`:
//   the guard mask. An ordinary row's six last words are its movement (return distance,
//   leash, sight, wait frames, top speed, target mode), its four skill records carry the
//   attack names and its two loose skill words the skills it casts.
#include "tovel/codex/enemy.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

#include <fmt/format.h>

#include "records.h"
#include "tovel/data/battle_rules.h"

namespace tovel::codex {

namespace {

constexpr std::uint32_t kDrainLinkMarker = 64;
constexpr std::array<StatKind, 16> kBaseKinds = {6, 7, 8, 9, 10, 11, 12, 13, 0, 1, 2, 3, 4, 5, 15, 16};
// The guard mask's bits 0-7 in order.
constexpr std::array<std::uint8_t, 8> kGuardKinds = {6, 7, 0, 1, 2, 3, 4, 5};

void add_stats(StatValues& out, const Halves16& base) {
  out.append_kept([&base](auto put) {
    for (std::size_t i = 0; i < base.size(); ++i) put(base[i] != 0, kBaseKinds[i], base[i]);
  });
}

std::optional<ItemKey> drain_item(std::uint32_t word) {
  if (word >= 0x100000) return std::nullopt;
  return ItemKey::of_category(word >> 16, static_cast<std::uint16_t>(word & 0xFFFF));
}

// The row's name read into the record's empty name.
void read_name(GameText& name, const qrBossParamData& row, std::pmr::memory_resource* arena) {
  if (row.name) name.assign_parsed(*row.name, arena);
}

// What an ordinary and a boss row share, but the name.
void common_record(CodexEnemy& e, const qrBossParamData& row) {
  add_stats(e.stats, row.base);
  e.added_effects.append_kept([&row](auto put) {
    for (std::size_t k = 0; k < row.guard.size(); ++k)
      put(row.guard[k] != 0, static_cast<std::uint8_t>(k), row.guard[k]);
  });
  e.guards.append_kept([&row](auto put) {
    for (std::size_t bit = 0; bit < kGuardKinds.size(); ++bit) put(((row.immunity >> bit) & 1) != 0, kGuardKinds[bit]);
  });
  e.guards_off = (row.immunity & 0x100) != 0;
  e.has_protect = row.protect_max >= 0;
  e.gauge = row.protect_max;
  e.protect_physical = static_cast<std::int16_t>(row.spare & 0xFFFF);
  e.protect_magic = static_cast<std::int16_t>(row.spare >> 16);
  e.level = row.level;
  e.exp = static_cast<std::int16_t>(row.exp);
  e.hp = row.max_hp;
  e.sp = row.max_sp;
}

float word_float(std::uint32_t w) { return std::bit_cast<float>(w); }

// Position 0 within its family; an index beyond every family counts as position itself.
bool first_of_family(std::span<const std::int32_t> sizes, std::uint16_t index) {
  std::int64_t start = 0;
  for (const std::int32_t size : sizes) {
    if (index < start + size) return index == start;
    start += size;
  }
  return index == 0;
}

// A lone row's family: where it opens one, and its drained form, each looked up from the
// first family.
class LoneFamily {
 public:
  explicit LoneFamily(std::span<const std::int32_t> sizes) : sizes_(sizes) {}
  bool first(std::uint16_t index) const { return first_of_family(sizes_, index); }
  std::int32_t drained_form(std::int32_t link, std::uint16_t index) const {
    return battle_rules::drained_form(sizes_, link, index);
  }

 private:
  std::span<const std::int32_t> sizes_;
};

// The same for rows met in order, each family looked at once. Which family opens at a row
// and which family's first row a row drains into are never before those of the row above
// it, whatever the sizes: a family passed for one row is passed for every later row. So
// the families of a table's rows are walked once, not once a row from the first.
class FamilyWalk {
 public:
  explicit FamilyWalk(std::span<const std::int32_t> sizes) : sizes_(sizes) {}
  bool first(std::uint16_t index) {
    while (at_ < sizes_.size() && index >= start_ + sizes_[at_]) start_ += sizes_[at_++];
    return at_ < sizes_.size() ? index == start_ : index == 0;
  }
  // What battle_rules::drained_form gives: the row a link names, 203 for rows 203-206,
  // else the start of the first family whose end, summed in 32 bits as the console's
  // word, is past the row.
  std::int32_t drained_form(std::int32_t link, std::uint16_t index) {
    if (link >= 0) return link;
    if (index >= 203 && index <= 206) return 203;
    while (form_at_ < sizes_.size()) {
      const std::uint32_t end = form_start_ + static_cast<std::uint32_t>(sizes_[form_at_]);
      if (static_cast<std::int32_t>(end) > index) break;
      form_start_ = end;
      ++form_at_;
    }
    return static_cast<std::int32_t>(form_start_);
  }

 private:
  std::span<const std::int32_t> sizes_;
  std::size_t at_ = 0;
  std::int64_t start_ = 0;
  std::size_t form_at_ = 0;
  std::uint32_t form_start_ = 0;
};

// The record of an ordinary row but its name; `families` tells whether the row opens its
// family and which row it drains into.
template <class Families>
void enemy_record(CodexEnemy& e, std::uint16_t index, const qrEnemyTable& row, Families& families,
                  std::size_t skill_count, std::pmr::memory_resource* arena) {
  const qrBossParamData& head = row.e0;
  common_record(e, head);
  const std::array<std::uint32_t, 3> drains = {head.drain_a, head.drain_b, head.drain_c};
  for (std::uint8_t rarity = 0; rarity < 3; ++rarity)
    if (auto key = drain_item(drains[rarity])) e.drain_items.emplace_back(rarity, *key);
  for (const qrSkillParam* attack : {&row.skill.atc0, &row.skill.atc1, &row.skill.ski0, &row.skill.ski1}) {
    // Most of the four records carry no text: such a name is known blank without a look.
    if (!attack->str || attack->str->empty()) continue;
    // The first text is read straight into its place, and taken back when it is blank: a
    // text read apart and moved in is loaded whole just after its bytes were stored one by
    // one, and that load waits for the stores.
    GameText& name = e.attacks.emplace_back();
    name.assign_parsed(attack->str->front(), arena);
    if (name.empty() || spans_blank(name)) e.attacks.pop_back();
  }
  for (const std::uint32_t cast : {row.skill.e2, row.skill.e3}) {
    const auto skill = static_cast<std::int32_t>(cast);
    if (skill >= 0 && skill <= 0xFFFF && static_cast<std::size_t>(skill) < skill_count)
      e.casts.push_back(static_cast<std::uint16_t>(skill));
  }
  e.behaviour.return_distance = word_float(row.words[0]);
  e.behaviour.leash = word_float(row.words[1]);
  e.behaviour.sight = word_float(row.words[2]);
  e.behaviour.wait_frames = static_cast<std::int32_t>(row.words[3]);
  e.behaviour.top_speed = word_float(row.words[4]);
  e.behaviour.target_mode = static_cast<std::uint8_t>(row.words[5] > 3 ? 3 : row.words[5]);
  e.linked = head.flags == kDrainLinkMarker;
  const std::int32_t link = e.linked ? head.kind_source : -1;
  const std::int32_t form = families.drained_form(link, index);
  e.has_drained_form = form >= 0 && form <= 0xFFFF && form != index;
  if (e.has_drained_form) e.drained_form = static_cast<std::uint16_t>(form);
  e.drain_form = families.first(index);
  e.gp = e.linked ? 0 : head.kind_source;
  e.index = index;
  e.row = index;
}

void boss_record(CodexEnemy& e, std::uint16_t index, std::uint16_t boss_row, const qrBossParamData& row) {
  common_record(e, row);
  if (auto key = drain_item(row.drain_a)) e.drain_items.emplace_back(std::uint8_t{0}, *key);
  e.gp = row.kind_source;
  e.boss = true;
  e.index = index;
  e.row = boss_row;
}

}  // namespace

void add_enemies(std::vector<CodexEnemy>& enemies, std::span<const qrEnemyTable> rows,
                 std::span<const std::int32_t> family_sizes, std::size_t skill_count,
                 std::pmr::memory_resource* arena) {
  FamilyWalk families(family_sizes);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto index = static_cast<std::uint16_t>(i);
    CodexEnemy& e = add_blank(enemies);
    read_name(e.name, rows[i].e0, arena);
    enemy_record(e, index, rows[i], families, skill_count, arena);
  }
}

void add_bosses(std::vector<CodexEnemy>& enemies, std::uint16_t first_index, std::span<const qrBossParamData> rows,
                std::pmr::memory_resource* arena) {
  for (std::size_t b = 0; b < rows.size(); ++b) {
    CodexEnemy& e = add_blank(enemies);
    read_name(e.name, rows[b], arena);
    boss_record(e, static_cast<std::uint16_t>(first_index + b), static_cast<std::uint16_t>(b), rows[b]);
  }
}

CodexEnemy CodexEnemy::from_enemy_row(std::uint16_t index, const qrEnemyTable& row,
                                      std::span<const std::int32_t> family_sizes,
                                      std::pmr::memory_resource* arena) {
  CodexEnemy e;
  read_name(e.name, row.e0, arena);
  LoneFamily family(family_sizes);
  enemy_record(e, index, row, family, std::numeric_limits<std::size_t>::max(), arena);
  return e;
}

CodexEnemy CodexEnemy::from_boss_row(std::uint16_t index, std::uint16_t boss_row, const qrBossParamData& row,
                                     std::pmr::memory_resource* arena) {
  CodexEnemy e;
  read_name(e.name, row, arena);
  boss_record(e, index, boss_row, row);
  return e;
}

std::string_view element_name(std::uint8_t element) {
  static constexpr std::array<std::string_view, 6> kElements = {"Earth", "Water", "Fire", "Wood", "Thunder",
                                                                "Darkness"};
  return element < kElements.size() ? kElements[element] : std::string_view{};
}

std::pair<std::string, std::string> guard_words(std::uint8_t kind) {
  if (kind == 6) return {"physical attacks", "physical defence"};
  if (kind == 7) return {"magic", "magic defence"};
  return {fmt::format("{} attacks", element_name(kind)), fmt::format("{} resistance", element_name(kind))};
}

}  // namespace tovel::codex
