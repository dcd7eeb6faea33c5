// The game-over screen: the overlay of the area frame while the field keeps running, then
// the frames it gives on its own until the session leaves the area.
#include "tovel/game/game_over.h"

#include <utility>

#include "tovel/desktop/layers.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel {
namespace {

constexpr std::int16_t kNoiseLayer = 241, kGameOverFlashLayer = 0, kAnimationLayer = 129;
constexpr std::uint32_t kFlashColour = 0x80FFFFFFu;
constexpr std::int16_t kFlashFrames = 6;
// The collapse down to a line and on to a point leaves the picture dark.
constexpr std::int32_t kDarkFrom = 2;

void push_leave(std::vector<ModeRequest>& requests) { requests.emplace_back(request::ChangeMode{.num = 1, .sf = 7}); }

}  // namespace

SqueezeRect squeeze_of(const world::CollapseRect& r) {
  return SqueezeRect{.x = r.x,
                     .y = r.y,
                     .width = r.width,
                     .height = r.height,
                     .half_width = r.half_width,
                     .half_height = r.half_height,
                     .x_scale = r.width / 512.0f,
                     .y_scale = r.height / 384.0f};
}

gs::GsFrame flatten_squeezed(desktop::Layers&& layers, const SqueezeRect& squeeze) {
  gs::GsFrame frame = std::move(layers).into_frame();
  for (gs::GsItem& item : frame.items) squeeze_item(item, squeeze);
  return frame;
}

GameOverOverlay GameOverScreen::overlay(Rand& first, Rand& second, desktop::Layers& layers,
                                        std::vector<ModeRequest>& requests) {
  GameOverOverlay out;
  switch (state) {
    case kMade:
      state = kStart;
      return out;
    case kStart:
      requests.emplace_back(request::SoundGameOver{});
      noise = world::GameOverNoise::make(second);
      state = kWait;
      counter = 1;
      return out;
    case kWait:
      // The counter started at 1, so the switch-off begins 180 frames after the sound.
      if (counter <= kWaitFrames) {
        ++counter;
        return out;
      }
      ++counter;
      state = kSwitchOff;
      break;
    default: break;
  }
  out.dark = dark;
  if (state != kSwitchOff || !noise) return out;
  world::GameOverFrame f = noise->step(first);
  if (!f.items.empty()) layers.push(kNoiseLayer, std::move(f.items));
  for (const std::int32_t n : f.sounds) requests.emplace_back(request::Se{n});
  // A flash with all four layers busy is dropped, not queued.
  if (f.half_collapsed) (void)flash.fade.flash(kFlashFrames, kFlashColour);
  draw_fade_layers(flash, layers, kGameOverFlashLayer);
  if (noise->collapse >= kDarkFrom) dark = 1;
  if (!f.running) {
    state = kBlank;
    counter = 0;
  }
  out.squeeze_active = noise->rect.flag != 0;
  if (out.squeeze_active) out.squeeze = squeeze_of(noise->rect);
  out.dark = dark;
  return out;
}

gs::GsFrame GameOverScreen::step(std::vector<ModeRequest>& requests) {
  desktop::Layers layers;
  switch (state) {
    case kBlank:
      if (++counter >= kBlankFrames) {
        state = kPause;
        counter = 0;
      }
      break;
    case kPause:
      if (++counter < kPauseFrames) break;
      animation.reset();
      // A disc without "over" skips the animation (the sound, noise, squeeze and flash
      // have played by now) and leaves at once for the title with the area's save record.
      if (files) {
        if (auto file = desktop::QrsFile::load(*files, "over")) {
          desktop::AnimPlayer player;
          player.bind(std::move(*file), "ANM_xdggame0");
          animation = std::move(player);
        }
      }
      state = kAnimation;
      break;
    case kAnimation: {
      if (!animation || !animation->file) {
        state = kDone;
        push_leave(requests);
        break;
      }
      const std::uint8_t ended = animation->step();
      desktop::Layers drawn;
      animation->draw(drawn);
      gs::GsFrame f = std::move(drawn).into_frame();
      layers.textures = std::move(f.file_textures);
      if (!f.items.empty()) layers.push(kAnimationLayer, std::move(f.items));
      if ((ended & 0xFF) != 0) {
        state = kDone;
        push_leave(requests);
      }
      break;
    }
    default: break;
  }
  return std::move(layers).into_frame();
}

}  // namespace tovel
