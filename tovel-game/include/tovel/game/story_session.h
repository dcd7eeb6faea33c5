#pragma once
// The story start made into a running session: the new game advanced to the event, and
// the session opened where that event plays.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tovel/data/archive.h"
#include "tovel/game/mode_select.h"
#include "tovel/game/session.h"

namespace tovel {

class Mode;

namespace event {
class EventVm;
}

// Makes the session from the advanced state: start kind 0 desktop, 1 top page, 2 area
// with its start. Tests pass one that records what it was given.
using StorySessionMaker = std::function<std::expected<std::unique_ptr<Mode>, std::string>(
    desktop::SaveContext save, std::unique_ptr<event::EventVm> events, std::uint64_t start_kind,
    std::optional<AreaStart> start)>;

// `--mode story:N` and the console's `story N`: one line of text for every failure.
std::expected<std::unique_ptr<Mode>, std::string> start_story(const std::filesystem::path& disc, ArchiveRef archive,
                                                              std::optional<std::filesystem::path> card_folder,
                                                              std::int32_t n, StorySessionMaker make = {});

// `--mode world[:TOWN]`, `field:N[/TYPE,ROW...]` and `dungeon:N[/...]`: a fresh new game
// (for a world start with events on, after the desktop's opening) entered in the town or
// the area.
std::expected<std::unique_ptr<Mode>, std::string> start_in_area_mode(const mode_choice::World* world,
                                                                     const mode_choice::Area* area,
                                                                     const ModeOptions& options, ArchiveRef archive);

}  // namespace tovel
