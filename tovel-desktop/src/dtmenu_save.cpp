// Pages 8 and 9: the volume's save question, and the save screen behind it, which runs
// the owner's card step machine. No owner hands that machine in yet, so page 9 closes as
// it does without one, saying once why.
#include "tovel/data/log.h"
#include "tovel/desktop/dtmenu.h"

namespace tovel::desktop {
namespace {
constexpr log::Target kSaveLog{"tovel_desktop::dtmenu::save"};
}  // namespace

void DtMenuScreen::save_pages(DtMenuInput& input) {
  if (current == 8) save_question(input);
  else save_page_update(input);
}

void DtMenuScreen::close_save_page(std::uint8_t after) {
  target = -1, window = 3;
  if (freeze_set) freeze = 0, pending = after;
}

void DtMenuScreen::show_save_question(const PlayerNames& names) {
  std::array<OptText, 4> lines{};
  for (std::size_t i = 0; i < 3; ++i)
    if (!save_question_lines[i].empty()) lines[i] = TextBytes(save_question_lines[i]);
  const bool open = message.mode == MessageBox::kModeTop && (message.window_state == 1 || message.window_state == 2);
  if (open) message.set_text(lines, names);
  else message.say(lines, names);
  message.position = MessageBox::kTop;
}

void DtMenuScreen::save_question(DtMenuInput& input) {
  DtMenuPage& p = page();
  const std::uint16_t confirm = input.context.save->u16_at(SaveData::kConfirmMask);
  const std::uint16_t cancel = input.context.save->u16_at(SaveData::kCancelMask);
  if (phase == 0) {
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
      if (p.cursor != 0) {
        close_save_page(2);
        if (pending == 2) return;
      } else {
        target = 9;
        pages[9].parent = 8;
        phase = 0, counter = 0, window = 3;
        message.close();
        return;
      }
    }
  }
  show_save_question(input.names);
}

void DtMenuScreen::save_page_update(DtMenuInput&) {
  if (!logged_save_screen_) {
    logged_save_screen_ = true;
    kSaveLog.warn("the save screen is not built yet: its page closes");
  }
  save_flag = 0;
  close_save_page(1);
}

}  // namespace tovel::desktop
