#pragma once
// What the launcher window's builders share: the palette's names, the texts of the
// element ids, and small pieces several builders draw.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tovel/launcher/launcher.h"
#include "tovel/ui/palette.h"
#include "tovel/ui/widgets.h"

namespace tovel::app {

namespace pal = ui::palette;
using ui::Align;
using ui::Element;
using ui::Justify;
using ui::pct;
using ui::px;
using ui::rem;

// A volume waits for a build: ReadyToBuild, or NeedsRebuild for another disc.
bool waits_for_build(const VolumeState& state);
bool is_ready(const VolumeState& state);
// The disc slot holds an image the check accepted.
bool usable_image(const Launcher& launcher, std::uint8_t volume);
int ready_count(const Launcher& launcher);

// A choice setting's back or forward arrow on the Settings page ("step-{id}-previous" or
// "-next"): bright, with a pointing hand, the subtle hover and a click that steps the
// value, while stepping it that way gives another value; else muted with no click.
Element stepper_arrow(Launcher& l, std::size_t index, const SettingDesc& d, SettingValue value, bool forward,
                      bool locked);

// The shape every launcher button shares: padding, corners, 15-px semibold text on one
// line; the caller sets the border, fill and click.
inline void button_shape(Element& e) {
  e.padding_xy(rem(1), rem(0.375)).radius(rem(0.375)).text_size(15).semibold().nowrap();
}

// The strip of four 4-px segments on top of a build-area card, lit per volume.
template <class Lit>
Element volume_strip(Lit lit) {
  auto strip = ui::div().row().gap(rem(0.25));
  for (std::uint8_t v = 0; v < 4; ++v)
    strip.child(ui::div().flex_1().h(px(4)).bg(lit(v) ? pal::kVolume[v] : pal::kDim));
  return strip;
}

}  // namespace tovel::app
