// Script loading runs once per volume, before play: a file of 500 generated events read
// and printed, the table locator over a 4 MiB executable whose interpreter stands near
// its end, the decoder over 500 events of bytecode and messages, and the loader from a
// printed file and from its cache. Each is timed beside a plain scan of the same bytes in the same
// iteration (counting the file's line feeds; summing the executable's code words), and
// "ratio" is the work over that scan.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "container_builder.h"
#include "event_lists.h"
#include "interpreter_fixture.h"
#include "iso_builder.h"
#include "script_image.h"
#include "scoped_state.h"
#include "tovel/data/gcmn.h"
#include "tovel/event/load.h"
#include "tovel/event/official/bytecode.h"
#include "tovel/event/official/locate.h"
#include "tovel/event/text.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

const std::vector<tovel::event::ScriptEvent>& events() {
  static const auto list = tovel::event::test::generated_events(500);
  return list;
}

const std::string& file_text() {
  static const std::string text = tovel::event::write_script_text("Volume One", "SLPS-00000", events());
  return text;
}

std::size_t line_feeds(const std::string& text) { return static_cast<std::size_t>(std::ranges::count(text, '\n')); }

// Times `work` and, just before it in each iteration, `scan`; the iteration's time is the
// work's.
template <typename Scan, typename Work>
void time_against_scan(benchmark::State& state, std::size_t bytes, Scan scan, Work work) {
  double work_ms = 0, scan_ms = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    scan();
    const auto t1 = Clock::now();
    work();
    const auto t2 = Clock::now();
    scan_ms += ms(t0, t1);
    work_ms += ms(t1, t2);
    state.SetIterationTime(ms(t1, t2) * 1e-3);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ms"] = work_ms / n;
  state.counters["scan_ms"] = scan_ms / n;
  state.counters["ratio"] = work_ms / scan_ms;
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_ParseScriptFile(benchmark::State& state) {
  const std::string& text = file_text();
  time_against_scan(
      state, text.size(), [&] { benchmark::DoNotOptimize(line_feeds(text)); },
      [&] {
        auto read = tovel::event::text::parse(text);
        if (!read) state.SkipWithError(read.error().message.c_str());
        benchmark::DoNotOptimize(read);
      });
}
BENCHMARK(BM_ParseScriptFile)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PrintScriptFile(benchmark::State& state) {
  const std::string& text = file_text();
  time_against_scan(
      state, text.size(), [&] { benchmark::DoNotOptimize(line_feeds(text)); },
      [&] {
        std::string printed = tovel::event::write_script_text("Volume One", "SLPS-00000", events());
        benchmark::DoNotOptimize(printed);
      });
}
BENCHMARK(BM_PrintScriptFile)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LocateTables(benchmark::State& state) {
  using namespace tovel::event::official;
  // About a million words of other code before the interpreter.
  static const auto fixture =
      tovel::test::interpreter_fixture({.data_base = 0x01000000, .filler_words = (4u << 20) / 4 - 512});
  static const auto elf = BootElf::parse(fixture.elf);
  if (!elf) {
    state.SkipWithError(elf.error().c_str());
    return;
  }
  const auto& segment = elf->segments().front();
  const std::span<const std::uint8_t> code(fixture.elf.data() + segment.file_offset, segment.file_size);
  time_against_scan(
      state, code.size(),
      [&] {
        std::uint32_t sum = 0;
        for (std::size_t k = 0; k + 4 <= code.size(); k += 4)
          sum += code[k] | code[k + 1] << 8 | code[k + 2] << 16 | static_cast<std::uint32_t>(code[k + 3]) << 24;
        benchmark::DoNotOptimize(sum);
      },
      [&] {
        auto tables = locate_event_tables(*elf);
        if (!tables) state.SkipWithError(tables.error().c_str());
        benchmark::DoNotOptimize(tables);
      });
}
BENCHMARK(BM_LocateTables)->UseManualTime()->Unit(benchmark::kMillisecond);

// 500 events numbered 0 to 499 as an executable of volume code 2 holds them, with the
// interpreter the locator finds.
struct VolumeImage {
  std::vector<tovel::event::ScriptEvent> events;
  std::vector<std::uint8_t> elf;
  std::size_t code_bytes = 0;
};

const VolumeImage& volume_image() {
  static const VolumeImage image = [] {
    VolumeImage v;
    v.events = tovel::test::as_console_holds(2, tovel::event::test::generated_events(500));
    for (std::size_t i = 0; i < v.events.size(); ++i) v.events[i].number = static_cast<std::uint16_t>(i);
    std::vector<tovel::test::ImageEvent> list;
    for (const auto& e : v.events) {
      list.push_back(tovel::test::image_event(2, e));
      v.code_bytes += 2 * list.back().words.size();
    }
    const auto script = tovel::test::script_image(0x00500000, list);
    v.elf = tovel::test::interpreter_fixture(tovel::test::in_fixture({.cases = 170, .case_169_returns = true}, script)).elf;
    return v;
  }();
  return image;
}

void BM_DecodeOfficialScripts(benchmark::State& state) {
  using namespace tovel::event::official;
  const VolumeImage& v = volume_image();
  const auto elf = BootElf::parse(v.elf);
  const auto check = elf ? decode_official_scripts(*elf) : std::unexpected(elf.error());
  if (!check || *check != v.events) {
    state.SkipWithError("the image does not decode to its events");
    return;
  }
  const std::span<const std::uint8_t> bytes(v.elf);
  time_against_scan(
      state, v.elf.size(),
      [&] {
        // A plain sum of the file's 16-bit words.
        std::uint32_t sum = 0;
        for (std::size_t k = 0; k + 2 <= bytes.size(); k += 2) sum += bytes[k] | bytes[k + 1] << 8;
        benchmark::DoNotOptimize(sum);
      },
      [&] {
        auto events = decode_official_scripts(*elf);
        if (!events) state.SkipWithError(events.error().c_str());
        benchmark::DoNotOptimize(events);
      });
  state.counters["code_MB"] = static_cast<double>(v.code_bytes) / 1e6;
}
BENCHMARK(BM_DecodeOfficialScripts)->UseManualTime()->Unit(benchmark::kMillisecond);

// A container of volume 1 with the printed file of the same 500 events.
struct LoadFixture {
  std::filesystem::path container;
  tovel::GcmnRow row{};
  std::string text;
};

const LoadFixture& load_fixture() {
  static const LoadFixture f = [] {
    LoadFixture l;
    const auto volume = tovel::Volume::from_index(0);
    const auto gcmn = tovel::test::synthetic_gcmn(volume);
    l.row = tovel::test::gcmn_row_for(volume, gcmn);
    l.text = tovel::event::print_scripts_file(volume, volume_image().events);
    const auto dir = tovel::test::scratch_dir_in(std::filesystem::temp_directory_path(), "tovel_evs_bench");
    l.container = tovel::test::write_container(
        dir, volume, {{"DATA/GCMN.PRG", gcmn}, {"TOVEL/EVENTS.EVS", {l.text.begin(), l.text.end()}}});
    return l;
  }();
  return f;
}

// The four loaded-script slots are the process's: a benchmark that fills them empties them
// when it ends.
struct LoadedScriptsScope {
  LoadedScriptsScope() = default;
  LoadedScriptsScope(const LoadedScriptsScope&) = delete;
  LoadedScriptsScope& operator=(const LoadedScriptsScope&) = delete;
  ~LoadedScriptsScope() { tovel::event::forget_loaded_scripts_for_tests(); }
};

void BM_LoadScriptsFromFile(benchmark::State& state) {
  const LoadFixture& f = load_fixture();
  const auto back = tovel::event::text::parse(f.text);
  if (!back || *back != volume_image().events) {
    state.SkipWithError("the printed file does not read back to its events");
    return;
  }
  const tovel::test::KnownGcmnScope known({&f.row, 1});
  const LoadedScriptsScope slots;
  auto source = tovel::DiscSource::open(f.container);
  if (!source || !source->volume()) {
    state.SkipWithError("the container does not open");
    return;
  }
  time_against_scan(
      state, f.text.size(), [&] { benchmark::DoNotOptimize(line_feeds(f.text)); },
      [&] {
        tovel::event::forget_loaded_scripts_for_tests();
        auto scripts = tovel::event::load_scripts(*source);
        if (!scripts) state.SkipWithError(tovel::event::describe(scripts.error()).c_str());
        benchmark::DoNotOptimize(scripts);
      });
}
BENCHMARK(BM_LoadScriptsFromFile)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LoadScriptsCached(benchmark::State& state) {
  const LoadFixture& f = load_fixture();
  const tovel::test::KnownGcmnScope known({&f.row, 1});
  const LoadedScriptsScope slots;
  auto source = tovel::DiscSource::open(f.container);
  if (!source || !tovel::event::load_scripts(*source)) {
    state.SkipWithError("the container does not load");
    return;
  }
  for (auto _ : state) {
    auto scripts = tovel::event::load_scripts(*source);
    benchmark::DoNotOptimize(scripts);
  }
}
BENCHMARK(BM_LoadScriptsCached)->Unit(benchmark::kNanosecond);

}  // namespace
