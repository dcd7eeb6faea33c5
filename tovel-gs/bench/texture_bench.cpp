// Textures: a 512 KiB set of Indexed8 textures read from an archive, decoded and
// uploaded; and a frame of 100 distinct pictures drawn twice, the second time found
// again by their content hashes. The second frame's time is printed against the first
// frame's upload time.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "tovel/data/bytes.h"
#include "tovel/gs/renderer.h"

namespace tovel::gs {
namespace {

// Builds its inputs in memory, a gzip archive for the named textures and a frame of generated
// pictures, and times renderers that all share one device. The archive benchmark makes its
// renderer forget everything before each pass, so each pass loads from scratch. The picture
// benchmarks differ in the renderer's lifetime: a new one per iteration for the first frame, one
// kept throughout for the second. The first leaves its means in file-level variables for the
// second's ratios, so the registration order at the end matters.
constexpr int kTextures = 8, kSideLog2 = 8;  // 8 x 256 x 256 bytes = 512 KiB
constexpr int kPictures = 100, kPictureSide = 64;

// Writes exactly `width` bytes: a shorter name is padded with zeros, a longer one is cut, and one
// that fills the field has no terminator.
void put_name(std::vector<std::uint8_t>& out, const std::string& name, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out.push_back(i < name.size() ? std::uint8_t(name[i]) : 0);
}

// The size field counts 32-bit words, so a body must be a multiple of 4 bytes long or its tail
// goes uncounted. The bodies made below are 261 words for a palette and 16,391 for a texture.
void put_chunk(std::vector<std::uint8_t>& out, std::uint16_t type, const std::vector<std::uint8_t>& body) {
  le::put32(out, 0xCCCC0000u | type);
  le::put32(out, std::uint32_t(body.size() / 4));
  le::put_bytes(out, body);
}

// A version-0x96 QRS file: textures TEX_i with palettes CLT_i (ids 2i and 2i + 1).
std::vector<std::uint8_t> texture_set() {
  std::vector<std::uint8_t> out;
  le::put32(out, 0xCCCC0001);
  // The 12 words are the 48 bytes up to the next tag: 4 of magic, 32 of name, then 2 + 2 + 4 + 4.
  // This must change with the fields below.
  le::put32(out, 12);
  out.insert(out.end(), {'Q', 'R', 'S', 'F'});
  put_name(out, "bench", 32);
  le::put16(out, 0x96);
  le::put16(out, 0);
  le::put32(out, 0);
  le::put32(out, 0);
  le::put32(out, 0xCCCC0002);
  // Two leading words, then 8 words (a 30-byte name and a 16-bit zero) for each of two entries per
  // texture: 2 + 128 = 130 for 8 textures.
  le::put32(out, std::uint32_t(2 + 8 * 2 * kTextures));
  le::put32(out, 0);
  le::put32(out, 2 * kTextures);
  for (int i = 0; i < kTextures; ++i) {
    put_name(out, "TEX_" + std::to_string(i), 30), le::put16(out, 0);
    put_name(out, "CLT_" + std::to_string(i), 30), le::put16(out, 0);
  }
  for (int i = 0; i < kTextures; ++i) {
    std::vector<std::uint8_t> palette;
    for (std::uint32_t w : {std::uint32_t(2 * i + 1), 0u, 0u, 0u, 256u}) le::put32(palette, w);
    // Adding i makes each texture's palette different, and bit 31 puts at least 0x80 in the last
    // byte. Entry 1 of palette 0 is stored as 03 02 01 80.
    for (int e = 0; e < 256; ++e) le::put32(palette, std::uint32_t(e * 0x010203 + i) | 0x80000000u);
    put_chunk(out, 0x0400, palette);
    std::vector<std::uint8_t> texture;
    for (std::uint32_t w : {std::uint32_t(2 * i), std::uint32_t(2 * i + 1), 0u}) le::put32(texture, w);
    texture.insert(texture.end(), {0, 0x13, 0, 0, kSideLog2, kSideLog2, 0, 0});
    const std::uint32_t bytes = 1u << (2 * kSideLog2);
    le::put32(texture, 0);
    le::put32(texture, bytes / 4);
    // Since 7 is odd, every run of 256 texels uses each palette index once; i shifts the pattern
    // from texture to texture.
    for (std::uint32_t p = 0; p < bytes; ++p) texture.push_back(std::uint8_t(p * 7 + i));
    put_chunk(out, 0x0300, texture);
  }
  return out;
}

// One archive member: a gzip stream with the file name in its header.
std::vector<std::uint8_t> gzip_archive(const std::string& name, const std::vector<std::uint8_t>& contents) {
  z_stream z{};
  // Window bits of 31 are 15 for the largest window plus 16 for a gzip wrapper, without which
  // there would be no header to carry the name. The header must be set before the first deflate
  // call, and fname must live until that call has written it.
  deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  gz_header header{};
  std::vector<Bytef> fname(name.begin(), name.end());
  fname.push_back(0);
  header.name = fname.data();
  deflateSetHeader(&z, &header);
  // The buffer is sized for the whole stream at once, as there is a single deflate call and no
  // loop to drain the output.
  std::vector<std::uint8_t> out(deflateBound(&z, uLong(contents.size())) + 64 + name.size());
  z.next_in = const_cast<Bytef*>(contents.data());
  z.avail_in = uInt(contents.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  // Pads with zeros to the next multiple of 2048: 5,000 bytes become 6,144, and an exact multiple
  // stays as it is.
  out.resize((out.size() + 2047) / 2048 * 2048, 0);
  return out;
}

// The renderer made here is dropped after the first call; the shared pointer keeps its device
// alive for the benchmarks' own renderers.
std::shared_ptr<gpu::Device> device() {
  static std::shared_ptr<gpu::Device> d = [] {
    auto made = GsRenderer::headless(GsAssets{});
    if (!made) {
      std::fprintf(stderr, "no headless renderer: %s\n", made.error().c_str());
      std::exit(1);
    }
    return made->device();
  }();
  return d;
}

double upload_set_ms = 0, first_frame_ms = 0;

void BM_DecodeAndUploadTextureSet(benchmark::State& state) {
  auto archive = Archive::open(gzip_archive("bench.qrs", texture_set()));
  if (!archive) {
    // The return is needed, since SkipWithError only marks the run and does not leave the
    // function.
    state.SkipWithError(archive.error().display().c_str());
    return;
  }
  GsRenderer r(device(), device()->queue(), GsAssets{*archive});
  double total = 0;
  for (auto _ : state) {
    r.reset_file_source(*archive);  // the files and named textures are forgotten
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kTextures; ++i)
      benchmark::DoNotOptimize(r.named_texture(texkey::Named{"bench", 2 * i, 2 * i + 1}));
    r.device()->wait_idle();
    const auto t1 = std::chrono::steady_clock::now();
    total += std::chrono::duration<double, std::milli>(t1 - t0).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  upload_set_ms = total / double(state.iterations());
  state.counters["textures"] = double(r.stats().file_textures);
  // The product is taken before the shift, so an iteration counts 8 << 16 = 524,288 bytes: the
  // texels alone, without palettes or the compressed size.
  state.SetBytesProcessed(std::int64_t(state.iterations()) * kTextures << (2 * kSideLog2));
}

GsFrame picture_frame() {
  GsFrame f;
  for (int i = 0; i < kPictures; ++i) {
    GsFileTexture t;
    t.id = i;
    t.width = t.height = kPictureSide;
    t.format = PixelFormat::Direct32;
    t.data.resize(std::size_t(kPictureSide) * kPictureSide * 4);
    // The bytes wrap at 256 and i stays below 100, so no two pictures have the same contents and
    // none can be found under another's hash.
    for (std::size_t b = 0; b < t.data.size(); ++b) t.data[b] = std::uint8_t(b * 13 + i);
    GsBatch s;
    s.prim = 0;
    s.texture = texref::Picture{i};
    s.tfx = 1;
    // Ten pictures to a row in cells of 48 x 40: picture 37 lands at (336, 120), and the whole
    // grid covers 480 x 400 of the frame.
    const float x = float(i % 10) * 48, y = float(i / 10) * 40;
    s.vertices.resize(2);
    s.vertices[0].x = x, s.vertices[0].y = y;
    s.vertices[1].x = x + 48, s.vertices[1].y = y + 40;
    s.vertices[1].u = s.vertices[1].v = kPictureSide;
    f.file_textures.push_back(std::move(t));
    f.items.emplace_back(std::move(s));
  }
  return f;
}

// Takes no time itself; it finishes the uploading frame before the second-frame loop starts.
void timed_draw(GsRenderer& r, GsFrame f) {
  r.draw(std::move(f));
  r.device()->wait_idle();
}

double first_record_ms = 0;

// Both times start at the same moment, so total_ms includes record_ms and the difference is
// submission plus the wait for the GPU.
struct FrameTimes {
  double record_ms = 0, total_ms = 0;
};

// The frame's recording (everything on the CPU side, uploads included), then the whole
// frame with the GPU's drawing.
FrameTimes timed_frame(GsRenderer& r, GsFrame f) {
  const auto t0 = std::chrono::steady_clock::now();
  auto commands = r.record(std::move(f));
  const auto t1 = std::chrono::steady_clock::now();
  r.queue()->submit(std::move(commands));
  r.device()->wait_idle();
  const auto t2 = std::chrono::steady_clock::now();
  return {std::chrono::duration<double, std::milli>(t1 - t0).count(),
          std::chrono::duration<double, std::milli>(t2 - t0).count()};
}

// A fresh renderer for every frame: all 100 pictures are converted and uploaded.
void BM_FirstFrameOfPictures(benchmark::State& state) {
  const GsFrame frame = picture_frame();
  double total = 0, recording = 0;
  for (auto _ : state) {
    state.PauseTiming();
    GsRenderer r(device(), device()->queue(), GsAssets{});
    r.draw(GsFrame{});  // pipelines and targets
    r.device()->wait_idle();
    GsFrame f = copy_frame(frame);
    state.ResumeTiming();
    const FrameTimes t = timed_frame(r, std::move(f));
    recording += t.record_ms;
    total += t.total_ms;
    // The library takes seconds. Building and destroying the renderer fall outside this figure,
    // because timed_frame reads the clock only around its own work.
    state.SetIterationTime(t.total_ms / 1000.0);
  }
  first_frame_ms = total / double(state.iterations());
  first_record_ms = recording / double(state.iterations());
  state.counters["record_ms"] = first_record_ms;
}

// The same frame again: every picture is found by its hash, nothing is uploaded.
void BM_SecondFrameOfPictures(benchmark::State& state) {
  const GsFrame frame = picture_frame();
  GsRenderer r(device(), device()->queue(), GsAssets{});
  timed_draw(r, copy_frame(frame));
  // Taken after the first draw, so the counter below shows only what later frames wrote: 0 when
  // every picture was found again.
  const std::uint64_t written = r.stats().uploads_written;
  double total = 0, recording = 0;
  for (auto _ : state) {
    GsFrame f = copy_frame(frame);
    const FrameTimes t = timed_frame(r, std::move(f));
    recording += t.record_ms;
    total += t.total_ms;
    state.SetIterationTime(t.total_ms / 1000.0);
  }
  const double second_record = recording / double(state.iterations());
  state.counters["record_ms"] = second_record;
  state.counters["uploads_after_first"] = double(r.stats().uploads_written - written);
  // Both first-frame means are set together, so this one check keeps either division from using a
  // zero when that benchmark was filtered out.
  if (first_record_ms > 0) {
    state.counters["second_to_first_frame"] = (total / double(state.iterations())) / first_frame_ms;
    state.counters["second_to_first_record"] = second_record / first_record_ms;
  }
}

// What the second frame still does for its pictures: hash each one to find it again.
void BM_HashPicturesOfTheSecondFrame(benchmark::State& state) {
  const GsFrame frame = picture_frame();
  for (auto _ : state)
    for (const auto& t : frame.file_textures) benchmark::DoNotOptimize(hash_file_texture(t));
  // Each iteration hashes 100 x 64 x 64 x 4 = 1,638,400 bytes of picture data.
  state.SetBytesProcessed(std::int64_t(state.iterations()) * kPictures * kPictureSide * kPictureSide * 4);
}

BENCHMARK(BM_DecodeAndUploadTextureSet)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFrameOfPictures)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SecondFrameOfPictures)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HashPicturesOfTheSecondFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovel::gs
