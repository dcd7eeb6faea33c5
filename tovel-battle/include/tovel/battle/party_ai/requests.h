#pragma once
// How far apart two bodies stand, as every distance rule of the party AI measures it, and
// the requests members post each other on the board to heal or to use a skill: a family
// in the high half of the code, the target member's id in the low half.
#include <cstdint>
#include <optional>

#include "tovel/battle/party_ai.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"

namespace tovel::battle::party_ai {

// What the gap to no body, or to one the scene no longer lists, reads: 100000.0.
inline constexpr std::uint32_t kNoGap = 0x47C35000u;

// The planar distance between the two centres less both body radii (negative when they
// overlap); the volume picks the square root. A slot past the scene stops the program.
std::uint32_t body_gap(std::uint8_t volume, const Scene& scene, Slot from, std::optional<Slot> other);

// Frames until a member's request is due: 30 in the first volume, later 30 while the
// member wants a cure now and 1 otherwise. A member without an AI record stops.
std::uint16_t request_delay(std::uint8_t volume, const PartyAi& party_ai, Slot member);

// A request from `sender` to `addressee` (none: every member) about `target`: the first
// family when the value is -1, the second otherwise. A full board drops it.
void post_request(const Tables& tables, PartyAi& party_ai, Slot sender, std::optional<Slot> addressee,
                  std::optional<Slot> target, std::uint32_t family, std::uint32_t family_with_value,
                  std::int32_t value);

// The member's own intent, posted to itself; its wish for a cure now is spent.
void request_self(std::uint8_t volume, PartyAi& party_ai, Slot member, std::uint32_t family,
                  std::optional<Slot> target, std::int32_t value);

}  // namespace tovel::battle::party_ai
