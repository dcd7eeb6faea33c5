// discs.txt's reading rules and the states of volumes with no build.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "iso_builder.h"
#include "tovel/data/datadir.h"
#include "tovel/launcher/disc_list.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;

// Volumes count from 1 in discs.txt and slots from 0 in the code, so the line for volume 2 ends up
// in slot 1. The images named here do not exist, which is why a filled slot reads as Moved further
// down.
TEST(DiscList, ReadsTheFileByItsRules) {
  auto data = test::scratch_dir("disc_list");
  // Volume 2 is given twice and the later line wins, with its blanks and carriage return trimmed.
  // "+3" and "04" read as 3 and 4, and a path may hold spaces. Dropped are the comment, volume 5
  // (past the four slots), "1" without a path and "x", which is no number.
  std::ofstream(DataDir::discs_txt(data)) << "# comment\n2 /a/x.iso\n  2 /b/y.iso  \r\n+3 /c/with space.iso\n"
                                          << "04 /d.iso\n5 /e.iso\n1\nx /f.iso\n";
  DiscList list = DiscList::load(data);
  EXPECT_EQ(list.slot(0).path, std::nullopt);
  EXPECT_EQ(list.slot(1).path, fs::path("/b/y.iso"));
  EXPECT_EQ(list.slot(2).path, fs::path("/c/with space.iso"));
  EXPECT_EQ(list.slot(3).path, fs::path("/d.iso"));
  EXPECT_EQ(state_debug_text(list.volume_state(0)), "NoDisc");
  EXPECT_EQ(state_debug_text(list.volume_state(1)), "Moved(\"/b/y.iso\")");
  EXPECT_EQ(list.volume_line(1), "Gleamrot (moved): Disc moved");
  EXPECT_EQ(plan_debug_text(list.rebuild_plan()), "Nothing");
  EXPECT_TRUE(list.build_arguments().empty());
  // Slots whose images are missing are written back too.
  EXPECT_EQ(list.file_text(),
            "# The disc images tovel-quodle was given: volume, then path.\n2 /b/y.iso\n3 /c/with space.iso\n4 /d.iso\n");

  // An image that is no disc of the series is refused and nothing is written.
  test::write_file(data / "noise.iso", test::pattern_bytes(5000, 1));
  // The file still holds the raw lines written above, which differ from file_text(). Comparing its
  // bytes therefore also catches a refused add that merely rewrites the list in its own form.
  auto before = test::read_file(DataDir::discs_txt(data));
  auto added = list.add(data / "noise.iso");
  // 255 is the volume given back when the image went into no slot.
  EXPECT_EQ(added.volume, 255);
  EXPECT_FALSE(added.message.empty());
  EXPECT_EQ(test::read_file(DataDir::discs_txt(data)), before);
}

// A line that is not text costs that line alone; the next write keeps every other disc.
TEST(DiscList, ALineThatIsNotTextIsLeftOutAndNamed) {
  auto data = test::scratch_dir("disc_list_not_text");
  // Byte E9 followed by a dot, and byte FF anywhere, are not valid UTF-8. Binary mode puts the
  // bytes on disk as they stand here.
  std::ofstream(DataDir::discs_txt(data), std::ios::binary) << "# comment\n1 /caf\xe9.iso\n2 /b.iso\n4 /d\xff.iso\n";
  DiscList list = DiscList::load(data);
  EXPECT_EQ(list.load_notes(), (std::vector<std::string>{
                                   "discs.txt: line 2 is not text and is left out: 1 /caf\xEF\xBF\xBD.iso",
                                   "discs.txt: line 4 is not text and is left out: 4 /d\xEF\xBF\xBD.iso",
                               }));
  EXPECT_EQ(list.slot(0).path, std::nullopt);
  EXPECT_EQ(list.slot(1).path, fs::path("/b.iso"));
  EXPECT_EQ(list.file_text(), "# The disc images tovel-quodle was given: volume, then path.\n2 /b.iso\n");
}

// Only an image that is not there has moved; one the check cannot read says why.
TEST(DiscList, AnUnreadableImageIsNotAMovedOne) {
  auto data = test::scratch_dir("disc_list_unreadable");
  test::RawIso raw(20);
  // The root directory is recorded at sector 18 of a 20-sector image, and the resize below cuts
  // the file right before that sector. It then has 18 * 2048 = 36864 bytes where the file system
  // claims 20 * 2048 = 40960.
  raw.descriptor(test::RawIso::record(std::string_view("\0", 1), 18, 2048, true));
  raw.bytes().resize(18 * 2048);
  raw.write(data / "cut.iso");
  fs::create_symlink(data / "loop.iso", data / "loop.iso");  // no user follows it, root neither
  std::ofstream(DataDir::discs_txt(data)) << "1 " << (data / "cut.iso").string() << "\n2 "
                                          << (data / "loop.iso").string() << "\n3 " << (data / "none.iso").string()
                                          << "\n4 " << data.string() << "\n";
  DiscList list = DiscList::load(data);
  struct Case {
    std::uint8_t volume;
    std::string debug, label, reason;
  } cases[] = {
      {0, "Unreadable(\"" + (data / "cut.iso").string() + "\")", "Disc unreadable",
       "the image is 36864 bytes; its file system says 40960"},
      {1, "Unreadable(\"" + (data / "loop.iso").string() + "\")", "Disc unreadable", "Too many levels of symbolic links"},
      {2, "Moved(\"" + (data / "none.iso").string() + "\")", "Disc moved", ""},
      {3, "Moved(\"" + data.string() + "\")", "Disc moved", ""},  // a folder is no image
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.debug);
    EXPECT_EQ(state_debug_text(list.volume_state(c.volume)), c.debug);
    EXPECT_EQ(state_label(list.volume_state(c.volume)), c.label);
    EXPECT_EQ(list.slot(c.volume).check.reason, c.reason);
    // The reason decides the kind in this table: an image that is there but cannot be read has
    // one, while an absent file and a folder have none and count as Missing.
    EXPECT_EQ(list.slot(c.volume).check.kind, c.reason.empty() ? SlotCheck::Kind::Missing : SlotCheck::Kind::Bad);
  }
  // The same damaged file given by hand is refused with a plain message, and the byte counts are
  // kept apart in reason.
  auto added = list.add(data / "cut.iso");
  EXPECT_EQ(added.volume, 255);
  EXPECT_EQ(added.message, "The image looks damaged or incomplete.");
  EXPECT_EQ(added.reason, "the image is 36864 bytes; its file system says 40960");
}

TEST(DiscList, PlansDebugForms) {
  EXPECT_EQ(plan_debug_text(rebuild_plan::Rebuild{{"/a.iso", "/b.iso"}}), "Start([\"/a.iso\", \"/b.iso\"])");
  EXPECT_EQ(plan_debug_text(rebuild_plan::Blocked{{0, 3}}), "Waiting([Sal, Bra])");
  // The flag changes the words in both texts, but not alike: true is "Not built yet" here and "its
  // disc image is another one now" in state_words().
  EXPECT_EQ(state_label(volume_state::NeedsRebuild{true}), "Not built yet");
  EXPECT_EQ(state_label(volume_state::NeedsRebuild{false}), "Needs updating");
}

// The terminal's words for each state and plan: a missing image told from a damaged one
// and from a file that is no disc.
TEST(DiscList, StatesAndPlansInWords) {
  const fs::path a = "/d/a.iso";
  auto slot = [&](SlotCheck::Kind kind, std::string message, std::string reason) {
    return DiscSlot{a, SlotCheck{kind, {}, std::move(message), std::move(reason)}};
  };
  const DiscSlot empty{};
  // The state alone does not settle the words for Moved. The slot's check tells a missing file
  // from a damaged one, from a file that is no disc and from another volume's disc, whose message
  // is added after the path.
  struct Case {
    VolumeState state;
    DiscSlot slot;
    std::string words;
  } cases[] = {
      {volume_state::NoDisc{}, empty, "no disc"},
      {volume_state::Moved{a, false}, slot(SlotCheck::Kind::Missing, "", ""), "the image is missing (/d/a.iso)"},
      {volume_state::Moved{a, true}, slot(SlotCheck::Kind::Bad, "The image looks damaged or incomplete.", "cut"),
       "the image is damaged (/d/a.iso)"},
      {volume_state::Moved{a, false}, slot(SlotCheck::Kind::Bad, "This is not a .murk disc.", ""),
       "not a disc of the series (/d/a.iso)"},
      {volume_state::Moved{a, false}, slot(SlotCheck::Kind::Bad, "This is Gleamrot (SLUS_901.02).", ""),
       "not this volume's disc (/d/a.iso): This is Gleamrot (SLUS_901.02)."},
      {volume_state::WantsSaltwhirl{}, empty, "needs Saltwhirl's disc too"},
      {volume_state::ReadyToBuild{}, empty, "not built yet"},
      {volume_state::NeedsRebuild{false}, empty, "needs a rebuild (the build is of another version, or was not finished)"},
      {volume_state::NeedsRebuild{true}, empty, "needs a rebuild (its disc image is another one now)"},
      {volume_state::Ready{}, empty, "built"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    EXPECT_EQ(state_words(c.state, c.slot), c.words);
  }
  EXPECT_EQ(plan_words(rebuild_plan::Nothing{}), "not due");
  EXPECT_EQ(plan_words(rebuild_plan::Rebuild{{"/a.iso"}}), "due, from /a.iso");
  // The last two paths are joined by "and" without a comma before it, and a single path stands
  // alone.
  EXPECT_EQ(plan_words(rebuild_plan::Rebuild{{"/a.iso", "/b.iso", "/c.iso"}}), "due, from /a.iso, /b.iso and /c.iso");
  // An empty list is still a rebuild that is due, made from what the build already holds. It must
  // not read like Nothing.
  EXPECT_EQ(plan_words(rebuild_plan::Rebuild{{}}), "due, of what the build holds");
  EXPECT_EQ(plan_words(rebuild_plan::Blocked{{0, 3}}), "waiting for the disc images of Saltwhirl and Brackmoore");
}

}  // namespace
}  // namespace tovel
