#pragma once
// A party of three for the member's own steps (intake, commands, inbox, passes): the
// party AI's request logic answers as a test sets it and notes what it was asked, and the
// world's events are read back as moves.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "party_kit.h"
#include "tovel/battle/party_ai/member_cx.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle::testkit {

// The request logic with scripted answers; the defaults are the real ones where a test
// leaves a field unset. Each call is noted as "name skill target".
class ScriptedLogic final : public party_ai::RequestLogic {
 public:
  std::optional<bool> usable;
  std::int32_t replacement = -1;
  std::int32_t item = -1;
  std::optional<std::optional<Slot>> search;
  std::optional<bool> slot_ok;
  bool first = false;
  std::optional<std::int32_t> needed;
  // How many asks `needed` answers before nobody needs the pass any more (-1 all).
  std::int32_t needed_times = -1;
  // The status kinds that succeed when tried.
  std::vector<std::uint16_t> succeeds;
  std::int32_t use_answer = 1;
  std::int32_t choice = 150;
  bool items_ok = true;
  bool check_ok = true;
  std::vector<std::string> calls;

  bool usable_skill(AiCtx& ctx, Slot key, std::int32_t skill) override;
  std::int32_t replacement_skill(AiCtx& ctx, Slot key, std::int32_t skill) override;
  std::int32_t item_choice(AiCtx& ctx, const party_ai::PartyOrders& orders, Slot key, std::uint32_t amount) override;
  std::optional<Slot> target_search(AiCtx& ctx, Slot key, std::int32_t kind, std::uint32_t mask) override;
  bool slot_free(const AiCtx& ctx, Slot slot, std::int32_t kind) override;
  bool first_check(AiCtx& ctx, Slot key) override;
  std::optional<std::int32_t> pass_needed(AiCtx& ctx, const party_ai::PartyOrders& orders, Slot key,
                                          std::uint8_t pass) override;
  bool try_status_kind(AiCtx& ctx, Slot key, std::uint16_t kind, std::int32_t cure) override;
  std::int32_t use_skill(AiCtx& ctx, Slot key, std::int32_t skill, std::optional<Slot> target) override;
  std::int32_t skill_request(AiCtx& ctx, Slot key, std::int32_t skill, std::optional<Slot> target) override;
  std::int32_t party_choice(AiCtx& ctx, Slot key, std::optional<Slot> target) override;
  bool item_check(AiCtx& ctx, Slot key, std::optional<Slot> target, std::int32_t kind) override;
  bool request_check(AiCtx& ctx, std::int32_t kind, Slot slot, std::int32_t value) override;
  void next_message_id(AiCtx& ctx, Slot key) override;
};

// The party of three of `party_of_three`, its orders, a scripted logic and a seeded
// random source; slot 1's member is driven by the battle AI and in Follow.
struct MemberBench {
  PartyWorld w;
  party_ai::PartyOrders orders;
  ScriptedLogic logic;
  Mt19937 random;
  AiCtx ctx;
  party_ai::MemberCx cx;

  explicit MemberBench(std::uint8_t volume = 1);
  MemberBench(const MemberBench&) = delete;
  MemberAi& ai(Slot s = 1) { return w.ai(s); }
  Chara& at(Slot s) { return w.at(s); }
  // The moves (event 17) sent so far, as "code a b", and the other events as "eN slot".
  std::vector<std::string> events() const;
  // The board's busy messages as "code from to +delay".
  std::vector<std::string> board() const;
  // The member's inbox, oldest first, as "code from".
  std::vector<std::string> inbox(Slot s) const;
};

}  // namespace tovel::battle::testkit
