// The texture set: each texture by file and object name, absent (and so drawing nothing)
// when its file or object does not load.
#include "tovel/fieldui/render.h"

#include <gtest/gtest.h>

#include "fieldui_fixture.h"

namespace tovel::fieldui {
namespace {

TEST(FieldUiTextures, EachTextureLoadsByNameOrIsAbsent) {
  const ArchiveRef archive = testing::field_archive({.murk = false});
  const std::pair<std::string, std::string> faces[] = {
      {"xface01", "TEX_xface01"}, {"xface01", "TEX_xface99"}, {"xface02", "TEX_xface02"}, {"", ""}};
  const TextureSet set = TextureSet::load(*archive, faces, std::pair<std::string, std::string>{"xwin_bg", "TEX_xwin_bg0"});
  ASSERT_EQ(set.faces.size(), 4u);
  EXPECT_TRUE(set.faces[0]);
  EXPECT_FALSE(set.faces[1]);  // no such object
  EXPECT_FALSE(set.faces[2]);  // no such file
  EXPECT_FALSE(set.faces[3]);  // a row naming none
  ASSERT_TRUE(set.group_picture);
  EXPECT_EQ(set.group_picture->file, "xwin_bg");
  EXPECT_FALSE(set.murk_screen);
  ASSERT_TRUE(set.icons);
  EXPECT_EQ(set.icons->file, "xwindow");
  EXPECT_NE(set.icons->texture, set.window_parts->texture);
  EXPECT_EQ(set.loaded(), 9u);
  // Without "xasc00" only the ASCII sheet is missing.
  const TextureSet fontless = TextureSet::load(*testing::field_archive({.murk = false, .font = false}), {}, std::nullopt);
  EXPECT_FALSE(fontless.ascii_font);
  EXPECT_TRUE(fontless.window_frame);
}

}  // namespace
}  // namespace tovel::fieldui
