#pragma once
// The parts of entering an area that decide rather than build: the save record as the
// world keeps it and back, which restock a change of place runs, what the journal hears
// of the place entered, which loading card shows, and how long the disc would have held
// the picture.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "tovel/data/archive.h"
#include "tovel/events/event.h"
#include "tovel/game/place_lookups.h"
#include "tovel/world/save_record.h"
#include "tovel/world/town.h"

namespace tovel::world {
class RestockSides;
}

namespace tovel {

struct SessionState;
struct AreaTable;
struct DiscModel;
namespace desktop {
struct SaveContext;
}

// The save record the scenes hand on, as the world keeps it, field by field; the two
// conversions undo each other.
world::WorldSaveRecord world_record_of(desktop::SaveContext save);
desktop::SaveContext save_context_of(world::WorldSaveRecord record);

// 0 no restock, 1 the world's side, 2 the battle's side and the world's.
std::int32_t restock_kind(const world::TownState& place);

// What the journal hears of an entry into `place`: a new place, a new floor of the same
// dungeon, or nothing. `table` (the volume's area table, none when it could not be read)
// names the server of a special area.
std::optional<events::Event> place_report(const world::TownState& place, const std::optional<GateArea>& gate,
                                          const AreaTable* table, const SaveData& save);

// The loading card an entry shows: 0 a town's, 1 and 2 the field and dungeon ones; none
// when the entry shows none. `one_shot` is the session's second world byte.
std::optional<std::uint32_t> loading_kind(const world::TownState& place, const std::optional<GateArea>& gate,
                                          bool one_shot);

// The frames a disc of the model would have held the picture for the members read, less
// those already read since the last scene switch.
std::uint32_t load_hold_frames(const DiscModel& model, const std::set<ArchiveRead>& reads,
                               const std::set<std::string>& already_read);

// The game's two restock sides: the battle's restocks the party members' shops from the
// volume's item tables; the world's (the town shops) has no part of its own yet.
std::unique_ptr<world::RestockSides> game_restock_sides();

// Entry step 1: the shops restocked for the change of place in the save record. A disc
// that cannot be opened or identified is a warning and no restock.
void restock_for_entry(const SessionState& session, desktop::SaveContext& save, world::RestockSides& sides);

// Entry step 7: the place entered told to the journal, through the frame's collection
// when one runs, else queued with the session's pending events. `save` is the new
// world's image.
void report_entry(SessionState& session, const SaveData& save);

}  // namespace tovel
