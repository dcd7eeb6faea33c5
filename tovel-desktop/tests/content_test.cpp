#include "tovel/desktop/content.h"

#include <gtest/gtest.h>

#include <bit>

#include "tovel/desktop/desktop.h"

namespace tovel::desktop {
namespace {

TEST(DesktopContent, TheWindowScaleHasTheScreensOwnBits) {
  EXPECT_EQ(std::bit_cast<std::uint32_t>(kWindowScaleY), 0x3F5B6DB7u);
  const auto v = desktop_viewports();
  EXPECT_EQ(v[0].scissor, Viewport::make(0, 0, 512, 384, 1, 1).scissor);
  EXPECT_EQ(v[1].scissor, Viewport::make(90, 270, 224, 80, 1, kWindowScaleY).scissor);
  EXPECT_EQ(v[2].scissor, v[1].scissor);
  EXPECT_EQ(v[1].scale_y, Viewport::make(90, 270, 224, 80, 1, kWindowScaleY).scale_y);
  EXPECT_EQ(v[0].scale_y, Viewport::full_screen().scale_y);
  EXPECT_NE(v[1].scale_y, Viewport::make(90, 270, 224, 80, 1, 1).scale_y);
  // Height comes before width in the tables' rectangles.
  EXPECT_EQ(viewport_from_rect({90, 270, 80, 224}).scissor, v[1].scissor);
}

TEST(DesktopContent, EncodesEachTextInOrder) {
  const std::string_view texts[] = {"AB", "", "\xe3\x81\x82"};
  EXPECT_EQ(sjis_encode_list(texts),
            (std::vector<std::vector<std::uint8_t>>{{'A', 'B'}, {}, {0x82, 0xA0}}));
  EXPECT_TRUE(sjis_encode_list({}).empty());
}

TEST(DesktopContext, TheLastPermissionThatIsNotTwoDecides) {
  struct Case {
    const char* name;
    std::vector<MenuCode> codes;
    std::uint8_t before, after;
  } kCases[] = {
      {"no code", {}, 1, 1},
      {"forbid", {{.code = 4, .flag = 0}}, 1, 0},
      {"two leaves it", {{.code = 4, .flag = 0}, {.code = 4, .flag = 2}}, 1, 0},
      {"the later decides", {{.code = 4, .flag = 0}, {.code = 0, .a = 4}, {.code = 4, .flag = 1}}, 0, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(menu_permission_after(c.codes, c.before), c.after);
  }
}

}  // namespace
}  // namespace tovel::desktop
