// The desktop's side of the card screens: the sub-machines that open the load and import
// dialogs, wait for their animations, fade out after a load and hand the title its
// result, and the boot check with the backdrop it shows once a question was asked.
#include <bit>

#include "title_sets.h"

#include "tovel/demo/screen_fade.h"
#include "tovel/demo/seam.h"
#include "tovel/demo/title_desktop.h"
#include "tovel/demo/title_frame.h"
#include "tovel/desktop/ps2f32.h"

namespace tovel::demo {
namespace {

using desktop::AnimPlayer;
using ps2f::Mat4;

// Frames between a finished load and the desktop leaving: the fade's length.
constexpr std::int32_t kLoadedWait = 20;
// Animation steps run in boot_setup before the backdrop is first drawn.
constexpr int kBootSteps = 30;

}  // namespace

// Shared by load and import, which pass in their own dialog, sub-state and signal. Sub-state 0
// runs the dialog, 1 closes it after a refusal, 2 waits out the fade after success, and 3 waits
// for the signal before handing the title its result and returning to 0.
void TitleDesktop::dialog_step(TitleFrame& frame, CardDialog& dialog, std::uint32_t& sub, std::int32_t& signal,
                               DesktopScreen screen, std::int32_t code) {
  switch (sub) {
    case 0: {
      if (signal == 0) break;
      const CardDraw draw{frame.layers, frame.texts, frame.frame};
      const std::int32_t r = dialog.step(draw, {frame.pad, frame.confirm, frame.cancel}, frame.save_sys, frame.requests);
      if (r == 1) {
        sub = 2;
        dialog_counter = 0;
        black_pulse(frame.fade);
      } else if (r == -1) {
        sub = 1;
      }
      break;
    }
    case 1:
      fade_counter = 0;
      apply_set(screen, false);
      sub = 3;
      // Cleared so that sub-state 3 waits for a new signal instead of passing on the one that
      // opened the dialog.
      signal = 0;
      loaded = 0;
      break;
    case 2:
      // The counter is compared before it is raised, so from 0 the match comes on the 21st call.
      if (dialog_counter++ == kLoadedWait) sub = 3, loaded = 1;
      break;
    case 3:
      if (signal != 1) break;
      sub = 0;
      fade_a = fade_b = 1.0f;
      frame_flags = kSkipFade;
      result = code;
      // Must read loaded before the next line clears it: it decides which action follows.
      state = *action(loaded ? 6 : 5);
      loaded = 0;
      break;
    default: break;
  }
}

void TitleDesktop::load_step(TitleFrame& frame) {
  dialog_step(frame, load, load_state, load_signal, DesktopScreen::Load, kLoaded);
}

void TitleDesktop::import_step(TitleFrame& frame) {
  dialog_step(frame, import, import_state, import_signal, DesktopScreen::Import, kImported);
}

void TitleDesktop::boot_setup() {
  back_names = sets::backdrop_names(volume);
  for (std::size_t i = 0; i < kBackdrops; ++i) back[i].bind(file, back_names[i]);
  boot_state = 0;
  // 1 keeps the backdrop hidden until the boot dialog answers 0 or 2.
  boot_result = 1;
  AnimPlayer player = AnimPlayer::new_with("boot");
  player.bind(file, "ANM_xdt_ou00");
  player.base = Mat4::from_srt_xyz({0, 0, 0, 0}, {0, 0, 0, 0}, {ps2f::kOne, desktop::Ps2F32::bits(0.5f), ps2f::kOne, ps2f::kOne});
  for (int i = 0; i < kBootSteps; ++i) {
    if (back[3].file) back[3].step();
    if (player.file) player.step();
  }
  extra = std::move(player);
}

// Returns true once the boot check is over. The call that reaches state 3 still returns false; the
// next one frees the extra player and reports the end.
bool TitleDesktop::boot_step(TitleFrame& frame) {
  switch (boot_state) {
    case 0:
      boot_setup();
      boot_state = 1;
      break;
    case 1:
      // 0 keeps asking with the backdrop shown, 1 finishes at once, and 2 first waits for the
      // fourth backdrop's animation.
      switch (boot.boot_step(frame)) {
        case 0: boot_result = 0; break;
        case 1: boot_state = 3, boot_result = 1; break;
        case 2: boot_state = 2, boot_result = 2; break;
        default: break;
      }
      break;
    case 2:
      if (step_waited(back[3], back_names[3]) != 0) boot_state = 3;
      break;
    default:
      extra.reset();
      return true;
  }
  if (boot_state <= 2 && (boot_result == 0 || boot_result == 2)) {
    // The fourth backdrop is left out because state 2 hands it to step_waited; all of them are
    // drawn below.
    for (std::size_t i = 0; i < 3; ++i)
      if (back[i].file) back[i].step();
    for (const AnimPlayer& p : back) draw_posed_models(frame.layers, p);
    if (extra) draw_posed_models(frame.layers, *extra);
  }
  return false;
}

}  // namespace tovel::demo
