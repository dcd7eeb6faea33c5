#pragma once
// The player's orders to a party member from the field menu: the order sets the member's
// tactics up and becomes its wanted command, which the member takes in its own frame.
#include <array>
#include <cstdint>
#include <optional>

#include "tovel/battle/party_ai/queries.h"

namespace tovel::battle::party_ai {

// The AI event the member's movement code plays, and the move that says the member
// cannot act now.
inline constexpr std::uint16_t kMoveEvent = 17;
inline constexpr std::uint64_t kMoveCannot = 2;
// The command state of an order waiting to be taken.
inline constexpr std::uint8_t kOrderWaiting = 254;

// The party's standing orders as the support turns and the requests read them.
struct PartyOrders {
  std::optional<Slot> focus;
  // 1: members ask nobody else, and a heal's tie goes to the one with more skill points.
  std::int32_t mode_flag = 0;
  // 0, 1 or 2; 2 runs the mode step far from the leader.
  std::int32_t setting = 0;
  std::array<std::uint32_t, 2> item_group{};
  std::int32_t preference = 0;
  std::int32_t item = -1;
  std::int32_t item_lock = 0;
  std::int32_t tactic = 0;
  // 13 skips event 13.
  std::int32_t phase = 0;
  std::int32_t engage_lock = 0;
  std::int16_t order_word = 0;
  bool operator==(const PartyOrders&) const = default;
};

// Whether the slot can take no order now: stopped or bound (its second and third block
// words), or confused or turned (it would pick from both sides or the other one).
bool is_blocked(const Scene& scene, Slot slot);

// An order of the given kind to the member under `key`, with the target it names and the
// skill it casts. A blocked member only tells the world it cannot (its answer comes back)
// and keeps its AI as it was; 0 otherwise. A key without an AI record stops the process.
std::uint32_t give_order(AiCtx& ctx, Slot key, std::int32_t kind, std::optional<Slot> target, std::int16_t skill);

}  // namespace tovel::battle::party_ai
