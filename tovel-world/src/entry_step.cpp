#include <algorithm>
#include <utility>

#include "tovel/data/log.h"
#include "tovel/data/volume.h"
#include "tovel/world/cast_row.h"
#include "tovel/world/combat_ops.h"
#include "tovel/world/systems/npc_cast.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

const log::Target kEntryLog{"tovel_world::entry"};

// Save byte 0x652F set to 1 starts a boss fight in its third form.
constexpr std::size_t kBossFlag = 0x652F;

std::size_t room_event_count(const CombatEntryLists& lists) {
  const auto a = std::ranges::count_if(lists.list_a, [](const FileEntry& e) { return e.kind >= 0; });
  const auto b = std::ranges::count_if(lists.list_b, [](const FileEntry& e) {
    const auto kind = static_cast<std::uint16_t>(e.kind);
    return kind == 5 || kind == 6;
  });
  return static_cast<std::size_t>(a + b);
}

// What a battle in the area is set up from besides the entry's value: the caller's value
// is the area's code; a dungeon's battle reads the kind and room the party is in from the
// town state, and its band from the area record's field type and rank, the pair the
// entry's encounter kind comes from too. Its class is the entry's code: the town state's
// dungeon, which the load also gives the build as its special code (131: four floors).
LayoutContext layout_context(std::int32_t entry_value, const EntryParams& params, const AreaRecord& record,
                             const TownState& place) {
  return {.entry_value = entry_value,
          .value = record.code,
          .entry_kind = static_cast<std::uint32_t>(place.kind),
          .entry_room = place.room,
          .encounter_type = record.field_type,
          .encounter_level = record.rank,
          .encounter_class = static_cast<std::uint32_t>(params.code)};
}

}  // namespace

void WorldState::area_entry_step(const std::array<std::uint8_t, 32>& input, Cast& cast) {
  // 1. Once per world, and only with an area to enter.
  if (combat.entry_done || !area) return;
  CombatOps& ops = combat_ops(combat);

  // 2, 3. The step sees and may change copies of the lists.
  const EntryParams params = entry_params(volume, area_record, place, file_list.get());
  CombatEntryLists lists{entry_list_a, entry_list_b, &placement_records};
  std::vector<PlacementRecord> placements = placement_records;
  lists.placements = &placements;

  // 4.
  const EncounterLayout layout =
      area->encounter_layout(layout_context(party.shared_entry, params, area_record, place));

  // 5. The player's point: its character when it has one, else where the party entered.
  const CombatInputs inputs = combat_inputs();
  const ArchiveRef archive = assets;
  ps2f::Vec4 player = entry_place.position;
  if (combat.player_slot && combat.party_ai.follow_ais.contains(*combat.player_slot)) {
    player = combat.scene.at(*combat.player_slot).pos;
  }

  // 6, 7. The entries of kinds 3 and 4 start their characters through the callback.
  const std::uint8_t rows_volume = volume;
  const CastRowEffect place_chara{
      .cast = cast.npcs_edit(),
      .rows = [rows_volume](std::int32_t n) { return chara_row(Volume::from_index(rows_volume), n); },
      .starter = chara->row_starter(),
      .volume = volume,
      .a = place.kind,
      .b = place.dungeon,
      .world = this};
  CombatEntryContext entry{.npcs = cast.npcs_edit(), .volume = volume, .kind = place.kind, .value = place.dungeon,
                           .player = player, .place_chara = &place_chara};
  // The context refills the world's one grid buffer and hands it back.
  CombatContext context = combat_context(*area, camera, save_record.save, input, inputs, std::move(combat_grid));

  // 8.
  const CombatEntryAnswer answer = ops.combat_entry_step(*this, context, params, lists, layout, entry);
  combat_grid = std::move(context.grid);

  // 9. The field's generator goes on from where its encounters left it.
  if (answer.rng) area->base_edit().rng = answer.rng;
  if (answer.point) {
    AreaCommon& common = area->base_edit();
    common.entry_point = {1, (*answer.point)[0], (*answer.point)[1]};
  }
  // 10.
  cast.on_entry(this);

  // 11. The boss: a missing file leaves the area without its fight.
  if (answer.boss) {
    const std::uint32_t boss_value = ops.boss_value(*this);
    auto files = ops.load_boss_files(archive, *answer.boss, boss_value, place.dungeon);
    if (!files) {
      kEntryLog.warn("the boss's files: {}", files.error());
    } else {
      const std::shared_ptr<const combat::BossRecord> record = std::move(*files);
      const ps2f::Vec4 point = area->boss_point().value_or(player);
      BossArena arena = area->boss_arena();
      if (!arena.present()) arena = BossArena{.mode = 0};
      BossParams boss = boss_params_default();
      boss.added = {static_cast<std::int32_t>(event_flags), event_id, place.kind};
      ops.boss_setup(*this, record, point, arena, boss, camera, save_record.save.u8_at(kBossFlag) == 1);
    }
  }
  // 12.
  if (place.floor >= 0 && place.room >= 0) {
    const std::size_t n = room_event_count(lists);
    for (std::size_t i = 0; i < n; ++i) area->room_event(place.floor, place.room);
  }
}

}  // namespace tovel::world
