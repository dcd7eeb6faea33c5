#include "tovel/desktop/clut_texture.h"

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "qrs_builder.h"

namespace tovel::desktop {
namespace {

struct WindowFile {
  std::int32_t texture = 0, palette = 0, other_palette = 0;
  ArchiveRef archive;
};

// "xwindow" with its frame picture (8 x 32, log2 height `h_log2`) and a second palette.
WindowFile window_file(std::uint8_t h_log2 = 5) {
  test::QrsBuilder q("xwindow");
  WindowFile w;
  w.other_palette = q.palette("other", {{1, 2, 3, 0x80}});
  test::QrsTextureSpec desc;
  desc.stem = "xwindo00";
  desc.width_log2 = 3, desc.height_log2 = h_log2;
  desc.levels = {std::vector<std::uint8_t>(8 * 32, 1)};
  desc.palette = std::vector<test::QrsColour>(256, {0x10, 0x20, 0x30, 0x80});
  std::tie(w.texture, w.palette) = q.texture(desc);
  auto archive = Archive::open(test::ArchiveBuilder().add("xwindow.qrs", q.build()).build());
  if (!archive) ADD_FAILURE() << archive.error().display();
  else w.archive = *archive;
  return w;
}

TEST(ClutTexture, LoadsTheWindowFrame) {
  const auto w = window_file();
  ASSERT_TRUE(w.archive);
  const auto frame = ClutTexture::window_frame(*w.archive);
  ASSERT_TRUE(frame) << frame.error().display();
  EXPECT_EQ(frame->file, "xwindow");
  EXPECT_EQ(frame->texture, w.texture);
  EXPECT_EQ(frame->palette, w.palette);
  EXPECT_EQ(frame->height, 32u);
  const gs::TexRef ref = frame->tex_ref();
  const auto* named = std::get_if<gs::texref::Named>(&ref);
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(*named, (gs::texref::Named{"xwindow", w.texture, w.palette}));
}

TEST(ClutTexture, PicksThePaletteByNameOrFallsBackToItsOwn) {
  const auto w = window_file();
  ASSERT_TRUE(w.archive);
  struct Case {
    const char* name;
    std::optional<std::string_view> palette;
    std::int32_t expected;
  } cases[] = {{"named", "CLT_other", w.other_palette}, {"missing name", "CLT_none", w.palette},
               {"none given", std::nullopt, w.palette}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto t = ClutTexture::load(*w.archive, "xwindow", "TEX_xwindo00", c.palette);
    ASSERT_TRUE(t) << t.error().display();
    EXPECT_EQ(t->palette, c.expected);
  }
}

TEST(ClutTexture, LowerCasesTheFileName) {
  const auto w = window_file();
  ASSERT_TRUE(w.archive);
  const auto t = ClutTexture::load_lowercase(*w.archive, "XWINDOW", "TEX_xwindo00");
  ASSERT_TRUE(t) << t.error().display();
  EXPECT_EQ(t->file, "xwindow");
  EXPECT_EQ(t->palette, w.palette);
}

TEST(ClutTexture, TakesTheLowFiveBitsOfTheHeight) {
  const auto w = window_file(37);
  ASSERT_TRUE(w.archive);
  const auto t = ClutTexture::window_frame(*w.archive);
  ASSERT_TRUE(t) << t.error().display();
  EXPECT_EQ(t->height, 32u);
}

TEST(ClutTexture, AMissingFileOrNameIsTheCallersError) {
  const auto w = window_file();
  ASSERT_TRUE(w.archive);
  const auto missing_file = ClutTexture::load(*w.archive, "xnone", "TEX_xwindo00", std::nullopt);
  EXPECT_FALSE(missing_file);
  const auto missing_name = ClutTexture::load(*w.archive, "xwindow", "TEX_none", std::nullopt);
  ASSERT_FALSE(missing_name);
  EXPECT_EQ(missing_name.error().display(), "not found: TEX_none");
}

}  // namespace
}  // namespace tovel::desktop
