// The Moggle's menus: ids 44 and 45 list its children and may open its talk; id 46 dims
// the screen around its talk, shows its six stats and checks for food before the feeding
// entry, answering "no food" and opening again when there is none.
#include "tovel/fieldui/menus/inu.h"

#include "tovel/data/savedata.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menu_texts.h"
#include "tovel/fieldui/menus/breeder.h"
#include "tovel/fieldui/state.h"
#include "tovel/fieldui/window.h"
#include "field_menu.h"

namespace tovel::fieldui {

namespace {

namespace fm = field_menu;

constexpr MenuId kTalkMenu = 44, kActionMenu = 45, kStatsMenu = 46;
// Characters below this number follow other mood rules: action 15 leaves their mood alone, and the
// other actions set it to 7.
constexpr std::int32_t kGrown = 154;
// The talk record tag the driver hands back to the creature answer.
constexpr std::uint8_t kAnswerTag = 7;

// 0 stands for no subject, and subject_creature relies on that.
std::int32_t subject_id(const FieldUiFrame& frame) { return frame.subject ? frame.subject->reference : 0; }

// Points into the frame's own record, so writes through it change what later code reads this
// frame. It is null when the frame reports no creature or a different one.
CreatureRecord* record_of(FieldUiFrame& frame, std::int32_t id) {
  auto& r = frame.world.creature;
  return r && r->reference == id ? &*r : nullptr;
}

// The subject is the creature the frame reports.
CreatureRecord* subject_creature(FieldUiFrame& frame) {
  const std::int32_t id = subject_id(frame);
  return id != 0 ? record_of(frame, id) : nullptr;
}


// The subject must be present, as it is dereferenced untested. The expression is passed by value,
// so the talk opens with the mood from before action 14 changes it.
void open_creature_talk(FieldUiState& state, FieldUiFrame& frame, std::int8_t expression) {
  const auto card = state.handlers.partner_card(frame, *frame.subject);
  if (!card || card->talk == 0) return;
  creature_action(frame, subject_id(frame), 14);
  open_talk(state, frame, card->talk, card->name, voice_group_of(state, card->character), expression);
}



std::optional<MenuStep> confirm_or_cancel(FieldUiState& state, FieldUiFrame& frame, MenuId id) {
  MenuController& c = state.ctrl;
  const std::uint32_t pressed = fm::pressed_now(frame);
  // Cancel is tested before confirm, so pressing both cancels.
  if (pressed & frame_cancel_mask(frame)) {
    push_se(frame, 19);
    if (frame.subject) push_event_21(frame, subject_id(frame), 0);
    if (id == kTalkMenu) return fm::close_with(state, frame, 8, 1);
    frame.push({event_kind::kConfirm});
    return fm::close_with(state, frame, 1, 0);
  }
  if (!(pressed & frame_confirm_mask(frame))) return std::nullopt;
  push_se(frame, 18);
  // Row 0 opens its child with the partner record kept. The other rows clear it, and push the
  // get-item events if no hold is set.
  if (menu_list(c.lists, c.current).cursor_row != 0) {
    if (c.hold == 0) push_getitem_events(state, frame);
    set_partner_record(frame, std::nullopt);
  }
  frame.push({event_kind::kConfirm});
  std::optional<MenuStep> opened = open_child_menu(state, frame);
  c.box.close();
  return opened;
}

std::optional<MenuStep> follow_answer(FieldUiState& state, FieldUiFrame& frame, const MenuStep& step) {
  return creature_answer(state, step.b1(), frame);
}

}  // namespace

bool has_moggle_food(const FieldUiFrame& frame) {
  for (std::int32_t id = kFirstFood; id <= kLastFood; ++id)
    if (fm::save_byte(frame, kKeyItemCounts + std::size_t(id)) > 0) return true;
  return false;
}

// The event always goes out, but the mood changes only when the frame holds this creature.
void creature_action(FieldUiFrame& frame, std::int32_t id, std::int16_t action) {
  push_event_21(frame, id, action);
  CreatureRecord* r = record_of(frame, id);
  if (!r) return;
  if (action == 15) {
    if (r->character < kGrown) return;
    // For action 15 on a grown creature, state 4 wins and gives 7, then a set flag gives the
    // alternative mood, and otherwise the mood is 2.
    r->mood = r->state == 4 ? 7 : r->alternative_flag != 0 ? std::int8_t(r->alternative_mood) : 2;
  } else if (r->character < kGrown) {
    r->mood = 7;
  } else if (r->state == 4) {
    // A grown creature in a state other than 4 keeps its mood here.
    r->mood = 0;
  }
}

void creature_feed_request(FieldUiFrame& frame, std::int32_t id) {
  std::array<std::uint8_t, 16> record{6, 1, 1, 1};
  // The id goes into bytes 4 to 7, lowest byte first: 0x01020304 is stored as 04 03 02 01. The
  // bytes after it stay zero.
  for (std::size_t b = 0; b < 4; ++b) record[4 + b] = std::uint8_t(std::uint32_t(id) >> (8 * b));
  push_event_58(frame, record);
  if (CreatureRecord* r = record_of(frame, id)) r->feed = r->call = 1;
}

// Step 0 sets the menu up once, and later updates move the cursor and read the buttons. Menus 44
// and 45 share the code and differ in mood, selection and closing values.
std::optional<MenuStep> creature_menu_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  const MenuId id = c.current;
  if (c.step == 0) {
    frame.push({event_kind::kMenuOpen, 1});
    if (!frame.subject) return fm::close_with(state, frame, 0, 0);
    c.layers.texts[fm::kRowLayer] = current_menu_texts(state);
    // Only an opening by the host starts the talk and returns the cursor to row 0; otherwise the
    // cursor stays where it was.
    if (c.host_open != 0) {
      const auto card = state.handlers.partner_card(frame, *frame.subject);
      if (card && card->talk != 0) {
        // Sends the same event as creature_action with 14, but changes the mood only for menu 45,
        // so that function cannot simply be called for both.
        push_event_21(frame, subject_id(frame), 14);
        if (id == kActionMenu) {
          if (CreatureRecord* r = record_of(frame, subject_id(frame))) {
            if (r->character < kGrown)
              r->mood = 7;
            else if (r->state == 4)
              r->mood = 0;
          }
        }
        open_talk(state, frame, card->talk, card->name, voice_group_of(state, card->character), 0);
      }
      menu_list(c.lists, id).cursor_row = 0;
    }
    if (id == kTalkMenu) {
      static constexpr std::int32_t kMap[] = {1, 3, 5, 1};
      // The low two random bits pick a slot: 0 and 3 give 1, 1 gives 3 and 2 gives 5, so 1 comes
      // up for half the values.
      c.selection = kMap[field_rand(c.random) & 3];
    } else {
      const CreatureRecord* r = subject_creature(frame);
      // Read after the mood change above, so the selection shows the new mood.
      c.selection = r ? r->mood : 0;
    }
    c.step = 1;
    return std::nullopt;
  }
  cursor_step_grid(state, 0, 0, false, frame);
  // The subject can go while the menu is open; the menu then closes without waiting for a button.
  if (!frame.subject) {
    if (id == kTalkMenu) return fm::close_with(state, frame, 8, 0);
    frame.push({event_kind::kConfirm});
    return fm::close_with(state, frame, 8, 2);
  }
  return confirm_or_cancel(state, frame, id);
}

// Steps 0 to 3 fade out and back before the talk, 4 and 5 show the panel and take input, 10 and 11
// tell that there is no food, and 20 to 23 fade again and close.
std::optional<MenuStep> creature_stats_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  FieldMenuWords& w = c.menu_words;
  const std::uint32_t pressed = fm::pressed_now(frame);
  switch (c.step) {
    case 0:
      if (!frame.subject) return fm::close_with(state, frame, 0, 0);
      frame.push({event_kind::kMenuOpen, 1});
      c.layers.texts[fm::kRowLayer] = current_menu_texts(state);
      // Without a host opening, the fade, the talk and the cursor reset are all skipped.
      if (c.host_open == 0) {
        c.step = 4;
        return std::nullopt;
      }
      menu_list(c.lists, c.current).cursor_row = 0;
      fm::fade_out(c);
      w.fade_active = 1;
      c.dim_state = 3;
      c.window_state = 3;
      set_partner_record(frame, std::nullopt);
      c.step = 1;
      return std::nullopt;
    case 1:
      if (!fm::fade_done(c)) return std::nullopt;
      // Step 0 set the partner record to none, so the creature is reached through the previous
      // subject until step 3 restores it.
      if (frame.previous_subject) push_event_21(frame, frame.previous_subject->reference, 11);
      c.step = 2;
      return std::nullopt;
    case 2:
      fm::fade_back(c);
      c.step = 3;
      return std::nullopt;
    case 3: {
      if (!fm::fade_done(c)) return std::nullopt;
      c.fade.clear(w.fade);
      // -1 marks that no fade is held once it has been cleared.
      w.fade = -1;
      const std::optional<CharaView> previous = frame.previous_subject;
      set_partner_record(frame, previous);
      if (frame.subject) {
        const CreatureRecord* r = subject_creature(frame);
        open_creature_talk(state, frame, r ? r->mood : 0);
      }
      c.step = 4;
      return std::nullopt;
    }
    // Also the way back in after the "no food" message: creature_answer sets this step directly.
    case 4:
      w.panel = 1;
      c.window_state = 1;
      c.step = 5;
      if (frame.subject) {
        std::array<std::uint8_t, 16> record{6, 0, 0, 1};
        const auto ref = std::uint32_t(subject_id(frame));
        for (std::size_t b = 0; b < 4; ++b) record[4 + b] = std::uint8_t(ref >> (8 * b));
        push_event_58(frame, record);
        // The counterpart of creature_feed_request, which sets the same field to 1.
        if (CreatureRecord* r = record_of(frame, subject_id(frame))) r->call = 0;
      }
      return std::nullopt;
    case 5: {
      cursor_step_grid(state, 0, 0, false, frame);
      if (pressed & frame_cancel_mask(frame)) {
        push_se(frame, 19);
        frame.push({event_kind::kConfirm});
        c.box.close();
        c.window_state = 3;
        c.step = 20;
        return std::nullopt;
      }
      if (!(pressed & frame_confirm_mask(frame))) return std::nullopt;
      push_se(frame, 18);
      frame.push({event_kind::kConfirm});
      c.box.close();
      // Taken before the partner record is cleared below, because the feed request still needs the
      // id.
      const std::int32_t id = subject_id(frame);
      if (menu_list(c.lists, c.current).cursor_row == 0) {
        // Runs before the selection is read, so the child menu gets the mood this action has just
        // set.
        creature_action(frame, id, 15);
        const CreatureRecord* r = record_of(frame, id);
        c.selection = r ? r->mood : 0;
        return open_child_menu(state, frame);
      }
      // Food is checked before anything is requested, so the feeding entry never opens on an empty
      // stock.
      if (has_moggle_food(frame)) {
        creature_feed_request(frame, id);
        set_partner_record(frame, std::nullopt);
        return open_child_menu(state, frame);
      }
      c.window_state = 3;
      c.cover_state = 1;
      if (c.hold == 0) push_getitem_events(state, frame);
      set_partner_record(frame, std::nullopt);
      c.step = 10;
      return std::nullopt;
    }
    case 10:
      // The message waits until the panel's window state has come down to 0.
      if (c.window_state != 0) return std::nullopt;
      c.box.say_hold({fm::opt_text(state.personal.menu_texts.breeder.no_food), std::nullopt, std::nullopt,
                      std::nullopt},
                     frame_names(frame));
      c.step = 11;
      return std::nullopt;
    case 11: {
      if (step_own_box(state, frame) == 0) return std::nullopt;
      c.box.close();
      frame.push({event_kind::kResume});
      display_pass(state, frame);
      MenuStep s;
      // Answer 3 is the case in creature_answer that brings the stats menu back.
      s.payload[0] = kAnswerTag, s.payload[1] = 3;
      return s;
    }
    case 20:
      fm::fade_out(c);
      c.step = 21;
      return std::nullopt;
    case 21:
      if (!fm::fade_done(c)) return std::nullopt;
      if (frame.subject) push_event_21(frame, subject_id(frame), 11);
      c.step = 22;
      return std::nullopt;
    case 22:
      fm::fade_back(c);
      c.step = 23;
      return std::nullopt;
    case 23:
      if (!fm::fade_done(c)) return std::nullopt;
      c.fade.clear(w.fade);
      w.fade = -1;
      if (frame.subject) push_event_21(frame, subject_id(frame), 0);
      w.fade_active = 0;
      c.dim_state = 1;
      return fm::close_with(state, frame, 0, 0);
    default: return std::nullopt;
  }
}

// Answers 2 and above, except 3, go on to confirm_or_cancel, which reads this frame's buttons: 2
// as menu 45, the others as menu 44. Answer 1 only closes the box.
std::optional<MenuStep> creature_answer(FieldUiState& state, std::uint8_t answer, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  switch (answer) {
    case 1:
      c.box.close();
      frame.push({event_kind::kConfirm});
      return std::nullopt;
    case 2: c.box.close(); return confirm_or_cancel(state, frame, kActionMenu);
    case 3: {
      // Undoes what the "no food" path set up: the hold is released and the partner record comes
      // back from the previous subject. Entering at step 4 shows the panel again without the fade.
      c.hold = 0;
      frame.push({event_kind::kHold, 0});
      const std::optional<CharaView> previous = frame.previous_subject;
      set_partner_record(frame, previous);
      c.cover_state = 3;
      c.current = c.requested = kStatsMenu;
      c.step = 4;
      return std::nullopt;
    }
    default:
      c.box.close();
      frame.push({event_kind::kConfirm});
      return confirm_or_cancel(state, frame, kTalkMenu);
  }
}

void creature_stats_draw(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  const auto& colours = state.font.colours;
  // Sprite set 7 is used below, so at least eight must be loaded; with fewer, nothing is drawn.
  if (colours.size() < 8) return;
  SprList& frames = c.layers.plain[fm::kFrameLayer];
  SprList& texts = c.layers.plain[fm::kTextLayer];
  frames.pen.alpha = texts.pen.alpha = c.levels.window;
  frames.pen.x = 336, frames.pen.y = 36;
  draw_tag_text(frames, state.personal.menu_texts.breeder.stats_title);
  texts.set_sprite(colours, 7);
  const SaveData* save = fm::frame_save(frame);
  for (std::int32_t k = 0; k < 6; ++k) {
    // Rows are 20 apart, from 52 for the first stat to 152 for the sixth.
    const float y = float(52 + 20 * k);
    texts.pen.x = 350, texts.pen.y = y;
    texts.push_sprite(std::uint8_t(k));
    texts.pen.x = 434, texts.pen.y = y;
    // Without a save image the six stats are drawn as 0.
    const std::int32_t stat = save ? moggle_stat(*save, frame.world.town_number, k) : 0;
    push_signed_number(texts, 3, stat);
  }
}

void install_creature_menus(MenuHandlers& handlers) {
  handlers.slot(kTalkMenu).update = &creature_menu_update;
  handlers.slot(kActionMenu).update = &creature_menu_update;
  handlers.slot(kStatsMenu) = {&creature_stats_update, &creature_stats_draw};
  // Leads the answer step returned by the stats menu back into creature_answer.
  handlers.at(Continuation::CreatureAnswer) = &follow_answer;
}

}  // namespace tovel::fieldui
