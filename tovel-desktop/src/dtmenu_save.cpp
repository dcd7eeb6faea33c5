// Pages 8 and 9: the volume's save question, and the save screen behind it, which drives
// the owner's card step machine through the port list, the slot list, the machine's
// questions and notices, and shows the machine's messages in the menu's box.
#include <algorithm>

#include "tovel/data/sjis.h"
#include "tovel/desktop/dtmenu.h"

namespace tovel::desktop {
namespace {

// Runs the save question and the save screen as small state machines, advanced once per update by
// phase. On the save screen save_phase opens and closes the lists and hands the player's choices
// to the card machine, then save_message reacts to the step the machine is in. The two share
// window, counter and the page's cursor: window is set to 3 to close and the next list waits for
// it to reach 0, while counter holds input back. The slots are copied from the machine at the end
// of an update for the drawing code.
constexpr std::uint32_t kSoundSaved = 74;
// Frames the page ignores input for after an answer or a list change.
constexpr std::uint16_t kPause = 10;

bool one_of(std::uint32_t m, std::initializer_list<std::uint32_t> list) {
  return std::find(list.begin(), list.end(), m) != list.end();
}

}  // namespace

// A missing entry becomes an empty optional and is not skipped, because save_message uses the step
// number as the index. Surplus lines are dropped and absent ones stay empty.
SaveMessages save_messages_from(const std::vector<std::optional<std::vector<std::string_view>>>& table) {
  SaveMessages out;
  out.reserve(table.size());
  for (const auto& entry : table) {
    if (!entry) {
      out.emplace_back();
      continue;
    }
    auto& lines = out.emplace_back().emplace();
    for (std::size_t i = 0; i < lines.size() && i < entry->size(); ++i) lines[i] = sjis::encode((*entry)[i]);
  }
  return out;
}

void DtMenuScreen::save_pages(DtMenuInput& input) {
  if (current == 8) save_question(input);
  else save_page_update(input);
}

// Starts closing the page. after reaches pending only when freeze_set holds, which is why
// save_question checks pending after calling this.
void DtMenuScreen::close_save_page(std::uint8_t after) {
  target = -1, window = 3;
  if (freeze_set) freeze = 0, pending = after;
}

// The top window with these lines, its text replaced when it is already up.
void DtMenuScreen::show_top(const std::array<OptText, 4>& lines, const PlayerNames& names) {
  // States 1 and 2 of a top-mode window count as being up. Callers show their text on each update,
  // so replacing it here avoids opening the window anew every time.
  const bool open = message.mode == MessageBox::kModeTop && (message.window_state == 1 || message.window_state == 2);
  if (open) message.set_text(lines, names);
  else message.say(lines, names);
  message.position = MessageBox::kTop;
}

void DtMenuScreen::show_save_question(const PlayerNames& names) {
  std::array<OptText, 4> lines{};
  for (std::size_t i = 0; i < 3; ++i)
    if (!save_question_lines[i].empty()) lines[i] = TextBytes(save_question_lines[i]);
  show_top(lines, names);
}

void DtMenuScreen::save_question(DtMenuInput& input) {
  DtMenuPage& p = page();
  const std::uint16_t confirm = input.context.save->u16_at(SaveData::kConfirmMask);
  const std::uint16_t cancel = input.context.save->u16_at(SaveData::kCancelMask);
  if (phase == 0) {
    // The first update just sets up the answers and the cursor; input is read from the next one
    // on.
    page_text = answers;
    p.cursor = 0, phase = 1;
  } else if (phase == 1) {
    cursor_step(input);
    if (input.pressed & cancel) {
      cancel_sound(input);
      close_save_page(2);
      if (pending == 2) return;
    } else if (input.pressed & confirm) {
      confirm_sound(input);
      // Row 1 leaves the page just as cancel does. Row 0 goes on to page 9, with phase back at 0
      // so that save_phase begins with its setup.
      if (p.cursor != 0) {
        close_save_page(2);
        if (pending == 2) return;
      } else {
        target = 9;
        pages[9].parent = 8;
        phase = 0, counter = 0, window = 3;
        // Returning here skips the show_save_question call at the end, which would open the closed
        // box again.
        message.close();
        return;
      }
    }
  }
  show_save_question(input.names);
}

void DtMenuScreen::save_page_update(DtMenuInput& input) {
  if (input.save_sys == nullptr) {
    save_flag = 0;
    close_save_page(1);
    return;
  }
  SaveSys& sys = *input.save_sys;
  // The counter counts updates: one set to 10 keeps the next ten updates from acting.
  save_idle_ = counter == 0;
  if (counter > 0) --counter;
  save_phase(input, sys);
  // From phase 100 on the page is closing, so the machine's messages and questions are no longer
  // handled.
  if (phase < 100) save_message(input, sys);
  for (std::size_t i = 0; i < kSlots; ++i) slots[i] = sys.entry(i);
}

// Phases 1 and 2 open and run the port list, 4 and 5 the slot list, and 3, 6 and 7 wait for the
// machine. After a slot is handled 7 returns to 4, so the player is back at the slot list;
// cancelling there leads to the ports, and cancelling the ports to 100 and 101.
void DtMenuScreen::save_phase(DtMenuInput& input, SaveSys& sys) {
  DtMenuPage& p = page();
  const std::uint16_t confirm = input.context.save->u16_at(SaveData::kConfirmMask);
  const std::uint16_t cancel = input.context.save->u16_at(SaveData::kCancelMask);
  // The cursor step on a list whose cursor the page keeps in `through`.
  const auto step_on = [&](std::int16_t& through) {
    p.cursor = through;
    cursor_step(input);
    through = p.cursor;
  };
  bool entered = false;
  switch (phase) {
    case 0:
      sys.active = 1, sys.step = 4, sys.request = 0, sys.mode = 12;
      save_flag = 1, window = 0, p.disp = 4;
      p.cursor = p.port_cursor = std::int16_t(sys.port);
      p.slot_cursor = std::int16_t(sys.clamped_slot());
      p.last_step = 4;
      phase = 1;
      // The port list opens in this same update, whatever the counter holds.
      entered = true;
      [[fallthrough]];
    case 1:
      // After phase 0 the quiet check is bypassed; coming back from the slot list, the old window
      // must have closed first.
      if ((entered || save_quiet()) && window == 0) {
        panel = 1, window = 1;
        p.disp = 4, p.width = 11, p.count = 2;
        if (volume > 1) sys.flag_a = 0, sys.flag_b = 1;
        sys.step = 13, sys.request = 2;
        message.close();
        phase = 2;
      }
      break;
    case 2:
      step_on(p.port_cursor);
      if (input.pressed & cancel) {
        cancel_sound(input);
        message.close();
        if (counter > 0) --counter;
        phase = 100;
      } else if (input.pressed & confirm) {
        confirm_sound(input);
        sys.start(std::uint32_t(p.port_cursor));
        window = 3, p.cursor = 0, counter = kPause;
        phase = 3;
      }
      break;
    case 3:
    // Both waits end when the machine reaches step 1: 3 moves on to 4, and 6 to 7.
    case 6:
      if (sys.step == 1) ++phase;
      break;
    case 4:
      if (save_quiet() && window == 0) {
        panel = 0;
        p.disp = 4, p.width = 24, p.count = 12, p.cursor = p.slot_cursor;
        message.close();
        sys.step = 25, sys.request = 10;
        phase = 5;
      }
      break;
    case 5:
      // The list takes input only while the machine rests at step 25, so a notice or question
      // keeps the cursor still.
      if (sys.step != 25) break;
      panel = 2, window = 1;
      step_on(p.slot_cursor);
      if (input.pressed & cancel) {
        cancel_sound(input);
        message.close();
        window = 3, counter = kPause, phase = 1;
      } else if (input.pressed & confirm) {
        confirm_sound(input);
        message.close();
        sys.step = 4, sys.request = 11, sys.slot = p.slot_cursor;
        window = 3, p.cursor = 0, counter = kPause, phase = 6;
      }
      break;
    case 7:
      if (save_quiet() && sys.step == 1) phase = 4;
      break;
    case 100:
      sys.active = 0;
      if (volume > 1) sys.flag_a = 0, sys.flag_b = 1;
      save_flag = 0, window = 3, phase = 101;
      break;
    case 101:
      // The panel stays set until the window has closed, so it is not dropped halfway through.
      if (window == 0) panel = 0, close_save_page(1);
      break;
    default: break;
  }
}

// The machine's step as the player sees it: its chimes, its notices and questions, and
// its message lines in the box.
void DtMenuScreen::save_message(DtMenuInput& input, SaveSys& sys) {
  DtMenuPage& p = page();
  const std::uint16_t confirm = input.context.save->u16_at(SaveData::kConfirmMask);
  const std::uint16_t cancel = input.context.save->u16_at(SaveData::kCancelMask);
  const auto set_choice_mode = [&](std::uint16_t mode) {
    // Replaces just the low byte of the flags and keeps the other bits.
    message.flags = (message.flags & ~0xFFu) | mode;
    message_mode = mode;
  };
  // The low twelve bits are the step number; the kind flags are tested on the whole step.
  const std::uint32_t m = sys.step & 0xFFF;
  // Step 0 sends the page back to the port list. Phase 1 is excluded because setting counter to 10
  // on each update would keep that phase from opening the list.
  if (m == 0 && phase != 1) {
    (void)sys.answer(0);
    window = 3, counter = kPause, phase = 1;
  } else if (m == 2) {
    // The card was checked or the folder made: read the directory again.
    sys.start(std::uint32_t(p.port_cursor));
  }
  // Comparing with last_step plays the sound once on entering such a step, not on each update
  // spent in it.
  if (one_of(m, {28, 34, 38}) && std::int16_t(sys.step) != p.last_step) {
    sound(input, kSoundSaved);
    const bool no_pause = volume != 0 && sys.flag_a == 0 && input.notice_pause_off != 0;
    counter = no_pause ? 0 : kPause;
  }
  if (sys.step & (SaveSys::kNotice | SaveSys::kFailure)) {
    // An open list is closed first; confirm is accepted on a later update, and cancel does nothing
    // here.
    if (window == 1 || window == 2) {
      window = 3, counter = kPause;
    } else if (save_quiet() && (input.pressed & confirm)) {
      confirm_sound(input);
      (void)sys.answer(0);
      counter = kPause;
      set_choice_mode(0);
    }
  } else if (sys.step & SaveSys::kQuestion) {
    if (window == 0 && save_quiet()) {
      panel = 0, window = 1;
      // The cursor starts on row 1, and the answer sent is 1 - cursor. Confirming without moving
      // therefore sends 0, the same as cancel, while row 0 sends 1.
      p.disp = 11, p.width = 6, p.count = 2, p.cursor = 1;
      page_text = answers;
    }
    if (save_quiet()) {
      cursor_step(input);
      const bool cancelled = (input.pressed & cancel) != 0, confirmed = (input.pressed & confirm) != 0;
      if (cancelled) {
        cancel_sound(input);
        (void)sys.answer(0);
      } else if (confirmed) {
        confirm_sound(input);
        (void)sys.answer(std::uint32_t(1 - p.cursor));
      }
      if (cancelled || confirmed) window = 3, counter = kPause;
    }
  }
  p.last_step = std::int16_t(sys.step);

  // The step is read again because an answer above may have changed it since m was taken.
  const std::uint32_t shown = sys.step & 0xFFF;
  if (!save_quiet() || shown >= save_messages.size() || !save_messages[shown]) return;
  const auto& texts = *save_messages[shown];
  std::array<OptText, 4> lines{};
  for (std::size_t i = 0; i < lines.size(); ++i) lines[i] = TextBytes(texts[i]);
  constexpr std::uint32_t kBoxed = SaveSys::kNotice | SaveSys::kFailure | SaveSys::kQuestion | SaveSys::kWorking;
  if (sys.step & kBoxed) {
    show_top(lines, input.names);
    // Mode 3 needs the working flag alone; combined with a notice, failure or question it gets
    // mode 1.
    const bool working = (sys.step & kBoxed) == SaveSys::kWorking;
    set_choice_mode(working ? 3 : 1);
  } else if (window != 0) {
    // Told once: telling again every frame would start its reveal over each time.
    const bool told = message.mode == MessageBox::kModeBottom &&
                      (message.window_state == 1 || message.window_state == 2) &&
                      std::equal(texts.begin(), texts.end(), message.lines.begin(),
                                 [](const auto& want, const OwnedText& has) { return has && *has == want; });
    if (!told) message.tell_wait(0, lines[0], {lines[1], lines[2], lines[3]}, input.names);
  }
}

}  // namespace tovel::desktop
