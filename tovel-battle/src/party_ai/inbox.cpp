// A member's inbox: the party's vocabulary as one member answers it.
#include "tovel/battle/party_ai/inbox.h"

#include "tovel/battle/party_ai/passes.h"
#include "tovel/data/fatal.h"

namespace tovel::battle::party_ai {
namespace {

// The request skills: the two cures and the revival.
constexpr std::int32_t kAskedCureA = 0xB2, kAskedCureB = 0xB3, kAskedRevive = 0xB4;
// The delay before a volume 0 request is tried again after use_skill answered -1.
constexpr std::uint16_t kRetry = 45;

// Holds the message by value, so a handler may post into the ring it came from without changing
// what it is reading. The key finds the member's AI record, s its slot in the scene.
struct Reading {
  MemberCx& cx;
  Slot key;
  Slot s;
  BoardMessage m;
  bool self;
  std::int16_t own;

  // The two words keep slot 0 apart from no slot: about 0 gives 1 and 0, an empty about gives 0
  // and 0.
  std::uint64_t first() const { return m.about ? 1 : 0; }
  std::uint64_t second() const { return m.about.value_or(0); }
  void move(std::uint64_t code) const { send_move(cx.ai, s, code); }
  void move_with_words(std::uint64_t code) const { send_move(cx.ai, s, code, first(), second()); }
  // Replies go to the sender, never to the member's own post; a full board drops them.
  void reply(std::uint32_t code) const {
    if (!self) cx.ai.party_ai.post(code, own, m.sender, 0, 0, 0, std::nullopt);
  }
  // A follow-up due now that would land in this very ring (to itself or to all) waits a
  // frame: read at once it would be answered again without end.
  void post(std::uint32_t code, std::int16_t to, std::uint16_t delay, std::optional<Slot> about,
            std::int32_t value = 0) const {
    // The 0x10016 follow-up shows both cases: its delay of 0 stays 0 when it goes to another
    // member and becomes 1 when the sender is the member itself.
    if (delay == 0 && (to == own || to == -1)) delay = 1;
    cx.ai.party_ai.post(code, own, to, 0, delay, value, about);
  }
  // A draw shifted right by 3 with its remainder by 3, as the later reminders spread.
  std::int32_t spread() const {
    // The draw is made signed first, so the result runs from -2 to 2: 0xFFFFFFFF becomes -1, stays
    // -1 after the shift and leaves -1. A base delay of 300 plus 11 times this lies between 278
    // and 322.
    const auto r = static_cast<std::int32_t>(cx.ai.random.next_u32()) >> 3;
    return r % 3;
  }
  bool draw_bit3() const { return (cx.ai.random.next_u32() & 8) != 0; }
};

void family0(Reading& r) {
  if ((r.cx.ai.scene.at(r.s).ai & 7) == 0) return;
  const std::uint32_t index = r.m.kind & 0xFFFF;
  if (index == 7) {
    send_word_event(r.cx.ai, kMessage7Event, r.s);
    r.reply(kYes);
  } else if (index == 6) {
    // A missing follow record counts as mode 0 and is accepted. A mode already set is kept, and
    // the sender gets no reply.
    const auto f = r.cx.ai.party_ai.follow_ais.find(r.s);
    if (f != r.cx.ai.party_ai.follow_ais.end() && f->second.mode != 0) return;
    follow_of(r.cx.ai, r.s).mode = 1;
    r.reply(kYes);
  }
}

void gather(Reading& r) {
  const std::uint8_t v = r.cx.volume();
  MemberAi& ai = member_ai_writable(r.cx.ai.party_ai, r.key);
  if (!in_mode(v, ai, Mode::Follow) && !in_mode(v, ai, Mode::Chase)) {
    r.reply(kNo);
    return;
  }
  // A member's own message passes the mode test but must not change its mode.
  if (r.self) return;
  r.cx.logic.set_mode(r.cx.ai, r.key, mode_number(v, Mode::Gather), false);
  MemberAi& now = member_ai_writable(r.cx.ai.party_ai, r.key);
  // Only a zero is raised, so a value set earlier survives.
  if (now.regrouped == 0) now.regrouped = 1;
  r.reply(kYes);
}

// The low half of the kind picks the reaction. Several cases post their own kind again with a
// delay, which makes a reminder that runs until the test at the head of its case fails.
void family1(Reading& r) {
  const PartyOrders& o = r.cx.orders;
  const Chara& c = r.cx.ai.scene.at(r.s);
  const MemberAi& ai = member_ai(r.cx.ai.party_ai, r.key);
  const auto follow = r.cx.ai.party_ai.follow_ais.find(r.s);
  const FollowAi* f = follow == r.cx.ai.party_ai.follow_ais.end() ? nullptr : &follow->second;
  const std::uint32_t code = r.m.kind;
  switch (code & 0xFFFF) {
    case 1: r.reply(kNo); return;
    case 4: gather(r); return;
    case 9: if (r.self) r.move(17); return;
    // Sent by another member, this becomes a 0x1000B to itself 15 later, and case 11 then says
    // move 19 with the same slot.
    case 10:
      if (r.self) r.move(18);
      else r.post(0x1000B, r.own, 15, r.m.about, -1);
      return;
    case 11: r.move_with_words(19); return;
    case 12:
      if (!r.self) {
        r.move_with_words(20);
      } else {
        // The member's own message starts the 0x1000D reminder, which case 13 keeps going.
        r.cx.logic.report_chat(r.cx.ai, r.key, 0x1000D);
        r.post(0x1000D, r.own, 60, r.s);
      }
      return;
    case 13:
      // Outside states 2 to 4 nothing is posted, and that ends the reminder. Inside them it
      // returns after 90, whether or not the draw let move 21 be said.
      if (c.state < 2 || c.state > 4) return;
      if (r.draw_bit3()) r.move(21);
      r.post(0x1000D, r.own, 90, r.s);
      return;
    case 14: r.move(22); return;
    case 15: if (!r.self && o.mode_flag != 1) r.move(23); return;
    case 16: if (!r.self && o.mode_flag != 1) r.move(24); return;
    case 17: if (o.mode_flag != 1) r.move_with_words(25); return;
    case 18:
      if (!r.cx.logic.request_check(r.cx.ai, 1, r.s, -3)) return;
      if (r.draw_bit3()) r.move(26);
      r.post(0x10012, r.m.sender, 150, r.m.about);
      return;
    case 19:
      if (ai.released == 0) return;
      r.move(27);
      // Goes to the recipient of the message, not its sender, so a reminder addressed to all stays
      // addressed to all.
      r.post(0x10013, r.m.recipient, 300, r.m.about);
      return;
    case 20:
      if (f == nullptr || f->moving != 1 || o.mode_flag == 1) return;
      r.move(28);
      r.post(0x10014, r.m.recipient, static_cast<std::uint16_t>(300 + 11 * r.spread()), r.m.about);
      return;
    case 21: {
      // No follow record counts as idle, and below it counts as not lit, so such a member can
      // still say move 29.
      const bool idle = f == nullptr || f->mode < 5;
      if (o.setting == 0 || o.mode_flag == 1 || !idle || c.skill > 1 || c.skill_mode != 0) return;
      if (f == nullptr || f->lit == 0) r.move(29);
      r.post(0x10015, r.m.sender, static_cast<std::uint16_t>(500 + 11 * r.spread()), r.m.about);
      return;
    }
    case 22:
      // Multiplying avoids the rounding of a division: with max_hp 100, 33 passes (99 < 100) and
      // 34 does not (102).
      if (3 * static_cast<std::int32_t>(c.hp) < c.max_hp && (ai.control_state & 4) == 0) {
        r.post(0x10016, r.m.sender, 0, std::nullopt);
      }
      return;
    default: return;
  }
}

// A request to act on a target: the first volume (or a blocked party) uses the skill
// straight; the later ones check the target's state and health first.
void request(Reading& r, std::uint32_t family) {
  PartyAi& p = r.cx.ai.party_ai;
  if (p.party_block != 0) return;
  std::optional<Slot> target = r.m.about;
  // Families 6 and 7 name their target by slot in the message. The others carry a member id in the
  // low half of the kind: 0x30002 is family 3 for id 2. An id nobody has leaves the target empty.
  if (family != 6 && family != 7) {
    const std::optional<Slot> key = key_of_id(p, static_cast<std::int16_t>(r.m.kind & 0xFFFF));
    target = key ? std::optional<Slot>(member_ai(p, *key).slot) : std::nullopt;
  }
  RequestLogic& logic = r.cx.logic;
  const std::int32_t value = r.m.value;
  auto repost = [&] { p.post(r.m.kind, r.m.sender, r.m.recipient, r.m.front, kRetry, value, r.m.about); };
  if (r.cx.volume() == 0) {
    std::int32_t answer = 0;
    switch (family) {
      case 6: answer = logic.use_skill(r.cx.ai, r.key, value, target); break;
      case 7: case 8: case 9: case 10: case 11: logic.skill_request(r.cx.ai, r.key, value, target); return;
      case 2: answer = logic.use_skill(r.cx.ai, r.key, logic.party_choice(r.cx.ai, r.key, target), target); break;
      case 3: answer = logic.use_skill(r.cx.ai, r.key, kAskedCureA, target); break;
      case 4: answer = logic.use_skill(r.cx.ai, r.key, kAskedCureB, target); break;
      case 5: answer = logic.use_skill(r.cx.ai, r.key, kAskedRevive, target); break;
      default: return;
    }
    // Only -1 brings the request back, with its sender and recipient unchanged. Families 7 to 11
    // have already returned and are not retried here.
    if (answer == -1) repost();
    return;
  }
  const Scene& scene = r.cx.ai.scene;
  const bool found = target && scene.contains(*target);
  // A missing target reads as state 0 with full health. Families 2 and 8 are then dropped as full
  // and the revivals as standing, while the others go on to their own checks.
  const std::uint16_t w = found ? scene.at(*target).state : 0;
  const bool full = !found || scene.at(*target).hp == scene.at(*target).max_hp;
  std::int32_t skill = value;
  // A revival needs state 2, 3 or 4, everything else state 0 or 5, so no target can pass for both.
  if (family == 5 || family == 11 || (family == 6 && value == kAskedRevive)) {
    if (w < 2 || w > 4) return;
  } else {
    if (w != 0 && w != 5) return;
    if ((family == 2 || family == 8) && full) return;
    if (family == 3 || family == 9) {
      if (!logic.item_check(r.cx.ai, r.key, target, -1)) return;
      skill = kAskedCureA;
    }
    if (family == 4 || family == 10) {
      if (!logic.item_check(r.cx.ai, r.key, target, -2)) return;
      skill = kAskedCureB;
    }
    if (family == 6 && full && logic.spares_full_target(r.cx.ai.tables, value)) return;
    if (family == 7) skill = requested_skill(r.cx.ai.tables, r.m);
  }
  logic.skill_request(r.cx.ai, r.key, skill, target);
}

}  // namespace

// Empty places are skipped and the first match in party order wins. The result is the record's
// key, not the member's slot.
std::optional<Slot> key_of_id(const PartyAi& party_ai, std::int16_t id) {
  for (const std::optional<Slot>& place : party_ai.members) {
    if (!place) continue;
    const auto it = party_ai.member_ais.find(*place);
    if (it != party_ai.member_ais.end() && static_cast<std::int16_t>(it->second.id) == id) return place;
  }
  return std::nullopt;
}

// Reads until the ring is empty, so a message that arrives during the loop is handled in the same
// call.
std::int32_t read_inbox(MemberCx& cx, Slot key) {
  for (;;) {
    // 1. The member and its oldest message.
    MemberAi& ai = member_ai_writable(cx.ai.party_ai, key);
    if (ai.inbox_count <= 0) return 0;
    if (ai.inbox_front < 0 || static_cast<std::size_t>(ai.inbox_front) >= MemberAi::kInbox) {
      tovel::fatal("an inbox read index past the ring");
    }
    // 2. What it says, and whether the member sent it.
    Reading r{cx, key, ai.slot, ai.inbox[static_cast<std::size_t>(ai.inbox_front)], false,
              static_cast<std::int16_t>(ai.id)};
    r.self = r.m.sender == r.own;
    // 3. The reaction by family; a blocked party ignores the chatter of family 1.
    const std::uint32_t family = r.m.kind >> 16;
    // A kind that no branch takes, such as a family above 11 or family 1 in a blocked party, is
    // still removed below; otherwise the loop would not end.
    if (family == 0) family0(r);
    else if (family == 1 && cx.ai.party_ai.party_block == 0) family1(r);
    else if (family >= 2 && family <= 11) request(r, family);
    // 4. Gone from the ring.
    MemberAi& now = member_ai_writable(cx.ai.party_ai, key);
    auto next = [](std::int16_t i) { return static_cast<std::int16_t>(i + 1 >= std::int16_t{MemberAi::kInbox} ? 0 : i + 1); };
    // The record is fetched again because the handler may have posted into this ring and changed
    // its count and back.
    --now.inbox_count;
    // Compared before the front moves. With both at 4, both go to 5, so the back is not left
    // behind the front.
    if (now.inbox_front == now.inbox_back) now.inbox_back = next(now.inbox_back);
    now.inbox_front = next(now.inbox_front);
  }
}

}  // namespace tovel::battle::party_ai
