#pragma once
// The party AI's state as the rest of the battle and the world read it: the message board
// with its history, the five members, and per slot the member's AI record and its follow
// record. The AI's decisions arrive with the party AI itself; these are its records.
#include <array>
#include <cstdint>
#include <map>
#include <optional>

#include "tovel/battle/param.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {

// A note's subject in a message: tag 0 and 1 unset, 2 a slot, 3 none.
struct MessageSubject {
  std::uint32_t tag = 3;
  Slot slot = 0;
  bool operator==(const MessageSubject&) const = default;
};

// One message entry; a free entry has no sender and no receiver (-1 both).
struct PartyMessage {
  MessageSubject subject;
  std::uint16_t kind = 0;
  std::uint16_t kind_word = 0;
  std::int32_t value = 0;
  std::int32_t due = 0;
  std::uint8_t busy = 0;
  std::int16_t sender = -1;
  // -1: every member.
  std::int16_t receiver = -1;
  std::int16_t spare = 0;
  bool operator==(const PartyMessage&) const = default;
};

// A member's turn toward an angle, restarted by the stage.
struct TurnBlock {
  std::uint8_t turning = 0;
  std::int16_t target_angle = 0;
  std::int16_t steps = 0;
  std::int16_t counter = 0;
  bool operator==(const TurnBlock&) const = default;
};

// A member's AI record. World code reads its AI id, whether the AI holds the member,
// whether the AI runs, and the value the area host hands it.
struct MemberAi {
  std::uint16_t ai_id = 0xFFFF;
  std::uint8_t hold = 0;
  std::uint8_t active = 0;
  std::int32_t host_value = 0;
  // Kept by the flagged-member filter when 1.
  std::uint8_t first_flag = 0;
  std::uint8_t flag_byte = 0;
  std::optional<TurnBlock> turn;
  // The event-party commands' fields.
  std::uint8_t event_control = 0;
  std::int16_t move_mode = 0;
  std::uint8_t move_pending = 0;
  std::int16_t target_slot = 0;
  ps2f::Vec4 target;
  std::int16_t target_heading = 0;
  std::int16_t turn_rate = 0;
  std::uint64_t follow_key = 0;
  // The row chosen for reach and its range.
  std::int32_t reach_row = 0;
  std::uint32_t range = 0;
  // Party chat's facing request and partner.
  std::uint8_t facing_request = 0;
  std::int16_t facing_angle = 0;
  std::int16_t chat_partner = 0;
  std::array<std::uint8_t, 2> chat_flags{};
  std::array<std::uint8_t, 2> leaving{};
  std::uint8_t item = 0;
  std::array<std::int16_t, 2> thresholds{};
  bool operator==(const MemberAi&) const = default;
};

// The character hit volume a follow record registers.
struct HitVolume {
  std::array<std::uint32_t, 5> words{};
  ps2f::Vec4 a;
  ps2f::Vec4 b{0, 0, 0, ps2f::kOne};
  std::uint32_t ground = 0;
  std::uint8_t registered = 0;
  bool operator==(const HitVolume&) const = default;
};

// A slot's follow record, mirrored from the slot whenever battle code touches it.
struct FollowAi {
  std::optional<Slot> target;
  // The follow head; radians, the third lane the facing.
  ps2f::Vec4 rotation;
  std::uint16_t value = 0;
  // Walk, speed override and two more.
  std::array<std::uint8_t, 4> flags{};
  bool collision_registered = false;
  std::array<std::uint32_t, 2> fade{};
  HitVolume volume;
  std::array<std::int32_t, 2> route{-1, -1};
  std::array<std::uint32_t, 2> scales{0, ps2f::kOne};
  std::array<std::int16_t, 2> follow_values{};
  // 2 when a member is brought back under event control.
  std::int16_t mode = 0;
  std::uint16_t act = 0;
  bool operator==(const FollowAi&) const = default;

  // The slot's record, inserted with the defaults when the map has none.
  static FollowAi& get_or_insert(std::map<Slot, FollowAi>& map, Slot slot);
};

struct PartyAi {
  static constexpr std::size_t kMessages = 16;
  static constexpr std::size_t kMembers = 5;

  std::array<PartyMessage, kMessages> messages{};
  std::array<PartyMessage, kMessages> history{};
  std::uint32_t frame = 0;
  std::array<std::optional<Slot>, kMembers> members{};
  std::map<Slot, MemberAi> member_ai;
  std::map<Slot, FollowAi> follow;

  // The slot's member id, 0xFFFF without an AI record.
  std::uint16_t member_id(Slot slot) const;
  // The byte a slot's AI record keeps for item use, 0 without one.
  std::uint8_t item_byte(Slot slot) const;
};

}  // namespace tovel::battle
