#pragma once
// What a member's command intake, its commands, its inbox and its cure and buff passes
// work with: the party AI's call context, the party's orders, and the party AI's request
// logic they ask (whom to search, which skill replaces another, whether a status kind
// can be tried). The request logic is one seam so that the decision code can hand its
// own answers in; its defaults answer what the rules alone settle and "nothing" where a
// question is not ported yet.
#include <cstdint>
#include <optional>

#include "tovel/battle/party_ai/orders.h"
#include "tovel/battle/party_ai/queries.h"

namespace tovel::battle::party_ai {

// The member modes by volume: the later volumes insert Guard as 4.
enum class Mode : std::uint8_t { Follow, Chase, Engage, Guard, Cast, Gather, Down };
std::int32_t mode_number(std::uint8_t volume, Mode mode);
bool in_mode(std::uint8_t volume, const MemberAi& ai, Mode mode);

// The party AI events these steps send: an action start, the party item for the world,
// the focus member's record, the message-7 act and the move channel.
inline constexpr std::uint16_t kStartEvent = 0, kPartyItemEvent = 1, kFocusEvent = 10, kMessage7Event = 15;
// The tactic that holds a member back and the later volumes' held-back variant, the
// control state of a held-back member, and the action word of a member record whose own
// action a command joins.
inline constexpr std::int16_t kHoldBackTactic = 3, kHeldBackTactic = 6;
inline constexpr std::uint8_t kControlHeldBack = 4;
inline constexpr std::int16_t kJoinedActionWord = 5;
// The party item every member may use for all (kind 13, id 1).
inline constexpr std::uint32_t kPartyItem = 0x000D0001u;

// Event 17 with a move code and its arguments for the slot; the world's answer.
std::uint32_t send_move(AiCtx& ctx, Slot slot, std::uint64_t move, std::uint64_t a = 0, std::uint64_t b = 0,
                        std::uint64_t c = 0);
// Any other event for a slot with its first payload word.
std::uint32_t send_word_event(AiCtx& ctx, std::uint16_t kind, Slot slot, std::uint64_t word = 0);

class RequestLogic {
 public:
  virtual ~RequestLogic() = default;

  // The mode setter: unforced it does nothing for a member without an id; a change posts
  // the party the mode message (0xC0000 | mode), keeps the mode left, and resets the
  // quiet-turn byte (Follow) or sets it and clears the engage clock (Engage).
  virtual void set_mode(AiCtx& ctx, Slot key, std::int32_t mode, bool forced);
  // The member's target, marked set; the follow record takes it only while the member's
  // motion is free.
  virtual void offer_target(AiCtx& ctx, Slot key, std::optional<Slot> target);
  // Drops what the slot reserved for its starting action.
  virtual void free_reservation(AiCtx& ctx, Slot slot);

  // The slot check of a kind (0 to 7): kinds 0 and 4 as the rules give them; the others
  // are not ported yet and answer false.
  virtual bool slot_free(const AiCtx& ctx, Slot slot, std::int32_t kind);
  // The usable-skill test (the member knows the skill) and the replacement skill (-1).
  virtual bool usable_skill(AiCtx& ctx, Slot key, std::int32_t skill);
  virtual std::int32_t replacement_skill(AiCtx& ctx, Slot key, std::int32_t skill);
  // The item choice for command 16: -2, -1, 0 or the item; -1 (nothing to use).
  virtual std::int32_t item_choice(AiCtx& ctx, const PartyOrders& orders, Slot key, std::uint32_t amount);
  // The target search of a kind (0, 1, -2) over a side mask, and the second search;
  // kind 0 takes the nearest target, the others are not ported yet.
  virtual std::optional<Slot> target_search(AiCtx& ctx, Slot key, std::int32_t kind, std::uint32_t mask);
  virtual std::optional<Slot> second_search(AiCtx& ctx, Slot key);
  // The passes' first check, whether anybody needs the pass (its value), and the trial
  // of one status kind (cure 1, buff 0); not ported yet: nothing found, nothing tried.
  virtual bool first_check(AiCtx& ctx, Slot key);
  virtual std::optional<std::int32_t> pass_needed(AiCtx& ctx, const PartyOrders& orders, Slot key,
                                                  std::uint8_t pass);
  virtual bool try_status_kind(AiCtx& ctx, Slot key, std::uint16_t kind, std::int32_t cure);
  // The skill use and the skill request on a target: 0 nothing done, 1 done, -1 later;
  // the skill the party's choice gives for a target; the item check of kind -1 to -3;
  // the request check of inbox index 18. Not ported yet: nothing done, no skill, false.
  virtual std::int32_t use_skill(AiCtx& ctx, Slot key, std::int32_t skill, std::optional<Slot> target);
  virtual std::int32_t skill_request(AiCtx& ctx, Slot key, std::int32_t skill, std::optional<Slot> target);
  virtual std::int32_t party_choice(AiCtx& ctx, Slot key, std::optional<Slot> target);
  virtual bool item_check(AiCtx& ctx, Slot key, std::optional<Slot> target, std::int32_t kind);
  virtual bool request_check(AiCtx& ctx, std::int32_t kind, Slot slot, std::int32_t value);
  // Whether the skill's row keeps it off a target at full health (bit 2 of the row's
  // byte 106, which the tables do not read yet: false), and the chat's report of a code.
  virtual bool spares_full_target(const Tables& tables, std::int32_t skill);
  virtual void report_chat(AiCtx& ctx, Slot key, std::uint32_t code);
  // Advances the party AI's message id after the member acted on a request.
  virtual void next_message_id(AiCtx& ctx, Slot key);
};

// One member step's context: the party AI call, the orders in force and the request
// logic asked.
struct MemberCx {
  AiCtx& ai;
  const PartyOrders& orders;
  RequestLogic& logic;
  std::uint8_t volume() const { return ai.tables.volume; }
};

// The member's follow record, made when missing.
FollowAi& follow_of(AiCtx& ctx, Slot slot);
// Free for a command: follow mode below 7, and the busy word 0 (later volumes also a
// current action below 2).
bool member_free(const AiCtx& ctx, Slot slot);
// The control state a member falls back to when a command or pass ends: held back (with
// stay-back set) under tactic 3, else free.
void fall_back(MemberAi& ai);
// Whether the slot is driven by the battle AI (its control bits 1).
bool ai_driven(const Chara& c);

}  // namespace tovel::battle::party_ai
