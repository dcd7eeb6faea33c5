// A dungeon floor's rooms as entries, and the characters an area brings along made.
#include <algorithm>

#include "tovel/battle/scene.h"
#include "tovel/battle/spawn.h"

namespace tovel::battle {
namespace {

// A room's draw below 100: under 10 its first type, under 30 its second, else nothing.
constexpr std::uint32_t kFirstBelow = 10, kSecondBelow = 30, kDrawRange = 100;
// Kind 20 is the one precheck looks up among the save's taken objects, so a marked room of that
// kind spawns nothing once its word is stored there.
constexpr std::int32_t kSealedType = 44, kTakenType = 20;

// One draw is spent on each call, even when it gives nothing. A draw of 9 gives the first type, 10
// the second and 30 none.
std::optional<std::int32_t> drawn_type(const DungeonLayout& layout, const DrawBelow& draw_below) {
  const std::uint32_t d = draw_below(kDrawRange);
  if (d < kFirstBelow) return layout.drawn_types[0];
  if (d < kSecondBelow) return layout.drawn_types[1];
  return std::nullopt;
}

// With an id of 7, the room at 3, 5 gets the key {2, 7, 3, 5}.
std::array<std::int32_t, 4> room_key(const EntryCx& cx, std::int32_t x, std::int32_t y) {
  return {2, cx.id_for(2), x, y};
}

// Each room of the mark, among those looked at, taken and handed to f.
template <class F>
void take_rooms(DungeonLayout& layout, std::uint8_t mark, F&& f) {
  // The smaller of the two sizes keeps a short layout in bounds; rooms past kLooked keep their
  // mark.
  const std::size_t looked = std::min(layout.rooms.size(), DungeonLayout::kLooked);
  for (std::size_t i = 0; i < looked; ++i) {
    RoomCell& room = layout.rooms[i];
    if (room.kind != mark) continue;
    // The mark changes before f runs and whatever f does, so a room whose draw gave nothing is
    // used up as well and is not drawn for again.
    room.kind = DungeonLayout::kTakenRoom;
    f(room);
  }
}

}  // namespace

EntryPlacement dungeon_entry(const ps2f::Vec4& at, std::int32_t type, const std::array<std::int32_t, 4>& key) {
  EntryPlacement p;
  p.position = at;
  // A save bit of -1 keeps precheck from reading the area's flags for this entry.
  p.save_bit = p.group_mode = p.group_kind = p.group_size = -1;
  p.mode = 1;
  p.kind = type;
  p.key = key;
  p.cell = {-1, -1};
  p.group_word = 2;
  // Since this is not -1, step_member keeps the room's own height instead of asking the world for
  // the ground.
  p.ground = 0;
  return p;
}

std::uint32_t room_value(const DungeonLayout& layout) {
  const std::size_t looked = std::min(layout.rooms.size(), DungeonLayout::kLooked);
  // The test comes before the decrement, so the walk runs from the last room looked at down to 0
  // and an empty layout falls through. The room's w is handed back as a value, not as a
  // coordinate.
  for (std::size_t i = looked; i-- > 0;) {
    if (layout.rooms[i].kind != DungeonLayout::kTakenRoom) return layout.rooms[i].position.w;
  }
  return layout.items.empty() ? 0 : layout.items.back().value;
}

void room_cells(EntryChains& chains, EntryCx& cx, EntryObject& hooks, DungeonLayout& layout,
                const DrawBelow& draw_below) {
  // Rooms draw before items, each in list order; changing that order would hand the same random
  // numbers to different places.
  take_rooms(layout, 0, [&](const RoomCell& room) {
    if (const auto type = drawn_type(layout, draw_below)) {
      entry::pick_foe_kind(chains, cx, hooks, dungeon_entry(room.position, *type, room_key(cx, room.room_x, room.room_y)));
    }
  });
  for (const RoomItem& item : layout.items) {
    if (const auto type = drawn_type(layout, draw_below)) {
      entry::pick_foe_kind(chains, cx, hooks, dungeon_entry(item.position, *type, room_key(cx, item.room_x, item.room_y)));
    }
  }
}

void room_marked_cells(EntryChains& chains, EntryCx& cx, EntryObject& hooks, DungeonLayout& layout) {
  // When no case below applies the type stays -1, which step_member turns away by its range check
  // on the gimmick table; the rooms are marked taken all the same.
  std::int32_t type = -1;
  // The lowest bit wins over the next, and both win over type_word: flags of 3 give kind 44.
  if ((layout.marked_flags & 1) != 0) type = kSealedType;
  else if ((layout.marked_flags & 2) != 0) type = kTakenType;
  else if (layout.type_word >= 0 && static_cast<std::size_t>(layout.type_word) < layout.kind_types.size())
    type = layout.kind_types[static_cast<std::size_t>(layout.type_word)];
  take_rooms(layout, 2, [&](const RoomCell& room) {
    EntryPlacement p = dungeon_entry(room.position, type, room_key(cx, room.room_x, room.room_y));
    // Only the low byte of room_y picks the angle, so -1 reads as 255. Past the end of the angles
    // the heading stays as dungeon_entry left it.
    const auto at = static_cast<std::size_t>(static_cast<std::uint8_t>(room.room_y));
    if (at < layout.angles.size()) p.heading = layout.angles[at];
    entry::pick_foe_kind(chains, cx, hooks, p);
  });
}

namespace entry {

// Made characters go straight into the scene with their state and entry, with no draw, precheck or
// key match. The group's index is the list number Scene::push takes: 0 party, 1 foes, 2 others.
std::vector<Slot> add_prepared(EntryChains& chains, EntryCx& cx, const PreparedGroups& groups) {
  std::vector<Slot> slots;
  Scene& scene = cx.scene_ref();
  std::vector<EnemyState>& states = cx.states_ref();
  for (std::uint8_t list = 0; list < groups.size(); ++list) {
    for (const PreparedChara& c : groups[list]) {
      const Slot slot = scene.push(c.body, list);
      // The states run parallel to the slots and are only ever grown here, so that the write below
      // has its place.
      if (states.size() < scene.slot_count()) states.resize(scene.slot_count());
      states[slot] = c.state;
      chains.cover(slot);
      chains.entries[slot] = c.entry;
      slots.push_back(slot);
    }
  }
  return slots;
}

}  // namespace entry
}  // namespace tovel::battle
