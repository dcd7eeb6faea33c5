#pragma once
// The questions the party AI asks about a member over and over: which skills it knows
// and which items it carries (the save image's lists), whether it can pay, who is hurt,
// down or afflicted and whether somebody already answers that need, which heal fits and
// how much a skill would hurt. Only `consume_item` and `release_follow_target` change
// anything.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "tovel/battle/battle_world.h"
#include "tovel/battle/party.h"
#include "tovel/battle/party_ai.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/savedata.h"

namespace tovel::battle {

// What riv everi says of the area a party-AI call runs in.
struct AreaInfo {
  std::optional<Slot> leader;
  // The value riv everi passes with the call.
  std::int32_t call_mode = 0;
  // 0 node areas, 1 fields, 2 dungeons (whose bounds do not wrap).
  std::int32_t area_kind = 0;
  FieldBounds bounds;
  std::uint32_t greet_block = 0;
  // What the arrival remark waits on, and the server the area belongs to (0 to 4).
  std::int32_t arrival_a = 0;
  std::int32_t arrival_b = 0;
  std::uint32_t arrival_block = 0;
  std::int32_t server = 0;
};

// The context of one party-AI or party-chat call; world combat builds it for the call.
struct AiCtx {
  const Tables& tables;
  Scene& scene;
  const Party& party;
  SaveData& save;
  PartyAi& party_ai;
  const AreaInfo& area;
  // The foes riv everi sees around the party.
  std::span<const Slot> seen_foes;
  // 31-bit draws.
  Rand& random;
  AiWorld& world;
};

namespace party_ai {

// The skill ids 150 to 155 heal; 295 is an item's heal the decisions count as 800.
inline constexpr std::int32_t kFullHeal = 9999;
// Where the save image keeps the characters' skill lists (20 ids each).
inline constexpr std::size_t kSkills = 20;

// The member's AI record; a member without one is a broken invariant.
const MemberAi& member_ai(const PartyAi& party_ai, Slot member);
MemberAi& member_ai_writable(PartyAi& party_ai, Slot member);

// The slot when it is listed, standing and a target at all (no 0x700000F bits).
std::optional<Slot> valid_foe_target(const Scene& scene, std::optional<Slot> slot);
bool slot_standing(const Scene& scene, std::optional<Slot> slot);
bool is_foe(const Scene& scene, Slot slot);
bool has_cond_b_or_c(const Scene& scene, Slot slot);
// The member's follow record is between moves and it casts nothing.
bool follow_ready(const AiCtx& ctx, Slot slot);

// A character's lists in the save image. A number the image keeps no list for (a card
// can carry any value) answers the empty list.
std::vector<std::int16_t> skill_list(const SaveData& save, std::int32_t character);
// The item codes (category << 16 | id) of the usable entries, in entry order.
std::vector<std::uint32_t> inventory(const SaveData& save, std::int32_t character);
// The skill an item casts; -1 for none or an item the tables do not hold.
std::int32_t item_skill(const Tables& tables, std::uint32_t code);

bool knows_skill(const AiCtx& ctx, Slot slot, std::int32_t skill);
bool can_afford(const Tables& tables, const Scene& scene, Slot slot, std::int32_t skill);
std::optional<std::int32_t> item_count(const AiCtx& ctx, Slot slot, std::uint32_t code);
std::int32_t item_for_skill(const AiCtx& ctx, Slot slot, std::int32_t skill);
std::int32_t count_items_of_type(const AiCtx& ctx, Slot slot, std::int32_t type);
bool has_support_item(const AiCtx& ctx, Slot slot);
bool has_assist_item(const AiCtx& ctx, Slot slot);
// Found, and the item's category less 10.
std::pair<bool, std::int32_t> has_attack_item(const AiCtx& ctx, Slot slot);
std::int32_t count_support_skills(const AiCtx& ctx, Slot slot);
std::int32_t count_assist_skills(const AiCtx& ctx, Slot slot);
std::int32_t count_skills_of_class(const AiCtx& ctx, Slot slot, std::int32_t skill_class, std::uint32_t mask);
// One piece used: the count left, -1 when the item is not carried (nothing changes).
std::int32_t consume_item(AiCtx& ctx, Slot slot, std::uint32_t code);

// Requests on the board and in the history.
std::uint32_t request_for(const AiCtx& ctx, Slot member);
std::uint32_t pending_request(const AiCtx& ctx, Slot member);
bool request_open(const AiCtx& ctx, std::uint32_t kind, std::optional<Slot> member);
bool follow_state_test(const AiCtx& ctx, Slot slot, std::int32_t type);
void release_follow_target(AiCtx& ctx, Slot member);

// Health, conditions and partners. `percent` is a console float.
bool hp_below(const AiCtx& ctx, Slot member, bool given, Slot slot, std::uint32_t percent);
std::int32_t best_heal(const AiCtx& ctx, Slot member);
std::int32_t heal_skill_for(const AiCtx& ctx, Slot member, std::optional<Slot> target);
std::int32_t heal_item_for(const AiCtx& ctx, Slot member, std::int32_t missing);
std::int32_t cure_code(const AiCtx& ctx, Slot member, bool given, Slot slot, std::int32_t type);
std::int32_t party_needs(const AiCtx& ctx, Slot member, std::uint32_t percent);
std::pair<bool, std::optional<Slot>> find_support_partner(AiCtx& ctx, Slot member, std::int32_t skill);
std::pair<bool, std::optional<Slot>> find_heal_partner(AiCtx& ctx, Slot member, std::int32_t missing);

// What the skill would do to the defender: the hit rule's estimate on copies of both
// slots holding only what the rule reads, so a boss's body is never copied.
std::int32_t damage_estimate(const Tables& tables, const Scene& scene, Slot attacker, Slot defender,
                             std::int32_t skill);

// The percentage of a member's AI row below which the first volume heals when asked
// with no percent of its own.
std::int32_t heal_percent(const Tables& tables, std::int32_t char_id);

// The element of a skill (2 to 7 by its highest element bit), -1 for none or no row.
std::int32_t skill_element(const Tables& tables, std::int32_t skill);
// A present slot's level, 0 for none.
std::int32_t chara_level(const Scene& scene, std::optional<Slot> slot);
// The rating of a member's weapon row (a job's weapon, or for classes 6 to 9 an armour
// list's); 0 for anything else.
std::uint32_t weapon_rating(const Tables& tables, const Scene& scene, std::optional<Slot> slot);

// Riv everi's request interface.
std::uint32_t world_request(AiCtx& ctx, const StageCommand& request);

}  // namespace party_ai
}  // namespace tovel::battle
