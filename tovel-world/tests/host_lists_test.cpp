/*
 * Runs the WorldState operations that deal with file lists, gimmicks, entry objects and pending
 * characters against recorded host services. Most tests take a fresh world from host_lists_world,
 * preset an answer on the fake services, call one operation, and compare the world's records with
 * what the services logged. Answers must be set before the call, because the world asks for them
 * while it runs. The last test builds a world without these services to show which results come
 * from the world alone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include "support/host_fakes.h"
#include "support/world_fakes.h"
#include "tovel/world/combat/gimmick_cast.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

using testing::RecordingHostServices;

// A cast whose NPC 40 stands at (7, 8, 9) and knows no object.
class HostTrapCast final : public Cast {
 public:
  CastType type_id() const override { return CastType::Npc; }
  // A query for another id or tag gets a default FoundChara. remove_trap takes that as having no
  // position, so NPC 41 and object 3 in the cases below raise no request.
  FoundChara find(const CastFind& query) const override {
    FoundChara found;
    if (query.ref.tag() == CharTag::Npc && query.ref.id() == 40) {
      found.tag = 3;
      found.position = {7, 8, 9, 1};
    }
    return found;
  }
};

struct HostListsWorld {
  WorldState world;
  // Borrowed pointer to the fake that install_host_services put into the world. The helper sets it
  // before returning, so tests use it without a null check.
  RecordingHostServices* services = nullptr;
};

// A town world with member 5 in slot 1 at (1, 2, 3) and slot 2 at (4, 5, 6).
HostListsWorld host_lists_world() {
  TownParts parts{.volume = 0, .town = std::make_unique<testing::BareArea>()};
  parts.cast = std::make_unique<HostTrapCast>();
  HostListsWorld w{WorldState::make(std::move(parts))};
  w.services = &testing::install_host_services(w.world);
  CombatState& c = w.world.combat;
  // Three slots make index 3 the first one out of range, which the case of a slot past the scene
  // relies on.
  c.scene.slots.resize(3);
  c.scene.slots[1].pos = {1, 2, 3, 1};
  c.scene.slots[2].pos = {4, 5, 6, 1};
  // A pair is a character id and its slot, so member 5 is looked up at slot 1 and found at (1, 2,
  // 3).
  c.pairs = {{5, 1}};
  return w;
}

// Entries are written from index 0 without a bounds check, so the caller must pass no more than a
// half holds.
FileHalf host_lists_half(std::initializer_list<FileEntry> entries) {
  FileHalf half;
  std::size_t i = 0;
  for (const FileEntry& e : entries) half[i++] = e;
  return half;
}

// One gimmick record a tag, the same each time it is asked for; its one cast entry is
// the tag's address, so the member holder shows which record it took.
std::shared_ptr<const combat::GimmickRecord> host_lists_gimmicks(const int& tag) {
  // Keyed by the tag's address and kept for the whole run. A second call with the same tag returns
  // the same pointer, which lets a test compare records by address.
  static std::map<const int*, std::shared_ptr<const combat::GimmickRecord>> kept;
  auto& record = kept[&tag];
  if (!record) {
    combat::GimmickRecord r;
    r.entries.push_back({.kind = 4, .id = static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(&tag) & 0xFFFF)});
    record = std::make_shared<const combat::GimmickRecord>(std::move(r));
  }
  return record;
}

TEST(HostLists, RemoveTrapCuesWhereThePendingCharacterStands) {
  struct Case {
    const char* name;
    CharRef pending;
    bool ride;
    // Where the trap cue is expected; nullopt means that remove_trap must add no request.
    std::optional<ps2f::Vec4> at;
  } kCases[] = {
      {"a listed member at its slot", CharRef::member(5), false, ps2f::Vec4{1, 2, 3, 1}},
      {"a scene slot", CharRef::scene(2), false, ps2f::Vec4{4, 5, 6, 1}},
      {"an NPC where the cast has it", CharRef::npc(40), false, ps2f::Vec4{7, 8, 9, 1}},
      {"the Moggle of the ride", CharRef::ride(), true, ps2f::Vec4{10, 11, 12, 1}},
      {"a member that is not listed", CharRef::member(6), false, std::nullopt},
      {"a slot past the scene", CharRef::scene(3), false, std::nullopt},
      {"an NPC the cast lacks", CharRef::npc(41), false, std::nullopt},
      {"an object the cast lacks", CharRef::object(3), false, std::nullopt},
      {"the ride without a ride record", CharRef::ride(), false, std::nullopt},
      {"no pending character", CharRef::none(), false, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HostListsWorld w = host_lists_world();
    w.world.talk.current = c.pending;
    // The ride's position comes from its record and not from the reference. The later ride case
    // leaves the record out and expects nothing.
    if (c.ride) {
      w.world.ride.ride_record = std::make_unique<MountRecord>();
      w.world.ride.ride_record->position = {10, 11, 12, 1};
    }
    w.world.remove_trap();
    if (!c.at) {
      EXPECT_TRUE(w.world.combat.requests.empty());
      continue;
    }
    // Stops this test on a wrong count, so the next line does not index an empty vector.
    ASSERT_EQ(w.world.combat.requests.size(), 1u);
    EXPECT_EQ(w.world.combat.requests[0], (WorldRequest{.kind = 3, .value = 23, .slot = 0, .position = *c.at}));
  }
}

// An unlisted member is passed over quietly, but a listed one whose slot lies outside the scene
// ends the process. Here member 8 is paired with slot 9 while the scene has three slots.
TEST(HostListsDeath, APendingMemberListedPastTheSceneStopsTheProcess) {
  HostListsWorld w = host_lists_world();
  w.world.combat.pairs.push_back({8, 9});
  w.world.talk.current = CharRef::member(8);
  EXPECT_DEATH(w.world.remove_trap(), "scene slot 9");
}

TEST(HostLists, ReloadFileListKeepsTheListCountsItsEntriesAndReloadsTheGimmicks) {
  // Two entries of kinds 3 and 4 (0x0023 counts by its low five bits, 0x0025 does not).
  FileList list;
  list.halves[0] = host_lists_half({{0x0023, 1, 0, 0}, {0x0004, 2, 0, 0}, {0x0025, 3, 0, 0}, {0x0001, 4, 0, 0}});
  list.halves[1] = host_lists_half({{0x0000, 9, 0, 0}});
  struct Case {
    const char* name;
    std::uint8_t volume;
    std::int32_t kind;
    std::int32_t code;
    std::uint32_t counted;
    // The data set follows place.kind in these cases: kind 0 asks for Field, while kinds 1 and 2
    // ask for Town.
    GimmickData data;
  } kCases[] = {
      {"a town of the first volume", 0, 0, -1, 2, GimmickData::Field},
      {"a field takes the town's data", 0, 1, 4, 2, GimmickData::Town},
      {"the first volume counts at code 126", 0, 1, 126, 2, GimmickData::Town},
      {"a later volume places nothing at code 126", 2, 2, 126, 0, GimmickData::Town},
      {"a later volume elsewhere", 3, 2, 125, 2, GimmickData::Town},
  };
  // Static, so its address stays valid and unique as a key in the map that host_lists_gimmicks
  // keeps.
  static const int kNew = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HostListsWorld w = host_lists_world();
    w.world.volume = c.volume;
    w.world.place.kind = c.kind;
    w.world.place.dungeon = c.code;
    // A start other than 0 shows that the reload adds to the count: 10 becomes 12 with two counted
    // entries, and stays 10 for the later volume at code 126.
    w.world.entry_object_count = 10;
    w.services->reload_answer = Gimmicks{host_lists_gimmicks(kNew), 77};
    w.world.reload_file_list(list);
    ASSERT_TRUE(w.world.file_list);
    EXPECT_EQ(w.world.file_list->halves, list.halves);
    EXPECT_EQ(w.world.entry_object_count, 10 + c.counted);
    // The reload is requested once even in the case that counts no entries.
    ASSERT_EQ(w.services->reloads.size(), 1u);
    EXPECT_EQ(w.services->reloads[0].data, c.data);
    EXPECT_EQ(w.services->reloads[0].params.lists, list.halves);
    EXPECT_EQ(w.services->reloads[0].params.code, c.code);
    EXPECT_EQ(w.world.combat.gimmicks.get(), host_lists_gimmicks(kNew).get());
    EXPECT_EQ(w.world.combat.gimmick_value, 77);
    // The new record's cast is the member holder's.
    ASSERT_EQ(w.world.combat.cast_entries.size(), 1u);
    EXPECT_EQ(w.world.combat.cast_entries[0].id, host_lists_gimmicks(kNew)->entries[0].id);
  }
}

TEST(HostLists, AReloadWithoutANewRecordKeepsTheLoadedGimmicks) {
  static const int kOld = 0;
  struct Case {
    const char* name;
    // Two kinds of nothing are told apart. nullopt leaves the old record and its value 5 alone,
    // while an answer holding a null record replaces the old one, and its value 9 is dropped for
    // 0.
    std::optional<Gimmicks> answer;
    bool old_record;
    std::uint16_t value;
  } kCases[] = {
      {"no answer keeps record and value", std::nullopt, true, 5},
      {"an empty record has no value", Gimmicks{nullptr, 9}, false, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HostListsWorld w = host_lists_world();
    w.world.combat.gimmicks = host_lists_gimmicks(kOld);
    w.world.combat.gimmick_value = 5;
    w.services->reload_answer = c.answer;
    w.world.reload_file_list(FileList{});
    EXPECT_EQ(w.world.combat.gimmicks != nullptr, c.old_record);
    EXPECT_EQ(w.world.combat.gimmick_value, c.value);
  }
}

TEST(HostLists, SetFileListRegistersItsCharactersAndPicksTheTownsEntryObjects) {
  FileList list;
  // Characters 12 and 13 (kinds 0 and 2); kind 3 is no character.
  list.halves[0] = host_lists_half({{0x0000, 12, 0, 4}, {0x0003, 99, 0, 0}, {0x0002, 13, 0, 6}});
  EntryObject earlier;
  earlier.ids.fill(3);
  EntryObject picked;
  picked.ids.fill(31);
  struct Case {
    const char* name;
    std::int32_t town;
    bool request;
    // The index the services are asked with in place of the raw town number: 6 becomes 1, 9
    // becomes 2, while 3 and -1 go through unchanged.
    std::int32_t index;
    EntryObject kept;
  } kCases[] = {
      {"town 6 is index 1", 6, true, 1, picked},
      {"town 9 is index 2", 9, true, 2, picked},
      {"no town has no index", -1, true, -1, picked},
      {"a town without a request keeps the last pick", 3, false, 3, earlier},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HostListsWorld w = host_lists_world();
    w.world.place.place = c.town;
    w.world.entry_object = earlier;
    w.world.entry_object_count = 20;
    // Without this the services report no request, so no pick is made and the earlier entry object
    // must survive.
    if (c.request) w.services->request = EntryRequest{};
    w.services->picked = picked;
    w.world.set_file_list(list);
    ASSERT_TRUE(w.world.file_list);
    EXPECT_EQ(w.world.file_list->halves, list.halves);
    // The services are asked in all four cases, even for town -1 and where no request comes back.
    EXPECT_EQ(w.services->request_towns, std::vector<std::int32_t>{c.index});
    // The two new registrations count before the pick.
    EXPECT_EQ(w.world.entry_object_count, 22u);
    EXPECT_EQ(w.services->pick_counters, c.request ? std::vector<std::uint32_t>{22} : std::vector<std::uint32_t>{});
    EXPECT_EQ(w.world.entry_object, c.kept);
    const CastEntries& cast = w.world.party.cast_entries;
    // One entry is held before the list is registered, so the two new characters take places 1 and
    // 2 and the count is 3.
    EXPECT_EQ(cast.count, 3u);
    EXPECT_EQ(cast.entries[1].id, 12);
    EXPECT_EQ(cast.entries[1].value, 4);
    EXPECT_EQ(cast.entries[2].id, 13);
    EXPECT_EQ(cast.entries[2].value, 6);
  }
}

TEST(HostLists, RebuildGimmicksReloadsFromTheKeptListOutsideTowns) {
  FileList list;
  list.halves[1] = host_lists_half({{0x0005, 8, 0, 0}});
  struct Case {
    const char* name;
    std::int32_t kind;
    bool kept;
    bool reloads;
  } kCases[] = {
      {"a field with a kept list", 1, true, true},
      {"a dungeon with a kept list", 2, true, true},
      {"a town", 0, true, false},
      {"a field without a kept list", 1, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HostListsWorld w = host_lists_world();
    w.world.place.kind = c.kind;
    if (c.kept) w.world.file_list = std::make_unique<FileList>(list);
    // The three arguments are filled, yet the reload below must carry the kept list's halves. They
    // do not stand in for a missing kept list either.
    w.world.rebuild_gimmicks({FileEntry{}}, {FileEntry{}}, {PlacementRecord{}});
    ASSERT_EQ(w.services->reloads.size(), c.reloads ? 1u : 0u);
    if (!c.reloads) continue;
    EXPECT_EQ(w.services->reloads[0].data, GimmickData::Town);
    EXPECT_EQ(w.services->reloads[0].params.lists, list.halves);
    // Rebuilding counts no entries; only a reload does.
    EXPECT_EQ(w.world.entry_object_count, 0u);
  }
}

TEST(HostLists, PendingCharactersAreTakenOnceAsWorldCharacterRecords) {
  HostListsWorld w = host_lists_world();
  w.services->pending = {WorldChara{.id = 3, .slot = 2}, WorldChara{.id = 4, .slot = 1}};
  const std::vector<WorldChara> first = w.world.take_pending_characters();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].id, 3);
  EXPECT_EQ(first[1].slot, 1u);
  EXPECT_TRUE(w.world.take_pending_characters().empty());
  // The second call asks the services again. They gave up their list on the first, so it comes
  // back empty.
  EXPECT_EQ(w.services->pending_takes, 2);
}

TEST(HostLists, WithoutNeighboursTheOperationsChangeOnlyTheWorldsOwnRecords) {
  TownParts parts{.volume = 0, .town = std::make_unique<testing::BareArea>()};
  WorldState world = WorldState::make(std::move(parts));
  world.place.kind = 1;
  FileList list;
  list.halves[0] = host_lists_half({{0x0003, 1, 0, 0}, {0x0001, 7, 0, 2}});
  world.reload_file_list(list);
  world.set_file_list(list);
  world.rebuild_gimmicks({}, {}, {});
  // Kind 3 adds one during the reload and registering character 7 adds one in set_file_list, which
  // makes 2; rebuild_gimmicks adds nothing.
  EXPECT_EQ(world.entry_object_count, 2u);
  EXPECT_FALSE(world.entry_object);
  EXPECT_EQ(world.party.cast_entries.entries[1].id, 7);
  EXPECT_TRUE(world.take_pending_characters().empty());
}

}  // namespace
}  // namespace tovel::world
