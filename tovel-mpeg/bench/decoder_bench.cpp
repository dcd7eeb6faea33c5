// The decoder and the movie player on a 600-picture 640x448 stream ffmpeg makes at the
// start of the run, against ffmpeg's own single-threaded decoder on the same file (its
// user time). A movie needs a picture every 33 ms (two game frames); the player's
// counter "pictures_per_s" should stay above 300 and the decoder within 4x of ffmpeg
// ("vs_ffmpeg" is our pictures a second over ffmpeg's, both in processor time; the rates
// are per processor second, so a loaded machine does not skew them).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "iso_builder.h"
#include "mpeg_fixtures.h"
#include "pss_builder.h"
#include "run_once.h"
#include "tovel/mpeg/decoder.h"
#include "tovel/mpeg/movie.h"

namespace {

using namespace tovel;

// A tenth of the pictures when the tests run the benchmark once, to see it run cleanly:
// the stream's encoding and two decodings of it were that run's whole cost.
int picture_count() { return bench::run_once() ? 60 : 600; }

const std::filesystem::path& folder() {
  static const std::filesystem::path dir = test::scratch_dir_in(std::filesystem::temp_directory_path(), "mpeg_bench");
  return dir;
}

const test::Bytes& stream() {
  static const test::Bytes bytes = [] {
    auto made = test::encode_stream(folder(), "big",
                                    {.args = "-b:v 6M -maxrate 6M -bufsize 2M -bf 2 -g 15", .size = "640x448",
                                     .pictures = picture_count()});
    if (!made) {
      std::fprintf(stderr, "%s\n", made.error().c_str());
      return test::Bytes{};
    }
    return *made;
  }();
  return bytes;
}

// ffmpeg's user time for the whole stream, in seconds.
double ffmpeg_seconds() {
  static const double seconds = [] {
    stream();
    const std::string command = "ffmpeg -nostdin -threads 1 -benchmark -i '" + (folder() / "big.m2v").string() +
                                "' -f null - 2>&1";
    const std::string out = test::command_output(command);
    const auto at = out.find("utime=");
    return at == std::string::npos ? 0.0 : std::atof(out.c_str() + at + 6);
  }();
  return seconds;
}

void BM_FfmpegDecode(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(ffmpeg_seconds());
  if (ffmpeg_seconds() <= 0) state.SkipWithError("no ffmpeg timing");
  state.counters["pictures_per_s"] = picture_count() / ffmpeg_seconds();
}
BENCHMARK(BM_FfmpegDecode)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DecoderNextPicture(benchmark::State& state) {
  const auto& bytes = stream();
  if (bytes.empty()) state.SkipWithError("no stream (is ffmpeg installed?)");
  std::int64_t pictures = 0;
  double cpu_seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    mpeg::Decoder decoder(bytes);
    state.ResumeTiming();
    const std::clock_t start = std::clock();
    if (!decoder.read_headers()) state.SkipWithError("no headers");
    for (;;) {
      auto p = decoder.next_picture();
      if (!p) state.SkipWithError(p.error().c_str());
      if (!p || !*p) break;
      benchmark::DoNotOptimize((*p)->y.data());
      ++pictures;
    }
    cpu_seconds += double(std::clock() - start) / CLOCKS_PER_SEC;
  }
  state.counters["pictures_per_s"] = benchmark::Counter(double(pictures), benchmark::Counter::kIsRate);
  state.SetItemsProcessed(pictures);
  if (ffmpeg_seconds() > 0) state.counters["ffmpeg_pictures_per_s"] = picture_count() / ffmpeg_seconds();
  // Processor time on both sides, as ffmpeg's user time is.
  if (cpu_seconds > 0) state.counters["vs_ffmpeg"] = double(pictures) / cpu_seconds * ffmpeg_seconds() / picture_count();
}
BENCHMARK(BM_DecoderNextPicture)->Unit(benchmark::kMillisecond)->MinTime(tovel::bench::min_time(3.0));

void BM_MovieNextFrame(benchmark::State& state) {
  const auto& bytes = stream();
  if (bytes.empty()) state.SkipWithError("no stream (is ffmpeg installed?)");
  const test::Bytes pss = test::write_pss(bytes);
  std::int64_t frames = 0;
  for (auto _ : state) {
    auto movie = mpeg::Movie::from_bytes(pss);
    if (!movie) state.SkipWithError("no movie");
    for (;;) {
      auto f = movie->next_frame();
      if (!f) state.SkipWithError("a decoding error");
      if (!f || !*f) break;
      benchmark::DoNotOptimize((**f).file_textures[0].data.data());
      ++frames;
    }
  }
  state.counters["pictures_per_s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  state.SetItemsProcessed(frames);
}
BENCHMARK(BM_MovieNextFrame)->Unit(benchmark::kMillisecond)->MinTime(tovel::bench::min_time(3.0));

}  // namespace
