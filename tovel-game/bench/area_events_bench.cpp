// A scripted area for 10,000 frames: 500 repeatable events, each playing a noise on every
// pass, run by the event machine through the area's event host over the test town. The
// peer, in the same run, is the same script over the event library's recording host. The
// p99 of one frame's step (the machine and the host's commands) is set against its 100 µs
// budget, and the ratio of the two p99s is printed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "area_fixture.h"
#include "bench_fixtures.h"
#include "run_once.h"
#include "tovel/event/vm/vm.h"
#include "tovel/game/area_events.h"
#include "tovel/game/area_scene.h"
#include "vm_driver.h"

namespace tovel {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFrames = 10000;

std::shared_ptr<const event::ScriptSet> noisy_script() {
  std::vector<event::ScriptEvent> events;
  for (std::uint16_t n = 0; n < 500; ++n)
    events.push_back(event::test::event(n, {event::test::block({event::test::ins(3), event::test::ins(97)})}));
  return std::make_shared<const event::ScriptSet>(events, std::uint8_t{0});
}

double p99(std::vector<double>& us) {
  if (us.empty()) return 0;
  const auto at = us.begin() + static_cast<std::ptrdiff_t>(us.size() * 99 / 100);
  std::nth_element(us.begin(), at, us.end());
  return *at;
}

template <class Step>
double step_us(Step&& step) {
  const auto a = Clock::now();
  step();
  return std::chrono::duration<double, std::micro>(Clock::now() - a).count();
}

void BM_AreaEventScriptAgainstTheRecordingHost(benchmark::State& state) {
  const bench_fixtures::AreaDisc disc;
  auto scene = testing::quiet_town();
  const auto script = noisy_script();
  const int frames = bench::run_once() ? 50 : kFrames;
  std::vector<double> ours, theirs;
  std::size_t lines = 0;
  for (auto _ : state) {
    event::EventVm vm(script);
    vm.state.phase = 5;
    event::EventVm peer(script);
    peer.state.phase = 5;
    event::RecordingHost recording(SaveData::zeroed());
    ours.clear();
    theirs.clear();
    for (int f = 0; f < frames; ++f) {
      ours.push_back(step_us([&] {
        AreaHostRecord record;
        AreaEventHost host(*scene, record);
        vm.step(host);
      }));
      theirs.push_back(step_us([&] { peer.step(recording); }));
      lines = recording.lines.size();
      recording.lines.clear();
    }
    double spent = 0;
    for (double us : ours) spent += us;
    state.SetIterationTime(spent / 1e6);
  }
  if (lines == 0) state.SkipWithError("the script wrote no line");
  state.counters["p99_us"] = p99(ours);
  state.counters["peer_p99_us"] = p99(theirs);
  state.counters["ratio"] = state.counters["peer_p99_us"] > 0 ? p99(ours) / p99(theirs) : 0;
  state.counters["lines_per_frame"] = static_cast<double>(lines);
}
BENCHMARK(BM_AreaEventScriptAgainstTheRecordingHost)->UseManualTime()->Iterations(bench::iterations(1));

}  // namespace
}  // namespace tovel
