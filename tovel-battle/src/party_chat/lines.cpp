/*
 * Looks up, fills in and stores the lines members say, and handles the turning and the board
 * requests that go with them. A table key and the speaker's character give a raw line through
 * chat_line; say expands its placeholders and leaves the text in the member's AI record, and
 * take_line hands it out once. Each record holds one line, so a newer one replaces a line not yet
 * taken. The heal and cure functions post board messages from the member to itself. take_line also
 * runs the arrival clock, which raises events back through line_for_event.
 */
#include "tovel/battle/party_chat/lines.h"

#include <algorithm>

#include "tovel/battle/geometry.h"
#include "tovel/battle/party_chat/events.h"
#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::party_chat {
namespace {

// The save byte that marks the first companion's change, and the rows he speaks from
// afterwards.
constexpr std::size_t kChangedCompanion = 8717;
constexpr std::int32_t kChangedRow = 18, kChangedRowLastVolume = 21;
constexpr std::uint8_t kLastVolume = 3;
constexpr std::uint16_t kCureDelay = 150;

const MemberAi* find_ai(const AiCtx& ctx, Slot member) {
  const auto it = ctx.party_ai.member_ais.find(member);
  return it == ctx.party_ai.member_ais.end() ? nullptr : &it->second;
}

// For callers that cannot go on without a record: it stops with a fatal error where find_ai gives
// null.
const MemberAi& need_ai(const AiCtx& ctx, Slot member) {
  const MemberAi* ai = find_ai(ctx, member);
  if (!ai) tovel::fatal("no entry found for key: the member's AI");
  return *ai;
}

// The count decides how chat_line indexes a table: 0 by variant alone, 3 by character and variant,
// and anything else by character alone. A key not listed counts as 1.
std::uint8_t lines_per_speaker(std::uint32_t table) {
  for (const ChatKey& k : kChatKeys) {
    if (k.key == table) return k.lines;
  }
  return 1;
}

// A member without a record gets id 0, and its board requests are then sent and matched under that
// id.
std::int16_t member_id(const AiCtx& ctx, Slot member) {
  const MemberAi* ai = find_ai(ctx, member);
  return ai ? static_cast<std::int16_t>(ai->id) : 0;
}

std::optional<ByteView> view(const std::optional<Bytes>& b) {
  if (!b) return std::nullopt;
  return ByteView{*b};
}

// The heading from one slot's centre to another's, in radians (0 along -y).
std::uint32_t heading_between(const Chara& from, const Chara& to) {
  // The coordinates and the result are floats held as 32-bit words, hence the helper arithmetic. A
  // target straight along -y gives atan2(0, positive), which is 0; one along +x gives a quarter
  // turn.
  return libm::atan2f(ps2f::sub(to.center.x, from.center.x), ps2f::neg(ps2f::sub(to.center.y, from.center.y)));
}

// A request of party chat on the board, from the member to itself about its slot.
void post_to_self(AiCtx& ctx, Slot member, std::uint32_t kind, std::uint32_t delay) {
  // With no free slot on the board the request is dropped without notice.
  const std::optional<std::size_t> at = ctx.party_ai.free_message_slot();
  if (!at) return;
  const std::int16_t id = member_id(ctx, member);
  BoardMessage& m = ctx.party_ai.board[*at];
  m.about = speaker_slot(ctx, member);
  m.kind = kind;
  m.value = -1;
  m.sender = id;
  m.recipient = id;
  m.front = 0;
  m.due = ctx.party_ai.now + delay;
  (void)ctx.party_ai.deliver(*at);
}

// The name of an item row for "#a": weapons by job, then the four armour lists, then the
// six item lists; empty past a list.
Bytes item_name(const Tables& tables, std::uint32_t code) {
  // The high half of the code picks the list and the low half the row: 0x00060002 is row 2 of the
  // head list, and 0x000A0003 is row 3 of the first item list.
  const std::uint32_t category = code >> 16;
  const std::uint32_t row = code & 0xFFFF;
  const auto equip = [&](const std::vector<EquipRow>& list) { return row < list.size() ? list[row].name : Bytes{}; };
  if (category <= 5) return equip(tables.weapons[category]);
  if (category == 6) return equip(tables.head);
  if (category == 7) return equip(tables.body);
  if (category == 8) return equip(tables.arm);
  if (category == 9) return equip(tables.leg);
  if (category <= 15) {
    const std::vector<ItemRow>& list = tables.items[category - 10];
    return row < list.size() ? list[row].name : Bytes{};
  }
  return {};
}

const ChatList* special_list(const ChatTables& chat, std::uint32_t row) {
  switch (row) {
    case 0: return &chat.physical_tolerance;
    case 1: return &chat.magic_tolerance;
    case 2: return &chat.use_item;
    case 3: return &chat.use_last_item;
    case 4: return &chat.only_buff;
    case 5: return &chat.only_debuff;
    default: return nullptr;
  }
}

}  // namespace

// Without a record, the member number itself is used as the slot.
Slot speaker_slot(const AiCtx& ctx, Slot member) {
  const MemberAi* ai = find_ai(ctx, member);
  return ai ? ai->slot : member;
}

// The low three bits must be exactly 1: a value of 9 passes, since only its higher bits differ,
// while 3 and 5 fail.
bool may_speak(const AiCtx& ctx, Slot member) {
  return (ctx.scene.at(speaker_slot(ctx, member)).party_bits & 7) == 1;
}

// Changes only the row used for chat tables. Code that compares char_id directly, such as say_as,
// still sees 1 for this character.
std::int32_t chat_character(const AiCtx& ctx, Slot member) {
  const std::int32_t c = ctx.scene.at(speaker_slot(ctx, member)).head().char_id;
  if (c == 1 && ctx.save.u8_at(kChangedCompanion) != 0) {
    return ctx.tables.volume == kLastVolume ? kChangedRowLastVolume : kChangedRow;
  }
  return c;
}

// Gives variant 0 sixty times in a hundred, 1 thirty times and 2 ten times. A draw of 500 becomes
// 62 and so picks variant 1.
std::int32_t weighted_variant(std::uint32_t draw) {
  const std::uint32_t p = (draw >> 3) % 100;
  return p < 60 ? 0 : (p < 90 ? 1 : 2);
}

// A missing AI record is fatal here, whereas say just returns, so the record must exist before a
// line is looked up. In a three-line table, character 5 with variant 2 reads entry 17. A negative
// character is passed on as -1 and not multiplied.
std::optional<ByteView> chat_line(const AiCtx& ctx, Slot member, std::uint32_t table, bool with_variant,
                                  std::int32_t variant) {
  (void)need_ai(ctx, member);
  const std::int32_t c = chat_character(ctx, member);
  const std::int32_t v = with_variant ? variant : 0;
  switch (lines_per_speaker(table)) {
    case 0: return ctx.tables.chat.line(table, v);
    case 3: return ctx.tables.chat.line(table, c < 0 ? -1 : c * 3 + v);
    default: return ctx.tables.chat.line(table, c);
  }
}

void say(AiCtx& ctx, Slot member, std::optional<ByteView> line, std::optional<ByteView> one, std::optional<ByteView> a,
         std::optional<ByteView> b) {
  if (!line) return;
  // 1. A member kept out of chat keeps its old line.
  const auto it = ctx.party_ai.member_ais.find(member);
  if (it == ctx.party_ai.member_ais.end() || it->second.chat_off != 0) return;
  // 2.-3. "#0" is the leader's name.
  const std::optional<Slot> leader = ctx.party.members[0];
  // A party without a leader gets an empty name, so the line is still expanded.
  const Bytes leader_name = leader ? ctx.world.chara_name(*leader) : Bytes{};
  Bytes text = chat_expand(*line, leader_name, one, a, b, ctx.tables.chat.blank);
  // 4. Kept until the world shows it.
  MemberAi& ai = ctx.party_ai.member_ais.at(member);
  // Replaces whatever was stored before, even if it was never taken. The flag tells take_line that
  // there is text to hand out.
  ai.line = std::move(text);
  ai.line_ready = 1;
}

void say_line(AiCtx& ctx, Slot member, std::uint32_t table) {
  say(ctx, member, chat_line(ctx, member, table, false, 0));
}

void say_if_free(AiCtx& ctx, Slot member, std::uint32_t table) {
  if (may_speak(ctx, member)) say_line(ctx, member, table);
}

// The mask is moved past the low three bits and the member is silent when all the chosen bits are
// zero: 7 becomes 0x38 and fails one time in eight, 1 becomes 0x08 and fails one time in two.
void say_by_chance(AiCtx& ctx, Slot member, std::uint32_t mask, std::uint32_t table) {
  if (!may_speak(ctx, member)) return;
  if ((ctx.random.next_u32() & (mask * 8)) == 0) return;
  say_line(ctx, member, table);
}

void say_weighted(AiCtx& ctx, Slot member, bool gate, std::uint32_t table) {
  if (!may_speak(ctx, member)) return;
  // Without the gate this draw is skipped altogether, so ungated lines use one random number
  // instead of two.
  if (gate && (ctx.random.next_u32() & 0x38) == 0) return;
  const std::int32_t variant = weighted_variant(ctx.random.next_u32());
  say(ctx, member, chat_line(ctx, member, table, true, variant));
}

// For tables that belong to one character: the drawn 0 to 2 is the index itself, without the
// character's row that chat_line would add.
void say_as(AiCtx& ctx, Slot member, std::uint32_t table, std::int16_t character, std::optional<ByteView> one) {
  if (ctx.scene.at(speaker_slot(ctx, member)).head().char_id != character || !may_speak(ctx, member)) return;
  const auto index = static_cast<std::int32_t>((ctx.random.next_u32() >> 3) % 3);
  say(ctx, member, ctx.tables.chat.line(table, index), one);
}

void thank(AiCtx& ctx, Slot member, std::uint32_t table, std::optional<Slot> supporter) {
  if (!may_speak(ctx, member)) return;
  std::optional<Bytes> name;
  if (supporter) name = ctx.world.chara_name(*supporter);
  say(ctx, member, chat_line(ctx, member, table, false, 0), view(name));
}

void special_line(AiCtx& ctx, Slot member, std::uint32_t row, std::uint32_t argument) {
  // 1. Only a speaker with an AI record.
  if (!may_speak(ctx, member)) return;
  (void)need_ai(ctx, member);
  // 2. The speaker's entry of the row's list.
  const std::int32_t c = chat_character(ctx, member);
  const ChatList* list = special_list(ctx.tables.chat, row);
  // The sign is checked before the cast, since a negative character would turn into a huge index.
  // An entry can also be empty, and then nothing is said.
  if (c < 0 || !list || static_cast<std::size_t>(c) >= list->size() || !(*list)[static_cast<std::size_t>(c)]) return;
  const ByteView line{*(*list)[static_cast<std::size_t>(c)]};
  // 3. The item rows name the item.
  std::optional<Bytes> name;
  if (row == 2 || row == 3) name = item_name(ctx.tables, argument);
  // 4.
  say(ctx, member, line, std::nullopt, view(name));
}

// Parties under three return the leader without drawing. Otherwise positions are drawn until one
// differs from the speaker's, at most four times; if all four fail, a fifth draw is made and its
// value ignored. Position 3 or above gives no partner, which callers must expect.
std::optional<Slot> pick_partner(AiCtx& ctx, Slot member) {
  // 1. The party's size and the speaker's own position.
  const std::uint32_t n = ctx.party.count;
  const std::int32_t own = ctx.party.position_of(
      static_cast<std::uint16_t>(ctx.scene.at(speaker_slot(ctx, member)).head().char_id));
  // 2. Two talk to the leader.
  if (n < 3) return ctx.party.members[0];
  // 3. Four tries at somebody else; after that the leader, a draw later.
  std::optional<std::uint32_t> g;
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t d = (ctx.random.next_u32() >> 3) % n;
    if (static_cast<std::int32_t>(d) != own) {
      g = d;
      break;
    }
  }
  if (!g) {
    (void)ctx.random.next_u32();
    g = 0;
  }
  // 4.
  if (*g >= 3) return std::nullopt;
  return ctx.party.members[*g];
}

void face_partner(AiCtx& ctx, Slot member, std::optional<Slot> partner) {
  // 1. A member already turning or moving on its own is left alone.
  const Slot speaker = speaker_slot(ctx, member);
  const auto f = ctx.party_ai.follow_ais.find(speaker);
  if (f != ctx.party_ai.follow_ais.end() && f->second.follow_state >= 5) return;
  // 2. So is one casting.
  const Chara& s = ctx.scene.at(speaker);
  // Turning is refused for a skill above 1 or any nonzero skill mode, so a remark does not swing
  // the member round during an action.
  if (s.skill > 1 || s.skill_mode != 0) return;
  // 3. The partner, else the member's target.
  if (!partner) {
    const MemberAi* ai = find_ai(ctx, member);
    if (!ai || !ai->target) return;
    partner = ai->target;
  }
  // 4.-5.
  const std::uint32_t angle = heading_between(s, ctx.scene.at(*partner));
  // Creates the follow record if the slot has none yet. The heading is stored in radians, unlike
  // in look_at, which converts it to an angle unit first.
  FollowAi::get_or_insert(ctx.party_ai.follow_ais, speaker).rot.z = angle;
}

void look_at(AiCtx& ctx, Slot member, std::optional<Slot> target) {
  if (!target) return;
  const Slot speaker = speaker_slot(ctx, member);
  const std::uint32_t radians = heading_between(ctx.scene.at(speaker), ctx.scene.at(*target));
  const auto angle = static_cast<std::int16_t>(radians_to_angle(radians));
  if (const auto it = ctx.party_ai.member_ais.find(member); it != ctx.party_ai.member_ais.end()) {
    // Only in volume 0 does looking at someone also make them the member's target.
    if (ctx.tables.volume == 0) it->second.target = target;
    it->second.facing_request = 1;
    it->second.facing_angle = angle;
  }
  // Runs even for a member without an AI record, and creates the follow record if needed.
  FollowAi::get_or_insert(ctx.party_ai.follow_ais, speaker).moving = 0;
}

void request_heal(AiCtx& ctx, Slot member) {
  const std::int16_t id = member_id(ctx, member);
  // 2. One request of the member's at a time.
  if (ctx.party_ai.category_pending_for(1, id)) return;
  // 3.-4. Due within 0 to 33 frames, so the members do not all ask at once.
  const std::uint32_t r = ctx.random.next_u32();
  // Two bits of the draw give 0 to 3, so the delay is 0, 11, 22 or 33; a draw of 24 gives 33.
  post_to_self(ctx, member, kHealRequest, 11 * ((r >> 3) & 3));
}

// Matches on the member's id as both sender and recipient, the same pair post_to_self writes.
void withdraw_heal(AiCtx& ctx, Slot member) {
  const std::int16_t id = member_id(ctx, member);
  ctx.party_ai.cancel(kHealRequest, id, id);
}

// The old request is cancelled before the new one is posted, so a further condition restarts the
// full delay. request_heal does the opposite and keeps the request already waiting.
void request_cure(AiCtx& ctx, Slot member) {
  const std::int16_t id = member_id(ctx, member);
  ctx.party_ai.cancel(kCureRequest, id, id);
  post_to_self(ctx, member, kCureRequest, kCureDelay);
}

// Hands out the stored line and moves the arrival clock on by one step per call. While the whole
// party is down it returns first, so the line stays stored and the clock stands still.
std::optional<Bytes> take_line(AiCtx& ctx, Slot member) {
  // 1.-2. Nobody talks once the whole party is down.
  if (ctx.party.all_down(ctx.scene)) return std::nullopt;
  const auto it = ctx.party_ai.member_ais.find(member);
  if (it == ctx.party_ai.member_ais.end()) return std::nullopt;
  // 3. The line not yet shown.
  std::optional<Bytes> out;
  if (it->second.line_ready != 0) {
    it->second.line_ready = 0;
    out = it->second.line;
  }
  // 4. The arrival clock: the remark is raised once, when it runs out.
  if (it->second.arrival_clock < 0) return out;
  // A clock of 2 counts 2, 1, 0 over three calls; the third raises the remark and leaves -1, which
  // ends the clock. If call_mode is set on that call, the clock still moves on and the remark is
  // not made up later. The pending line was taken above, so the arrival remark is returned by a
  // later call.
  if (it->second.arrival_clock == 0 && ctx.area.call_mode == 0) {
    const AreaInfo& area = ctx.area;
    if (area.area_kind == 0) {
      (void)line_for_event(ctx, member, ChatEvent::of(ChatKind::Arrival));
    } else if ((area.area_kind == 1 && area.arrival_block == 0) ||
               (area.area_kind == 2 && area.arrival_a == 0 && area.arrival_b == 4 && area.arrival_block == 0)) {
      (void)line_for_event(ctx, member, ChatEvent::of(ChatKind::EnteredField));
    }
  }
  MemberAi& ai = ctx.party_ai.member_ais.at(member);
  ai.arrival_clock = static_cast<std::int16_t>(ai.arrival_clock - 1);
  return out;
}

}  // namespace tovel::battle::party_chat
