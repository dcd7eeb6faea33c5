// The field placement of the fixture volume, with mesh routines that fill all 256 index
// and point slots, beside its parts: the emulator's machine alone, the two mesh runs
// (machine included) and the code decoders, so that each one's share of a run shows.
#include <benchmark/benchmark.h>

#include "field_fixture.h"
#include "mips_encoder.h"
#include "tovel/data/fatal.h"
#include "tovel/gen/placement/field.h"
#include "tovel/gen/sinit.h"

namespace tovel {
namespace {

using namespace test::mips;

constexpr std::uint32_t kT2 = 10, kT3 = 11, kT4 = 12, kT5 = 13;

// Every slot of both kinds, through the sub-objects the object register reaches.
std::vector<std::uint32_t> fill_all(std::uint32_t object, std::int32_t model_offset) {
  return {lw(kT0, model_offset, object), lw(kT1, 8, kT0),  lw(kT2, 0x10, kT1),    lw(kT3, 0x18, kT1),
          addiu(kT4, kZero, 256),        addiu(kT5, kZero, 1620),
          sh(kT5, 4, kT2),               sw(kT5, 0, kT3),  addiu(kT2, kT2, 6),    addiu(kT3, kT3, 4),
          addiu(kT4, kT4, -1),           bne(kT4, kZero, -6), nop(),              jr(kRa), nop()};
}

const Program& program() {
  static const Program p = [] {
    test::FieldGlobals g = test::field_fixture();
    g.set_mesh2 = [](const test::FieldAddresses&) { return fill_all(kA0, 0x4C); };
    // SetSmallMESH gets the model in a3: its sub-object pointer lies at +8 of it.
    g.set_small_mesh = [](const test::FieldAddresses&) {
      auto c = fill_all(kA3, 0);
      c[0] = addu(kT0, kA3, kZero);
      return c;
    };
    auto loaded = Program::load(test::field_executable(g));
    if (!loaded) tovel::fatal(loaded.error());
    return std::move(*loaded);
  }();
  return p;
}

void BM_FieldGenerate(benchmark::State& state) {
  for (auto _ : state) {
    auto blob = field::generate(program());
    if (!blob) state.SkipWithError(blob.error().c_str());
    benchmark::DoNotOptimize(blob);
  }
}
BENCHMARK(BM_FieldGenerate)->Unit(benchmark::kMillisecond);

void BM_FieldMachineOnly(benchmark::State& state) {
  for (auto _ : state) {
    auto m = sinit::machine(program(), 0);
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_FieldMachineOnly)->Unit(benchmark::kMillisecond);

void BM_FieldMeshes(benchmark::State& state) {
  for (auto _ : state) {
    auto cells = field::meshes(program());
    if (!cells || (*cells)[0].size() != 256 || (*cells)[3].size() != 256) state.SkipWithError("slots not filled");
    benchmark::DoNotOptimize(cells);
  }
}
BENCHMARK(BM_FieldMeshes)->Unit(benchmark::kMillisecond);

void BM_FieldDecoders(benchmark::State& state) {
  for (auto _ : state) {
    auto c = field::world_constants(program());
    auto n = field::init_names(program());
    auto a = field::aurora(program());
    benchmark::DoNotOptimize(c);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_FieldDecoders)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovel
