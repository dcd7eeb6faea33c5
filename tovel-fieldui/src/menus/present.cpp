// The present menu (id 50): a gift from the bag to the character talked to. The first
// volume hands the items over before the character reacts, the later ones after it; a
// piece the character puts on pauses the menus while the host shows it, and the rest of
// the gift follows when they resume.
#include <algorithm>

#include "tovel/battle/items.h"
#include "tovel/battle/param.h"
#include "tovel/data/savedata.h"
#include "tovel/events/event.h"
#include "tovel/events/journal.h"
#include "tovel/fieldui/menus/item.h"
#include "tovel/fieldui/menus/present.h"
#include "tovel/fieldui/menus/shop.h"
#include "tovel/fieldui/menus/talk.h"
#include "tovel/fieldui/state.h"
#include "field_menu.h"
#include "item_flow.h"
#include "shop_draws.h"
#include "shop_flow.h"
#include "town_menu.h"

namespace tovel::fieldui {

namespace present_steps {

constexpr std::uint8_t kTalkTag = 2;
constexpr std::int32_t kThanksVoice = -32;
constexpr std::int32_t kThanksSound = 92;
// Values of ctrl.step; each must stay equal to the case number of its phase in present_update's
// switch.
constexpr std::int16_t kCountPhase = 2, kReactionPhase = 6, kLeavePhase = 10;
// Upper limits, each exclusive, for reaction codes 0 to 3; anything from 20000 up is code 4. A
// worth of 5000 is not below 5000 but is below 10000, so it gives code 2.
constexpr std::array<std::int32_t, 4> kFirstVolumeBands = {100, 5000, 10000, 20000};
// Points added by raise_friendship, indexed by reaction code 0 to 4.
constexpr std::array<std::int16_t, 5> kFriendship = {1, 10, 20, 50, 100};
// Lies above the last first-volume band, so a wanted gift there gets code 4.
constexpr std::int64_t kWantedWorth = 50000;
// Byte offsets from the start of a member's save record. kBlockAt begins a run of 16-bit item ids,
// one for each category from kHeadCategory up; the other three are single 16-bit words.
constexpr std::size_t kBlockAt = 200, kWeaponAt = 208, kJobAt = 216, kFriendshipAt = 218;

// The continuation's record: the sub-type, then the pending gift, from byte 4 of the step.
enum SubType : std::int32_t {
  // Only kFirstResume and kLaterResume carry a pending gift. The pause and leave sub-types travel
  // with a default Pending, and kTradeThanks puts a place number where a gift would have its
  // member.
  kNext = -1, kFirstResume = 0, kPaused = 1, kOver = 2, kLeft = 3, kLaterResume = 4, kTradeThanks = 5
};
// The step kind the trade ends with once its thanks talk is answered.
constexpr std::uint8_t kTradeEndKind = 3;
// Both halves are needed on resume: give says what give_item did, including the piece it replaced,
// while kind, id and count keep the whole gift as it was asked for, which is what leaves the bag.
struct Pending {
  GiveRecord give;
  std::int32_t kind = 0, id = 0, count = 0;
};

// Low byte first, so 258 is stored as 02 01 00 00. Going through the unsigned type lets -1 survive
// the trip as four FF bytes.
void put_i32(MenuStep& s, std::size_t at, std::int32_t v) {
  for (std::size_t i = 0; i < 4; ++i) s.payload[at + i] = std::uint8_t(std::uint32_t(v) >> (8 * i));
}
std::int32_t get_i32(const MenuStep& s, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v |= std::uint32_t{s.payload[at + i]} << (8 * i);
  return std::int32_t(v);
}

// Word i lands at byte 4 + 4 * i, so the eleven words fill bytes 4 to 47. pending_of reads them
// back by fixed offset, so a change of order here must be made there too.
MenuStep continuation(std::int32_t sub_type, const Pending& p = {}) {
  MenuStep s;
  s.payload[0] = kTalkTag;
  const GiveRecord& g = p.give;
  const std::array<std::int32_t, 11> words = {sub_type, g.member, g.kind,  g.id, g.count, g.old_kind,
                                              g.old_id,  g.outcome, p.kind, p.id, p.count};
  for (std::size_t i = 0; i < words.size(); ++i) put_i32(s, 4 + 4 * i, words[i]);
  return s;
}

// The pending flag has no word in the record and is set for any step read, even one that carried
// no gift. Look at the sub-type before using the result.
Pending pending_of(const MenuStep& s) {
  Pending p;
  GiveRecord& g = p.give;
  g.pending = true;
  g.member = get_i32(s, 8), g.kind = get_i32(s, 12), g.id = get_i32(s, 16), g.count = get_i32(s, 20);
  g.old_kind = get_i32(s, 24), g.old_id = get_i32(s, 28), g.outcome = get_i32(s, 32);
  p.kind = get_i32(s, 36), p.id = get_i32(s, 40), p.count = get_i32(s, 44);
  return p;
}

// The partner: the record the talk menu left as the previous one, and its card.
struct Partner {
  std::int32_t id = 0;
  std::int32_t character = 0;
  std::optional<PcCard> card;
};
// Without a previous subject everything stays at its default; without a card the id is set but the
// character stays 0, so code that must tell a missing card from character 0 has to test card.
Partner present_partner(const FieldUiState& state, FieldUiFrame& frame) {
  Partner p;
  if (!frame.previous_subject) return p;
  p.id = frame.previous_subject->reference;
  // The talk's card lookup reads the frame's subject; the partner is the previous one here.
  std::swap(frame.subject, frame.previous_subject);
  p.card = talk_partner_card(state, frame);
  // Undoes the first swap, so the frame leaves here as it came in. An early return between the two
  // would leave the subjects exchanged.
  std::swap(frame.subject, frame.previous_subject);
  if (p.card) p.character = static_cast<std::int16_t>(p.card->d);
  return p;
}

bool member_with_record(std::int32_t c) { return c >= 0 && c <= kLastRecordMember; }

// The bytes lie in two runs: members 0 to 17 from 8716, later ones at 35254 + c, so member 18 is
// at 35272. A character without a record reads as 0.
std::int8_t story_byte(const SaveData& save, std::int32_t c) {
  if (!member_with_record(c)) return 0;
  return save.i8_at(c < 18 ? 8716 + std::size_t(c) : 35254 + std::size_t(c));
}

// Member c's rate for an item kind, in tenths; 10 without a row.
std::int32_t rate_of(const std::vector<TradeRates>& rows, std::int32_t c, std::int32_t kind, std::int32_t sub_kind) {
  // Rows start with member 1 in row 0, so character 0 gets the neutral rate of 10.
  if (c <= 0 || std::size_t(c - 1) >= rows.size()) return 10;
  const TradeRates& r = rows[std::size_t(c - 1)];
  if (kind >= 10 && kind <= 14) return r[std::size_t(kind - 10)];
  // The columns of a row: kinds 10 to 14 use 0 to 4, sub-kinds 1 to 3 of kinds 6 to 9 use 5 to 7,
  // and kinds 0 to 5 use 8 to 13. The OR works as an addition here because the bits do not
  // overlap: 3 | 4 is 7.
  if (kind >= 6 && kind <= 9) return sub_kind >= 1 && sub_kind <= 3 ? r[std::size_t(sub_kind | 4)] : 10;
  if (kind >= 0 && kind <= 5) return r[std::size_t(kind | 8)];
  return 10;
}

// The fallback of 0 lies outside the sub-kinds 1 to 3 that rate_of looks up, so equipment without
// a weight class is rated 10.
std::int32_t sub_kind_of(const PersonalData& personal, std::int32_t kind, std::int32_t id) {
  return personal.menus.equipment.weight_class(kind, id).value_or(0);
}

SaveData& present_save(const FieldUiFrame& frame) { return *frame.context->save; }

MenuList& present_own_list(FieldUiState& state) { return menu_list(state.ctrl.lists, state.ctrl.current); }

void reset_sub_states(FieldUiState& state) { state.ctrl.sub_lists = item_flow::kRecordsEmpty; }

// Step goes back to 0 so that the next opening starts again in present_enter.
void present_back_to_parent(FieldUiState& state) {
  MenuController& c = state.ctrl;
  c.requested = static_cast<MenuId>(present_own_list(state).parent);
  c.window_state = 3;
  c.step = 0, c.sub_counter = 0;
  reset_sub_states(state);
}

// The bag entry at the cursor, without its count; none (0xFFFFFF) past slot 39.
std::uint32_t entry_word(const InventoryEntries& entries, std::int32_t cursor) {
  if (cursor >= std::int32_t(kInventorySlots)) return 0xFFFFFFu;
  return packed_item_word(entries[std::size_t(std::max(cursor, 0))]) & 0xFFFFFFu;
}
std::int32_t kind_of(std::uint32_t word) { return std::int32_t((word >> 16) & 0xFF); }
std::int32_t id_of(std::uint32_t word) { return std::int16_t(word & 0xFFFF); }

// The bag's page as the list shows it, read without touching the list, which may stand in
// the question's shape.
InventoryEntries bag_page(const FieldUiState& state, const FieldUiFrame& frame) {
  const MenuList& list = menu_list(state.ctrl.lists, state.ctrl.current);
  return inventory_list(state.personal.text_set.item_pages, *frame.context->save, 0, list.cursor_column);
}

// Goes by the saved cursor, since the list's own row may belong to the question by now. The later
// volumes call this in answer_phase and again in give_phase, so the saved cursor must still point
// at the same entry then.
std::uint32_t present_selected_item(const FieldUiState& state, const FieldUiFrame& frame) {
  return entry_word(bag_page(state, frame), state.ctrl.item_words.saved_cursor);
}

void journal_gave(const Partner& p, std::int32_t kind, std::int32_t id) {
  // The ranges protect the narrowing casts below, and the card test keeps a partner without a card
  // from being logged as character 0.
  if (!p.card || p.character < 0 || p.character >= 256 || kind < 0 || kind >= 16 || id < 0 || id >= 0x10000) return;
  if (!events::is_collecting()) return;
  events::emit_event(events::Gave{std::uint8_t(p.character), {std::uint8_t(kind), std::uint16_t(id)}});
}

void present_append(Bytes& out, std::span<const std::uint8_t> piece) { out.insert(out.end(), piece.begin(), piece.end()); }

const std::array<Bytes, 3>& present_help_entry(const PersonalData& personal, std::size_t n) {
  static const std::array<Bytes, 3> kEmpty{};
  return n < personal.gifts.help.size() ? personal.gifts.help[n] : kEmpty;
}

Bytes present_item_name(const PersonalData& personal, std::uint32_t selected) {
  if (std::int32_t(selected) < 0) return {};
  const ItemRecord* r = item_record_at(personal, kind_of(selected), id_of(selected));
  return r ? r->name : Bytes{};
}

// Builds the sentence from the partner's name, a help text chosen by outcome, and the item's name.
// The outcome is moved up by 3 and clamped: 0 takes entry 3, 2 takes entry 5, and -3 or less takes
// entry 0. Raising the step at the end moves from give_phase to thanks_phase, on the direct path
// and after a resume alike.
void say_thanks(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  const Partner p = present_partner(state, frame);
  const std::int32_t outcome = c.present_words.outcome;
  Bytes text = p.card ? p.card->name : Bytes{};
  present_append(text, present_help_entry(state.personal, std::size_t(std::clamp(outcome + 3, 0, 5)))[0]);
  present_append(text, state.personal.message_codes[0]);
  present_append(text, present_item_name(state.personal, c.item_words.selected_item));
  present_append(text, state.personal.menu_texts.talk.last_joiner);
  shop_flow::say_text(state, frame, text);
  if (outcome == 2) push_se(frame, kThanksSound);
  ++c.step;
}

// Callers must have set step to 4. Both ways out add 2 and so reach reaction_phase at 6: in battle
// at once, otherwise when present_resume gets kPaused back. Step 5 is passed over.
std::optional<MenuStep> present_pause(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  c.cover_state = 3;
  if (frame.world.in_battle != 0) {
    c.step = static_cast<std::int16_t>(c.step + 2);
    return std::nullopt;
  }
  frame.push({.kind = event_kind::kResume});
  display_pass(state, frame);
  return continuation(kPaused);
}

// Outcome and item are kept in the controller because the later phases need them after the bag
// entry is gone: reaction_phase rates selected_item and say_thanks names it.
void take_gift(FieldUiState& state, FieldUiFrame& frame, std::int32_t outcome, std::int32_t kind, std::int32_t id,
               std::int32_t count) {
  MenuController& c = state.ctrl;
  c.present_words.outcome = outcome;
  // The 16-bit cast keeps a negative id out of the kind's bits: kind 3 with id -1 packs as
  // 0x03FFFF.
  c.item_words.selected_item = std::uint32_t(kind) << 16 | std::uint16_t(id);
  // Capping the count at 0x7FFF keeps the 16-bit cast from turning it negative.
  battle::items::remove(present_save(frame), 0, std::int16_t(kind), std::int16_t(id), std::int16_t(std::min(count, 0x7FFF)));
  journal_gave(present_partner(state, frame), kind, id);
}

// The first volume: the gift is in the member's hands before it reacts.
std::optional<MenuStep> present_finish(FieldUiState& state, FieldUiFrame& frame, std::int32_t outcome,
                                       std::int32_t kind, std::int32_t id, std::int32_t count) {
  take_gift(state, frame, outcome, kind, id, count);
  return present_pause(state, frame);
}

// The later volumes: the gift follows the reaction, and the thanks follow the gift.
void present_give_logged(FieldUiState& state, FieldUiFrame& frame, std::int32_t outcome, std::int32_t kind,
                         std::int32_t id, std::int32_t count) {
  take_gift(state, frame, outcome, kind, id, count);
  say_thanks(state, frame);
}

// One piece of the gift is already on the member, so a gift of 3 passes on 2 and a gift of 1
// passes on none. The piece that was replaced follows, unless its kind or id is negative.
void receive_rest(const FieldUiFrame& frame, const GiveRecord& g) {
  if (g.count - 1 > 0 && g.kind >= 0 && g.id >= 0) receive_item(frame, g.member, g.kind, g.id, g.count - 1);
  if (g.old_kind >= 0 && g.old_id >= 0) receive_item(frame, g.member, g.old_kind, g.old_id, 1);
}

void restore_bag_list(FieldUiState& state) {
  MenuList& list = present_own_list(state);
  shop_flow::restore_list(state, list);
  list.display = 4;
}

void present_enter(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  if (c.hold == 0) push_getitem_events(state, frame);
  c.levels.menu_shown = 1;
  c.cover_state = 1;
  MenuList& list = present_own_list(state);
  // bag_step moves over five pages, so a column left from elsewhere is brought into 0 to 4 before
  // the list is built from it.
  list.cursor_column = std::clamp<std::int16_t>(list.cursor_column, 0, 4);
  refresh_item_list(state, frame, 0);
  c.step = 1;
}

bool holds_item(const InventoryEntry& e) { return e.id >= 0 && e.kind < 0x80; }

void bag_step(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  if (cursor_step_list(state, 5, 0, 0, frame) & 2) c.levels.text = item_flow::kPageFade;
  // Refreshed after the cursor step, so the entry read below belongs to the page just turned to.
  const InventoryEntries entries = refresh_item_list(state, frame, 0);
  const MenuList& list = present_own_list(state);
  const InventoryEntry e = list.cursor_row > 39 ? InventoryEntry{} : entries[std::size_t(std::max<int>(list.cursor_row, 0))];
  const std::uint32_t word = list.cursor_row > 39 ? 0xFFFFFFu : packed_item_word(e) & 0xFFFFFFu;
  // Only real items of kinds below 10 open the detail menu. The return keeps a confirm or cancel
  // in the same frame from changing the step as well.
  if ((field_menu::pressed_now(frame) & item_flow::kDetailButton) != 0 && holds_item(e) && e.kind < 10) {
    push_se(frame, 18);
    c.item_words.selected_item = std::uint32_t(e.kind & 15) << 16 | std::uint16_t(e.id);
    goto_menu(state, item_flow::kDetail);
    c.host_open = 0;
    reset_sub_states(state);
    return;
  }
  switch (town_menu::pad_answer(frame)) {
    case town_menu::Answer::Cancel:
      reset_sub_states(state);
      c.step = kLeavePhase;
      break;
    case town_menu::Answer::Confirm:
      reset_sub_states(state);
      // The count starts at 1, and menu_shown 2 is what makes present_draw add the count window.
      // Confirming an empty slot leaves the step alone.
      if (holds_item(e)) c.sub_counter = 1, c.levels.menu_shown = 2, c.step = kCountPhase;
      break;
    case town_menu::Answer::None: break;
  }
  item_description_message(state, frame, holds_item(e) ? word : 0xFFFFFFu);
}

void count_phase(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  const InventoryEntries entries = refresh_item_list(state, frame, 0);
  const MenuList& list = present_own_list(state);
  const std::int16_t held =
      list.cursor_row > 39 ? 0 : entries[std::size_t(std::max<int>(list.cursor_row, 0))].count;
  // The limit is never below 1, even when the cursor stands on an empty slot or past slot 39.
  count_step(state, frame, std::max<std::int16_t>(held, 1));
  switch (town_menu::pad_answer(frame)) {
    case town_menu::Answer::Cancel: c.levels.menu_shown = 1, c.step = 1; break;
    case town_menu::Answer::Confirm: c.window_state = 3, c.step = 3; break;
    case town_menu::Answer::None: break;
  }
  if (c.step != kCountPhase) reset_sub_states(state);
  shop_flow::tell_help(state, frame, present_help_entry(state.personal, 0));
}

void question_phase(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  // Confirm in count_phase set window_state to 3; the question waits until it is back at 0.
  if (c.window_state != 0) return;
  MenuList& list = present_own_list(state);
  // Read by the list's own row, which is still the bag's here. It has to come before
  // open_question, which takes the list over.
  const std::uint32_t word = entry_word(bag_page(state, frame), list.cursor_row);
  Bytes text = present_help_entry(state.personal, 1)[0];
  present_append(text, number_text(c.sub_counter));
  present_append(text, state.personal.menu_texts.talk.count_mark);
  present_append(text, present_item_name(state.personal, word));
  present_append(text, state.personal.menu_texts.talk.last_joiner);
  shop_flow::say_text(state, frame, text);
  shop_flow::open_question(state, list);
  c.step = 4;
}

std::optional<MenuStep> answer_phase(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  // Any reply but Yes ends the call here, with the bag, the gift total and the member untouched.
  if (shop_flow::answer_question(state, frame) != shop_flow::Reply::Yes) return std::nullopt;
  c.window_state = 3;
  const std::uint32_t item = present_selected_item(state, frame);
  const std::int32_t kind = kind_of(item), id = id_of(item), count = c.sub_counter;
  if (state.personal.volume != 0) {
    // The count is put aside because talk_phase clears sub_counter before give_phase needs it.
    // Nothing is given yet in these volumes; only the reaction comes first.
    c.present_words.gift_count = count;
    c.item_words.selected_item = std::uint32_t(kind) << 16 | std::uint16_t(id);
    c.step = 4;
    return present_pause(state, frame);
  }
  const Partner p = present_partner(state, frame);
  // Added before the gift may pause. The resume path does not add it again, so moving this below
  // the pending return would lose the total for pieces that are put on.
  add_gift_total(present_save(frame), p.character, std::int64_t{count} * gift_price(state.personal, kind, id));
  const GiveRecord g = give_item(state, frame, p.id, p.character, kind, id, count, true);
  // Set before either return, since present_pause counts on from 4, both here and when the pending
  // gift resumes.
  c.step = 4;
  if (g.pending) return continuation(kFirstResume, {g, kind, id, count});
  return present_finish(state, frame, g.outcome, kind, id, count);
}

// The thanks talk of a reaction, with its voice: the first table until the character's
// story has moved on, then the second.
void open_thanks_talk(FieldUiState& state, FieldUiFrame& frame, std::int32_t character, std::span<const std::uint8_t> name,
                      std::int32_t r) {
  const GiftTables& g = state.personal.gifts;
  // A character without a save record has story byte 0 and so also stays with the first table.
  const bool first = character < 0 || story_byte(present_save(frame), character) == 0;
  const std::uint32_t table = first ? g.thanks_first : g.thanks_later;
  // The table holds one 4-byte word per character, leading to 12-byte entries per reaction code.
  // Character 3 with code 2 reads the word at table + 12, opens the talk at base + 24 and passes 2
  // + 15 = 17 as the last argument.
  const std::uint32_t base = talk_word(state.talk_pages, table + 4 * std::uint32_t(character));
  open_talk(state, frame, base + 12 * std::uint32_t(r), name, kThanksVoice, r + 5 * character);
}

void reaction_phase(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  if (c.window_state != 0) return;
  restore_bag_list(state);
  // Taken from selected_item and not from the bag, because the first volume has already removed
  // the gift.
  const std::uint32_t item = c.item_words.selected_item;
  const Partner p = present_partner(state, frame);
  const std::int32_t kind = kind_of(item), id = id_of(item);
  // In the later volumes this must run before give_item: gift_worth compares the gift with what
  // the member has, and would otherwise find the gift itself there.
  const GiftWorth w = state.personal.volume == 0 ? trade_worth(state.personal, p.character, kind, id)
                                                 : gift_worth(state.personal, present_save(frame), p.character, kind, id);
  const std::int32_t r = gift_reaction_code(w);
  raise_friendship(state.personal, present_save(frame), p.character, r);
  open_thanks_talk(state, frame, p.character, p.card ? std::span<const std::uint8_t>(p.card->name) : std::span<const std::uint8_t>{}, r);
  c.step = 7;
}

void talk_phase(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  if (talk_step(state, frame) == 0) return;
  item_flow::close_message(state);
  if (c.hold == 0) push_getitem_events(state, frame);
  c.cover_state = 1;
  // Cleared here because give_phase uses it as its frame counter.
  c.sub_counter = 0;
  c.step = 8;
}

std::optional<MenuStep> give_phase(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  // A short wait: nine calls return with the counter at 0 to 8, and the tenth goes on.
  if (c.sub_counter++ < 9) return std::nullopt;
  // The first volume handed the gift over in answer_phase, so only the thanks are left.
  if (state.personal.volume == 0) {
    say_thanks(state, frame);
    return std::nullopt;
  }
  const std::uint32_t item = present_selected_item(state, frame);
  const std::int32_t kind = kind_of(item), id = id_of(item), count = c.present_words.gift_count;
  const Partner p = present_partner(state, frame);
  add_gift_total(present_save(frame), p.character, std::int64_t{count} * gift_price(state.personal, kind, id));
  const GiveRecord g = give_item(state, frame, p.id, p.character, kind, id, count, true);
  // The step stays at 8 while the host shows the piece; the kLaterResume branch then removes the
  // gift and says the thanks, which moves it to 9, so this phase does not give twice.
  if (g.pending) return continuation(kLaterResume, {g, kind, id, count});
  present_give_logged(state, frame, g.outcome, kind, id, count);
  return std::nullopt;
}

std::optional<MenuStep> thanks_phase(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  if (step_own_box(state, frame) == 0) return std::nullopt;
  item_flow::close_message(state);
  c.cover_state = 3;
  frame.push({.kind = event_kind::kResume});
  display_pass(state, frame);
  return continuation(kOver);
}

// Both ways out end in present_back_to_parent: directly, or through kLeft once the host has
// resumed.
std::optional<MenuStep> leave_phase(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  set_partner_record(frame, frame.previous_subject);
  // Opened by an event: the event's program takes the field back.
  if (c.open_request_arg == 1 && c.hold == 1) {
    frame.push({.kind = event_kind::kResume});
    display_pass(state, frame);
    return continuation(kLeft);
  }
  c.cover_state = 3;
  present_back_to_parent(state);
  return std::nullopt;
}

}  // namespace present_steps

GiftWorth trade_worth(const PersonalData& personal, std::int32_t c, std::int32_t kind, std::int32_t id) {
  using namespace present_steps;
  GiftWorth w;
  w.bands = kFirstVolumeBands;
  if (battle::items::item_grid_match(personal.menus.item_tables, c, kind, id) != 0) {
    w.worth = kWantedWorth;
    return w;
  }
  const std::int64_t p = gift_price(personal, kind, id);
  // Multiplied before dividing so that tenths are not lost early: a price of 1001 at rate 15 gives
  // 15015 / 10 = 1501.
  w.worth = p * rate_of(personal.gifts.trade_rates, c, kind, sub_kind_of(personal, kind, id)) / 10;
  return w;
}

// Three cases in order, the first that fits wins: a wanted gift, a non-equipment item, then
// equipment measured against what the member already has. Each case picks its own bands, since a
// gain over old equipment is not on the same scale as a full price.
GiftWorth gift_worth(const PersonalData& personal, const SaveData& save, std::int32_t c, std::int32_t kind,
                     std::int32_t id) {
  using namespace present_steps;
  const std::vector<GiftBands>& bands = personal.gifts.bands;
  const auto band = [&](std::size_t n) { return n < bands.size() ? bands[n] : GiftBands{}; };
  const std::vector<TradeRates>& rates = personal.gifts.gift_rates;
  GiftWorth w;
  const std::int64_t base = gift_price(personal, kind, id) * rate_of(rates, c, kind, sub_kind_of(personal, kind, id)) / 10;
  // What member c carries and wears of a kind; nothing for a character the image holds no
  // record of.
  const bool member = member_with_record(c);
  const std::size_t bag = member ? inventory_offset(c) : 0;
  const std::size_t rec = member ? battle::Param::save_offset(std::size_t(c)) : 0;
  const auto worn_in = [&](std::int32_t k) -> std::int16_t {
    if (!member || k < 0 || k >= kEquipCategories) return -1;
    // Kinds below kHeadCategory share the single weapon word; the others have one word each. -1
    // means nothing readable is worn.
    return save.i16_at(k >= kHeadCategory ? rec + kBlockAt + 2 * std::size_t(k - kHeadCategory) : rec + kWeaponAt);
  };
  // 1. A wanted gift the member has not got yet is worth the most.
  if (battle::items::item_grid_match(personal.menus.item_tables, c, kind, id) != 0) {
    bool has = false;
    // Only equipment can count as already owned, so a wanted item of another kind keeps the top
    // worth however often it is given.
    if (member && kind >= 0 && kind < kEquipCategories) {
      for (std::size_t j = 0; j < kInventorySlots && !has; ++j)
        has = save.i16_at(bag + 4 * j) == id && save.u8_at(bag + 4 * j + 2) == kind;
      has = has || worn_in(kind) == id;
    }
    if (!has) {
      w.worth = kWantedWorth;
      w.bands = band(1);
      return w;
    }
  }
  // 2. Other items at their plain worth.
  if (kind >= kEquipCategories || kind < 0) {
    w.worth = base;
    w.bands = band(1);
    return w;
  }
  // 3. Equipment is worth what it adds over the best the member has of its kind.
  std::int32_t looked = kind;
  if (kind < kHeadCategory && member) {
    const std::uint16_t job = save.u16_at(rec + kJobAt);
    // A weapon is compared with the weapons of the member's job, not with its own kind: for a
    // member with job 4, a weapon of kind 2 is measured against kind 4. Jobs from 6 up leave the
    // gift's kind in place.
    if (job < 6) looked = job;
  }
  std::int64_t carried = 0;
  std::int32_t carried_id = -1;
  bool any = false;
  if (member)
    for (std::size_t j = 0; j < kInventorySlots; ++j) {
      if (save.u8_at(bag + 4 * j + 2) != looked) continue;
      const std::int16_t eid = save.i16_at(bag + 4 * j);
      const std::int64_t price = gift_price(personal, looked, eid);
      // The any flag lets the first match in even at price 0, so that carried_id names a real item
      // and its sub-kind can be looked up.
      if (!any || price > carried) carried = price, carried_id = eid, any = true;
    }
  const std::int16_t worn = member ? worn_in(looked) : -1;
  const std::int64_t worn_price = member ? gift_price(personal, looked, worn) : 0;
  // On a tie the carried piece counts as the best, which decides whose sub-kind sets the rate
  // below.
  const bool worn_better = worn_price > carried;
  const std::int64_t best = std::max(worn_price, carried);
  const std::int32_t best_sub = sub_kind_of(personal, looked, worn_better ? worn : carried_id);
  // The member's rates apply to both sides. A base of 3000 against a best of 2000 at rate 15 gives
  // 3000 - 3000 = 0, and a better piece already owned makes the worth negative.
  w.worth = base - best * rate_of(rates, c, looked, best_sub) / 10;
  w.bands = band(0);
  return w;
}

// The first band strictly above the worth decides, so the bands must rise; a worth equal to a band
// falls into the next code.
std::int32_t gift_reaction_code(const GiftWorth& w) {
  for (std::size_t i = 0; i < w.bands.size(); ++i)
    if (w.worth < w.bands[i]) return std::int32_t(i);
  return 4;
}

void raise_friendship(const PersonalData& personal, SaveData& save, std::int32_t c, std::int32_t reaction) {
  using namespace present_steps;
  if (!member_with_record(c) || reaction < 0 || reaction >= std::int32_t(kFriendship.size())) return;
  const std::size_t at = battle::Param::save_offset(std::size_t(c)) + kFriendshipAt;
  // The sum is a 16-bit word, as the console keeps it: past 32767 it turns negative.
  std::int16_t f = static_cast<std::int16_t>(std::uint16_t(save.u16_at(at) + std::uint16_t(kFriendship[std::size_t(reaction)])));
  const std::vector<std::int32_t>& caps = personal.gifts.friendship_caps;
  const std::size_t entry = std::size_t(personal.volume + 1);
  const std::int32_t cap = entry < caps.size() ? caps[entry] : 0;
  // A sum that turned negative is stored as 0: 32760 + 50 becomes -32726 and ends as 0. A missing
  // cap entry counts as cap 0 and also stores 0.
  std::int32_t v = std::max<std::int32_t>(f, 0);
  if (v > cap) v = std::max(cap, 0);
  save.set_u16(at, static_cast<std::uint16_t>(v));
}

// The reaction for callers outside this menu, which have the code already. The name comes from the
// frame's subject, while this menu's own reaction_phase uses the previous one. Without a save
// nothing happens, yet the result is the same.
GiftReaction gift_reaction(FieldUiState& state, FieldUiFrame& frame, std::int32_t, std::int16_t character,
                           std::int32_t code, std::int32_t, std::int32_t) {
  using namespace present_steps;
  if (frame.context && frame.context->save) {
    raise_friendship(state.personal, present_save(frame), character, code);
    const Bytes name = frame.subject ? frame.subject->name : Bytes{};
    open_thanks_talk(state, frame, character, name, code);
  }
  return {1, {}};
}

// The step picks the phase: 1 bag, 2 count, 3 question, 4 answer, 6 reaction, 7 its talk, 8 gift
// or thanks, 9 end of thanks, 10 leave. A returned MenuStep hands control to the host, and
// present_resume carries on from it.
std::optional<MenuStep> present_update(FieldUiState& state, FieldUiFrame& frame) {
  using namespace present_steps;
  MenuController& c = state.ctrl;
  if (!frame.context || !frame.context->save) return std::nullopt;
  switch (c.step) {
    case 0: present_enter(state, frame); break;
    case 1: bag_step(state, frame); break;
    case 2: count_phase(state, frame); break;
    case 3: question_phase(state, frame); break;
    case 4: return answer_phase(state, frame);
    case 5: shop_flow::back_to_list(state); break;
    case 6: reaction_phase(state, frame); break;
    case 7: talk_phase(state, frame); break;
    case 8: return give_phase(state, frame);
    case 9: return thanks_phase(state, frame);
    case 10: return leave_phase(state, frame);
    default: break;
  }
  return std::nullopt;
}

std::optional<MenuStep> present_resume(FieldUiState& state, FieldUiFrame& frame, const MenuStep& step) {
  using namespace present_steps;
  MenuController& c = state.ctrl;
  if (!frame.context || !frame.context->save) return std::nullopt;
  const Pending p = pending_of(step);
  switch (get_i32(step, 4)) {
    case kNext: ++c.step; return std::nullopt;
    case kFirstResume:
      receive_rest(frame, p.give);
      return present_finish(state, frame, p.give.outcome, p.kind, p.id, p.count);
    case kPaused:
      c.hold = 0;
      frame.push({event_kind::kHold, 0});
      // Completes the move from 4 to 6 that present_pause left open.
      c.step = static_cast<std::int16_t>(c.step + 2);
      return std::nullopt;
    case kOver: {
      c.hold = 0;
      frame.push({event_kind::kHold, 0});
      frame.push({event_kind::kMenuOpen, 0});
      if (frame.previous_subject) {
        const std::int32_t partner = frame.previous_subject->reference;
        push_event_21(frame, partner, 0);
        frame.push({.kind = event_kind::kRecord, .a = 3, .b = partner});
      }
      c.requested = kNoMenu;
      c.cover_state = 3;
      return town_menu::close_talk(state, frame, 0);
    }
    case kLeft:
      c.hold = 0;
      frame.push({event_kind::kHold, 0});
      c.cover_state = 3;
      present_back_to_parent(state);
      return std::nullopt;
    case kLaterResume:
      receive_rest(frame, p.give);
      present_give_logged(state, frame, p.give.outcome, p.kind, p.id, p.count);
      return std::nullopt;
    case kTradeThanks: {
      // The member's thanks for a traded item plays to its answer before the trade ends.
      if (c.talk && talk_step(state, frame) == 0) {
        display_pass(state, frame);
        // Handing back the same step brings the host here again until the talk is answered.
        return step;
      }
      if (c.talk) {
        item_flow::close_message(state);
        c.talk.reset();
      }
      display_pass(state, frame);
      // The place that trade_thanks_step stored at byte 8 goes back to the trade.
      return MenuStep::make(kTradeEndKind, std::uint32_t(get_i32(step, 8)));
    }
    default: return std::nullopt;
  }
}

// The place takes the word that holds the member in a gift record, so it must be written after
// continuation has filled the payload.
MenuStep trade_thanks_step(std::int32_t place) {
  using namespace present_steps;
  MenuStep s = continuation(kTradeThanks);
  put_i32(s, 8, place);
  return s;
}

void present_draw(FieldUiState& state, FieldUiFrame& frame) {
  item_menu_draw(state, frame);
  // The present's count window fades with the rows.
  if (state.ctrl.levels.menu_shown == 2)
    shop_draws::single_count_window(state, state.ctrl.sub_counter, state.ctrl.levels.text);
}

void install_present_menu(MenuHandlers& handlers) {
  handlers.slot(50) = {&present_update, &present_draw};
  handlers.at(Continuation::Talk) = &present_resume;
  handlers.gift_reaction = &gift_reaction;
}

}  // namespace tovel::fieldui
