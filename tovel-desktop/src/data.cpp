/*
 * Runs the save screen as a state machine: choose a port, wait for the card to be read, choose a
 * slot, save, then read the card again. `sys` holds the card work, which `service` moves on;
 * `step` looks at `sys.step` to see how far that work is, and starts more or answers its questions
 * and notices. `make` builds the screen, `open` prepares the sprites and players, and the closing
 * state drops them again.
 */
#include "tovel/desktop/data.h"

#include <algorithm>

#include "tovel/data/sjis.h"
#include "tovel/data/store.h"
#include "tovel/desktop/content.h"

namespace tovel::desktop {

namespace {


constexpr std::int16_t kDataLayer = 127, kNoticeLayer = 129;
// The sheet's cells 11 and 10 (the cursors) and the notice's marker are drawn with the
// cells the other applications' cursors and markers use (data_draw.cpp).
constexpr std::uint32_t kNoticeBits = SaveSys::kNotice | SaveSys::kFailure;

// Drops the flag bits above the low twelve: 0x2005 gives message 5.
std::uint32_t message_of(std::uint32_t step) { return step & 0xFFFu; }

}  // namespace

DataScreen DataScreen::make(const Title& title, const DesktopAssets& files) {
  DataScreen s;
  s.texts = {sjis::encode(title.yes),    sjis::encode(title.no),    sjis::encode(title.lv),
             sjis::encode(title.alltime), sjis::encode(title.nodeta), sjis::encode(title.data),
             sjis::encode(title.clear),  sjis::encode(title.parody), sjis::encode(title.vol)};
  for (const auto& message : title.save_sys_msg) {
    // A missing message still takes a place, so those after it keep their numbers.
    if (!message) {
      s.messages.emplace_back();
      continue;
    }
    std::vector<std::vector<std::uint8_t>> lines;
    for (std::string_view text : *message) {
      // The first empty line ends the message, even if text follows it.
      if (text.empty()) break;
      lines.push_back(sjis::encode(text));
    }
    s.messages.emplace_back(std::move(lines));
  }
  s.sheet = CursorSheet::of(*files.desk);
  s.desk = files.desk;
  s.sys.step = 4;
  s.sys.request = 1;
  s.sys.volume = files.volume;
  // `service` dereferences `card` without a test, so it needs an object from the start.
  s.card = std::make_unique<NoCard>();
  s.question_viewport = Viewport::make(0, 0, 512, 448, 1, 1);
  s.slot_viewport = Viewport::make(0, 0, 512, 448, 1, kWindowScaleY);
  return s;
}

DataScreen DataScreen::load(const DesktopAssets& files) {
  return make(store::title(Volume::from_index(files.volume)), files);
}

// Does nothing until `open` sets `active`. `process` runs only when `poll` returns true.
void DataScreen::service(SaveData& save) {
  if (sys.active && sys.poll(*card)) sys.process(*card, save);
}

// Has to run before each showing, since closing resets the sprites and players made here.
void DataScreen::open(DesktopContext& context) {
  sys.active = 1;
  sys.step = 4;
  sys.mode = 3;
  cursor_sheet = sheet.sprite(kDataLayer);
  question_sheet = sheet.sprite(kDataLayer);
  notice_sheet = sheet.sprite(kNoticeLayer);
  context.viewports[0] = Viewport::make(0, 0, 512, 448, 1, 1);
  question_viewport = Viewport::make(0, 0, 512, 448, 1, 1);
  slot_viewport = Viewport::make(0, 0, 512, 448, 1, kWindowScaleY);
  const char* pages[] = {"ANM_xddsel60", "ANM_xddsel61", "ANM_xddsel62"};
  for (std::size_t i = 0; i < players.size(); ++i) {
    players[i].bind(desk, pages[i]);
    players[i].step();
  }
}

void DataScreen::start_work() { sys.start(static_cast<std::uint32_t>(port_cursor)); }

// The common way back to the port choice, used at the start, on cancel and whenever the card work
// ends at step 0.
void DataScreen::back_to_ports() {
  state = kPorts;
  answer = 0;
  if (sys.volume > 1) sys.flag_a = 0, sys.flag_b = 1;
  sys.step = kMessagePort;
  sys.request = 2;
}

// Returns -1 on the call that closes the screen and 0 otherwise. Closing takes two calls:
// `step_ports` sets the state, and the next call clears up.
std::int32_t DataScreen::step(DesktopContext& context, const PadState& pad) {
  switch (state) {
    case kStart: back_to_ports(); break;
    case kPorts: step_ports(context, pad); break;
    case kReading: step_reading(context, pad); break;
    case kSlots0:
    case kSlots1: step_slots(context, pad); break;
    case kSaving: step_saving(context, pad); break;
    case kClosing:
      // Puts the state back to kStart, so the next showing begins with the ports. The cursor stays
      // on the port last used.
      shown_slot = -1;
      slot_cursor = 1;
      state = kStart;
      repeat.counter = 0;
      port_cursor = static_cast<std::int32_t>(sys.port);
      cursor_sheet.reset(), question_sheet.reset(), notice_sheet.reset();
      for (AnimPlayer& p : players) p = AnimPlayer();
      return -1;
    case kAfterSave:
      // Draws the kept copy of the entry, because the directory is being read again;
      // `step_reading` then leads back to the slot list.
      draw_slot(context, saved_slot, chosen_slot);
      draw_message(context, static_cast<std::uint32_t>(message_number));
      step_reading(context, pad);
      break;
    default: break;
  }
  return 0;
}

void DataScreen::step_ports(DesktopContext& context, const PadState& pad) {
  // Port 0 puts the cursor at y 139 and port 1 at 175.
  draw_cursor(context, 112, float(139 + 36 * port_cursor), false);
  if (repeat.acts(kPadUp, pad) || repeat.acts(kPadDown, pad)) {
    // There are two ports, so up and down both switch to the other one.
    port_cursor ^= 1;
    context.codes.push_back({.code = kCodeSound, .a = kSoundStep});
  }
  if (pad.pressed & confirm_mask(context.ctx)) {
    state = kReading;
    // The cursor counts slots from 1, `sys` from 0.
    slot_cursor = static_cast<std::int32_t>(sys.clamped_slot()) + 1;
    answer = 0;
    context.codes.push_back({.code = kCodeSound, .a = kSoundConfirm});
    start_work();
  } else if (pad.pressed & cancel_mask(context.ctx)) {
    state = kClosing;
  }
  draw_message(context, message_of(sys.step));
}

// Cancel is tested first, so it wins when both buttons are pressed in one frame, and it answers 0
// whatever was selected.
void DataScreen::question(DesktopContext& context, const PadState& pad) {
  draw_question(context, pad);
  if (pad.pressed & cancel_mask(context.ctx)) {
    answer = 0;
    context.codes.push_back({.code = kCodeSound, .a = kSoundBack});
    sys.answer(0);
  } else if (pad.pressed & confirm_mask(context.ctx)) {
    fade_alpha = 0;
    context.codes.push_back({.code = kCodeSound, .a = kSoundConfirm});
    sys.answer(static_cast<std::uint32_t>(answer));
  }
}

void DataScreen::step_reading(DesktopContext& context, const PadState& pad) {
  // The step is copied because the branches below change `sys.step`. The message at the end reads
  // it anew and so already shows the new one.
  const std::uint32_t step = sys.step;
  if (step == 2) {
    state = kReading;
    slot_cursor = 1;
    answer = 0;
    start_work();
  } else if (step == 1) {
    // The read is done: the state follows the port, and the slot list's message is set.
    state = sys.port == 0 ? kSlots0 : kSlots1;
    answer = 0;
    sys.step = kMessageSlots;
    sys.request = 10;
  } else if (step == 0) {
    back_to_ports();
  } else if (step & kNoticeBits) {
    const std::uint32_t message = message_of(step);
    // The chime sounds once per notice, though the notice stays for many frames; dismissing it
    // arms the chime again.
    if (chime_armed && (message == kMessageChecked || message == kMessageFolderMade)) {
      context.codes.push_back({.code = kCodeSound, .a = kSoundChime});
      chime_armed = 0;
    }
    // The last volume's notices while reading wait for the confirm buttons alone.
    const std::uint32_t dismiss =
        sys.volume == 3 ? confirm_mask(context.ctx) : confirm_mask(context.ctx) | cancel_mask(context.ctx);
    if (pad.pressed & dismiss) {
      context.codes.push_back({.code = kCodeSound, .a = kSoundConfirm});
      sys.answer(0);
      fade_alpha = 0;
      chime_armed = 1;
    }
  } else if (step & SaveSys::kQuestion) {
    question(context, pad);
  }
  draw_message(context, message_of(sys.step));
}

// Only a fresh press is reported. Holding the button merely advances the counter shared with the
// directions: after a release it runs to 30, then to 9 each time.
bool DataScreen::slot_cancel(const PadState& pad, std::uint32_t cancel) {
  // The cancel button counts with the directions' repeat before they do.
  if (pad.pressed & cancel) {
    repeat.counter = 0;
  } else if (pad.released & cancel) {
    repeat.delay = 30;
  } else if (pad.repeat & cancel) {
    if (++repeat.counter == repeat.delay) repeat.delay = 9, repeat.counter = 0;
  }
  return (pad.pressed & cancel) != 0;
}

void DataScreen::step_slots(DesktopContext& context, const PadState& pad) {
  const std::uint32_t step = sys.step;
  if (step == 1 || step == 2) {
    state = kReading;
    slot_cursor = 1;
    answer = 0;
    start_work();
    return;
  }
  if (step == 0) {
    back_to_ports();
    return;
  }
  if (step & kNoticeBits) {
    if (pad.pressed & confirm_mask(context.ctx)) {
      context.codes.push_back({.code = kCodeSound, .a = kSoundConfirm});
      sys.answer(0);
      fade_alpha = 0;
    }
  } else if (step & SaveSys::kQuestion) {
    question(context, pad);
  }
  draw_message(context, message_of(sys.step));
  // Notices, questions and other steps stop here, so the cursor moves only while the list is up.
  if (step != kMessageSlots && step != 4) return;
  // Browsing: a move's frame shows no slot box.
  const bool cancel = slot_cancel(pad, cancel_mask(context.ctx));
  if (repeat.acts(kPadUp, pad)) {
    // The cursor wraps: up from 1 goes to 12, down from 12 to 1.
    if (--slot_cursor < 1) slot_cursor = 12;
    context.codes.push_back({.code = kCodeSound, .a = kSoundStep});
    list_drawn = 0;
  } else if (repeat.acts(kPadDown, pad)) {
    if (++slot_cursor > 12) slot_cursor = 1;
    context.codes.push_back({.code = kCodeSound, .a = kSoundStep});
    list_drawn = 0;
  }
  shown_slot = slot_cursor - 1;
  // Keeps the index for `sys.entry` within 0 to 11.
  window_top = std::min<std::int64_t>(std::max(shown_slot, 0), 11);
  if (!list_drawn) {
    list_drawn = 1;
  } else {
    draw_slot(context, sys.entry(static_cast<std::size_t>(window_top)), window_top);
  }
  // Acted on only now, after the move and the drawing, although the press was read above.
  if (cancel) {
    slot_cursor = 1;
    context.codes.push_back({.code = kCodeSound, .a = kSoundBack});
    back_to_ports();
  } else if (pad.pressed & confirm_mask(context.ctx)) {
    page_shown = 1, page_player = std::int64_t(sys.port) + 1;
    // `chosen_slot` outlives the browsing: the box shown after the save is drawn with it.
    shown_slot = chosen_slot = slot_cursor - 1;
    state = kSaving;
    answer = 0;
    fade_alpha = 0;
    context.codes.push_back({.code = kCodeSound, .a = kSoundConfirm});
    // The slot is checked before it is saved into.
    sys.step = 4;
    sys.request = 11;
    sys.slot = shown_slot;
  }
}

// Follows the save through its questions and notices. `saved_slot` is copied along the way, so the
// box can still be drawn when the directory is read again.
void DataScreen::step_saving(DesktopContext& context, const PadState& pad) {
  const std::uint32_t step = sys.step;
  const auto top = static_cast<std::size_t>(window_top);
  if (step == 1) {
    // Saved: the directory is read again and the slot list comes back.
    state = kAfterSave;
    // Used up at the end of this same call, which draws the box from `saved_slot`; from the next
    // call on kAfterSave does so, and the box does not vanish in between.
    redraw = 1;
    repeat.counter = 0;
    answer = 0;
    start_work();
  } else if (step == 0) {
    back_to_ports();
  } else if (step & kNoticeBits) {
    if (chime_armed && message_of(step) == kMessageSaved) {
      context.codes.push_back({.code = kCodeSound, .a = kSoundChime});
      chime_armed = 0;
    }
    if (pad.pressed & (confirm_mask(context.ctx) | cancel_mask(context.ctx))) {
      fade_alpha = 0;
      chime_armed = 1;
      context.codes.push_back({.code = kCodeSound, .a = kSoundConfirm});
      sys.answer(0);
      // Copied after the answer, so the entry of the finished save is the one kept.
      saved_slot = sys.entry(top);
    }
  } else if (step & SaveSys::kQuestion) {
    question(context, pad);
    saved_slot = sys.entry(top);
    draw_slot(context, sys.entry(top), window_top);
  }
  message_shown = 1;
  message_number = message_of(sys.step);
  draw_message(context, static_cast<std::uint32_t>(message_number));
  if (redraw) {
    draw_slot(context, saved_slot, chosen_slot);
    redraw = 0;
  }
  // Asks for the current step, not the copy from the top, as the answers above may have changed
  // it.
  if (sys.step == 4) draw_slot(context, sys.entry(top), window_top);
}

}  // namespace tovel::desktop
