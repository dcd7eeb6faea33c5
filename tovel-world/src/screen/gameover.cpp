#include "tovel/world/screen/gameover.h"

#include <cstdlib>

#include "tovel/desktop/layers.h"

namespace tovel::world {
namespace {

// A fresh burst shows the echo at its full strength.
void start_burst(GameOverNoise& g, std::int32_t frames) {
  g.burst = frames;
  g.noise.tile = desktop::NoiseTile::echo();
  g.burst_started = 1;
}

}  // namespace

GameOverNoise GameOverNoise::make(Rand& random) {
  NoiseRandom source(random);
  GameOverNoise g;
  g.noise = desktop::Noise::make(source);
  return g;
}

GameOverFrame GameOverNoise::step(Rand& random) {
  NoiseRandom source(random);
  GameOverFrame out;
  // 1. The first two phases: now and then a short burst.
  if (phase == 1 || phase == 2) {
    if (burst <= 0) {
      const std::int32_t r = source.next() % 8;
      if (r >= -3 && r <= 3) {
        const std::int32_t n = std::abs(source.next() % 10);
        if (n != 0) start_burst(*this, n);
        burst_length = n;
      }
    }
    // The counter is compared before it advances: phase 1 lasts 51 frames, phase 2 41.
    if (phase_frames == (phase == 1 ? 50 : 40)) {
      ++phase;
      phase_frames = 0;
    } else {
      ++phase_frames;
    }
  } else if (phase == 3) {
    // 2. One long burst, and the picture begins to collapse.
    start_burst(*this, std::abs(source.next() % 120) + 30);
    burst_length = burst;
    collapse = kVertical;
    phase = 0;
    phase_frames = 0;
  } else if (phase == 4) {
    // 3. After the collapse, bursts now and then while the caller keeps stepping.
    if (burst <= 0) {
      const std::int32_t r = source.next() % 8;
      if (r >= -1 && r <= 1) {
        start_burst(*this, std::abs(source.next() % 10) + 20);
        burst_length = burst;
      }
    }
  }
  // 4. A running burst draws one block of noise a frame.
  if (burst > 0) {
    if (burst % 10 == 1 && collapse == kNone) out.sounds.push_back(kBurstSound);
    for (std::int32_t& t : timers) {
      if (t <= 0) t = std::abs(source.next() % 50);
    }
    noise.start(1, source);
    out.items = noise.draw();
    --burst;
    for (std::int32_t& t : timers) --t;
  }
  // 5. The collapse: to a line, a pause, then to a point.
  if (running) {
    switch (collapse) {
      case kVertical:
        height -= height > 3 ? height / 2 : 1;
        if (height <= 1) {
          height = 1;
          collapse = 2;
          out.sounds.push_back(kCollapseSound);
          half_flag = 1;
        }
        offsets[1] = (384 - height) / 2;
        fraction = static_cast<float>(height) / 384.0f;
        rect = {1.0f,
                rect.x,
                static_cast<float>(offsets[1]),
                512.0f,
                static_cast<float>(height),
                256.0f,
                static_cast<float>(height) / 2.0f,
                1.0f,
                fraction};
        if (fraction < 0.5f && half_flag) {
          out.half_collapsed = true;
          half_flag = 0;
        }
        out.collapsing = true;
        break;
      case 2:
      case 3:
      case 4: ++collapse; break;
      case kHorizontal:
        width -= width > 7 ? width / 4 : 1;
        if (width <= 1) {
          width = 1;
          collapse = kEnded;
        }
        offsets[0] = (512 - width) / 2;
        fraction = static_cast<float>(width) / 512.0f;
        rect.x = static_cast<float>(offsets[0]);
        rect.width = static_cast<float>(width);
        rect.half_width = static_cast<float>(width) / 2.0f;
        rect.fraction = fraction;
        break;
      case kEnded:
        running = 0;
        phase = 4;
        break;
      default: break;
    }
  }
  out.running = running != 0;
  return out;
}

std::vector<gs::GsItem> collapse_mask(const CollapseRect& rect) {
  if (rect.flag == 0) return {};
  desktop::Layers layers;
  constexpr std::uint32_t kBlack = 0x80000000u;
  const float right = rect.x + rect.width, bottom = rect.y + rect.height;
  const desktop::ScreenRect parts[] = {
      {0, 0, 512, rect.y}, {0, bottom, 512, 384 - bottom}, {0, rect.y, rect.x, rect.height},
      {right, rect.y, 512 - right, rect.height}};
  for (const desktop::ScreenRect& r : parts) {
    if (r.width > 0 && r.height > 0) layers.fade_rect(0, r, kBlack, kBlack, 0, 0);
  }
  return layers.take_frame();
}

}  // namespace tovel::world
