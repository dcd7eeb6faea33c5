// A frame of the two busiest desktop applications: the mailer open on its list of 512
// mails, and the staff roll on a page with a credit on every row, while the grid reveals
// and while its noise fades. Each pass is the step, the draw and the collector's frame,
// against 0.5 ms of the 16.7 ms frame. The peer pushes the same frame's items, built
// beforehand, into a collector and takes its frame: what carrying them costs at all.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app_kit.h"
#include "tovel/desktop/mail.h"
#include "tovel/desktop/staffroll.h"

namespace tovel::desktop {
// Named apart from the other benchmarks', which share a unity batch with these.
namespace apps_bench {

using testing::AppRig;

struct MailScene {
  AppRig rig;
  std::vector<std::string> names;
  Mail mail;
  DesktopTables desktop;
  std::optional<MailScreen> screen;

  MailScene() {
    for (int i = 0; i < 511; ++i) names.push_back("A mail about the town, number " + std::to_string(i));
    for (int i = 0; i < 511; ++i) {
      mail.mails.push_back(MailRow{i, 0, 0, names[std::size_t(i)], "From the office", i % 8, {"a line"}});
      mail.replies.push_back(MailReplies{});
    }
    mail.remails = {BoardPost{0, "r", "t", {"l"}}};
    mail.mails_parody = mail.mails, mail.replies_parody = mail.replies, mail.remails_parody = mail.remails;
    desktop.mail_count = {"You have ", " new mail", "No new mail", " new mails"};
    SaveData& save = *rig.ctx.save;
    for (int i = 0; i < 512; ++i) {
      save.set_u16(kMailOrder + 2 * std::size_t(i), std::uint16_t(i));
      save.set_u8(kMailStates + std::size_t(i), i % 3 == 0 ? 2 : 4);
    }
    screen.emplace(MailScreen::make(mail, desktop, rig.files, save));
    screen->load_list(save);
    screen->open(rig.viewports);
    frame();
  }
  gs::GsFrame frame() {
    rig.layers = Layers();
    rig.codes.clear();
    DesktopContext c = rig.context();
    screen->step(c, PadState{});
    screen->draw(c);
    ++rig.frame;
    return std::move(rig.layers).into_frame();
  }
};

struct RollScene {
  AppRig rig;
  std::vector<std::string> lines;
  StaffRoll table;
  std::optional<StaffRollPlayer> player;

  explicit RollScene(std::int32_t phase) {
    std::vector<StaffCredit> credits;
    for (int r = 0; r < 19; ++r) lines.push_back("CREDIT LINE " + std::to_string(r) + " #0");
    for (int r = 0; r < 19; ++r) credits.push_back(StaffCredit{-1, r, lines[std::size_t(r)]});
    table.pages = {StaffPage{credits, "PIC"}};
    // Long timings keep the roll in the phase measured.
    table.rnd_fadein = phase == 0 ? 1 << 30 : 4;
    table.rnd_fadeout = 1 << 30;
    table.bg_fadein = 1 << 30;
    player.emplace(table, 77, rig.ctx.rng, PlayerNames::from_save(rig.ctx));
    while (player->phase != phase) player->step();
  }
  gs::GsFrame frame() {
    Layers layers;
    player->step();
    player->draw(layers, rig.files.font, nullptr);
    return std::move(layers).into_frame();
  }
};

double g_ns[3] = {}, g_peer_ns[3] = {};

// Nanoseconds a pass into `out`, the clock read around the whole loop; a run of no passes
// (the library may make one) leaves `out` as it was.
template <class Pass>
void time_passes(benchmark::State& state, double& out, Pass pass) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) pass();
  const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
  if (state.iterations() > 0) out = spent.count() / double(state.iterations());
}

template <class Scene>
void run_frames(benchmark::State& state, Scene& scene, double& out) {
  time_passes(state, out, [&] {
    auto frame = scene.frame();
    benchmark::DoNotOptimize(frame);
  });
  state.counters["us_per_frame"] = out / 1000.0;
}

void run_peer(benchmark::State& state, const gs::GsFrame& made, double& out) {
  time_passes(state, out, [&] {
    Layers layers;
    std::vector<gs::GsItem> copy;
    for (const auto& item : made.items)
      if (const auto* b = std::get_if<gs::GsBatch>(&item)) copy.push_back(*b);
    layers.textures = made.file_textures;
    layers.push(127, std::move(copy));
    auto frame = std::move(layers).into_frame();
    benchmark::DoNotOptimize(frame);
  });
  state.counters["us_per_frame"] = out / 1000.0;
}

void BM_MailListOf512Frame(benchmark::State& state) {
  MailScene scene;
  run_frames(state, scene, g_ns[0]);
}
BENCHMARK(BM_MailListOf512Frame)->Unit(benchmark::kMicrosecond);

void BM_MailPrebuiltItemsFrame(benchmark::State& state) {
  MailScene scene;
  run_peer(state, scene.frame(), g_peer_ns[0]);
}
BENCHMARK(BM_MailPrebuiltItemsFrame)->Unit(benchmark::kMicrosecond);

void BM_StaffRollRevealFrame(benchmark::State& state) {
  RollScene scene(0);
  run_frames(state, scene, g_ns[1]);
}
BENCHMARK(BM_StaffRollRevealFrame)->Unit(benchmark::kMicrosecond);

void BM_StaffRollRevealPrebuiltItemsFrame(benchmark::State& state) {
  RollScene scene(0);
  run_peer(state, scene.frame(), g_peer_ns[1]);
}
BENCHMARK(BM_StaffRollRevealPrebuiltItemsFrame)->Unit(benchmark::kMicrosecond);

void BM_StaffRollFadeFrame(benchmark::State& state) {
  RollScene scene(1);
  run_frames(state, scene, g_ns[2]);
}
BENCHMARK(BM_StaffRollFadeFrame)->Unit(benchmark::kMicrosecond);

void BM_StaffRollFadePrebuiltItemsFrame(benchmark::State& state) {
  RollScene scene(1);
  run_peer(state, scene.frame(), g_peer_ns[2]);
}
BENCHMARK(BM_StaffRollFadePrebuiltItemsFrame)->Unit(benchmark::kMicrosecond);

constexpr double kGoalUs = 500;

void BM_AppsFrameRatio(benchmark::State& state) {
  // A copy: the sink may write its operand back through a register.
  for (auto _ : state) {
    double sink = g_ns[0];
    benchmark::DoNotOptimize(sink);
  }
  const char* names[] = {"mail list of 512", "staff roll reveal", "staff roll fade"};
  for (int i = 0; i < 3; ++i)
    std::printf("%s: %.2f us, prebuilt items: %.2f us, ratio %.2f; goal %.0f us, ratio to it %.3f\n", names[i],
                g_ns[i] / 1000, g_peer_ns[i] / 1000, g_ns[i] / g_peer_ns[i], kGoalUs, g_ns[i] / 1000 / kGoalUs);
}
BENCHMARK(BM_AppsFrameRatio)->Iterations(1);

}  // namespace apps_bench
}  // namespace tovel::desktop
