// Menus 48 (the partner's offers) and 49 (the offer screen): step machines on the
// controller's step word, re-entered once a frame, over the trade rules of trade.cpp.
#include <algorithm>

#include "tovel/data/savedata.h"
#include "tovel/desktop/save_context.h"
#include "tovel/battle/tables.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menus/present.h"
#include "tovel/fieldui/menus/talk.h"
#include "tovel/fieldui/menus/trade.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {

namespace trade_steps {

constexpr MenuId kOffers = 48, kOfferScreen = 49, kEquipmentView = 64;
// No case in either switch has this number, so it lands in the default branch, which closes the
// trade.
constexpr std::int16_t kClose = 100;
constexpr std::uint32_t kDetailKey = 0x10;
constexpr std::int32_t kRowsShown = 8;
constexpr std::int16_t kListDelay = 8, kReactionDelay = 9;

// Without a pad nothing counts as pressed, so the two tests below are false as well.
std::uint32_t pressed(const FieldUiFrame& frame) { return frame.pad ? frame.pad->pressed : 0; }
bool cancelled(const FieldUiFrame& frame) { return (pressed(frame) & frame_cancel_mask(frame)) != 0; }
bool confirmed(const FieldUiFrame& frame) { return (pressed(frame) & frame_confirm_mask(frame)) != 0; }

// An empty text becomes no line at all, not a line with nothing in it.
desktop::OptText opt(const Bytes& text) {
  return text.empty() ? std::nullopt : desktop::OptText(desktop::TextBytes(text));
}

// A row of the personal data's tables: kinds 0 to 5 the weapons, 6 to 9 the armour, 10 to
// 15 the items; none past them.
const battle::EquipRow* equip_row(const PersonalData& personal, std::int32_t kind, std::int32_t id) {
  const battle::Tables* t = personal.menus.tables.get();
  // A negative id has to be turned away here, since the cast to size_t below would make it huge.
  if (!t || id < 0) return nullptr;
  const std::vector<battle::EquipRow>* rows = nullptr;
  if (kind >= 0 && kind <= 5) rows = &t->weapons[std::size_t(kind)];
  else if (kind == 6) rows = &t->head;
  else if (kind == 7) rows = &t->body;
  else if (kind == 8) rows = &t->arm;
  else if (kind == 9) rows = &t->leg;
  // A null result covers three cases: no tables, an id past the end, and a kind above 9.
  // trade_item_name relies on the last to move on to the item tables.
  return rows && std::size_t(id) < rows->size() ? &(*rows)[std::size_t(id)] : nullptr;
}

}  // namespace trade_steps

// An item word holds the id in bits 0 to 14, the kind in bits 16 to 22 and a count in the top
// byte. 0x030C0005 is kind 12, id 5, count 3, and its name is row 5 of items[2].
Bytes trade_item_name(const PersonalData& personal, std::uint32_t word) {
  using trade_steps::equip_row;
  if (!is_item(word)) return {};
  const auto kind = static_cast<std::int32_t>((word >> 16) & 0x7F);
  const auto id = static_cast<std::int32_t>(word & 0x7FFF);
  if (const battle::EquipRow* row = equip_row(personal, kind, id)) return row->name;
  const battle::Tables* t = personal.menus.tables.get();
  // Equipment kinds whose id was out of range also arrive here, so the lower bound matters:
  // without it kind - 10 would go negative and index far outside the tables.
  if (!t || kind < 10 || kind > 15) return {};
  const auto& rows = t->items[std::size_t(kind - 10)];
  return std::size_t(id) < rows.size() ? rows[std::size_t(id)].name : Bytes{};
}

namespace trade_steps {

Bytes item_name(const PersonalData& personal, std::uint32_t word) { return trade_item_name(personal, word); }

void say(FieldUiState& state, const FieldUiFrame& frame, const std::array<Bytes, 3>& m) {
  state.ctrl.box.say_hold({opt(m[0]), opt(m[1]), opt(m[2]), std::nullopt}, frame_names(frame));
}

// An index past the list gives three empty texts, which opt turns into no lines.
std::array<Bytes, 3> message(const PersonalData& personal, std::size_t index) {
  const auto& list = personal.menu_texts.trade.messages;
  return index < list.size() ? list[index] : std::array<Bytes, 3>{};
}

SaveData* save_of(const FieldUiFrame& frame) { return frame.context ? frame.context->save.get() : nullptr; }

// entry is a value from tradable_entries, not a row of the list on screen; callers translate the
// row first.
std::uint32_t inventory_word(const SaveData& save, std::int32_t entry) {
  return save.u32_at(inventory_offset(0) + 4 * std::size_t(entry));
}

// The item's description lines under the list, shown again when the row changes; an
// empty word shows an empty window. Only equipment rows carry description lines.
void show_help(FieldUiState& state, const FieldUiFrame& frame, std::int32_t row, std::uint32_t word) {
  TradeOffer& t = state.ctrl.trade;
  // Only the row is compared, not the word. Whoever reopens a list must set help_row to -1, as
  // open_list_after_delay does, or the same row would keep its old text.
  if (t.help_row == row) return;
  t.help_row = row;
  std::array<desktop::OptText, 3> rest{};
  desktop::OptText first;
  const battle::EquipRow* equip =
      is_item(word) ? equip_row(state.personal, std::int32_t((word >> 16) & 0x7F), std::int32_t(word & 0x7FFF))
                    : nullptr;
  if (equip) {
    if (!equip->texts.empty()) first = opt(equip->texts[0]);
    // The first text is passed separately and up to three more follow it; a fifth or later text is
    // dropped.
    for (std::size_t i = 1; i < equip->texts.size() && i <= rest.size(); ++i) rest[i - 1] = opt(equip->texts[i]);
  }
  state.ctrl.box.tell_wait(desktop::MessageBox::kShowAll, first, rest, frame_names(frame));
}

}  // namespace trade_steps

TradePartner trade_partner(const FieldUiState& state, const FieldUiFrame& frame) {
  const std::optional<PcCard> card = talk_partner_card(state, frame);
  // With nobody to trade with, a default partner is returned. The update handlers still call this
  // before they check the subject.
  if (!card) return {};
  TradePartner p = trade_partner_of(state.volume, card->a, static_cast<std::int16_t>(card->d));
  p.name = card->name;
  p.index = state.ctrl.talk_partner.index;
  return p;
}

namespace trade_steps {

TradePartner partner(const FieldUiState& state, const FieldUiFrame& frame) { return trade_partner(state, frame); }

void clear_offer(TradeOffer& t) {
  // The greeted marks outlive the reset. They record which of the two menus has already spoken,
  // and losing them would make a greeting play again.
  const auto greeted = t.greeted;
  t = TradeOffer{};
  t.greeted = greeted;
}

void open_list(FieldUiState& state, MenuId id, std::int32_t count) {
  MenuList& list = menu_list(state.ctrl.lists, id);
  list.item_count = static_cast<std::int16_t>(count);
  list.rows_shown = static_cast<std::int16_t>(std::min(count, kRowsShown));
  // A cursor kept from an earlier visit may lie past a list that has shrunk: row 5 of a list now 3
  // long becomes row 2. An empty list gives row 0, not -1.
  list.cursor_row = std::clamp<std::int16_t>(list.cursor_row, 0, std::int16_t(std::max(count - 1, 0)));
  state.ctrl.window_state = 1;
}

// Step 1: the greeting's answer marks the menu greeted.
void await_greeting(FieldUiState& state, const FieldUiFrame& frame, std::size_t which) {
  MenuController& c = state.ctrl;
  // Zero means the box is still waiting, so the step stays and is tried again next frame.
  if (step_own_box(state, frame) == 0) return;
  c.trade.greeted[which] = true;
  // The counter must start from 0, as step 2 counts its delay with it.
  c.step = 2, c.sub_counter = 0;
}

// Step 2: eight frames on, the list of `count` rows opens and takes the pad in `mode`.
void open_list_after_delay(FieldUiState& state, MenuId id, std::int32_t count, std::int16_t mode) {
  MenuController& c = state.ctrl;
  // The count goes up before the test, so seven calls return here and the eighth opens the list.
  if (++c.sub_counter < kListDelay) return;
  open_list(state, id, count);
  // Setting help_row to -1 makes the first show_help call draw its text whatever row the cursor is
  // on.
  c.trade.mode = mode, c.trade.help_row = -1;
  c.step = 3;
}

// Leaves the trade: back to the partner's view and the menu the trade came from, or, when
// a talk opened it and paused the field, on to the talk's continuation.
std::optional<MenuStep> close_trade(FieldUiState& state, FieldUiFrame& frame, bool restore) {
  MenuController& c = state.ctrl;
  // The next trade greets again in both menus.
  c.trade.greeted = {};
  set_partner_record(frame, frame.subject);
  // This path hands control back through the returned MenuStep, so neither a parent menu is
  // requested nor the step reset. The restore flag only matters here.
  if (c.open_request_arg == 1 && c.hold == 1) {
    frame.push({.kind = event_kind::kResume});
    display_pass(state, frame);
    return MenuStep::make(3, 2, restore ? 1 : 0);
  }
  // The parent is read from the list of the menu now open, so each of the two menus returns to its
  // own.
  c.requested = static_cast<MenuId>(menu_list(c.lists, c.current).parent);
  c.window_state = 3;
  c.sub_lists = {};
  // The step returns to 0 so that the menu starts from its beginning when it is opened again.
  c.step = 0, c.sub_counter = 0;
  return std::nullopt;
}

// Steps 20 to 41: a message, its answer, then the close.
std::optional<MenuStep> message_steps(FieldUiState& state, FieldUiFrame& frame, std::size_t index) {
  MenuController& c = state.ctrl;
  // Steps come in pairs: 20, 30 and 40 say the message and move on by one, then 21, 31 and 41 wait
  // for the answer. Mode 0 dims both lists meanwhile.
  if (c.step % 10 == 0) {
    c.trade.mode = 0;
    say(state, frame, message(state.personal, index));
    ++c.step;
  } else if (step_own_box(state, frame) != 0) {
    c.step = kClose;
  }
  return std::nullopt;
}

// The kind and id of an inventory word as the offer record keeps them.
std::int32_t item_key(std::uint32_t word) { return static_cast<std::int32_t>(word & 0x7F7FFFu); }

// The item under the inventory cursor joins the offer, or one more unit of it while the
// player holds more.
void add_under_cursor(TradeOffer& t, std::uint32_t word, const FieldUiFrame& frame) {
  // A word of 0x030C0005 gives the key 0x0C0005 and 3 held. The key is never negative, so it
  // cannot be mistaken for the -1 of an empty slot.
  const std::int32_t key = item_key(word);
  const std::int32_t held = std::int32_t(word >> 24);
  for (std::size_t j = 0; j < 3; ++j) {
    if (t.given[j] != key) continue;
    if (t.given_counts[j] < held) {
      ++t.given_counts[j];
      push_se(frame, 18);
    }
    // Returns even when the limit is reached. Otherwise the same item would go on to take a second
    // slot below and could be given beyond what is held.
    return;
  }
  // Reached only for an item not yet put up. It takes the first empty slot; with all three in use
  // nothing changes and no sound plays.
  for (std::size_t j = 0; j < 3; ++j) {
    if (t.given[j] >= 0) continue;
    t.given[j] = key, t.given_counts[j] = 1;
    push_se(frame, 18);
    return;
  }
}

// One unit of the item under the cursor comes back; false when it was not put up.
bool take_back(TradeOffer& t, std::uint32_t word) {
  const std::int32_t key = item_key(word);
  for (std::size_t j = 0; j < 3; ++j) {
    if (t.given[j] != key) continue;
    // The last unit empties the slot. The other slots do not move up, so a gap may remain, which
    // the next added item fills.
    if (--t.given_counts[j] <= 0) t.given[j] = -1, t.given_counts[j] = 0;
    return true;
  }
  return false;
}

// "<received words>#G<name>#W!"
void show_deal(FieldUiState& state, const FieldUiFrame& frame) {
  const TradeTextSet& texts = state.personal.menu_texts.trade;
  // The line is built on a copy, which leaves the shared menu text unchanged.
  Bytes line = texts.received;
  line.insert(line.end(), texts.escapes[0].begin(), texts.escapes[0].end());
  const Bytes name = item_name(state.personal, static_cast<std::uint32_t>(state.ctrl.trade.wanted));
  line.insert(line.end(), name.begin(), name.end());
  line.insert(line.end(), texts.escapes[1].begin(), texts.escapes[1].end());
  say(state, frame, {line, {}, {}});
}

// The member reacts to what it was given: the kind-12 items first, then the equipment,
// then the rest. The first item the talk module takes ends the trade with its
// continuation; when none is taken the trade ends here.
std::optional<MenuStep> react(FieldUiState& state, FieldUiFrame& frame, const TradePartner& p) {
  MenuController& c = state.ctrl;
  TradeOffer& t = c.trade;
  std::array<std::size_t, 3> order{0, 1, 2};
  const auto rank = [&](std::size_t j) {
    // An empty slot's -1 reads as kind 127 and ranks last; the loop below skips it in any case.
    const std::int32_t kind = (t.given[j] >> 16) & 0x7F;
    return kind == 12 ? 0 : kind <= 9 ? 1 : 2;
  };
  // The sort is stable, so items of equal rank keep the order of their slots. Kinds 3, 12 and 11
  // are visited as slots 1, 0, 2.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return rank(a) < rank(b); });
  for (std::size_t j : order) {
    if (t.given[j] < 0) continue;
    const std::int32_t kind = (t.given[j] >> 16) & 0x7F, id = t.given[j] & 0xFFFF;
    // Kind-12 items have a reaction of their own; the rest react by their worth.
    std::int32_t code = 12;
    // Without a save the code stays at 12 for every item, because gift_worth has to read the save.
    if (kind != 12 && frame.context && frame.context->save) {
      const PersonalData& personal = state.personal;
      code = gift_reaction_code(personal.volume == 0 ? trade_worth(personal, p.character, kind, id)
                                                     : gift_worth(personal, *frame.context->save, p.character, kind, id));
    }
    const GiftReaction r =
        state.handlers.gift_reaction(state, frame, p.index, p.character, code, id, t.given_counts[j]);
    // The slot is emptied before the possible return. The step remains 8, so if this menu is
    // updated again the items already shown are passed over and the remaining ones get their turn.
    t.given[j] = -1;
    // The slot's own number counted from 1 is passed on, not its place in the sorted order.
    if (r.kind == 1) return trade_thanks_step(std::int32_t(j + 1));
  }
  // Reached when no item was taken, or when none was left. The field is resumed only if the trade
  // was opened with request argument 1.
  frame.push({event_kind::kMenuOpen, 0});
  if (frame.subject) frame.push({.kind = event_kind::kTurn, .a = p.index, .b = 0});
  c.requested = kNoMenu;
  display_pass(state, frame);
  if (c.open_request_arg == 1) frame.push({.kind = event_kind::kResume});
  return std::nullopt;
}

// Decides whether the detail key does anything, as the equipment view is opened only for kinds
// below 10.
bool equipment(std::uint32_t word) { return is_item(word) && ((word >> 16) & 0x7F) < 10; }

}  // namespace trade_steps


// Runs menu 48: greeting, delay, then the list in step 3, where confirming fixes the asked item
// and hands over to menu 49. Each call does one step's work and returns nothing until the trade
// closes by way of a talk.
std::optional<MenuStep> trade_offers_update(FieldUiState& state, FieldUiFrame& frame) {
  namespace s = trade_steps;
  MenuController& c = state.ctrl;
  SaveData* save = s::save_of(frame);
  const TradePartner p = s::partner(state, frame);
  // The cases below use *save without a test of their own. Forcing the closing step here keeps
  // them from being reached when there is no save.
  if (!frame.subject || !save) c.step = s::kClose;
  TradeOffer& t = c.trade;
  MenuList& list = menu_list(c.lists, s::kOffers);
  t.offers_first = list.first_row;
  switch (c.step) {
    case 0: {
      const OfferList offers = trade_offer_list(*save, state.personal, p);
      // Having nothing to give is checked before the partner having nothing to offer. Both end in
      // the same message, number 3, and close.
      if (tradable_entries(*save).empty()) {
        c.step = 20;
      } else if (offers.count == 0) {
        c.step = 30;
      } else if (!t.greeted[0]) {
        // The old offer is cleared only on the first visit. Coming back already greeted skips
        // this, so the record survives the return to this menu.
        s::clear_offer(t);
        t.mode = 0;
        s::say(state, frame, s::message(state.personal, 0));
        if (c.hold != 1) push_getitem_events(state, frame);
        list.first_row = 0, list.item_count = 0;
        c.step = 1;
      } else {
        c.step = 2, c.sub_counter = 0;
      }
      return std::nullopt;
    }
    case 1: s::await_greeting(state, frame, 0); return std::nullopt;
    case 2:
      s::open_list_after_delay(state, s::kOffers, trade_offer_list(*save, state.personal, p).count, 1);
      return std::nullopt;
    case 3: {
      const OfferList offers = trade_offer_list(*save, state.personal, p);
      cursor_step_list(state, 0, 0, 0, frame);
      // Copied again after the cursor has moved, so trade_draw scrolls in the same frame and not
      // one later.
      t.offers_first = list.first_row;
      const std::int32_t row = list.cursor_row;
      // The entries hold 16 places, so any row outside them counts as no item.
      const std::uint32_t word =
          row >= 0 && row < 16 ? offer_word(*save, state.personal, p, offers.entries[std::size_t(row)]) : 0xFFFFFFFFu;
      s::show_help(state, frame, row, word);
      // The keys are tried in a fixed order, detail, cancel, confirm, so one frame never does two
      // of these things. On an item that is not equipment the detail key falls through to the
      // others.
      if ((s::pressed(frame) & s::kDetailKey) != 0 && s::equipment(word)) {
        push_se(frame, 18);
        goto_menu(state, s::kEquipmentView);
      } else if (s::cancelled(frame)) {
        push_se(frame, 19);
        c.step = s::kClose;
      } else if (s::confirmed(frame) && is_item(word)) {
        push_se(frame, 18);
        t.wanted = s::item_key(word);
        // The whole stack is asked for: the count in the word's top byte becomes wanted_count, and
        // there is no step for choosing fewer.
        t.wanted_count = std::int32_t(word >> 24);
        t.offer_index = row;
        // Items put up for an earlier asked item are dropped, as each choice starts a new offer.
        t.given = {-1, -1, -1}, t.given_counts = {};
        goto_menu(state, s::kOfferScreen);
      }
      return std::nullopt;
    }
    case 20:
    case 21:
    case 30:
    case 31: return s::message_steps(state, frame, 3);
    case 40:
    case 41: return s::message_steps(state, frame, 4);
    default: return s::close_trade(state, frame, false);
  }
}

// Runs menu 49. Steps 0 to 3 greet and collect up to three items, 4 and 5 ask for confirmation, 6
// makes the trade, 7 and 8 show the result and the reaction, and 40 and 41 report a failed trade.
std::optional<MenuStep> trade_screen_update(FieldUiState& state, FieldUiFrame& frame) {
  namespace s = trade_steps;
  MenuController& c = state.ctrl;
  SaveData* save = s::save_of(frame);
  const TradePartner p = s::partner(state, frame);
  if (!frame.subject || !save) c.step = s::kClose;
  TradeOffer& t = c.trade;
  MenuList& list = menu_list(c.lists, s::kOfferScreen);
  // Copied on each call, so the drawing has a row and a scroll position in the steps that do not
  // move the list as well.
  t.inventory_row = list.cursor_row, t.inventory_first = list.first_row;
  switch (c.step) {
    case 0:
      if (!t.greeted[1]) {
        t.mode = 0;
        s::say(state, frame, s::message(state.personal, 1));
        c.step = 1;
      } else {
        c.step = 2, c.sub_counter = 0;
      }
      return std::nullopt;
    case 1: s::await_greeting(state, frame, 1); return std::nullopt;
    case 2:
      s::open_list_after_delay(state, s::kOfferScreen, std::int32_t(tradable_entries(*save).size()), 2);
      return std::nullopt;
    case 3: {
      const std::vector<std::int32_t> entries = tradable_entries(*save);
      cursor_step_list(state, 0, 0, 0, frame);
      t.inventory_row = list.cursor_row, t.inventory_first = list.first_row;
      const std::int32_t row = list.cursor_row;
      // The cursor's row is looked up in entries first, because tradable items need not lie side
      // by side in the inventory. An empty list gives the all-ones word.
      const std::uint32_t word =
          row >= 0 && std::size_t(row) < entries.size() ? s::inventory_word(*save, entries[std::size_t(row)]) : 0xFFFFFFFFu;
      s::show_help(state, frame, row, word);
      const OfferList offers = trade_offer_list(*save, state.personal, p);
      if ((s::pressed(frame) & s::kDetailKey) != 0 && s::equipment(word)) {
        push_se(frame, 18);
        goto_menu(state, s::kEquipmentView);
      } else if (s::cancelled(frame)) {
        push_se(frame, 19);
        // Cancel works in two stages. While the item under the cursor is put up, each press takes
        // one unit back; on any other row it closes the trade, even if other items are still put
        // up.
        if (!is_item(word) || !s::take_back(t, word)) c.step = s::kClose;
      } else if (s::confirmed(frame)) {
        // Confirm has two meanings, and acceptance is tested first. Once the given items satisfy
        // the partner, the press leads to the question whatever the cursor is on; until then it
        // adds a unit.
        if (trade_accepted(*save, state.personal, p, offers, t)) {
          push_se(frame, 18);
          c.step = 4;
        } else if (is_item(word)) {
          s::add_under_cursor(t, word, frame);
        }
      }
      return std::nullopt;
    }
    case 4: {
      // Mode 3 makes trade_draw leave out both lists and light the meter's box while the question
      // is up.
      t.mode = 3;
      const auto m = s::message(state.personal, 2);
      const std::span<const std::uint8_t> answers(state.personal.yes_no);
      std::array<desktop::TextBytes, 2> choices{};
      // The two answers lie one after the other, 16 bytes each. If the text is shorter than 32
      // bytes both choices stay empty, so that subspan never reaches past the end.
      if (answers.size() >= 32) choices = {answers.subspan(0, 16), answers.subspan(16, 16)};
      c.box.ask(3, s::opt(m[0]), choices, frame_names(frame));
      c.step = 5;
      return std::nullopt;
    }
    case 5: {
      const std::uint32_t answer = step_own_box(state, frame);
      // 0 means no answer yet and 1 means yes; any other value counts as no.
      if (answer == 1) {
        c.step = 6;
      } else if (answer != 0) {
        // No: back to the inventory with the items still put up.
        t.mode = 2;
        // Goes straight to step 3, past the opening delay of step 2, which would also have reset
        // help_row.
        c.step = 3;
      }
      return std::nullopt;
    }
    case 6: {
      const OfferList offers = trade_offer_list(*save, state.personal, p);
      // The step changes on either outcome, so the trade is carried out once and not again on the
      // next frame.
      const TradeOutcome outcome = trade_execute(*save, state.personal, p, offers, t, *frame.events);
      if (outcome == TradeOutcome::Done) {
        s::show_deal(state, frame);
        c.step = 7;
      } else {
        // The number of the message is parked here because steps 40 and 41 run on later frames: 5
        // when the outcome is TooMany, 4 for any other failure.
        c.sub_lists[1] = outcome == TradeOutcome::TooMany ? 5 : 4;
        c.step = 40;
      }
      return std::nullopt;
    }
    case 7:
      if (step_own_box(state, frame) == 0) return std::nullopt;
      // Only a party member goes on to react to the gifts. With anyone else the menu closes as
      // soon as the deal message is answered.
      if ((p.flags & kPartyMemberFlag) == 0) {
        static constexpr std::array<std::uint8_t, MenuStep::kCloseBytes> kNothing{};
        return close_menu(state, frame, kNothing);
      }
      c.step = 8, c.sub_counter = 0;
      return std::nullopt;
    case 8:
      // The first eight calls return and the ninth reacts. The counter is not reset afterwards, so
      // a later call in this step reacts without waiting.
      if (++c.sub_counter < s::kReactionDelay) return std::nullopt;
      return s::react(state, frame, p);
    case 40:
    case 41: return s::message_steps(state, frame, std::size_t(c.sub_lists[1]));
    default: return s::close_trade(state, frame, false);
  }
}

// Both menus share trade_draw, which is why it goes by the trade mode and not by the menu's
// number.
void install_trade_menus(MenuHandlers& handlers) {
  handlers.slot(trade_steps::kOffers).update = &trade_offers_update;
  handlers.slot(trade_steps::kOfferScreen).update = &trade_screen_update;
  handlers.slot(trade_steps::kOffers).draw = &trade_draw;
  handlers.slot(trade_steps::kOfferScreen).draw = &trade_draw;
}

}  // namespace tovel::fieldui
