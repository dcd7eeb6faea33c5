// Pages 8 and 9, the save question and the save screen. The card's step machine they
// drive is not in this program yet, so both pages say so and go back where they came
// from: the player loses nothing and no page is left without a way out.
#include "tovel/data/log.h"
#include "tovel/data/sjis.h"
#include "tovel/desktop/dtmenu.h"

namespace tovel::desktop {
namespace {
constexpr log::Target kSaveLog{"tovel_desktop::dtmenu::save"};
}  // namespace

void DtMenuScreen::save_pages(DtMenuInput& input) {
  const std::uint16_t answer =
      input.context.save->u16_at(SaveData::kConfirmMask) | input.context.save->u16_at(SaveData::kCancelMask);
  if (phase == 0) {
    kSaveLog.warn("the save screen is not built yet");
    const std::vector<std::uint8_t> line = sjis::encode("The save screen is not built yet.");
    say_lines(std::span(&line, 1), input.names, true);
    panel = 0, phase = 1;
    return;
  }
  if (phase == 1 && counter == 0 && (input.pressed & answer)) {
    cancel_sound(input);
    message.close();
    save_flag = 0;
    back_to_parent();
  }
}

}  // namespace tovel::desktop
