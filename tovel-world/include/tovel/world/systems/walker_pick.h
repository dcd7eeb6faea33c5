#pragma once
// The walking PCs a town shows on one visit: sixteen slots filled from the fifty generic
// players' characters (character rows 30 to 79) and, from the second volume on, the
// volume's extra ones, each draw from the battle's random source. The first draws take
// generic characters only, so a town always shows some of the usual crowd.
//
//   systems::WalkerCandidates extra{candidates, 6};
//   systems::WalkerList walkers = systems::pick_walkers(shown, extra, world.combat.mt);
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tovel {
class Rand;
}

namespace tovel::systems {

inline constexpr std::size_t kWalkerSlots = 16;
// Sixteen character numbers; -1 marks an empty slot.
using WalkerList = std::array<std::int16_t, kWalkerSlots>;

inline constexpr std::int16_t kFirstGenericWalker = 30;
inline constexpr std::size_t kGenericWalkers = 50;
// The draws that choose among the generic characters only.
inline constexpr std::size_t kGenericOnlyPicks = 3;

struct WalkerCandidate {
  std::int16_t id = 0;
  // 0: the story has not let this character in yet; it is never picked.
  std::uint8_t available = 0;
};

struct WalkerCandidates {
  std::vector<WalkerCandidate> list;
  // Slots kept back from the pick beside the characters already shown.
  std::int64_t extra = 0;
};

// The first free slot from n on among the first `range` slots of `taken`, wrapping to 0;
// none when every one of them is taken.
std::optional<std::size_t> next_free_walker_slot(std::span<const std::uint8_t> taken, std::size_t n,
                                                 std::size_t range);

// Picks 16 - shown - extra characters (none when that is not positive, at most 16) into
// the first slots, the rest -1. The pool is the generic characters, then the candidates;
// each pick draws v (read as a signed 32-bit number) and takes slot |v % m|, m being 50
// for the first three picks and the whole pool later, or the next free slot after it
// within those m. A pick that finds all m taken ends the picking.
WalkerList pick_walkers(std::int64_t shown, const WalkerCandidates& candidates, Rand& random);

}  // namespace tovel::systems
