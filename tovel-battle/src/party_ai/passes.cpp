/*
 * Runs the cure and buff passes, in which a member spends its turn on a status skill. status_pass
 * checks permission, timing, readiness and need in that order, then tries the kinds from
 * status_list until one is given. The list comes from a priority row chosen by character id and
 * expanded with the party's preference. When nothing can be given, closing resets the control
 * state that let the pass run, unless the mode flag is 1 or, in later volumes, there is still a
 * reason to wait.
 */
#include "tovel/battle/party_ai/passes.h"

#include <limits>
#include <vector>

#include "tovel/battle/skill.h"

namespace tovel::battle::party_ai {

// Values above the signed maximum are turned away before the cast, which would make them negative:
// 0xFFFFFFFF gives -1 without a table lookup.
std::int32_t skill_class(const Tables& tables, std::uint32_t skill) {
  if (skill > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) return -1;
  return skill_target_kind(tables.skills, static_cast<std::int32_t>(skill));
}

// The control state must carry the pass's own bit even when urgent; urgency skips only the wait.
// Orders 17 and 18 set these bits, 8 for the cure and 16 for the buff.
bool pass_due(std::uint8_t volume, std::uint8_t pass, std::uint8_t control_state, bool urgent,
              std::int32_t decision_count) {
  const std::uint8_t allow = pass == kCurePass ? 0x08 : 0x10;
  if ((control_state & allow) == 0) return false;
  if (urgent) return true;
  // In volume 0 a cure is due at counts 0, 55 and 110, and a buff at 0, 90 and 180. Later volumes
  // use 35 for both.
  const std::int32_t period = volume != 0 ? 35 : pass == kCurePass ? 55 : 90;
  return decision_count % period == 0;
}

// Entries below 0x8000 are kinds and are copied. The two known markers expand in place, and other
// values from 0x8000 up are dropped.
std::vector<std::uint16_t> expand_priority(std::span<const std::uint16_t> row, const std::array<std::int16_t, 6>& all,
                                           const std::array<std::int16_t, 6>& ordered, std::int32_t preference) {
  std::vector<std::uint16_t> out;
  const bool past = preference < 0 || preference > 5;
  for (std::uint16_t e : row) {
    if (e < 0x8000) {
      out.push_back(e);
    } else if (e == kPreferredKinds) {
      // The preferred kind comes first and the rest keep their order: preference 2 over 10, 11,
      // 12, 13, 14, 15 gives 12, 10, 11, 13, 14, 15. A preference outside 0 to 5 gives kind 0
      // followed by all six.
      out.push_back(past ? std::uint16_t{0} : static_cast<std::uint16_t>(ordered[static_cast<std::size_t>(preference)]));
      for (std::size_t i = 0; i < ordered.size(); ++i) {
        if (past || i != static_cast<std::size_t>(preference)) out.push_back(static_cast<std::uint16_t>(ordered[i]));
      }
    } else if (e == kAllKinds) {
      for (std::int16_t k : all) out.push_back(static_cast<std::uint16_t>(k));
    }
  }
  return out;
}

}  // namespace tovel::battle::party_ai

namespace tovel::battle::party_ai {
namespace {

constexpr std::uint64_t kMoveNothingFound = 39;
// A class-2 skill the member asked for lately keeps its buff pass quiet.
constexpr std::int32_t kRecentWindow = 36;

// Reads a little-endian halfword, so id 3 uses bytes 6 and 7. A negative id or one past the end
// gives 0, which status_list takes as the first row.
std::uint16_t index_entry(const std::vector<std::uint8_t>& bytes, std::int32_t id) {
  if (id < 0) return 0;
  const auto at = static_cast<std::size_t>(id) * 2;
  if (at + 1 >= bytes.size()) return 0;
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

template <std::size_t N>
std::vector<std::uint16_t> row_halves(const std::array<std::uint8_t, N>& row) {
  std::vector<std::uint16_t> out;
  for (std::size_t i = 0; i + 1 < N; i += 2) out.push_back(static_cast<std::uint16_t>(row[i] | (row[i + 1] << 8)));
  return out;
}

// The member's slot may spend its turn: standing, on its own side, not stopped or bound
// (the first volume has no further word to test), acting at most its basic action, and in
// the later volumes passing the slot check of kind 6 or 7.
bool slot_ready(MemberCx& cx, Slot slot) {
  const Chara& c = cx.ai.scene.at(slot);
  if (c.state != 0 || c.cond_b_timer != 0 || c.cond_c_timer != 0) return false;
  if (c.cond_a_timer != 0 || c.cond_d_timer != 0 || c.skill > 1) return false;
  if (cx.volume() == 0) return true;
  return cx.logic.slot_free(cx.ai, slot, 6) || cx.logic.slot_free(cx.ai, slot, 7);
}

// The control state is reset even if the member's command belongs to the other pass; the command
// itself is cleared only when it is this pass's own, 17 for the cure or 18 for the buff.
void closing(MemberCx& cx, Slot key, std::uint8_t pass) {
  if (cx.orders.mode_flag == 1) return;
  MemberAi& ai = member_ai_writable(cx.ai.party_ai, key);
  fall_back(ai);
  if (ai.command == (pass == kCurePass ? 17 : 18)) {
    ai.command = -1;
    ai.command_state = 0;
    ai.urgent = 0;
  }
}

bool asks_class(const Tables& tables, const BoardMessage& m, std::int32_t skill_class_wanted) {
  const std::int32_t skill = requested_skill(tables, m);
  return skill >= 0 && skill_class(tables, static_cast<std::uint32_t>(skill)) == skill_class_wanted;
}

}  // namespace

// A category 7 message carries an item, which is turned into its skill, with 0 when it has none.
// Other categories carry the skill number itself.
std::int32_t requested_skill(const Tables& tables, const BoardMessage& m) {
  if (m.category() != 7) return m.value;
  const std::int32_t skill = item_skill(tables, static_cast<std::uint32_t>(m.value));
  return skill < 0 ? 0 : skill;
}

std::vector<std::uint16_t> status_list(const MemberCx& cx, Slot slot, std::uint8_t pass) {
  const Tables& t = cx.ai.tables;
  const std::int32_t id = cx.ai.scene.at(slot).head().char_id;
  const bool cure = pass == kCurePass;
  const std::uint16_t row = index_entry(cure ? t.debuff_table_index : t.buff_table_index, id);
  // There are priority rows 0 to 2 only; a larger index means the character has no kinds to try.
  if (row > 2) return {};
  const std::vector<std::uint16_t> entries = cure ? row_halves(t.debuff_priority[row]) : row_halves(t.buff_priority[row]);
  return expand_priority(entries, cure ? t.debuff_skill_ability : t.buff_skill_ability,
                         cure ? t.debuff_skill_attribute : t.buff_skill_attribute, cx.orders.preference);
}

PassSearch status_pass_search(MemberCx& cx, Slot key, std::uint8_t pass) {
  const std::optional<std::int32_t> value = cx.logic.pass_needed(cx.ai, cx.orders, key, pass);
  if (!value) return {};
  return {1, *value};
}

// Looks first for a live request addressed to the member, then, if asked, for a recent one it sent
// itself. The second test matches the sender, so a request made to someone else counts too.
bool class_in_flight(const Tables& tables, const PartyAi& party_ai, Slot key, std::int32_t wanted, bool recent) {
  const auto id = static_cast<std::int16_t>(member_ai(party_ai, key).id);
  for (const BoardMessage& m : party_ai.board) {
    if (m.in_use != 0 && m.recipient == id && asks_class(tables, m, wanted)) return true;
  }
  if (!recent) return false;
  struct Want {
    const Tables* tables;
    std::int16_t id;
    std::int32_t wanted;
  } want{&tables, id, wanted};
  // The lambda captures nothing and gets its values through the context pointer, so want must stay
  // alive until recent_where returns.
  const auto test = [](const BoardMessage& m, const void* context) {
    const Want& w = *static_cast<const Want*>(context);
    return m.sender == w.id && asks_class(*w.tables, m, w.wanted);
  };
  return party_ai.recent_where(kRecentWindow, test, &want).has_value();
}

bool status_pass(MemberCx& cx, Slot key, std::uint8_t pass) {
  const MemberAi& ai = member_ai(cx.ai.party_ai, key);
  const Slot slot = ai.slot;
  const bool cure = pass == kCurePass;
  // 1.-2. Allowed, and on the volume's period unless a cure is wanted now.
  if (!pass_due(cx.volume(), pass, ai.control_state, ai.urgent != 0, ai.decision_count)) return false;
  // 3. A slot free to act.
  if (!slot_ready(cx, slot)) return false;
  // 4. A skill already asked of it, or the party's first check.
  const auto id = static_cast<std::int16_t>(ai.id);
  // A pending skill or item request goes ahead of the pass, which would otherwise spend the turn
  // on something else.
  if (cx.ai.party_ai.category_pending_for(6, id) || cx.ai.party_ai.category_pending_for(7, id) ||
      cx.logic.first_check(cx.ai, key)) {
    return false;
  }
  // 5. Somebody needs it.
  if (!cx.logic.pass_needed(cx.ai, cx.orders, key, pass)) return false;
  // 6. The member's kinds in order; the first it can give ends its turn.
  for (const std::uint16_t kind : status_list(cx, slot, pass)) {
    if (!cx.logic.try_status_kind(cx.ai, key, kind, cure ? 1 : 0)) continue;
    // In volume 0 one buff closes the pass, while a successful cure leaves it open for further
    // cures at later due counts.
    if (cx.volume() == 0 && !cure) closing(cx, key, pass);
    cx.logic.next_message_id(cx.ai, key);
    return true;
  }
  // Volume 0 closes at once when no kind could be given, without the further checks below.
  if (cx.volume() == 0) {
    closing(cx, key, pass);
    return false;
  }
  // 7. Nothing given: the later volumes tell the member nobody needed it.
  if (cx.orders.mode_flag == 1) {
    if (!cure) cx.logic.next_message_id(cx.ai, key);
    return false;
  }
  // The need is asked again after the failed tries. If it is still there the pass stays open and
  // is tried again when next due.
  if (status_pass_search(cx, key, pass).answer != -1) return false;
  // A class 2 request still waiting or recently sent may yet meet the need, so the buff pass stays
  // open and no message is sent.
  if (!cure && class_in_flight(cx.ai.tables, cx.ai.party_ai, key, 2, true)) return false;
  closing(cx, key, pass);
  // The last word tells the passes apart, 5 for the cure and 4 for the buff.
  send_move(cx.ai, slot, kMoveNothingFound, 0, cure ? 5 : 4);
  if (!cure) cx.logic.next_message_id(cx.ai, key);
  return false;
}

}  // namespace tovel::battle::party_ai
