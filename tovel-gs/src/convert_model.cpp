// Model parts to GPU triangles: decode, transform, light, project and clip against the
// plane w = 8 the way the console's vector unit did, so that the result lands in the
// same frame-pixel space as the batches.
#include <algorithm>
#include <cmath>

#include "tovel/gs/convert.h"

namespace tovel::gs {
namespace {

struct V4 {
  double x, y, z, w;
};

// The vector is a row on the left of the matrix, so elements 12 to 14 hold the translation. carry
// follows the same convention.
V4 times(const std::array<double, 4>& v, const Mat4& m) {
  V4 r{0, 0, 0, 0};
  double* out[4] = {&r.x, &r.y, &r.z, &r.w};
  for (int j = 0; j < 4; ++j) {
    double s = 0;
    for (int i = 0; i < 4; ++i) s += v[i] * double(m[i * 4 + j]);
    *out[j] = s;
  }
  return r;
}

// A general 4 x 4 inverse; a singular matrix gives the identity.
Mat4 inverse(const Mat4& m) {
  // Gauss-Jordan elimination on the matrix with the identity to its right. Once the left half has
  // been reduced to the identity, the right half is the inverse.
  double a[4][8];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 8; ++j) a[i][j] = j < 4 ? double(m[i * 4 + j]) : (j - 4 == i ? 1.0 : 0.0);
  for (int c = 0; c < 4; ++c) {
    // Taking the largest remaining value in the column as pivot avoids dividing by a tiny or zero
    // one when a better row exists.
    int p = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
    if (std::fabs(a[p][c]) < 1e-30) return Mat4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::swap(a[p], a[c]);
    const double d = a[c][c];
    for (double& x : a[c]) x /= d;
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      const double f = a[r][c];
      for (int j = 0; j < 8; ++j) a[r][j] -= f * a[c][j];
    }
  }
  Mat4 out;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out[i * 4 + j] = float(a[i][j + 4]);
  return out;
}

using M3 = std::array<double, 9>;

// The upper-left 3 x 3 of (node x inverse): carries a normal from the node's frame back
// into the model's space.
M3 normal_matrix(const Mat4& node, const Mat4& inv) {
  M3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += double(node[i * 4 + k]) * double(inv[k * 4 + j]);
      r[i * 3 + j] = s;
    }
  return r;
}

std::array<double, 3> carry(const std::array<double, 3>& n, const M3& m) {
  return {n[0] * m[0] + n[1] * m[3] + n[2] * m[6], n[0] * m[1] + n[1] * m[4] + n[2] * m[7],
          n[0] * m[2] + n[1] * m[5] + n[2] * m[8]};
}

std::array<double, 3> normalised(const std::array<double, 3>& n) {
  const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // Written as a negated test so that NaN is caught too. A zero normal then receives only the
  // ambient term of the lighting.
  if (!(len > 0) || !std::isfinite(len)) return {0, 0, 0};
  return {n[0] / len, n[1] / len, n[2] / len};
}

// A stored 64 stands for 1.0.
std::array<double, 3> byte_normal(const std::array<std::int8_t, 3>& n) {
  return {n[0] / 64.0, n[1] / 64.0, n[2] / 64.0};
}

// A vertex after its transform but before the divide by w. Colours count 128 as full strength.
struct Corner {
  V4 p;
  double u, v;
  double c[4];
  float fog_f;
};

// Interpolating before the divide by w is what makes this correct: position and attributes are
// still linear along the edge there.
Corner lerp(const Corner& a, const Corner& b, double t) {
  Corner r;
  r.p = {a.p.x + (b.p.x - a.p.x) * t, a.p.y + (b.p.y - a.p.y) * t, a.p.z + (b.p.z - a.p.z) * t,
         a.p.w + (b.p.w - a.p.w) * t};
  r.u = a.u + (b.u - a.u) * t;
  r.v = a.v + (b.v - a.v) * t;
  for (int i = 0; i < 4; ++i) r.c[i] = a.c[i] + (b.c[i] - a.c[i]) * t;
  r.fog_f = float(a.fog_f + (b.fog_f - a.fog_f) * t);
  return r;
}

}  // namespace

std::vector<GpuVertex> convert_model_part(const ModelPartArgs& a) {
  std::vector<GpuVertex> out;
  if (a.part.object >= a.objects.size()) return out;
  const ModelObject& o = a.objects[a.part.object];
  if (o.kind == 3 || o.triangles.empty()) return out;

  // Gives null for an index past the end; the callers then fall back to the part's own matrix or,
  // for normals, to the identity.
  auto node_at = [&](std::uint32_t i) -> const Mat4* { return i < a.nodes.size() ? &a.nodes[i] : nullptr; };
  const std::uint32_t own_node = o.node_flag ? o.node : 0;
  // A node's matrix replaces the part's matrix and is not multiplied with it, so it must already
  // lead to the same projected space.
  const Mat4& transform = (o.kind == 1 && node_at(own_node)) ? *node_at(own_node) : a.matrix;

  const bool lit = a.light.has_value();
  Mat4 inv{};
  // Node matrices include what a.matrix does, so multiplying by its inverse leaves only the way
  // from node to model, the space the lights are applied in. Kind 0 normals are used as stored and
  // need no inverse.
  if (lit && o.kind != 0) inv = inverse(a.matrix);
  auto node_normal_matrix = [&](std::uint32_t i) -> M3 {
    if (const Mat4* m = node_at(i)) return normal_matrix(*m, inv);
    return M3{1, 0, 0, 0, 1, 0, 0, 0, 1};
  };

  // Vertices and colours supplied with the call take the place of the object's lists; normals and
  // texture coordinates still come from the object.
  const auto vertices = a.inputs.vertices.empty() ? std::span<const PackedVertex>(o.vertices) : a.inputs.vertices;
  const auto colours = a.inputs.colours.empty() ? std::span<const std::array<std::uint8_t, 4>>(o.colours) : a.inputs.colours;
  // A skinned object's vertices are its influence lists; it has no packed list of its own.
  const std::size_t n = o.kind == 2 ? o.influences.size() : vertices.size();

  std::vector<Corner> corners(n);
  const M3 own_normal = lit && o.kind == 1 ? node_normal_matrix(own_node) : M3{};
  for (std::size_t i = 0; i < n; ++i) {
    Corner& k = corners[i];
    std::array<double, 3> normal{0, 0, 0};
    if (o.kind == 2) {
      V4 sum{0, 0, 0, 0};
      std::array<double, 3> nsum{0, 0, 0};
      if (i < o.influences.size()) {
        for (const Influence& f : o.influences[i]) {
          // Weights are in 1/256, so 192 and 64 blend as 0.75 and 0.25. The sum is not divided by
          // the total weight.
          const double wt = f.weight / 256.0;
          const Vec3 p = decode_node_vertex(o, f.position);
          const Mat4* m = node_at(f.node);
          const V4 q = times({p.x, p.y, p.z, 1.0}, m ? *m : a.matrix);
          sum = {sum.x + wt * q.x, sum.y + wt * q.y, sum.z + wt * q.z, sum.w + wt * q.w};
          if (lit) {
            const auto c = carry(byte_normal(f.normal), node_normal_matrix(f.node));
            for (int j = 0; j < 3; ++j) nsum[j] += wt * c[j];
          }
        }
      }
      k.p = sum;
      // Blending shortens a normal: two perpendicular unit normals at half weight each give a
      // length of 0.71, which would darken the vertex.
      normal = normalised(nsum);
    } else {
      const PackedVertex& pv = vertices[i];
      Vec3 p;
      if (o.kind == 1) {
        p = decode_node_vertex(o, pv);
      } else {
        // A scale of 4096 means 1.0.
        const double s = double(o.scale) / 4096.0;
        p = {float(pv.x() * s), float(pv.y() * s), float(pv.z * s)};
      }
      k.p = times({p.x, p.y, p.z, 1.0}, transform);
      if (lit) {
        normal = i < o.normals.size() ? byte_normal(o.normals[i]) : std::array<double, 3>{0, 0, 0};
        if (o.kind == 1) normal = normalised(carry(normal, own_normal));
      }
    }
    k.p.z *= 16.0;  // the console's float-to-12.4 conversion of Z

    if (lit) {
      const LightSet& l = *a.light;
      // The light set holds three directions at 0 to 8, their three colours at 9 to 17 and the
      // ambient colour at 18 to 20. A light behind the surface is held at 0 so that it cannot
      // subtract from the others.
      double e[3];
      for (int d = 0; d < 3; ++d)
        e[d] = std::max(0.0, normal[0] * l[d * 3] + normal[1] * l[d * 3 + 1] + normal[2] * l[d * 3 + 2]);
      for (int c = 0; c < 3; ++c) {
        const double lc = e[0] * l[9 + c] + e[1] * l[12 + c] + e[2] * l[15 + c];
        // An ambient of 0.25 plus one light of colour 1.0 met head-on gives 128 * (0.25 + 0.5) =
        // 96; anything above 128 is capped.
        k.c[c] = std::min(128.0, 128.0 * (l[18 + c] + 0.5 * lc));
      }
      k.c[3] = 128;
    } else if (i < colours.size()) {
      for (int c = 0; c < 4; ++c) k.c[c] = colours[i][c];
    } else {
      for (double& c : k.c) c = 128;
    }
    // Alpha is cut to a whole number: 128 scaled by 0.7 becomes 89.
    k.c[3] = std::trunc(float(k.c[3]) * a.part.alpha_scale);

    double u = 0, v = 0;
    if (i < o.uvs.size()) {
      const std::uint32_t packed = o.uvs[i];
      if (o.kind == 0) {
        // Kind 0 packs u in the low half and v in the high half, in 1/256: 0x00800100 is u = 1.0
        // and v = 0.5.
        u = (packed & 0xFFFFu) / 256.0;
        v = (packed >> 16) / 256.0;
      } else {
        const auto uv = unpack_uv(packed);
        u = uv[0];
        v = uv[1];
      }
    }
    k.u = u + a.part.uv_offset[0] / 256.0;
    k.v = v + a.part.uv_offset[1] / 256.0;

    k.fog_f = 0;
    if (a.fog_curve) {
      const FogCurve& f = *a.fog_curve;
      // Clamped first to the curve's own limits, which need min <= max, and then to a byte's
      // range.
      const double q = std::clamp(std::clamp(k.p.w * f.scale + f.offset, double(f.min), double(f.max)), 0.0, 255.0);
      k.fog_f = float(std::trunc(q));
    }
  }

  const double W = a.view.width, H = a.view.height;
  const double h = 0.5 / a.view.scale;
  auto emit = [&](const Corner& k) {
    GpuVertex g;
    const double w = k.p.w;
    // Dividing by w later gives (x / w + h) / (W / 2) - 1, the same mapping that batches use. The
    // vertex goes out undivided so that the GPU interpolates with perspective.
    const double X = (k.p.x + w * h) / (W / 2), Y = (k.p.y + w * h) / (H / 2);
    g.clip[0] = float(X - w);
    g.clip[1] = float(w - Y);
    // The clamp applies to the depth after the divide, hence the division and the multiplication
    // back. Corners that reach this point have w above 0.
    g.clip[2] = float(std::clamp((k.p.z / w) / 4294967296.0, 0.0, 1.0) * w);
    g.clip[3] = float(w);
    g.uv[0] = float(k.u);
    g.uv[1] = float(k.v);
    for (int c = 0; c < 4; ++c) g.colour[c] = float(k.c[c]);
    g.params = a.params;
    g.fog = a.fog;
    g.fog_f = k.fog_f;
    g.region = 0;
    out.push_back(g);
  };
  // Tests a corner against the 4096 x 4096 drawing space with the frame at its centre. For a frame
  // 640 wide, x / w may run from -1728 up to, but not including, 2368. In cull mode one corner
  // with w <= 0 sets drop and rejects the whole triangle.
  auto inside = [&](const Corner& k, bool& drop) {
    const double w = k.p.w;
    if (a.cull && w <= 0) {
      drop = true;
      return false;
    }
    if (!a.cull && !(w > 8 && w < 1048576.0)) return false;
    const double gx = k.p.x / w + 2048 - W / 2, gy = k.p.y / w + 2048 - H / 2;
    return gx >= 0 && gx < 4096 && gy >= 0 && gy < 4096;
  };

  out.reserve(o.triangles.size() * 3);
  for (const auto& t : o.triangles) {
    if (t[0] >= n || t[1] >= n || t[2] >= n) continue;
    bool drop = false;
    int in = 0;
    for (std::uint32_t i : t) in += inside(corners[i], drop) ? 1 : 0;
    if (drop) continue;
    if (in == 3) {
      for (std::uint32_t i : t) emit(corners[i]);
      continue;
    }
    // Cull mode never clips: a triangle goes out whole or not at all.
    if (a.cull) continue;
    // The far test looks at the corner with the highest vertex index, which need not be the
    // farthest one.
    const std::uint32_t last = std::max({t[0], t[1], t[2]});
    if (corners[last].p.w >= a.far_limit) continue;
    // A triangle cut by one plane has at most four corners. One that failed only the drawing-space
    // test comes through uncut and is still emitted.
    Corner poly[4];
    int m = 0;
    for (int e = 0; e < 3; ++e) {
      const Corner& p = corners[t[e]];
      const Corner& q = corners[t[(e + 1) % 3]];
      if (p.p.w >= 8) poly[m++] = p;
      // Both comparisons are strict, so a corner exactly on the plane is kept once and adds no
      // crossing, and the divisor cannot be 0. From w = 4 to w = 12, t is 0.5.
      if (((p.p.w > 8 && q.p.w < 8) || (p.p.w < 8 && q.p.w > 8)) && m < 4) poly[m++] = lerp(p, q, (8 - p.p.w) / (q.p.w - p.p.w));
    }
    // Fans the polygon out from its first corner. With every corner nearer than the plane m is 0
    // and nothing is emitted.
    for (int i = 1; i + 1 < m; ++i) {
      emit(poly[0]);
      emit(poly[i]);
      emit(poly[i + 1]);
    }
  }
  return out;
}

}  // namespace tovel::gs
