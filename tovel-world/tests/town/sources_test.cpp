/*
 * Runs the town's set-up with the real table-driven sources on a small synthetic town, from people
 * table and model files to finished bodies. A test prepares the world, the save or the sources
 * first, then enters the town and inspects the cast's entries, the typed records in their bodies
 * and the hit set they joined. Later signals and cast rows add to the same cast through the same
 * sources. Errors from a row, file or table end the set-up with one warning, and what was built
 * before them stays.
 */
#include "tovel/world/town/sources.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "float_bits.h"
#include "frame_fakes.h"
#include "tovel/data/log.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/cast_row.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/hit.h"
#include "tovel/world/moggle/mod.h"
#include "town_npc_fixture.h"
#include "scoped_state.h"
#include "town_sources_fixture.h"

namespace tovel::town {
namespace {

using world::NpcEntry;
using world::testing::SourcesTown;
using SourcesKinds = std::vector<std::pair<std::int32_t, std::int32_t>>;

// The set-up's warnings.
std::vector<std::string> sources_set_up(SourcesTown& t) {
  // Capture has to be on before the town is entered, and the log is emptied so that the returned
  // lines come from this set-up alone.
  world::testing::capture_warnings();
  (void)log::ConsoleLog::take();
  t.race->on_entry(&t.world);
  return log::ConsoleLog::take();
}

template <class T>
const T& sources_record(const NpcEntry& e) {
  // Needs an entry that has a body. std::get throws when the record holds another type, so a wrong
  // kind of character fails the test here.
  return std::get<T>(e.body.get()->record);
}

std::size_t sources_count(SourcesTown& t, std::int32_t kind) {
  return static_cast<std::size_t>(
      std::ranges::count_if(t.npcs().entries, [kind](const NpcEntry& e) { return e.kind == kind; }));
}

// To be used after the set-up, which gives the cast its hit set when none was put there before.
const hit::HitSet& sources_hits(SourcesTown& t) { return static_cast<const hit::HitSet&>(*t.npcs().parts->hits); }

bool sources_registered_at(const hit::HitSet& hits, std::int32_t id, const ps2f::Vec4& at) {
  // Id and position must both match exactly, so a body registered under the right id but at a
  // stale place is not accepted.
  return std::ranges::any_of(hits.bodies(), [&](const chara::HitEntry& b) { return b.id == id && b.position == at; });
}

TEST(TownSources, ASetUpFillsASmallTownFromItsTablesAndFiles) {
  SourcesTown t;
  EXPECT_TRUE(sources_set_up(t).empty());

  // The standing people of town 0, each at its stall dummy, then the four dogs, then
  // the three walking PCs the pick leaves room for.
  const SourcesKinds head{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {2, 141}, {2, 142}, {2, 143}, {2, 144}};
  const SourcesKinds got = t.kinds_and_ids();
  // The nine entries in head are fixed. The walking PCs behind them are checked by number and
  // range, because their rows depend on the pick.
  ASSERT_EQ(got.size(), head.size() + 3);
  EXPECT_EQ(SourcesKinds(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(head.size())), head);
  // Indexed by the person's row and giving the stall's number: person 1 stands at stall 4 and
  // person 3 at stall 2, so rows and stalls do not simply run in parallel.
  constexpr std::array<int, 5> kStallOf{1, 4, 3, 2, 5};
  for (std::size_t n = 0; n < 5; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(t.npcs().entries[n].record.position, SourcesTown::stall(kStallOf[n]));
  }
  // Index 7 is the third dog, since five standing people come first.
  EXPECT_EQ(sources_record<chara::MoggleWalker>(t.npcs().entries[7]).position, SourcesTown::dog_marker())
      << "the third path's dog starts at its first marker";

  // The walking PCs: generic characters wearing one model file read once, with their
  // body type's clips, their sword, and the start the placement table gives their slot.
  const world::TownWalkingPcs* town = world::town_walking_pcs(t.npcs());
  ASSERT_NE(town, nullptr);
  std::vector<const world::TownNpc*> pcs;
  for (std::size_t i = head.size(); i < got.size(); ++i) {
    SCOPED_TRACE(i);
    const NpcEntry& e = t.npcs().entries[i];
    ASSERT_EQ(e.kind, world::kWalkingPc);
    EXPECT_GE(e.record.id, 30);
    EXPECT_LE(e.record.id, 79);
    const auto& pc = sources_record<world::TownNpc>(e);
    EXPECT_EQ(pc.npc_number, e.record.id);
    EXPECT_EQ(pc.name_list, static_cast<std::int32_t>(world::testing::kSourcesPcType));
    EXPECT_EQ(pc.names, std::vector<std::string>(world::testing::kWalkerClips.begin(),
                                                 world::testing::kWalkerClips.end()));
    ASSERT_TRUE(e.body.get()->prop);
    ASSERT_EQ(e.body.get()->prop->attachments.size(), 1u);
    EXPECT_EQ(e.body.get()->prop->attachments[0].file->name, world::testing::kSourcesWeaponFile);
    pcs.push_back(&pc);
  }
  ASSERT_EQ(pcs.size(), 3u);
  // The three references are compared with each other, which is stricter than comparing file
  // names: it shows that the PCs share one loaded model.
  EXPECT_EQ(pcs[0]->model, pcs[1]->model);
  EXPECT_EQ(pcs[1]->model, pcs[2]->model);
  EXPECT_EQ(pcs[0]->model->name, world::testing::kSourcesPcFile);
  EXPECT_EQ(pcs[0]->position, world::testing::SyntheticTown::marker(1)) << "slot 0 starts at marker 1";
  EXPECT_EQ(pcs[0]->destination, 2);
  EXPECT_EQ(pcs[1]->standing, 1) << "slot 1 stands at marker 3's stall";
  EXPECT_EQ(pcs[2]->previous, 5);
  EXPECT_EQ(town->data.town_index, 0u);

  // The area answers no collision set, so every body joined the sources' own, on which
  // the cast now walks them.
  EXPECT_EQ(sources_hits(t).bodies().size(), got.size());
}

// The set-up makes standing people, then dogs, then walking PCs, so the counts show how far each
// case got. Without the dogs' file the five people remain, and without the people's file nothing
// does.
TEST(TownSources, AMissingFileOrRowEndsTheSetUpWithItsBuildersErrorKeepingWhatWasMade) {
  struct Case {
    const char* name;
    world::testing::SourcesFiles files;
    std::vector<std::int16_t> walkers;
    std::string warning;
    std::size_t standing, dogs;
  } kCases[] = {
      {"a walking PC's row past the people table", {}, {40, 300}, "npcTbl row 300", 5, 4},
      {"a walking PC's row naming no model file", {}, {40, 29}, "npcTbl row 29 names no model file", 5, 4},
      {"a walking PC's file the archive lacks", {}, {100}, "not found: xgone", 5, 4},
      {"a file that is no walking PC's", {}, {101}, "XSTAND.BIN: not a walking PC's file", 5, 4},
      {"the walking PCs' file missing", {.pc = false}, {40}, "not found: xpcwalk", 5, 4},
      {"the dogs' file missing", {.dog = false}, {40}, "not found: xdog", 5, 0},
      {"the standing people's file missing", {.stand = false}, {40}, "not found: xstand", 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SourcesTown t(1, 0, c.files);
    t.world.stored_walkers.emplace();
    t.world.stored_walkers->fill(-1);
    // The rows go into the first slots and the rest stay at -1. The faulty row, or the missing
    // file, always strikes at the last one listed.
    std::ranges::copy(c.walkers, t.world.stored_walkers->begin());
    const std::vector<std::string> lines = sources_set_up(t);
    ASSERT_EQ(lines.size(), 1u);
    // 26 is the length of "WARN: the town's entries: ". Comparing just the prefix leaves room for
    // further detail after the builder's own message.
    EXPECT_EQ(lines[0].substr(0, 26 + c.warning.size()), "WARN: the town's entries: " + c.warning);
    EXPECT_EQ(sources_count(t, world::kStandingNpc), c.standing);
    EXPECT_EQ(sources_count(t, world::kDog), c.dogs);
    // The last walker in the list is the one not made: for 40 and 300 one PC is kept, and for a
    // single row none.
    EXPECT_EQ(sources_count(t, world::kWalkingPc), c.walkers.size() - 1) << "those before the failure are kept";
  }
}

// A town whose tables the store cannot read ends its cast's set-up with the store's
// error, where the sources used to stop the program.
TEST(TownSources, TablesThatDoNotReadEndTheSetUpWithTheirError) {
  SourcesTown t(1, 0);
  // Replaces the source of the tables' bytes while this object lives, so it has to stay in scope
  // until the set-up has run.
  const test::ByteSourceScope source(
      [](Volume, store::Group) -> store::GroupBytes { return std::unexpected(std::string("the disc lacks it")); });
  auto own = std::make_shared<town::TableTownSources>(Volume::from_index(1), t.assets, 0);
  town::town_cast_state(t.npcs()).sources = own;
  // Called directly and not through on_entry, so that the error itself can be examined and not its
  // line in the log.
  const auto made = town::set_up_town_cast(*t.race, t.world);
  ASSERT_FALSE(made);
  // Both parts must be present: the context added by the sources and the store's own reason.
  EXPECT_NE(made.error().find("the town's tables: "), std::string::npos) << made.error();
  EXPECT_NE(made.error().find("the disc lacks it"), std::string::npos) << made.error();
}

TEST(TownSources, ACreatureInTheSaveIsMadeFromTheVolumesMoggleTable) {
  struct Case {
    const char* name;
    moggle::SavedMoggle saved;
    // Each made creature's character id, model file and where it stands.
    std::vector<std::tuple<std::int32_t, std::string, ps2f::Vec4>> made;
  } kCases[] = {
      {"an adult of its own walks from its first marker to its second",
       {.stage = 2},
       {{156, "CDOGBODA.BIN", SourcesTown::moggle_marker(2)}}},
      {"a race creature of form 0 waits at its dummy beside a small one of its own",
       {.stage = 0, .form_flags = {1, 0, 0}},
       {{145, "CDOGBOD0.BIN", SourcesTown::moggle_marker(0)}, {154, "CDOGBODB.BIN", SourcesTown::moggle_marker(2)}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SourcesTown t(1, 1);
    // Slot 1 is the one for town 1, and it has to be written before the set-up reads the save.
    moggle::write_saved(t.world.save_record.save, 1, c.saved);
    EXPECT_TRUE(sources_set_up(t).empty());
    EXPECT_EQ(sources_count(t, world::kStandingNpc), 6u) << "town 1's rows 5 to 10";
    EXPECT_EQ(sources_count(t, world::kDog), 4u);
    std::vector<const NpcEntry*> moggles;
    for (const NpcEntry& e : t.npcs().entries)
      if (e.kind == world::kMoggleNpc) moggles.push_back(&e);
    ASSERT_EQ(moggles.size(), c.made.size());
    for (std::size_t i = 0; i < moggles.size(); ++i) {
      const auto& [id, file, at] = c.made[i];
      SCOPED_TRACE(id);
      const auto& m = sources_record<moggle::Moggle>(*moggles[i]);
      EXPECT_EQ(moggles[i]->record.id, id);
      EXPECT_EQ(m.chara_id, id);
      EXPECT_EQ(m.row.file, file);
      // Both sound numbers are built from the character id, so creature 156 has 3156 and 4156. A
      // row taken from a neighbour would show here.
      EXPECT_EQ(m.row.sounds, (std::array<std::int32_t, 2>{3000 + id, 4000 + id}));
      EXPECT_EQ(m.position, at);
      ASSERT_TRUE(m.table);
      EXPECT_EQ(m.table->rows.size(), 13u) << "rows 145 to 157 of the people table";
      EXPECT_EQ(m.table->eyes[1].x, test::bits(110.0f)) << "the world group's camera row by camera index";
    }
    ASSERT_TRUE(t.npcs().parts->moggles);
    // Compares the table held for the cast with the one in the creature, so equal contents in a
    // second copy would not be what this looks for.
    EXPECT_EQ(t.npcs().parts->moggles->table, sources_record<moggle::Moggle>(*moggles[0]).table)
        << "the town's creatures share one table";
  }
}

TEST(TownSources, ASourceOfMoggleTablesGivenInsteadStopsTheSetUpAtItsError) {
  // Answers every request with an error that names the volume, which also shows that the set-up
  // passes the world's volume on.
  class Refusing final : public moggle::MoggleTables {
   public:
    std::expected<moggle::MoggleTableRef, std::string> table(std::uint8_t volume) override {
      return std::unexpected(fmt::format("no Moggle table for volume {}", volume));
    }
  };
  SourcesTown t(1, 1);
  // Has to be in place before the town is entered, since the set-up asks for the table while it
  // makes the creatures.
  t.sources->moggle_tables = std::make_shared<Refusing>();
  moggle::SavedMoggle own;
  own.stage = 2;
  moggle::write_saved(t.world.save_record.save, 1, own);
  EXPECT_EQ(sources_set_up(t), std::vector<std::string>{"WARN: the town's entries: no Moggle table for volume 1"});
  // The six standing people come before the creatures and stay when the table is refused.
  EXPECT_EQ(sources_count(t, world::kStandingNpc), 6u);
  EXPECT_EQ(sources_count(t, world::kMoggleNpc), 0u);
}

TEST(TownSources, AnEventsEntryIsBuiltFromItsRowsOwnFileAtItsMarker) {
  SourcesTown t;
  t.world.town_pc_count = 15;  // no walking PCs of the visit
  ASSERT_TRUE(sources_set_up(t).empty());
  const std::size_t before = t.npcs().entries.size();
  // Packs a signal as script_signal reads it: row in bits 0 to 15, marker in bits 16 to 31, and
  // the kind above. The casts to 16 bits keep a negative marker from spreading ones into the bits
  // for the kind.
  const auto word = [](std::int32_t row, std::int16_t marker, std::uint64_t bits) {
    return std::uint64_t{static_cast<std::uint16_t>(row)} | std::uint64_t{static_cast<std::uint16_t>(marker)} << 16 |
           bits;
  };
  const std::uint64_t standing = std::uint64_t{1} << 32, controlled = std::uint64_t{1} << 40;
  world::testing::capture_warnings();
  (void)log::ConsoleLog::take();
  // Four signals with two results: a standing person and a walking PC are placed, the row without
  // a file gives the one warning, and the controlled PC has no point and passes silently.
  t.race->script_signal(&t.world, word(world::testing::kSourcesEventRow, 2, standing));
  t.race->script_signal(&t.world, word(33, 3, 0));
  t.race->script_signal(&t.world, word(world::testing::kSourcesNoFileRow, 4, standing));
  t.race->script_signal(&t.world, word(160, 1, controlled));
  EXPECT_EQ(log::ConsoleLog::take(),
            std::vector<std::string>{"WARN: the town's entries: npcTbl row 29 names no model file"})
      << "an event-controlled PC with no point places nothing and is no error";

  // The exact growth by two also shows that the failed row left no half-made entry behind.
  ASSERT_EQ(t.npcs().entries.size(), before + 2);
  const NpcEntry& person = t.npcs().entries[before];
  EXPECT_EQ(person.kind, world::kStandingNpc);
  EXPECT_EQ(person.record.id, world::testing::kSourcesEventRow);
  const auto& walker = sources_record<world::NpcWalker>(person);
  EXPECT_EQ(walker.model->name, world::testing::kSourcesStandFile);
  EXPECT_EQ(walker.position, world::testing::SyntheticTown::marker(2));
  EXPECT_TRUE(sources_registered_at(sources_hits(t), walker.hit.id, world::testing::SyntheticTown::marker(2)))
      << "its body joins the hit set where it stands";
  const NpcEntry& pc = t.npcs().entries[before + 1];
  EXPECT_EQ(pc.kind, world::kWalkingPc);
  EXPECT_EQ(pc.record.id, 33);
  EXPECT_EQ(sources_record<world::TownNpc>(pc).position, world::testing::SyntheticTown::marker(3));
}

TEST(TownSources, TheWorldsStoredListOrAFullTownCountDecidesTheWalkingPcs) {
  struct Case {
    const char* name;
    std::optional<std::vector<std::int16_t>> stored;
    std::uint32_t town_pcs;
    std::size_t walkers;
  } kCases[] = {
      {"the stored list, even in a full town", std::vector<std::int16_t>{40, -1, 41}, 15, 2},
      {"a full town count picks none", std::nullopt, 15, 0},
      {"a town count of 13 leaves two slots beside the party", std::nullopt, 13, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SourcesTown t;
    t.world.town_pc_count = c.town_pcs;
    if (c.stored) {
      t.world.stored_walkers.emplace();
      t.world.stored_walkers->fill(-1);
      // The -1 between the two rows is a gap to be passed over, not an end of the list, so row 41
      // must still arrive, and as the last entry.
      std::ranges::copy(*c.stored, t.world.stored_walkers->begin());
    }
    ASSERT_TRUE(sources_set_up(t).empty());
    EXPECT_EQ(sources_count(t, world::kWalkingPc), c.walkers);
    if (c.stored) {
      EXPECT_EQ(t.npcs().entries.back().record.id, 41);
    }
  }
}

// Looks at which set the cast points to after the set-up, with a set offered by the cast, by the
// area or by neither.
TEST(TownSources, TheCharactersJoinTheCastsHitSetElseTheAreasElseTheirOwn) {
  struct Case {
    const char* name;
    bool cast_set, area_set;
    int want;  // 0 the cast's, 1 the area's, 2 the sources' own
  } kCases[] = {
      {"the cast's own first", true, true, 0},
      {"else the area's", false, true, 1},
      {"else the sources' own", false, false, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SourcesTown t;
    hit::HitSet cast_hits = hit::HitSet::make(1, {});
    hit::HitSet area_hits = hit::HitSet::make(1, {});
    // Both sets exist in every case, but a set counts as offered only once its pointer is stored,
    // and that has to happen before the set-up chooses.
    if (c.cast_set) t.npcs().parts->hits = &cast_hits;
    if (c.area_set) t.area->hits = &area_hits;
    ASSERT_TRUE(sources_set_up(t).empty());
    const hit::HitSet* chosen = t.npcs().parts->hits;
    ASSERT_NE(chosen, nullptr);
    // Comparing two truth values checks both directions at once: the expected set is chosen and
    // the other is not. For the sources' own set, both comparisons must be false.
    EXPECT_EQ(chosen == &cast_hits, c.want == 0);
    EXPECT_EQ(chosen == &area_hits, c.want == 1);
    EXPECT_EQ(chosen->bodies().size(), t.npcs().entries.size()) << "every body is registered in the chosen set";
  }
}

TEST(TownSources, AnEntryRowsWalkingPcJoinsASetUpTownAtTheEntrysPoint) {
  SourcesTown t;
  // With 15 PCs counted in the town the visit adds none of its own, so the entry started below is
  // the only walking PC.
  t.world.town_pc_count = 15;
  ASSERT_TRUE(sources_set_up(t).empty());
  const std::size_t before = t.npcs().entries.size();
  chara::WalkingPcStarter starter;
  const world::CastRowEffect effect{
      .cast = &t.npcs(),
      .rows = [&t](std::int32_t n) { return world::chara_row(t.rows, n); },
      .starter = &starter,
      .volume = 1,
      .world = &t.world};
  // Floats as raw bits: the position is 512, 1024, 0 and the second part of the rotation vector is
  // 0.5. Both must reach the PC unchanged.
  const chara::RowPlacement at{{0x44000000u, 0x44800000u, 0, ps2f::kOne}, {0, 0, 0x3F000000u, ps2f::kOne}};
  world::EmptyEffectView fx;
  world::CastRowOut out;
  // The row number is in the upper half of this word, 35 here, unlike a script signal, which has
  // it in the lower half.
  effect(3 | 35u << 16, at, t.area->base_edit(), fx, out);
  EXPECT_EQ(out.outcome, world::CastRowOut::Started);
  ASSERT_EQ(t.npcs().entries.size(), before + 1);
  const NpcEntry& e = t.npcs().entries.back();
  EXPECT_EQ(e.kind, world::kWalkingPc);
  EXPECT_EQ(e.record.id, 35);
  EXPECT_EQ(sources_record<world::TownNpc>(e).position, at.position);
  EXPECT_EQ(sources_record<world::TownNpc>(e).rotation, at.rotation);
}

TEST(TownSources, TheCoursesFlagsStandAtTheirDummiesOnePerVariant) {
  SourcesTown t;
  // No set-up runs in this test, so begin is called by hand to tie the sources to this world and
  // cast before flags are asked for.
  t.sources->begin(t.world, t.npcs());
  for (std::int32_t n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    auto flag = t.sources->race_flag(n);
    ASSERT_TRUE(flag) << flag.error();
    ASSERT_TRUE(*flag);
    EXPECT_EQ((*flag)->marker_slot, static_cast<std::uint64_t>(n));
    // The dummies lie 100 apart along x, so flag 2 must stand at 200 and a flag at another's dummy
    // is noticed.
    EXPECT_EQ((*flag)->position.x, test::bits(100.0f * static_cast<float>(n)));
    ASSERT_TRUE((*flag)->model);
    EXPECT_EQ((*flag)->model->swap.has_value(), n != 0) << "variants 1 and 2 wear their palettes";
  }
  auto past = t.sources->race_flag(3);
  ASSERT_TRUE(past);
  // A number past the last flag is a success with nothing in it, the same answer that makes the
  // set-up skip an absent flag.
  EXPECT_FALSE(*past);
}

}  // namespace
}  // namespace tovel::town
