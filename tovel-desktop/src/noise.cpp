/*
 * Builds the draw batches for three screen effects: jittered horizontal strips of the picture, a
 * scaled copy blended over it, and an inversion. Noise::make draws the jitter of eight blocks
 * once; start and start_all set timers and move the blocks; draw turns whatever is running into
 * items and steps the timers, so one call is one frame. Positions are worked out in GS units,
 * sixteenths of a pixel, then shifted and scaled back to pixels. The random source belongs to the
 * caller, so the number and order of draws taken from it are part of the behaviour.
 */
#include "tovel/desktop/noise.h"

#include <algorithm>
#include <bit>

#include "tovel/data/ps2f_vec.h"
#include "tovel/data/rng.h"
#include "tovel/desktop/ps2f32.h"

namespace tovel::desktop {

namespace {

using F = Ps2F32;

constexpr float kEchoScale = std::bit_cast<float>(0x3F839581u);  // 1.028
constexpr float kDepthSlope = std::bit_cast<float>(0xC4FFE07Fu);
constexpr float kDepthBase = std::bit_cast<float>(0x4F00003Fu);
constexpr std::uint32_t kFarZ = 0xFFFFFFFF;
constexpr std::array<std::uint8_t, 4> kGrey{0x80, 0x80, 0x80, 0x80};

// Lowest byte first: 0x50808080 gives {0x80, 0x80, 0x80, 0x50}, so alpha is the top byte.
std::array<std::uint8_t, 4> rgba_of(std::uint32_t c) {
  return {std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16), std::uint8_t(c >> 24)};
}

// Design rows through the viewport's scale into GS units.
std::int32_t gs_rows(const Viewport& v, std::int32_t rows) { return F::to_i32(F::mul(v.scale_y, F::from_i32(rows))); }

// Sixteen GS units make one line, so 511 gives 31 and 512 or more gives the cap. A negative height
// gives a negative count, which the loops over lines treat as none.
std::int16_t line_count_of(std::int32_t l) { return std::int16_t(l < 512 ? l >> 4 : NoiseBlock::kMaxLines); }

// A timer that runs down to 0 and stays there, whatever it held.
void count_down(std::int32_t& t) { t = t >= 2 ? t - 1 : 0; }

}  // namespace

std::int32_t LcgRandom::next() { return static_cast<std::int32_t>(lcg64_next(state_)); }

// 512 by 448 pixels centred on 2048, 2048. The 28672 and 29184 subtracted below are 16 * 1792 and
// 16 * 1824, this screen's left and top in GS units.
ClippedViewport ClippedViewport::noise_screen() { return {Viewport::full_screen(), 1792, 1824, 2304, 2272}; }

ClippedViewport ClippedViewport::clipped(const ScreenRect& r) {
  const auto b = r.gs_bounds();
  return {Viewport::make(r.x, r.y, r.width, r.height, r.scale_x, r.scale_y), b[0], b[1], b[2], b[3]};
}

NoiseBlock NoiseBlock::make(const Viewport& viewport, RandomSource& random) {
  NoiseBlock b;
  // The count must be set before randomize, which draws one offset per line.
  b.line_count = line_count_of(gs_rows(viewport, 24));
  b.randomize(viewport, 32, random);
  return b;
}

void NoiseBlock::randomize(const Viewport& viewport, std::int32_t amplitude, RandomSource& random) {
  const std::int64_t f = F::to_i32(F::mul(viewport.scale_x, F::from_i32(amplitude)));
  const std::int32_t n = std::clamp<std::int32_t>(line_count, 0, kMaxLines);
  for (std::int32_t j = 0; j < n; ++j) {
    // For a non-negative draw the offset runs from -f to f - 1: with f = 512 a draw of 1000 gives
    // 1000 - 512 = 488 units, or 30.5 pixels.
    const std::int64_t r = random.next();
    // An amplitude of less than one GS unit would divide by zero on the console; the rows
    // simply stay in place. The draw is still taken, so the source moves on as it would.
    offsets[std::size_t(j)] = f < 1 ? 0 : std::int16_t(r % (2 * f) - f);
  }
}

// Moves and resizes the block but keeps its offsets. start asks for at most 12 rows, fewer than
// the 24 that make drew offsets for.
void NoiseBlock::place(const ClippedViewport& viewport, std::int32_t y, std::int32_t height) {
  set_row(viewport, y);
  line_count = line_count_of(gs_rows(viewport.viewport, height));
}

void NoiseBlock::set_row(const ClippedViewport& viewport, std::int32_t y) {
  first_row = std::int16_t(gs_rows(viewport.viewport, y) >> 4);
}

gs::GsItem NoiseBlock::item(const ClippedViewport& cv) const {
  const auto s = cv.viewport.gs_scissor();
  gs::GsBatch b;
  const std::int32_t n = std::min<std::int32_t>(line_count, kMaxLines);
  for (std::int32_t j = 0; j < n; ++j) {
    const float h = float(first_row + j), l = float(offsets[std::size_t(j)]);
    // Both corners move by the line's offset while u still spans the full width, so the row slides
    // sideways. On the noise screen, first_row 10, j 2 and an offset of 24 start the line at x
    // 1.5, y 12.
    b.vertices.push_back({(l + 16 * cv.x0 - 28672) * 0.0625f, (16 * h + 16 * cv.y0 - 29184) * 0.0625f, kFarZ, 0, h,
                          kGrey});
    b.vertices.push_back({(l + 16 * cv.x1 - 28672) * 0.0625f, (16 * h + 16 + 16 * cv.y0 - 29184) * 0.0625f, kFarZ,
                          float(s[1] - s[0] + 1), h + 1, kGrey});
  }
  // Each line samples its row of a 32-row copy of the picture, which repeats.
  b.texture = gs::texref::FrameRect{std::int16_t(s[0]), std::int16_t(first_row + s[2]), 512, 32};
  b.wrap = gs::Wrap{gs::Wrap::Repeat};
  b.scissor = s;
  b.z_write = 0, b.z_test = gs::ztst::kAlways;
  b.prim = 0, b.gouraud = 0;
  return b;
}

NoiseTile NoiseTile::echo(std::uint32_t colour) {
  NoiseTile t;
  t.scale = kEchoScale;
  t.colour = colour;
  return t;
}

Noise Noise::make(RandomSource& random) {
  Noise n;
  for (int i = 0; i < 8; ++i) n.blocks.push_back(NoiseBlock::make(ClippedViewport::noise_screen().viewport, random));
  return n;
}

// A negative count leaves running strips alone and 0 stops them; neither takes a draw from the
// source.
void Noise::start(std::int32_t frames, RandomSource& random) {
  if (frames < 0) return;
  strip_timer = frames;
  if (frames == 0) return;
  const auto screen = ClippedViewport::noise_screen();
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const std::int32_t r1 = random.next(), r2 = random.next();
    random.next();  // a third draw the console took and never used
    // Each block starts in its own 48-row band: i = 3 with r1 = 120 gives 144 + 20 = 164.
    blocks[i].place(screen, 48 * std::int32_t(i) + r1 % 50, r2 % 11 + 2);
  }
}

// A negative count leaves that effect as it is, yet still makes the result true; the result is
// false only when all three are 0.
bool Noise::start_all(std::int32_t strips, std::int32_t tiles, std::int32_t inverts, RandomSource& random) {
  start(strips, random);
  if (tiles > 0) {
    tile_timer = tiles, fade = kFadeFrames;
    tile = NoiseTile::echo();
  } else if (tiles == 0) {
    // fade is not touched, so a tile that was showing fades out over the next draws instead of
    // vanishing.
    tile_timer = 0;
  }
  if (inverts >= 0) invert_timer = inverts;
  return tiles != 0 || strips != 0 || inverts != 0;
}

std::vector<gs::GsItem> Noise::draw() {
  std::vector<gs::GsItem> items;
  const auto screen = ClippedViewport::noise_screen();
  if (strip_timer != 0) {
    count_down(strip_timer);
    for (const auto& b : blocks) items.push_back(b.item(screen));
  }
  if (tile_timer != 0) {
    count_down(tile_timer);
    items.push_back(tile_item_full(tile));
  } else if (fade != 0) {
    // Alpha is 80 while fade is still kFadeFrames and falls with it; 80 of 128 mixes in 62.5% of
    // the copy.
    tile = NoiseTile::echo(std::uint32_t((fade * 80 / kFadeFrames) << 24) | 0x808080);
    items.push_back(tile_item_full(tile));
    --fade;
  }
  if (invert_timer != 0) {
    count_down(invert_timer);
    items.push_back(invert_item(screen));
  }
  // The inversion now comes first, then the tile, then the strips from the last block to the
  // first.
  std::reverse(items.begin(), items.end());
  return items;
}

gs::GsItem Noise::tile_item(const NoiseTile& t, const ClippedViewport& cv) {
  const auto s = cv.viewport.gs_scissor();
  // 1. The sampled rectangle, sixteenths of a texel.
  std::array<std::int32_t, 4> uv;  // u0, v0, u1, v1
  if (t.reduced == 1) uv = {0, 0, 16 << (t.log2_width & 15), 16 << (t.log2_height & 15)};
  else uv = {16 * s[0], 16 * s[2], 16 * s[1] + 16, 16 * s[3] + 16};
  // 2, 3. The quad's axes and centre in GS units.
  const float w = F::sub(cv.x1, cv.x0), h = F::sub(cv.y1, cv.y0);
  ps2f::Mat4 m;
  // Corners lie at -1 and 1, so each axis is half the size in sixteenths: at scale 1 a width of
  // 512 gives 4096 units, or 256 pixels.
  m.rows[0].x = F::bits(F::mul(8.0f, F::mul(t.scale, w)));
  m.rows[1].y = F::bits(F::mul(t.scale, h) * 8);
  m.rows[2].z = F::bits(1.0f);
  m.rows[3].w = F::bits(1.0f);
  m = ps2f::Mat4::rotate_z(m, F::bits(t.angle));
  auto at = [&](int row, int lane) { return F::value(m[row][lane]); };
  // 8 * (x0 + x1) is the midpoint in GS units. An offset of 1 on a 512-pixel width adds 512 units,
  // which is 32 pixels.
  const float cx = F::add(F::mul(8.0f, F::add(cv.x1, cv.x0)), F::mul(w, t.offset_x));
  const float cy = F::add(F::mul(8.0f, F::add(cv.y1, cv.y0)), F::mul(h, t.offset_y));
  // 4. The depth word; a depth of 0 saturates to the nearest.
  const float d = t.depth;
  const auto q = std::uint32_t(F::to_i32(F::mul(F::div(F::add(F::mul(kDepthSlope, d), kDepthBase), d), 16.0f)));
  // 5. The corners, top-left, top-right, bottom-left, bottom-right.
  gs::GsBatch b;
  for (int k = 0; k < 4; ++k) {
    const float a = F::sub(k & 1 ? 1.0f : -1.0f, t.pivot_x), bb = F::sub(k >= 2 ? 1.0f : -1.0f, t.pivot_y);
    const std::int32_t x = F::to_i32(F::add(F::add(F::add(F::mul(at(0, 0), a), F::mul(at(1, 0), bb)), F::mul(at(2, 0), 0)), cx));
    const std::int32_t y = F::to_i32(F::add(F::add(F::add(F::mul(at(0, 1), a), F::mul(at(1, 1), bb)), F::mul(at(2, 1), 0)), cy));
    const std::int32_t u = uv[k & 1 ? 2 : 0], v = uv[k >= 2 ? 3 : 1];
    // 28680 is 28672 + 8, so the quad sits half a pixel up and left: at scale 1, unturned, the
    // noise screen's tile runs from -0.5 to 511.5 in x.
    b.vertices.push_back({float(x - 28680) * 0.0625f, float(y - 29192) * 0.0625f, q, float(u & 0x3FFF) * 0.0625f,
                          float(v & 0x3FFF) * 0.0625f, rgba_of(t.colour)});
  }
  // 6. Draw state: blended over the picture, colour only.
  if (t.reduced == 1)
    b.texture = gs::texref::FrameBilinear{std::uint16_t(1u << (t.log2_width & 15)), std::uint16_t(1u << (t.log2_height & 15))};
  else if (t.previous == 1)
    b.texture = gs::texref::PreviousFrame{};
  else
    b.texture = gs::texref::FrameRect{0, 0, 512, 448};
  b.wrap = t.wrap;
  b.tcc = 0, b.bilinear = 1, b.tfx = 0;
  b.scissor = s;
  b.z_write = 0, b.z_test = gs::ztst::kGequal;
  b.blend = gs::Blend{0, 1, 0, 1, 0};
  // With kNever the test fails for each pixel, and kFbOnly then writes its colour but not its
  // depth.
  b.alpha_test = gs::AlphaTest{gs::afail::kFbOnly, gs::atst::kNever, 0};
  b.prim = 2, b.gouraud = 0;
  return b;
}

gs::GsItem Noise::invert_item(const ClippedViewport& cv) {
  gs::GsBatch b;
  const std::array<std::uint8_t, 4> white{0xFF, 0xFF, 0xFF, 0x80};
  b.vertices.push_back({(16 * cv.x0 - 28672) * 0.0625f, (16 * cv.y0 - 29184) * 0.0625f, kFarZ, 0, 0, white});
  b.vertices.push_back({(16 * cv.x1 - 28672) * 0.0625f, (16 * cv.y1 - 29184) * 0.0625f, kFarZ, 0, 0, white});
  b.scissor = cv.viewport.gs_scissor();
  // The blend factor is the fixed 128, so the vertex alpha plays no part: a picture value of 200
  // becomes 255 - 200 = 55.
  b.z_write = 0, b.z_test = gs::ztst::kAlways;
  // White minus the picture: (Cs - Cd) * 128 / 128 + 0.
  b.blend = gs::Blend{0, 1, 2, 2, 128};
  b.alpha_test = gs::AlphaTest{gs::afail::kFbOnly, gs::atst::kNever, 0};
  b.prim = 0, b.gouraud = 0;
  return b;
}

}  // namespace tovel::desktop
