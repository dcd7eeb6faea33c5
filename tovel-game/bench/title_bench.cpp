// The title's own work in a frame, through the session, with a recorded title sequence
// that raises sixteen requests every tick and hands back a 5,000-item picture: the
// branch's conversion of the requests, the settings' comparison against the adopted
// values at the end of the tick, and the frozen copy of the picture a pause would hold.
// It is held against the 16.7 ms of a 60 Hz frame (the budget is 0.2 ms). The frozen
// copy, refreshed in place, is held against a plain copy of the same items in the same
// run (budget 1.5 times).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bench_fixtures.h"
#include "session/title_record.h"
#include "tovel/game/session.h"

namespace tovel {
namespace {

namespace dr = demo::request;
constexpr double kFrameNs = 1e9 / 60.0;

// The same sixteen requests every tick, none of which leaves the title.
demo::DemoRequests sixteen_requests() {
  demo::DemoRequests r;
  for (std::uint32_t i = 0; i < 4; ++i) r.emplace_back(dr::Se{i});
  r.emplace_back(dr::SqPlay{1});
  r.emplace_back(dr::SqPlay{2});
  r.emplace_back(dr::SqStop{1});
  r.emplace_back(dr::SqStop{2});
  r.emplace_back(dr::SqFade{1, 80, 30, 0});
  r.emplace_back(dr::SqFade{2, -1, 30, 1});
  r.emplace_back(dr::MainVolume{-10});
  r.emplace_back(dr::MainVolume{100});
  r.emplace_back(dr::Menu{{.code = 0, .a = 3}});
  r.emplace_back(dr::Menu{{.code = 1, .a = 4}});
  r.emplace_back(dr::MenuDisplay{true});
  r.emplace_back(dr::NewGame{false});
  return r;
}

// Hands back the picture it is given before each tick, with the sixteen requests.
class RecordedTitle final : public TitleDemo {
 public:
  explicit RecordedTitle(SaveData save) : save_(std::move(save)) {}
  gs::GsFrame tick(const PadFrame&) override {
    pending_ = sixteen_requests();
    return std::move(next);
  }
  void watch_stream(const PadFrame&, std::uint64_t) override {}
  void draw_fade(gs::GsFrame&) override {}
  demo::DemoRequests take_requests() override { return std::exchange(pending_, {}); }
  SaveData& save() override { return save_; }
  std::pair<std::uint32_t, std::uint32_t> start_words() const override { return {0, 0}; }
  std::string status_text() const override { return "recorded title"; }
  gs::GsFrame next;

 private:
  SaveData save_;
  demo::DemoRequests pending_;
};

void BM_TitleFrameOwnWork(benchmark::State& state) {
  const bench_fixtures::Volume2Disc disc;
  if (!disc.written) return state.SkipWithError("the synthetic disc could not be written (xorriso?)");
  Session session(SessionInputs{disc.path, desktop::testing::desktop_archive_with_font(), true, std::nullopt, 0});
  // A settings file that is never written: the values do not change.
  session.state().settings_path = disc.path.parent_path() / "settings.toml";
  RecordedTitle* title = nullptr;
  TitleSeams seams;
  seams.demo = [&title](const DiscSource&, ArchiveRef, TitleDemoOptions options) -> std::expected<TitleDemoBox, std::string> {
    auto made = std::make_unique<RecordedTitle>(std::move(options.save));
    title = made.get();
    return made;
  };
  auto record = make_title_record(session, true, std::move(seams));
  if (!record) return state.SkipWithError(record.error().error.c_str());
  session.state().scene = std::move(*record);
  const gs::GsFrame source = bench_fixtures::big_frame();
  std::optional<gs::GsFrame> frozen;
  double title_ns = 0, frozen_ns = 0, plain_ns = 0;
  std::size_t requests = 0;
  for (auto _ : state) {
    title->next = copy_frame(source);
    const auto t0 = std::chrono::steady_clock::now();
    gs::GsFrame out = session.step(PadFrame{});
    std::vector<ModeRequest> asked = session.take_requests();
    const auto t1 = std::chrono::steady_clock::now();
    if (frozen) copy_frame_into(*frozen, out);
    else frozen = copy_frame(out);
    const auto t2 = std::chrono::steady_clock::now();
    gs::GsFrame plain = copy_frame(out);
    const auto t3 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(asked.data());
    benchmark::DoNotOptimize(frozen->items.data());
    benchmark::DoNotOptimize(plain.items.data());
    requests = asked.size();
    title_ns += std::chrono::duration<double, std::nano>(t1 - t0).count();
    frozen_ns += std::chrono::duration<double, std::nano>(t2 - t1).count();
    plain_ns += std::chrono::duration<double, std::nano>(t3 - t2).count();
  }
  const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
  const double own_ns = (title_ns + frozen_ns) / n;
  state.counters["requests"] = double(requests);
  state.counters["title_us"] = title_ns / n / 1000.0;
  state.counters["frozen_copy_us"] = frozen_ns / n / 1000.0;
  state.counters["own_work_us"] = own_ns / 1000.0;
  state.counters["share_of_16_7ms"] = own_ns / kFrameNs;
  state.counters["budget_share"] = 0.2e6 / kFrameNs;
  state.counters["plain_copy_us"] = plain_ns / n / 1000.0;
  state.counters["frozen_ratio"] = frozen_ns / plain_ns;
}
BENCHMARK(BM_TitleFrameOwnWork)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tovel
