// The whole build in this process on two small synthetic discs: what it writes, what it
// reports, what it keeps, and that a failure or a cancel leaves the previous build as
// it was with no scratch file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <map>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "compiled_pair.h"
#include "elf_builder.h"
#include "folder_snapshot.h"
#include "iso_builder.h"
#include "tovel/build/driver.h"
#include "tovel/build/hash.h"
#include "tovel/build/stamp.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/gcmn.h"
#include "tovel/gen/elf.h"
#include "tovel/gen/source.h"
#include "tovel/gen/syms_driver.h"
#include "tovel/gen/volume.h"

namespace tovel::build {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::has_part_file;
using test::snapshot;

// Port data as the tests want it: a version file and one small table per volume.
class SmallPortData final : public port::PortData {
 public:
  // Makes need_volume_one refuse volumes other than index 0, as if the port data they take from
  // Saltwhirl could not be had.
  bool volume_one_missing = false;
  std::expected<void, std::string> need_volume_one(Volume v) const override {
    if (v.index() != 0 && volume_one_missing) return std::unexpected(fmt::format("{} needs Saltwhirl", v.title()));
    return {};
  }
  std::expected<std::vector<port::PortEntry>, std::string> make_port_data(const DiscSource& s) const override {
    // The volume is asked of the source itself, so an unreadable source fails here with the
    // reader's own message.
    auto v = s.volume();
    if (!v) return std::unexpected(v.error().display());
    // The last argument is 90 for volume 0 and 91 for volume 1, so the two tables are made from
    // different patterns.
    return std::vector<port::PortEntry>{{"TOVEL/VERSION", test::text_bytes("35\n")},
                                        {"TOVEL/TABLES/area.bin", test::pattern_bytes(5000, 90 + v->index())}};
  }
};

// Records what the build reports and can step in at a chosen point: `cancel_at` asks for a cancel
// at a progress event, `act` runs a function at a report line. Both work inside the build's own
// callbacks, so the moment does not depend on timing.
struct Sink final : BuildProgress {
  std::vector<std::string> lines;
  std::vector<ProgressEvent> events;
  // Asked for cancel once this event (volume, stage) is seen.
  std::optional<std::pair<std::uint8_t, BuildStage>> cancel_at;
  bool cancel = false;
  // Run once at the first line that starts with `at`, to break the build there.
  std::string at;
  std::function<void()> act;

  void line(std::string_view t) override {
    lines.emplace_back(t);
    // std::exchange empties `act` before the old function is called, so it runs once even if later
    // lines start with `at` too.
    if (act && !at.empty() && t.starts_with(at)) std::exchange(act, nullptr)();
  }
  void progress(const ProgressEvent& e) override {
    events.push_back(e);
    // This only raises the flag. The build learns of it when it next calls cancel_requested, and
    // the flag stays up for all later calls.
    if (cancel_at && cancel_at->first == e.volume && cancel_at->second == e.stage) cancel = true;
  }
  bool cancel_requested() override { return cancel; }
  // Compares whole lines; a line that merely starts with `t` does not count.
  bool has_line(std::string_view t) const { return std::find(lines.begin(), lines.end(), t) != lines.end(); }
};


// Holds two small synthetic discs that the tests share, and runs builds of them into scratch
// folders.
class Driver : public ::testing::Test {
 protected:
  // The images are written once for the whole suite and only read by the tests, which saves
  // running xorriso for each test.
  static void SetUpTestSuite() {
    // Without xorriso there is nothing to write; SetUp names the same tool before a test body
    // starts.
    if (!test::tool_available("xorriso")) return;
    dir_ = test::scratch_dir("driver");
    for (unsigned v = 0; v < 2; ++v) {
      Volume vol = Volume::from_index(v);
      Bytes gcmn = test::synthetic_gcmn(vol);
      rows_[v] = test::gcmn_row_for(vol, gcmn);
      test::IsoTree tree = test::series_disc(vol.serial(), gcmn);
      // Volume 1 gets a blank label on purpose, so that its container has to take the boot serial
      // as its name.
      tree.set_label(v == 0 ? "SALTWHIRL" : "");
      // The movies differ in size and content: 300000 bytes for volume 0 and 301000 for volume 1.
      tree.file("STREAM/MOVIE.PSS", test::pattern_bytes(300000 + v * 1000, 40 + v));
      tree.file("SHARED/SAME.BIN", test::pattern_bytes(200000, 77));  // on both discs
      tree.file("Tovel/OLD.BIN", test::pattern_bytes(100, 3));        // never carried over
      trees_[v] = tree;
      ASSERT_TRUE(tree.write(image(v)));
    }
  }
  void SetUp() override {
    TOVEL_NEED_TOOL("xorriso");
    // The rows stay in force after a test until they are replaced, so TearDown sets an empty table
    // again.
    set_known_gcmn_for_tests({rows_, 2});
  }
  void TearDown() override { set_known_gcmn_for_tests({}); }

  // File names count from 1 and indexes from 0: image(0) is vol1.iso.
  static fs::path image(unsigned v) { return dir_ / fmt::format("vol{}.iso", v + 1); }

  // Builds with the fixture's port data, so a test can change `port_` before the call. An empty
  // `discs` means that volumes can only come from the build already in `folder`.
  BuildResult run(const std::vector<fs::path>& discs, const fs::path& folder, Sink& sink, bool verify = true) {
    BuildOptions o;
    o.discs = discs;
    o.folder = folder;
    o.verify = verify;
    o.port = &port_;
    return build_in_folder(o, sink);
  }
  // A fresh folder holding a complete build of both volumes.
  fs::path built(std::string_view name) {
    fs::path folder = test::scratch_dir(name);
    Sink sink;
    auto r = run({image(0), image(1)}, folder, sink);
    EXPECT_TRUE(r);
    return folder;
  }

  // Static, because SetUpTestSuite has no fixture object to fill; `port_` below is made new for
  // each test.
  static inline fs::path dir_;
  static inline GcmnRow rows_[2];
  static inline test::IsoTree trees_[2];
  SmallPortData port_;
};

// Gives any result as text, so that a comparison that goes wrong shows what happened instead.
std::string failure(const BuildResult& r) {
  if (r) return "(success)";
  if (auto* f = std::get_if<Failed>(&r.error())) return f->text;
  return "(cancelled)";
}

TEST_F(Driver, WritesPackContainersReportAndStampThatReadBackAsTheImages) {
  fs::path folder = test::scratch_dir("driver_two");
  Sink sink;
  auto r = run({image(0), image(1)}, folder, sink);
  ASSERT_TRUE(r) << failure(r);
  for (const char* name : {"chunks.pak", "saltwhirl.disc", "gleamrot.disc", "build.txt", "stamp.txt"})
    EXPECT_TRUE(fs::exists(folder / name)) << name;
  EXPECT_FALSE(has_part_file(folder));

  for (unsigned v = 0; v < 2; ++v) {
    SCOPED_TRACE(v);
    // Files are read back through the finished container and compared with the tree the image was
    // made from, which covers the container and the pack behind it together.
    auto container = DiscSource::open(folder / Volume::from_index(v).container_name());
    ASSERT_TRUE(container) << container.error().display();
    for (const auto& [path, bytes] : trees_[v].files()) {
      // The disc's own Tovel/OLD.BIN is dropped by the build, so the tree still has it while the
      // container does not.
      if (is_port_path(path)) continue;
      auto read = container->read(path);
      ASSERT_TRUE(read) << path;
      EXPECT_EQ(*read, bytes) << path;
    }
    // The disc's own Tovel folder is gone; the only one is the port's.
    EXPECT_FALSE(container->find("TOVEL/OLD.BIN"));
    EXPECT_EQ(container->read("TOVEL/VERSION").value(), test::text_bytes("35\n"));
    // The port's folder starts at a fixed sector, whatever the size of the disc's own files.
    EXPECT_EQ(container->find("TOVEL")->sector, kPortSector);
  }
  // A blank volume identifier gives the boot serial as the container's name.
  EXPECT_EQ(DiscSource::open(folder / "gleamrot.disc")->label().value(), "SLUS_901.02");

  auto stamp = stamp::read(folder);
  ASSERT_TRUE(stamp);
  EXPECT_EQ(stamp->data, port::data_version());
  // A plain number, while a later test compares with stamp::kPackVersion: a new pack version has
  // to be entered here by hand.
  EXPECT_EQ(stamp->pack, 3u);
  ASSERT_EQ(stamp->discs.size(), 2u);
  EXPECT_EQ(stamp->discs[1].volume, Volume::from_index(1));
  EXPECT_EQ(stamp->discs[1].size, fs::file_size(image(1)));

  const std::string first = fmt::format("{}: .murk//Saltwhirl", image(0).string());
  EXPECT_EQ(sink.lines.front(), first);
  EXPECT_TRUE(sink.has_line(".murk//Saltwhirl (SALTWHIRL), 6 files from the image")) << fmt::format("{}", fmt::join(sink.lines, "\n"));
  EXPECT_TRUE(sink.has_line("2 disc(s): .murk//Saltwhirl (SALTWHIRL), .murk//Gleamrot (SLUS_901.02)"));
  EXPECT_TRUE(sink.has_line(".murk//Gleamrot: every file reads back as it was"));
  EXPECT_EQ(sink.lines.back(), fmt::format("the build is in {}; tovel-game finds it there", folder.string()));
  auto report = test::read_file(folder / "build.txt");
  // "2 disc(s):" is ten characters long. build.txt opens with this summary, while the lines sent
  // to the sink open with the first image's path.
  EXPECT_EQ(std::string(report.begin(), report.begin() + 10), "2 disc(s):");

  // The shared file's bytes are new only in the first volume.
  auto of_files = [&](unsigned nth) {
    std::vector<std::string> found;
    for (const auto& l : sink.lines)
      if (l.find(" of it new to the build") != std::string::npos) found.push_back(l);
    // at() throws if the build printed fewer such lines than asked for, which fails the test
    // instead of reading past the end.
    return found.at(nth);
  };
  EXPECT_NE(of_files(0), of_files(1));

  // Files, then port data 0 and 1 of 1, per volume; then verify of each.
  std::vector<std::pair<std::uint8_t, BuildStage>> order;
  // Runs of events with the same volume and stage are folded into one entry, so the check holds
  // however many steps a stage reports. The empty() test comes first because back() on an empty
  // vector is undefined.
  for (const ProgressEvent& e : sink.events)
    if (order.empty() || order.back() != std::pair{e.volume, e.stage}) order.emplace_back(e.volume, e.stage);
  // Both volumes are written in full before either is verified, since verification reads the
  // finished build.
  const std::vector<std::pair<std::uint8_t, BuildStage>> want = {
      {0, BuildStage::Files}, {0, BuildStage::PortData}, {1, BuildStage::Files}, {1, BuildStage::PortData},
      {0, BuildStage::Verify}, {1, BuildStage::Verify}};
  EXPECT_EQ(order, want);
  // The first event reports zero done, so a progress display starts from nothing.
  EXPECT_EQ(sink.events.front().done, 0u);
}

TEST_F(Driver, KeepsTheOtherVolumeFromTheBuildWithoutItsImage) {
  fs::path folder = built("driver_keep");
  Sink sink;
  // Only volume 1's image is given; volume 0 has to come out of the containers and pack already in
  // the folder.
  auto r = run({image(1)}, folder, sink);
  ASSERT_TRUE(r) << failure(r);
  EXPECT_TRUE(sink.has_line(fmt::format("keeping .murk//Saltwhirl from the build in {}", folder.string())));
  // "from the build" in place of "from the image", with the same count of 6 files: nothing was
  // lost on the way.
  EXPECT_TRUE(sink.has_line(".murk//Saltwhirl (SALTWHIRL), 6 files from the build"));
  auto read = DiscSource::open(folder / "saltwhirl.disc")->read("STREAM/MOVIE.PSS");
  // The size and pattern are those SetUpTestSuite used for volume 0, so the bytes are compared
  // with the source and not with an earlier read.
  EXPECT_EQ(read.value(), test::pattern_bytes(300000, 40));
  // The kept volume's stamp record is carried over.
  EXPECT_EQ(stamp::read(folder)->disc(Volume::from_index(0))->size, fs::file_size(image(0)));
}

TEST_F(Driver, BadInputFailsWithItsSentenceAndBuildsNothing) {
  fs::path bad = test::scratch_dir("driver_bad");
  // At 80000 bytes the file reaches well past sector 16, where a descriptor would be, so it is
  // refused for its content.
  test::write_file(bad / "noise.iso", test::pattern_bytes(80000, 5));
  Bytes cut = test::read_file(image(0));
  // 40 sectors are 81920 bytes: the volume descriptor is still there, but the files behind it are
  // cut off.
  cut.resize(40 * 2048);
  test::write_file(bad / "cut.iso", cut);
  fs::create_directories(bad / "empty");
  fs::create_directories(bad / "picked");
  // The names sort the other way round from the order of writing: a.ISO, volume 0, comes before
  // b.iso, volume 1. c.txt stands for files that are no images.
  test::write_file(bad / "picked" / "b.iso", test::read_file(image(1)));
  test::write_file(bad / "picked" / "a.ISO", test::read_file(image(0)));
  test::write_file(bad / "picked" / "c.txt", {1, 2, 3});

  struct Case {
    const char* name;
    std::vector<fs::path> discs;
    // Only a prefix, because some of the messages go on with text that the test does not fix.
    std::string want;  // a prefix of the failure text
    bool volume_one_missing = false;
  } cases[] = {
      {"not an image", {bad / "noise.iso"}, (bad / "noise.iso").string() + ": format: no primary volume descriptor"},
      {"truncated", {bad / "cut.iso"}, (bad / "cut.iso").string() + ": "},
      {"twice", {image(0), bad / "picked" / "a.ISO"},
       fmt::format("{} and {} are both .murk//Saltwhirl", image(0).string(), (bad / "picked" / "a.ISO").string())},
      {"folder's images in path order", {bad / "picked", image(1)},
       fmt::format("{} and {} are both .murk//Gleamrot", (bad / "picked" / "b.iso").string(), image(1).string())},
      {"empty folder", {bad / "empty"}, (bad / "empty").string() + ": no .iso in it"},
      {"nothing", {}, "no .murk disc given (--help)"},
      {"missing", {bad / "gone.iso"}, (bad / "gone.iso").string() + ": "},
      {"volume one missing", {image(1)}, ".murk//Gleamrot needs Saltwhirl", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path folder = test::scratch_dir(fmt::format("driver_bad_{}", c.name));
    // An old stamp without containers gives the snapshot something to lose while leaving no volume
    // to keep, so the rows with no image or only volume 1 cannot be filled from the folder.
    test::write_file(folder / "stamp.txt", test::text_bytes("data = 35\npack = 2\n"));
    auto before = snapshot(folder);
    port_.volume_one_missing = c.volume_one_missing;
    Sink sink;
    auto r = run(c.discs, folder, sink);
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // `want`.
    EXPECT_EQ(failure(r).rfind(c.want, 0), 0u) << failure(r);
    EXPECT_EQ(snapshot(folder), before);
  }
  port_.volume_one_missing = false;
}

TEST_F(Driver, CancelBeforeTheReplaceLeavesTheOldBuildAndAfterItOnlyNotes) {
  fs::path folder = built("driver_cancel");
  auto before = snapshot(folder);
  {
    Sink sink;
    // The cancel comes while the second volume's files are being written, when the first volume is
    // already done in scratch form.
    sink.cancel_at = {{1, BuildStage::Files}};
    auto r = run({image(0), image(1)}, folder, sink);
    ASSERT_FALSE(r);
    EXPECT_TRUE(std::holds_alternative<Cancelled>(r.error()));
    EXPECT_EQ(snapshot(folder), before);
  }
  {
    // Asked during port data: heard at the last check before the replace.
    Sink sink;
    sink.cancel_at = {{1, BuildStage::PortData}};
    auto r = run({image(0), image(1)}, folder, sink);
    ASSERT_FALSE(r);
    EXPECT_EQ(snapshot(folder), before);
  }
  {
    Sink sink;
    // Verification starts after the replace, too late to go back: the run succeeds and both
    // volumes are still checked.
    sink.cancel_at = {{0, BuildStage::Verify}};
    auto r = run({image(0), image(1)}, folder, sink);
    ASSERT_TRUE(r) << failure(r);
    // The sink goes on answering true at every later question, yet the note must appear once.
    EXPECT_EQ(std::count(sink.lines.begin(), sink.lines.end(),
                         "cancel asked after the new build replaced the old one; checking it to the end"),
              1);
    EXPECT_TRUE(sink.has_line(".murk//Gleamrot: every file reads back as it was"));
  }
  EXPECT_FALSE(has_part_file(folder));
}

// A process stopped between replacing the pack and the containers leaves old
// containers beside a new pack, and no stamp: the next build must not carry them over.
TEST_F(Driver, RefusesToKeepAContainerThatNoLongerMatchesThePack) {
  fs::path folder = built("driver_torn");
  // Another build's pack, where the same offsets hold other bytes.
  fs::path other = test::scratch_dir("driver_torn_other");
  Sink sink;
  // This build has volume 1 alone, so its pack is laid out differently from the one the containers
  // in `folder` were written against.
  ASSERT_TRUE(run({image(1)}, other, sink));
  fs::copy_file(other / "chunks.pak", folder / "chunks.pak", fs::copy_options::overwrite_existing);
  fs::remove(folder / "stamp.txt");
  auto before = snapshot(folder);
  Sink again;
  // With no image given, both volumes would have to be kept from the folder, which brings the
  // mismatch to light.
  auto r = run({}, folder, again);
  ASSERT_FALSE(r);
  // Either the first volume's name or the folder's path may open the message, depending on where
  // the mismatch is noticed.
  EXPECT_EQ(failure(r).rfind(".murk//Saltwhirl: ", 0) == 0 || failure(r).rfind(folder.string(), 0) == 0, true)
      << failure(r);
  EXPECT_EQ(snapshot(folder), before);
}

// A build that fails or stops after the pack and containers were replaced must neither
// read as current nor lose what the old stamp knew of the volumes it kept.
TEST_F(Driver, AFailureAfterTheReplaceKeepsTheKeptVolumesRecords) {
  const Volume kept = Volume::from_index(1);
  // Takes the expected record from a separate build of the same images. The record is returned by
  // value, so it does not depend on that folder afterwards.
  const auto kept_record = [&] {
    fs::path folder = built("driver_records_first");
    return stamp::read(folder)->disc(kept).value();
  }();
  struct Case {
    const char* name;
    const char* at;  // the report line at which the build is broken
    // `breaks` runs in the middle of the build and `mends` undoes it afterwards, so the follow-up
    // build meets a sound folder.
    std::function<void(const fs::path&)> breaks, mends;
    std::string want;  // the failure text, after the folder
  } cases[] = {
      {"a container reads back wrong", "2 disc(s): ",
       [](const fs::path& folder) {
         // Every byte past the header of a small pack is chunk payload.
         Bytes pack = test::read_file(folder / "chunks.pak");
         // Changes 64 bytes from the middle of the pack without changing its length. The line that
         // triggers this counts 2 discs though one image was given, because the kept volume is
         // included.
         for (std::size_t i = pack.size() / 2; i < pack.size() / 2 + 64; ++i) pack[i] ^= 0x5A;
         test::write_file(folder / "chunks.pak", pack);
       },
       [](const fs::path& folder) {
         Bytes pack = test::read_file(folder / "chunks.pak");
         // The same XOR again restores the bytes: b ^ 0x5A ^ 0x5A is b.
         for (std::size_t i = pack.size() / 2; i < pack.size() / 2 + 64; ++i) pack[i] ^= 0x5A;
         test::write_file(folder / "chunks.pak", pack);
       },
       ""},
      {"the stamp cannot be written", ".murk//Gleamrot: every file reads back",
       [](const fs::path& folder) { fs::create_directories(folder / "stamp.txt.part" / "x"); },
       [](const fs::path& folder) { fs::remove_all(folder / "stamp.txt.part"); }, "stamp.txt.part: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path folder = built(fmt::format("driver_records_{}", c.name));
    // Two builds of the same images must give equal records, or the comparisons after the failure
    // would mean nothing.
    ASSERT_EQ(stamp::read(folder)->disc(kept), kept_record);
    Sink sink;
    sink.at = c.at;
    // The captures by reference are sound because run() calls this before it returns, while `c`
    // and `folder` still exist.
    sink.act = [&] {
      // Mid-replace the folder already reads as one to remake.
      for (Volume v : Volume::all()) {
        // Asked for all volumes, including those this build does not have.
        EXPECT_FALSE(stamp::current(stamp::read(folder), v, std::nullopt)) << v.title();
      }
      c.breaks(folder);
    };
    auto r = run({image(0)}, folder, sink);
    ASSERT_FALSE(r);
    // The first case breaks the pack and does not fix the wording of the message, only that the
    // run fails.
    if (!c.want.empty()) {
      EXPECT_EQ(failure(r).rfind((folder / c.want).string(), 0), 0u) << failure(r);
    }
    // Has to come before the next build, which takes the kept volume's bytes out of this pack.
    c.mends(folder);

    auto left = stamp::read(folder);
    ASSERT_TRUE(left) << "the records are gone";
    EXPECT_FALSE(stamp::current(left, Volume::from_index(0), std::nullopt));
    // The stamp still knows both facts: whose records it holds, and that the build did not finish.
    // Its pack number is the current one, so that number is not what makes it out of date.
    EXPECT_FALSE(stamp::current(left, kept, std::nullopt));
    EXPECT_EQ(left->disc(kept), kept_record);
    EXPECT_EQ(left->pack, stamp::kPackVersion);

    // The next build of the one image keeps the other volume with its record again.
    Sink next;
    ASSERT_TRUE(run({image(0)}, folder, next)) << failure(r);
    // A completed run makes the kept volume current again although its image was not given in
    // either run.
    EXPECT_TRUE(stamp::current(stamp::read(folder), kept, std::nullopt));
    EXPECT_EQ(stamp::read(folder)->disc(kept), kept_record);
    EXPECT_FALSE(has_part_file(folder));
  }
}

// The symbol list's failure names the list, not the scratch file beside it.
TEST_F(Driver, ASymbolListThatCannotBeWrittenNamesItsFile) {
  fs::path folder = built("driver_symbols_fail");
  const fs::path syms = folder / "syms";
  // A non-empty folder takes the place of the list's scratch file, so opening that file for
  // writing fails. The message must still give the name without ".part".
  fs::create_directories(syms / "SLUS_901.01.syms.part" / "x");
  // The program cache is per thread: a program with one symbol stands in for the disc's.
  std::thread([&] {
    test::ElfBuilder elf;
    // Two words are 8 bytes, the size given to the symbol below, so the function fills the whole
    // section.
    auto main = elf.add_section("main", 0x00100000, test::words({0x03E00008, 0}));
    elf.add_segment({main});
    elf.add_symbol("entry", 0x00100000, 8, main, elf::kSttFunc);
    auto program = Program::load(elf.build());
    // A fatal assertion here leaves only the lambda, so the thread still ends and is joined.
    ASSERT_TRUE(program);
    volume::insert({std::make_shared<const Program>(std::move(*program)), std::nullopt, 0});
    BuildOptions o;
    o.folder = folder;
    o.symbols = syms;
    o.port = &port_;
    Sink sink;
    auto r = build_in_folder(o, sink);
    ASSERT_FALSE(r);
    // "Is a directory" is the system's message for opening a folder for writing.
    EXPECT_EQ(failure(r), fmt::format("{}: Is a directory", (syms / "SLUS_901.01.syms").string()));
  }).join();
}

TEST_F(Driver, SymbolsOnlyRunLeavesNoScratchPack) {
  fs::path folder = built("driver_symbols");
  // With volume 0's container gone, volume 1 has nothing to carry names from. The run reports that
  // as a line and still succeeds.
  fs::remove(folder / "saltwhirl.disc");
  BuildOptions o;
  o.folder = folder;
  o.symbols = folder / "syms";
  o.port = &port_;
  Sink sink;
  auto r = build_in_folder(o, sink);
  ASSERT_TRUE(r) << failure(r);
  EXPECT_TRUE(sink.has_line(".murk//Gleamrot: no names (the carried names need Saltwhirl's disc in the build)"));
  // No image was given, so this run has no pack to replace and must not leave one half made.
  EXPECT_FALSE(fs::exists(folder / "chunks.pak.part"));
}

// A symbols run over a compiled pair: volume 1 with symbols and a stripped volume 2 of the
// same functions moved; the second's list is the one the symbol carrying makes.
TEST_F(Driver, ASymbolsRunWritesTheCarriedListOfAStrippedVolume) {
  if (!test::have_cross_compiler()) {
    // Where CI is "true" a missing compiler is a failure, so the test cannot drop out unnoticed;
    // elsewhere it is a skip.
    const char* ci = std::getenv("CI");
    if (ci && std::string_view(ci) == "true") FAIL() << "needs mipsel-linux-gnu-gcc";
    GTEST_SKIP() << "needs mipsel-linux-gnu-gcc and mipsel-linux-gnu-strip";
  }
  const fs::path dir = test::scratch_dir("driver_pair");
  auto pair = test::compile_pair(dir / "build", {.seed = 5, .main_functions = 60});
  ASSERT_TRUE(pair) << pair.error();
  const fs::path discs[] = {dir / "vol1.iso", dir / "vol2.iso"};
  GcmnRow rows[2];
  for (unsigned v = 0; v < 2; ++v) {
    // `twin` becomes the second volume's disc, the one whose names have to be found through the
    // first.
    const test::VolumeFiles& files = v == 0 ? pair->volume1 : pair->twin;
    ASSERT_TRUE(test::write_volume_disc(discs[v], files, Volume::from_index(v).serial()));
    rows[v] = test::gcmn_row_for(Volume::from_index(v), files.modules.at("gcmn"));
  }
  // Replaces the rows from SetUp, because the compiled gcmn modules are not the synthetic ones
  // those rows describe.
  set_known_gcmn_for_tests({rows, 2});
  const fs::path folder = dir / "out";
  Sink sink;
  std::string report;
  // The program cache is per thread, so a new thread starts without programs from other tests and
  // takes its own away when it ends.
  std::thread([&] {
    BuildOptions o;
    o.discs = {discs[0], discs[1]};
    o.folder = folder;
    o.symbols = folder / "syms";
    o.port = &port_;
    testing::internal::CaptureStderr();
    auto r = build_in_folder(o, sink);
    // Taken before the ASSERT: a failed ASSERT leaves the lambda, and the capture of stderr would
    // stay open.
    report = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(r) << failure(r);
  }).join();
  // Fixes the table's header and its first row's name, including the column spacing; the numbers
  // are left free.
  EXPECT_TRUE(report.find("GLE:\nsection    src fns   exact   call  order  globals\nmain ") != std::string::npos)
      << report;
  for (const char* line : {"callees   ", "cross     ", "code      ", "pointer   ", "layout    ", "content   ",
                           "ref       ", "prefix    ", "late      ", "ctor      ", "overload  "})
    EXPECT_NE(report.find(fmt::format("\n{}", line)), std::string::npos) << line;
  std::string list;
  // Makes the list a second time with an empty program cache, so agreement with the written file
  // does not come from programs the build had loaded. Index 1 is the stripped volume.
  std::thread([&] {
    testing::internal::CaptureStderr();
    auto text = syms::carried_list(1);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(text) << text.error();
    list = *text;
  }).join();
  // Clears the discs and the carried list, which would otherwise outlast this test. It has to
  // follow the carried_list call above.
  for (auto v : Volume::all()) source::set_disc(v, {});
  source::set_carried_list(nullptr);
  const fs::path written = folder / "syms" / "SLUS_901.02.syms";
  // Binary mode keeps line ends as they are, so the comparison is byte for byte.
  std::ifstream in(written, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), list);
  // Two of the list's lines are not names: a list with 62 line ends has 60 names.
  const auto names = std::count(list.begin(), list.end(), '\n') - 2;
  EXPECT_TRUE(sink.has_line(fmt::format("{} names of .murk//Gleamrot -> {}", names, written.string())));
}

// The first path component has to be the whole name in any case, with "/" or "\" after it or
// nothing. "TOVELS/X" is longer, "tove" shorter, and in "DATA/TOVEL" the name is not at the root.
TEST(DriverPaths, PortPathsAreTheTovelFolderInAnyCase) {
  struct Case {
    const char* path;
    bool port;
  } cases[] = {{"TOVEL", true},       {"tovel/VERSION", true}, {"Tovel\\X", true}, {"TOVELS/X", false},
               {"DATA/TOVEL", false}, {"", false},             {"tove", false}};
  for (const Case& c : cases) EXPECT_EQ(is_port_path(c.path), c.port) << c.path;
}

}  // namespace
}  // namespace tovel::build
