#pragma once
// Whom the player faces and what an action button does: once a frame the talk step sorts
// the nearby characters, keeps the party's alert, picks or cycles the target, and turns
// a press into a field menu, an interaction menu with the target or an action against
// it. Console floats throughout; distances take the volume's square root.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/world/cast.h"
#include "tovel/world/combat.h"
#include "tovel/world/hosts.h"
#include "tovel/world/records.h"
#include "tovel/world/world_parts.h"

namespace tovel::world {

// Talk flag groups.
inline constexpr std::uint32_t kTalkPartyBits = 0x07;
inline constexpr std::uint32_t kTalkFoeBits = 0xE0;
// Never reachable while the party is alert.
inline constexpr std::uint32_t kTalkAlertHidden = 0x8000;

// One thing the player could target, at its offset from the player.
struct TalkCandidate {
  CharRef who;
  ps2f::Vec4 offset;
  std::uint32_t flags = 0;
  std::uint32_t radius = 0;
  // Written by the sort: planar distance and bearing (radians).
  std::uint32_t distance = 0;
  std::uint32_t bearing = 0;
  std::uint16_t group = 0;
  // Anything but 0 makes the candidate unselectable.
  std::uint16_t state = 0;
  // The busy words (a scene character's three action words, then 0) and, last, the
  // action code (its motion).
  std::array<std::uint16_t, 4> busy{};
  std::uint16_t action_code = 0;
};

// The player as the talk step sees it.
struct Talker {
  std::uint32_t origin_x = 0;
  std::uint32_t origin_y = 0;
  std::uint32_t carried = 0;
  std::uint32_t carried_float = 0;
  // The third lane is the heading in radians.
  ps2f::Vec4 facing;
  std::uint32_t radius = 0;
  std::uint8_t volume = 0;
  std::uint32_t heading() const { return facing.z; }
};

// A party position: -1 nobody; 1 the member is candidate `index`; 0 and 2 otherwise.
struct TalkPartyEntry {
  std::int64_t relation = -1;
  std::uint64_t index = 0;
  ps2f::Vec4 offset;
  std::uint16_t state = 0;
};

struct TalkPlayer {
  std::uint64_t index = 0;
  std::uint32_t side_flags = 0;
  std::int16_t group = 0;
  std::uint16_t state = 0;
  std::int32_t action_a = 0;
  std::uint16_t action_b = 0;
  std::uint16_t action_c = 0;
  std::uint16_t motion = 0;
  bool idle() const { return action_a == 0 && action_b == 0 && action_c == 0; }
};

struct TalkContext {
  std::array<TalkPartyEntry, 3> party{};
  std::int32_t member_count = 0;
  TalkPlayer player;
  std::uint8_t in_party_list = 0;
  std::uint8_t member_ai_hold = 0;
  std::int16_t event_id = -1;
  std::uint8_t no_event = 1;
  std::uint8_t reserved = 0;
  std::uint8_t combat_hold = 0;
  std::uint8_t halt = 0;
};

struct TalkInput {
  std::int32_t area_kind = 0;
  std::int32_t area_value = 0;
  std::int32_t entry_byte = 0;
  std::uint8_t cycle_value = 0;
  std::uint8_t camera_free = 0;
  // Button flags 1 to 4, from the save block's key configuration.
  std::array<bool, 4> buttons{};
  std::uint8_t enabled = 1;
  std::uint8_t restricted = 0;
  std::uint8_t restricted_mode = 0;
  std::uint8_t prompt = 0;
};

struct TalkOutcome {
  static constexpr std::uint16_t kNothing = 0xFFFF;
  static constexpr std::uint16_t kFieldMenu = 5;
  static constexpr std::uint16_t kAction = 6;
  static constexpr std::uint16_t kPartyDown = 7;
  // 0 to 4: a target of that reference tag, with its flags and menu id.
  std::uint16_t kind = kNothing;
  CharRef target;
  std::uint32_t flags = 0;
  std::uint16_t menu = 0;
  // The field menu's code (kind 5).
  std::uint16_t code = 0;
  std::uint8_t prompt = 0;
  // 0 clear, 1 set, 2 leave the player's engaged flag.
  std::uint8_t engaged = 2;
};

// A candidate of one of the three side groups (0 party, 1 foes, 2 others).
struct SideEntry {
  std::uint64_t index = 0;
  std::uint32_t flags = 0;
  std::int32_t group = 0;
};

// A talk block: targets of the group with the flag bit set are blocked.
struct TalkBlock {
  std::uint8_t bit = 0;
  std::uint8_t byte = 0;
  std::uint16_t group = 0;
};

// The npcTbl number of an NPC id, from the characters' table rows.
using NpcNumberLookup = std::function<std::int32_t(std::uint8_t volume, std::int32_t id)>;

// The step's per-frame lists, kept between frames so a running world allocates nothing
// once they have grown.
struct TalkScratch {
  std::vector<TalkCandidate> candidates;
  std::vector<std::size_t> order;
  std::vector<std::size_t> front;
  std::vector<std::size_t> side;
  std::vector<SideEntry> groups;
  std::vector<TalkTarget> cast_targets;
  TalkScratch() {
    front.reserve(16);
    side.reserve(16);
  }
};

void talk_step(TalkOutcome& outcome, TalkState& state, const Talker& talker, std::span<TalkCandidate> candidates,
               const TalkInput& input, const TalkContext& context, AlertState& alert, TalkHost& host,
               TalkScratch& scratch);

// Fills each candidate's distance and bearing and answers the indices of those within
// 3000.0, nearest first; equal distances keep list order.
void sort_by_distance(const Talker& talker, std::span<TalkCandidate> candidates, std::vector<std::size_t>& order);
// The ordering alone, over distances already filled in.
void order_by_distance(std::span<const TalkCandidate> candidates, std::vector<std::size_t>& order);
void nearby_list(std::span<const std::size_t> order, std::span<const TalkCandidate> candidates,
                 std::vector<NearbyEntry>& nearby);

// 0 out of reach, 1 in front, 2 to the side.
std::int32_t reach(const Talker& talker, const TalkCandidate& candidate, bool camera_free, bool alerted);

// Modes: 0 the first target, 1 the target at `index`, 2 the next one (a cycle press).
std::optional<std::size_t> pick_target(const Talker& talker, const TalkContext& context,
                                       std::span<const TalkCandidate> candidates, std::span<const std::size_t> order,
                                       std::int32_t mode, std::int32_t& index, bool camera_free, bool alerted,
                                       std::int32_t area_value, TalkScratch& scratch);

void set_target(TalkState& state, const CharRef& target, std::span<const TalkCandidate> candidates);
std::optional<std::size_t> find_candidate(std::span<const TalkCandidate> candidates, const CharRef& ref);

void side_group(const TalkContext& context, std::span<const TalkCandidate> candidates, std::int32_t group,
                std::vector<SideEntry>& out);
bool group_present(const TalkContext& context, std::span<const TalkCandidate> candidates, TalkScratch& scratch);
std::int32_t alert_level(const Talker& talker, const TalkContext& context, std::span<const TalkCandidate> candidates,
                         std::int32_t area_value, std::uint32_t range, TalkScratch& scratch);
bool foe_in_range(const TalkPartyEntry& member, std::span<const TalkCandidate> candidates, std::uint32_t range,
                  std::uint8_t volume);

// The field-UI menu the first matching flag row opens, or none.
std::optional<std::uint16_t> menu_for_flags(std::uint32_t flags);
// The code of the menu that leaves the area.
std::uint16_t exit_menu_code(const TalkInput& input, TalkHost& host);

// The chosen reference when it names the same target as the current one.
std::optional<CharRef> chosen_if_same(const CharRef& chosen, const CharRef& current);

}  // namespace tovel::world
