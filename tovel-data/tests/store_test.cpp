/*
 * Checks how Store finds the bytes of a table group, decodes them once and keeps the record. The
 * bytes come from a registered disc or, with none registered, from the development folder under
 * the source tree, and the tests build both in scratch folders. The checked calls return an error,
 * while the plain ones end the process with the same message, which is why many cases run both.
 * Decoded records and the choice of current volume are kept after their first use, so the order of
 * set_disc calls and reads matters throughout. Failures and raw bytes are not kept, and the later
 * tests change files on disk between reads to show it.
 */
#include "tovel/data/store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "container_builder.h"
#include "iso_builder.h"
#include "placement_builder.h"
#include "tovel/data/datadir.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/gcmn.h"

namespace tovel::store {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::TableBytes;

// A small record for the store's own tests: a number and a text.
struct Note {
  std::uint32_t number;
  // A view owns no characters, so the bytes behind it have to live as long as the record that the
  // store hands out.
  std::string_view text;
  // Items in braces are evaluated from left to right, so the number is read before the text, the
  // order in which note_bytes writes them.
  static Note read(TableReader& r) { return {r.u32(), r.text()}; }
};
// A second record type, used to ask for a group that has already been read as a Note.
struct Other {
  std::uint32_t number;
  static Other read(TableReader& r) { return {r.u32()}; }
};

// The bytes are a 32-bit number, a 32-bit text length and then the characters without padding, so
// a Note with the text "x" takes nine bytes.
Bytes note_bytes(std::uint32_t number, std::string_view text) { return TableBytes().u32(number).text(text).bytes(); }

Volume vol(unsigned i) { return Volume::from_index(i); }

// The text as a death test's pattern that matches it literally: each of the pattern's
// operators gets a backslash.
std::string escaped(std::string_view text) {
  constexpr std::string_view kOperators = ".^$|()[]{}*+?\\";
  std::string out;
  for (const char c : text) {
    // For example, fonts.bin becomes fonts\.bin. A bare dot would match any character, and a
    // bracket or plus sign in a path would change the meaning of the pattern.
    if (kOperators.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// A store over its own scratch source tree, so cells never leak between cases.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test::scratch_dir("store");
    // Made here and not as a plain member, because the store needs its root when it is
    // constructed.
    store_ = std::make_unique<Store>(root_);
  }
  // Writes straight to disk without telling the store, so the file counts only for reads that
  // happen afterwards and have no kept record.
  void dev_file(Volume v, Group g, const Bytes& bytes) {
    test::write_file(store_->dev_tables_dir(v) / fmt::format("{}.bin", group_name(g)), bytes);
  }
  fs::path root_;
  std::unique_ptr<Store> store_;
};

TEST_F(StoreTest, DevelopmentFolderIsUnderTheSourceTree) {
  EXPECT_EQ(store_->dev_tables_dir(vol(2)), root_ / "work/data/fernhold/TABLES");
  // The free function takes no root and uses the build's own source tree, here in canonical form,
  // while the member uses the root its store was given.
  EXPECT_EQ(dev_tables_dir(vol(0)), fs::weakly_canonical(TOVEL_SOURCE_ROOT) / "work/data/saltwhirl/TABLES");
}

TEST_F(StoreTest, ReadsAGroupFromEachSource) {
  // The development folder, with no disc registered.
  dev_file(vol(1), Group::Fonts, note_bytes(1, "dev"));
  const Note& dev = store_->group<Note>(vol(1), Group::Fonts, &Note::read);
  EXPECT_EQ(dev.number, 1u);
  EXPECT_EQ(dev.text, "dev");

  // A converted container with the chunk pack beside it.
  const auto disc = test::write_container(root_ / "game", vol(2),
                                          {{"DATA/GCMN.PRG", Bytes(10, 1)},
                                           {"TOVEL/TABLES/fonts.bin", note_bytes(2, "container")}});
  store_->set_disc(vol(2), disc);
  EXPECT_EQ(store_->disc(vol(2)), disc);
  EXPECT_EQ(store_->group<Note>(vol(2), Group::Fonts, &Note::read).text, "container");
  // The raw call gives the group's bytes before any decoding, and it works the same after the
  // group has been decoded.
  EXPECT_EQ(store_->read_group_bytes(vol(2), Group::Fonts), note_bytes(2, "container"));
}

TEST_F(StoreTest, ReadsAGroupFromAnImagesPortFolder) {
  TOVEL_NEED_TOOL("xorriso");
  const Bytes gcmn = test::synthetic_gcmn(vol(3));
  const GcmnRow row = test::gcmn_row_for(vol(3), gcmn);
  // Registered before the image is opened, so that the made-up disc is known as volume 3.
  set_known_gcmn_for_tests({&row, 1});
  // Moves the port data under this test's scratch folder, so the folder found for the image below
  // lies there too.
  DataDir::set_root(root_ / "home");
  const auto image = root_ / "brack.iso";
  ASSERT_TRUE(test::series_disc("SLUS_901.04", gcmn).write(image));
  auto port = DataDir::data_for_disc(image);
  ASSERT_TRUE(port);
  // For an image, groups are files in the TABLES folder of its port data. A container holds them
  // inside itself, under TOVEL/TABLES.
  test::write_file(*port / "TABLES/title.bin", note_bytes(4, "image"));
  store_->set_disc(vol(3), image);
  EXPECT_EQ(store_->group<Note>(vol(3), Group::Title, &Note::read).text, "image");
  // The image itself holds no port data: a group missing from the folder is named by
  // its inner path.
  EXPECT_EQ(store_->group_checked<Note>(vol(3), Group::Voice, &Note::read).error(),
            fmt::format("{} TOVEL/TABLES/voice.bin: not found: TOVEL/TABLES/voice.bin", image.string()));
  set_known_gcmn_for_tests({});
}

TEST_F(StoreTest, EachFailureHasItsMessage) {
  const auto broken = root_ / "broken.iso";
  // Sector 16 of an ISO image starts at byte 32768, so a file of 1000 bytes cannot hold the volume
  // descriptor.
  test::write_file(broken, Bytes(1000, 0));
  // Holds no table groups at all. It is written for volume 0 and registered below for volume 1,
  // and the missing group is still what gets reported.
  const auto container = test::write_container(root_ / "game", vol(0), {{"DATA/GCMN.PRG", Bytes(10, 1)}});
  const auto dev = store_->dev_tables_dir(vol(1)) / "world.bin";
  struct Case {
    const char* name;
    std::optional<fs::path> disc;
    std::string message;
  } cases[] = {
      {"a disc that does not open", broken,
       fmt::format("{}: format: no primary volume descriptor at sector 16", broken.string())},
      {"a group missing from the disc", container,
       fmt::format("{} TOVEL/TABLES/world.bin: not found: TOVEL/TABLES/world.bin", container.string())},
      {"a missing development file", std::nullopt,
       fmt::format("{}: No such file or directory: .murk//Gleamrot's tables are made by tovel-quodle --build from "
                   "the disc image, or copied here from a build's port data",
                   dev.string())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty path takes the registration away, which sends the last case to the development
    // folder.
    store_->set_disc(vol(1), c.disc);
    // Every case asks for the same volume and group, so this works only because a failed read
    // leaves nothing behind in the store.
    EXPECT_EQ(store_->group_checked<Note>(vol(1), Group::World, &Note::read).error(), c.message);
    EXPECT_EQ(store_->read_group_bytes_checked(vol(1), Group::World).error(), c.message);
    // The death test runs the call in a child process, so ending it leaves this store and the
    // remaining cases untouched.
    EXPECT_DEATH((void)store_->group<Note>(vol(1), Group::World, &Note::read), escaped(c.message));
  }
}

TEST_F(StoreTest, MismatchedBytesStopNamingTheVolumeAndGroup) {
  struct Case {
    const char* name;
    // The first blob is a nine-byte Note with one byte more. The second promises eight characters
    // and has three: the reader has used 8 of 11 bytes when it wants 8 more, and the position in
    // the message is the one before the text.
    Bytes bytes;
    std::string message;
  } cases[] = {
      {"one byte left over", TableBytes().u32(1).text("x").u8(0).bytes(), ".murk//Fernhold's combat: 1 bytes left over"},
      {"cut in the text", TableBytes().u32(1).u32(8).raw("abc").bytes(),
       ".murk//Fernhold's combat: ends at 8 of 11 wanting 8 more"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dev_file(vol(2), Group::Combat, c.bytes);
    EXPECT_EQ(store_->group_checked<Note>(vol(2), Group::Combat, &Note::read).error(), c.message);
    EXPECT_DEATH((void)store_->group<Note>(vol(2), Group::Combat, &Note::read), escaped(c.message));
  }
}

TEST_F(StoreTest, ChoosesTheCurrentVolume) {
  struct Case {
    const char* name;
    std::vector<unsigned> registered;
    std::vector<unsigned> dev_files;
    // Registered discs come first, the lowest volume among them winning in whatever order they
    // were added. Development files count only when there is no disc: discs 2 and 3 beat a file
    // for volume 0. With neither, the answer is volume 0.
    unsigned current;
  } cases[] = {
      {"nothing anywhere", {}, {}, 0},
      {"discs of volumes 2 and 3 only", {2, 3}, {0}, 2},
      {"development files of volumes 1 and 3 only", {}, {1, 3}, 1},
      {"the lowest disc", {3, 1}, {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a store of its own, as registrations and a choice already made would carry
    // over to the next.
    Store store(test::scratch_dir("store_current"));
    // The path does not exist, which shows that choosing a volume goes by the registration and
    // does not open the disc.
    for (unsigned v : c.registered) store.set_disc(vol(v), root_ / "never-opened.disc");
    for (unsigned v : c.dev_files)
      test::write_file(store.dev_tables_dir(vol(v)) / "kanji.bin", note_bytes(v, "k"));
    EXPECT_EQ(store.current_volume(Group::Kanji), vol(c.current));
  }
  // A folder of the group's name is no development file; a link to a file is.
  Store store(test::scratch_dir("store_links"));
  fs::create_directories(store.dev_tables_dir(vol(0)) / "kanji.bin");
  test::write_file(root_ / "real.bin", note_bytes(1, "k"));
  fs::create_directories(store.dev_tables_dir(vol(2)));
  fs::create_symlink(root_ / "real.bin", store.dev_tables_dir(vol(2)) / "kanji.bin");
  // Counting the folder would give volume 0, and so would ignoring the link, since nothing would
  // then be found. Only the right handling of both gives 2.
  EXPECT_EQ(store.current_volume(Group::Kanji), vol(2));
}

TEST_F(StoreTest, CurrentAndPerVolumeAccessorsShareTheRecord) {
  dev_file(vol(1), Group::Combat, note_bytes(11, "combat"));
  dev_file(vol(3), Group::Combat, note_bytes(33, "combat"));
  const Note& current = store_->current<Note>(Group::Combat, &Note::read);
  EXPECT_EQ(current.number, 11u);
  // The addresses are compared because both calls must reach one record; equal contents could also
  // come from two separate reads.
  EXPECT_EQ(&current, &store_->group<Note>(vol(1), Group::Combat, &Note::read));
  EXPECT_EQ(store_->current_checked<Note>(Group::Combat, &Note::read).value(), &current);
}

TEST_F(StoreTest, KeepsTheFirstRecordAfterReRegistration) {
  const auto a = test::write_container(root_ / "a", vol(0), {{"TOVEL/TABLES/title.bin", note_bytes(1, "first")}});
  const auto b = test::write_container(root_ / "b", vol(0), {{"TOVEL/TABLES/title.bin", note_bytes(2, "second")}});
  const auto c = test::write_container(root_ / "c", vol(1), {{"TOVEL/TABLES/title.bin", note_bytes(3, "other")},
                                                            {"TOVEL/TABLES/voice.bin", note_bytes(4, "voice")}});
  store_->set_disc(vol(0), a);
  const Note& first = store_->group<Note>(vol(0), Group::Title, &Note::read);
  store_->set_disc(vol(0), b);
  // Volume 0 now points at b, but its title group was decoded from a and stays. References handed
  // out earlier depend on this, since replacing the record would leave them dangling.
  EXPECT_EQ(&store_->group<Note>(vol(0), Group::Title, &Note::read), &first);
  EXPECT_EQ(first.text, "first");

  // The current choice is made at each group's own first use and then kept.
  store_->set_disc(vol(0), std::nullopt);
  store_->set_disc(vol(1), c);
  // The earlier group calls named their volume and so made no current choice for this group. It is
  // made here, with volume 1 holding the only disc.
  EXPECT_EQ(store_->current<Note>(Group::Title, &Note::read).text, "other");
  // Volume 0 has the lower disc again, but the title group already settled on volume 1 and must
  // not move.
  store_->set_disc(vol(0), b);
  EXPECT_EQ(store_->current<Note>(Group::Title, &Note::read).text, "other");
  dev_file(vol(0), Group::Voice, note_bytes(5, "dev voice"));
  // Without this, b would make volume 0 the lowest disc, and b holds no voice group. With it gone,
  // volume 1's disc still goes before the development file of volume 0.
  store_->set_disc(vol(0), std::nullopt);
  EXPECT_EQ(store_->current<Note>(Group::Voice, &Note::read).text, "voice");
}

TEST_F(StoreTest, TwoThreadsAtOnceCauseOneRead) {
  dev_file(vol(0), Group::Effect, note_bytes(7, "effect"));
  // Atomic because the byte source may run on either thread, and on both if the store fails to
  // hold the second one back.
  std::atomic<int> reads{0};
  store_->set_byte_source([&](Volume v, Group g) {
    ++reads;
    // Long enough that the second caller arrives while the first still reads.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Passes on to the store's usual lookup, so the only difference from a normal read is the
    // count and the delay.
    return store_->read_from_disc_or_dev(v, g);
  });
  const Note* seen[2] = {};
  // Each thread writes a slot of its own, and the slots are read only after both joins, so the
  // test needs no lock.
  std::thread t1([&] { seen[0] = &store_->group<Note>(vol(0), Group::Effect, &Note::read); });
  std::thread t2([&] { seen[1] = &store_->group<Note>(vol(0), Group::Effect, &Note::read); });
  t1.join();
  t2.join();
  EXPECT_EQ(reads.load(), 1);
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0]->number, 7u);
}

TEST_F(StoreTest, ACellOfAnotherTypeStops) {
  dev_file(vol(0), Group::Book, note_bytes(7, "book"));
  (void)store_->group<Note>(vol(0), Group::Book, &Note::read);
  // Reading these 12 bytes as Other would take 4 and leave 8 over. The message is about the type
  // instead, so the kept record's type is checked before anything is decoded.
  EXPECT_EQ(store_->group_checked<Other>(vol(0), Group::Book, &Other::read).error(), "a group read as another type");
  EXPECT_DEATH((void)store_->group<Other>(vol(0), Group::Book, &Other::read), "a group read as another type");
}

TEST_F(StoreTest, ADiscThatGoesAwayStopsAndCachesNothing) {
  const auto disc = test::write_container(root_ / "game", vol(2), {{"TOVEL/TABLES/race.bin", note_bytes(9, "race")}});
  store_->set_disc(vol(2), disc);
  const auto aside = root_ / "aside.disc";
  fs::rename(disc, aside);
  auto gone = store_->group_checked<Note>(vol(2), Group::Race, &Note::read);
  ASSERT_FALSE(gone);
  // Only the start is compared, which must be the path of the registered disc; the reason after it
  // is left open.
  EXPECT_TRUE(gone.error().starts_with(disc.string() + ": ")) << gone.error();
  fs::rename(aside, disc);
  // Success after the file is back shows that the failed attempt was not stored as the group's
  // result.
  EXPECT_EQ(store_->group<Note>(vol(2), Group::Race, &Note::read).number, 9u);
}

// The container stays open between groups, yet a read after its files change sees the
// change exactly as a fresh store would: a build's replacement, a removal, a broken file.
TEST_F(StoreTest, AContainerKeptOpenIsReadAfreshOnceItsFilesChange) {
  // Made once for all cases, though replace moves it away. That works because a single case uses
  // replace.
  const auto next = test::write_container(root_ / "next", vol(3), {{"TOVEL/TABLES/book.bin", note_bytes(2, "new")}});
  // A container is two files, the disc file and the chunks.pak beside it, and both have to be
  // moved for the new contents to be whole.
  const auto replace = [&](const fs::path& disc) {
    fs::rename(next.parent_path() / "chunks.pak", disc.parent_path() / "chunks.pak");
    fs::rename(next, disc);
  };
  const auto remove = [](const fs::path& disc) { fs::remove(disc); };
  // Leaves the disc file in place, so a change in the pack alone must be noticed too.
  const auto remove_chunks = [](const fs::path& disc) { fs::remove(disc.parent_path() / "chunks.pak"); };
  const auto overwrite = [](const fs::path& disc) { test::write_file(disc, Bytes(1000, 0)); };
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> change;
    bool readable;
  } cases[] = {{"replaced", replace, true},
               {"removed", remove, false},
               {"chunks_removed", remove_chunks, false},
               {"overwritten", overwrite, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto folder = root_ / c.name;
    const auto disc = test::write_container(folder, vol(3), {{"TOVEL/TABLES/book.bin", note_bytes(1, "old")},
                                                             {"TOVEL/TABLES/race.bin", note_bytes(3, "race")}});
    Store kept(root_);
    kept.set_disc(vol(3), disc);
    // This first read opens the container, so the change further down meets a store that already
    // has it open.
    ASSERT_EQ(kept.read_group_bytes_checked(vol(3), Group::Race), note_bytes(3, "race"));
    // The same group is read again after the change. Raw reads are not kept as decoded records
    // are, so the second read can give other bytes.
    EXPECT_EQ(kept.read_group_bytes_checked(vol(3), Group::Book), note_bytes(1, "old"));
    c.change(disc);
    Store fresh(root_);
    fresh.set_disc(vol(3), disc);
    // Compares whole results, bytes or error text, so the kept store must fail with the same
    // message as one that has never opened the container.
    EXPECT_EQ(kept.read_group_bytes_checked(vol(3), Group::Book), fresh.read_group_bytes_checked(vol(3), Group::Book));
    if (c.readable)
      EXPECT_EQ(kept.read_group_bytes_checked(vol(3), Group::Book), note_bytes(2, "new"));
    else
      EXPECT_FALSE(kept.read_group_bytes_checked(vol(3), Group::Book));
  }
}

// A caller's check of the image opens the container its groups are read from: the
// groups after it find it open, and a changed file is opened anew, as a group's read does.
TEST_F(StoreTest, TheDiscOpenedForACheckIsTheOneItsGroupsRead) {
  const auto disc = test::write_container(root_ / "checked", vol(1), {{"TOVEL/TABLES/race.bin", note_bytes(4, "race")}});
  Store store(root_);
  store.set_disc(vol(1), disc);
  auto opened = store.opened_disc(vol(1));
  ASSERT_TRUE(opened) << opened.error().display();
  EXPECT_TRUE((*opened)->find("TOVEL/TABLES/race.bin"));
  EXPECT_EQ(store.read_group_bytes_checked(vol(1), Group::Race), note_bytes(4, "race"));
  // Equal handles mean that the group read in between neither closed the container nor opened
  // another.
  EXPECT_EQ(*store.opened_disc(vol(1)), *opened);

  const auto next = test::write_container(root_ / "next1", vol(1), {{"TOVEL/TABLES/race.bin", note_bytes(5, "new")}});
  fs::rename(next.parent_path() / "chunks.pak", disc.parent_path() / "chunks.pak");
  fs::rename(next, disc);
  auto again = store.opened_disc(vol(1));
  ASSERT_TRUE(again);
  // The replaced files must give a new handle; the old one would still stand for the former
  // contents.
  EXPECT_NE(*again, *opened);
  EXPECT_EQ(store.read_group_bytes_checked(vol(1), Group::Race), note_bytes(5, "new"));

  const auto missing = root_ / "missing.disc";
  store.set_disc(vol(2), missing);
  auto gone = store.opened_disc(vol(2));
  ASSERT_FALSE(gone);
  // A registered path that cannot be opened gives an ordinary error, the same as from opening it
  // directly. Asking for a volume with no disc registered ends the process instead, as the next
  // test shows.
  EXPECT_EQ(gone.error().display(), DiscSource::open(missing).error().display());
}

TEST(StoreDeathTest, OpeningTheDiscOfAVolumeWithNoneStops) {
  Store store(test::scratch_dir("store_no_disc"));
  EXPECT_DEATH((void)store.opened_disc(vol(3)), "has no disc registered to open");
}

TEST(StoreDeathTest, CurrentWithNothingStopsNamingTheFirstVolume) {
  const auto root = test::scratch_dir("store_nothing");
  Store store(root);
  // With no disc and no development file the choice falls on volume 0, whose missing fonts.bin
  // then stops the read. The pattern ends in the middle of the message, which is enough because a
  // death test looks for a match anywhere in the output.
  EXPECT_DEATH((void)store.current<Note>(Group::Fonts, &Note::read),
               escaped(fmt::format("{}: No such file or directory: .murk//Saltwhirl's tables are made by",
                                   (store.dev_tables_dir(vol(0)) / "fonts.bin").string())));
}

}  // namespace
}  // namespace tovel::store
