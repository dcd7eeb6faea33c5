// Opening a volume's codex and building its records from the five table groups.
#include "tovel/codex/codex.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>

#include <fmt/format.h>

#include "../items/indexes.h"
#include "records.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/dungeon.h"

namespace tovel::codex {

namespace {

// Lists are indexed by u16 in links; rows past that could never be linked to.
constexpr std::size_t kMostRows = std::size_t{std::numeric_limits<std::uint16_t>::max()} + 1;

std::size_t capped(std::size_t size) { return std::min(size, kMostRows); }

template <class Row>
std::span<const Row> rows_of(const std::vector<Row>& rows) {
  return std::span(rows).first(capped(rows.size()));
}

// The arena's first block: the long texts of a full volume fit in a few of them.
constexpr std::size_t kArenaStart = 16 * 1024;

template <class T>
std::expected<const T*, std::string> checked_group(store::Store& store, Volume volume, store::Group group) {
  return store.group_checked<T>(volume, group, &store::read_group_record<T>);
}

}  // namespace

Codex::Codex(std::shared_ptr<std::pmr::monotonic_buffer_resource> arena)
    : sources(arena), takers(arena), appearances(arena), arena_(std::move(arena)) {}

Codex Codex::from_groups(const CodexGroups& groups, Volume volume) {
  const Battle& battle = *groups.battle;
  const FieldUi& fieldui = *groups.fieldui;
  const NewGame& newgame = *groups.newgame;
  const LoadDisp& loaddisp = *groups.loaddisp;
  const World& world = *groups.world;
  Codex c(std::make_shared<std::pmr::monotonic_buffer_resource>(kArenaStart));
  c.volume = volume.index();
  std::pmr::memory_resource* const arena = c.arena_.get();
  LineRoom room(*arena);
  // A skill number past the skill list names nothing a page could link to: the records
  // keep only the skills below it.
  const std::size_t skill_count = capped(battle.skills.size());

  // 1. The characters' names: the first row of an id wins; negative ids name nobody. The
  //    rows are put in id order first, so only the names kept are read, in their order.
  //    Rows listed by rising id, as a volume's usually are, are read as they stand: a pass
  //    over their ids tells, and no list of ids is made and sorted.
  {
    const auto kept_id = [](std::int32_t id) { return id >= 0 && id <= std::numeric_limits<std::int16_t>::max(); };
    std::size_t kept = 0;
    std::int32_t last = -1;
    bool rising = true;
    for (const qrNpcTable& npc : battle.npcs) {
      if (!kept_id(npc.e6)) continue;
      if (npc.e6 <= last) {
        rising = false;
        break;
      }
      last = npc.e6;
      ++kept;
    }
    std::vector<PcNames::value_type> names;
    // Read straight into its place: a name read apart and moved in is loaded whole just
    // after its bytes were stored one by one, and that load waits for the stores.
    const auto read_name = [&names, arena](std::int16_t id, const qrNpcTable& npc) {
      GameText& name = names.emplace_back(id, GameText{}).second;
      if (npc.e0) name.assign_parsed(*npc.e0, arena);
    };
    if (rising) {
      names.reserve(kept);
      for (const qrNpcTable& npc : battle.npcs)
        if (kept_id(npc.e6)) read_name(static_cast<std::int16_t>(npc.e6), npc);
    } else {
      std::vector<std::pair<std::int16_t, std::uint32_t>> rows;  // id, row
      rows.reserve(battle.npcs.size());
      for (std::size_t r = 0; r < battle.npcs.size(); ++r)
        if (kept_id(battle.npcs[r].e6))
          rows.emplace_back(static_cast<std::int16_t>(battle.npcs[r].e6), static_cast<std::uint32_t>(r));
      std::ranges::stable_sort(rows, {}, &std::pair<std::int16_t, std::uint32_t>::first);
      names.reserve(rows.size());
      for (const auto& [id, r] : rows)
        if (names.empty() || names.back().first != id) read_name(id, battle.npcs[r]);
    }
    c.pc_names = PcNames(std::move(names));
  }

  // 2. The enemies, then the bosses, with the family sizes the drained forms follow.
  std::vector<std::int32_t> family_sizes;
  family_sizes.reserve(battle.races.size());
  for (const qrEnemyRace& race : battle.races) family_sizes.push_back(race.e0);
  const std::size_t enemy_rows = capped(battle.enemies.size());
  const std::size_t boss_rows = std::min(battle.bosses.size(), kMostRows - enemy_rows);
  c.enemies.reserve(enemy_rows + boss_rows);
  add_enemies(c.enemies, std::span(battle.enemies).first(enemy_rows), family_sizes, skill_count, arena);
  add_bosses(c.enemies, static_cast<std::uint16_t>(enemy_rows), std::span(battle.bosses).first(boss_rows), arena);

  // 3. The sixteen item tables in key order, which is the list's sorted order.
  const std::array<const std::vector<qrEquipmentParam>*, 6> weapons = {&battle.weapon1, &battle.weapon2,
                                                                       &battle.weapon3, &battle.weapon4,
                                                                       &battle.weapon5, &battle.weapon6};
  const std::array<const std::vector<qrEquipmentParam>*, 4> armour = {&battle.head, &battle.body, &battle.arm,
                                                                      &battle.leg};
  const std::array<const std::vector<qrItemParam>*, 6> others = {&battle.item_r, &battle.item_d, &battle.item_u,
                                                                 &battle.item_x, &battle.item_t, &battle.item_e};
  std::size_t item_count = 0;
  for (const auto* t : weapons) item_count += capped(t->size());
  for (const auto* t : armour) item_count += capped(t->size());
  for (const auto* t : others) item_count += capped(t->size());
  c.items.reserve(item_count);
  for (std::uint8_t t = 0; t < weapons.size(); ++t)
    add_equipment(c.items, 0, t, rows_of(*weapons[t]), skill_count, room);
  for (std::uint8_t t = 0; t < armour.size(); ++t) add_equipment(c.items, 1, t, rows_of(*armour[t]), skill_count, room);
  for (std::uint8_t t = 0; t < others.size(); ++t) add_others(c.items, t, rows_of(*others[t]), skill_count, room);

  // 4. The skills, a skill's index its row.
  c.skills.reserve(skill_count);
  add_skills(c.skills, rows_of(battle.skills), room);

  // 5. The members, each with the level-up row of its place when there is one.
  EquipmentTables sizes;
  for (std::size_t t = 0; t < weapons.size(); ++t) sizes.weapons[t] = weapons[t]->size();
  for (std::size_t t = 0; t < armour.size(); ++t) sizes.armour[t] = armour[t]->size();
  c.members.reserve(capped(newgame.chars.size()));
  for (std::size_t i = 0; i < capped(newgame.chars.size()); ++i) {
    const qrLevelUpTbl* growth = i < battle.level_up.size() ? &battle.level_up[i] : nullptr;
    c.members.push_back(member_record(static_cast<std::uint16_t>(i), newgame.chars[i], growth, sizes, arena));
  }

  // 6. The traders and the ladders of the ten equipment tables.
  c.traders = build_traders(c.volume, newgame, fieldui, world, c.pc_names);
  c.ladders.reserve(10);
  for (std::uint8_t row = 0; row < 10; ++row)
    if (auto ladder = build_ladder(fieldui, row)) c.ladders.push_back(std::move(*ladder));

  // 7. The towns' names (a loading card's second line) and the servers' symbols.
  for (const TownCard& card : loaddisp.card) c.town_names.push_back(GameText::parse(card.sub, arena));
  for (const std::string_view symbol : loaddisp.symbol) c.server_names.push_back(GameText::parse(symbol, arena));

  // 8. The gate words, the story areas and the encounter table.
  c.areas = area_tables({groups.area, groups.dungeon, &fieldui, &battle}, c.volume);

  // 9. The three indexes, which read the records and the story areas above.
  // Made in the arena, the indexes move into the codex's own with no copy.
  CodexIndexes indexes = build_indexes(c, groups, c.arena_);
  c.sources = std::move(indexes.sources);
  c.takers = std::move(indexes.takers);
  c.appearances = std::move(indexes.appearances);
  return c;
}

std::expected<Codex, std::string> Codex::build(store::Store& store, Volume volume, std::stop_token stop) {
  // A load asked to stop ends between two groups: one group is the longest wait.
  const auto stopped = [&stop] { return stop.stop_requested(); };
  auto battle = checked_group<Battle>(store, volume, store::Group::Battle);
  if (!battle) return std::unexpected(std::move(battle.error()));
  if (stopped()) return std::unexpected(std::string(kStoppedText));
  auto fieldui = checked_group<FieldUi>(store, volume, store::Group::FieldUi);
  if (!fieldui) return std::unexpected(std::move(fieldui.error()));
  if (stopped()) return std::unexpected(std::string(kStoppedText));
  auto newgame = checked_group<NewGame>(store, volume, store::Group::NewGame);
  if (!newgame) return std::unexpected(std::move(newgame.error()));
  if (stopped()) return std::unexpected(std::string(kStoppedText));
  auto loaddisp = checked_group<LoadDisp>(store, volume, store::Group::LoadDisp);
  if (!loaddisp) return std::unexpected(std::move(loaddisp.error()));
  if (stopped()) return std::unexpected(std::string(kStoppedText));
  auto world = checked_group<World>(store, volume, store::Group::World);
  if (!world) return std::unexpected(std::move(world.error()));
  // The area group read once per volume; bytes left over are the store's text.
  if (stopped()) return std::unexpected(std::string(kStoppedText));
  auto area = store.group_checked<AreaTable>(volume, store::Group::Area, &AreaTable::read);
  if (!area) return std::unexpected(std::move(area.error()));
  if (stopped()) return std::unexpected(std::string(kStoppedText));
  auto dungeon = store.group_checked<DungeonTable>(volume, store::Group::Dungeon, &DungeonTable::read);
  if (!dungeon) return std::unexpected(std::move(dungeon.error()));
  if (stopped()) return std::unexpected(std::string(kStoppedText));
  return from_groups({*battle, *fieldui, *newgame, *loaddisp, *world, *area, *dungeon}, volume);
}

std::expected<Codex, std::string> Codex::open(Volume volume, const std::filesystem::path& path, std::stop_token stop) {
  // 1. A store of the codex's own: a volume rebuilt while the launcher runs is read anew
  //    when it is opened again, where the process's store would answer its first tables.
  auto own = std::make_shared<store::Store>(std::filesystem::path{});
  own->set_disc(volume, path);
  // 2. The image opens as a container or an ISO image, opened by the store that reads
  //    its groups next: a container is opened once for the check and every group.
  auto source = own->opened_disc(volume);
  if (!source) return std::unexpected(fmt::format("{}: {}", path.string(), source.error().display()));
  // 3. It carries the generated tables; the entry itself is not needed.
  const std::string battle_file = fmt::format("TOVEL/TABLES/{}.bin", store::group_name(store::Group::Battle));
  if (auto found = (*source)->find(battle_file); !found)
    return std::unexpected(fmt::format("{}: {}", path.string(), found.error().display()));
  // 4. A group that cannot be read is a text, never a stop.
  auto built = build(*own, volume, stop);
  if (!built) return std::unexpected(fmt::format("{}'s tables: {}", volume.title(), built.error()));
  built->store_ = std::move(own);
  return std::move(*built);
}

const CodexItem* Codex::item(const ItemKey& key) const {
  const auto it = std::lower_bound(items.begin(), items.end(), key,
                                   [](const CodexItem& item, const ItemKey& k) { return item.key < k; });
  return it != items.end() && it->key == key ? &*it : nullptr;
}

const Trader* Codex::trader(std::uint16_t id) const {
  for (const Trader& t : traders)
    if (t.id == id) return &t;
  return nullptr;
}

bool item_before(const Codex& codex, const ItemKey& a, const ItemKey& b) {
  if (a.group != b.group) return a.group < b.group;
  if (a.table != b.table) return a.table < b.table;
  const CodexItem* x = codex.item(a);
  const CodexItem* y = codex.item(b);
  const std::string left = x ? spans_text(x->name) : std::string{};
  const std::string right = y ? spans_text(y->name) : std::string{};
  return left < right;  // std::string compares bytes as unsigned characters
}

}  // namespace tovel::codex
