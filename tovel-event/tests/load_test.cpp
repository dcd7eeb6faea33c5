// Loading a volume's scripts: the build's file or the disc, the boot file SYSTEM.CNF
// names, the file the build writes, and the one list a volume keeps per process.
#include "tovel/event/load.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "container_builder.h"
#include "event_lists.h"
#include "interpreter_fixture.h"
#include "iso_builder.h"
#include "script_image.h"
#include "tovel/data/gcmn.h"
#include "tovel/event/official/bytecode.h"
#include "tovel/event/text.h"

namespace tovel::event {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes as_bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// A boot executable of volume code 0 holding the events.
Bytes boot_file(std::span<const ScriptEvent> events) {
  std::vector<tovel::test::ImageEvent> image;
  for (const auto& e : events) image.push_back(tovel::test::image_event(0, e));
  // The script image is laid out first, at 0x00500000, and the interpreter is then built around
  // it, so locating the tables in the ELF leads to these events.
  return tovel::test::interpreter_fixture(
             tovel::test::in_fixture({}, tovel::test::script_image(0x00500000, image)))
      .elf;
}

// Gives each test an empty list cache and one known disc. load_scripts keeps a volume's list for
// the life of the process, and a source is identified by its GCMN.PRG among the known rows, so
// both are set before a source is opened and cleared afterwards; otherwise one test's list would
// answer for the next.
class LoadScripts : public ::testing::Test {
 protected:
  static constexpr Volume kVolume = Volume::all()[0];

  void SetUp() override {
    forget_loaded_scripts_for_tests();
    gcmn_ = tovel::test::synthetic_gcmn(kVolume);
    row_ = tovel::test::gcmn_row_for(kVolume, gcmn_);
    // The span points at row_, which is a member so that it stays valid until TearDown replaces
    // the span with an empty one.
    set_known_gcmn_for_tests({&row_, 1});
    // Decoding yields events in the form the console holds, so the generated ones are put in that
    // form first and can then be compared with the loaded list for equality.
    disc_events_ = tovel::test::as_console_holds(0, event::test::generated_events(6));
  }
  void TearDown() override {
    set_known_gcmn_for_tests({});
    forget_loaded_scripts_for_tests();
  }

  // A converted container of the volume with the disc's files and the extra ones.
  std::filesystem::path container(std::string_view name, tovel::test::ContainerFiles extra,
                                  std::string_view cnf = "BOOT2 = cdrom0:\\SLUS_901.01;1\r\n") {
    tovel::test::ContainerFiles files = {{"SYSTEM.CNF", as_bytes(cnf)},
                                         {"SLUS_901.01", boot_file(disc_events_)},
                                         {"DATA/GCMN.PRG", gcmn_}};
    // The extra files come on top of the disc's three; a test picks another boot file by naming it
    // in cnf.
    files.insert(files.end(), extra.begin(), extra.end());
    const auto dir = tovel::test::scratch_dir(name);
    return tovel::test::write_container(dir, kVolume, files);
  }

  static DiscSource open(const std::filesystem::path& path) {
    auto s = DiscSource::open(path);
    if (!s) ADD_FAILURE() << s.error().display();
    return std::move(*s);
  }

  Bytes gcmn_;
  GcmnRow row_{};
  std::vector<ScriptEvent> disc_events_;
};

TEST_F(LoadScripts, ReadsTheBuildsFileElseDecodesTheDisc) {
  // Three events against the disc's six, so the result shows which source was read.
  const std::vector<ScriptEvent> file_events = event::test::generated_events(3);
  const std::string printed = print_scripts_file(kVolume, file_events);
  // The expected line and message are taken from the parser itself, so the case checks how
  // load_scripts wraps them and not their wording.
  const auto broken = text::parse("event 1\nblock 0\n  bogus\nend\n");
  ASSERT_FALSE(broken);
  Bytes bad_cnf_boot = boot_file(disc_events_);
  struct Case {
    const char* name;
    tovel::test::ContainerFiles extra;
    std::string cnf;
    // Whether the source refuses to hand out the boot executable. The first case sets it and still
    // succeeds, which shows that the build's file is used without reading the boot file.
    bool refuse;
    const std::vector<ScriptEvent>* events;  // nullptr: fails with `error`
    std::string error;
  } const kCases[] = {
      {"the build's file", {{"TOVEL/EVENTS.EVS", as_bytes(printed)}}, "BOOT2 = cdrom0:\\SLUS_901.01;1\r\n", true,
       &file_events, ""},
      {"no file: the disc", {}, "BOOT2 = cdrom0:\\SLUS_901.01;1\r\n", false, &disc_events_, ""},
      {"not UTF-8, no fall back", {{"TOVEL/EVENTS.EVS", {'#', ' ', 0xFF, '\n'}}}, "BOOT2 = cdrom0:\\SLUS_901.01;1\n",
       false, nullptr, ".murk//Saltwhirl's TOVEL/EVENTS.EVS: stream did not contain valid UTF-8"},
      {"a file that does not read", {{"TOVEL/EVENTS.EVS", as_bytes("event 1\nblock 0\n  bogus\nend\n")}},
       "BOOT2 = cdrom0:\\SLUS_901.01;1\n", false, nullptr,
       fmt::format(".murk//Saltwhirl's TOVEL/EVENTS.EVS: line {}: {}", broken.error().line, broken.error().message)},
      {"no BOOT2", {}, "BOOT = cdrom0:\\SLUS_901.01;1\n", false, nullptr,
       ".murk//Saltwhirl's scripts: SYSTEM.CNF has no BOOT2"},
      {"the boot file refused", {}, "BOOT2 = cdrom0:\\SLUS_901.01;1\n", true, nullptr,
       ".murk//Saltwhirl's scripts: SLUS_901.01: the port does not read the boot executable"},
      {"a boot file that is missing", {}, "BOOT2 = cdrom0:\\SLUS_999.99;1\n", false, nullptr,
       ".murk//Saltwhirl's scripts: SLUS_999.99"},
      {"a boot file that is no program", {{"NOTELF.BIN", as_bytes("hello")}}, "BOOT2 = NOTELF.BIN\n", false, nullptr,
       fmt::format(".murk//Saltwhirl's scripts: {}", official::BootElf::parse(as_bytes("hello")).error())},
  };
  int n = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Without this the first case's list would answer every later one, as they are all the same
    // volume.
    forget_loaded_scripts_for_tests();
    DiscSource source = open(container(fmt::format("load_{}", n++), c.extra, c.cnf));
    source.refuse_boot_executable(c.refuse);
    const auto got = load_scripts(source);
    if (c.events) {
      ASSERT_TRUE(got) << describe(got.error());
      EXPECT_EQ(**got, *c.events);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(describe(got.error()), c.error);
      // A failure in the scripts is a string; the DataError alternative is for a source that could
      // not be identified.
      EXPECT_TRUE(std::holds_alternative<std::string>(got.error()));
    }
  }
}

TEST_F(LoadScripts, AnEventThatDoesNotDecodeFailsTheVolume) {
  // Event 3 decodes, but event 9 has no words left, so reading its first short already runs past
  // the end. One bad event is enough: the call fails and the good one is not returned.
  std::vector<tovel::test::ImageEvent> image = {{.number = 3, .words = {0, 0xFFFF}}, {.number = 9, .words = {0, 0, 0}}};  // all zero: no words kept
  const auto script = tovel::test::script_image(0x00500000, image);
  const Bytes elf = tovel::test::interpreter_fixture(tovel::test::in_fixture({}, script)).elf;
  const auto path = tovel::test::write_container(tovel::test::scratch_dir("load_bad"), kVolume,
                                                 {{"SYSTEM.CNF", as_bytes("BOOT2 = cdrom0:\\SLUS_901.01;1\n")},
                                                  {"SLUS_901.01", elf},
                                                  {"DATA/GCMN.PRG", gcmn_}});
  const auto got = load_scripts(open(path));
  ASSERT_FALSE(got);
  // Index 1 is event 9's place in the image, not its number; the address is printed as eight hex
  // digits.
  EXPECT_EQ(describe(got.error()),
            fmt::format(".murk//Saltwhirl's scripts: event 9 at 0x{:08x}: at short 0 (+0x0): runs past the end",
                        script.code_addresses[1]));
}

TEST_F(LoadScripts, AnUnidentifiedSourceGivesTheIdentificationsError) {
  // These bytes do not match the one known row, so no volume is identified.
  const auto path = tovel::test::write_container(tovel::test::scratch_dir("load_unknown"), kVolume,
                                                 {{"DATA/GCMN.PRG", as_bytes("not a known disc")}});
  const DiscSource source = open(path);
  const auto got = load_scripts(source);
  ASSERT_FALSE(got);
  ASSERT_TRUE(std::holds_alternative<DataError>(got.error()));
  EXPECT_EQ(std::get<DataError>(got.error()), source.volume().error());
}

TEST_F(LoadScripts, KeepsTheFirstListAndNoFailure) {
  // A failure is not kept: the next call reads again.
  const auto failing = container("load_keep_fail", {}, "nothing\n");
  EXPECT_FALSE(load_scripts(open(failing)));

  const auto path = container("load_keep", {});
  const DiscSource source = open(path);
  const auto first = load_scripts(source);
  ASSERT_TRUE(first) << describe(first.error());
  EXPECT_EQ(**first, disc_events_);
  // With every file gone the volume's list is still the one shared object.
  std::filesystem::resize_file(path.parent_path() / "chunks.pak", 0);
  const auto again = load_scripts(source);
  ASSERT_TRUE(again);
  // Compares addresses: an equal list decoded anew would not pass.
  EXPECT_EQ(again->get(), first->get());
  // The container that failed above succeeds now, because the list is kept by volume and this
  // volume is already loaded.
  const auto other = load_scripts(open(failing));
  ASSERT_TRUE(other);
  EXPECT_EQ(other->get(), first->get());
}

TEST_F(LoadScripts, EightThreadsAtOnceShareOneList) {
  const auto path = container("load_threads", {});
  // One slot per thread, sized before any thread starts, so the threads write without a lock and
  // the vector never moves its elements.
  std::vector<VolumeScripts> got(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < got.size(); ++i) {
    threads.emplace_back([&, i] {
      auto s = DiscSource::open(path);
      // Leaves a null slot, which the main thread reports after the join.
      if (!s) return;
      if (auto r = load_scripts(*s)) got[i] = *r;
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& g : got) {
    ASSERT_TRUE(g);
    EXPECT_EQ(g.get(), got[0].get());
  }
  EXPECT_EQ(*got[0], disc_events_);
}

TEST_F(LoadScripts, ABareImageDecodesTheDisc) {
  TOVEL_NEED_TOOL("xorriso");
  auto tree = tovel::test::series_disc("SLUS_901.01", gcmn_);
  tree.file("SLUS_901.01", boot_file(disc_events_));
  const auto image = tovel::test::scratch_dir("load_iso") / "disc.iso";
  ASSERT_TRUE(tree.write(image));
  DiscSource source = open(image);
  source.set_port_folder(std::nullopt);
  const auto got = load_scripts(source);
  ASSERT_TRUE(got) << describe(got.error());
  EXPECT_EQ(**got, disc_events_);
  EXPECT_EQ(official_scripts(source).value(), disc_events_);
}

TEST(BootFileName, FollowsTheFirstBoot2Line) {
  // The rows spell out the parse. The key must be BOOT2 in capitals, blanks and tabs around key
  // and value are dropped, and a BOOT2 line without an equals sign does not count. The value
  // starts after the first equals sign, so x=y stays whole. The name is what follows the last
  // backslash or colon, cut at the first semicolon: cdrom0:\DIR\SUB\GAME.ELF;1 gives GAME.ELF and
  // cdrom0:\A;1;2 gives A. An empty value is a found but empty name, not an error.
  struct Case {
    const char* cnf;
    const char* name;  // nullptr: "SYSTEM.CNF has no BOOT2"
  } const kCases[] = {
      {"BOOT2 = cdrom0:\\SLUS_901.01;1\r\nVER = 1.00\r\n", "SLUS_901.01"},
      {"  BOOT2=cdrom0:\\SLUS_901.02;1", "SLUS_901.02"},
      {"BOOT = cdrom0:\\SLUS_900.00;1\nBOOT2 = cdrom0:\\SLUS_901.03;1\n", "SLUS_901.03"},
      {"boot2 = cdrom0:\\SLUS_901.01;1\n", nullptr},
      {"VER = 1.00\nVMODE = NTSC\n", nullptr},
      {"", nullptr},
      {"BOOT2\n", nullptr},
      {"BOOT2 = cdrom0:\\DIR\\SUB\\GAME.ELF;1\n", "GAME.ELF"},
      {"BOOT2 = host:GAME.ELF\n", "GAME.ELF"},
      {"BOOT2 = GAME.ELF\nBOOT2 = OTHER.ELF\n", "GAME.ELF"},
      {"BOOT2 = cdrom0:\\A;1;2\n", "A"},
      {"BOOT2 =\n", ""},
      {"BOOT2 = x=y\n", "x=y"},
      {"\tBOOT2\t=\tcdrom0:\\SLUS_901.04;1 \r\n", "SLUS_901.04"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.cnf);
    const auto got = boot_file_name(c.cnf);
    if (c.name) {
      ASSERT_TRUE(got) << got.error();
      EXPECT_EQ(*got, c.name);
    } else {
      EXPECT_EQ(got.error(), "SYSTEM.CNF has no BOOT2");
    }
  }
}

TEST(PrintScriptsFile, StartsWithTheVolumesHeaderLine) {
  // With no events the header line is the whole file.
  EXPECT_EQ(print_scripts_file(Volume::from_index(2), {}),
            "# .murk//Fernhold SLUS_901.03: the event scripts and messages, read from the disc by tovel-build.\n");
  const auto events = event::test::generated_events(4);
  const std::string text = print_scripts_file(Volume::from_index(0), events);
  EXPECT_TRUE(text.starts_with(
      "# .murk//Saltwhirl SLUS_901.01: the event scripts and messages, read from the disc by tovel-build.\n"));
  // The header starts with #, which the reader passes over as a comment, so the printed file reads
  // back to the same events.
  const auto back = text::parse(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, events);
}

}  // namespace
}  // namespace tovel::event
