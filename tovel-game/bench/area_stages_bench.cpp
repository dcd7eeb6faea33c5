// The area's own stages in a busy frame over a town: the event block with a machine
// that runs no script, sixteen mixed field-UI events, the six character cards, a step
// of the ride's fade and a step of a book stream. Timed against one step of the
// synthetic world in the same run; the ratio is printed, and so is the whole against
// the 0.2 ms budget.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "area_fixture.h"
#include "bench_fixtures.h"
#include "synthetic_area.h"
#include "tovel/desktop/layers.h"
#include "tovel/event/host.h"
#include "tovel/event/vm/vm.h"
#include "tovel/fieldui/events.h"
#include "tovel/fieldui/state.h"
#include "tovel/game/area_cards.h"
#include "tovel/game/area_effects.h"
#include "tovel/game/area_events.h"
#include "tovel/game/area_notices.h"
#include "tovel/game/area_ride.h"
#include "tovel/game/area_scene.h"
#include "tovel/game/area_streams.h"
#include "tovel/game/fx.h"
#include "tovel/world/combat.h"
#include "tovel/world/member_commands.h"
#include "tovel/world/talk_host.h"
#include "tovel/world/world.h"

namespace tovel {
namespace {

using Clock = std::chrono::steady_clock;

double us_between(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::micro>(b - a).count(); }

// A stream that never ends.
class EndlessStream final : public AreaStream {
 public:
  // The pad is ignored and no request is added, so the frame it hands back is empty and the timed
  // cost is that of stepping the stream, not of making a picture.
  std::optional<gs::GsFrame> step(const PadFrame&, std::vector<ModeRequest>&) override { return gs::GsFrame{}; }
  std::uint64_t random_state() const override { return 0; }
  ArchiveRef archive() const override { return {}; }
};

// Kinds 13, 16 and 21 carry 0x02000001 in `a`, and the other thirteen carry 3. The conditional
// takes the whole chain of comparisons as its test: kind 16 gets 0x02000001, kind 22 gets 3.
std::vector<fieldui::FieldUiEvent> mixed_events() {
  std::vector<fieldui::FieldUiEvent> out;
  for (const std::uint64_t kind : {2u, 3u, 9u, 11u, 13u, 16u, 21u, 22u, 28u, 30u, 35u, 40u, 44u, 52u, 56u, 68u}) {
    fieldui::FieldUiEvent e;
    e.kind = kind, e.a = kind == 13 || kind == 16 || kind == 21 ? 0x02000001 : 3, e.b = 1;
    out.push_back(e);
  }
  return out;
}

void BM_AreaStagesAgainstAWorldStep(benchmark::State& state) {
  // Declared before the scene so that it is destroyed after it: its destructor takes the area
  // volume's disc out of the store, and the scene must not outlive that registration.
  const bench_fixtures::AreaDisc disc;
  auto scene = testing::assembled_town();
  world::WorldState& w = *scene->world;
  w.step_phase = 2;
  w.party.party_ids = {0, 1, 2};
  w.talk.current = world::CharRef::scene(1);
  w.talk.previous = world::CharRef::scene(2);
  scene->events = std::make_unique<event::EventVm>(std::make_shared<const event::ScriptSet>());
  scene->phase = 3;
  event::RecordingHost host{SaveData::zeroed()};
  // Built once, outside the loop, so that the timed part holds the handling of the events and not
  // their making.
  const std::vector<fieldui::FieldUiEvent> events = mixed_events();
  world::testing::SyntheticWorld synthetic;
  std::uint32_t world_frame = 0;

  double stages_total = 0, world_total = 0;
  std::size_t n = 0;
  for (auto _ : state) {
    // Everything down to the clock's start puts the stream, the ride and its fade layer back to
    // the same point, untimed. Without it, later iterations would time a later step of the ride or
    // a finished fade, and the average would mix different work.
    scene->book_stream = std::make_unique<EndlessStream>();
    scene->ride_state = 1, scene->ride_counter = 0;
    scene->host.near_fade.fade.layers[0] = demo::FadeLayer{.flags = demo::FadeLayer::kActive, .length = 10};
    auto t0 = Clock::now();
    AreaHostRecord record;
    run_event_block(*scene, host, record);
    for (const fieldui::FieldUiEvent& e : events) scene->handle_ui_event(e);
    fieldui::HostInput input;
    fill_cards(w, input);
    step_ride(*scene, 0);
    step_book_streams(*scene, PadFrame{});
    // One reading closes the stages and opens the world's step, so building the empty layers
    // counts towards the world.
    auto t1 = Clock::now();
    desktop::Layers layers;
    // The frame number runs on across iterations, so the synthetic world advances while the stages
    // repeat the same frame.
    synthetic.step(world_frame++, layers);
    auto t2 = Clock::now();
    benchmark::DoNotOptimize(input.party.data());
    // What the stages left behind is dropped after the last clock reading. Otherwise requests and
    // trace lines would pile up over the iterations, and the growth would show in the stage times.
    scene->requests.clear();
    scene->host.trace.clear();
    scene->pending_output.reset();
    stages_total += us_between(t0, t1), world_total += us_between(t1, t2);
    ++n;
  }
  // The averages come from the function's own clock readings. The time the library reports covers
  // the whole loop body, with the resets and the world's step in it, so the counters are the
  // figures to compare. Stages of 50 us would print as 0.250 of the budget.
  const double stages_us = stages_total / n, world_us = world_total / n;
  state.counters["stages_us"] = stages_us;
  state.counters["world_us"] = world_us;
  std::printf("area stages %.1f us a frame (budget 200 us, %.3f of it); a synthetic world step %.1f us, ratio %.3f "
              "(target below 1)\n",
              stages_us, stages_us / 200.0, world_us, world_us > 0 ? stages_us / world_us : 0.0);
}
BENCHMARK(BM_AreaStagesAgainstAWorldStep)->Unit(benchmark::kMicrosecond);

// Sixty-four notices of mixed kinds: ears, voices, rumbles, action sounds, skill words,
// lines, damage notes, a boss's cues, fades and markers, protect marks, typed notes and
// posted commands, over a scene of six characters.
std::vector<world::CombatEvent> mixed_notices() {
  namespace cmd = battle::cmd;
  std::vector<world::CombatEvent> out;
  // 64 is four rounds of 14 and 8 more, so cases 0 to 7 come up five times and the rest four
  // times. Slots run from 0 to 7, and since 14 and 8 are both even, an even case meets only even
  // slots: case 0 has i = 0, 14, 28, 42, 56 and slots 0, 6, 4, 2, 0.
  for (std::uint32_t i = 0; i < 64; ++i) {
    world::CombatEvent e{.slot = i % 8};
    switch (i % 14) {
      case 0: e.tag = notice::kEar; break;
      case 1: e.tag = notice::kPlayerNote, e.value = notice::kPlayerVoice; break;
      case 2: e.tag = notice::kPlayerNote, e.value = notice::kPlayerRumble, e.bytes[0] = 90; break;
      case 3: e.tag = notice::kMemberNote, e.value = notice::kMemberVoice; break;
      case 4: e.tag = notice::kActionExtra, e.state = 1; break;
      case 5: e.tag = notice::kSkillWords, e.value = 3; break;
      case 6: e.tag = notice::kLine, e.line = {'O', 'h', '!'}; break;
      case 7:
        e.tag = notice::kBossCommand;
        e.boss_command = battle::BattleCommand{cmd::CueAt{{1, 2, 3, 0x3F800000u}, static_cast<std::int32_t>(i)}};
        break;
      case 8:
        // A fade: the first four take the near layers, the later ones find them busy.
        e.tag = notice::kBossCommand;
        // This case has i = 8, 22, 36 and 50, so one list holds exactly four fades. The scene is
        // kept between iterations, so the later fades are those of the lists that follow.
        e.boss_command = battle::BattleCommand{cmd::Kind6{0x40FFFFFF, 8}};
        break;
      case 9:
        e.tag = notice::kTypedNote, e.note_type = 2, e.variant = 9, e.code = 0, e.pair = {1, 2};
        break;
      case 10: {
        battle::PostedCommand c;
        c.head.kind = notice::kCommandSound;
        e.tag = notice::kCommand, e.command = c;
        break;
      }
      case 11: {
        // A countdown marker over a slot, projected each frame.
        cmd::Kind37 m;
        // The slot is copied as raw bytes to the start of the block. For i = 25 that is slot 1,
        // with 25 in `last`.
        std::memcpy(m.block.data(), &e.slot, sizeof e.slot);
        m.last = static_cast<std::int32_t>(i);
        e.tag = notice::kBossCommand, e.boss_command = battle::BattleCommand{m};
        break;
      }
      case 12:
        // A protect mark: the slot's card is built for its timer.
        e.tag = notice::kMemberNote;
        e.note = battle::BattleNote{battle::note::SetProtect{.state = 1, .on = battle::Who::me()}};
        break;
      default:
        e.tag = notice::kBattleNote;
        // Here i is 13, 27, 41 and 55, which gives the values 1261, 2619, 3977 and 5335: four
        // different four-digit numbers.
        e.note = battle::BattleNote{battle::note::DamageActuate{.act = 0, .value = static_cast<std::int32_t>(i * 97)}};
        break;
    }
    out.push_back(std::move(e));
  }
  return out;
}

void BM_NoticePasses(benchmark::State& state) {
  const bench_fixtures::AreaDisc disc;
  auto scene = testing::assembled_town();
  world::WorldState& w = *scene->world;
  for (std::int16_t id = 0; id < 6; ++id) {
    battle::CharaHead head;
    head.char_id = id;
    w.combat.scene.slots.push_back(battle::Chara::new_inline(std::move(head), {}));
  }
  auto setup = std::make_shared<combat::CombatSetup>();
  setup->player_motions.rumble = {60, 120, 200};
  w.combat.shared = setup;
  NoticeSounds sounds;
  // Both callbacks return a choice for whatever they are asked, echoing the number they were
  // given, so no lookup comes back empty.
  sounds.member_voice = [](std::uint8_t, std::uint32_t kind, std::int32_t, std::uint32_t) {
    return std::optional<audio::SeChoice>(audio::SeChoice{kind, true, 60});
  };
  sounds.battle = sounds.note = [](std::uint8_t, std::uint32_t i, std::int32_t) {
    return std::optional<audio::SeChoice>(audio::SeChoice{i, true, 30});
  };
  const std::vector<world::CombatEvent> notices = mixed_notices();
  // Sixteen menu orders of the talk step's kinds, five member queues of sounds, a wait
  // and a field-UI command, and 32 effect sounds, half of them placed.
  std::vector<world::HostRequest> orders;
  // Even i take i % 6, which can only be 0, 2 or 4, and odd i take the field menu's kind: eight
  // orders of each sort.
  for (std::uint16_t i = 0; i < 16; ++i) {
    world::HostRequest r;
    r.kind = i % 2 == 0 ? static_cast<std::uint16_t>(i % 6) : world::talk_request::kFieldMenu;
    r.second = 23;
    orders.push_back(r);
  }
  namespace mc = world::member_command;
  world::MemberCommandQueue queue;
  queue.commands = {{mc::Sound{4}}, {mc::SoundNote{5, 60}}, {mc::FieldUi{21}}, {mc::Sound{6}}, {mc::End{}}};
  std::vector<fx::EffectSound> effect_sounds;
  for (std::int32_t i = 0; i < 32; ++i)
    effect_sounds.push_back({i % 2, {1, 2, 3, 0x3F800000u}, 40 + i, std::nullopt});
  world::testing::SyntheticWorld synthetic;
  std::uint32_t world_frame = 0;
  double total = 0, world_total = 0;
  std::size_t n = 0;
  for (auto _ : state) {
    // The orders and queues are copied in afresh before the clock starts, so each iteration begins
    // with full lists whatever the passes took out, and the copying is not timed.
    w.host_requests = orders;
    w.member_commands.assign(5, queue);
    auto t0 = Clock::now();
    const std::vector<fieldui::WorldMenuRequest> menu = take_menu_orders(w);
    scene->field_ui->world_requests(menu, 1);
    member_command_pass(*scene);
    // This pass and the three screen, mark and marker passes below read the same constant list, so
    // the list needs no refilling.
    notice_sound_pass(*scene, notices, sounds);
    for (ModeRequest& r : effect_sound_requests(effect_sounds, scene->listener())) scene->requests.push_back(std::move(r));
    notice_screen_pass(*scene, notices);
    notice_mark_pass(*scene, notices);
    notice_marker_pass(*scene, notices);
    auto t1 = Clock::now();
    desktop::Layers layers;
    synthetic.step(world_frame++, layers);
    auto t2 = Clock::now();
    benchmark::DoNotOptimize(scene->requests.data());
    // Only the requests are emptied, after the last clock reading. Other state the passes leave in
    // the scene carries over to the next iteration.
    scene->requests.clear();
    total += us_between(t0, t1), world_total += us_between(t1, t2);
    ++n;
  }
  const double passes_us = total / n, world_us = world_total / n;
  state.counters["passes_us"] = passes_us;
  state.counters["world_us"] = world_us;
  std::printf("notice passes with the orders, queues and effect sounds %.1f us a frame (budget 100 us, %.3f of it; a "
              "30 Hz frame is 33333 us); a synthetic world step %.1f us, ratio %.3f\n",
              passes_us, passes_us / 100.0, world_us, world_us > 0 ? passes_us / world_us : 0.0);
}
BENCHMARK(BM_NoticePasses)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tovel
