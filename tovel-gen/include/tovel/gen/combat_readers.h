#pragma once
// The combat group's readers: the ride's search tables, which only the rideable
// creature's code leads to, Vorrakh's act tables, Zenthra's mobble lists behind its
// code's globals, and the boss cinemas' skill names, which the console's own lookup gives
// when it runs in the emulator.
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "tovel/gen/group.h"
#include "tovel/gen/layout.h"

namespace tovel::manifest {

// Where the ride's search keeps its six tables on a volume.
struct RideSeekTables {
  std::uint32_t types = 0;   // 9 i32: what the search looks for by kind
  std::uint32_t ranges = 0;  // 3 floats: how near counts as there, by type
  std::uint32_t found = 0;   // the Moggle's lines by kind: it found one
  std::uint32_t none = 0;    // it found none
  std::uint32_t cancel = 0;  // Triangle called it off
  std::uint32_t near = 0;    // it is there
  bool operator==(const RideSeekTables&) const = default;
};

// The seam of the ride's search finder: six words in the order above.
inline constexpr std::string_view kRideSeekSeam = "ride_seek";

namespace ride_seek {
// The six tables of the handle's volume. Saltwhirl's ride has no search; until the
// finder that reads the creature's code is ported, "{VOL}: the ride's search finder is
// not ported yet".
std::expected<RideSeekTables, std::string> tables(const ProgramHandle& h);
}  // namespace ride_seek

using RideSeekSelect = std::function<std::uint32_t(const RideSeekTables&)>;
// The layout at the table the selector picks out of the search's six.
CustomReader read_ride_seek(Layout layout, RideSeekSelect select);
// A gcmn field read through the ride's search: the empty list on Saltwhirl.
GroupField ride_seek_field(std::string name, RideSeekSelect select, Layout layout, std::string doc);

// Vorrakh's three act tables, each to its -1 and the word after it (at most 256 words).
CustomReader read_vorrakh_acts();
// The mobble lists `gp`-relative global of Zenthra 01's code points at: up to 16 lists
// of five halfwords.
CustomReader read_mobble_lists();
// At most n sets at A (a NULL pointer ends them), each up to 16 lists of five halfwords.
std::expected<Value, std::string> read_mobble_list_sets(const ProgramHandle& h, std::uint32_t a, std::uint32_t n);
CustomReader read_mobble_lists_2();
// The third level's sets: the empty list unless the function loads exactly four addresses.
CustomReader read_mobble_lists_3();
CustomReader read_mobble_lists_4();

// The cinema's names by field and skill: the lookup behind `OnCinemaMode`'s skill
// function run for 32 fields × 512 skills; the empty list before Fernhold.
CustomReader read_cinema_skill_rows();
// The lookup's instruction budget a call, and where the reader puts the `game` block.
inline constexpr std::uint64_t kCinemaCallBudget = 10000;
inline constexpr std::uint32_t kCinemaGame = 0x01000000;

// The combat group: 115 fields.
Group combat_group();

}  // namespace tovel::manifest
