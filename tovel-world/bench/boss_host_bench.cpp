// One boss frame's hosting: the two command passes over 40 commands, the model upkeep of
// a boss with 12 part slots, 16 posed objects and a sampling ribbon, the queue and the
// records world core draws. The goal is 150 us; the peer is world core's drawing of the
// same fight in the same run ("ratio" is the hosting's time over the drawing's).
#include <benchmark/benchmark.h>

#include <bit>

#include "bench_timing.h"
#include "boss_fixture.h"
#include "frame_fakes.h"
#include "tovel/desktop/layers.h"
#include "tovel/world/combat/boss.h"
#include "tovel/world/hit.h"

namespace tovel::world {
namespace boss_host_bench {

namespace cmd = battle::cmd;

constexpr std::size_t kParts = 12;
constexpr std::size_t kPosed = 16;
std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

battle::Commands forty_commands() {
  battle::Commands c;
  for (int i = 0; i < 4; ++i) {
    c.push_back(cmd::Kind0{});
    c.push_back(cmd::Kind1{});
    c.push_back(cmd::Kind32{0, 0, 0, {}, {}, i});
    c.push_back(cmd::Kind46{static_cast<std::uint64_t>(2 + i), static_cast<std::int32_t>(bits(30)), 0x404040});
    c.push_back(cmd::Kind42{static_cast<std::uint64_t>(i), 1});
    c.push_back(cmd::Instruction::word(1, static_cast<std::int32_t>(bits(1.02f))));
    cmd::ModelCommand draw;
    draw.form = static_cast<std::uint8_t>(i % 2);
    draw.place = 0;
    c.push_back(draw);
    c.push_back(cmd::Kind31{static_cast<std::uint64_t>(2 + i), {}, {}});
  }
  c.push_back(cmd::Instruction::plain(0));
  c.push_back(cmd::Kind15{});
  c.push_back(cmd::AnimLayer{"ANM_kick", 3});
  c.push_back(cmd::Kind24{});
  c.push_back(cmd::Kind48{2});
  c.push_back(cmd::Kind52{5});
  c.push_back(cmd::Kind11{1});
  c.push_back(cmd::Kind44{});
  return c;
}

void BM_BossHostFrame(benchmark::State& state) {
  testing::FrameWorld f;
  f.world.camera.view_projection = ps2f::Mat4::identity();
  CombatState& combat = f.world.combat;
  combat.scene.slots.resize(2 + kParts);
  combat.player_slot = 0;
  auto files = std::make_shared<BossFiles>();
  files->default_file = test::boss_model("b00");
  files->extra_files = {test::boss_model("b01"), test::boss_model("b02")};
  files->part_rule = 1;
  files->boss_rule = 1;
  files->prefix = "ANM_k";
  auto data = std::make_shared<BossData>();
  data->files = {files->default_file->file, files->extra_files[0]->file};
  BossFight& fight = combat.boss.emplace();
  fight.files = files;
  fight.data = data;
  fight.boss_slot = 1;
  combat.members.insert_or_assign(1, *MemberRecord::make(files->default_file, "ANM_stand", 6, 0, {}, {}, {}));
  BossBody body;
  body.motion.name = "ANM_stand";
  body.hit_flag = 1;
  body.ribbon = RibbonRequest{.mode = 2, .node = "OBJ_hand", .offsets = {}};
  for (std::size_t i = 0; i < kPosed; ++i) body.posed.push_back(PosedObject{.object = i});
  std::vector<BossBody> parts(kParts);
  PartBodies part_map;
  for (std::size_t i = 0; i < kParts; ++i) {
    parts[i].motion.name = "ANM_stand";
    parts[i].draw_extra = 1;
    fight.part_slots.push_back(2 + i);
    part_map.emplace(2 + i, &parts[i]);
  }
  hit::HitSet hits = hit::HitSet::make(0, {});
  const battle::Commands commands = forty_commands();
  std::uint32_t frame = 0;
  const auto host = [&] {
    body.motion.frame = (frame++ % 10) << 8;
    register_hit_entry(fight, combat, &hits, body);
    hit_entry_upkeep(fight, combat, &hits, body);
    ribbon_step(fight, combat, body);
    first_command_pass(fight, combat, commands);
    fight.sway_item = sway_step(fight.sway, combat.sway_phases);
    start_frame_records(fight, body, commands);
    second_command_pass(fight, combat, body, part_map, commands);
    step_model_copies(fight.model_copies);
    boss_model_upkeep(fight, combat, body);
    part_model_upkeep(fight, combat, body, part_map, collect_slot_tints(commands, fight.boss_slot));
    combat.events.clear();
    queue_boss_commands(combat, {}, fight.boss_slot, commands);
    fight.pairs.clear();
    fight.byte_list.clear();
    publish_boss_draw(fight);
    return fight.instances.size();
  };
  // The copies reach their steady count before timing starts.
  for (int i = 0; i < 40; ++i) host();
  double host_ns = 0, draw_ns = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    host_ns += bench::time_ns([&] { benchmark::DoNotOptimize(host()); });
    draw_ns += bench::time_ns([&] {
      desktop::Layers layers;
      f.world.draw_frame(layers);
      benchmark::DoNotOptimize(layers);
    });
    ++frames;
    state.SetIterationTime(host_ns * 1e-9 / static_cast<double>(frames));
  }
  const double n = static_cast<double>(frames);
  state.counters["host_us"] = host_ns * 1e-3 / n;
  state.counters["draw_us"] = draw_ns * 1e-3 / n;
  state.counters["ratio"] = host_ns / draw_ns;
  state.counters["copies"] = static_cast<double>(fight.model_copies.size());
}
BENCHMARK(BM_BossHostFrame)->UseManualTime();

}  // namespace boss_host_bench
}  // namespace tovel::world
