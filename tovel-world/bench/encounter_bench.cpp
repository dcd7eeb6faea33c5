// An area's encounters are set up behind the first black frame: a dungeon floor of 120
// rooms, 40 encounter points and 16 magic circles must stand in under 3 ms. Once they
// stand, one frame of the 16 circles with full rings must stay under 60 µs. The peers,
// measured in the same runs: the same 40 points spawned straight through the battle's
// placement path, and a copy of the 16 rings.
#include <benchmark/benchmark.h>

#include <bit>
#include <vector>

#include "bench_timing.h"
#include "encounter_fixture.h"
#include "entry_kit.h"
#include "tovel/battle/spawn.h"
#include "tovel/world/combat/encounter_parts.h"

namespace {

using namespace tovel;
using tovel::world::bench::time_ns;

constexpr std::size_t kRooms = 120, kPoints = 40, kCircles = 16;

// Widens the fixture's synthetic dungeon to the bench's sizes by editing a copy of its setup and
// storing that back, so the copy must be finished before it is assigned.
battle::DungeonBattleField big_floor() {
  battle::DungeonBattleField field = world::testing::synthetic_dungeon_field();
  battle::DungeonBattleSetup setup = *field.setup;
  setup.rooms.assign(kRooms / 15, {});
  std::size_t circles = 0;
  for (std::size_t f = 0; f < setup.rooms.size(); ++f) {
    for (std::size_t r = 0; r < 15; ++r) {
      // Rooms 1 and 8 of each floor get mark 1: two on each of the 120 / 15 = 8 floors, which
      // makes exactly the 16 circles. Other even rooms get 0, odd ones 2.
      const std::uint8_t mark = circles < kCircles && (r % 7 == 1) ? 1 : static_cast<std::uint8_t>(r % 2 == 0 ? 0 : 2);
      if (mark == 1) ++circles;
      setup.rooms[f].push_back({{1000.0f * float(r), 1000.0f * float(f)}, mark, 1, 0});
    }
  }
  setup.items.reset();
  field.setup = setup;
  field.placement.clear();
  const std::uint8_t digits[] = {2, 4, 5, 6, 7};
  // The points stand in a line, 500 apart from 0 to 19500, with the five digits taken in turn so
  // that each is used eight times.
  for (std::size_t i = 0; i < kPoints; ++i) {
    field.placement.push_back(
        {digits[i % 5], std::bit_cast<std::uint32_t>(500.0f * float(i)), std::bit_cast<std::uint32_t>(700.0f), 0,
         ps2f::kOne});
  }
  return field;
}

void BM_DungeonEncounterSetUp(benchmark::State& state) {
  // Built once and shared as const, so every run and both sides of the comparison read the same
  // floor.
  const auto setup = std::make_shared<const battle::BattleSetup>(battle::BattleSetup{big_floor()});
  double setup_ns = 0, peer_ns = 0;
  std::int64_t runs = 0;
  std::size_t circles = 0;
  for (auto _ : state) {
    // A new world for each run, since the step under test fills it. Building it and its layout
    // stays outside the timed part.
    world::testing::EncounterWorld w(world::AreaType::Dungeon, setup, 2);
    world::CombatContext context;
    context.place = w.world.place;
    context.save = &w.world.save_record.save;
    context.common = &w.area->common;
    world::CombatEntryLists lists;
    world::CombatEntryContext entry;
    const world::EncounterLayout layout = w.area->encounter_layout({});
    setup_ns += time_ns([&] {
      benchmark::DoNotOptimize(
          world::combat_ops(w.world.combat).combat_entry_step(w.world, context, {}, lists, layout, entry));
    });
    // Counted after the clock has stopped. The counter shows whether the 16 marked rooms really
    // gave 16 circles, without which the time would mean little.
    circles = w.world.combat.entry_chains.walk(battle::EntryChains::kCircles).size();

    // The peer also starts from fresh chains each run, made before its clock starts, so it times
    // the spawns alone.
    battle::testkit::EntryArea a;
    a.chains = battle::EntryChains::make(a.cx);
    const battle::DungeonBattleField& d = std::get<battle::DungeonBattleField>(setup->form);
    peer_ns += time_ns([&] {
      for (const battle::PlacementPoint& p : d.placement) {
        battle::entry::pick_foe_kind(a.chains, a.cx, a.hooks,
                                     battle::dungeon_entry({p.x, p.y, p.z, p.weight}, 30, a.chains.key));
      }
    });
    ++runs;
    // Reports the running mean of set-up and peer together: 6 ms in total after 2 runs gives 3 ms.
    // The counters below keep the two apart.
    state.SetIterationTime((setup_ns + peer_ns) * 1e-9 / static_cast<double>(runs));
  }
  state.counters["setup_ms"] = setup_ns / static_cast<double>(runs) * 1e-6;
  state.counters["points_ms"] = peer_ns / static_cast<double>(runs) * 1e-6;
  state.counters["ratio"] = setup_ns / peer_ns;
  state.counters["circles"] = static_cast<double>(circles);
}
BENCHMARK(BM_DungeonEncounterSetUp)->UseManualTime()->Unit(benchmark::kMillisecond);

// A camera that always sees the circles at full brightness.
class LitWorld final : public battle::EntryWorld {
 public:
  bool in_camera_arc(const ps2f::Vec4&, std::uint16_t) override { return true; }
  std::uint32_t camera_approach(const ps2f::Vec4&, std::uint32_t, std::uint32_t, std::uint32_t,
                                std::uint32_t) override {
    return ps2f::kOne;
  }
};

void BM_SixteenCirclesFrame(benchmark::State& state) {
  battle::testkit::EntryArea a;
  LitWorld lit;
  // The context holds a plain pointer, so lit has to live as long as the circles are stepped.
  a.cx.world = &lit;
  a.chains = battle::EntryChains::make(a.cx);
  std::vector<battle::Slot> slots;
  for (std::size_t i = 0; i < kCircles; ++i) {
    slots.push_back(battle::entry::spawn_circle(a.chains, a.cx, a.at(400.0f * float(i), 0, 1, battle::kCircleKind)));
  }
  auto frame = [&] {
    // Emptied each frame, or events would pile up over the runs and the later frames would cost
    // more.
    a.cx.events.clear();
    for (const battle::Slot s : slots) {
      battle::EntryBoxState& box = *a.chains.boxed(s);
      // Distance and near are written again before each step, so every frame starts from the same
      // nearness whatever the last step left there.
      box.distance = std::bit_cast<std::uint32_t>(5000.0f);
      box.near = 1;
      battle::entry::step_circle(a.chains, a.cx, a.hooks, s);
    }
    return a.cx.events.size();
  };
  // Fifty frames fill every ring.
  for (int n = 0; n < 50; ++n) frame();
  // Sized before timing, so the peer pays for the slot lookups and the copies but for no
  // allocation.
  std::vector<battle::CircleState> copies(kCircles);
  tovel::world::bench::time_frame_and_peer(state, frame, [&] {
    for (std::size_t i = 0; i < kCircles; ++i) copies[i] = a.chains.boxed(slots[i])->circle;
    return copies.size();
  });
}
BENCHMARK(BM_SixteenCirclesFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
