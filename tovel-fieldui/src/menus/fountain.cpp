// The fountain menus. The fountain's object in the world takes part through the frame's
// second list-window record: the menus tell it to go on (kind 21) and wait for its states
// 3, 5 and 7, then for it to leave. The piece is taken and the offer counted when the
// object reports state 3; the items won go to the reward queue (menu 67).
#include <algorithm>
#include <atomic>

#include "tovel/data/log.h"
#include "tovel/data/savedata.h"
#include "tovel/fieldui/menu_texts.h"
#include "tovel/fieldui/menus/fountain.h"
#include "tovel/fieldui/menus/getitem.h"
#include "tovel/fieldui/menus/item.h"
#include "tovel/fieldui/state.h"
#include "item_flow.h"

namespace tovel::fieldui {

namespace {

using namespace item_flow;

constexpr log::Target kFountainLog{"tovel_fieldui::fountain"};
constexpr MenuId kOpen = 40, kList = 41, kOffer = 42;
constexpr std::uint8_t kFountainStep = 16;
constexpr std::int32_t kVoiceGroup = -20;
// The talk records: the opening question, nothing to offer, the offer's lead, the
// follow-up; the bases of the two halves.
constexpr std::int32_t kOpenQuestion = 0, kNothing = 1, kOfferLead = 2, kFollowUp = 3;
// Each half spans eleven records, base + 0 to base + 10, so the low half uses 4 to 14 and the high
// half 15 to 25. The outcome records 26 to 28 of fountain_outcome follow directly. Adding a line
// to one half means moving the other base and those numbers too.
constexpr std::int16_t kLowBase = 4, kHighBase = 15;
constexpr std::size_t kLowCounter = 29808, kHighCounter = 29810;
// The two fixed rewards: weapons of job 3.
constexpr std::int32_t kFixedCategory = 3, kFixedFirst = 60, kFixedSecond = 61;
// Ten seconds without its object: the fountain gives the field back.
constexpr std::int32_t kMissingLimit = 600;

// fountain_listing tests the same threshold of 4 on its own level argument, so the two must change
// together or the talk and the limits would disagree.
bool high_level(const FieldUiFrame& frame) { return frame.world.first_level >= 4; }

// The first count entries are set even when record n doesn't exist, and are then empty texts;
// entries from count on keep their default. The array holds four, so count must not exceed 4.
std::array<desktop::OptText, 4> lines_of(const FountainTexts& t, std::int32_t n, std::size_t count) {
  std::array<desktop::OptText, 4> out{};
  for (std::size_t i = 0; i < count; ++i) out[i] = desktop::TextBytes{};
  if (n < 0 || std::size_t(n) >= t.help.size()) return out;
  for (std::size_t i = 0; i < count; ++i) out[i] = desktop::TextBytes(t.help[std::size_t(n)][i]);
  return out;
}

// The number n picks both the help record and the voice, so the two stay in step. Only the
// record's first two lines are shown here; the opening question, which needs three, calls the box
// itself.
void fountain_talk(FieldUiState& state, const FieldUiFrame& frame, std::int32_t n, bool hold) {
  const auto texts = lines_of(state.personal.fountain, n, 2);
  if (hold)
    state.ctrl.box.say_hold(texts, frame_names(frame));
  else
    state.ctrl.box.say(texts, frame_names(frame));
  frame.push({event_kind::kVoice, kVoiceGroup, n});
}

// The fourteen bytes after the first two stay zero.
void push_record(const FieldUiFrame& frame, std::uint8_t type, std::uint8_t second) {
  std::array<std::uint8_t, 16> record{};
  record[0] = type, record[1] = second;
  push_event_58(frame, record);
}

// Tells the fountain's object to go on, when the frame holds it.
void tell_fountain_object(const FieldUiFrame& frame) {
  if (frame.previous_subject) push_event_21(frame, frame.previous_subject->reference, 11);
}

// Also false when the frame holds no object, so the waiting phases test this first and count a
// missing object in the else branch.
bool object_in_state(const FieldUiFrame& frame, std::uint32_t value) {
  return frame.previous_subject && frame.previous_subject->condition == value;
}

// An item code carries the category in bits 16 to 23 and the index in the low 16 bits: 0x03003C is
// category 3, index 60. A negative code means no piece. The static empty value lets the function
// return a reference when there is no record.
const Bytes& piece_name(const FieldUiState& state, std::int32_t code) {
  static const Bytes kNone;
  if (code < 0) return kNone;
  const ItemRecord* r = item_record_at(state.personal, code >> 16 & 0xFF, code & 0xFFFF);
  return r ? r->name : kNone;
}

// Checks the record but not the line, so callers must pass a line that each help record has.
std::span<const std::uint8_t> help_line(const FountainTexts& t, std::int32_t record, std::size_t line) {
  if (record < 0 || std::size_t(record) >= t.help.size()) return {};
  return t.help[std::size_t(record)][line];
}

// Besides showing the message, this advances the step. Phase 2 relies on that to reach phase 3,
// whether it calls this directly or fountain_reply does so after a held field was released.
void fountain_item_message(FieldUiState& state, const FieldUiFrame& frame) {
  const FountainTexts& t = state.personal.fountain;
  push_record(frame, 8, 1);
  const Bytes text = joined_text({t.green, piece_name(state, state.ctrl.item_words.item_code), help_line(t, kFollowUp, 0)});
  say_lines(state, frame, text, {}, true);
  ++state.ctrl.step;
}

void to_question_list(MenuController& c, std::int16_t display) {
  MenuList& list = menu_list(c.lists, c.current);
  list.display = display;
  c.item_words.list_shown = 1;
  c.window_state = 1;
}

// The menus close to the field with the close-event byte (a step of family 9).
MenuStep close_fountain(FieldUiState& state, FieldUiFrame& frame) {
  static constexpr std::array<std::uint8_t, MenuStep::kCloseBytes> kNoBytes{};
  return close_menu(state, frame, kNoBytes);
}

// Drops the top byte and copies bit 23 upwards. The empty entry 0x00FFFFFF becomes -1, which the
// code < 0 tests recognise, while 0x0003003C stays 0x3003C.
std::int32_t sign_extend24(std::uint32_t word) {
  return std::int32_t(word << 8) >> 8;
}

// A row outside the list yields 0x00FFFFFF, which sign_extend24 turns into -1, so an empty list or
// a stale cursor reads as no piece.
std::uint32_t piece_entry_at(const std::vector<std::uint32_t>& list, std::int32_t at) {
  return at >= 0 && std::size_t(at) < list.size() ? list[std::size_t(at)] : 0x00FFFFFFu;
}

// The object has gone missing for good: what the fountain does when its object leaves,
// and the menus close.
std::optional<MenuStep> give_up_on_object(FieldUiState& state, FieldUiFrame& frame) {
  // Shared by all calls in the process, so the warning is logged once however often an object goes
  // missing.
  static std::atomic<bool> told{false};
  if (!told.exchange(true)) kFountainLog.warn("fountain: its object is gone");
  state.ctrl.fountain_words.missing_frames = 0;
  close_message(state);
  frame.push({event_kind::kMenuOpen, 0});
  push_record(frame, 0, 1);
  push_record(frame, 8, 0);
  return close_fountain(state, frame);
}

// Counts a frame without the object; true once the wait has run out.
bool object_missing_too_long(FieldUiState& state, const FieldUiFrame& frame) {
  // Counts consecutive misses: one frame with the object present sets it back to 0. The 600th miss
  // in a row makes the function return true.
  std::int32_t& n = state.ctrl.fountain_words.missing_frames;
  if (frame.previous_subject) {
    n = 0;
    return false;
  }
  return ++n >= kMissingLimit;
}

// Three cases. Answer 1 or 2 gives one fixed weapon. With answer 0, an unlisted piece comes back
// together with both fixed weapons, and a listed one is exchanged for a neighbour in its
// category's list. The first two show no message and go to phase 17 with the counter at 10,
// already past its limit of 7, so the reward menu opens on the next frame.
void give_rewards(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  ItemMenuWords& w = c.item_words;
  const FountainWords& f = c.fountain_words;
  const std::int32_t code = w.item_code;
  const auto fixed = [](std::int32_t index) { return kFixedCategory << 16 | index; };
  if (f.answer == 1 || f.answer == 2) {
    w.reward_count = 1;
    w.rewards[0] = fixed(f.answer == 1 ? kFixedFirst : kFixedSecond);
    c.step = 17, c.sub_counter = 10;
    return;
  }
  const FountainTexts& t = state.personal.fountain;
  // Looked up afresh with the same inputs as phase 7, rather than taken from the stored listed
  // flag, because the position and limit are needed here.
  const FountainListing listing = fountain_listing(t, frame.world.server, frame.world.first_level, code);
  if (!listing.position) {
    w.reward_count = 3;
    w.rewards[0] = code;
    w.rewards[1] = fixed(kFixedFirst);
    w.rewards[2] = fixed(kFixedSecond);
    c.step = 17, c.sub_counter = 10;
    return;
  }
  const std::int32_t category = code >> 16 & 0xFF;
  const FountainOutcome out = fountain_outcome(t, category, *listing.position, listing.limit, frame.world.area_mode);
  w.reward_count = 1;
  // The mask keeps a negative index from spreading its sign bits over the category.
  w.rewards[0] = category << 16 | (out.index & 0xFFFF);
  push_se(frame, out.sound);
  c.box.tell(desktop::MessageBox::kShowAll, desktop::TextBytes(help_line(t, out.record, 0)),
             {desktop::TextBytes(help_line(t, out.record, 1)), desktop::TextBytes(help_line(t, out.record, 2)),
              std::nullopt},
             frame_names(frame));
  frame.push({event_kind::kVoice, kVoiceGroup, out.record});
  // Phase 16 waits for this message to be finished before it moves on to the rewards.
  c.step = 16;
}

// Phases 2 to 14 of the offer, one frame.
std::optional<MenuStep> offer_middle(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  FountainWords& f = c.fountain_words;
  // Read before the switch, so it still holds the old base in phase 3, which sets a new one; that
  // phase therefore uses f.text_base directly. The later phases can use b.
  const std::int16_t b = f.text_base;
  std::int16_t& t = c.sub_counter;
  switch (c.step) {
    case 2:
      t = 0;
      c.window_state = 3;
      c.cover_state = 3, c.dim_state = 3;
      // With the field held, its release goes first and the step number stays at 2. The returned
      // step leads to fountain_reply, which shows the item message and moves on to phase 3.
      if (c.hold != 0) {
        resume_field(state, frame);
        MenuStep step = MenuStep::make(kFountainStep, 0, 1);
        step.complete = 1;
        return step;
      }
      fountain_item_message(state, frame);
      break;
    case 3:
      // The item message stays up for 60 frames unless the object is ready sooner. The counter
      // then rests at 60, and the close is repeated each frame until the object reports state 3.
      if (t == 60)
        close_message(state);
      else
        ++t;
      if (object_in_state(frame, 3)) {
        const std::int32_t code = c.item_words.item_code;
        // The piece leaves the inventory and the counter rises in the same frame that sets step 4,
        // so neither can happen twice for one offer. Until then a lost object ends the menus
        // without costing the player the piece.
        if (code >= 0) inventory_take(save_of(frame), 0, code >> 16 & 0xFF, std::int16_t(code & 0xFFFF), 1);
        raise_counter(save_of(frame), high_level(frame) ? kHighCounter : kLowCounter);
        f.text_base = high_level(frame) ? kHighBase : kLowBase;
        c.sub_lists = {-1, -1};
        t = 0;
        MenuList& list = menu_list(c.lists, c.current);
        // Three rows with the cursor on the first, so the answer read in phase 4 is 0, 1 or 2.
        list.cursor_row = 0, list.rows_shown = 3, list.width = 6;
        to_question_list(c, 11);
        c.layers.texts[kRowTextLayer] = state.personal.fountain.answers;
        fountain_talk(state, frame, f.text_base, true);
        c.step = 4;
      } else if (object_missing_too_long(state, frame)) {
        return give_up_on_object(state, frame);
      }
      break;
    case 4:
      cursor_step_grid(state, 0, 0, false, frame);
      // Cancel isn't tested: the piece is already taken, so the phase lasts until an answer is
      // confirmed.
      if ((pressed(frame) & frame_confirm_mask(frame)) != 0) {
        push_se(frame, 18);
        f.answer = menu_list(c.lists, c.current).cursor_row;
        c.window_state = 3;
        frame.push({event_kind::kConfirm});
        close_message(state);
        c.sub_lists = {-1, -1};
        tell_fountain_object(frame);
        t = 0, c.step = 5;
      }
      break;
    case 5: {
      const std::int16_t old = t++;
      // The old count runs from 0 to 10 over eleven frames, so the rest first runs on the twelfth.
      // Phases 8 and 15 wait in the same way.
      if (old < 11) break;
      to_question_list(c, 4);
      if (object_in_state(frame, 5)) {
        // Answer 0 leads through the longer talk and the listing check. Answers 1 and 2 speak
        // record base + 1 or base + 2 and skip straight to phase 10, since their reward doesn't
        // depend on the piece.
        if (f.answer == 0) {
          fountain_talk(state, frame, b + 3, true);
          t = 0, c.step = 6;
        } else {
          fountain_talk(state, frame, b + f.answer, true);
          c.step = 10;
        }
      } else if (object_missing_too_long(state, frame)) {
        return give_up_on_object(state, frame);
      }
      break;
    }
    case 6:
      if (step_own_box(state, frame) == 0) break;
      // Speaks base + 4 and base + 5, one each time the box is done: records 8 and 9 in the low
      // half. With t at 2 the talk is over.
      if (t <= 1) {
        fountain_talk(state, frame, b + t + 4, false);
        ++t;
      } else {
        c.step = 7;
      }
      break;
    case 7: {
      const FountainListing listing =
          fountain_listing(state.personal.fountain, frame.world.server, frame.world.first_level, c.item_words.item_code);
      f.listed = listing.position.has_value();
      c.window_state = 3;
      frame.push({event_kind::kConfirm});
      close_message(state);
      t = 0;
      // A listed piece sends the object on at once. An unlisted one first gets the extra talk of
      // phases 8 to 10, and phase 10 then tells the object instead, so it is told once on either
      // path.
      if (f.listed) {
        tell_fountain_object(frame);
        c.step = 11;
      } else {
        c.step = 8;
      }
      break;
    }
    case 8: {
      const std::int16_t old = t++;
      if (old < 11) break;
      c.window_state = 1, c.item_words.list_shown = 1;
      fountain_talk(state, frame, b + 6, false);
      c.step = 9, t = 0;
      break;
    }
    case 9:
      if (step_own_box(state, frame) == 0) break;
      // Runs for t = 0, 1 and 2, speaking base + 7 to base + 9, or records 11 to 13 in the low
      // half. Phase 10 waits for the last of them to finish.
      fountain_talk(state, frame, b + t + 7, false);
      if (t++ >= 2) c.step = 10;
      break;
    case 10:
      if (step_own_box(state, frame) == 0) break;
      c.window_state = 3;
      close_message(state);
      tell_fountain_object(frame);
      t = 0, c.step = 11;
      break;
    case 11:
      // Gives the object eleven frames after it was told to go on before its state is looked at.
      if (t < 11) {
        ++t;
      } else if (object_in_state(frame, 7)) {
        c.step = 12;
      } else if (object_missing_too_long(state, frame)) {
        return give_up_on_object(state, frame);
      }
      break;
    case 12:
      tell_fountain_object(frame);
      fountain_talk(state, frame, b + 10, true);
      c.window_state = 1, c.item_words.list_shown = 1;
      c.step = 13;
      break;
    case 13:
      if (step_own_box(state, frame) == 0) break;
      c.window_state = 3;
      tell_fountain_object(frame);
      c.step = 14;
      break;
    case 14:
      // Here the object's absence is the awaited result, so the missing count isn't used.
      if (frame.previous_subject) break;
      frame.push({event_kind::kMenuOpen, 0});
      push_record(frame, 0, 1);
      // Phase 15 starts its own wait from this zero.
      t = 0;
      push_record(frame, 8, 0);
      c.step = 15;
      break;
    default: break;
  }
  return std::nullopt;
}

}  // namespace

// Finds the piece's place in its category's list, searching just the first limit entries. A
// negative code, an unknown category, a limit of 0 or less, or a piece beyond the limit leaves
// position empty, which callers treat as not listed.
FountainListing fountain_listing(const FountainTexts& texts, std::int32_t server, std::int32_t level,
                                 std::int32_t code) {
  FountainListing out;
  const std::int32_t category = code >> 16 & 0xFF;
  // Rows of limits are offset by 10 for the higher levels and by 5 for category 2: server 1, level
  // 5, category 2 gives 1 + 10 + 5 = 16. A row outside the table counts as limit 0.
  const std::int32_t n = server + (level >= 4 ? 10 : 0) + (category == 2 ? 5 : 0);
  out.limit = n >= 0 && std::size_t(n) < texts.limits.size() ? texts.limits[std::size_t(n)] : 0;
  if (code < 0 || std::size_t(category) >= texts.elements.size() || out.limit <= 0) return out;
  const std::vector<std::int16_t>& listed = texts.elements[std::size_t(category)];
  const std::int16_t index = std::int16_t(code & 0xFFFF);
  const std::size_t end = std::min(listed.size(), std::size_t(out.limit));
  for (std::size_t p = 0; p < end; ++p)
    if (listed[p] == index) {
      out.position = std::int32_t(p);
      break;
    }
  return out;
}

FountainOutcome fountain_outcome(const FountainTexts& texts, std::int32_t category, std::int32_t position,
                                 std::int32_t limit, std::int32_t mode) {
  struct Step {
    std::int32_t d, sound, record;
  };
  static constexpr Step kUp1{1, 91, 27}, kUp2{2, 92, 26}, kDown{-1, 93, 28};
  const bool one_step = mode == 1 || mode == 2, two_steps = mode == 0 || mode == 3;
  const bool weapon = category < 6;
  // Modes 1 and 2 move any piece up one place. Modes 0 and 3 move categories below 6 up two and
  // the others down one; the remaining modes swap those two results.
  const Step s = one_step ? kUp1 : two_steps ? (weapon ? kUp2 : kDown) : (weapon ? kDown : kUp2);
  const std::int32_t p = position + s.d;
  // Keeps the place within 0 to limit, inclusive. With limit 10, position 9 and a step of two, 11
  // becomes 10. At position 0 a step down stays at 0, yet the sound and record are still those of
  // the step down.
  const std::int32_t q = p < 0 ? 0 : std::min(p, limit);
  FountainOutcome out{0, s.sound, s.record};
  if (category >= 0 && std::size_t(category) < texts.elements.size()) {
    const std::vector<std::int16_t>& listed = texts.elements[std::size_t(category)];
    if (std::size_t(q) < listed.size()) out.index = listed[std::size_t(q)];
  }
  return out;
}

// Built anew at each call, so a row number is meaningful only against the list of the same frame.
// Without a save the result is empty.
std::vector<std::uint32_t> fountain_equipment(const FieldUiFrame& frame) {
  if (frame.context == nullptr || !frame.context->save) return {};
  return collect_pc_equipment(save_of(frame), {0, std::int32_t(kInventorySlots)});
}

std::optional<MenuStep> fountain_open_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  if (c.step == 0) {
    c.cover_state = 1;
    frame.push({event_kind::kMenuOpen, 1});
    set_partner_record(frame, std::nullopt);
    c.box.say_hold(lines_of(state.personal.fountain, kOpenQuestion, 3), frame_names(frame));
    frame.push({event_kind::kVoice, kVoiceGroup, kOpenQuestion});
    c.layers.texts[kRowTextLayer] = state.personal.yes_no;
    menu_list(c.lists, c.current).cursor_row = 0;
    c.step = 1;
    return std::nullopt;
  }
  if (c.step != 1) return std::nullopt;
  cursor_step_grid(state, 0, 0, false, frame);
  // Cancel is handled first, so it wins when both buttons are pressed in one frame.
  const bool cancel = (pressed(frame) & frame_cancel_mask(frame)) != 0;
  if (cancel) {
    push_se(frame, 19);
    close_message(state);
    c.sub_lists = {-1, -1};
    frame.push({event_kind::kMenuOpen, 0});
    frame.push({event_kind::kConfirm});
    frame.push({event_kind::kMenuOpen, 0});
    return close_fountain(state, frame);
  }
  if ((pressed(frame) & frame_confirm_mask(frame)) == 0) return std::nullopt;
  push_se(frame, 18);
  close_message(state);
  frame.push({event_kind::kConfirm});
  c.sub_lists = {-1, -1};
  if (menu_list(c.lists, c.current).cursor_row == 0) {
    goto_menu(state, kList);
    return std::nullopt;
  }
  frame.push({event_kind::kMenuOpen, 0});
  return close_fountain(state, frame);
}

std::optional<MenuStep> fountain_list_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  const std::vector<std::uint32_t> pieces = fountain_equipment(frame);
  // Refreshed each frame before the cursor moves, so the count follows the inventory.
  list.item_count = std::int16_t(pieces.size());
  switch (c.step) {
    case 0:
      if (!pieces.empty()) {
        // Twelve pieces show eight rows, three pieces show three.
        list.rows_shown = std::int16_t(std::min<std::size_t>(pieces.size(), 8));
        list.first_row = 0;
        c.item_words.list_shown = 1;
        c.window_state = 1;
        c.step = 2;
      } else {
        say_lines(state, frame, help_line(state.personal.fountain, kNothing, 0), {}, true);
        c.step = 1;
      }
      return std::nullopt;
    case 1:
      if (step_own_box(state, frame) == 0) return std::nullopt;
      close_message(state);
      frame.push({event_kind::kMenuOpen, 0});
      return close_fountain(state, frame);
    case 2: break;
    default: return std::nullopt;
  }
  cursor_step_list(state, 0, 0, 0, frame);
  // The cursor row is used as an index into the whole list, without adding first_row.
  const std::uint32_t e = piece_entry_at(pieces, list.cursor_row);
  if ((pressed(frame) & kDetailButton) != 0) {
    push_se(frame, 18);
    c.item_words.item_code = sign_extend24(e);
    goto_menu(state, kDetail);
  } else if ((pressed(frame) & frame_cancel_mask(frame)) != 0) {
    push_se(frame, 19);
    c.sub_lists = {-1, -1};
    frame.push({event_kind::kMenuOpen, 0});
    MenuStep step = MenuStep::make(kFountainStep, 0, 0);
    step.complete = close_to_field(state, frame) ? 1 : 0;
    return step;
  } else if ((pressed(frame) & frame_confirm_mask(frame)) != 0) {
    push_se(frame, 18);
    c.item_words.item_code = sign_extend24(e);
    c.sub_lists = {-1, -1};
    goto_menu(state, kOffer);
    item_description_message(state, frame, e & 0xFFFFFFu);
  } else {
    item_description_message(state, frame, e & 0xFFFFFFu);
  }
  return std::nullopt;
}

// Handles the question (phases 0 and 1) and the rewards (15 to 17) itself and leaves phases 2 to
// 14 to offer_middle.
std::optional<MenuStep> fountain_offer_update(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  MenuList& list = menu_list(c.lists, c.current);
  std::optional<MenuStep> out;
  switch (c.step) {
    case 0: {
      list.cursor_row = 0;
      c.item_words.list_shown = 0;
      c.fountain_words.missing_frames = 0;
      c.layers.texts[kRowTextLayer] = state.personal.yes_no;
      const FountainTexts& t = state.personal.fountain;
      const Bytes text =
          joined_text({help_line(t, kOfferLead, 0), t.green, piece_name(state, c.item_words.item_code), t.question_end});
      say_lines(state, frame, text, {}, true);
      c.step = 1;
      return std::nullopt;
    }
    case 1: {
      cursor_step_grid(state, 0, 0, false, frame);
      const bool cancel = (pressed(frame) & frame_cancel_mask(frame)) != 0;
      const bool confirm = !cancel && (pressed(frame) & frame_confirm_mask(frame)) != 0;
      // Cancel or any row but the first goes back to the parent list. Nothing has been taken yet,
      // and step 0 makes that list set itself up again.
      if (cancel || (confirm && list.cursor_row != 0)) {
        push_se(frame, cancel ? 19 : 18);
        close_message(state);
        c.sub_lists = {-1, -1};
        c.requested = static_cast<MenuId>(list.parent);
        c.window_state = 3;
        c.step = 0;
      } else if (confirm) {
        push_se(frame, 18);
        close_message(state);
        tell_fountain_object(frame);
        c.step = 2;
      }
      return std::nullopt;
    }
    case 15: {
      const std::int16_t old = c.sub_counter++;
      if (old < 11) return std::nullopt;
      if (c.hold == 0) getitem_open(state, frame);
      c.dim_state = 1;
      give_rewards(state, frame);
      return std::nullopt;
    }
    case 16:
      if (step_own_box(state, frame) == 0) return std::nullopt;
      close_message(state);
      c.sub_counter = 0, c.step = 17;
      return std::nullopt;
    case 17: {
      // Coming from phase 16 the count starts at 0, so the reward menu opens on the eighth frame.
      const std::int16_t old = c.sub_counter++;
      if (old >= 7) goto_menu(state, kRewards);
      return std::nullopt;
    }
    default: out = offer_middle(state, frame); break;
  }
  // The fountain's talk target stays held while the offer runs; a step handed on (the
  // held field's release) or the menus' close push nothing further.
  if (!out && c.step >= 2 && c.step <= 14 && c.current == kOffer) push_record(frame, 7, 0);
  return out;
}

std::optional<MenuStep> fountain_reply(FieldUiState& state, FieldUiFrame& frame, const MenuStep& step) {
  MenuController& c = state.ctrl;
  // This is the return from the field's release in phase 2. Any other reply restores the
  // description of the piece under the list's cursor.
  if (step.b1() == 1) {
    fountain_item_message(state, frame);
    if (c.step >= 2 && c.step <= 14) push_record(frame, 7, 0);
    return std::nullopt;
  }
  const std::vector<std::uint32_t> pieces = fountain_equipment(frame);
  item_description_message(state, frame, piece_entry_at(pieces, menu_list(c.lists, c.current).cursor_row) & 0xFFFFFFu);
  return std::nullopt;
}

void install_fountain_menus(MenuHandlers& handlers) {
  // Sets just the update function and leaves the slot's other members as they were, unlike the two
  // pairs below.
  handlers.slot(kOpen).update = &fountain_open_update;
  handlers.slot(kList) = {&fountain_list_update, &fountain_list_draw};
  handlers.slot(kOffer) = {&fountain_offer_update, &fountain_offer_draw};
  handlers.at(Continuation::Fountain) = &fountain_reply;
}

}  // namespace tovel::fieldui
