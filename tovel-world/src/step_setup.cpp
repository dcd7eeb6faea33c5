// The entry set-up behind the black screen: the entry camera's preset, the player, the
// party members and the registered characters put into the battle scene, the rooms'
// bounds, the party's slots and the queued party orders; then the host hears that the
// area is set up.
#include <algorithm>
#include <array>
#include <string_view>

#include <fmt/core.h>

#include "frame_detail.h"
#include "tovel/data/log.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/chara/camera_rows.h"
#include "tovel/world/systems/field_types.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

const log::Target kStepLog{"tovel_world::step"};

constexpr std::array<std::string_view, 27> kPresetNames = {
    "7404cam", "7407cam", "7408cam", "7410cam", "7412cam", "7424cam", "7429cam", "7430cam", "7431cam",
    "7433cam", "7435cam", "7437cam", "7447cam", "7451cam", "7453cam", "7454cam", "7456cam", "7457cam",
    "7467cam", "7476cam", "7477cam", "7478cam", "7479cam", "7480cam", "7481cam", "7482cam", "7484cam",
};
constexpr std::uint32_t kFirstVolumeRows = 19;
constexpr std::uint32_t kPresetFound = 0x10000;
constexpr std::uint32_t kPresetStart = 0x1000000;
constexpr std::uint32_t kShortCamera = 150;
constexpr std::uint32_t kLongCamera = 65535;
constexpr std::size_t kStatesKept = 25887;
constexpr std::size_t kAnchorOff = 26481;
constexpr std::uint8_t kArrival = 6;
constexpr std::uint32_t kSetUpStage = 6;

// A placement byte's low three bits, read as a signed 3-bit number.
std::int32_t placement_mode(std::uint8_t byte) {
  const std::int32_t low = byte & 7;
  return low >= 4 ? low - 8 : low;
}

const CastEntry* entry_of(const CastEntries& entries, std::int32_t id) {
  const auto it = std::ranges::find(entries.entries, id, &CastEntry::id);
  return it == entries.entries.end() ? nullptr : &*it;
}

}  // namespace

void WorldState::run_setup() {
  CombatOps& ops = combat_ops(combat);
  // 1. A second pass through the set-up only tells the host again.
  flags.host_wait = 0;
  if (!flags.setup_done) {
    flags.setup_done = 1;
    // 2. The value the combat-entry step starts from.
    combat.entry_value = static_cast<std::uint32_t>(party.shared_entry);
    // 3. The entry's places.
    const EntryPlace entry = entry_place;
    // 4. Player placement.
    std::int32_t player_mode = 1, player_value = 0;
    if (const CastEntry* player = entry_of(party.cast_entries, 0)) {
      player_mode = placement_mode(player->mode);
      player_value = player->value;
    }
    // 5. Camera conditions.
    const std::int32_t k = place.kind, p = place.previous_kind, a = place.dungeon, b = place.section;
    const std::uint8_t w = flags.entry_camera_flag;
    const auto type = systems::field_type_info(area_record.field_type);
    const bool t = type && type->flag == 0;
    bool camera_flag = false;
    if (k == 2) {
      camera_flag = t && b == 0 && p == 0;
    } else if (p != 2) {
      camera_flag = !(k == 1 && p == 1);
    }
    const bool short_camera = k == 0 || (k == 1 && p == 0 && w == 0) || (k == 2 && t && w == 0 && b == 0 && p == 0);
    std::uint32_t start = short_camera ? kShortCamera : kLongCamera;
    // 6. Camera preset. A code the second table lacks answers row -1, which names no preset.
    const chara::CameraRow row = chara::camera_row_for_code(volume != 0, k, p, t, b, a, w);
    const std::uint32_t rows = volume != 0 ? kPresetNames.size() : kFirstVolumeRows;
    if (row.found && row.row >= 0 && static_cast<std::uint32_t>(row.row) < rows) {
      combat.camera_preset.name = std::string(kPresetNames[static_cast<std::size_t>(row.row)]);
      combat.camera_preset.file.reset();
      if (assets) {
        auto file = desktop::QrsFile::load(*assets, fmt::format("x{}", combat.camera_preset.name));
        if (file) combat.camera_preset.file = *file;
      }
      start |= kPresetFound;
    }
    // 7. The entry camera starts from the preset.
    if (k == 0 || (p == 0 && (k == 1 || (b == 0 && t)))) start |= kPresetStart;
    combat.camera_start = start;
    // 8. Character states: cleared on a fresh entry, else taken from the backup.
    const bool fresh = k == 0 || (k == 1 && p == -1) || (k == 1 && a == 13 && save_record.save.u8_at(kStatesKept) == 1) ||
                       (k == 2 && p == -1);
    if (fresh) {
      combat.chara_states.fill(nullptr);
    } else {
      combat.chara_states = party.chara_state_backup;
    }
    // 10. The optional anchor.
    std::optional<std::pair<std::int32_t, std::int32_t>> anchor;
    if (player_model.entry_anchor.present && save_record.save.u8_at(kAnchorOff) == 0) {
      anchor = std::pair{player_model.entry_anchor.a, player_model.entry_anchor.b};
    }
    // 11. The player.
    ops.enter_player_chara(*this, {entry.position, entry.facing, camera_flag, player_value, player_mode,
                                             anchor, k});
    // 12 and 13. Party members, then the other registered characters.
    const auto load_member = [&](std::int32_t id, std::string_view what) -> std::shared_ptr<chara::Prop> {
      auto model = chara->load_prop(assets, chara_files[static_cast<std::size_t>(id)], "CMP_trall");
      if (!model) {
        kStepLog.warn("{} {}: {}", what, id, model.error());
        return nullptr;
      }
      if (auto weapon = chara->member_model_name(*this, id)) {
        chara->attach_hands(**model, assets, weapon->first, weapon->second);
      }
      return *model;
    };
    const auto has_file = [&](std::int32_t id) {
      return id >= 0 && static_cast<std::size_t>(id) < chara_files.size() && !chara_files[static_cast<std::size_t>(id)].empty();
    };
    for (std::uint32_t place_k = 1; place_k < 3; ++place_k) {
      const std::int32_t id = party.party_ids[place_k];
      const CastEntry* cast_entry = id > 0 ? entry_of(party.cast_entries, id) : nullptr;
      if (!cast_entry || !has_file(id)) continue;
      // A character the scene holds already keeps its slot and loads nothing.
      if (std::ranges::find(combat.pairs, id, &SceneEntry::id) != combat.pairs.end()) continue;
      std::shared_ptr<chara::Prop> model = load_member(id, "party member");
      if (!model) continue;
      ops.enter_member_chara(*this, {id, entry.members[place_k - 1], entry.facing, cast_entry->value,
                                               placement_mode(cast_entry->mode),
                                               std::move(model), k, place_k});
    }
    for (std::uint32_t i = 0; i < party.cast_entries.entries.size(); ++i) {
      const CastEntry& cast_entry = party.cast_entries.entries[i];
      const std::int32_t id = cast_entry.id;
      if (id <= 0 || std::ranges::find(party.party_ids, id) != party.party_ids.end()) continue;
      if (std::ranges::find(combat.pairs, id, &SceneEntry::id) != combat.pairs.end() || !has_file(id)) continue;
      std::shared_ptr<chara::Prop> model = load_member(id, "registered character");
      if (!model) continue;
      ops.enter_member_chara(*this, {id, {0, 0, 0, ps2f::kOne}, 0, cast_entry.value,
                                               placement_mode(cast_entry.mode),
                                               std::move(model), k, i});
    }
  }
  // 14. Room bounds (only dungeons answer).
  if (area) {
    if (std::optional<RoomRect> rect = area->room_bounds(place.room)) {
      const RoomRect cut{static_cast<std::int16_t>(rect->x), static_cast<std::int16_t>(rect->y), rect->size};
      for (const SceneEntry& pair : combat.pairs) ops.write_room_bounds(*this, pair.slot, cut);
    }
  }
  // 15 and 16. The party is present, and its slots are counted again.
  chara->mark_party_present(*this);
  recompute_party_record();
  // 17. Party orders, in queue order.
  const ps2f::Vec4 reference = frame_detail::player_position(*this);
  const std::vector<std::uint64_t> orders = std::exchange(party_orders, {});
  for (std::uint64_t packed : orders) {
    PartyOrder order;
    order.selector = static_cast<std::uint16_t>(packed >> 16);
    order.value = static_cast<std::uint16_t>(packed >> 32);
    order.mode = static_cast<std::uint16_t>(packed >> 48);
    order.reference = reference;
    for (std::size_t i = 0; i < 5; ++i) order.ids[i] = party.cast_entries.entries[i].id;
    for (const ActionNote& note : ops.party_order(*this, order)) {
      if (note.kind != kArrival) continue;
      const CharRef& current = talk.current;
      const bool arrived = (current.tag() == CharTag::Member && note.id == current.id()) ||
                           (current.tag() == CharTag::Scene && current.slot() < combat.scene.slot_count() &&
                            note.slot == current.slot());
      if (arrived) {
        talk.previous = talk.current;
        talk.current = CharRef::none();
      }
    }
  }
  // 18. The host hears that the area is set up.
  if (host_handshake != 3) events.push_back({.tag = WorldEvent::kHandshake});
  events.push_back({.tag = WorldEvent::kStage, .byte = 1, .first = kSetUpStage});
  events.push_back({.tag = WorldEvent::kSetUp});
  step_phase = 2;
  step_count = 0;
}

}  // namespace tovel::world
