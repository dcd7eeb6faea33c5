/*
 * Supplies shared pieces of the party AI: mode numbering, event sending, tests for a free member,
 * and the RequestLogic answers used by the mode step and the status passes. A key selects the
 * party AI's record of a member, and the slot stored in that record selects the character in the
 * scene. Volume 0 and the later volumes differ in mode numbers and in what counts as busy. Many
 * RequestLogic methods give a neutral answer here; with pass_needed returning nothing, for
 * example, status_pass ends without giving a skill.
 */
#include "tovel/battle/party_ai/member_cx.h"

#include "tovel/battle/party_ai/search.h"

namespace tovel::battle::party_ai {

// Guard takes number 4 in the later volumes and pushes the modes after it up by one: Cast is 4 in
// volume 0 and 5 afterwards. A stored mode number can only be read together with its volume.
std::int32_t mode_number(std::uint8_t volume, Mode mode) {
  const bool later = volume != 0;
  switch (mode) {
    case Mode::Follow: return 1;
    case Mode::Chase: return 2;
    case Mode::Engage: return 3;
    // The first volume has no Guard: no mode ever equals -1.
    case Mode::Guard: return later ? 4 : -1;
    case Mode::Cast: return later ? 5 : 4;
    case Mode::Gather: return later ? 6 : 5;
    case Mode::Down: return later ? 7 : 6;
  }
  return -1;
}

bool in_mode(std::uint8_t volume, const MemberAi& ai, Mode mode) { return ai.mode == mode_number(volume, mode); }

std::uint32_t send_move(AiCtx& ctx, Slot slot, std::uint64_t move, std::uint64_t a, std::uint64_t b,
                        std::uint64_t c) {
  StageCommand e;
  e.kind = kMoveEvent;
  e.slot = slot;
  e.words = {move, a, b, c};
  return world_request(ctx, e);
}

// Sets the first word alone; the others keep the values a new StageCommand starts with.
std::uint32_t send_word_event(AiCtx& ctx, std::uint16_t kind, Slot slot, std::uint64_t word) {
  StageCommand e;
  e.kind = kind;
  e.slot = slot;
  e.words[0] = word;
  return world_request(ctx, e);
}

FollowAi& follow_of(AiCtx& ctx, Slot slot) { return FollowAi::entry(ctx.party_ai, slot); }

// Called when a status pass closes. Outside the hold-back tactic the state becomes 0, which clears
// the 0x08 and 0x10 bits pass_due looks for, so neither pass is due while it stays 0.
void fall_back(MemberAi& ai) {
  if (ai.tactic == kHoldBackTactic) {
    ai.control_state = kControlHeldBack;
    ai.stay_back = 1;
  } else {
    ai.control_state = 0;
  }
}

bool ai_driven(const Chara& c) { return (c.ai & 7) == 1; }

// A member without a follow record is judged on its skill state alone. Volume 0 demands skill_mode
// 0, while the later volumes also accept skill below 2: skill_mode 3 with skill 1 is busy in
// volume 0 and free afterwards.
bool member_free(const AiCtx& ctx, Slot slot) {
  const auto f = ctx.party_ai.follow_ais.find(slot);
  if (f != ctx.party_ai.follow_ais.end() && f->second.mode >= 7) return false;
  const Chara& c = ctx.scene.at(slot);
  if (ctx.tables.volume == 0) return c.skill_mode == 0;
  return c.skill_mode == 0 || c.skill < 2;
}

void RequestLogic::set_mode(AiCtx& ctx, Slot key, std::int32_t mode, bool forced) {
  MemberAi& ai = member_ai_writable(ctx.party_ai, key);
  if (!forced && ai.id == MemberAi::kNoId) return;
  // Repeating the current mode must change nothing, or previous_mode would be lost and
  // engage_frames would restart.
  if (ai.mode == mode) return;
  ctx.party_ai.post(0xC0000u | static_cast<std::uint16_t>(mode), static_cast<std::int16_t>(ai.id), -1, 0, 0, 0,
                    std::nullopt);
  ai.previous_mode = ai.mode;
  ai.mode = mode;
  // The literals 1 and 3 work for every volume because Follow and Engage come before the point
  // where the numbering splits.
  if (mode == 1) ai.quiet_turn = 0;
  if (mode == 3) {
    ai.quiet_turn = 1;
    ai.engage_frames = 0;
  }
}

// The member's own target is replaced in any case, even by an empty one. The follow record takes
// it only when its mode is below 7 and the character is not busy, so an action under way keeps its
// target.
void RequestLogic::offer_target(AiCtx& ctx, Slot key, std::optional<Slot> target) {
  MemberAi& ai = member_ai_writable(ctx.party_ai, key);
  ai.target = target;
  ai.target_set = 1;
  FollowAi& f = follow_of(ctx, ai.slot);
  const Chara& c = ctx.scene.at(ai.slot);
  const bool busy = ctx.tables.volume == 0 ? c.skill_mode != 0 : c.skill_mode != 0 && c.skill > 1;
  if (f.mode < 7 && !busy) f.target = target;
}

void RequestLogic::free_reservation(AiCtx& /*ctx*/, Slot /*slot*/) {}

bool RequestLogic::slot_free(const AiCtx& ctx, Slot slot, std::int32_t kind) {
  const auto f = ctx.party_ai.follow_ais.find(slot);
  // No follow record counts as mode 0, which makes kind 4 fail.
  const std::int16_t mode = f == ctx.party_ai.follow_ais.end() ? 0 : f->second.mode;
  const Chara& c = ctx.scene.at(slot);
  switch (kind) {
    case 0: return member_free(ctx, slot);
    case 4: return (mode == 5 || mode == 6) && c.skill < 2 && c.skill_mode == 0;
    default: return false;
  }
}

bool RequestLogic::usable_skill(AiCtx& ctx, Slot key, std::int32_t skill) {
  return knows_skill(ctx, member_ai(ctx.party_ai, key).slot, skill);
}

std::int32_t RequestLogic::replacement_skill(AiCtx&, Slot, std::int32_t) { return -1; }
std::int32_t RequestLogic::item_choice(AiCtx&, const PartyOrders&, Slot, std::uint32_t) { return -1; }

std::optional<Slot> RequestLogic::target_search(AiCtx& ctx, Slot key, std::int32_t kind, std::uint32_t mask) {
  if (kind != 0) return std::nullopt;
  return nearest_target(ctx, member_ai(ctx.party_ai, key).slot, mask, false).second;
}

std::optional<Slot> RequestLogic::second_search(AiCtx&, Slot) { return std::nullopt; }
bool RequestLogic::first_check(AiCtx&, Slot) { return false; }
std::optional<std::int32_t> RequestLogic::pass_needed(AiCtx&, const PartyOrders&, Slot, std::uint8_t) {
  return std::nullopt;
}
bool RequestLogic::try_status_kind(AiCtx&, Slot, std::uint16_t, std::int32_t) { return false; }
std::int32_t RequestLogic::use_skill(AiCtx&, Slot, std::int32_t, std::optional<Slot>) { return 0; }
std::int32_t RequestLogic::skill_request(AiCtx&, Slot, std::int32_t, std::optional<Slot>) { return 0; }
std::int32_t RequestLogic::party_choice(AiCtx&, Slot, std::optional<Slot>) { return -1; }
bool RequestLogic::item_check(AiCtx&, Slot, std::optional<Slot>, std::int32_t) { return false; }
bool RequestLogic::request_check(AiCtx&, std::int32_t, Slot, std::int32_t) { return false; }

bool RequestLogic::spares_full_target(const Tables&, std::int32_t) { return false; }
void RequestLogic::report_chat(AiCtx&, Slot, std::uint32_t) {}

void RequestLogic::next_message_id(AiCtx& ctx, Slot /*key*/) {
  ctx.party_ai.step_next_id();
}

}  // namespace tovel::battle::party_ai
