// The desktop's assets: the overlay check, the first loads and the cache of QRS files.
#include <gtest/gtest.h>

#include <cstring>

#include "archive_builder.h"
#include "kanji_fixture.h"
#include "qrs_builder.h"
#include "tovel/desktop/desktop_assets.h"

namespace tovel::desktop {
namespace {

// An overlay header with nothing loaded past it, named `name` (at most 32 bytes).
std::vector<std::uint8_t> overlay(std::string_view name) {
  // The zero fill ends a name shorter than its 32 bytes. A longer one would be copied past the end
  // of the vector, hence the limit.
  std::vector<std::uint8_t> b(64, 0);
  std::memcpy(b.data(), "MWo3", 4);
  std::memcpy(b.data() + 32, name.data(), name.size());
  return b;
}

// The whole name has to match: desktop.prgx is refused although it begins with the right one. The
// last case is four bytes long, shorter than a header, and still ends in a format error.
TEST(DesktopAssets, TheOverlayCheck) {
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::optional<std::string> error;
  } cases[] = {
      {"the desktop", overlay("desktop.prg"), std::nullopt},
      {"a longer name", overlay("desktop.prgx"), "format: DATA/DESKTOP.PRG is desktop.prgx"},
      {"another program", overlay("field.prg"), "format: DATA/DESKTOP.PRG is field.prg"},
      {"no overlay", {'E', 'L', 'F', 0}, "format: not an MWo3 overlay"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = check_desktop_overlay(c.bytes);
    EXPECT_EQ(r.has_value(), !c.error);
    if (!r && c.error) {
      EXPECT_EQ(r.error().display(), *c.error);
    }
  }
}

// Holds a desk, a second good file, three bytes that do not parse as QRS and, on request, the
// font. If the archive cannot be opened the test is marked failed and null is returned.
ArchiveRef desk_archive(bool with_font = true) {
  test::QrsBuilder desk("xddesk01");
  test::QrsBuilder font("xasc00");
  font.indexed4("xasc00", 3, 3, std::vector<std::uint8_t>(64, 1), {{0, 0, 0, 0}, {0xF0, 0xE0, 0xD0, 0x80}});
  test::ArchiveBuilder b;
  b.add("xddesk01.qrs", desk.build()).add("xother.qrs", test::QrsBuilder("xother").build());
  b.add("xbroken.qrs", std::vector<std::uint8_t>{1, 2, 3});
  if (with_font) b.add("xasc00.qrs", font.build());
  auto archive = Archive::open(b.build());
  if (!archive) ADD_FAILURE() << archive.error().display();
  return archive ? *archive : nullptr;
}

TEST(DesktopAssets, LoadsTheDeskAndTheFontAndCachesByLowerCaseName) {
  testing::StoreFiles files(testing::font_groups());
  auto assets = DesktopAssets::create(desk_archive(), 2);
  ASSERT_TRUE(assets) << assets.error().display();
  EXPECT_EQ(assets->volume, 2);
  EXPECT_EQ(assets->desk->name, "xddesk01");
  // The colour bytes F0 E0 D0 80 are read as one little-endian word, which puts the last byte on
  // top: 0x80D0E0F0.
  EXPECT_EQ(assets->font.palette, (std::vector<std::uint32_t>{0, 0x80D0E0F0u}));
  auto upper = assets->qrs_file("XDDESK01");
  ASSERT_TRUE(upper);
  EXPECT_EQ(upper->get(), assets->desk.get());  // the very file, nothing loaded
  auto other = assets->qrs_file("XOther");
  ASSERT_TRUE(other) << other.error().display();
  EXPECT_EQ((*other)->name, "xother");
  // Both spellings give the same pointer, so the name is folded to lower case before the lookup
  // and the second request loads nothing.
  EXPECT_EQ(assets->qrs_file("xother")->get(), other->get());
  EXPECT_FALSE(assets->qrs_file("xbroken"));
  EXPECT_FALSE(assets->qrs_file("xmissing"));
  EXPECT_EQ(assets->cache().size(), 2u);  // failures keep nothing
  EXPECT_FALSE(assets->cache().contains("xbroken"));
}

TEST(DesktopAssets, TheFirstFailingLoadIsTheError) {
  testing::StoreFiles files(testing::font_groups());
  // Each archive in this test lacks just one of the two files, so the name in the error tells
  // which load failed. It is given without the extension.
  auto no_font = DesktopAssets::create(desk_archive(false), 2);
  ASSERT_FALSE(no_font);
  EXPECT_EQ(no_font.error().display(), "not found: xasc00");
  // Despite the variable's name this archive does hold the font, which leaves the desk as the
  // missing file.
  auto empty = Archive::open(test::ArchiveBuilder().add("xasc00.qrs", test::QrsBuilder("xasc00").build()).build());
  ASSERT_TRUE(empty);
  auto no_desk = DesktopAssets::create(*empty, 2);
  ASSERT_FALSE(no_desk);
  EXPECT_EQ(no_desk.error().display(), "not found: xddesk01");
}

}  // namespace
}  // namespace tovel::desktop
