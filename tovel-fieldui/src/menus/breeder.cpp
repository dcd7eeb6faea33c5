// The breeder's list: the feeding entry, the breeder's info talks and, once the town's
// pens are full and the race is open, the Flag Race and its rankings. Leaving hands the
// world a close record whose action 7 brings the code back to the breeder's continuation.
#include "tovel/fieldui/menus/breeder.h"

#include <algorithm>
#include <atomic>

#include "tovel/data/log.h"
#include "tovel/data/savedata.h"
#include "tovel/fieldui/menu_texts.h"
#include "tovel/fieldui/menus/flag_race.h"
#include "tovel/fieldui/state.h"
#include "field_menu.h"

namespace tovel::fieldui {

namespace {

namespace fm = field_menu;

constexpr log::Target kBreederLog{"tovel_fieldui::breeder"};
constexpr MenuId kBreederMenu = 27, kFeedingMenu = 56, kFlagRaceMenu = 88, kRankingsMenu = 89;
constexpr std::uint8_t kBreederAction = 7;


// Without a subject the id is 0, so an event can still be built; callers that must have a partner
// test the subject themselves.
std::int32_t partner_id(const FieldUiFrame& frame) { return frame.subject ? frame.subject->reference : 0; }



// Volume 2 on with the town's three pens full: the race's rows may show.
bool race_rows_possible(const FieldUiState& state) {
  return state.personal.volume != 0 && state.ctrl.occupied_pens >= 3;
}
bool race_rows_shown(const FieldUiState& state, const FieldUiFrame& frame) {
  return race_rows_possible(state) && fm::save_byte(frame, kRaceOpenByte) > 2;
}

// Rebuilds the row texts in display order. Row 0 takes the name of the menu that the list's first
// item opens, and stays as an empty text when the list has no items. The race rows or the info
// rows follow, so the count starts at 1.
void build_rows(FieldUiState& state, const FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  const BreederTexts& t = state.personal.menu_texts.breeder;
  Bytes rows;
  const Bytes first = list.items.empty() ? Bytes{} : menu_list(c.lists, MenuId(list.items[0])).name;
  append_menu_text(rows, first, 16);
  std::int16_t count = 1;
  if (race_rows_shown(state, frame)) {
    for (const Bytes& row : t.second_rows) append_menu_text(rows, row, 16), ++count;
  } else {
    for (const Bytes& row : t.first_rows) append_menu_text(rows, row, 16), ++count;
  }
  c.layers.texts[fm::kRowLayer] = std::move(rows);
  // At volume 0 the list keeps the row count it already had, although the row texts are replaced.
  if (state.personal.volume != 0) list.rows_shown = count;
}

// The talk the key names in the talk pages' key words, opened with the speaker's name
// and no voice; a key that names none opens talk 0.
void open_keyed_talk(FieldUiState& state, const FieldUiFrame& frame, std::uint32_t key, const Bytes& speaker) {
  open_talk(state, frame, talk_word(state.talk_pages, key), speaker, -1, 0);
}

// Only the first two bytes are ever set. Opening the menu sends 1, 0 and both ways of leaving send
// 0, 1.
std::array<std::uint8_t, 16> breeder_record(std::uint8_t type, std::uint8_t second = 0) {
  std::array<std::uint8_t, 16> r{};
  r[0] = type, r[1] = second;
  return r;
}


// The partner has gone: the world's pen record is released and the code comes back.
MenuStep leave_without_partner(FieldUiState& state, FieldUiFrame& frame, std::uint8_t code) {
  push_event_58(frame, breeder_record(0, 1));
  state.ctrl.dim_state = 1;
  return fm::close_with(state, frame, kBreederAction, code);
}

// The code that leave_without_partner put in the close record is read back here and picks the
// branch of breeder_resume.
std::optional<MenuStep> follow_breeder(FieldUiState& state, FieldUiFrame& frame, const MenuStep& step) {
  return breeder_resume(state, step.b1(), frame);
}

}  // namespace

std::optional<PartnerCard> view_partner_card(const FieldUiFrame&, const CharaView& view) {
  static std::atomic<bool> told{false};
  // The exchange returns the old value, so only the first call logs, even if several threads come
  // here together.
  if (!told.exchange(true)) kBreederLog.info("the partners' talk numbers are not read yet");
  return PartnerCard{view.name, 0};
}

std::optional<MenuStep> flag_race_resume(FieldUiState& state, std::uint8_t code, FieldUiFrame& frame) {
  return race_resume(state, code, frame);
}

// Step 0 builds the list, step 1 reads the pad, step 2 opens the talk of the chosen row and step 3
// waits for its end, then goes back to 0 so the rows are built again.
std::optional<MenuStep> breeder_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  switch (c.step) {
    case 0: {
      // Sent before the subject is tested, and again each time a finished talk returns to step 0.
      frame.push({event_kind::kMenuOpen, 1});
      if (!frame.subject) return fm::close_with(state, frame, 0, 0);
      build_rows(state, frame);
      // The greeting and the cursor reset belong to an opening by the host. Step 3 clears
      // host_open, so coming back from a talk neither greets again nor loses the row.
      if (c.host_open != 0) {
        if (const auto card = state.handlers.partner_card(frame, *frame.subject); card && card->talk != 0) {
          push_event_21(frame, partner_id(frame), 14);
          const auto town = static_cast<std::uint32_t>(frame.world.town_index);
          // The talk keys of the towns lie four apart: a card talk of 100 in town index 2 opens
          // key 108.
          open_keyed_talk(state, frame, card->talk + 4 * town, card->name);
        }
        menu_list(c.lists, c.current).cursor_row = 0;
      }
      c.menu_words.talk_variant = fm::save_byte(frame, kKeyItemCounts + kMoggleGift) > 0 ? 3 : 1;
      c.dim_state = 3;
      push_event_58(frame, breeder_record(1));
      c.step = 1;
      return std::nullopt;
    }
    case 1:
      cursor_step_grid(state, 0, 0, false, frame);
      if (frame.subject) return breeder_list_input(state, frame);
      // Code 3 makes breeder_resume go straight to the list input; code 4, used in step 2, makes
      // it take up the talk again.
      return leave_without_partner(state, frame, 3);
    case 2: {
      if (!frame.subject) return leave_without_partner(state, frame, 4);
      push_event_21(frame, partner_id(frame), 15);
      const auto card = state.handlers.partner_card(frame, *frame.subject);
      const BreederTexts& t = state.personal.menu_texts.breeder;
      const std::uint32_t base = frame.world.town_number == 1 ? t.teach_key : t.teach2_key;
      const auto row = static_cast<std::uint32_t>(menu_list(c.lists, c.current).cursor_row);
      // Row 1 opens the base key itself and row 2 the base plus 4. Row 0 never gets here from the
      // list input, because it opens the child menu instead.
      open_keyed_talk(state, frame, base + 4 * row - 4, card ? card->name : Bytes{});
      c.step = 3;
      return std::nullopt;
    }
    case 3:
      if (talk_step(state, frame) != 0) {
        c.window_state = 1;
        c.step = 0;
        c.host_open = 0;
      }
      return std::nullopt;
    default: return std::nullopt;
  }
}

std::optional<MenuStep> breeder_list_input(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  const std::uint32_t pressed = fm::pressed_now(frame);
  const bool cancel = (pressed & frame_cancel_mask(frame)) != 0;
  // Cancel wins when both buttons are pressed in the same frame.
  const bool confirm = !cancel && (pressed & frame_confirm_mask(frame)) != 0;
  if (cancel) {
    push_se(frame, 19);
    // The subject is tested again because breeder_resume calls this function without checking for
    // one.
    if (frame.subject) push_event_21(frame, partner_id(frame), 0);
    push_event_58(frame, breeder_record(0, 1));
    c.dim_state = 1;
    MenuStep s = fm::close_with(state, frame, 1, 0);
    s.complete = 1;
    return s;
  }
  if (!confirm) return std::nullopt;
  push_se(frame, 18);
  const MenuList& list = menu_list(c.lists, c.current);
  if (list.cursor_row == 0) {
    std::optional<MenuStep> opened = open_child_menu(state, frame);
    state.message_close();
    return opened;
  }
  // The same condition as race_rows_shown, written the other way round: a save byte of 2 still
  // gives the info talks, 3 gives the race. The two must change together, or a row would open
  // something other than its text.
  if (!race_rows_possible(state) || fm::save_byte(frame, kRaceOpenByte) < 3) {
    c.window_state = 3;
    c.step = 2;
    return std::nullopt;
  }
  // Row 1 is the race; any later row goes to the rankings.
  goto_menu(state, list.cursor_row == 1 ? kFlagRaceMenu : kRankingsMenu);
  state.message_close();
  return std::nullopt;
}

std::optional<MenuStep> breeder_resume(FieldUiState& state, std::uint8_t code, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  switch (code) {
    case 3:
      state.message_close();
      return breeder_list_input(state, frame);
    case 4:
      state.message_close();
      c.step = 2;
      return std::nullopt;
    case 5:
      c.hold = 0;
      frame.push({event_kind::kHold, 0});
      c.cover_state = 3;
      c.step = 20;
      return std::nullopt;
    // Codes other than 3, 4 and 5 belong to the race and are passed on unchanged.
    default: return flag_race_resume(state, code, frame);
  }
}

void breeder_return_to_parent(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  // Copied first, so the argument does not refer into the frame that the same call receives for
  // changing.
  const std::optional<CharaView> previous = frame.previous_subject;
  set_partner_record(frame, previous);
  c.requested = static_cast<MenuId>(menu_list(c.lists, c.current).parent);
  c.window_state = 3;
  c.step = 0;
  c.sub_lists = {};
}

void install_breeder_menus(MenuHandlers& handlers) {
  // Only the update is set here, while the other two slots are assigned whole, update and draw
  // together.
  handlers.slot(kBreederMenu).update = &breeder_update;
  handlers.slot(kFeedingMenu) = {&breeding_update, &breeding_draw};
  handlers.slot(kRankingsMenu) = {&rankings_update, &rankings_draw};
  handlers.at(Continuation::Breeder) = &follow_breeder;
}

}  // namespace tovel::fieldui
