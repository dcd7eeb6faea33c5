// The bank table against its peers, timed in the same iteration ("ratio" is our time
// over the peer's): SoundBanks::load of a 64 MiB SNDDATA.BIN with 300 banks from a disc
// image against reading the same file from it, which the audio start does anyway; and
// one 1 MiB bank's load against a plain copy of its bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "iso_builder.h"
#include "run_once.h"
#include "scoped_state.h"
#include "snddata_builder.h"
#include "sound_blob.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/sound.h"

namespace {

using namespace tovel;
using Clock = std::chrono::steady_clock;

// Takes the earlier time point first; swapped arguments give a negative time.
double ns(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::nano>(b - a).count(); }

constexpr std::int32_t kStride = 0x36000;  // 300 banks of 216 KiB: 63.3 MiB

// The common bank, then 299 dungeon banks with three sequence blocks each.
struct BigDisc {
  std::vector<std::uint8_t> file;
  SoundTable table;
  // Left empty when the image could not be written, which is what the benchmark tests before it
  // opens the disc.
  std::filesystem::path image;
  std::vector<std::uint8_t> gcmn;
  GcmnRow row;

  BigDisc() {
    for (std::int32_t i = 0; i < 300; ++i) {
      // Each bank must end before the next one's offset. The header and sequences take 0x800 +
      // 0x1000 + 0x800 + 0x1000 = 0x3000 of the 0x4000 held back from the body, so bank i has
      // 0x1000 bytes of its stride to spare.
      const test::BankPlacement p{.offset = i * kStride,
                                  .header_size = 0x800,
                                  .sequence_sizes = i == 0 ? std::array<std::int32_t, 3>{}
                                                           : std::array<std::int32_t, 3>{0x1000, 0x800, 0x1000},
                                  .body_size = std::uint32_t(kStride - 0x4000),
                                  .body_seed = std::uint32_t(i)};
      const SequenceRow r = test::place_bank(file, p);
      // Bank 0 is listed only as the common bank and the other 299 only as dungeon sequences,
      // which gives the 300 banks that the load is checked for.
      if (i == 0) table.commse = {0, std::uint32_t(r.header_size), 0x2000};
      else table.dungeon.sequences.push_back(r);
    }
    const auto dir = test::scratch_dir_in(std::filesystem::temp_directory_path(), "sound_bench");
    // The row is computed from the same bytes that go onto the disc, so the two have to change
    // together.
    gcmn = test::synthetic_gcmn(Volume::from_index(0));
    row = test::gcmn_row_for(Volume::from_index(0), gcmn);
    test::IsoTree tree = test::series_disc("SLUS_901.01", gcmn);
    tree.file("DATA/SNDDATA.BIN", file);
    image = dir / "sound.iso";
    if (!tree.write(image)) image.clear();
  }
};

// Built on the first call and then kept, because the library may call a benchmark function several
// times while it settles the iteration count.
BigDisc& big_disc() {
  static BigDisc d;
  return d;
}

void BM_SoundBanksLoad(benchmark::State& state) {
  BigDisc& d = big_disc();
  if (d.image.empty()) return state.SkipWithError("xorriso could not write the image");
  // Both scopes are set up before the disc is opened and last until the function returns, so the
  // open and the loads in the loop see this row and this table. The row is passed by address and
  // lives in the static disc.
  const test::KnownGcmnScope known({&d.row, 1});
  const auto blob = test::sound_blob(d.table);
  const test::ByteSourceScope tables([blob](Volume, store::Group) { return blob; });
  auto source = DiscSource::open(d.image);
  if (!source) return state.SkipWithError(source.error().display().c_str());
  double load_ns = 0, read_ns = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    auto banks = SoundBanks::load(*source);
    const auto t1 = Clock::now();
    auto bytes = source->read("DATA/SNDDATA.BIN");
    const auto t2 = Clock::now();
    // Checked after t2, so the checks add to neither time.
    if (!banks || banks->banks().size() != 300 || !bytes) return state.SkipWithError("load failed");
    benchmark::DoNotOptimize(bytes->data());
    load_ns += ns(t0, t1);
    read_ns += ns(t1, t2);
    // Only the load counts as the iteration's time; the read enters through the ratio alone.
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(d.file.size()));
  state.counters["ratio"] = load_ns / read_ns;
}
BENCHMARK(BM_SoundBanksLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(tovel::bench::min_time(2.0));

void BM_LoadOneMebibyteBank(benchmark::State& state) {
  std::vector<std::uint8_t> file;
  SoundTable table;
  const SequenceRow common = test::place_bank(file, {.offset = 0, .header_size = 0x800});
  table.commse = {0, std::uint32_t(common.header_size), 0};
  // The sizes add up to one mebibyte: 0x800 of header and 0x3800 of sequences make the 0x4000
  // taken off the body.
  const test::BankPlacement p{.offset = 0x1000,
                              .header_size = 0x800,
                              .sequence_sizes = {0x2000, 0x1000, 0x800},
                              .body_size = (1u << 20) - 0x4000};
  table.dungeon.sequences = {test::place_bank(file, p)};
  auto banks = SoundBanks::build(file, Volume::from_index(0), table);
  if (!banks) return state.SkipWithError(banks.error().display().c_str());
  // Index 0 is the common bank, so 1 is the large one. The reference points into banks, which has
  // to outlive the loop.
  const SoundBank& bank = banks->banks().at(1);
  const auto from = file.begin() + p.offset;
  // The copy runs from the bank's header to the end of its body, so the peer moves the sequences
  // too.
  const auto to = file.begin() + test::body_offset(p) + p.body_size;
  double load_ns = 0, copy_ns = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    auto loaded = banks->load_bank(bank);
    const auto t1 = Clock::now();
    std::vector<std::uint8_t> copy(from, to);
    const auto t2 = Clock::now();
    if (!loaded) return state.SkipWithError("load failed");
    // Using both results keeps the compiler from dropping the work, and their buffers are freed at
    // the end of the iteration, outside both timed spans.
    benchmark::DoNotOptimize(copy.data());
    benchmark::DoNotOptimize((*loaded)->body.data());
    load_ns += ns(t0, t1);
    copy_ns += ns(t1, t2);
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(to - from));
  state.counters["ratio"] = load_ns / copy_ns;
}
BENCHMARK(BM_LoadOneMebibyteBank)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(tovel::bench::min_time(1.0));

}  // namespace
