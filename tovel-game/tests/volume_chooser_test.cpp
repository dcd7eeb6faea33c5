// The volume chooser's set-up: the preselected disc from the discs present and the
// launcher note, and the title art with only the cover object shown.
#include "tovel/game/volume_chooser.h"

#include <gtest/gtest.h>

#include <string_view>

#include <fmt/format.h>

#include "archive_builder.h"
#include "qrs_builder.h"
#include "tovel/game/launcher_note.h"

namespace tovel {
namespace {

using Discs = std::array<std::optional<std::filesystem::path>, 4>;
using Note = std::expected<std::vector<std::uint8_t>, std::string>;

// The text becomes the value side of the expected, so "" is a note that is present but empty. A
// note that is absent or could not be read has to be built with std::unexpected instead.
Note note_of(std::string_view text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

// "title{volume + 1}" with the cover object and another posed by ANM_xdt_ne09, and the
// desktop camera's animation.
ArchiveRef art_archive(unsigned volume) {
  // The argument counts from 0 and the name from 1: art_archive(2) builds "title3", the name that
  // art volume 2 asks for. The archive entry below has to use the same number.
  test::QrsBuilder q(fmt::format("title{}", volume + 1));
  q.object("ANM_none");
  const std::int32_t cover = q.object("OBJ_xdt_cop_00_"), other = q.object("OBJ_xdt_ico_00_");
  for (const char* name : {"ANM_xdt_ne09", "ANM_xdtcam00"}) {
    test::AnimBuilder a(q.object(name), 3);
    a.controller(cover, 1, {test::ctl::vec3({0, 0, -600})});
    // The second object gets a controller in both animations just as the cover does, so when a
    // test finds it hidden, a missing pose cannot be the reason.
    a.controller(other, 1, {test::ctl::vec3({100, 0, -600})});
    q.anim(a);
  }
  auto archive = Archive::open(test::ArchiveBuilder().add(fmt::format("title{}.qrs", volume + 1), q.build()).build());
  EXPECT_TRUE(archive);
  return std::move(*archive);
}

TEST(VolumeChooser, TheNoteAndTheDiscsPresentPickTheFirstChoice) {
  const Discs all{"a.iso", "b.iso", "c.iso", "d.iso"}, first_and_fourth{"a.iso", std::nullopt, std::nullopt, "d.iso"};
  const Discs second_and_fourth{std::nullopt, "b.iso", std::nullopt, "d.iso"};
  struct Case {
    const char* name;
    Discs discs;
    Note note;
    // An index from 0 into the discs, as is the number in the note: "3" picks "d.iso". A rejected
    // note falls back to the first disc present, which is 1 when only the second and fourth are
    // there. With no disc at all it is still 0, so a choice does not prove that a disc exists.
    std::uint64_t choice;
  } cases[] = {
      {"a blank, 3 and a line end", first_and_fourth, note_of(" 3 \n"), 3},
      {"a plus sign", first_and_fourth, note_of("+3"), 3},
      {"7 is no volume", first_and_fourth, note_of("7"), 0},
      {"-1", first_and_fourth, note_of("-1"), 0},
      {"a letter", first_and_fourth, note_of("x"), 0},
      {"2 and a letter", all, note_of("2a"), 0},
      {"an empty note", first_and_fourth, note_of(""), 0},
      {"1, whose disc is absent", first_and_fourth, note_of("1"), 0},
      {"a note that is not UTF-8", all, Note(std::vector<std::uint8_t>{0xFF, '2'}), 0},
      {"a note that could not be read", all, std::unexpected(std::string("No such file or directory")), 0},
      {"no note: the first disc present", second_and_fourth, std::unexpected(std::string("absent")), 1},
      {"no disc at all", Discs{}, note_of("2"), 0},
  };
  const ArchiveRef archive = art_archive(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VolumeChooser v = VolumeChooser::make(c.discs, c.note, std::nullopt, *archive, VolumeChooser::kNoArt);
    EXPECT_EQ(v.choice, c.choice);
    EXPECT_EQ(v.discs, c.discs);
    // This holds for rejected text too: "7" leaves the choice at 0, yet the note still has its
    // value.
    EXPECT_EQ(v.note.has_value(), c.note.has_value()) << "the note is kept as read";
    // The archive does hold "title1", so the art is empty because of kNoArt and not for want of a
    // file.
    EXPECT_FALSE(v.art);
    // Nothing is started: no logo, no scene, the menu not taking the pad.
    EXPECT_EQ(v.logo_index, 0u);
    EXPECT_FALSE(v.logo || v.scene || v.chosen || v.menu_active);
    EXPECT_EQ(v.frame, 0u);
    EXPECT_EQ(v.main_volume, std::nullopt);
    EXPECT_TRUE(v.requests.empty());
  }
}

// The reader sets no volume limit: 12 is returned although there are four discs. A number one past
// the 64-bit maximum gives no value instead of wrapping to 0, which would look like the first
// volume.
TEST(VolumeChooser, TheNoteReaderTakesOnlyPlainDecimalNumbers) {
  struct Case {
    std::string_view note;
    std::optional<std::uint64_t> value;
  } cases[] = {
      {"0", 0},
      {"\t+12\r\n", 12},
      {"18446744073709551615", 18446744073709551615ull},
      {"18446744073709551616", std::nullopt},
      {"++1", std::nullopt},
      {"+", std::nullopt},
      {"1 2", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    const std::vector<std::uint8_t> bytes(c.note.begin(), c.note.end());
    EXPECT_EQ(launcher_note_value(bytes), c.value);
  }
}

TEST(VolumeChooser, TheArtShowsOnlyTheCoverObject) {
  const Discs discs{"a.iso", std::nullopt, std::nullopt, std::nullopt};
  const ArchiveRef with_title3 = art_archive(2);
  // Art volume 255 gives none; an archive without "title3" gives none for volume 2.
  EXPECT_FALSE(VolumeChooser::make(discs, note_of(""), std::nullopt, *with_title3, VolumeChooser::kNoArt).art);
  // This archive holds only "title2", while art volume 2 needs "title3".
  EXPECT_FALSE(VolumeChooser::make(discs, note_of(""), std::nullopt, *art_archive(1), 2).art);
  const VolumeChooser v = VolumeChooser::make(discs, note_of(""), std::nullopt, *with_title3, 2);
  ASSERT_TRUE(v.art);
  const auto cover = v.art->file->object_index("OBJ_xdt_cop_00_");
  const auto other = v.art->file->object_index("OBJ_xdt_ico_00_");
  // Both lookups must succeed before the indices are dereferenced below.
  ASSERT_TRUE(cover && other);
  EXPECT_EQ(v.art->player.visibility.at(*cover), true);
  EXPECT_EQ(v.art->player.visibility.at(*other), false);
  // The test never calls step(), so this advance happens inside make().
  EXPECT_EQ(v.art->player.time, 256u) << "stepped once";
}

}  // namespace
}  // namespace tovel
