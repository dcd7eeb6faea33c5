// Random texts and random font trims through expansion, measurement, rendering and layout
// with a synthetic font: no crash, no sanitizer report, and no byte written outside the
// picture, which sits between guard bytes that must stay as they were.
//
// Input: byte 0 the size class, byte 1 the picture's height, bytes 2-33 sixteen trims
// (little-endian, repeated over the 131 glyphs), byte 34 the layout limit; the rest is
// the character name up to a NUL and the text after it.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tovel/desktop/kanji.h"

namespace {

using namespace tovel;
using namespace tovel::desktop;

constexpr std::size_t kHead = 35, kGuard = 64;
constexpr std::uint8_t kGuardByte = 0xA5;

const std::vector<Rgba>& colours() {
  static const std::vector<Rgba> c(24, Rgba{0x40, 0x50, 0x60, 0x80});
  return c;
}

KanjiFont synthetic_font(const std::uint8_t* trims) {
  KanjiFont f;
  f.small_glyphs.resize(9 * 1024);
  f.large_glyphs.resize(7 * 1920);  // short of the last glyphs: they read as 0
  for (std::size_t i = 0; i < f.small_glyphs.size(); ++i) f.small_glyphs[i] = std::uint8_t(i * 37 + 11);
  for (std::size_t i = 0; i < f.large_glyphs.size(); ++i) f.large_glyphs[i] = std::uint8_t(i * 53 + 7);
  for (int g = 0; g < 131; ++g) {
    const int k = g % 16;
    const auto t = static_cast<std::int16_t>(trims[2 * k] | trims[2 * k + 1] << 8);
    f.small_trims.push_back(t);
    if (g < 120) f.large_trims.push_back(static_cast<std::int16_t>(t / 3));  // a short table too
  }
  f.palette = {0, 0x80FFFFFFu};
  f.colours = colours();
  return f;
}

// Rows of a picture and its byte size: the game's, and heights the tables leave free.
struct Shape {
  std::int32_t rows;
  std::size_t bytes;
};
constexpr std::array<Shape, 8> kShapes{{{16, 1024}, {32, 2048}, {128, 8192}, {40, 2560},
                                        {128, 1000}, {-20, 1024}, {20, 64}, {0, 0}}};

void check_guards(const std::vector<std::uint8_t>& buffer) {
  for (std::size_t i = 0; i < kGuard; ++i)
    if (buffer[i] != kGuardByte || buffer[buffer.size() - 1 - i] != kGuardByte) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHead) return 0;
  const std::uint8_t size_class = data[0];
  const Shape shape = kShapes[data[1] % kShapes.size()];
  const KanjiFont font = synthetic_font(data + 2);
  const std::uint32_t limit = data[34] == 0xFF ? 0xFFFFFFFFu : data[34];
  const std::vector<std::uint8_t> rest(data + kHead, data + size);
  const auto nul = std::find(rest.begin(), rest.end(), std::uint8_t{0});
  const PlayerNames names{std::vector<std::uint8_t>(rest.begin(), nul), {'#', '1', '#', '0'}};
  // The text after the name (it may hold more NULs), or all of it without one.
  const std::vector<std::uint8_t> text(nul == rest.end() ? rest.begin() : nul + 1, rest.end());

  const auto expanded = font.expand(text, names);
  for (std::uint8_t cls : {size_class, std::uint8_t(0), std::uint8_t(1), std::uint8_t(2), std::uint8_t(3)})
    (void)font.line_width(text, cls, names);

  std::vector<std::uint8_t> buffer(shape.bytes + 2 * kGuard, kGuardByte);
  const std::span<std::uint8_t> picture(buffer.data() + kGuard, shape.bytes);
  (void)font.render_glyphs(expanded, size_class, shape.rows, picture);
  check_guards(buffer);

  TextStyle style = TextStyle::make(3, data[34] % 8);
  style.size_class = size_class;
  style.x = static_cast<float>(static_cast<std::int8_t>(data[2])) * 4.0f;
  style.y = static_cast<float>(data[3]);
  style.shadow = data[4] & 1;
  const auto quads = font.layout(style, text, limit, Viewport::full_screen(), names);
  if (quads.size() > style.max_quads || style.quad_count != 0) std::abort();
  return 0;
}
