// One 64-character line rendered into its picture and laid out, in the small and the
// large proportional class, as every text of a desktop screen is every frame (about sixty
// lines). The peer copies the same 64 glyphs' rows into a picture at fixed cells with no
// text walk, trims, bands or quads: what drawing the glyphs costs at all.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string_view>
#include <vector>

#include "tovel/desktop/kanji.h"

namespace tovel::desktop {
namespace {

constexpr std::string_view kLine = "Press #YX#W to read the mail from Coryl. 1234567890 %A%B the end.";
static_assert(kLine.size() >= 64);

const std::vector<Rgba>& bench_colours() {
  static const std::vector<Rgba> c(24, Rgba{0x40, 0x50, 0x60, 0x80});
  return c;
}

KanjiFont bench_font() {
  KanjiFont f;
  f.small_glyphs.resize(9 * 1024);
  f.large_glyphs.resize(9 * 1920);
  for (std::size_t i = 0; i < f.small_glyphs.size(); ++i) f.small_glyphs[i] = std::uint8_t(i * 37 + 11);
  for (std::size_t i = 0; i < f.large_glyphs.size(); ++i) f.large_glyphs[i] = std::uint8_t(i * 53 + 7);
  for (int g = 0; g < 131; ++g) {
    f.small_trims.push_back(std::int16_t(g % 3));
    f.large_trims.push_back(std::int16_t(g % 4));
  }
  f.palette = {0, 0x80FFFFFFu};
  f.colours = bench_colours();
  return f;
}

const TextBytes kText = text_bytes(kLine.substr(0, 64));
double g_line_ns[4] = {};

template <class Step>
double ns_per_step(benchmark::State& state, Step step) {
  std::chrono::steady_clock::duration total{};
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    step();
    total += std::chrono::steady_clock::now() - t0;
  }
  return std::chrono::duration<double, std::nano>(total).count() / static_cast<double>(state.iterations());
}

void BM_RenderAndLayout(benchmark::State& state) {
  const auto cls = static_cast<std::uint8_t>(state.range(0));
  const KanjiFont font = bench_font();
  const PlayerNames names = PlayerNames::make_default();
  const Viewport vp = Viewport::full_screen();
  TextStyle style = TextStyle::make(3, 16);
  style.size_class = cls;
  g_line_ns[cls] = ns_per_step(state, [&] {
    style.x = 8;
    auto quads = font.layout(style, kText, 0xFFFFFFFFu, vp, names);
    benchmark::DoNotOptimize(quads);
  });
  state.counters["us_per_line"] = g_line_ns[cls] / 1000.0;
  state.counters["ms_for_60_lines"] = g_line_ns[cls] * 60 / 1e6;
}
BENCHMARK(BM_RenderAndLayout)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

// The peer: each glyph's rows copied whole into the next cell, bands of the same shape.
void BM_PlainGlyphCopy(benchmark::State& state) {
  const auto cls = static_cast<std::uint8_t>(state.range(0));
  const bool large = cls >= 2;
  const KanjiFont font = bench_font();
  const std::size_t line = large ? 6 : 4, pixel_row = large ? 96 : 64, glyph_row = large ? 1920 : 1024;
  const int height = large ? 20 : 16, per_band = large ? 10 : 16;
  const auto& bitmap = large ? font.large_glyphs : font.small_glyphs;
  std::vector<std::uint8_t> picture(8192);
  const double ns = ns_per_step(state, [&] {
    for (std::size_t k = 0; k < kText.size(); ++k) {
      const std::uint32_t g = kText[k] - 32u;
      const std::size_t band = k / per_band, col = k % per_band;
      if (band >= (large ? 6u : 8u)) break;
      for (int r = 0; r < height; ++r) {
        const std::size_t row = 127 - band * height - r;
        std::memcpy(&picture[row * 64 + col * line], &bitmap[(g / 16) * glyph_row + r * pixel_row + (g % 16) * line],
                    line);
      }
    }
    benchmark::DoNotOptimize(picture.data());
  });
  if (g_line_ns[cls] > 0) state.counters["toolkit_to_copy"] = g_line_ns[cls] / ns;
}
BENCHMARK(BM_PlainGlyphCopy)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tovel::desktop
