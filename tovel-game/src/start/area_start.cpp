#include <fmt/format.h>

#include "desktop/desktop_events.h"
#include "tovel/data/disc_source.h"
#include "tovel/game/place_lookups.h"
#include "tovel/game/story_session.h"
#include "tovel/game/story_start.h"
#include "tovel/world/town.h"

namespace tovel {

std::expected<std::unique_ptr<Mode>, std::string> start_in_area_mode(const mode_choice::World* world,
                                                                     const mode_choice::Area* area,
                                                                     const ModeOptions& options, ArchiveRef archive) {
  // 1, 2. The disc and a fresh new game.
  auto source = open_disc_source(options.disc);
  if (!source) return std::unexpected(fmt::format("{}: {}", options.disc.string(), source.error().display()));
  auto state = world && options.events ? world_start_state(*source) : new_game_state(*source);
  if (!state) return std::unexpected(std::move(state.error()));
  if (!state->save.save) return std::unexpected("the new game has no save");
  SaveData& save = *state->save.save;
  // 3, 4. The town the session stands in.
  if (world && world->town) save.set_u8(world::TownState::kSaveTown, static_cast<std::uint8_t>(*world->town));
  world::TownState town = world::TownState::from_save(save);
  std::optional<GateArea> gate;
  if (area) {
    // 5 to 7. The area by its number, entered from the save's town. A layout suffix is
    // refused, with no fallback to area 27: the start record's layout values are not known.
    if (area->layout)
      return std::unexpected(fmt::format("{}:{}: a layout suffix is not ported yet (the start record's layout values "
                                         "are not known)", area->dungeon ? "dungeon" : "field", area->area));
    if (area->area < 0) return std::unexpected(fmt::format("area {}: no words make it", area->area));
    auto found = gate_area_by_number(std::move(*source), static_cast<std::uint32_t>(area->area), false);
    // The console looked area 27 up instead for some failed numbers; which ones is a
    // fact of the area data only the console program holds, so none are.
    if (!found) return std::unexpected(std::move(found.error()));
    gate = std::move(*found);
    town.apply(world::TownRecord{world::TownRecord::kFull, 1, std::max(town.place, 0), area->area, -1, -1, -1}, save);
    if (area->dungeon) town.set(2, 0, save);
  }
  // 8.
  SessionInputs inputs{options.disc, std::move(archive), options.events, options.card, 0};
  auto session = Session::start_in_area(std::move(inputs), std::move(state->save),
                                        std::make_unique<DesktopEvents>(std::move(state->events)), std::move(gate), town);
  if (!session) return std::unexpected(std::move(session.error()));
  return std::unique_ptr<Mode>(std::move(*session));
}

}  // namespace tovel
