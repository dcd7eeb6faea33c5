// The card dialogs' logic: the cursor step every frame, the four states of the load and
// import dialogs and the boot check's dialog. The save system's step code decides every
// move; the dialog only answers its notices and questions and starts its operations.
#include "tovel/demo/card_dialog.h"

#include <algorithm>

#include "tovel/demo/title_frame.h"
#include "tovel/demo/title_texts.h"
#include "tovel/desktop/savesys.h"

namespace tovel::demo {
namespace {

using desktop::SaveSys;

constexpr std::uint32_t kUp = pad::kUp, kDown = pad::kDown;
// Notices and failures share one path: both wait for a button press and are then answered with 0.
constexpr std::uint32_t kMessage = SaveSys::kNotice | SaveSys::kFailure;
// The step code the dialogs open on, and the save system's request with it.
constexpr std::uint32_t kOpening = 13, kOpeningRequest = 2;
// Waiting for a card at the boot check, and the slot list's own wait.
constexpr std::uint32_t kCardWait = 16, kSlotListRequest = 5;
// Compared with the low 12 bits of the step code, because the notice, failure and question bits
// share the same word.
constexpr std::uint32_t kLoadFinished = 23;

void ring(DemoRequests& requests, std::uint32_t sound) { requests.push_back(request::Se{sound}); }

CardDialog base(std::int16_t kind) {
  CardDialog d;
  d.kind = kind;
  return d;
}

// The save system's flag word 256: the second of its two flag bytes.
void set_flag_word(SaveSys& sys) {
  // Both assignments hang on the one condition, so on volume 1 the two flag bytes keep what they
  // had.
  if (sys.volume > 1) sys.flag_a = 0, sys.flag_b = 1;
}

}  // namespace

CardDialog CardDialog::load_dialog() { return base(0); }
CardDialog CardDialog::import_dialog() { return base(1); }
CardDialog CardDialog::boot_dialog() {
  CardDialog d = base(0);
  d.card_x = d.card_y = d.list_x = d.list_y = d.summary_x = d.summary_y = 0;
  d.message_x = 85, d.message_y = 127;
  d.layer = 130;
  // -1 stands for "no question has come up yet"; boot_frame sets it to 0 at the first question,
  // and boot_step picks its final result by it.
  d.boot_outcome = -1;
  return d;
}

// Flags are read here and cleared at the end, so in step() what a state's handler sets governs the
// next frame's call. A handler that wants the list locked or the choice active must set its flag
// again every frame. flags_seen keeps this frame's copy for handlers that run after the clearing.
std::uint16_t CardDialog::cursor_step(const CardPad& in, DemoRequests& requests) {
  const PadFrame& p = in.pad;
  answer = 0;
  flags_seen = flags;
  // A direction bit that is also in the confirm or cancel mask moves on a press but does not
  // auto-repeat.
  const std::uint32_t guard = in.confirm | in.cancel;
  const bool choosing = (flags & kChoiceMode) != 0;
  // The lock stops only the list cursor; the yes/no choice still moves while the list is locked.
  if (!(flags & kLocked) || choosing) {
    // Up adds to the choice and takes from the list cursor.
    const int up = choosing ? 1 : -1;
    int value = choosing ? int(choice) : int(cursor);
    bool moved = false;
    // Auto-repeat: counting from 0, the first repeated move comes at count 30. The counter then
    // restarts at 2 with a threshold of 9, so further moves follow every 7 counts. A release
    // brings the long first delay back.
    const auto held_move = [&](std::uint32_t bit, int by) {
      if (p.released & bit) {
        repeat_threshold = 30;
      } else if ((p.repeat & bit) && !(guard & bit)) {
        ++repeat_counter;
        if (repeat_counter == repeat_threshold) {
          repeat_counter = 2, repeat_threshold = 9;
          value += by, moved = true;
        }
      }
    };
    if (p.pressed & kUp) value += up, moved = true;
    else held_move(kUp, up);
    // Down is looked at only when Up gave no move, so one frame moves by one entry at most.
    if (!moved) {
      if (p.pressed & kDown) value -= up, moved = true;
      else held_move(kDown, -up);
    }
    if (choosing) choice = std::uint16_t(value);
    else cursor = std::int16_t(value);
    if (moved && !(flags & kNoMoveSound)) ring(requests, card_sound::kMove);
  }
  if (!(flags & kNoAnswer)) {
    if (p.pressed & in.confirm) {
      answer = 1;
      if (!(flags & kNoAnswerSound)) ring(requests, card_sound::kConfirm);
    } else {
      if (p.released & in.confirm) repeat_threshold = 30;
      if (p.pressed & in.cancel) {
        answer = -1;
        // With confirm_only set, cancel still gives -1 but stays silent here; the handlers that
        // accept a cancel ring it themselves, so it sounds once.
        if (!(flags & kNoAnswerSound) && !confirm_only) ring(requests, card_sound::kCancel);
      } else if (p.released & in.cancel) {
        repeat_threshold = 30;
      }
    }
  }
  flags = 0;
  // Wraps at both ends: in a list of 0 to 11, 12 becomes 0 and -1 becomes 11.
  if (cursor > list_max) cursor = list_min;
  else if (cursor < list_min) cursor = list_max;
  // The choice is unsigned, so 0 minus 1 is stored as 65535; read as signed it is -1 and wraps to
  // 1. Likewise 2 wraps to 0.
  if (std::int16_t(choice) < 0) choice = 1;
  else if (choice == 2) choice = 0;
  return choice;
}

bool CardDialog::acknowledged(const CardPad& in) const {
  const std::uint32_t buttons = confirm_only ? in.confirm : (in.confirm | in.cancel);
  return (in.pad.pressed & buttons) != 0;
}

void CardDialog::start_card_work(SaveSys& sys) const {
  if (kind == 0) sys.start(std::uint32_t(card));
  else sys.start_previous(std::uint32_t(card));
}

// The shared way back to the card choice from the later states. The cursor range shrinks to the
// two ports and the cursor lands on the save system's current one.
void CardDialog::back_to_cards(SaveSys& sys) {
  state = kStateCards;
  choice = 0;
  cursor = std::int16_t(sys.port);
  list_max = 1, list_min = 0;
  set_flag_word(sys);
  sys.step = kOpening, sys.request = kOpeningRequest;
}

// Cancel is tested first and answers 0 whatever the choice shows; confirm passes the choice on.
// The sound test needs flags_seen because cursor_step has already cleared flags.
void CardDialog::question(const CardPad& in, SaveSys& sys, DemoRequests& requests) {
  flags |= kChoiceMode;
  if (in.pad.pressed & in.cancel) {
    if (confirm_only && !(flags_seen & kNoAnswerSound)) ring(requests, card_sound::kCancel);
    choice = 0;
    sys.answer(0);
  } else if (in.pad.pressed & in.confirm) {
    sys.answer(choice);
  }
}

// The cursor step must run before the handler, which relies on its answer, cursor and choice. The
// result is -1 when the card choice is cancelled, the loaded flag during slot work, and otherwise
// 0.
std::int32_t CardDialog::step(const CardDraw& draw, const CardPad& in, SaveSys& sys, DemoRequests& requests) {
  drawn.clear();
  cursor_step(in, requests);
  switch (state) {
    case kStateCards: card_choice(draw, sys); return answer == -1 ? -1 : 0;
    case kStateCardWork: card_work(draw, in, sys, requests); return 0;
    case kStateSlots: slot_list(draw, in, sys, requests); return 0;
    case kStateSlotWork: slot_work(draw, in, sys, requests); return loaded;
    default: return 0;
  }
}

void CardDialog::card_choice(const CardDraw& draw, SaveSys& sys) {
  std::uint32_t s = sys.step;
  if (restart) {
    set_flag_word(sys);
    sys.step = kOpening, sys.request = kOpeningRequest;
    restart = 0;
    // The local copy follows the restart, so this frame draws the opening code and not the stale
    // one.
    s = kOpening;
  }
  if (draw.texts) {
    const TitleTexts& t = *draw.texts;
    for (int r = 0; r < 2; ++r) {
      const bool lit = r == cursor;
      const float row = float(card_y + 3 * pitch * std::uint32_t(r));
      const Bytes& slot = r == 0 ? t.slot1 : t.slot2;
      const Bytes none;
      const Bytes& mark = lit ? t.highlight : none;
      put_text(draw.layers, draw.texts, float(card_x - 7), row - float(pitch),
                     kTextColour, join_bytes({mark, t.memorycard}));
      put_text(draw.layers, draw.texts, float(card_x), row, kTextColour,
                     join_bytes({mark, slot}));
    }
  }
  // Subtracting in signed 64 bits lets a card_x below 12 give a negative position. A negative
  // cursor is drawn at the first row.
  draw_cursor(draw, float(std::int64_t(card_x) - 12),
              float(card_y + 3 * pitch * std::uint32_t(std::max<std::int16_t>(cursor, 0)) + 3), false, s);
  if (answer == 1) {
    state = kStateCardWork;
    card = cursor;
    // The cursor is reused for the twelve slots, so the port has to be saved in card before this
    // reset.
    cursor = 0, list_max = 11, list_min = 0;
    start_card_work(sys);
  }
  draw_messages(draw, s, 0);
}

void CardDialog::card_work(const CardDraw& draw, const CardPad& in, SaveSys& sys, DemoRequests& requests) {
  const std::uint32_t s = sys.step;
  if (s == 2) {
    cursor = 0, choice = 0;
    start_card_work(sys);
  } else if (s == 1) {
    state = kStateSlots;
    choice = 0;
    sys.step = kCardWait, sys.request = kSlotListRequest;
  } else if (s == 0) {
    back_to_cards(sys);
  } else {
    if (s & kMessage) {
      flags |= kChoiceMode;
      // The latch rings the sound once however many frames the message stays; acknowledging it
      // arms the latch again.
      if ((s & 0xfff) == kLoadFinished && latch) ring(requests, card_sound::kLoaded), latch = 0;
      if (acknowledged(in)) sys.answer(0), latch = 1;
    }
    if (s & SaveSys::kQuestion) {
      question(in, sys, requests);
      draw_choice(draw, choice, 0);
    }
  }
  draw_messages(draw, s, 0);
}

void CardDialog::slot_list(const CardDraw& draw, const CardPad& in, SaveSys& sys, DemoRequests& requests) {
  const std::uint32_t s = sys.step;
  draw_slot_list(draw, s);
  if (s == 1 || s == 2) {
    state = kStateCardWork;
    choice = 0;
    start_card_work(sys);
  } else if (s == 0) {
    back_to_cards(sys);
    draw_messages(draw, 0, 0);
    return;
  }
  if (s & kMessage) {
    flags |= kChoiceMode;
    // Only confirm dismisses a message here, whatever confirm_only says. Codes 5 and 6 also lead
    // back to the card work.
    if (in.pad.pressed & in.confirm) {
      const std::uint32_t code = s & 0xfff;
      if (code == 5 || code == 6) state = kStateCardWork;
      sys.answer(0);
    }
  }
  if (s & SaveSys::kQuestion) {
    question(in, sys, requests);
    draw_choice(draw, choice, 0);
  }
  draw_messages(draw, s, 0);
  if (s != kCardWait && s != 1) return;
  shown_slot = cursor;
  // The clamp keeps the index inside the twelve entries, while shown_slot takes the raw cursor.
  chosen_slot = std::uint64_t(std::clamp<std::int16_t>(cursor, 0, 11));
  if (in.pad.pressed & in.cancel) {
    if (confirm_only && !(flags_seen & kNoAnswerSound)) ring(requests, card_sound::kCancel);
    back_to_cards(sys);
  } else if (in.pad.pressed & in.confirm) {
    flags |= kLocked;
    const std::size_t i = std::size_t(chosen_slot);
    if (kind == 0) {
      // Confirm on an unused slot starts nothing, and the list stays open.
      if (sys.entry(i).used != 0) {
        shown_slot = cursor, state = kStateSlotWork, choice = 0;
        sys.step = 4, sys.request = 6, sys.slot = cursor;
        if (sys.mode == SaveSys::kModePrevious) sys.mode = SaveSys::kModeLoad;
      }
    } else if (std::int8_t(sys.volume) <= std::int8_t(sys.previous_entry(i).volume_counter)) {
      shown_slot = cursor, state = kStateSlotWork, choice = 0;
      sys.request = 7, sys.mode = SaveSys::kModePrevious, sys.step = 4, sys.slot = cursor;
    }
  }
  if (s != 1 && state != kStateCards) draw_slot_info(draw.layers, draw.texts, sys, chosen_slot, shown_slot);
}

void CardDialog::slot_work(const CardDraw& draw, const CardPad& in, SaveSys& sys, DemoRequests& requests) {
  const std::uint32_t s = sys.step;
  draw_slot_list(draw, s);
  flags |= kLocked;
  if (s == 1) {
    state = kStateSlots;
    // A nonzero choice left from the last question sends the list back to its first slot;
    // otherwise the cursor stays on the slot just worked on.
    if (choice != 0) cursor = 0, choice = 0;
    draw_messages(draw, 1, 0);
    return;
  }
  if (s == 0) {
    back_to_cards(sys);
    draw_messages(draw, 0, 0);
    return;
  }
  if (s & kMessage) {
    const bool finished = (s & 0xfff) == kLoadFinished;
    if (finished && latch) ring(requests, card_sound::kLoaded), latch = 0;
    if (acknowledged(in)) {
      // Set only when the finished message is acknowledged; step() returns it in this same frame,
      // so the caller learns of the load after the player has seen the message.
      if (finished) loaded = 1;
      latch = 1;
      sys.answer(0);
    }
    flags |= kChoiceMode | kLocked;
  }
  if (s & SaveSys::kQuestion) {
    question(in, sys, requests);
    draw_choice(draw, choice, 0);
    draw_slot_info(draw.layers, draw.texts, sys, chosen_slot, shown_slot);
  } else {
    draw_messages(draw, s, 0);
    if (s == 4) draw_slot_info(draw.layers, draw.texts, sys, chosen_slot, shown_slot);
  }
}

// Returns -1 until a question appears and 0 from then on. Once the check is over it gives 1 if
// nothing was asked, or 2 if something was.
std::int32_t CardDialog::boot_step(TitleFrame& frame) {
  drawn.clear();
  confirm_only = frame.save_sys.volume == 3;
  switch (boot_state) {
    case 0:
      frame.save_sys.step = 4, frame.save_sys.request = kCardWait;
      boot_state = 1;
      break;
    case 1:
      flags |= kNoAnswer | kChoiceMode | kNoMoveSound;
      boot_frame(frame);
      ++boot_state;
      break;
    case 2:
      flags |= kNoAnswer | kChoiceMode | kNoMoveSound;
      boot_frame(frame);
      // Unlike in step(), the cursor step comes last, so the flags boot_frame leaves apply in this
      // same frame.
      cursor_step({frame.pad, frame.confirm, frame.cancel}, frame.requests);
      break;
    default: return boot_outcome == -1 ? 1 : 2;
  }
  return boot_outcome;
}

void CardDialog::boot_frame(TitleFrame& frame) {
  SaveSys& sys = frame.save_sys;
  const std::uint32_t s = sys.step;
  const CardDraw draw{frame.layers, frame.texts, frame.frame};
  // Step code 1 ends the check. From state 1, this and the caller's own increment go straight to
  // 3, skipping state 2.
  if (s == 1) ++boot_state;
  if (s & SaveSys::kQuestion) {
    boot_outcome = 0;
    // Answers and the move sound are muted every frame and allowed again only while a question is
    // up.
    flags &= ~(kNoAnswer | kNoMoveSound);
    if (frame.pad.pressed & frame.cancel) {
      if (!(flags & kNoAnswerSound) && confirm_only) ring(frame.requests, card_sound::kCancel);
      choice = 0;
      sys.answer(0);
    } else if (frame.pad.pressed & frame.confirm) {
      sys.answer(choice);
    }
    draw_choice(draw, choice, 1);
  }
  draw_messages(draw, s, 1);
}

}  // namespace tovel::demo
