#pragma once
// Starting the story at one of its events as if it had been played up to there: which
// events a volume's story walks, where each start opens, the party a field start gives,
// and the key items and marks the player would hold by then.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tovel/desktop/save_context.h"
#include "tovel/world/world_parts.h"

namespace tovel {

class DiscSource;
class SaveData;
class SpecialAreaIndex;
class Volume;

namespace event {
class EventVm;
struct ScriptEvent;
}

// Where a story start opens.
enum class StoryStart : std::uint8_t { Field3 = 0, Field4 = 1, Desktop = 2, Town = 3, TopPage = 4 };

// The volume's story events in story order; empty past the four volumes.
std::span<const std::uint32_t> story_events(std::uint8_t volume);
// None for an event that cannot be started (1 and 2 among them).
std::optional<StoryStart> story_start_kind(std::uint32_t n);
// The town a town start puts the save in; none keeps the save's own.
std::optional<std::int32_t> story_town(std::uint32_t n);
// Whether n is one of the volume's events and can be started.
bool is_story_start(std::uint8_t volume, std::uint32_t n);
// The events a story start can begin at, in story order: the volume's, or every volume's.
std::vector<std::uint32_t> story_start_points(std::uint8_t volume);
std::vector<std::uint32_t> all_story_start_points();
// "story:{n}: Sal's start points are [3, 4, 10, ...]".
std::string start_points_text(std::int64_t n, const Volume& volume);

// The party of a field start: member 2 ready beside the player.
world::PartyBlock story_party(std::uint32_t n);

// The keys event n's script asks for: the operand of every instruction of kind 6 or 7
// (its second word), of kind 4 with a first word of 1 or 2 (its third), and of every
// block condition of kind 11 (its first); sorted, each once. None without a script.
std::vector<std::uint16_t> story_keys(const event::ScriptEvent* script);

// The grants of every story event before n: the marks of 18, 25 and 30 with the key items
// their area rows list taken away, and the key items of 17, 18, 21 and 24.
void grant_passed_events(SaveData& save, std::span<const std::uint32_t> events, std::uint32_t n,
                         const SpecialAreaIndex& key_items);
// Tops up the key items n needs: its own mark's first when it sets one, then each key's
// row; a count already held is not given again.
void give_needed_key_items(SaveData& save, std::uint32_t n, std::span<const std::uint16_t> keys,
                           const SpecialAreaIndex& key_items);

// --- A new game's state, and the desktop's opening played over it ---

// What a player has right after choosing a new game: the fresh save filled by the game's
// own set-up, and the desktop's event machine over it.
struct NewGameState {
  desktop::SaveContext save;
  std::unique_ptr<event::EventVm> events;
  NewGameState(desktop::SaveContext save, std::unique_ptr<event::EventVm> events);
  NewGameState(NewGameState&&) noexcept;
  NewGameState& operator=(NewGameState&&) noexcept;
  ~NewGameState();
};

std::expected<NewGameState, std::string> new_game_state(const DiscSource& source);
// The new game after the desktop's opening has run through the recording host, the way
// the console plays it before the desktop is first shown.
std::expected<NewGameState, std::string> world_start_state(const DiscSource& source);

}  // namespace tovel
