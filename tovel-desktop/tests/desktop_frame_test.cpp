// The synthetic desktop's frames drawn headless: the new-item marker under the shell's
// colour override carries its brightness in its pixels, full during the spin and 127 at
// countdown 64 of the pause.
#include <gtest/gtest.h>

#include "desktop_kit.h"
#include "picture.h"

namespace tovel::desktop {
namespace {

using namespace testing;

// The pixel at the centre of the frame's first marker.
std::optional<Px> marker_pixel(gs::GsFrame frame, const ArchiveRef& archive, const char* name) {
  std::optional<std::pair<float, float>> centre;
  for (const gs::GsItem& item : frame.items)
    if (const auto* m = std::get_if<std::unique_ptr<gs::ModelDraw>>(&item);
        m && (*m)->model == std::uint32_t(clip_model("ANM_xddnew0"))) {
      centre = projected((*m)->matrix, 0, 0, 0);
      break;
    }
  if (!centre) {
    ADD_FAILURE() << "no marker drawn";
    return std::nullopt;
  }
  auto picture = draw_headless(std::move(frame), archive);
  if (!picture) return std::nullopt;
  const Px px = picture->at(std::uint32_t(centre->first), std::uint32_t(centre->second));
  keep_if_failed(*picture, name);
  return px;
}

TEST(DesktopFrame, TheMarkersPixelsCarryTheirBrightness) {
  struct Case {
    const char* name;
    std::int32_t phase, countdown;
    int brightness;
  } kCases[] = {{"countdown 64", 0, 64, 127}, {"spinning", 1, -1, 255}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DesktopRig rig;
    rig.until_input();
    gs::GsFrame frame = rig.frame();
    const DesktopShell& s = rig.desk->shell;
    for (int i = 0; i < 400 && !(s.marker_phase == c.phase && (c.countdown < 0 || s.marker_countdown == c.countdown));
         ++i)
      frame = rig.frame();
    ASSERT_EQ(s.marker_phase, c.phase);
    const auto px = marker_pixel(std::move(frame), rig.archive, c.name);
    if (!px) return;
    EXPECT_NEAR((*px)[0], c.brightness, 1);
    EXPECT_NEAR((*px)[1], c.brightness, 1);
    EXPECT_EQ((*px)[2], 255);
  }
}

}  // namespace
}  // namespace tovel::desktop
