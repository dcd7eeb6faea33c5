// Building the field UI of an area from a converted disc and the mode's archive: every
// part in place on success, and each failure's own sentence with nothing kept.
#include <gtest/gtest.h>

#include "fieldui_fixture.h"
#include "container_builder.h"
#include "iso_builder.h"
#include "tovel/event/load.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui {
namespace {

// Loaded event scripts outlive a single state, so they are dropped before and after each test;
// otherwise one test could build from the scripts of another's disc.
class FieldUiMake : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::use_field_store();
    event::forget_loaded_scripts_for_tests();
  }
  void TearDown() override { event::forget_loaded_scripts_for_tests(); }

  // Writes a disc holding just the given events into a scratch directory of the given name and
  // opens it. Leaving an event number out is how a test makes that part missing.
  static DiscSource disc(const std::string& name, std::initializer_list<std::uint16_t> events,
                         std::uint8_t volume = testing::kSmallVolume) {
    const auto list = testing::help_events(events);
    auto source = DiscSource::open(testing::field_disc(tovel::test::scratch_dir(name), Volume::from_index(volume), list));
    EXPECT_TRUE(source);
    return std::move(*source);
  }
};

TEST_F(FieldUiMake, BuildsEveryPartOfTheState) {
  const DiscSource source = disc("whole", {1, 2, 3, 4});
  const ArchiveRef archive = testing::field_archive();
  auto made = FieldUiState::make(source, *archive);
  ASSERT_TRUE(made) << made.error();
  // The first star opens the result and the second the pointer inside it.
  const FieldUiState& s = **made;
  EXPECT_EQ(s.volume, testing::kSmallVolume);
  EXPECT_EQ(s.personal.volume, 1);
  EXPECT_EQ(s.personal.help_1.size(), 3u);
  EXPECT_EQ(s.personal.help_2.at(2)[0].lines, (std::vector<std::string>{"twin 2"}));
  EXPECT_TRUE(s.personal.murk_scene);
  EXPECT_EQ(s.personal.character_names.size(), 2u);
  // The controller as made: lists from the templates, the plain value 1, nothing open.
  EXPECT_EQ(s.ctrl.lists, s.personal.menu_templates);
  // The random source can hold more than one type; std::get throws if it is not the plain number,
  // so this checks the kind as well as the value.
  EXPECT_EQ(std::get<std::uint64_t>(s.ctrl.random), 1u);
  EXPECT_EQ(s.ctrl.generator->index(), Mt19937::kUnseeded);
  EXPECT_EQ(s.ctrl.open_menu_id(), -1);
  EXPECT_EQ(s.ctrl.party_rows, (std::array<std::int32_t, 4>{-1, -1, -1, -1}));
  EXPECT_FALSE(s.slot.box);
  EXPECT_FALSE(s.saved);
  EXPECT_FALSE(s.banner);
  EXPECT_EQ(s.render_scale, 1.0f);
  // Every texture of the archive, the face of the first row; the second row names none.
  EXPECT_TRUE(s.textures.window_frame && s.textures.icons && s.textures.window_background &&
              s.textures.gauge_window && s.textures.ascii_font && s.textures.murk_screen &&
              s.textures.window_parts && s.textures.extra_sheet);
  ASSERT_EQ(s.textures.faces.size(), 2u);
  EXPECT_TRUE(s.textures.faces[0]);
  // The second row keeps its place with no texture, so a face's index still matches its row.
  EXPECT_FALSE(s.textures.faces[1]);
  EXPECT_FALSE(s.textures.group_picture);
  // The eight textures above and the one face make nine; the empty face and the group picture are
  // not counted.
  EXPECT_EQ(s.textures.loaded(), 9u);
}

TEST_F(FieldUiMake, AMissingMurkScreenIsNoErrorAndATextureLessArchiveDrawsLess) {
  const DiscSource source = disc("no-murk", {2, 3, 4});
  // Both sides go without: the disc has no event 1 and the archive no murk screen, and the build
  // still succeeds with both parts empty.
  auto made = FieldUiState::make(source, *testing::field_archive({.murk = false}));
  ASSERT_TRUE(made) << made.error();
  EXPECT_FALSE((*made)->personal.murk_scene);
  EXPECT_FALSE((*made)->textures.murk_screen);
}

TEST_F(FieldUiMake, EachFailureIsItsOwnSentence) {
  struct Case {
    const char* name;
    std::initializer_list<std::uint16_t> events;
    testing::ArchiveOptions archive;
    // Only the beginning of the message is fixed. A murk screen that is there but broken is an
    // error, unlike one that is missing.
    const char* starts;
  } kCases[] = {
      {"no event 3", {2, 4}, {}, "no event 3"},
      {"a broken murk screen", {2, 3, 4}, {.broken_murk = true}, "format: "},
      {"no font", {2, 3, 4}, {.font = false}, "not found: xasc00"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The fixture clears the scripts once for a test, not for each case, so the loop does it again
    // before it opens the next disc.
    event::forget_loaded_scripts_for_tests();
    const DiscSource source = disc(c.name, c.events);
    auto made = FieldUiState::make(source, *testing::field_archive(c.archive));
    ASSERT_FALSE(made);
    // A reverse search from position 0 can match only at the very start, which makes this a
    // starts-with test.
    EXPECT_EQ(made.error().rfind(c.starts, 0), 0u) << made.error();
  }
}

TEST_F(FieldUiMake, AnUnidentifiedVolumeGivesTheSourcesMessage) {
  const auto dir = tovel::test::scratch_dir("unknown");
  // These 64 equal bytes stand where the volume's program belongs and match no volume, although
  // the container itself is written as index 1.
  const std::vector<std::uint8_t> other(64, 0x5A);
  const auto path = tovel::test::write_container(dir, Volume::from_index(1), {{"DATA/GCMN.PRG", other}});
  auto source = DiscSource::open(path);
  ASSERT_TRUE(source);
  const auto volume = source->volume();
  ASSERT_FALSE(volume);
  auto made = FieldUiState::make(*source, *testing::field_archive());
  ASSERT_FALSE(made);
  // The message is passed on unchanged, so the whole text is compared and not just its beginning.
  EXPECT_EQ(made.error(), volume.error().display());
}

TEST_F(FieldUiMake, AScriptLoadFailureIsTheEventScriptsError) {
  const auto dir = tovel::test::scratch_dir("no-scripts");
  // The program here is one that identifies the volume, so the build gets past that point and
  // fails at the scripts, which the container lacks.
  const auto path = tovel::test::write_container(dir, Volume::from_index(1),
                                                 {{"DATA/GCMN.PRG", tovel::test::synthetic_gcmn(Volume::from_index(1))}});
  auto source = DiscSource::open(path);
  ASSERT_TRUE(source);
  auto made = FieldUiState::make(*source, *testing::field_archive());
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().rfind("the event scripts: ", 0), 0u) << made.error();
}

// The first volume from the synthetic programs' tables: no gate refusal, volume index 0.
TEST_F(FieldUiMake, TheFirstVolumesSyntheticTablesBuildWithoutAGateRefusal) {
  // Volume index 0 in place of the small volume the other tests use by default.
  const DiscSource source = disc("first", {2, 3, 4}, 0);
  auto made = FieldUiState::make(source, *testing::field_archive());
  ASSERT_TRUE(made) << made.error();
  const PersonalData& p = (*made)->personal;
  EXPECT_EQ(p.volume, 0);
  EXPECT_FALSE(p.gate_refusal);
  EXPECT_FALSE(p.menu_texts.breeder.race);
  EXPECT_FALSE(p.menu_templates.empty());
  EXPECT_EQ((*made)->ctrl.lists.size(), p.menu_templates.size());
}

}  // namespace
}  // namespace tovel::fieldui
