#pragma once
// Riding the Moggle: getting on and off behind the scene's near fade, with the ride music
// switched, and the fades riv everi drives over the field UI's own. The frame runs the
// ride machine (getting off) and the mount machine (getting on); leaving the area ends a
// ride at once.
#include <cstdint>
#include <utility>
#include <vector>

#include "tovel/demo/screen_fade.h"
#include "tovel/game/mode_request.h"
#include "tovel/world/cast.h"

namespace tovel {

struct AreaScene;

inline constexpr std::uint32_t kBlack = 0x80000000u;

// The first free layer of the fade faded to black over `frames`; -1 when all four are busy.
std::int32_t fade_to_black(demo::ScreenFade& fade, std::int16_t frames);
// Layer n (0 to 3) faded back from its end colour to clear over `frames`.
void fade_back(demo::ScreenFade& fade, std::int32_t n, std::int16_t frames);
// Whether layer n is a layer (0 to 3) whose counter has not reached its length.
bool layer_busy(const demo::ScreenFade& fade, std::int32_t n);

// Starts a mount of the creature behind the near fade when riding is allowed here (a
// field; a town past the first volume) and the player is not riding; whether it started.
bool mount_moggle(AreaScene& scene, std::int32_t creature);

// The ride machine: getting off once the cancel button is pressed after 30 ridden frames.
void step_ride(AreaScene& scene, std::uint32_t pressed);
// The mount machine: the world mounts behind the black, then the fade back.
void step_mount(AreaScene& scene);
// Ends a ride at once: the ride music off (into `out`) when riding, then idle.
void end_ride(AreaScene& scene, std::vector<ModeRequest>& out);

// Riv everi's fades over the field UI's own fade.
class FieldUiFades final : public world::FadeHost {
 public:
  explicit FieldUiFades(demo::ScreenFade& fade) : fade_(fade) {}
  std::int32_t start_fade(std::uint32_t frames, std::uint32_t colour) override;
  void fade_in(std::int32_t id, std::uint32_t frames, std::int32_t mode) override;
  bool fade_busy(std::int32_t id) const override;
  void end_fade(std::int32_t id) override;
  // Layer n (0 to 3) from its end colour to `colour`; nothing past layer 3.
  void start_layer(std::int32_t n, std::uint32_t frames, std::uint32_t colour);
  // (counter below length, counter) of layer n; (false, 0) past layer 3.
  std::pair<bool, std::int32_t> layer_running(std::int32_t n) const;

 private:
  demo::ScreenFade& fade_;
};

}  // namespace tovel
