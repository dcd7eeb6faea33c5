/*
 * Fills the set-ups of a dungeon and a field by hand, and wraps either in a world whose area hands
 * it out when asked for its layout. Positions, ids and list lengths are mostly distinct, so a test
 * can tell from a value which entry it came from. The world owns the area and the operations,
 * while the fixture keeps plain pointers to both.
 */
#include "encounter_fixture.h"

#include "entry_kit.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/combat/setup.h"

namespace tovel::world::testing {
namespace {

ps2f::Vec4 at(float x, float y, float z = 0) { return battle::testkit::point(x, y, z); }

battle::Chara prepared_body(float x) {
  battle::Chara body = battle::Chara::new_inline({}, {});
  body.pos = at(x, 50);
  return body;
}

}  // namespace

battle::DungeonBattleField synthetic_dungeon_field() {
  battle::DungeonBattleField field;
  auto kept = std::make_shared<FloorState>();
  kept->groups[0].push_back({prepared_body(100), {}, battle::FoeEntry{}});
  kept->groups[0].push_back({prepared_body(200), {}, battle::FoeEntry{}});
  kept->groups[2].push_back({prepared_body(300), {}, battle::EmptyEntry{}});
  field.kept_record = kept;
  auto records = std::make_shared<LeaveRecords>();
  // An id of 0 still adds an empty entry, which keeps the later ones in place: ids 5, 0, 7 leave
  // sub id 7 at index 2.
  for (const std::uint32_t id : kPreparedIds) {
    if (id == 0) {
      records->records.emplace_back();
      continue;
    }
    MemberRecord r;
    r.kind = 2;
    r.sub_id = id;
    records->records.emplace_back(r);
  }
  field.kept_list = records;
  battle::DungeonBattleSetup setup;
  // The fourth room repeats the mark 1 of the second, so the mark alone does not single out a
  // room.
  setup.rooms = {{{{1000, 1000}, 0, 1, 0}, {{3000, 1000}, 1, 1, 0}, {{5000, 1000}, 2, 1, 0}, {{7000, 1000}, 1, 0, 0}}};
  setup.items = std::vector<battle::DungeonItemEntry>{{1, 0, 0, 1, 3500, 1500}, {3, 6, 0, 2, 5500, 1500}};
  setup.has_gimmicks = 1;
  setup.dungeon_type = 3;
  field.setup = setup;
  const std::uint8_t digits[] = {2, 4, 5, 6, 7};
  for (std::size_t i = 0; i < std::size(digits); ++i) {
    const float x = 1000.0f + 500.0f * static_cast<float>(i);
    const ps2f::Vec4 p = at(x, 2000);
    field.placement.push_back({digits[i], p.x, p.y, 0, ps2f::kOne});
  }
  field.rng = {13, 0};
  for (std::size_t i = 0; i < kPointTypes.size(); ++i) {
    const auto v = static_cast<std::uint32_t>(kPointTypes[i]);
    // Each type is stored as four bytes, lowest first: 30 fills bytes 0 to 3 as 1E 00 00 00, and
    // 31 starts at byte 4.
    for (std::size_t b = 0; b < 4; ++b) field.battle_vector[4 * i + b] = static_cast<std::uint8_t>(v >> (8 * b));
  }
  field.battle_word = 1;
  return field;
}

battle::FieldBattleSetup synthetic_field_setup() {
  battle::FieldBattleSetup setup;
  for (const float x : {2000.0f, 9000.0f, 15000.0f}) {
    setup.objects.objects.push_back(std::make_shared<const battle::FieldBattleObject>(
        battle::FieldBattleObject{.kind = 4, .position = at(x, 3000)}));
  }
  // Counted from zero, so 2 is the object at x = 15000, the last in the list.
  setup.objects.first_lake = 2;
  setup.objects.cells = {{at(4000, 4000), false, {at(100, 0)}, {at(0, 100), at(0, 200)}},
                         {at(8000, 4000), false, {at(100, 0), at(200, 0)}, {}},
                         {at(12000, 4000), true, {at(100, 0), at(200, 0), at(300, 0)}, {at(0, 300)}}};
  setup.objects.entry = at(500, 500);
  setup.objects.field_type = 2;
  setup.rng = {77, 3};
  setup.start = at(20000, 20000);
  setup.context_value = 0;
  return setup;
}

// `area` and `ops` are taken before ownership moves into `world`, and stay valid only while
// `world` holds those objects. The caller must pass a `place_kind` that agrees with `type`.
EncounterWorld::EncounterWorld(AreaType type, std::shared_ptr<const battle::BattleSetup> setup,
                               std::int32_t place_kind) {
  world.save_record.save = SaveData::zeroed();
  auto a = std::make_unique<EncounterArea>(type, std::move(setup));
  area = a.get();
  world.area = std::move(a);
  auto o = std::make_shared<EncounterOps>();
  ops = o.get();
  world.combat.ops = std::move(o);
  auto shared = std::make_shared<combat::CombatSetup>();
  shared->tables = battle::testkit::entry_tables();
  shared->gimmicks = battle::testkit::entry_gimmicks(0);
  world.combat.shared = std::move(shared);
  world.place.kind = place_kind;
  world.place.row = 1;
  world.place.place = 4;
  world.place.dungeon = 6;
  world.area_record.words = {12, 34, 56};
}

}  // namespace tovel::world::testing
