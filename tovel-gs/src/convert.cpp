// GS primitives to GPU triangles.
#include "tovel/gs/convert.h"

#include <algorithm>
#include <cmath>

namespace tovel::gs {
namespace {

constexpr double kTwo32 = 4294967296.0;

// Packs R into the low byte, then G and B, with F on top: F=1, R=2, G=3, B=4 gives 0x01040302. No
// fog gives 0, which an all-zero fog also gives, so kFog in the params is what tells the two
// apart.
std::uint32_t fog_word(const std::optional<std::array<std::uint8_t, 4>>& fog) {
  if (!fog) return 0;
  const auto& f = *fog;  // F, R, G, B
  return std::uint32_t(f[1]) | std::uint32_t(f[2]) << 8 | std::uint32_t(f[3]) << 16 | std::uint32_t(f[0]) << 24;
}

struct BatchWords {
  std::uint32_t params, fog, region;
};

// What the region word means depends on the flag set beside it: width and height for the two frame
// references, mask and fix for a region repeat. The frame references are tested first, so the
// batch's wrap mode is not looked at for them.
BatchWords batch_words(const GsBatch& b, const TextureInfo& t, std::uint32_t params) {
  std::uint32_t region = 0;
  if (t.textured && b.texture) {
    if (const auto* r = std::get_if<texref::FrameBilinear>(&*b.texture)) {
      params |= param::kFrameBilinear;
      region = std::uint32_t(r->width) | std::uint32_t(r->height) << 16;
    } else if (const auto* r = std::get_if<texref::FramePoint>(&*b.texture)) {
      params |= param::kFramePoint;
      if (b.bilinear == 0) params |= param::kNearest;
      region = std::uint32_t(r->width) | std::uint32_t(r->height) << 16;
    } else if (b.wrap.kind == Wrap::RegionRepeat) {
      params |= param::kRegionRepeat;
      region = std::uint32_t(b.wrap.mask) | std::uint32_t(b.wrap.fix) << 16;
    }
  }
  if (b.fog) params |= param::kFog;
  return {params, fog_word(b.fog), region};
}

struct Emitter {
  const TextureInfo& t;
  const ViewInfo& v;
  BatchWords w;
  float half;  // half a device pixel in frame pixels

  GpuVertex make(float x, float y, std::uint32_t z, float u, float tv, const std::array<std::uint8_t, 4>& c) const {
    GpuVertex g;
    // The half-pixel shift puts a whole coordinate on a device pixel's centre. With a width of 640
    // and a scale of 2, half is 0.25, so x = 0 lands at 0.25 / 320 - 1, the middle of the first of
    // 1280 pixels.
    g.clip[0] = (x + half) / (v.width / 2) - 1.0f;
    g.clip[1] = 1.0f - (y + half) / (v.height / 2);
    // The division runs in double because a float cannot hold all 32 bits of Z; only the result is
    // rounded.
    g.clip[2] = static_cast<float>(std::min(double(z) / kTwo32, 1.0));
    g.clip[3] = 1.0f;
    // Texture coordinates arrive in texels. The nudge of 1/512 texel moves one that sits exactly
    // on a texel edge just inside the next texel.
    g.uv[0] = (u + 1.0f / 512.0f) / t.width;
    g.uv[1] = (tv + 1.0f / 512.0f) / t.height;
    for (int i = 0; i < 4; ++i) g.colour[i] = float(c[i]);
    g.params = w.params;
    g.fog = w.fog;
    g.fog_f = 0.0f;
    g.region = w.region;
    return g;
  }
};

// Lists take whole triples (1 or 2 trailing vertices are ignored); strips keep vertex
// order without alternating the winding (nothing is culled); fans turn about vertex 0.
// A strip of two vertices or fewer falls to the fan rule and so yields nothing.
template <class F>
void for_each_triangle(std::uint8_t prim, std::size_t n, F&& f) {
  // Sprites make no triangles here, since append_batch expands them itself; triangle_indices is
  // therefore empty for them.
  if (prim == 0) return;
  if (prim == 1) {
    for (std::size_t k = 0; k + 3 <= n; k += 3) f(std::uint32_t(k), std::uint32_t(k + 1), std::uint32_t(k + 2));
  } else if (n >= 3) {
    const bool strip = prim == 2;
    // Five vertices give 012, 123, 234 as a strip and 012, 023, 034 as a fan.
    for (std::size_t i = 0; i + 2 < n; ++i) f(strip ? std::uint32_t(i) : 0u, std::uint32_t(i + 1), std::uint32_t(i + 2));
  }
}

}  // namespace

std::vector<std::array<std::uint32_t, 3>> triangle_indices(std::uint8_t prim, std::size_t n) {
  std::vector<std::array<std::uint32_t, 3>> out;
  for_each_triangle(prim, n, [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) { out.push_back({a, b, c}); });
  return out;
}

void append_batch(std::vector<GpuVertex>& out, const GsBatch& b, const TextureInfo& t, const ViewInfo& v,
                  std::uint32_t params) {
  const Emitter e{t, v, batch_words(b, t, params), 0.5f / v.scale};
  const auto& vs = b.vertices;
  const std::size_t n = vs.size();
  if (b.prim == 0) {
    // Each pair of opposite corners becomes two triangles; an unpaired last vertex is dropped.
    for (std::size_t i = 0; i + 1 < n; i += 2) {
      const GsVertex& a = vs[i];
      const GsVertex& c = vs[i + 1];
      // Z and colour come from the second corner, flat.
      out.push_back(e.make(a.x, a.y, c.z, a.u, a.v, c.rgba));
      out.push_back(e.make(c.x, a.y, c.z, c.u, a.v, c.rgba));
      out.push_back(e.make(a.x, c.y, c.z, a.u, c.v, c.rgba));
      out.push_back(e.make(c.x, a.y, c.z, c.u, a.v, c.rgba));
      out.push_back(e.make(c.x, c.y, c.z, c.u, c.v, c.rgba));
      out.push_back(e.make(a.x, c.y, c.z, a.u, c.v, c.rgba));
    }
    return;
  }
  auto emit = [&](std::uint32_t i0, std::uint32_t i1, std::uint32_t i2) {
    // Without gouraud shading the triangle's last vertex colours all three corners, while Z stays
    // per vertex.
    const auto& flat = vs[i2].rgba;
    for (std::uint32_t i : {i0, i1, i2}) {
      const GsVertex& p = vs[i];
      out.push_back(e.make(p.x, p.y, p.z, p.u, p.v, b.gouraud ? p.rgba : flat));
    }
  };
  for_each_triangle(b.prim, n, emit);
}

std::vector<GpuVertex> convert_batch(const GsBatch& batch, const TextureInfo& texture, const ViewInfo& view,
                                     std::uint32_t params) {
  std::vector<GpuVertex> out;
  append_batch(out, batch, texture, view, params);
  return out;
}

}  // namespace tovel::gs
