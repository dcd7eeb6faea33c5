/*
 * Runs the message board through which party members talk, and keeps their AI and follow records.
 * A message is posted into a free board slot, waits there until its due tick, and is then copied
 * into the inboxes of the members addressed and into a ring of past messages, after which the slot
 * is free again. step() moves the clock and delivers what falls due, so it has to run once for
 * each tick. Members must be registered with add_member before they can send or receive. The
 * search methods let callers ask whether something was said already.
 */
#include "tovel/battle/party_ai.h"

#include <utility>

#include <fmt/format.h>

#include "tovel/data/fatal.h"

namespace tovel::battle {
namespace {

constexpr std::int16_t kBoardInbox = static_cast<std::int16_t>(MemberAi::kInbox);
constexpr std::uint32_t kBoardKind7 = 7;
constexpr std::int16_t kBoardIdMask = 0x7FFF;

// The inbox indexes stay within 0 to kInbox - 1: with ten places, 9 steps on to 0 and 0 steps back
// to 9.
std::int16_t ring_next(std::int16_t i) { return static_cast<std::int16_t>(i + 1 >= kBoardInbox ? 0 : i + 1); }
std::int16_t ring_prev(std::int16_t i) { return static_cast<std::int16_t>(i <= 0 ? kBoardInbox - 1 : i - 1); }
std::size_t ring_at(std::int16_t i) { return static_cast<std::size_t>(i) % MemberAi::kInbox; }

}  // namespace

FollowAi& FollowAi::get_or_insert(std::map<Slot, FollowAi>& map, Slot slot) {
  // The defaults live in the record itself.
  return map.try_emplace(slot).first->second;
}

FollowAi& FollowAi::entry(PartyAi& party_ai, Slot slot) { return get_or_insert(party_ai.follow_ais, slot); }

FollowAi& FollowAi::halt(PartyAi& party_ai, Slot slot) {
  FollowAi& f = entry(party_ai, slot);
  f.moving = 0;
  return f;
}

std::uint32_t FollowAi::motion_bits(std::uint32_t flags) const {
  const auto bit = [](std::uint8_t on, std::uint32_t mask) { return on != 0 ? mask : 0u; };
  // The four bits are cleared first, so a state that has ended does not linger; the other bits
  // pass through.
  flags &= ~(kMovingBit | kStoppedBit | kRunningBit | kLitBit);
  return flags | bit(moving, kMovingBit) | bit(stopped, kStoppedBit) | bit(running, kRunningBit) | bit(lit, kLitBit);
}

MemberAi MemberAi::make(Slot slot, std::size_t ai_class, std::int16_t order, std::int16_t arrival_clock,
                        Rand& random) {
  MemberAi ai;
  ai.slot = slot;
  // The member's own follow record carries its facing.
  ai.follow_key = slot;
  ai.ai_class = ai_class;
  ai.order = order;
  ai.order_now = order;
  ai.arrival_clock = arrival_clock;
  // A member placed in the fight starts following its leader: Follow is 1 in every
  // volume, and its movement's first step (state 95) is a Follow step. A record left in
  // mode 0 would decide nothing until something set its mode, and nothing does.
  ai.mode = kFirstMode;
  // Draw order matters for a repeatable random stream: tick takes the first number, hit_talk the
  // second.
  ai.tick = static_cast<std::int32_t>(random.next_u32()) >> 3;
  ai.hit_talk = static_cast<std::int8_t>((random.next_u32() >> 3) & 7u);
  // Flipping the three bits gives 7 - hit_talk, so the two never match: 2 pairs with 5.
  ai.hurt_talk = static_cast<std::int8_t>(ai.hit_talk ^ 7);
  return ai;
}

bool MemberAi::push_back(const BoardMessage& m) {
  if (inbox_count >= inbox_limit) return false;
  // An empty inbox writes where inbox_back already stands; only a filled one steps on.
  if (inbox_count > 0) inbox_back = ring_next(inbox_back);
  inbox[ring_at(inbox_back)] = m;
  ++inbox_count;
  return true;
}

bool MemberAi::push_front(const BoardMessage& m) {
  const bool room = inbox_count < inbox_limit;
  if (room) {
    ++inbox_count;
  } else {
    // Full: the newest entry gives way.
    inbox_back = ring_prev(inbox_back);
  }
  inbox_front = ring_prev(inbox_front);
  inbox[ring_at(inbox_front)] = m;
  // The message is stored either way; false says that the inbox was full and lost its newest
  // entry.
  return room;
}

// `place` must lie within `members`. Null means an empty place or a slot with no AI record.
const MemberAi* PartyAi::registered(std::size_t place) const {
  if (!members[place]) return nullptr;
  const auto it = member_ais.find(*members[place]);
  return it == member_ais.end() ? nullptr : &it->second;
}

MemberAi* PartyAi::registered(std::size_t place) {
  return const_cast<MemberAi*>(std::as_const(*this).registered(place));
}

std::optional<std::size_t> PartyAi::free_message_slot() {
  for (std::size_t i = 0; i < board.size(); ++i) {
    BoardMessage& m = board[i];
    if (m.in_use != 0) continue;
    // Claimed at once; kind and due keep their old values until post() fills them in.
    m.in_use = 1;
    m.about.reset();
    m.value = 0;
    m.sender = -1;
    m.recipient = -1;
    m.front = 0;
    return i;
  }
  return std::nullopt;
}

// Answers 1 when an inbox had room for the message, 0 when none did, and -1 when the board is
// full, the message still waits or the sender is not registered. A delay of 0 delivers inside this
// call.
std::int32_t PartyAi::post(std::uint32_t kind, std::int16_t sender, std::int16_t recipient, std::int16_t front,
                           std::uint16_t delay, std::int32_t value, std::optional<Slot> about) {
  const std::optional<std::size_t> at = free_message_slot();
  if (!at) return -1;
  BoardMessage& m = board[*at];
  m.kind = kind;
  m.sender = sender;
  m.recipient = recipient;
  m.front = front;
  m.due = now + delay;
  m.value = value;
  m.about = about;
  return deliver(*at);
}

std::int32_t PartyAi::post_short(std::uint32_t kind, std::int32_t value, std::int16_t sender, std::int16_t recipient,
                                 std::uint16_t delay) {
  return post(kind, sender, recipient, 0, delay, value, std::nullopt);
}

std::int32_t PartyAi::deliver(std::size_t index) {
  // 1. The message as it stands.
  if (index >= board.size()) tovel::fatal(fmt::format("board message {} past the board's {}", index, board.size()));
  const BoardMessage m = board[index];
  auto free_slot = [&] {
    board[index].kind = BoardMessage::kNoKind;
    board[index].in_use = 0;
  };
  // 2. Not due: it waits.
  if (m.due != now) return -1;
  // 3. Only registered members post.
  if (!member_place(static_cast<std::uint16_t>(m.sender))) {
    free_slot();
    return -1;
  }
  // 4.-5. Into the inboxes of the addressed members.
  bool pushed = false;
  auto push = [&](std::size_t place) {
    // `|=` does not short-circuit, so later members still get the message after one has taken it.
    if (MemberAi* ai = registered(place)) pushed |= m.front != 0 ? ai->push_front(m) : ai->push_back(m);
  };
  if (m.recipient == -1) {
    for (std::size_t place = 0; place < members.size(); ++place) push(place);
  } else {
    if (const auto place = member_place(static_cast<std::uint16_t>(m.recipient))) push(*place);
  }
  // 6. Remembered when it reached someone.
  if (pushed) {
    history[static_cast<std::size_t>(history_next) % kMessages] = m;
    const std::int32_t next = history_next + 1;
    history_next = static_cast<std::int16_t>(next >= static_cast<std::int32_t>(kMessages) ? 0 : next);
  }
  // 7. The board slot is free again.
  free_slot();
  return pushed ? 1 : 0;
}

void PartyAi::step() {
  // The clock moves before the scan: a message posted at 10 with a delay of 2 goes out in the step
  // that makes `now` 12.
  ++now;
  for (std::size_t i = 0; i < board.size(); ++i) {
    if (board[i].in_use != 0) (void)deliver(i);
  }
}

// -1 for sender or recipient matches any. Only waiting messages go; copies already in inboxes or
// the history stay.
void PartyAi::cancel(std::uint32_t kind, std::int16_t sender, std::int16_t recipient) {
  for (BoardMessage& m : board) {
    if (m.in_use == 0 || m.kind != kind) continue;
    if (sender != -1 && m.sender != sender) continue;
    if (recipient != -1 && m.recipient != recipient) continue;
    m.kind = BoardMessage::kNoKind;
    m.in_use = 0;
  }
}

bool PartyAi::category_pending_for(std::uint32_t category, std::int16_t recipient) const {
  for (const BoardMessage& m : board) {
    if (m.in_use != 0 && m.category() == category && m.recipient == recipient) return true;
  }
  return false;
}

bool PartyAi::kind7_pending() const {
  for (const BoardMessage& m : board) {
    if (m.in_use != 0 && m.kind == kBoardKind7) return true;
  }
  return false;
}

// The whole-history search goes in storage order, not by age. A window search goes from the newest
// entry back and can stop at the first one too old, because entries are stored at the tick they
// fall due. With `now` at 100 and a window of 30, a due tick of 70 still counts and 69 ends the
// search.
template <typename Match>
std::optional<std::size_t> PartyAi::search_history(std::int32_t window, Match match) const {
  if (window == kWholeHistory) {
    for (std::size_t i = 0; i < history.size(); ++i) {
      if (match(history[i])) return i;
    }
    return std::nullopt;
  }
  // The subtraction wraps: early in an area nothing counts as recent.
  const std::uint32_t since = now - static_cast<std::uint32_t>(window);
  std::int32_t at = history_next - 1;
  if (history_next <= 0) at = static_cast<std::int32_t>(kMessages) - 1;
  for (std::size_t n = 0; n < history.size(); ++n) {
    const BoardMessage& m = history[static_cast<std::size_t>(at)];
    if (m.due < since) return std::nullopt;
    if (match(m)) return static_cast<std::size_t>(at);
    at = at == 0 ? static_cast<std::int32_t>(kMessages) - 1 : at - 1;
  }
  return std::nullopt;
}

std::optional<std::size_t> PartyAi::recent_kind(std::uint32_t kind, std::int32_t window) const {
  return search_history(window, [&](const BoardMessage& m) { return m.kind == kind; });
}

// An empty `about` matches whatever slot the message concerns, or none.
std::optional<std::size_t> PartyAi::recent_message(std::uint32_t kind, std::int32_t value, std::int32_t window,
                                                   std::optional<Slot> about) const {
  return search_history(window, [&](const BoardMessage& m) {
    return m.kind == kind && m.value == value && (!about || m.about == about);
  });
}

std::optional<std::size_t> PartyAi::recent_where(std::int32_t window, MessageTest test, const void* context) const {
  return search_history(window, [&](const BoardMessage& m) { return test(m, context); });
}

bool PartyAi::category_value_seen(std::uint32_t category, std::int32_t value, std::int32_t window) const {
  auto match = [&](const BoardMessage& m) { return m.category() == category && m.value == value; };
  for (const BoardMessage& m : board) {
    if (m.in_use != 0 && match(m)) return true;
  }
  return search_history(window, match).has_value();
}

std::uint16_t PartyAi::add_member(Slot slot) {
  // 1.-2. Five at most, each at the first free place.
  if (member_count > 4) return MemberAi::kNoId;
  std::size_t place = 0;
  while (place < members.size() && members[place]) ++place;
  if (place == members.size()) return MemberAi::kNoId;
  // 3. The next id no registered member holds.
  auto in_use = [&](std::int16_t id) {
    for (std::size_t p = 0; p < members.size(); ++p) {
      const MemberAi* ai = registered(p);
      if (ai && ai->id == static_cast<std::uint16_t>(id)) return true;
    }
    return false;
  };
  std::int16_t id = next_id;
  // The bound on tries ends the loop even if each id tried were taken.
  for (std::size_t tries = 0; in_use(id) && tries <= static_cast<std::size_t>(kBoardIdMask); ++tries) {
    id = id_after(id);
    next_id = id;
  }
  // 4.-5. Registered with an empty inbox of ten.
  members[place] = slot;
  // An existing record is reused: only its id and inbox are set afresh here, and its other fields
  // stay.
  MemberAi& ai = member_ais[slot];
  ai.id = static_cast<std::uint16_t>(id);
  ai.inbox_limit = kBoardInbox;
  ai.inbox_count = ai.inbox_front = ai.inbox_back = 0;
  next_id = id_after(id);
  ++member_count;
  ++id_count;
  return ai.id;
}

void PartyAi::remove_member(std::uint16_t id) {
  for (std::size_t place = 0; place < members.size(); ++place) {
    MemberAi* ai = registered(place);
    if (!ai || ai->id != id) continue;
    // The record stays in member_ais, marked as having no id. Messages it still has on the board
    // are dropped when they fall due, since deliver() wants a registered sender.
    ai->id = MemberAi::kNoId;
    members[place].reset();
    --member_count;
    return;
  }
}

std::optional<std::size_t> PartyAi::member_place(std::uint16_t id) const {
  for (std::size_t place = 0; place < members.size(); ++place) {
    const MemberAi* ai = registered(place);
    if (ai && ai->id == id) return place;
  }
  return std::nullopt;
}

std::uint16_t PartyAi::member_id(Slot slot) const {
  const auto it = member_ais.find(slot);
  return it == member_ais.end() ? MemberAi::kNoId : it->second.id;
}

std::vector<Slot> PartyAi::chat_off_members() const {
  std::vector<Slot> out;
  for (const auto& [slot, ai] : member_ais) {
    if (ai.chat_off == 1) out.push_back(slot);
  }
  return out;
}

// A missing record is fatal here, unlike in item_byte(), which answers 0 for it.
void PartyAi::clear_urgent(Slot slot) {
  const auto it = member_ais.find(slot);
  if (it == member_ais.end()) tovel::fatal("an AI for the member");
  it->second.urgent = 0;
}

std::uint8_t PartyAi::item_byte(Slot slot) const {
  const auto it = member_ais.find(slot);
  return it == member_ais.end() ? 0 : it->second.item;
}

bool MemberAi::tick_timer() {
  // Unsigned arithmetic lets the count wrap: 1 goes to 0 and answers true, while -32768 becomes
  // 32767 and answers false.
  move_timer = static_cast<std::int16_t>(static_cast<std::uint16_t>(move_timer) - 1u);
  return move_timer <= 0;
}

// Setting the state it is already in still restarts state_frames and makes prev_move_state equal
// to it.
void MemberAi::set_move_state(std::int16_t state) {
  prev_move_state = move_state;
  move_state = state;
  state_frames = 0;
}

std::int32_t PartyAi::route_step(Slot slot, std::int32_t mode, NavGrid& grid, NaviHost& host,
                                 const ps2f::Vec4& start, const ps2f::Vec4& goal) {
  const auto it = member_ais.find(slot);
  if (it == member_ais.end()) return 0;
  return route::build_grid(it->second.route, it->second.route_dirty, mode, grid, host, start, goal);
}

}  // namespace tovel::battle
