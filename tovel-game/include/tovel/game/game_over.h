#pragma once
// The screen a fallen party sees. It runs in two stretches: first as an overlay of the
// still-running area frame (the sound, a wait of 180 frames, then the picture switched
// off: noise, the squeeze to a line and a point, a white flash), then as the whole frame
// (empty frames, the "over" animation, and the leave back to the title).
#include <cstdint>
#include <optional>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/rng.h"
#include "tovel/desktop/anm.h"
#include "tovel/game/area.h"
#include "tovel/game/mode_request.h"
#include "tovel/gs/frame.h"
#include "tovel/world/screen/gameover.h"

namespace tovel::desktop {
class Layers;
}

namespace tovel {

// What the overlay tells the area frame: whether to draw its picture into the squeeze
// rectangle, the rectangle, and the sticky dark-frame flag (the place word then becomes
// 0x80000000).
struct GameOverOverlay {
  bool squeeze_active = false;
  SqueezeRect squeeze;
  std::uint8_t dark = 0;
};

// The place word of every frame the screen darkens.
inline constexpr std::uint32_t kDarkPlaceWord = 0x80000000u;

struct GameOverScreen {
  // The states: 0 made, 1 sound and noise, 2 the wait, 3 the switch-off, 4 two empty
  // frames, 5 forty more and the animation's load, 6 the animation, 7 done.
  enum State : std::uint32_t { kMade, kStart, kWait, kSwitchOff, kBlank, kPause, kAnimation, kDone };
  static constexpr std::uint32_t kWaitFrames = 180, kBlankFrames = 2, kPauseFrames = 40;

  std::optional<world::GameOverNoise> noise;
  std::optional<desktop::AnimPlayer> animation;
  std::uint32_t state = kMade;
  std::uint32_t counter = 0;
  // Where "over" is read; none skips the animation.
  ArchiveRef files;
  FadeRecord flash;
  std::uint8_t dark = 0;

  // The first stretch, near the end of each area frame while the state is below 4. The
  // noise is made from `second` and stepped with `first`.
  GameOverOverlay overlay(Rand& first, Rand& second, desktop::Layers& layers, std::vector<ModeRequest>& requests);
  // The second stretch, the whole frame from state 4 on; its place word is kDarkPlaceWord.
  gs::GsFrame step(std::vector<ModeRequest>& requests);
};

// The squeeze rectangle of the noise's collapse record, scaled to the design space.
SqueezeRect squeeze_of(const world::CollapseRect& rect);
// The collected layers as a frame whose every item is moved into the rectangle.
gs::GsFrame flatten_squeezed(desktop::Layers&& layers, const SqueezeRect& squeeze);

}  // namespace tovel
