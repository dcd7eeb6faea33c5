// The statics placement over a fixture gcmn overlay and archive: the blob against the
// table store's own writer and reader, the towns decoded from code without a symbol, the
// classes and their streams, the archive's members, and each way a table fails it.
#include "tovel/gen/placement/statics.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <thread>

#include "archive_builder.h"
#include "field_blob.h"
#include "qrs_builder.h"
#include "statics_fixture.h"
#include "tovel/data/field.h"
#include "tovel/data/overlay.h"
#include "tovel/data/table_reader.h"
#include "tovel/gen/source.h"
#include "tovel/gen/volume.h"

namespace tovel {
namespace {

using test::StaticsGlobals;

// Builds small programs and archives in memory, runs the statics generator on them and compares
// the outcome with values written out by hand. A test takes the default globals from
// test::statics_fixture(), may change them, and passes them to load, which lays them out as an
// overlay and parses it. The archive arrives separately, through a reader function that hands back
// bytes or an error. Most checks go through statics::statics_blob, while town_tables and
// class_streams are called directly where one step of the decoding matters. Changes to the globals
// must come before load, because the layout fixes the addresses.
constexpr std::uint32_t kStaticsOverlay = 0x00378000;

// The image keeps the addresses that the expected values are taken from, so image and program must
// come from the same load.
struct StaticsFixture {
  test::StaticsImage image;
  Program program;
};

StaticsFixture load(const StaticsGlobals& g, bool demo_over_towns = false) {
  test::StaticsImage image = test::statics_overlay(g, kStaticsOverlay);
  test::StaticsProgram files = test::statics_program(image, demo_over_towns);
  auto main = Program::load(std::move(files.executable));
  if (!main) ADD_FAILURE() << main.error();
  auto overlay = OverlayModule::parse(std::move(files.overlay));
  if (!overlay) ADD_FAILURE() << overlay.error().display();
  return {std::move(image), main->with_overlay("gcmn", std::move(*overlay))};
}

// The archive is built once, when the closure is made. A call returns a copy of the bytes, so the
// reader can be called again and does not depend on the members argument.
statics::DataBinReader archive_of(std::vector<test::StaticsMember> members) {
  return [bytes = test::statics_archive(members)] { return statics::Result<std::vector<std::uint8_t>>(bytes); };
}

// The fixture's table, written out: the symbol tables by name, then town05's table from
// its code (town01's table has a symbol already); the classes sorted, town05's from its
// code alone.
std::vector<std::uint8_t> fixture_blob(const StaticsFixture& f) {
  const auto& a = f.image.globals;
  test::StaticsBlob b;
  // The third value of a row is its postype: 0 goes with an empty posname, 1 and 2 with a real
  // one. The error cases below show that rt_well is row 2 of the fixture's table, yet it stands
  // second here, so one row before it is not written. A table without files or rows,
  // RT_MODELTABLE02, still gets its entry.
  b.models = {
      {"EA_MODELTABLE03", std::int32_t(a.address("EA_MODELTABLE03")), {"ea.alt.v2"}, {{1, "ea_altar", 0, "", 21}}},
      {"RT_MODELTABLE01",
       std::int32_t(a.address("RT_MODELTABLE01")),
       {"rt01", "rt01b"},
       {{0, "rt_house", 0, "", 11}, {2, "rt_well", 1, "pos_well", 13}, {3, "rt_gate", 2, "pos_gate", 14}}},
      {"RT_MODELTABLE02", std::int32_t(a.address("RT_MODELTABLE02")), {}, {}},
      {"RT_MODELTABLE05", std::int32_t(f.image.town_infos[0]), {"town05"}, {{0, "rt_house", 0, "", 51}, {1, "rt_tower", 0, "", 52}}},
  };
  // Either name of an object row may be absent, which is written differently from an empty text.
  b.objects = {{"RT_OBJTABLE01",
                std::int32_t(a.address("RT_OBJTABLE01")),
                {"objects"},
                {{0, "obj_lamp", "lamp.qrs", 1, "pos_lamp", 31},
                 {2, std::nullopt, "obj_box", 0, "", 33},
                 {3, "obj_tree", std::nullopt, 2, "pos_tree", 34}}}};
  // Classes are sorted but the streams inside a class are not: town01 stands before shared01.
  b.streams = {{"EVENTAREA03", {"event03"}}, {"ROOTTOWN01", {"town01", "shared01"}}, {"ROOTTOWN05", {"town05"}}};
  return b.bytes();
}

TEST(Statics, WritesTheTableTheStoreReads) {
  const StaticsFixture f = load(test::statics_fixture());
  const auto made = statics::statics_blob(f.program, archive_of(test::statics_members()));
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(*made, fixture_blob(f));

  // Matching bytes do not show that the store can read them. The position must also reach the end
  // of the blob, or bytes left over would pass unnoticed.
  store::TableReader r(".murk//Saltwhirl's statics", *made);
  const StaticsTable t = StaticsTable::read(r);
  EXPECT_EQ(r.stop(), std::nullopt);
  EXPECT_EQ(r.position(), made->size());
  EXPECT_EQ(t.models.size(), 4u);
  EXPECT_EQ(t.streams.size(), 3u);
}

TEST(Statics, DecodesTheTownsWithoutASymbol) {
  // Another overlay's function over the town code is no function of gcmn's: the overlays
  // share one base.
  for (bool demo_over_towns : {false, true}) {
    SCOPED_TRACE(demo_over_towns ? "demo's function over the towns" : "gcmn alone");
    const StaticsFixture f = load(test::statics_fixture(), demo_over_towns);
    // Makes sure the two rounds really differ; without the extra symbol the second would repeat
    // the first.
    ASSERT_EQ(f.program.symbol("DemoOverTheTowns") != nullptr, demo_over_towns);
    const auto towns = statics::town_tables(f.program);
    ASSERT_TRUE(towns) << towns.error();
    ASSERT_EQ(towns->size(), 2u);
    EXPECT_EQ((*towns)[0], (statics::TownTable{"ROOTTOWN05", "town05", "RT_MODELTABLE05", f.image.town_infos[0], 2,
                                               f.image.town_starts[0], f.image.town_calls[0]}));
    // The towns are not in class order here, ROOTTOWN05 coming before ROOTTOWN01; the sorting
    // shows only in the blob.
    EXPECT_EQ((*towns)[1].class_name, "ROOTTOWN01");
    EXPECT_EQ((*towns)[1].model_count, 1u);
    const auto classes = statics::class_streams(f.program);
    ASSERT_TRUE(classes) << classes.error();
    EXPECT_EQ(classes->size(), 3u);
  }

  // The first entry of towns is ROOTTOWN05, so spoiling its name leaves ROOTTOWN01 alone. town7 is
  // too short and townAB has the length of town05 but no digits. A town that is not recognised is
  // left out without an error, and with no static-model constructor the result is an empty list,
  // still a success.
  struct Case {
    const char* name;
    std::function<void(StaticsGlobals&)> change;
    std::vector<std::string> classes;  // the town classes found
  } cases[] = {
      {"a name of five characters", [](StaticsGlobals& g) { g.towns[0].qrs_name = "town7"; }, {"ROOTTOWN01"}},
      {"a name without digits", [](StaticsGlobals& g) { g.towns[0].qrs_name = "townAB"; }, {"ROOTTOWN01"}},
      {"no static-model constructor", [](StaticsGlobals& g) { g.missing = {std::string(statics::kStaticModel)}; }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StaticsGlobals g = test::statics_fixture();
    c.change(g);
    const auto found = statics::town_tables(load(g).program);
    ASSERT_TRUE(found) << found.error();
    std::vector<std::string> classes;
    for (const auto& t : *found) classes.push_back(t.class_name);
    EXPECT_EQ(classes, c.classes);
  }
}

TEST(Statics, NamesTheClassesByTheirConstructors) {
  // In these symbols the number after __ct__ is the length of the class name and the ending gives
  // the arguments: 8 and ROOTTOWN, then Fv for none or Fi for an int.
  struct Case {
    const char* name;
    std::string symbol;
    bool recorded;
  } cases[] = {
      {"a town class of eight characters", "__ct__8ROOTTOWNFv", true},
      {"an event-area class of nine", "__ct__9EVENTAREAFv", true},
      {"seven characters are too few", "__ct__7ROOTTOWFv", false},
      {"another class", "__ct__12SOMETHINGELSEFv", false},
      {"a constructor with arguments", "__ct__8ROOTTOWNFi", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StaticsGlobals g = test::statics_fixture();
    // With the towns gone, the case's constructor is the one possible source of a class, so a
    // count of one or zero is conclusive.
    g.towns.clear();
    g.constructors = {{c.symbol, {"stream_a", "stream_b", "stream_a"}}};
    const auto classes = statics::class_streams(load(g).program);
    ASSERT_TRUE(classes) << classes.error();
    if (c.recorded) {
      ASSERT_EQ(classes->size(), 1u);
      // The second stream_a is dropped and the order of first appearance stays.
      EXPECT_EQ((*classes)[0].streams, (std::vector<std::string>{"stream_a", "stream_b"}));
    } else {
      EXPECT_TRUE(classes->empty());
    }
  }
}

TEST(Statics, FailsOnRowsItCannotWrite) {
  struct Case {
    const char* name;
    std::function<void(StaticsGlobals&)> change;
    // The text names the table, then the row, then the reason. A missing posname prints as None
    // and an empty one as Some(""); both are refused when the postype asks for a name.
    std::string error;
  } cases[] = {
      {"postype 2 without a posname", [](StaticsGlobals& g) { g.model_tables[0].second[3].posname.reset(); },
       "RT_MODELTABLE01 rt_gate: postype 2 with posname None"},
      {"postype 3", [](StaticsGlobals& g) { g.model_tables[0].second[3].postype = 3; },
       "RT_MODELTABLE01 rt_gate: postype 3 with posname Some(\"pos_gate\")"},
      {"postype 1 with an empty posname", [](StaticsGlobals& g) { g.model_tables[0].second[2].posname = ""; },
       "RT_MODELTABLE01 rt_well: postype 1 with posname Some(\"\")"},
      {"draw pass 4", [](StaticsGlobals& g) { g.model_tables[1].second[0].pass = 4; },
       "EA_MODELTABLE03 ea_altar: unknown draw pass 4"},
      {"an object row named by its second name", [](StaticsGlobals& g) { g.object_tables[0].second[2].pass = 9; },
       "RT_OBJTABLE01 obj_box: unknown draw pass 9"},
      {"no GetQRSAdrs", [](StaticsGlobals& g) { g.missing = {std::string(statics::kGetQrsAdrs)}; }, "no GetQRSAdrs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StaticsGlobals g = test::statics_fixture();
    c.change(g);
    const auto made = statics::statics_blob(load(g).program, archive_of(test::statics_members()));
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error(), c.error);
  }
}

TEST(Statics, ReadsTheArchiveOrFailsWithItsText) {
  const StaticsFixture f = load(test::statics_fixture());
  // 5000 bytes hold three sector starts, 0, 2048 and 4096, and the error reports that no gzip
  // member was found at them.
  const auto not_archive = test::pattern_bytes(5000, 3);
  const auto failure = [&](statics::DataBinReader reader) {
    auto made = statics::statics_blob(f.program, reader);
    return made ? std::string("no failure") : made.error();
  };
  EXPECT_EQ(failure([] { return statics::Result<std::vector<std::uint8_t>>(std::unexpected("no disc here")); }),
            "no disc here");
  EXPECT_EQ(failure([&] { return statics::Result<std::vector<std::uint8_t>>(not_archive); }),
            "format: no gzip member at any 2048-byte sector of 5000 bytes");

  // A member whose stream is spoiled is skipped; the others still count.
  auto members = test::statics_members();
  test::ArchiveBuilder archive;
  auto broken = test::gzip_member("rt01.qrs", test::QrsBuilder("rt01").build());
  // The first 20 bytes stay, so the member still starts like gzip, and so do the last 8, the
  // length of a gzip trailer. The data between is changed, and the member comes first in the
  // archive, so a reader that gave up on it would miss the others.
  for (std::size_t i = 20; i < broken.size() - 8; ++i) broken[i] ^= 0x5A;
  archive.add_raw(broken);
  for (const auto& [name, objects] : members) {
    test::QrsBuilder q(name);
    if (objects)
      for (const auto& o : *objects) q.object(o);
    archive.add(name, objects ? q.build() : std::vector<std::uint8_t>(10, 1));
  }
  const auto made = statics::statics_blob(f.program, [bytes = archive.build()] {
    return statics::Result<std::vector<std::uint8_t>>(bytes);
  });
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(*made, fixture_blob(f));

  // Through the generator, DATA/DATA.BIN comes from the volume's disc, and there is none.
  placement::GeneratorResult run;
  std::string unread;
  std::thread([&] {
    volume::insert({std::make_shared<const Program>(f.program), "gcmn", 0});
    // The expected text is taken from the same read of the disc, so the test does not depend on
    // its wording. The program is inserted first because both calls name the volume by index.
    unread = source::read_executable(Volume::from_index(0), "DATA/DATA.BIN").error();
    run = statics::generate(0);
  }).join();
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error(), unread);
}

}  // namespace
}  // namespace tovel
