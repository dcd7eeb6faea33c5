// One boss frame's hosting: the two command passes over 40 commands, the model upkeep of
// a boss with 12 part slots, 16 posed objects and a sampling ribbon, the queue and the
// records world core draws. The goal is 150 us; the peer is world core's drawing of the
// same fight in the same run ("ratio" is the hosting's time over the drawing's).
//
// Then one whole boss step of a running fight (the stub boss with 4 part slots and 40
// commands a frame) with six live breaths aimed and stepped through the breath step. The
// goal is 200 us; the peer is the same six breaths' own steps alone.
#include <benchmark/benchmark.h>

#include <bit>
#include <limits>

#include "bench_timing.h"
#include "boss_fight.h"
#include "boss_fixture.h"
#include "frame_fakes.h"
#include "tovel/data/combat_tables.h"
#include "tovel/desktop/layers.h"
#include "tovel/world/combat/boss.h"
#include "tovel/world/combat/breath.h"
#include "tovel/world/combat/cx.h"
#include "tovel/world/hit.h"

namespace tovel::world {
namespace boss_host_bench {

namespace cmd = battle::cmd;

constexpr std::size_t kParts = 12;
constexpr std::size_t kPosed = 16;
// Commands carry floats as raw 32-bit words, so 30 goes in as the bit pattern of 30.0f and not as
// the integer 30.
std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// Four rounds of eight commands make 32, and eight single ones after the loop bring the list to
// 40. A command added inside the loop counts four times, so the total would become 44.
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
    // Rounds 0 to 3 give forms 0, 1, 0, 1, so one frame holds draws of both forms.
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

// Sets the fight up by hand, then uses the same `host` steps for warm-up and timing. Each
// iteration times the hosting first and the drawing second, so the drawing works on the combat
// state that the hosting has just updated.
void BM_BossHostFrame(benchmark::State& state) {
  testing::FrameWorld f;
  f.world.camera.view_projection = ps2f::Mat4::identity();
  CombatState& combat = f.world.combat;
  // Slot 0 is the player, slot 1 the boss and slots 2 to 13 the 12 parts; the slot numbers used
  // below rely on this layout.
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
  // The vector gets its full size here because `part_map` keeps pointers to its elements; growing
  // it later could leave them dangling.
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
    // The motion frame cycles through 0 to 9, shifted left by eight bits: when the counter is 13,
    // 13 % 10 is 3 and 3 << 8 is 768.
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
    // Emptied on every call, so that events of earlier calls do not stay in the list and weigh on
    // later frames.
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
    // The time handed over is the mean hosting time of the frames so far, in seconds: 3 frames
    // totalling 450,000 ns give 150 us. The drawing's time shows only in the counters.
    state.SetIterationTime(host_ns * 1e-9 / static_cast<double>(frames));
  }
  const double n = static_cast<double>(frames);
  state.counters["host_us"] = host_ns * 1e-3 / n;
  state.counters["draw_us"] = draw_ns * 1e-3 / n;
  state.counters["ratio"] = host_ns / draw_ns;
  state.counters["copies"] = static_cast<double>(fight.model_copies.size());
}
BENCHMARK(BM_BossHostFrame)->UseManualTime();

constexpr std::uint64_t kBreaths = 6;

std::shared_ptr<const Combat> breath_rows() {
  auto combat = std::make_shared<Combat>();
  combat->el_br_info = {qrEnemyBrInfo{.e0 = 1, .e1 = 9, .e2 = "OBJ_hand", .e3 = "fire", .e4 = "smoke"}};
  combat->el_br_param = {BreathParamRow{.e0 = 40, .e1 = 0, .e2 = 0x7FFF, .e3 = 0, .e4 = 12.0f, .e5 = 1.0f,
                                        .e7 = 5.0f, .e8 = 0.01f, .e11 = 0.5f, .e12 = -0.1f, .e15 = 1.0f}};
  return combat;
}

void BM_BossStepAndSixBreaths(benchmark::State& state) {
  testing::StubBossScript script;
  script.done_frame = std::numeric_limits<std::int32_t>::max();
  script.parts = 4;
  script.every_frame = forty_commands();
  testing::BossFightRun run(script);
  // The setup is held through a shared pointer, so a copy gets the breath rows and takes its place
  // before `set_up` runs. Other holders of the old setup see no change.
  auto shared = std::make_shared<combat::CombatSetup>(*run.state.shared);
  shared->combat = breath_rows();
  run.state.shared = shared;
  run.set_up();
  const battle::Slot breather = run.state.boss->boss_slot;
  // All six breaths belong to the boss's slot and differ only by id, 0 to 5; slot and id together
  // are the key that finds them in `breaths` later.
  for (std::uint64_t id = 0; id < kBreaths; ++id) start_breath(run.state, breather, id, "elBrInfo", 0);
  // The peer's own six, aimed and stepped the same way.
  std::array<battle::Breath, kBreaths> alone;
  Mt19937 alone_rand;
  battle::BreathInfo from;
  ps2f::Mat4 node = ps2f::Mat4::identity();
  WorldView view;
  view.hits = &run.hits;
  // Both lambdas read this counter but neither advances it. The loops do that once both are done,
  // so the fight and the peer work with the same frame number in each iteration.
  std::uint16_t frame = 0;
  std::vector<battle::BreathOutput> out;
  const auto fight_frame = [&] {
    run.step();
    // Taken after `run.step()`, so the breath step starts at the events added here: six aims, then
    // six steps. Every breath is thus aimed before the first one is stepped.
    const std::size_t first = run.state.events.size();
    const BreathAim aim{.table = 0, .row = 0, .on = 1, .strength = bits(1.0f), .frame = frame};
    for (std::uint64_t id = 0; id < kBreaths; ++id) run.state.events.push_back(breath_aim_event(breather, id, aim));
    for (std::uint64_t id = 0; id < kBreaths; ++id) run.state.events.push_back(breath_step_event(breather, id));
    with_battle_cx(run.state, view, [&](CombatCx& cx) { combat_breath_step(run.state, first, cx); });
    run.state.breath_effects.clear();
  };
  // Emits and steps each breath directly, with no events in between. `out` is cleared for each
  // breath but keeps its storage, so repeated frames seldom need to allocate for it.
  const auto alone_frame = [&](battle::BattleWorld& world) {
    FieldBreathHost host(world);
    for (battle::Breath& b : alone) {
      b.emit(from, true, bits(1.0f), static_cast<std::int16_t>(frame), node);
      out.clear();
      b.step(host, alone_rand, out);
      benchmark::DoNotOptimize(out.data());
    }
  };
  // The particles reach their steady count before timing starts.
  for (int i = 0; i < 60; ++i) {
    fight_frame();
    ++frame;
  }
  // The peer starts from copies of the warmed-up breaths, so it has the same particles as the
  // fight when timing begins. From then on the two sets run apart.
  for (std::uint64_t id = 0; id < kBreaths; ++id) alone[id] = run.state.breaths.at({breather, id}).state;
  from = alone[0].info;
  // There is no early exit, so the words of the last active particle win. If none is active,
  // `from` keeps the words it got with the info.
  for (const battle::BreathParticle& p : alone[0].particles) {
    if (p.active != 0) from.words = p.words;
  }
  node = node_matrix_of(run.state, breather, "OBJ_hand").value_or(ps2f::Mat4::identity());
  double step_ns = 0, alone_ns = 0;
  std::int64_t frames = 0;
  std::size_t live = 0;
  for (auto _ : state) {
    step_ns += bench::time_ns(fight_frame);
    // The peer's clock starts inside the callback, so making the battle context is left out of its
    // time. `fight_frame` makes its own context within the timed part.
    with_battle_cx(run.state, view, [&](CombatCx& cx) { alone_ns += bench::time_ns([&] { alone_frame(cx); }); });
    ++frame;
    ++frames;
    state.SetIterationTime(step_ns * 1e-9 / static_cast<double>(frames));
  }
  for (const auto& [key, b] : run.state.breaths) live += static_cast<std::size_t>(b.state.live);
  const double n = static_cast<double>(frames);
  state.counters["step_us"] = step_ns * 1e-3 / n;
  state.counters["breaths_us"] = alone_ns * 1e-3 / n;
  state.counters["ratio"] = step_ns / alone_ns;
  state.counters["particles"] = static_cast<double>(live);
  state.counters["copies"] = static_cast<double>(run.state.boss->model_copies.size());
}
BENCHMARK(BM_BossStepAndSixBreaths)->UseManualTime();

}  // namespace boss_host_bench
}  // namespace tovel::world
