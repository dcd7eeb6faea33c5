// The party's characters in the area's cast: the load puts the player's body and each
// member's first in the member holder's lists, a slot's record is made from them, and a
// reload of the gimmicks keeps them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "archive_builder.h"
#include "body_fixture.h"
#include "field_area_fixture.h"
#include "field_walk.h"
#include "scoped_state.h"
#include "tovel/world/combat.h"
#include "tovel/world/combat/gimmick_cast.h"
#include "tovel/world/combat/member_record.h"
#include "tovel/world/combat/setup.h"
#include "tovel/world/world.h"

namespace tovel::combat {
namespace {

// The field's neighbours with the real player's model, loaded from the archive.
class CastNeighbours : public field::testing::FieldNeighbours {
 public:
  world::Built<std::shared_ptr<const ModelRecord>> load_special_model(const ArchiveRef& assets,
                                                                     std::string_view name) override {
    auto record = combat::load_special_model(assets, name);
    if (!record) return std::unexpected(std::move(record.error()));
    return std::make_shared<const ModelRecord>(std::move(*record));
  }
};

// The field's files (with its map's pictures) with the player's body, the weapon its
// hands take and the bodies of members 2 and 3.
ArchiveRef cast_archive() {
  const ArchiveRef field = field::testing::field_archive({.map = true});
  test::ArchiveBuilder b;
  for (const ArchiveMember& m : field->members()) b.add(m.name, field->read_entry(m).value());
  b.add("ctu1body", test::special_body_file());
  b.add("cwdhsw02", test::weapon_file("cwdhsw02", {"r", "l"}));
  b.add("c02body", test::member_body_file("c02body"));
  b.add("c03body", test::member_body_file("c03body"));
  return Archive::open(b.build()).value();
}

// The world loaded into the fixture's field with member 2 in the party and member 3
// registered beside it; member 4 is registered too but has no body file.
std::expected<world::WorldState, world::LoadFailure> load_with_party(CastNeighbours& n) {
  // The load is handed the archive, so it builds the field's map too, from these tables.
  const test::ByteSourceScope tables(field::testing::field_map_tables);
  n.archive = cast_archive();
  n.disc_volume = Volume::from_index(1);
  n.rows = {{"Coryl", std::nullopt}, {std::nullopt, std::nullopt}, {"Wren", "c02body"}, {"Tam", "c03body"},
            {"Ode", std::nullopt}};
  world::LoadArgs args;
  args.assets = n.archive;
  args.save_record = world::testing::record_in_town(0);
  args.place.kind = 1;
  args.place.previous_kind = 1;
  args.place.dungeon = 0;
  args.area_record = field::testing::field_record(1);
  args.area_record.special_value = 7;
  args.party = world::PartyBlock::fresh();
  args.party.party_ids = {0, 2, -1};
  args.party.cast_entries.entries[0].id = 3;
  args.party.cast_entries.entries[1].id = 4;
  return world::WorldState::load(n, std::move(args));
}

TEST(PartyCast, TheLoadPutsThePlayersAndTheMembersBodiesFirstInTheAreasCast) {
  CastNeighbours n;
  auto world = load_with_party(n);
  ASSERT_TRUE(world) << world.error().error;
  const world::CombatState& c = world->combat;
  ASSERT_GE(c.cast_entries.size(), 3u);
  struct Want {
    std::int32_t id;
    const char* file;
  } kWant[] = {{0, "ctu1body"}, {2, "c02body"}, {3, "c03body"}};
  for (std::size_t i = 0; i < std::size(kWant); ++i) {
    SCOPED_TRACE(kWant[i].file);
    const CastEntry& e = c.cast_entries[i];
    EXPECT_EQ(e.kind, 2);
    EXPECT_EQ(e.id, kWant[i].id);
    ASSERT_TRUE(e.part && e.part->file);
    EXPECT_EQ(e.part->file->name, kWant[i].file);
    ASSERT_GT(c.prop_records.size(), i);
    EXPECT_EQ(c.prop_records[i].chara, kWant[i].id);
    EXPECT_EQ(c.prop_records[i].state, 0);
  }
  EXPECT_TRUE(std::ranges::none_of(c.cast_entries, [](const CastEntry& e) { return e.id == 4; }))
      << "a character without a body file has no entry";
  EXPECT_EQ(c.party_cast.entries.size(), 3u);
}

TEST(PartyCast, ASlotsRecordIsMadeFromTheCastEntryWhoseModelHoldsTheClip) {
  CastNeighbours n;
  auto world = load_with_party(n);
  ASSERT_TRUE(world) << world.error().error;
  world::CombatState& c = world->combat;
  struct Case {
    const char* name;
    battle::Slot slot;
    std::int32_t chara;  // -1: by the clip's name
    const char* clip;
    std::uint32_t sub_id;
    const char* file;
  } kCases[] = {
      {"the player's walk", 40, -1, "ANM_ctu1wal0", 0, "ctu1body"},
      {"the member's pose", 41, -1, "ANM_pose", 2, "c02body"},
      {"member 3 made anew", 42, 3, "", 3, "c03body"},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    if (k.chara < 0) {
      world::set_member_object(c, k.slot, false, k.clip);
    } else {
      world::rebuild_member_record(c, k.slot, k.chara);
    }
    const world::MemberRecord* record = world::member_record_of(c, k.slot);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->kind, 2u);
    EXPECT_EQ(record->sub_id, k.sub_id);
    EXPECT_EQ(record->model_flag, 1) << "a record holding its model is drawn";
    ASSERT_TRUE(record->model && record->model->file);
    EXPECT_EQ(record->model->file->name, k.file);
  }
  world::rebuild_member_record(c, 43, 4);
  EXPECT_EQ(world::member_record_of(c, 43), nullptr) << "no body, no record";
}

TEST(PartyCast, AReloadOfTheGimmicksKeepsTheParty) {
  world::CombatState state;
  const test::Figure figure = test::figure();
  auto body = chara::prop_by_object_name(figure.file, "CMP_trall");
  ASSERT_TRUE(body);
  const CastCharacter characters[] = {{0, std::make_shared<const chara::Prop>(*body), {1, 2}},
                                      {5, nullptr, {}},
                                      {7, std::make_shared<const chara::Prop>(*body), {3, 4}}};
  state.party_cast = character_cast(characters);
  ASSERT_EQ(state.party_cast.entries.size(), 2u) << "a character without a body is left out";
  auto gimmicks = std::make_shared<GimmickRecord>();
  gimmicks->entries.push_back({3, 0, std::make_shared<const chara::Prop>(*body), {5, 6}});
  state.gimmicks = gimmicks;
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load);
    install_area_cast(state);
    ASSERT_EQ(state.cast_entries.size(), 3u);
    EXPECT_EQ(state.cast_entries[0].id, 0);
    EXPECT_EQ(state.cast_entries[0].words, (std::array<std::uint32_t, 2>{1, 2}));
    EXPECT_EQ(state.cast_entries[1].id, 7);
    EXPECT_EQ(state.cast_entries[2].kind, 3);
    ASSERT_EQ(state.prop_records.size(), 2u);
    EXPECT_EQ(state.prop_records[1].chara, 7);
  }
  state.gimmicks = nullptr;
  install_area_cast(state);
  EXPECT_EQ(state.cast_entries.size(), 2u) << "without gimmicks the party stays";
}

TEST(PartyCast, AFoeKindsBodyJoinsTheCastAndItsRecordIsDrawnInItsClip) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::int32_t, std::string>> bodies;
    bool drawn;
  } const kCases[] = {
      {"the kind's body named", {{18, "e1x1body"}}, true},
      {"a file the archive lacks", {{18, "e9x9body"}}, false},
      {"no body named", {}, false},
  };
  const ArchiveRef archive = test::archive_of({{"e1x1body", test::foe_body_file("e1x1body", "ANM_e1x1wait")}});
  ASSERT_TRUE(archive);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    world::CombatState state;
    state.gimmicks = std::make_shared<const GimmickRecord>(load_area_cast(*archive, {}, c.bodies));
    install_area_cast(state);
    // The foe's build names its clip, the seventh of its entry's names.
    world::set_member_object(state, 5, false, "ANM_e1x1wait");
    const world::MemberRecord* record = world::member_record_of(state, 5);
    ASSERT_EQ(record != nullptr, c.drawn);
    if (!record) continue;
    EXPECT_EQ(record->kind, 2u);
    EXPECT_EQ(record->sub_id, 18u);
    EXPECT_EQ(record->model_flag, 1) << "its body is drawn where it stands";
    ASSERT_TRUE(record->model && record->model->file);
    EXPECT_EQ(record->model->file->name, "e1x1body");
  }
}

}  // namespace
}  // namespace tovel::combat
