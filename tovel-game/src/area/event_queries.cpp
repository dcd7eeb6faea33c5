// The questions the area's scripts ask while they run: where the player is, who is in
// the party, whether a menu is open, where a marker stands, what the pad gave. They are
// answered from riv everi, the field UI and the frame's pad, and write no trace line.
#include <array>
#include <cstdint>
#include <optional>

#include "tovel/data/world_tables.h"
#include "tovel/event/state.h"
#include "tovel/fieldui/state.h"
#include "tovel/game/area_events.h"
#include "tovel/game/special_areas.h"
#include "tovel/world/chara/markers.h"
#include "tovel/world/host_commands.h"
#include "tovel/world/world.h"

namespace tovel {

namespace area_events {

const world::MarkerLookup& area_markers() {
  // A marker is a named dummy of the area's scene file, named through the volume's
  // marker table; a volume without the table finds none (said once by the reader).
  static const world::MarkerLookup lookup = [](const desktop::QrsFile& file, std::uint8_t volume,
                                               std::uint32_t n) -> std::optional<world::Marker> {
    const World* tables = world::readable_world_tables(volume);
    if (!tables) return std::nullopt;
    const chara::DummyPose pose = chara::area_marker(file, tables->markers, n);
    if (!pose.found) return std::nullopt;
    return world::Marker{pose.position, {pose.rotation[0], pose.rotation[1], pose.rotation[2], ps2f::kOne}};
  };
  return lookup;
}

std::optional<std::uint32_t> position_angle(const std::array<world::EventPlacement, 16>& positions,
                                            const std::array<std::uint32_t, 4>& at) {
  for (const world::EventPlacement& p : positions)
    if (p.x == at[0] && p.y == at[1] && p.z == at[2]) return p.angle;
  return std::nullopt;
}

}  // namespace area_events

event::Place AreaEventHost::place() const {
  // The town's row is the server its gate stands on; the world's place and section are
  // the scripts' field and dungeon numbers, its room their block.
  const world::TownState& p = scene.world->place;
  return {p.kind, p.row, p.place, p.dungeon, p.section, p.floor, p.room};
}

event::PartyAnswer AreaEventHost::party() const {
  event::PartyAnswer out;
  out.slots = scene.world->party.party_ids;
  for (const std::int32_t id : out.slots) out.count += id >= 0 ? 1 : 0;
  return out;
}

bool AreaEventHost::game_over() const {
  // The frame's own stage takes the world's flag and starts the screen before the scripts
  // step again, so a started screen counts as the flag.
  return scene.world->link.game_over != 0 || scene.game_over.has_value();
}

std::optional<std::int32_t> AreaEventHost::field_menu() const {
  if (!scene.field_ui) return std::nullopt;
  const std::int32_t open = scene.field_ui->open_menu_id();
  if (open < 0) return std::nullopt;
  return open;
}

bool AreaEventHost::pad_pushed(std::uint32_t mask) const { return (scene.host.pad.pressed & mask) != 0; }

std::optional<event::MarkerPlace> AreaEventHost::marker(i16 n) {
  const world::WorldState& w = *scene.world;
  if (!w.area || n < 0) return std::nullopt;
  const auto found = world::find_marker(*w.area, w.volume, static_cast<std::uint32_t>(n), area_events::area_markers());
  if (!found) return std::nullopt;
  // The marker's turn about the upright axis is the way it faces.
  return event::MarkerPlace{static_cast<std::uint16_t>(w.place.floor), static_cast<std::uint16_t>(w.place.room),
                            found->point.x, found->point.y, found->point.z, found->value.y};
}

std::uint32_t AreaEventHost::player_distance(const std::array<std::uint32_t, 3>& point) const {
  return scene.world->player_distance({point[0], point[1], point[2], ps2f::kOne});
}

bool AreaEventHost::target_alive(std::uint32_t target, std::uint32_t, i16) {
  return scene.world->code_present(target);
}

std::optional<event::StoryAreaEntry> AreaEventHost::story_area(i16 code) const {
  const auto* found = scene.host.special_areas.find(code);
  if (!found) return std::nullopt;
  return story_area_entry(*found);
}

bool AreaEventHost::boss(i16 code) const {
  const world::BossEncounter& b = scene.world->combat.boss_fight;
  return b.id >= 0 && b.id == code && (b.finished & 1u) == 0;
}

event::TeachInput AreaEventHost::teach_input() {
  // The third lesson's input counts once: reporting it raises the output flag, after
  // which the scene marks the lesson done.
  const event::TeachInput in = record.bits;
  if (in[2] == 1) {
    record.bits[2] = 0;
    record.output = 1;
  }
  return in;
}

}  // namespace tovel
