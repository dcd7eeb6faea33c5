// The placement runner, the walk that turns placements into port-data files, and the
// element writers of every blob. The program cache is per thread, so each case that
// fills it runs on a thread of its own.
#include "tovel/gen/placement/placement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include <fmt/format.h>

#include "area_fixture.h"
#include "dungeon_volume.h"
#include "fresh_thread.h"
#include "manifest_programs.h"
#include "sound_fixture.h"
#include "tovel/data/sound.h"
#include "tovel/data/area.h"
#include "tovel/data/dungeon.h"
#include "tovel/data/field.h"
#include "tovel/data/table_reader.h"
#include "tovel/gen/placement/area.h"
#include "tovel/gen/source.h"
#include "tovel/gen/volume.h"

namespace tovel {
namespace {

using placement::Blob;
using placement::GeneratorResult;

using test::on_fresh_thread;

// The cases compare what the placement code returns with bytes and messages written out by hand,
// from single elements up to whole port-data files. bytes_of and program_of turn literals and
// built images into the types under test, and the test helpers supply synthetic programs and
// discs. Cases that need cached programs insert them inside on_fresh_thread, so one case's
// programs do not reach the next. Disc paths reach across those threads, which is why the cases
// that set them save the earlier path first and put it back last.
Blob bytes_of(std::string_view s) { return Blob(s.begin(), s.end()); }

// ASSERT macros need a function returning void, so a load error is recorded with ADD_FAILURE,
// which works in a helper that returns a value.
std::shared_ptr<const Program> program_of(test::Bytes elf) {
  auto p = Program::load(std::move(elf));
  if (!p) ADD_FAILURE() << p.error();
  return std::make_shared<const Program>(std::move(*p));
}

TEST(Placement, WritesTheBlobElements) {
  // One program for the name cases: names of 3, 64 and 70 letters.
  test::AreaGlobals g;
  // The lengths lie below, at and above the 64-byte limit, so the cases can tell a name that just
  // fits from one that is cut.
  g.list('a', 1) = {{.name = "abc"}, {.name = std::string(64, 'n')}, {.name = std::string(70, 'm')}};
  const auto image = test::area_image(g, 0x00300000, 0x00100000);
  const auto program = program_of(test::area_executable(g));
  // Rows of word_a1 lie 48 bytes apart and begin with the address of their name, so row(2) reads
  // the word 96 bytes past the symbol.
  const auto row = [&](std::size_t i) { return *program->read_u32(program->symbol("word_a1")->value + 48 * i); };
  // Two layers are unwrapped: the outer one says whether the read worked, the inner one whether
  // there is a name at all.
  const auto name = [&](std::size_t i) { return bytes_of(**area::read_name(*program, row(i))); };

  // Integers and lengths go out as four bytes, lowest first: 258 is 0x102 and becomes 02 01 00 00.
  // The text conversion takes each byte as a code point of its own, so E9 becomes the UTF-8 pair
  // C3 A9, and the pair 82 A0 becomes two characters, not one.
  struct Case {
    const char* name;
    std::function<Blob()> make;
    Blob want;
  } cases[] = {
      {"push_u32 of 258", [] { Blob b; placement::push_u32(b, 258); return b; }, {0x02, 0x01, 0x00, 0x00}},
      {"push_bytes of nothing", [] { Blob b; placement::push_bytes(b, ""); return b; }, {0, 0, 0, 0}},
      {"push_bytes of abc", [] { Blob b; placement::push_bytes(b, "abc"); return b; }, {3, 0, 0, 0, 'a', 'b', 'c'}},
      {"push_bytes appends", [] { Blob b{9}; placement::push_bytes(b, "x"); return b; }, {9, 1, 0, 0, 0, 'x'}},
      {"latin1 of 41 E9", [] { return bytes_of(placement::latin1_to_string(Blob{0x41, 0xE9})); }, {0x41, 0xC3, 0xA9}},
      {"latin1 of 80", [] { return bytes_of(placement::latin1_to_string(Blob{0x80})); }, {0xC2, 0x80}},
      {"latin1 of FF", [] { return bytes_of(placement::latin1_to_string(Blob{0xFF})); }, {0xC3, 0xBF}},
      {"latin1 of a Shift-JIS pair", [] { return bytes_of(placement::latin1_to_string(Blob{0x82, 0xA0})); },
       {0xC2, 0x82, 0xC2, 0xA0}},
      {"a short name", [&] { return name(0); }, bytes_of("abc")},
      {"a name of 64 bytes", [&] { return name(1); }, Blob(64, 'n')},
      {"a longer name is cut to 64", [&] { return name(2); }, Blob(64, 'm')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.make(), c.want);
  }
  // Address 0 means no name: the read succeeds with an empty optional, which differs from a failed
  // read and from a name without letters.
  EXPECT_EQ(*area::read_name(*program, 0), std::nullopt);
}

TEST(Placement, ListsTheSixTablesInTheirOrder) {
  std::vector<std::string_view> names;
  for (const auto& p : placement::PLACEMENTS) names.push_back(p.name);
  // Order counts here, because make_tables returns its files in this order and the
  // synthetic-volume case picks tables by index, such as files[4] for sound.
  EXPECT_EQ(names, (std::vector<std::string_view>{"area", "dungeon", "field", "setbl", "sound", "statics"}));
  // Checked at compile time, so present has to stay usable in constant expressions, and renaming a
  // table stops the build.
  static_assert(placement::present("area") && placement::present("dungeon") && placement::present("field") &&
                placement::present("setbl") && placement::present("sound") && placement::present("statics"));
  static_assert(!placement::present("nothing"));
}

TEST(Placement, RunsTheGeneratorOnTheCachedPrograms) {
  on_fresh_thread([] {
    test::insert_manifest_programs(Volume::from_index(0));
    const auto cached = volume::program(0);
    ASSERT_TRUE(cached) << cached.error();
    // Counted outside the callback, since a generator that did not run would leave the
    // expectations inside it unchecked.
    int calls = 0;
    const auto result = placement::run_placement(Volume::from_index(0), [&](std::uint8_t v) -> GeneratorResult {
      ++calls;
      EXPECT_EQ(v, 0);
      // The very program the cache holds, not a second load of it.
      for (auto m : volume::kModules) EXPECT_TRUE(volume::program(0, m)) << m;
      EXPECT_EQ(volume::program(0)->program, cached->program);
      return Blob{1, 2, 3};
    });
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, std::optional<Blob>(Blob{1, 2, 3}));

    // No table and a failure come back as they are.
    const auto none = placement::run_placement(Volume::from_index(0), [](std::uint8_t) -> GeneratorResult {
      return std::nullopt;
    });
    // An empty optional inside a success must stay distinct from a failure, because make_tables
    // passes over the one and gives up on the other.
    EXPECT_EQ(none, GeneratorResult(std::nullopt));
    const auto failed = placement::run_placement(Volume::from_index(0), [](std::uint8_t) -> GeneratorResult {
      return std::unexpected("no symbol x");
    });
    EXPECT_EQ(failed, GeneratorResult(std::unexpected("no symbol x")));
  });
}

// Both rounds expect volume index 0's error, the one for index 1 too, because a placement needs
// the first volume's programs whichever volume it is made for.
TEST(Placement, ReturnsVolumeOnesLoadErrorWithoutRunningTheGenerator) {
  const Volume sal = Volume::from_index(0);
  const auto before = source::disc_path(sal);
  source::set_disc(sal, "/nonexistent/tovel-placement-test.iso");
  for (unsigned v = 0; v < 2; ++v) {
    SCOPED_TRACE(v);
    on_fresh_thread([v] {
      std::string expected;
      // The expected message comes from a real load on a nested thread, so that load leaves
      // nothing in this thread's cache for run_placement to meet. The nested thread has to finish
      // before the next statement, as it writes expected by reference.
      on_fresh_thread([&] { expected = volume::load(0).error(); });
      bool called = false;
      const auto result = placement::run_placement(Volume::from_index(v), [&](std::uint8_t) -> GeneratorResult {
        called = true;
        return Blob{};
      });
      EXPECT_FALSE(called);
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), expected);
      // Equality alone would also hold for two messages that are wrong in the same way, so the
      // text must name the volume as well.
      EXPECT_TRUE(expected.starts_with("SAL: ")) << expected;
    });
  }
  source::set_disc(sal, before.value_or(""));
}

// These three give the outcomes make_tables has to tell apart: a table, no table and a failure.
// The entries below take their addresses.
GeneratorResult one_byte(std::uint8_t) { return Blob{7}; }
GeneratorResult no_table(std::uint8_t) { return std::nullopt; }
GeneratorResult failing(std::uint8_t) { return std::unexpected("no symbol sndTable"); }

TEST(Placement, MakesTheTablesOrFailsWhole) {
  // field has no generator and is reported as missing. dungeon has one that answers no table,
  // which gives neither a file nor a missing entry, so four entries leave two files.
  const placement::Placement good[] = {{"area", &one_byte, true}, {"dungeon", &no_table, true}, {"field"}, {"setbl", &one_byte, true}};
  const auto made = placement::make_tables(Volume::from_index(0), good);
  ASSERT_TRUE(made) << made.error();
  ASSERT_EQ(made->files.size(), 2u);
  EXPECT_EQ(made->files[0].path, "TOVEL/TABLES/area.bin");
  // Braces make this one byte of value 7; parentheses would make seven zero bytes.
  EXPECT_EQ(made->files[0].bytes, Blob{7});
  EXPECT_EQ(made->files[1].path, "TOVEL/TABLES/setbl.bin");
  EXPECT_EQ(made->missing, std::vector<std::string_view>{"field"});

  // A failure at setbl drops the tables made before it as well.
  const placement::Placement bad[] = {
      {"area", &one_byte, true},   {"dungeon", &one_byte, true}, {"field", &one_byte, true},
      {"setbl", &failing, true}, {"sound", &one_byte, true}};
  const auto failed = placement::make_tables(Volume::from_index(0), bad);
  ASSERT_FALSE(failed);
  // The generator's own message comes back with the table's name in front, so the reader knows
  // which entry stopped the walk.
  EXPECT_EQ(failed.error(), "setbl: no symbol sndTable");
}

// A synthetic series disc makes all six tables, each of which the store reads back
// whole: volume 1's, and volume 4's, whose addresses lie furthest from volume 1's (the
// builds of the launcher's tests make volume 2's). DATA/DATA.BIN comes from the disc, so
// the image is registered for its volume; volume 4's generators read volume 1's programs
// beside its own.
TEST(Placement, MakesTheTablesOfTheSyntheticVolumesOneAndFour) {
  const Volume kVolumes[] = {Volume::from_index(0), Volume::from_index(3)};
  const auto dir = std::filesystem::path(TOVEL_TEST_TMP) / "placement";
  std::filesystem::create_directories(dir);
  // Runs parallel to kVolumes: the closing loop puts entry k back for volume k, so one entry must
  // be pushed per volume.
  std::vector<std::optional<std::filesystem::path>> before;
  for (Volume v : kVolumes) {
    // Indexes count from 0 and file names from 1, so index 3 writes vol4.iso.
    const auto image = dir / fmt::format("vol{}.iso", v.index() + 1);
    const auto written = test::manifest_series_disc(v).write(image);
    ASSERT_TRUE(written) << written.error();
    // Has to come before set_disc, or the test image's own path would be saved as the earlier one.
    before.push_back(source::disc_path(v));
    source::set_disc(v, image);
  }
  for (Volume vol : kVolumes) {
    SCOPED_TRACE(vol.upper());
    on_fresh_thread([vol] {
      // Index 3 needs the first volume's programs beside its own. For index 0 the two calls insert
      // the same volume twice.
      test::insert_manifest_programs(Volume::from_index(0));
      test::insert_manifest_programs(vol);
      const auto made = placement::make_tables(vol);
      ASSERT_TRUE(made) << made.error();
      std::vector<std::string> paths;
      for (const auto& f : made->files) paths.push_back(f.path);
      EXPECT_EQ(paths, (std::vector<std::string>{"TOVEL/TABLES/area.bin", "TOVEL/TABLES/dungeon.bin",
                                                 "TOVEL/TABLES/field.bin", "TOVEL/TABLES/setbl.bin",
                                                 "TOVEL/TABLES/sound.bin", "TOVEL/TABLES/statics.bin"}));
      EXPECT_TRUE(made->missing.empty());
      // An ASSERT, because the reads below index files up to 5.
      ASSERT_EQ(made->files.size(), 6u);

      // Reads one table and checks it two ways: an empty stop() says the reader did not give up,
      // and a position equal to the size says no bytes are left over. Taking the read function as
      // a parameter lets one lambda serve each record type.
      const auto read_whole = [vol](const Blob& bytes, const char* name, auto read) {
        store::TableReader r(fmt::format("{}'s {}", vol.title(), name), bytes);
        auto table = read(r);
        EXPECT_EQ(r.stop(), std::nullopt) << name;
        EXPECT_EQ(r.position(), bytes.size()) << name;
        return table;
      };
      const AreaTable area = read_whole(made->files[0].bytes, "area", &AreaTable::read);
      const test::AreaGlobals g = test::series_area_globals();
      EXPECT_EQ(area.keywords.size(), 24u);
      EXPECT_EQ(area.event_areas.size(), g.event_areas.size());
      EXPECT_EQ(area.code_areas.size(), g.code_areas.size());
      const DungeonTable dungeon = read_whole(made->files[1].bytes, "dungeon", &DungeonTable::read);
      // The stored number counts from 1, so index 3 has to read back as 4.
      EXPECT_EQ(dungeon.volume_num, vol.index() + 1);
      EXPECT_EQ(dungeon.door_name, "OBJ_door");
      EXPECT_EQ(dungeon.tex_clut[0][5].first, test::tex_clut_table()[5]);
      EXPECT_EQ(read_whole(made->files[2].bytes, "field", &FieldTable::read).back.aurora.size(), 6u);
      EXPECT_EQ(read_whole(made->files[4].bytes, "sound", &SoundTable::read).commse[1],
                test::sound_fixture().commse[1]);
      EXPECT_EQ(read_whole(made->files[5].bytes, "statics", &StaticsTable::read).models.size(), 4u);
    });
  }
  for (std::size_t k = 0; k < std::size(kVolumes); ++k) source::set_disc(kVolumes[k], before[k].value_or(""));
}

}  // namespace
}  // namespace tovel
