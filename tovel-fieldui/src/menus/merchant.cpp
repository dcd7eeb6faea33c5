// Menus 22 and 24 to 26: phase 0 greets and prepares, phase 1 chooses. Leaving hands the
// dispatcher a close record; opening a child keeps the field taken over until the menus
// close.
#include "tovel/fieldui/menus/merchant.h"

#include <algorithm>
#include <array>

#include "tovel/battle/items.h"
#include "tovel/data/savedata.h"
#include "tovel/fieldui/menu_texts.h"
#include "tovel/fieldui/menus/talk.h"
#include "tovel/fieldui/state.h"
#include "field_menu.h"
#include "town_menu.h"

namespace tovel::fieldui {

namespace merchant_menus {

namespace fm = field_menu;
using town_menu::Answer;
using town_menu::close_talk;
using town_menu::partner_id;

constexpr std::int32_t kMerFirstTown = 66, kMerLastTown = 79;
// Three bytes per character, one per list: the first for character 66 is at 7606 + 3 * 66 = 7804.
constexpr std::size_t kMerOfferBytes = 7606;
// Kind 58's records: the service window opens, and is left.
constexpr std::array<std::uint8_t, 16> kMerServiceOpen{1}, kMerServiceLeft{0, 1};
// The close codes: no partner on entry, and left (value 1) or lost while open (value 2).
constexpr std::uint32_t kMerNoPartner = 9, kMerLeft = 0;
constexpr std::int32_t kMerLeftValue = 1, kMerLostValue = 2;

bool town_trader(std::int32_t c) { return c >= kMerFirstTown && c <= kMerLastTown; }

// The first of lists r, r + 1, r + 2 (wrapping) that is on offer, -1 when none is.
std::int16_t offered_from(const FieldUiFrame& frame, std::int32_t character, std::int32_t r) {
  // Starting at 2, the order is 2, 0, 1. r must not be negative, since % would then give a
  // negative k.
  for (std::int32_t j = 0; j < 3; ++j) {
    const std::int32_t k = (r + j) % 3;
    if (fm::save_byte(frame, kMerOfferBytes + 3 * std::size_t(character) + std::size_t(k)) != 0) return std::int16_t(k);
  }
  return -1;
}

// host_open tells a fresh talk from a return out of a child. A fresh talk puts the cursor on row 0
// and raises the talk counter; a return skips both, so the cursor row survives and the talk is not
// counted twice. A missing card leaves the character number at 0.
std::optional<MenuStep> merchant_entry(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  TalkWords& t = c.talk_words;
  MenuList& list = menu_list(c.lists, c.current);
  frame.push({event_kind::kMenuOpen, 1});
  if (!frame.subject) return close_talk(state, frame, kMerNoPartner);
  c.layers.texts[fm::kRowLayer] = current_menu_texts(state);
  const std::optional<PcCard> card = talk_partner_card(state, frame);
  const auto ch = card ? static_cast<std::int16_t>(card->d) : std::int16_t{0};
  const bool greet = c.host_open != 0;
  bool draw = false;
  if (greet || card) {
    if (!greet) {
      // Back from a child: only a trading town character looks at its offer again.
      if (!town_trader(ch)) {
        c.step = 1;
        return std::nullopt;
      }
    } else {
      if (card && card->c != 0) {
        push_event_21(frame, partner_id(frame), 14);
        std::uint32_t talk_id = card->c;
        if (town_trader(ch)) {
          t.keep_offer = false;
          draw = true;
          talk_id = talk_word(state.talk_pages, card->c);
        } else if (is_merchant_number(std::uint8_t(state.personal.volume), ch)) {
          t.index = static_cast<std::int16_t>(field_rand(c.random) % 3);
          t.count = 0;
          list.rows_shown = 2;
          talk_id = talk_word(state.talk_pages, card->c);
        } else {
          // Everyone else gets index 1 and a single row, and card->c is the talk id itself, not
          // looked up through talk_word.
          t.index = 1;
          list.rows_shown = 1;
        }
        open_talk(state, frame, talk_id, card->name, -1, -1);
      }
      list.cursor_row = 0;
      if (SaveData* save = fm::frame_save(frame))
        raise_talk_counter(*save, std::uint8_t(state.personal.volume), card ? card->a : 0, ch);
    }
  } else {
    c.step = 1;
    return std::nullopt;
  }
  if (card && town_trader(ch)) {
    // A greeting that set draw picks a random starting list; otherwise the search starts from the
    // index kept in t, clamped because offered_from gives -1 when nothing is on offer. A kept 1
    // stays 1 while that list is offered, else 2 and then 0 are tried.
    const std::int32_t r = draw ? std::int32_t(field_rand(c.random) % 3) : std::clamp<std::int32_t>(t.index, 0, 2);
    t.index = offered_from(frame, ch, r);
    list.rows_shown = 2;
  }
  c.step = 1;
  return std::nullopt;
}

std::optional<MenuStep> merchant_list(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  cursor_step_grid(state, 0, 0, false, frame);
  // Tested before the buttons, so a confirm in the same frame is ignored. It closes with the same
  // value 1 as a cancel, but without event 21.
  if (!frame.subject || frame.world.blocking != 0) {
    c.requested = kNoMenu;
    return close_talk(state, frame, kMerLeft, kMerLeftValue);
  }
  switch (town_menu::pad_answer(frame)) {
    case Answer::Cancel:
      push_event_21(frame, partner_id(frame), 0);
      return close_talk(state, frame, kMerLeft, kMerLeftValue);
    case Answer::Confirm: {
      // Row 0 leaves the partner record as it is; any other row clears it before the child is
      // opened.
      if (menu_list(c.lists, c.current).cursor_row != 0) set_partner_record(frame, std::nullopt);
      std::optional<MenuStep> opened = open_child_menu(state, frame);
      state.message_close();
      return opened;
    }
    case Answer::None: break;
  }
  return std::nullopt;
}

// The service menus' leave: kind 58's leave record, the third window back to 1.
MenuStep service_close(FieldUiState& state, FieldUiFrame& frame, std::int32_t value, std::uint8_t parent_flags) {
  push_event_58(frame, kMerServiceLeft);
  state.ctrl.dim_state = 1;
  MenuStep s = close_talk(state, frame, kMerLeft, value);
  // close_talk builds the step, so the flag byte is written into it afterwards. A cancel passes 0
  // here, while a lost partner passes the menu's own flag.
  s.payload[2 + town_menu::kActionAt + 1] = parent_flags;
  return s;
}

std::optional<MenuStep> service_entry(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  frame.push({event_kind::kMenuOpen, 1});
  // This exit goes through close_talk, not service_close, because neither the open record nor
  // dim_state 3 has been set yet.
  if (!frame.subject) return close_talk(state, frame, kMerNoPartner);
  c.layers.texts[fm::kRowLayer] = current_menu_texts(state);
  if (c.host_open != 0) {
    if (const std::optional<PcCard> card = talk_partner_card(state, frame); card && card->c != 0) {
      push_event_21(frame, partner_id(frame), 14);
      open_talk(state, frame, talk_word(state.talk_pages, card->c), card->name, -1, -1);
    }
    menu_list(c.lists, c.current).cursor_row = 0;
  }
  // From here on a return from a child runs the same lines as a fresh talk, so the open record is
  // sent on each entry that has a subject.
  c.talk_words.index = 1;
  c.dim_state = 3;
  push_event_58(frame, kMerServiceOpen);
  c.step = 1;
  return std::nullopt;
}

// Menu 24 runs with flag 1, menus 25 and 26 with 0. In service_choose a 1 makes a confirm on a row
// other than 0 store the card's a in shop_flags.
std::optional<MenuStep> update_24(FieldUiState& state, FieldUiFrame& frame) { return service_update(state, frame, 1); }
std::optional<MenuStep> update_25(FieldUiState& state, FieldUiFrame& frame) { return service_update(state, frame, 0); }

}  // namespace merchant_menus

// The answer is the battle items' own test, so a change there also changes which characters get a
// drawn index and two rows in merchant_entry.
bool is_merchant_number(std::uint8_t volume, std::int32_t character) {
  return battle::items::is_equipment_kind(volume, character);
}

std::optional<MenuStep> merchant_update(FieldUiState& state, FieldUiFrame& frame) {
  switch (state.ctrl.step) {
    case 0: return merchant_menus::merchant_entry(state, frame);
    case 1: return merchant_menus::merchant_list(state, frame);
    default: return std::nullopt;
  }
}

std::optional<MenuStep> service_update(FieldUiState& state, FieldUiFrame& frame, std::uint8_t parent_flags) {
  using namespace merchant_menus;
  switch (state.ctrl.step) {
    case 0: return service_entry(state, frame);
    case 1:
      cursor_step_grid(state, 0, 0, false, frame);
      // Unlike in merchant_list, a blocking world does not close this menu; a lost subject does,
      // with value 2.
      if (!frame.subject) return service_close(state, frame, kMerLostValue, parent_flags);
      return service_choose(state, frame, parent_flags);
    default: return std::nullopt;
  }
}

// Shared by the per-frame update and merchant_resume. The resume path makes no subject check, so
// the cancel tests the subject itself before sending event 21.
std::optional<MenuStep> service_choose(FieldUiState& state, FieldUiFrame& frame, std::uint8_t parent_flags) {
  using namespace merchant_menus;
  MenuController& c = state.ctrl;
  const Answer answer = town_menu::pad_answer(frame);
  if (answer == Answer::None) return std::nullopt;
  if (answer == Answer::Cancel) {
    if (frame.subject) push_event_21(frame, partner_id(frame), 0);
    return service_close(state, frame, kMerLeftValue, 0);
  }
  MenuList& list = menu_list(c.lists, c.current);
  if (list.cursor_row != 0) {
    if (c.hold == 0) push_getitem_events(state, frame);
    if (parent_flags == 1) {
      // The card is read before the partner record is cleared below; no card gives flags of 0.
      const std::optional<PcCard> card = talk_partner_card(state, frame);
      list.shop_flags = card ? card->a : 0;
    }
    set_partner_record(frame, std::nullopt);
  }
  std::optional<MenuStep> opened = open_child_menu(state, frame);
  state.message_close();
  return opened;
}

// Takes up the choice with the flag from the step's b1, without moving the cursor first.
std::optional<MenuStep> merchant_resume(FieldUiState& state, FieldUiFrame& frame, const MenuStep& step) {
  return service_choose(state, frame, step.b1());
}

// Only update is assigned, so the slots' other members keep what they hold. The continuation entry
// is how a handed-back step reaches merchant_resume.
void install_merchant_menus(MenuHandlers& handlers) {
  handlers.slot(22).update = &merchant_update;
  handlers.slot(24).update = &merchant_menus::update_24;
  handlers.slot(25).update = &merchant_menus::update_25;
  handlers.slot(26).update = &merchant_menus::update_25;
  handlers.at(Continuation::Merchant) = &merchant_resume;
}

}  // namespace tovel::fieldui
