#pragma once
// Helpers of the renderer's pixel tests: the shared headless renderer, small frames of
// sprites, pixel reads, and the picture of a failing test written for a person to look at.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tovel/data/log.h"
#include "tovel/gs/png.h"
#include "tovel/gs/renderer.h"

namespace tovel::gs::testing {

using Px = std::array<int, 4>;

// The process's headless renderer, reset to scale 1; a failure to make one fails the test.
inline GsRenderer* renderer() {
  static std::optional<GsRenderer> r;
  if (!r || r->is_lost()) {
    auto made = GsRenderer::headless(GsAssets{});
    if (!made) {
      ADD_FAILURE() << "no headless renderer: " << made.error();
      return nullptr;
    }
    r.emplace(std::move(*made));
  }
  r->set_render_scale(1);
  return &*r;
}

// Warnings go to the console log from here on (installed once: each install keeps its
// filter for the rest of the process); the lines recorded so far are dropped.
inline void capture_warnings() {
  static const bool installed = [] {
    log::install(*log::Filter::parse("warn"));
    return true;
  }();
  (void)installed;
  log::ConsoleLog::take();
}

struct Picture {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  Px at(std::uint32_t x, std::uint32_t y) const {
    const std::size_t i = (std::size_t(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
  }
};

// Saves the picture beside the test log when the current test has failed.
inline void keep_if_failed(const Picture& p, const std::string& name) {
  if (!::testing::Test::HasFailure() || p.width == 0) return;
  std::filesystem::create_directories(TOVEL_TEST_TMP);
  std::string file = name;
  for (char& c : file)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  const auto path = std::filesystem::path(TOVEL_TEST_TMP) / (file + ".png");
  const auto png = encode_png(p.width, p.height, p.rgba);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  std::cerr << "picture of the failure: " << path.string() << "\n";
}

// A texture's texels as RGBA rows, top first.
inline std::vector<std::uint8_t> read_texture(gpu::Device& device, const std::shared_ptr<gpu::Texture>& texture) {
  const std::uint32_t w = texture->width(), h = texture->height(), pitch = (w + 63) / 64 * 256;
  auto buffer = device.create_buffer(
      {"readback", std::uint64_t(pitch) * h, gpu::buffer_usage::kMapRead | gpu::buffer_usage::kCopyDst});
  auto enc = device.create_command_encoder();
  enc.copy_texture_to_buffer(texture, buffer, 0, pitch, h, w, h);
  device.queue()->submit(enc.finish());
  std::vector<std::uint8_t> out(std::size_t(w) * h * 4);
  if (!device.wait_idle()) return out;
  auto bytes = buffer->map_read();
  if (!bytes) return out;
  for (std::uint32_t y = 0; y < h; ++y)
    std::copy_n(bytes->data() + std::size_t(y) * pitch, std::size_t(w) * 4, out.data() + std::size_t(y) * w * 4);
  buffer->unmap();
  return out;
}

inline Picture render(GsRenderer& r, GsFrame frame) {
  r.draw(std::move(frame));
  Picture p{r.targets().width, r.targets().height, r.read_frame()};
  return p;
}

inline GsFrame small_frame(std::uint16_t w = 8, std::uint16_t h = 8, std::uint32_t clear = 0) {
  GsFrame f;
  f.width = w;
  f.height = h;
  f.clear_colour = clear;
  return f;
}

inline GsVertex vtx(float x, float y, std::array<std::uint8_t, 4> rgba, std::uint32_t z = 0, float u = 0, float v = 0) {
  GsVertex g;
  g.x = x;
  g.y = y;
  g.z = z;
  g.u = u;
  g.v = v;
  g.rgba = rgba;
  return g;
}

// A sprite over the rectangle in one colour.
inline GsBatch sprite(float x0, float y0, float x1, float y1, std::array<std::uint8_t, 4> rgba, std::uint32_t z = 0) {
  GsBatch b;
  b.prim = 0;
  b.vertices = {vtx(x0, y0, rgba, z, x0, y0), vtx(x1, y1, rgba, z, x1, y1)};
  return b;
}

// A Direct32 picture of w x h texels, texel (x, y) from the function.
template <class F>
GsFileTexture picture(std::int32_t id, std::uint16_t w, std::uint16_t h, F&& texel) {
  GsFileTexture t;
  t.id = id;
  t.width = w;
  t.height = h;
  t.format = PixelFormat::Direct32;
  for (std::uint16_t y = 0; y < h; ++y)
    for (std::uint16_t x = 0; x < w; ++x) {
      const std::array<std::uint8_t, 4> c = texel(x, y);
      t.data.insert(t.data.end(), c.begin(), c.end());
    }
  return t;
}

inline void expect_near(const Px& got, const Px& want, int tolerance, const std::string& what) {
  for (int c = 0; c < 4; ++c)
    EXPECT_LE(std::abs(got[c] - want[c]), tolerance)
        << what << ": channel " << c << " is " << got[c] << ", expected " << want[c];
}

}  // namespace tovel::gs::testing
