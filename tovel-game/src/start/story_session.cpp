/*
 * Starts play at a numbered story event instead of at the beginning of a new game. The number is
 * checked against the disc's volume, a new game's state is made, and the events listed before the
 * number are applied to its save without being played. Key items are then granted, the number's
 * kind decides where play begins, and a maker turns the save, the event machine and that start
 * into a Mode. One save is changed in place through all of this, so the order of the steps
 * matters. Failures come back as text.
 */
#include "tovel/game/story_session.h"

#include <fmt/format.h>

#include "desktop/desktop_events.h"
#include "tovel/data/area.h"
#include "tovel/data/disc_source.h"
#include "tovel/event/script.h"
#include "tovel/event/vm/state_only.h"
#include "tovel/event/vm/vm.h"
#include "tovel/game/place_lookups.h"
#include "tovel/game/special_areas.h"
#include "tovel/game/story_start.h"
#include "tovel/world/town.h"

namespace tovel {
namespace {

constexpr std::uint32_t kStoryArea = 14;

// The volume's story areas as the events applied without playing them ask for them.
event::StoryAreaTable story_areas(const SpecialAreaIndex& index) {
  event::StoryAreaTable out;
  for (const auto& [code, found] : index.entries()) {
    out.emplace(code, event::StoryAreaRecord{0, story_area_entry(found)});
  }
  return out;
}

StorySessionMaker default_maker(const std::filesystem::path& disc, ArchiveRef archive,
                                std::optional<std::filesystem::path> card) {
  // Disc, archive and card are captured by copy, so the maker can still be called after
  // default_maker's own arguments are gone.
  return [disc, archive, card](desktop::SaveContext save, std::unique_ptr<event::EventVm> events,
                               std::uint64_t kind,
                               std::optional<AreaStart> start) -> std::expected<std::unique_ptr<Mode>, std::string> {
    SessionInputs inputs{disc, archive, true, card, 0};
    auto session = Session::start_in_scene(std::move(inputs), std::move(save),
                                           std::make_unique<DesktopEvents>(std::move(events)), kind, std::move(start));
    if (!session) return std::unexpected(std::move(session.error()));
    return std::unique_ptr<Mode>(std::move(*session));
  };
}

}  // namespace

std::expected<std::unique_ptr<Mode>, std::string> start_story(const std::filesystem::path& disc, ArchiveRef archive,
                                                              std::optional<std::filesystem::path> card_folder,
                                                              std::int32_t number, StorySessionMaker make) {
  // 1 to 4. The disc and its volume, then the start point itself.
  auto first = open_disc_source(disc);
  if (!first) return std::unexpected(fmt::format("{}: {}", disc.string(), first.error().display()));
  auto volume = first->volume();
  if (!volume) return std::unexpected(fmt::format("{}", volume.error()));
  // The sign is tested before the cast, since -1 would turn into 4294967295. A number of another
  // volume, such as 101 on volume index 0, is refused with the list of this volume's start points.
  if (number < 0 || !is_story_start(volume->index(), static_cast<std::uint32_t>(number)))
    return std::unexpected(start_points_text(number, *volume));
  const auto n = static_cast<std::uint32_t>(number);
  auto source = open_disc_source(disc);
  if (!source) return std::unexpected(fmt::format("{}: {}", disc.string(), source.error().display()));
  auto again = source->volume();
  if (!again) return std::unexpected(fmt::format("{}", again.error()));

  // 5. The volume's key items by mark and key.
  auto table = store::area_checked(*again);
  if (!table) return std::unexpected(std::move(table.error()));
  const SpecialAreaIndex key_items = SpecialAreaIndex::build(**table);

  // 6, 7. A new game walked through every earlier story event.
  auto state = new_game_state(*source);
  if (!state) return std::unexpected(std::move(state.error()));
  if (!state->save.save) return std::unexpected("the new game has no save");
  SaveData& save = *state->save.save;
  const std::span<const std::uint32_t> events = story_events(again->index());
  const event::StoryAreaTable areas = story_areas(key_items);
  for (const std::uint32_t s : events) {
    // The break relies on the event lists being in ascending order. For n = 12 on volume index 0,
    // events 1, 2, 3, 4, 10 and 11 are applied and 12 itself is left to be played.
    if (s >= n) break;
    state->events->apply_event_state(s, event::StoryContext{save, areas});
    // Runs once, after the volume's first event and before its second. When n is that first event,
    // such as 101, the loop ends before this line.
    if (s == events.front()) setup_new_game(disc, state->save, 0);
  }

  // 8 to 10. What the start event needs in hand.
  const event::ScriptEvent* script = state->events->scripts ? state->events->scripts->event(std::int32_t(n)) : nullptr;
  const std::vector<std::uint16_t> keys = story_keys(script);
  grant_passed_events(save, events, n, key_items);
  give_needed_key_items(save, n, keys, key_items);

  // 11. Where the event plays.
  std::uint64_t kind = 0;
  std::optional<AreaStart> start;
  // The kind can be read without a test because is_story_start has already required one for n.
  switch (*story_start_kind(n)) {
    case StoryStart::Desktop: kind = 0; break;
    case StoryStart::TopPage: kind = 1; break;
    case StoryStart::Town: {
      // Written before from_save reads the save, so that the TownState is made from the new
      // number. For a start without a town of its own, such as 11, the save keeps the value it
      // has.
      if (const auto town = story_town(n)) save.set_u8(world::TownState::kSaveTown, static_cast<std::uint8_t>(*town));
      start = AreaStart{nullptr, std::nullopt, world::TownState::from_save(save)};
      kind = 2;
      break;
    }
    case StoryStart::Field3:
    case StoryStart::Field4: {
      world::TownState town = world::TownState::from_save(save);
      auto area = gate_area_of_number(**table, kStoryArea, 0, save);
      if (!area) return std::unexpected(std::move(area.error()));
      // There are two ways to fail here: the lookup itself can report an error, or it can succeed
      // and hold no area.
      if (!*area) return std::unexpected(fmt::format("area {}: no words make it", kStoryArea));
      town.apply(world::TownRecord{world::TownRecord::kFull, 1, 0, std::int32_t(kStoryArea), -1, -1, -1}, save);
      if (*story_start_kind(n) == StoryStart::Field4) town.set(2, 0, save);
      // The town goes into the start by value, so the changes to it above have to come first.
      start = AreaStart{std::make_shared<const world::PartyBlock>(story_party(n)), **area, town};
      kind = 2;
      break;
    }
  }

  // 12.
  if (!make) make = default_maker(disc, std::move(archive), std::move(card_folder));
  // The save and the events are moved out here, so the save reference above must not be used past
  // this point.
  return make(std::move(state->save), std::move(state->events), kind, std::move(start));
}

}  // namespace tovel
