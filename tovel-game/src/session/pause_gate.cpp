// The console game's pause while the controller is gone: the last picture held, darkened
// by the pause screen's fades, with its title and, once a controller is back, the line
// asking for Start. The session lends the pause its screen fade and takes it back after.
// An unplugged gamepad is the only thing that opens a pause yet.
#include <fmt/format.h>

#include "session_log.h"
#include "tovel/data/desktop_tables.h"
#include "tovel/data/disc_source.h"
#include "tovel/demo/pause.h"
#include "tovel/desktop/layers.h"
#include "tovel/game/session.h"

namespace tovel {
namespace {

using session_detail::kSessionLog;

using session_detail::kFadeLayer;

std::uint32_t at_least_zero(std::int16_t v) { return v < 0 ? 0u : static_cast<std::uint32_t>(v); }

}  // namespace

// The font and the two texts, once a session; a failure is said and tried again later.
bool Session::load_pause() {
  if (s_.pause_texts) return true;
  auto source = open_disc_source(s_.source_path);
  if (!source) return kSessionLog.warn("the pause: {}", source.error()), false;
  auto volume = source->volume();
  if (!volume) return kSessionLog.warn("the pause: {}", volume.error()), false;
  if (!s_.archive) return kSessionLog.warn("the pause's font: no archive"), false;
  auto font = demo::load_system_font(*s_.archive);
  if (!font) return kSessionLog.warn("the pause's font: {}", font.error()), false;
  const auto& texts = store::game(*volume).pause_texts;
  if (texts.size() < 2) {
    static bool said = false;
    if (!std::exchange(said, true)) kSessionLog.warn("game.pause_texts has {} texts, the pause needs 2", texts.size());
    return false;
  }
  s_.pause_font = std::make_shared<const demo::SystemFont>(std::move(*font));
  auto bytes = [](std::string_view t) { return std::vector<std::uint8_t>(t.begin(), t.end()); };
  s_.pause_texts = std::array{bytes(texts[0]), bytes(texts[1])};
  return true;
}

std::optional<gs::GsFrame> Session::pause_gate(const PadFrame& pad) {
  const bool allowed = s_.scene && s_.scene->pausable() && !s_.place_change.active && !s_.pending_switch &&
                       !s_.pause_blocked;
  const bool show_start = pad.no_controller == 0;
  demo::PauseFrame out;
  if (s_.pause) {
    out = s_.pause->step(show_start, pad.pressed);
  } else {
    if (!allowed || pad.no_controller == 0 || !load_pause()) return std::nullopt;
    auto [pause, first] = demo::Pause::open(*s_.pause_texts, std::exchange(s_.fade, demo::ScreenFade{}), show_start,
                                            pad.pressed);
    s_.pause = std::make_shared<demo::Pause>(std::move(pause));
    out = std::move(first);
  }
  if (s_.pause->state == demo::Pause::kDone) {
    s_.fade = std::move(*s_.pause).take_fade();
    s_.pause.reset();
  }
  if (out.finished) return std::nullopt;

  gs::GsFrame frame = s_.frozen_frame ? copy_frame(*s_.frozen_frame) : gs::GsFrame{};
  desktop::Layers fades;
  for (const demo::FadeDraw& f : out.fades)
    fades.fade_screen_sorted(kFadeLayer, f.from, f.to, at_least_zero(f.counter), at_least_zero(f.length));
  for (gs::GsItem& item : std::move(fades).into_frame().items) frame.items.push_back(std::move(item));
  if (s_.pause_font) {
    desktop::Layers texts;
    demo::draw_pause_texts(texts, *s_.pause_font, out.texts);
    for (gs::GsItem& item : std::move(texts).into_frame().items) frame.items.push_back(std::move(item));
  }
  count_play_time();
  return frame;
}

}  // namespace tovel
