/*
 * Lets a test steer the party AI's request logic and read back what it did as short strings.
 * ScriptedLogic answers from preset fields and writes many of its calls to a list in the order
 * they came; a few questions fall through to RequestLogic when their preset is empty. MemberBench
 * wires that logic to a party of three and renders the world's requests, the message board and an
 * inbox without changing them.
 */
#include "member_kit.h"

#include <algorithm>

#include <fmt/core.h>

namespace tovel::battle::testkit {

namespace {
std::string who(std::optional<Slot> s) { return s ? fmt::format("{}", *s) : "-"; }
}  // namespace

bool ScriptedLogic::usable_skill(AiCtx& ctx, Slot key, std::int32_t skill) {
  calls.push_back(fmt::format("usable {}", skill));
  // An unset preset means the real rule decides, which differs from a preset of false.
  return usable ? *usable : RequestLogic::usable_skill(ctx, key, skill);
}
std::int32_t ScriptedLogic::replacement_skill(AiCtx&, Slot, std::int32_t skill) {
  calls.push_back(fmt::format("replace {}", skill));
  return replacement;
}
std::int32_t ScriptedLogic::item_choice(AiCtx&, const party_ai::PartyOrders&, Slot, std::uint32_t amount) {
  calls.push_back(fmt::format("item {:#x}", amount));
  return item;
}
std::optional<Slot> ScriptedLogic::target_search(AiCtx& ctx, Slot key, std::int32_t kind, std::uint32_t mask) {
  calls.push_back(fmt::format("search {} {}", kind, mask));
  return search ? *search : RequestLogic::target_search(ctx, key, kind, mask);
}
bool ScriptedLogic::slot_free(const AiCtx& ctx, Slot slot, std::int32_t kind) {
  // This question leaves no entry in calls, and neither do first_check, party_choice and
  // request_check, so expected lists must omit them.
  return slot_ok ? *slot_ok : RequestLogic::slot_free(ctx, slot, kind);
}
bool ScriptedLogic::first_check(AiCtx&, Slot) { return first; }
std::optional<std::int32_t> ScriptedLogic::pass_needed(AiCtx&, const party_ai::PartyOrders&, Slot,
                                                       std::uint8_t pass) {
  calls.push_back(fmt::format("needed {}", pass));
  // A negative needed_times never runs out. With 2, the first two calls return needed and the
  // third returns none, though all three are recorded.
  if (needed_times == 0) return std::nullopt;
  if (needed_times > 0) --needed_times;
  return needed;
}
bool ScriptedLogic::try_status_kind(AiCtx&, Slot, std::uint16_t kind, std::int32_t cure) {
  calls.push_back(fmt::format("try {} {}", kind, cure));
  // Only the kind decides the answer; the cure is just recorded.
  return std::ranges::find(succeeds, kind) != succeeds.end();
}
std::int32_t ScriptedLogic::use_skill(AiCtx&, Slot, std::int32_t skill, std::optional<Slot> target) {
  calls.push_back(fmt::format("use {} {}", skill, who(target)));
  return use_answer;
}
std::int32_t ScriptedLogic::skill_request(AiCtx&, Slot, std::int32_t skill, std::optional<Slot> target) {
  calls.push_back(fmt::format("request {} {}", skill, who(target)));
  // Shares use_answer with use_skill, so only the recorded word tells the two calls apart.
  return use_answer;
}
std::int32_t ScriptedLogic::party_choice(AiCtx&, Slot, std::optional<Slot>) { return choice; }
bool ScriptedLogic::item_check(AiCtx&, Slot, std::optional<Slot>, std::int32_t kind) {
  calls.push_back(fmt::format("item check {}", kind));
  return items_ok;
}
bool ScriptedLogic::request_check(AiCtx&, std::int32_t, Slot, std::int32_t) { return check_ok; }
void ScriptedLogic::next_message_id(AiCtx& ctx, Slot key) {
  calls.push_back("next id");
  RequestLogic::next_message_id(ctx, key);
}

// Members are built in the order the class declares them, whatever the order here; ctx is made
// from w and cx refers to ctx, so w must be declared first and cx after ctx.
MemberBench::MemberBench(std::uint8_t volume)
    : w(party_of_three(volume)), ctx(w.ctx(random)), cx{ctx, orders, logic} {
  for (Slot s = 0; s < 3; ++s) w.at(s).ai = 1;
  w.area.leader = Slot{0};
  ai().mode = 1;
  ai().command = -1;
}

std::vector<std::string> MemberBench::events() const {
  std::vector<std::string> out;
  // The requests are not cleared, so a second call lists the earlier ones again.
  for (const StageCommand& e : w.world.requests) {
    if (e.kind == party_ai::kMoveEvent) {
      out.push_back(fmt::format("move {} {} {}", e.words[0], e.words[1], e.words[2]));
    } else {
      out.push_back(fmt::format("e{} {}", e.kind, e.slot));
    }
  }
  return out;
}

std::vector<std::string> MemberBench::board() const {
  std::vector<std::string> out;
  for (const BoardMessage& m : w.party_ai.board) {
    if (m.in_use == 0) continue;
    // The due time is shown relative to the board's clock, so a message due at 130 when now is 100
    // reads +30 and expectations hold at any starting time. Lines follow storage order, not due
    // order.
    out.push_back(fmt::format("{:#x} {} {} +{}", m.kind, m.sender, m.recipient, m.due - w.party_ai.now));
  }
  return out;
}

std::vector<std::string> MemberBench::inbox(Slot s) const {
  std::vector<std::string> out;
  const MemberAi& a = w.party_ai.member_ais.at(s);
  // The inbox is a ring read from its front for inbox_count entries. With a capacity of 8, a front
  // of 6 and a count of 3, it would read entries 6, 7 and 0.
  std::int16_t at = a.inbox_front;
  for (std::int16_t n = 0; n < a.inbox_count; ++n) {
    const BoardMessage& m = a.inbox[static_cast<std::size_t>(at) % MemberAi::kInbox];
    out.push_back(fmt::format("{:#x} {}", m.kind, m.sender));
    at = static_cast<std::int16_t>(at + 1 >= std::int16_t{MemberAi::kInbox} ? 0 : at + 1);
  }
  return out;
}

}  // namespace tovel::battle::testkit
