// The event block's helpers and its run with the area's own host: the entry data the
// world's area gives the scripts, the copy of their entry arrays the world keeps, and the
// placing of their characters once the scripts' entry pass is over.
#include "tovel/game/area_events.h"

#include <algorithm>

namespace tovel {
namespace area_events {
namespace {

void put_u16(std::array<std::uint8_t, 256>& out, std::size_t at, std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  out[at] = static_cast<std::uint8_t>(u & 0xFFu);
  out[at + 1] = static_cast<std::uint8_t>(u >> 8);
}

std::vector<world::EventPlacement> placements_of(const event::EventState& st) {
  std::vector<world::EventPlacement> out;
  out.reserve(st.positions.size());
  for (const event::PositionSlot& p : st.positions)
    out.push_back({p.x, p.y, p.z, p.w, p.posnum, p.angle, p.floor, p.block});
  return out;
}

}  // namespace

std::array<std::uint8_t, 256> entry_array_bytes(const event::EventState& state) {
  std::array<std::uint8_t, 256> out{};
  std::size_t at = 0;
  for (const auto* list : {&state.mc_entries, &state.entries}) {
    for (const event::EntrySlot& e : *list) {
      for (const std::int16_t v : {e.type, e.code, e.marker, e.param}) {
        put_u16(out, at, v);
        at += 2;
      }
    }
  }
  return out;
}

bool world_holds(const world::WorldState& world, const world::EventEntryWords& entry) {
  return std::ranges::any_of(world.link.events.placed, [&](const world::EventPlacing& p) {
    return std::ranges::find(p.cast, entry) != p.cast.end();
  });
}

void seed_entries(event::EventState& state, const world::Placements& entries) {
  // An entry's first word is its kind (3 and 4 are the cast the world counts), its
  // second the value; the first 16 character slots are the entry list.
  for (const world::PlacedEntity& e : entries.entities) {
    const auto free = std::ranges::find_if(state.busy_slots.begin(), state.busy_slots.begin() + event::kListSlots,
                                           [](const event::BusySlot& s) { return s.key < 0; });
    if (free == state.busy_slots.begin() + event::kListSlots) break;
    *free = event::BusySlot{static_cast<std::int32_t>(e.value & 0x7FFFFFFFu), static_cast<std::int16_t>(e.value >> 32)};
  }
  for (const world::PlacedPoint& p : entries.points) event::add_place(state, {p.x, p.y, 0}, p.value, p.facing, 0, 0);
}

void place_entries(AreaScene& scene) {
  world::WorldState& w = *scene.world;
  const event::EventState& st = scene.events->state;
  std::vector<world::EventEntryWords> main, cast, empty;
  for (const event::EntrySlot& e : st.mc_entries) {
    if (!main_entry_used(e)) continue;
    main.push_back(words_of(e));
  }
  for (const event::EntrySlot& e : st.entries) {
    if (!cast_entry_used(e) || world_holds(w, words_of(e))) continue;
    cast.push_back(words_of(e));
  }
  const auto trace = [&](std::string_view name, const world::EventEntryWords& e) {
    scene.host.push_trace(fmt::format("{} {} {} {} {}", name, e[0], e[1], e[2], e[3]));
  };
  for (const auto& e : main) trace("entry_mc", e);
  for (const auto& e : cast) trace("entry", e);
  w.place_entries(std::move(main), std::move(cast), placements_of(st));
  for (const event::EntrySlot& e : st.entries) {
    if (cast_entry_used(e)) continue;
    empty.push_back(words_of(e));
    trace("entry", empty.back());
  }
  w.place_more_entries(std::move(empty));
  w.link.events.entry_pending = 0;
  scene.phase = 3;
}

}  // namespace area_events

void run_area_events(AreaScene& scene) {
  AreaHostRecord record;
  AreaEventHost host(scene, record);
  run_event_block(scene, host, record);
}

}  // namespace tovel
