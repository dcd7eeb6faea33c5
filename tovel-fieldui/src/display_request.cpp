// Display requests: what callers ask of the controller's screen noise, carried out on it.
// The noise's blocks are made at the first request, from the field UI's random source,
// so a field that never shows noise draws nothing from it.
#include "tovel/desktop/noise.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {

namespace {

constexpr std::int32_t kNoiseSound = 94;

// The toolkit's source over the controller's: both operations draw the next number.
class FieldRandom final : public desktop::RandomSource {
 public:
  explicit FieldRandom(fieldui::RandomSource& source) : source_(source) {}
  std::int32_t next() override { return static_cast<std::int32_t>(field_rand(source_)); }

 private:
  fieldui::RandomSource& source_;
};

desktop::Noise& screen_noise(MenuController& c) {
  if (!c.screen_noise) {
    FieldRandom random(c.random);
    c.screen_noise = desktop::Noise::make(random);
  }
  return *c.screen_noise;
}

}  // namespace

void display_request(FieldUiState& state, const FieldUiFrame& frame, const DisplayRequest& r) {
  MenuController& c = state.ctrl;
  desktop::Noise& noise = screen_noise(c);
  FieldRandom random(c.random);
  switch (r.kind) {
    case 1: noise.start(r.a, random); return;
    case 2:
      // The flash alone, as setting the noise would start it; the blocks and the level stay.
      if (r.a >= 1) {
        noise.tile_timer = r.a;
        noise.fade = desktop::Noise::kFadeFrames;
        noise.tile = desktop::NoiseTile::echo();
      } else if (r.a == 0) {
        noise.tile_timer = 0;
      }
      return;
    case 3:
      if (r.a >= 0) noise.invert_timer = r.a;
      return;
    default:
      // The sound marks a disturbance that starts; stopping everything is silent.
      if (noise.set(r.a, r.b, r.c, random)) frame.push({event_kind::kSound, kNoiseSound});
      return;
  }
}

}  // namespace tovel::fieldui
