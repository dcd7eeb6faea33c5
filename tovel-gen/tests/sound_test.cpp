// The sound placement over fixture programs: the blob against the table store's own
// writer and reader, the row counts a stripped volume takes from volume 1's layout, the
// field's pointer checks, and each way the tables can fail it.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <thread>

#include "sound_blob.h"
#include "sound_fixture.h"
#include "tovel/data/sound.h"
#include "tovel/data/table_reader.h"
#include "tovel/gen/placement/sound.h"
#include "tovel/gen/source.h"
#include "tovel/gen/volume.h"

namespace tovel {
namespace {

using test::Bytes;
using test::GlobalsImage;
using test::SoundGlobals;

constexpr std::uint32_t kSoundBase = 0x00300000;

struct Built {
  Program program;
  test::BuiltImage image;
};

// Adds the fixture's globals, then lets the change touch them before the image is built, so
// altered pointers, sizes and names reach the executable. The built image is kept with the program
// because a case may need the address a symbol ended up at.
Built build(const SoundGlobals& g, const std::function<void(GlobalsImage&)>& change = {},
            std::uint32_t base = kSoundBase) {
  GlobalsImage image(base);
  test::add_sound_globals(image, g);
  if (change) change(image);
  test::BuiltImage b = image.build();
  auto p = Program::load(test::image_executable(b));
  if (!p) ADD_FAILURE() << p.error();
  return {std::move(*p), std::move(b)};
}

// Turns the fixture's raw words into the store's signed types, so 0xFFFFFFFF becomes -1. A
// sequence's six words fall into two single values, a group of three and a last one.
SoundSet set_of(const test::SoundSetWords& s) {
  SoundSet out;
  for (const auto& w : s.sequences)
    out.sequences.push_back({std::int32_t(w[0]), std::int32_t(w[1]), {std::int32_t(w[2]), std::int32_t(w[3]), std::int32_t(w[4])},
                             std::int32_t(w[5])});
  for (const auto& row : s.volumes) {
    VolumeRow v;
    for (std::size_t i = 0; i < 3; ++i) v.entries[i] = {std::int32_t(row[i].a), std::int32_t(row[i].b), row[i].c};
    out.volumes.push_back(v);
  }
  out.play_types = s.play_types;
  return out;
}

// The table the fixture describes: Wave stops at its first negative word 1, and a music
// row without a length is left out.
SoundTable expected_table(const SoundGlobals& g) {
  SoundTable t;
  for (std::size_t i = 0; i < 3; ++i) t.commse[i] = g.commse[i];
  // Each field row names its set through g.field, so rows with the same entry get equal sets.
  for (std::size_t i = 0; i < 12; ++i) t.field[i] = set_of(g.field_sets.at(g.field[i]));
  // This order must match the order of the fixture's groups: index 0 is the dungeon and 1 the
  // town, and the stripped volume's test below changes them by those numbers.
  SoundSet* groups[] = {&t.dungeon, &t.town, &t.title, &t.desktop, &t.toppage, &t.event, &t.stream};
  for (std::size_t i = 0; i < 7; ++i) *groups[i] = set_of(g.groups[i]);
  for (const auto& row : g.se) {
    SeRow r;
    std::copy_n(row.begin(), 6, r.bytes.begin());
    // The last two of a row's eight bytes are one little-endian value: 0x34, 0x12 reads as 0x1234.
    r.value = static_cast<std::uint16_t>(row[6] | row[7] << 8);
    t.se.push_back(r);
  }
  for (const auto& row : g.wave) {
    // This ends the loop rather than skipping a row, so rows after the first negative one are
    // dropped too. Words 0 and 4 of a kept row do not go into the table.
    if (static_cast<std::int32_t>(row[1]) < 0) break;
    t.wave.push_back({{std::int32_t(row[1]), std::int32_t(row[2]), std::int32_t(row[3]), std::int32_t(row[5])}});
  }
  // A music row needs both its halves, so the shorter of the two lists sets the count.
  for (std::size_t i = 0; i < std::min(g.bgm_wav.size(), g.bgm_param.size()); ++i) {
    const auto& w = g.bgm_wav[i];
    const auto& p = g.bgm_param[i];
    // Unlike Wave, the rows after a skipped one are still taken and move up by one place.
    if (static_cast<std::int32_t>(w[1]) <= 0) continue;
    // The second parameter word packs two signed halves, the low one first: 0x00050004 gives 4,
    // then 5.
    t.bgm.push_back({std::int32_t(w[0]), std::int32_t(w[1]), std::int32_t(p[0]), std::int16_t(p[1] & 0xFFFF),
                     std::int16_t(p[1] >> 16)});
  }
  return t;
}

// Reads a blob with the store's own reader and checks that it stopped nowhere and used every byte,
// so a blob with bytes left over fails even when its table looks right.
SoundTable read_back(const placement::Blob& blob) {
  store::TableReader r(".murk//Saltwhirl's sound", blob);
  SoundTable t = SoundTable::read(r);
  EXPECT_EQ(r.stop(), std::nullopt);
  EXPECT_EQ(r.position(), blob.size());
  return t;
}

sound::Result<placement::Blob> volume_one(const Built& b) { return sound::sound_blob({b.program, b.program}); }

TEST(Sound, WritesTheTableTheStoreReads) {
  const SoundGlobals g = test::sound_fixture();
  const Built b = build(g);
  const auto made = volume_one(b);
  ASSERT_TRUE(made) << made.error();
  // The bytes are held against the test's own writer first, then read back, so that both the
  // layout and the reader's view of it are covered.
  EXPECT_EQ(*made, test::sound_blob(expected_table(g)));
  const SoundTable t = read_back(*made);
  EXPECT_EQ(t.wave.size(), 2u);
  EXPECT_EQ(t.bgm.size(), 2u);
  for (const SoundSet* empty : {&t.town, &t.title, &t.desktop, &t.toppage, &t.stream}) EXPECT_TRUE(empty->play_types.empty());

  // Through the generator, over this thread's cache.
  placement::GeneratorResult run;
  // The program cache belongs to a thread, so the inserts and the run share one of their own and
  // leave nothing for other tests. The result is read only after the join.
  std::thread([&] {
    const auto shared = std::make_shared<const Program>(b.program);
    for (const char* m : {"gcmn", "desktop"}) volume::insert({shared, m, 0});
    run = sound::generate(0);
  }).join();
  ASSERT_TRUE(run) << run.error();
  ASSERT_TRUE(*run);
  EXPECT_EQ(**run, *made);
}

TEST(Sound, TakesWhatTheTablesHoldOrFails) {
  struct Case {
    const char* name;
    std::function<void(SoundGlobals&)> globals;
    std::function<void(GlobalsImage&)> image;
    std::string error;  // empty: it succeeds and reads back as the globals say
  } cases[] = {
      {"a field pointer into typeA", {}, [](GlobalsImage& g) { g.at("sqDataField").pointers[0].offset = 4; },
       "the field's tables point at typeA+0x4"},
      {"a volume pointer at a sequence table", {}, [](GlobalsImage& g) { g.at("sqVolTblField").pointers[1].target = "typeA"; },
       "the field's tables point at typeA"},
      {"a play-type pointer at another list's name", {},
       [](GlobalsImage& g) { g.at("playTypeTbl").pointers[11].target = "sqVoltypeA"; },
       "the field's tables point at sqVoltypeA"},
      {"a field pointer at nothing", {}, [](GlobalsImage& g) { g.at("sqDataField").pointers[2].target = "sndEnd", g.at("sqDataField").pointers[2].offset = 4; },
       "sqDataField: nothing at 0x{end}"},
      {"a field table of 11 rows", {}, [](GlobalsImage& g) { g.at("playTypeTbl").recorded(44); },
       "the field's tables have 12, 12, 11 rows, the port's type 12"},
      {"a commseTbl of two rows", [](SoundGlobals& g) { g.commse.pop_back(); }, {}, "commseTbl has 2 rows, the port's type 3"},
      {"a Wave whose first row ends it", [](SoundGlobals& g) { g.wave[0][1] = 0xFFFFFFFF; }, {}, ""},
      {"10 music rows against 12, one without a length",
       [](SoundGlobals& g) {
         // Ten rows pair with the first ten of the twelve parameters, and the one at index 4 drops
         // out for its zero length, which leaves nine.
         g.bgm_wav.assign(10, {{0x100, 0x10}});
         g.bgm_param.assign(12, {{3, 0x00050004}});
         g.bgm_wav[4][1] = 0;
       },
       {}, ""},
      {"a seData of 20 bytes has two rows", [](SoundGlobals& g) { g.se.push_back(g.se[0]); },
       [](GlobalsImage& g) { g.at("seData").recorded(20); }, "two se rows"},
      {"no sqDataTown", {}, [](GlobalsImage& g) { g.unname("sqDataTown"); }, "no symbol sqDataTown"},
      {"no eventPlayType", {}, [](GlobalsImage& g) { g.unname("eventPlayType"); }, "no symbol eventPlayType"},
      {"no Wave", {}, [](GlobalsImage& g) { g.unname("Wave"); }, "no symbol Wave"},
      {"no bgmParam", {}, [](GlobalsImage& g) { g.unname("bgmParam"); }, "no symbol bgmParam"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoundGlobals g = test::sound_fixture();
    // Either change may be left empty in a case, and calling an empty std::function throws. This
    // one must run before build, which lays the globals out; the image's change runs inside build.
    if (c.globals) c.globals(g);
    const Built b = build(g, c.image);
    const auto made = volume_one(b);
    if (c.error.empty()) {
      ASSERT_TRUE(made) << made.error();
      // The expected table comes from the changed globals, so a case that succeeds needs no result
      // of its own.
      EXPECT_EQ(*made, test::sound_blob(expected_table(g)));
      read_back(*made);
    } else if (c.error == "two se rows") {
      // The case's text is a marker here, not a message. Twenty bytes hold two whole rows of
      // eight, and the four left over make no third.
      ASSERT_TRUE(made) << made.error();
      EXPECT_EQ(read_back(*made).se.size(), 2u);
    } else {
      ASSERT_FALSE(made);
      std::string want = c.error;
      // The address is known only once the image is built, so the case carries a five-character
      // mark for it. The broken pointer leads 4 bytes past the start of sndEnd.
      if (auto at = want.find("{end}"); at != std::string::npos)
        want.replace(at, 5, fmt::format("{:08x}", b.image.address("sndEnd") + 4));
      EXPECT_EQ(made.error(), want);
    }
  }
}

// Two programs of one global and its follower: volume 1's (the reference) and a stripped
// volume's, each laid out by hand.
struct Pair {
  Program program, reference;
};
// The two programs start 0x1000 apart, so the same global has different addresses in them and only
// distances within each program can be compared.
Pair pair_of(const std::function<void(GlobalsImage&)>& own, const std::function<void(GlobalsImage&)>& ref) {
  GlobalsImage p(kSoundBase), r(kSoundBase + 0x1000);
  own(p);
  ref(r);
  auto pp = Program::load(test::image_executable(p.build()));
  auto rp = Program::load(test::image_executable(r.build()));
  if (!pp || !rp) ADD_FAILURE() << "fixture";
  return {std::move(*pp), std::move(*rp)};
}

TEST(Sound, CountsAStrippedVolumesRowsByVolumeOnesLayout) {
  // Volume 1: 48 bytes of table, 8 bytes of slack, then `next`.
  const auto volume_one = [](GlobalsImage& g) {
    // With rows of 24 bytes this is two rows, and `next` starts 56 bytes after the table, 8 of
    // them slack.
    g.add("table", Bytes(48, 1)).leave(8);
    g.add("next", Bytes(4));
  };
  // The table's own bytes fill the whole gap, so the follower's distance from the table is what
  // sets the count.
  const auto gap_to = [](std::uint32_t gap, const char* follower) {
    return [=](GlobalsImage& g) {
      g.add("table", Bytes(gap, 1));
      g.add(follower, Bytes(4));
    };
  };
  // A gap of 104 less the slack of 8 leaves 96 bytes, four rows. With `next` absent from the
  // program, volume 1's 48 bytes bound the count to two. Where `next` exists but `other` comes
  // first, the 200 bytes up to `other` give eight whole rows.
  struct Case {
    const char* name;
    std::function<void(GlobalsImage&)> own;
    sound::Result<std::uint32_t> want;
  } cases[] = {
      {"the same follower: the slack is left out and the rest rounded up", gap_to(104, "next"), 4},
      {"a gap smaller than the slack", gap_to(4, "next"), 0},
      {"an unknown follower: bounded by volume 1's size", gap_to(200, "other"), 2},
      {"a known follower elsewhere: the whole gap",
       [](GlobalsImage& g) {
         g.add("table", Bytes(200, 1));
         g.add("other", Bytes(4));
         g.add("next", Bytes(4));
       },
       8},
      {"no follower", [](GlobalsImage& g) { g.add("table", Bytes(8)); }, std::unexpected("no global after")},
      {"no table", [](GlobalsImage& g) { g.add("elsewhere", Bytes(8)); }, std::unexpected("no symbol table")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Pair p = pair_of(c.own, volume_one);
    EXPECT_EQ(sound::row_count(p.program, p.reference, "table", 24), c.want);
  }
  // The follower is needed in the reference too: without one there, the count fails although the
  // volume's own table has its follower.
  const Pair none = pair_of(gap_to(104, "next"), [](GlobalsImage& g) { g.add("table", Bytes(8)); });
  EXPECT_EQ(sound::row_count(none.program, none.reference, "table", 24), sound::Result<std::uint32_t>(std::unexpected("no global after")));
}

TEST(Sound, TakesPlayTypesForEverySequenceUpToTheNextGlobal) {
  struct Case {
    const char* name;
    std::uint32_t before_next;
    std::size_t want;
  } cases[] = {{"room for all five", 8, 5}, {"room for four", 4, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GlobalsImage g(kSoundBase);
    // The global has three bytes of its own and the rest of the distance is left as a gap: 5 bytes
    // for a distance of 8, and 1 for a distance of 4.
    g.add("typeAplayType", Bytes{1, 2, 3}).leave(c.before_next - 3);
    g.add("next", Bytes(4, 9));
    auto p = Program::load(test::image_executable(g.build()));
    ASSERT_TRUE(p);
    // Five rows are asked for and the distance to the next global caps them, so the results are 5
    // and 4. Both go past the three bytes the global was given.
    const auto bytes = sound::byte_rows(*p, nullptr, "typeAplayType", 5);
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(bytes->size(), c.want);
    EXPECT_EQ((*bytes)[2], 3);
  }
}

// A stripped volume 2 laid out like volume 1 but with longer town and dungeon lists, and
// its names from a carried list: every count follows volume 1's layout and the gaps.
TEST(Sound, ReadsAStrippedVolumeThroughItsCarriedNames) {
  const SoundGlobals one = test::sound_fixture();
  SoundGlobals two = one;
  two.groups[1].sequences.push_back({{1, 2, 3, 4, 5, 6}});
  // A longer dungeon list with a play type for each row.
  two.groups[0].play_types = {1, 2, 3, 4, 5, 6};
  // Six sequences go with the six play types above; the rows added to reach that number are all
  // sevens.
  two.groups[0].sequences.resize(6, {{7, 7, 7, 7, 7, 7}});
  const Built v1 = build(one);
  // A base of its own, so that no address of volume 1 fits this program.
  GlobalsImage image(kSoundBase + 0x10000);
  test::add_sound_globals(image, two);
  const test::BuiltImage v2 = image.build();
  // The names must come from this image's symbols, since the new base and the longer lists move
  // the globals.
  const std::string carried = test::carried_lines(v2.symbols, ".data");
  // The callback holds `carried` by reference and is called from the thread below, so the string
  // must live until the list is cleared. Index 1 is volume 2.
  source::set_carried_list([&](std::uint8_t v) -> std::expected<std::string, std::string> {
    if (v != 1) return std::unexpected("only volume 2");
    return carried;
  });

  placement::GeneratorResult run;
  std::thread([&] {
    const auto shared = std::make_shared<const Program>(v1.program);
    // Volume 1 has to be in the same thread's cache, because the stripped volume's row counts are
    // taken from its layout.
    for (const char* m : {"gcmn", "desktop"}) volume::insert({shared, m, 0});
    auto names = source::carried_names(Volume::from_index(1));
    // A failed ASSERT leaves only this lambda, so `run` keeps its default value and the checks
    // after the join still run.
    ASSERT_TRUE(names && *names);
    auto p = Program::load(test::image_executable(v2, true), **names);
    ASSERT_TRUE(p) << p.error();
    const auto stripped = std::make_shared<const Program>(std::move(*p));
    for (const char* m : {"gcmn", "desktop"}) volume::insert({stripped, m, 1});
    run = sound::generate(1);
  }).join();
  // Cleared after the join, when the thread no longer needs it, and before any check that can
  // leave the test early, so later tests do not find a callback to a dead string.
  source::set_carried_list(nullptr);

  ASSERT_TRUE(run) << run.error();
  ASSERT_TRUE(*run);
  EXPECT_EQ(**run, test::sound_blob(expected_table(two)));
}

}  // namespace
}  // namespace tovel
