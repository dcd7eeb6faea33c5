// The dust and weapon steps read every new combat event twice a frame, and battle code
// advances each fighter's body once a frame through its member record. Measured: a frame
// of 200 new events holding 10 dust triggers and 6 weapon runs through both steps, against
// a plain copy of the same 200 events in the same run ("ratio" is the steps' time over the
// copy's); and twelve member bodies advanced through the battle world with their clip
// events read back, against `Pose::advance` of twelve bare poses of the same clip.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "body_fixture.h"
#include "tovel/battle/entry_object.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/combat.h"
#include "tovel/world/combat/cx.h"
#include "tovel/world/combat/dust_weapons.h"
#include "tovel/world/combat/member_record.h"

namespace dust_weapons_bench {

using namespace tovel;
using namespace tovel::world;
using tovel::world::bench::time_ns;

constexpr std::size_t kEvents = 200, kRuns = 6, kMembers = 12;

// The battle's side as a fight would give it: a burst makes two dust events, a dust
// point stands on the hand, and a run leaves two pieces, a hit and its summary.
class BenchRules final : public DustWeaponRules {
 public:
  std::vector<qrEnemyWpInfo> rows = std::vector<qrEnemyWpInfo>(4);
  std::span<const qrEnemyWpInfo> weapon_rows(std::uint8_t, std::string_view) const override { return rows; }
  std::optional<DustPoint> dust_point(std::uint8_t, const StageNote&) const override {
    return DustPoint{"OBJ_t0 r hand", {1, 2}};
  }
  std::vector<DustInfoRow> block_table(std::uint8_t, const StageNote&) const override {
    return std::vector<DustInfoRow>(2);
  }
  std::vector<CombatEvent> burst_items(std::span<const DustInfoRow>, std::vector<std::uint16_t>& counters,
                                       const StageNote&) const override {
    ++counters[0];
    return {CombatEvent{.tag = 11, .value = 1}, CombatEvent{.tag = 11, .value = 2}};
  }
  std::vector<WeaponItem> run(WeaponState&, const WeaponRun&) const override {
    WeaponSummary summary;
    summary.results[0] = {1, 2};
    return {WeaponItem{.kind = 0, .id = 1}, WeaponItem{.kind = 1, .id = 2}, WeaponItem{.kind = 3},
            WeaponItem{.kind = WeaponItem::kSummary, .summary = std::move(summary)}, WeaponItem{}};
  }
};

CombatEvent foe_note(battle::Slot slot, std::uint16_t kind, std::array<std::int32_t, 6> words, std::string data) {
  battle::FoeEvent e{.kind = kind, .target = slot};
  e.words = words;
  e.name = std::move(data);
  return CombatEvent{.tag = 4, .slot = slot, .command = battle::enemy_motion::foe_command(e)};
}

std::shared_ptr<const chara::Prop> figure_part() {
  const test::Figure f = test::figure();
  return std::make_shared<const chara::Prop>(*chara::prop_by_object_name(f.file, "CMP_trall"));
}

// Eight fighters with bodies, weapons and dust sources, and a frame's 200 events: looks
// and played cues around 4 dust bursts, 4 dust points, 2 sources registered anew and 6
// weapon runs.
struct BenchFight {
  CombatState state = CombatState::make(std::make_shared<combat::CombatSetup>(), 1);
  std::vector<CombatEvent> frame;
};

BenchFight bench_fight(const BenchRules& rules) {
  BenchFight b;
  const auto part = figure_part();
  for (battle::Slot slot = 0; slot < 8; ++slot) {
    b.state.members.insert_or_assign(slot, *MemberRecord::make(part, "ANM_pose", 2, 1, {0, 0, 0, ps2f::kOne}, {}, {}));
    b.state.dust_sources[slot] = std::vector<std::uint16_t>(4);
    weapon_state_new(b.state, slot, "e1x1WpInfo", 4, rules);
  }
  for (std::size_t i = 0; i < kEvents; ++i) {
    const battle::Slot slot = i % 8;
    if (i % 20 == 3 && i < 80) {
      b.frame.push_back(foe_note(slot, kDustBurstNote, {2, 0, 0, 0, 1, 0}, "e1x1DustInfo"));
    } else if (i % 20 == 3 && i < 160) {
      b.frame.push_back(foe_note(slot, kDustPointNote, {9, 1, 5, 0, 0, 0}, "eet1DustInfo"));
    } else if (i == 50 || i == 150) {
      b.frame.push_back(CombatEvent{.tag = 3, .slot = slot, .entry = battle::EntryEvent{.slot = slot, .kind = kDustSource, .value = 4}});
    } else if (i % 33 == 7) {
      b.frame.push_back(foe_note(slot, kWeaponActsNote, {1, 2, 3, 0, 1, 0}, {}));
    } else if (i % 2 == 0) {
      b.frame.push_back(CombatEvent{.tag = 10, .state = 1, .look = 4, .slot = slot});
    } else {
      b.frame.push_back(CombatEvent{.tag = 3, .slot = slot, .entry = battle::EntryEvent{.slot = slot, .kind = 3, .value = 215}});
    }
  }
  return b;
}

void BM_DustAndWeaponPasses(benchmark::State& state) {
  const BenchRules rules;
  BenchFight b = bench_fight(rules);
  std::vector<CombatEvent> copy;
  copy.reserve(kEvents);
  b.state.events.reserve(kEvents * 2);
  constexpr int kRounds = 64;
  double steps_ns = 0, copy_ns = 0;
  std::int64_t frames = 0;
  std::size_t made = 0;
  for (auto _ : state) {
    for (int r = 0; r < kRounds; ++r) {
      copy_ns += time_ns([&] {
        copy.assign(b.frame.begin(), b.frame.end());
        benchmark::DoNotOptimize(copy.data());
      });
      b.state.events.assign(b.frame.begin(), b.frame.end());
      steps_ns += time_ns([&] {
        // Twice a frame, as the action step and the late step call them.
        dust_step(b.state, 0, rules);
        weapon_step(b.state, 0, {}, rules);
        dust_step(b.state, b.state.events.size(), rules);
        weapon_step(b.state, b.state.events.size(), {}, rules);
      });
      made = b.state.events.size() - kEvents;
    }
    frames += kRounds;
    state.SetIterationTime((steps_ns + copy_ns) * 1e-9 / static_cast<double>(frames / kRounds));
  }
  if (b.state.weapon_summaries.count() != static_cast<std::uint64_t>(frames) * kRuns)
    state.SkipWithError("the weapon runs did not all run");
  state.counters["frame_us"] = steps_ns / static_cast<double>(frames) * 1e-3;
  state.counters["copy_us"] = copy_ns / static_cast<double>(frames) * 1e-3;
  state.counters["ratio"] = steps_ns / copy_ns;
  state.counters["dust_events"] = static_cast<double>(made);
}
BENCHMARK(BM_DustAndWeaponPasses)->UseManualTime();

// A body of 20 nodes in a chain from the hip to the right hand, on a looping clip of 30
// frames that raises an event every fifth frame.
std::shared_ptr<const chara::Prop> running_part() {
  test::QrsBuilder q("run");
  q.object("_");
  const std::int32_t clip = q.object("ANM_run");
  const std::int32_t body = q.object("CMP_trall");
  constexpr int kNodes = 20;
  std::vector<std::int32_t> nodes;
  for (int k = 0; k < kNodes; ++k) nodes.push_back(q.object(k == kNodes - 1 ? "OBJ_t0 r hand" : "OBJ_n" + std::to_string(k)));
  for (int k = 0; k < kNodes; ++k) {
    test::object_chunk(q, nodes[std::size_t(k)], k == 0 ? 0 : nodes[std::size_t(k - 1)],
                       test::square_model(q, "MSH_" + std::to_string(k)));
  }
  test::clump_chunk(q, body, nodes);
  test::AnimBuilder a(clip, 30);
  a.frame(0).frame(0xFFFFFFFE);
  for (int k = 0; k < kNodes; ++k) test::at(a, nodes[std::size_t(k)], {float(k), 2.0f, 3.0f});
  for (std::uint32_t f = 5; f < 30; f += 5) a.frame(f).event(nodes[0], f, 1);
  q.anim(a);
  return std::make_shared<const chara::Prop>(*chara::prop_by_object_name(test::parse_qrs(q, "run"), "CMP_trall"));
}

// Twelve members on that clip, each its own frame apart, stepped by battle code through
// the battle world.
void BM_AdvanceTwelveMemberPoses(benchmark::State& state) {
  const auto part = running_part();
  CombatState s = CombatState::make(std::make_shared<combat::CombatSetup>(), 1);
  std::vector<chara::Pose> bare;
  for (battle::Slot slot = 0; slot < kMembers; ++slot) {
    MemberRecord record = *MemberRecord::make(part, "ANM_run", 2, 1, {0, 0, 0, ps2f::kOne}, {}, {});
    record.pose->time = static_cast<std::uint32_t>(slot) * 256;
    bare.push_back(*record.pose);
    s.members.insert_or_assign(slot, std::move(record));
  }
  CombatCx cx = CombatCx::make(s, WorldView{}, false);
  battle::BattleWorld& world = cx;
  std::vector<battle::BodyEvent> events;
  events.reserve(16);
  constexpr int kRounds = 64;
  double poses_ns = 0, bare_ns = 0;
  std::int64_t frames = 0;
  std::size_t seen = 0;
  for (auto _ : state) {
    for (int r = 0; r < kRounds; ++r) {
      poses_ns += time_ns([&] {
        for (battle::Slot slot = 0; slot < kMembers; ++slot) {
          events.clear();
          benchmark::DoNotOptimize(world.body_state(slot, false));
          benchmark::DoNotOptimize(world.advance_member_pose(slot, false, 256));
          world.body_list(slot, false, events);
          seen += events.size();
        }
      });
      bare_ns += time_ns([&] {
        for (chara::Pose& pose : bare) benchmark::DoNotOptimize(pose.advance(*part->file));
      });
    }
    frames += kRounds;
    state.SetIterationTime((poses_ns + bare_ns) * 1e-9 / static_cast<double>(frames / kRounds));
  }
  state.counters["poses_us"] = poses_ns / static_cast<double>(frames) * 1e-3;
  state.counters["bare_us"] = bare_ns / static_cast<double>(frames) * 1e-3;
  state.counters["ratio"] = poses_ns / bare_ns;
  state.counters["events_per_frame"] = static_cast<double>(seen) / static_cast<double>(frames);
}
BENCHMARK(BM_AdvanceTwelveMemberPoses)->UseManualTime();

}  // namespace dust_weapons_bench
