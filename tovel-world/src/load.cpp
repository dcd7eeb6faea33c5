#include "tovel/world/load.h"

#include <algorithm>
#include <utility>

#include <fmt/core.h>

#include "tovel/battle/param.h"
#include "tovel/data/log.h"
#include "tovel/data/sjis.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/combat/gimmick_cast.h"
#include "tovel/world/combat/setup.h"
#include "tovel/world/systems/field_types.h"
#include "tovel/world/systems/npc_cast.h"
#include "tovel/world/town/cast.h"

namespace tovel::world {
namespace {

const log::Target kLoadLog{"tovel_world::load"};

constexpr std::uint32_t kNoFieldColour = 0xC000;
constexpr std::int32_t kLastTown = 5;
// Only the fourth volume has a sixth town.
constexpr std::uint8_t kSixthTownVolume = 3;

// The save byte a load marks, put back when the load fails,
// so the record handed back is the one the session gave.
struct Undo {
  std::uint8_t loaded = 0;
};

std::unexpected<LoadFailure> failed(std::string error, WorldSaveRecord& record, const Undo& undo) {
  record.save.set_u8(kSaveLoaded, undo.loaded);
  return std::unexpected(LoadFailure{std::move(error), std::move(record)});
}

struct TextLists {
  std::vector<std::string> texts;
  std::vector<std::string> chara_files;
};

TextLists text_lists(WorldNeighbours& n, Volume volume) {
  TextLists lists;
  for (const CharacterName& row : n.character_rows(volume)) {
    const std::vector<std::uint8_t> name = sjis::encode(row.name.value_or(""));
    lists.texts.emplace_back(name.begin(), name.end());
    lists.chara_files.emplace_back(row.model.value_or(""));
  }
  return lists;
}

void clear_cast_values(PartyBlock& party) {
  for (CastEntry& e : party.cast_entries.entries) e.value = 0;
}

Built<PlayerModel> load_player_model(WorldNeighbours& n, const ArchiveRef& assets, const combat::CombatSetup* shared,
                                const SaveData& save) {
  const std::optional<std::string> name = n.member_model_name(shared, save);
  auto record = n.load_special_model(assets, name ? std::string_view(*name) : kDefaultPlayerModel);
  if (!record) return std::unexpected(std::move(record.error()));
  return PlayerModel{std::move(*record), {}};
}

// The camera approaches a character by the two words of its battle record that its
// scene slot takes too; a character past the party's records has none.
std::array<std::uint32_t, 2> approach_words(const SaveData& save, std::int32_t id) {
  if (id < 0 || static_cast<std::size_t>(id) > battle::Param::kLastPc) return {};
  const battle::Param param = battle::Param::load(save, static_cast<std::size_t>(id));
  return {param.head.body_radius, static_cast<std::uint32_t>(param.head.word32)};
}

// The character cast: the player's body, then each party member's and each other
// registered character's that has a body file, as the area's set-up enters them. A body
// that does not load is left out here; the set-up says why when it loads it again.
combat::CharacterCast party_cast(const ArchiveRef& assets, const combat::ModelRecord* player, const PartyBlock& party,
                                 std::span<const std::string> chara_files, const SaveData& save) {
  std::vector<combat::CastCharacter> characters;
  if (player) characters.push_back({0, std::make_shared<const chara::Prop>(player->body), approach_words(save, 0)});
  const auto add = [&](std::int32_t id) {
    if (id <= 0 || static_cast<std::size_t>(id) >= chara_files.size() || chara_files[static_cast<std::size_t>(id)].empty())
      return;
    if (std::ranges::find(characters, id, &combat::CastCharacter::id) != characters.end() || !assets) return;
    auto body = chara::load_prop(*assets, chara_files[static_cast<std::size_t>(id)], "CMP_trall");
    if (body) characters.push_back({id, std::make_shared<const chara::Prop>(std::move(*body)), approach_words(save, id)});
  };
  for (std::size_t k = 1; k < 3 && k < party.party_ids.size(); ++k) add(party.party_ids[k]);
  for (const CastEntry& entry : party.cast_entries.entries) add(entry.id);
  return combat::character_cast(characters);
}

FollowCamera entry_camera(std::uint8_t volume, const EntryPlace& entry, const SaveData& save) {
  const ps2f::Vec4 orientation{0, 0, chara::world_angle_to_radians(static_cast<std::int16_t>(entry.facing)), 0};
  return FollowCamera::make(volume, entry.position, orientation, save.u8_at(kSaveCameraByte),
                            camera_style(save.u8_at(kSaveCameraStyle)));
}

// The stage events of an entry without the fresh-entry flag: 4/0 when the place changed,
// then 4/6.
std::vector<WorldEvent> entry_events(const TownState& place) {
  std::vector<WorldEvent> events;
  if (place_unchanged(place) == 1) events.push_back({.tag = WorldEvent::kStage, .first = 0});
  events.push_back({.tag = WorldEvent::kStage, .first = 6});
  return events;
}

void warn_map(Area& area, const ArchiveRef& assets, Volume volume, std::string_view what) {
  auto map = area.load_map(MapLoad{assets, volume});
  if (!map) kLoadLog.warn("{}: {}", what, map.error());
}

std::array<std::int32_t, 128> saved_rooms(const SaveData& save) {
  std::array<std::int32_t, 128> rooms{};
  for (std::size_t i = 0; i < rooms.size(); ++i) rooms[i] = save.i8_at(kSaveRooms + i);
  return rooms;
}

// Step 6: a field's record takes the special area of its code.
AreaRecord field_record(WorldNeighbours& n, Volume volume, const AreaRecord& given, const TownState& place,
                        const SaveData& save) {
  const bool asked = (save.u8_at(kSaveAskedFlag) & 0x40u) != 0;
  const std::optional<SpecialArea> special = n.special_area(volume, place.dungeon, asked);
  AreaRecord record = given;
  record.code = place.dungeon;
  const bool applies = special && place.dungeon != 0;
  if (applies && save.u8_at(kSaveSpecialSwitch) == 0) record.special_value = special->special_value;
  record.override_level = applies ? special->override_level : 255;
  record.level_word = applies ? special->level_word : 0;
  record.special_flag = special && place.dungeon != 0 && special->flag != 0 ? 1 : 0;
  return record;
}

}  // namespace

std::uint32_t place_unchanged(const TownState& p) {
  const bool same = p.kind == p.previous_kind && p.place == p.previous_place && p.dungeon == p.previous_dungeon &&
                    p.section == p.previous_section;
  return same ? 2 : 1;
}

std::uint32_t warm_count(const EntryCounts& counts) {
  const std::int64_t n = static_cast<std::int64_t>(counts.base) + (counts.fresh_entry ? 2 : 12);
  return static_cast<std::uint32_t>(std::max<std::int64_t>(n, 0));
}

FieldSave FieldSave::fresh() {
  FieldSave save;
  save.state[0].z = 750;
  save.state[1].w = 0x3F000000u;  // 0.5
  return save;
}

std::expected<WorldState, LoadFailure> load_town(WorldNeighbours& n, ArchiveRef assets, WorldSaveRecord record,
                                                 const TownState& place, const AreaRecord& area_record,
                                                 const std::array<std::uint8_t, 32>& entry_data) {
  const Undo undo{record.save.u8_at(kSaveLoaded)};
  // 1-2. The volume and the character names.
  Built<Volume> volume = n.volume();
  if (!volume) return failed(std::move(volume.error()), record, undo);
  const auto v = volume->index();
  TextLists lists = text_lists(n, *volume);

  // 3. The town number; a byte of any value names a town or fails here.
  const std::int32_t town_number = record.save.i8_at(TownState::kSaveTown);
  if (town_number < 0 || town_number > kLastTown) {
    return failed(fmt::format("town {}: no such Root Town", town_number), record, undo);
  }
  if (town_number == kLastTown && v != kSixthTownVolume) {
    return failed(fmt::format("town {}: {} has none", town_number, volume->debug_text()), record, undo);
  }

  // 4-5. The town's area state and its systems.
  record.save.set_u8(kSaveLoaded, 1);
  const bool special = record.save.u8_at(kSaveSpecialSwitch) != 0;
  Built<std::unique_ptr<Area>> town = n.town({town_number, record.area_mark, assets, v, special});
  if (!town) return failed(std::move(town.error()), record, undo);
  n.restore_systems(**town, record.system_values);

  // 6-7. Where the player stands; a town without its map still plays.
  const TownEntry entry = n.town_entry(**town, entry_data);
  warn_map(**town, assets, *volume, "the town's map");

  // 8. The gate. Which file it is only a disc decides, so a town whose gate fails plays
  // without one rather than not at all.
  std::shared_ptr<const chara::RaceGate> gate;
  if (auto built = n.race_gate(assets, v, (**town).scene_file().get())) {
    gate = std::move(*built);
  } else {
    kLoadLog.warn("the town's gate: {}", built.error());
  }

  // 9-10. Area combat and the town's encounters.
  auto shared = n.load_area_combat();
  if (!shared) return failed(std::move(shared.error()), record, undo);
  CombatState combat = CombatState::make(*shared, record.world_random);
  auto encounters = n.town_encounters(v, town_number, **town, combat);
  if (!encounters) return failed(std::move(encounters.error()), record, undo);
  combat.encounters = std::move(*encounters);

  // 11. The player's model.
  Built<PlayerModel> model = load_player_model(n, assets, combat.shared.get(), record.save);
  if (!model) return failed(std::move(model.error()), record, undo);

  // 12-13. The entry place and the camera.
  EntryPlace entry_place{entry.position, entry.facing, n.start_camera(place.kind, entry.position, entry.facing)};
  FollowCamera camera = entry_camera(v, entry_place, record.save);
  (**town).note_entry_xy(entry_place.position.x, entry_place.position.y);

  // 14-15. The first events and the world. The town's characters come from the sources
  // its NPC cast is handed before the flag race wraps it.
  std::unique_ptr<Cast> npcs = n.npc_cast();
  if (NpcCast* cast = npcs ? npcs->npcs_edit() : nullptr) {
    if (auto sources = n.town_cast_sources(assets, v, town_number))
      town::town_cast_state(*cast).sources = std::move(sources);
  }
  WorldState world = WorldState::make({
      .save_record = std::move(record),
      .volume = v,
      .place = place,
      .town = std::move(*town),
      .model = std::move(*model),
      .camera = camera,
      .combat = std::move(combat),
      .assets = std::move(assets),
      .texts = std::move(lists.texts),
      .chara_files = std::move(lists.chara_files),
      .entry_place = entry_place,
      .events = entry_events(place),
      .cast = n.npc_cast(),
  });

  // 16-17. The town's colour value, and the flag race cast around an empty NPC cast.
  world.area_record = area_record;
  world.area_record.special_value = special ? 3 : 2;
  world.cast.put(n.flag_race(std::move(gate), std::move(npcs)));
  return world;
}

std::expected<WorldState, LoadFailure> WorldState::load(WorldNeighbours& n, LoadArgs args) {
  WorldSaveRecord& record = args.save_record;
  const TownState& place = args.place;
  const std::int32_t kind = place.kind;
  const bool fresh = args.entry_counts.fresh_entry != 0;

  if (kind == 0) {
    // T1-T5: the town keeps nothing of the previous area.
    auto town = load_town(n, std::move(args.assets), std::move(record), place, args.area_record,
                          args.entry_counts.entry_data);
    if (!town) return town;
    WorldState& world = *town;
    world.combat.mt = Mt19937::warmed(warm_count(args.entry_counts), world.combat.mt_counter);
    clear_cast_values(args.party);
    world.party = args.party;
    if (fresh && world.step_phase == 0) {
      world.step_phase = 1;
      std::erase_if(world.events, [](const WorldEvent& e) { return e.tag == WorldEvent::kStage && e.first == 0; });
      world.events.push_back({.tag = WorldEvent::kStage, .first = place_unchanged(place)});
    }
    return town;
  }

  const Undo undo{record.save.u8_at(kSaveLoaded)};
  // 2-5. The volume, the names, the party, and the mark of a load.
  Built<Volume> volume = n.volume();
  if (!volume) return failed(std::move(volume.error()), record, undo);
  const auto v = volume->index();
  TextLists lists = text_lists(n, *volume);
  PartyBlock party = args.party;
  clear_cast_values(party);
  record.save.set_u8(kSaveLoaded, 1);

  // 6-8. The area record, the field type's colour and the battle generator.
  const AreaRecord area_record =
      kind == 1 ? field_record(n, *volume, args.area_record, place, record.save) : args.area_record;
  const auto type_info = systems::field_type_info(area_record.field_type);
  const std::uint32_t colour = type_info ? type_info->colour : kNoFieldColour;
  std::uint16_t counter = record.mt_counter;
  Mt19937 mt = Mt19937::warmed(warm_count(args.entry_counts), counter);

  // 9-12. The area.
  std::unique_ptr<Area> area;
  ParkedFloors parked;
  if (kind == 1) {
    StoryMapBuild build{
        .carry = std::move(args.carry),
        .assets = args.assets,
        .save = record.save,
        .rng = mt,
        .head = {area_record.words[0], area_record.words[1], area_record.words[2], area_record.seed},
        .area_mark = record.area_mark,
        .story_block = record.story_block,
        .system_values = record.system_values,
        .code = place.dungeon,
        .previous_kind = place.previous_kind,
        .previous_code = place.previous_dungeon,
        .town_index = place.row,
        .field_type_value = colour,
        .volume = v,
        .story_value = area_record.story_value,
    };
    auto story = n.story_map(build);
    if (!story) return failed(std::move(story.error()), record, undo);
    area = std::move(*story);
    if (!area) {
      auto field = n.field(args.assets, v, area_record);
      if (!field) return failed(std::move(field.error()), record, undo);
      area = std::move(*field);
      const FieldSave state = record.field_state_tag != 0 ? FieldSave{record.field_state, record.field_value}
                                                          : FieldSave::fresh();
      n.restore_field(*area, record.system_values, state);
      warn_map(*area, args.assets, *volume, "the area's map");
    }
  } else if (kind == 2) {
    if (auto* floors = std::get_if<ParkedFloors>(&args.carry); floors && place.previous_kind == 2) {
      parked = std::move(*floors);
    }
    args.carry = {};
    const auto f = static_cast<std::size_t>(std::clamp(place.section, 0, 2));
    area = std::move(parked.floors[f]);
    if (area) {
      n.resume_floor(*area);
      AreaCommon& common = area->base_edit();
      common.mark_flag = 1;
      common.mark = {record.area_mark.value, 0};
      // Back on the first floor at the room the party left from, when the party steps
      // down again from floor 1 at that very room of a type without its own layout.
      const bool back = type_info && !type_info->flag && place.section == 0 && place.previous_section == 1 &&
                        place.room >= 0 && static_cast<std::uint32_t>(place.room) == parked.key;
      if (back) n.reenter_dungeon(*area, place.room);
    } else {
      auto dungeon = n.dungeon(args.assets, v, area_record, place, saved_rooms(record.save));
      if (!dungeon) return failed(std::move(dungeon.error()), record, undo);
      area = std::move(*dungeon);
    }
    n.restore_systems(*area, record.system_values);
    n.refresh_dungeon_systems(*area, mt);
    warn_map(*area, args.assets, *volume, "the area's map");
  } else {
    return failed(fmt::format("area {}: not a field or a dungeon", kind), record, undo);
  }

  // 13-16. The entry, area combat, the player's model and the battle state.
  const EntryPlace entry_place = area->entry_place(EntryContext{place});
  auto shared = n.load_area_combat();
  if (!shared) return failed(std::move(shared.error()), record, undo);
  Built<PlayerModel> model = load_player_model(n, args.assets, shared->get(), record.save);
  if (!model) return failed(std::move(model.error()), record, undo);
  CombatState combat = CombatState::make(*shared, record.world_random);
  combat.mt = std::move(mt);
  combat.mt_counter = counter;

  // 17. The area's cast: the party's characters, then the area's gimmicks for every foe
  //     its encounters can bring.
  combat.party_cast = party_cast(args.assets, model->record.get(), party, lists.chara_files, record.save);
  const EntryParams params = WorldState::entry_params(v, area_record, place, nullptr);
  const std::vector<std::int32_t> foes = n.area_foe_kinds(combat.shared.get(), params);
  Gimmicks gimmicks = n.load_gimmicks(args.assets, combat.shared.get(), foes);
  combat.gimmicks = std::move(gimmicks.record);
  combat.gimmick_value = combat.gimmicks ? gimmicks.value : 0;
  combat::install_area_cast(combat);

  // 18-19. The camera and the first events.
  FollowCamera camera = entry_camera(v, entry_place, record.save);
  area->note_entry_xy(entry_place.position.x, entry_place.position.y);
  std::vector<WorldEvent> events;
  std::uint32_t phase = 0;
  if (fresh) {
    events.push_back({.tag = WorldEvent::kStage, .first = place_unchanged(place)});
    phase = 1;
  } else {
    events = entry_events(place);
  }

  // 20. The world.
  WorldState world;
  world.combat = std::move(combat);
  world.player_model = std::move(*model);
  world.events = std::move(events);
  world.texts = std::move(lists.texts);
  world.chara_files = std::move(lists.chara_files);
  world.save_record = std::move(record);
  world.party = std::move(party);
  world.step_phase = phase;
  world.area_record = area_record;
  world.area = std::move(area);
  world.assets = std::move(args.assets);
  world.cast.put(n.npc_cast());
  world.place = place;
  world.parked_floors = std::move(parked);
  world.camera = camera;
  world.entry_place = entry_place;
  world.loaded_kind = static_cast<std::uint32_t>(kind);
  world.flags.combat_entry_flag = 1;
  world.volume = v;
  return world;
}

}  // namespace tovel::world
