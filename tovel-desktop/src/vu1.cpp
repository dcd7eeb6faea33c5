// The vector unit's shadow program: caps, silhouette sides and clipping of one filed
// shadow, then the conversion into the renderer's triangles. The arithmetic is the
// console's, because the volumes' edges decide which pixels count as shadowed.
#include "tovel/desktop/vu1.h"

#include "tovel/data/ps2f.h"
#include "tovel/data/shadow.h"
#include "tovel/data/shadow_vertex.h"

namespace tovel::desktop::vu1 {
namespace {

using ps2f::Mat4;
using ps2f::Vec4;

// Where the clipping stage keeps its buffers in the vector unit's memory.
constexpr std::int64_t kInput = 505, kFront = 493, kBack = 499, kClipA = 520, kClipB = 505;

using Polygon = std::vector<Vec4>;  // points before the divide by w

// Pair B for a triangle turning one way on the target (a cross product of 0 or more),
// pair A for the other.
const RegisterPair& pick(const ShadowTransform& t, const Vec4& a, const Vec4& b, const Vec4& c) {
  return ps2f::lt(shadow::turn(a, b, c), 0) ? t.pair_a : t.pair_b;
}

Vertex words(const Vec4& p, std::uint32_t last) {
  return {std::uint32_t(shadow::ftoi4(p.x)), std::uint32_t(shadow::ftoi4(p.y)), std::uint32_t(shadow::ftoi4(p.z)),
          last};
}

// A mesh vertex taken through the shadow matrix, as it is or moved by the extrusion:
// the point before the divide, after it, and the guard test. Every face and edge that
// names the vertex gets the same values, so each is computed once per draw.
struct Projected : shadow::ShadowVertex {
  Vertex words{};  // X, Y, Z of d in 12.4 fixed point; the last word is the caller's

  Vertex with(std::uint32_t last) const { return {words[0], words[1], words[2], last}; }
};

// The same for three mesh vertices.
const RegisterPair& pick(const ShadowTransform& t, const Projected& a, const Projected& b, const Projected& c) {
  return shadow::turns_negative(a, b, c) ? t.pair_a : t.pair_b;
}

class Projections {
 public:
  // Every shadowed character builds its volume every frame, so the slots of a thread's
  // draws are kept and only the marks of what is computed start again: no allocation
  // and no clearing of a few dozen kilobytes per draw.
  Projections(const ShadowMesh& mesh, const ShadowTransform& t)
      : mesh_(mesh), count_(mesh.positions.size()), projector_(t.matrix, t.offset, t.guard_lower, t.guard_upper) {
    const std::size_t n = count_;
    if (kept_slots.size() < n) kept_slots.resize(n);
    kept_marks.assign(n, 0);
    slots_ = kept_slots.data();
    marks_ = kept_marks.data();
  }

  // None for an index past the vertex list.
  const Projected* at(std::uint32_t index, bool moved) {
    if (index >= count_) return nullptr;
    Slot& v = slots_[index];
    Projected& p = moved ? v.moved : v.still;
    const std::uint8_t done = moved ? kMovedDone : kStillDone;
    if (!(marks_[index] & done)) [[unlikely]] {
      static_cast<shadow::ShadowVertex&>(p) = projector_.project(mesh_.positions[index], moved);
      p.words = {std::uint32_t(p.fixed[0]), std::uint32_t(p.fixed[1]), std::uint32_t(p.fixed[2]), 0};
      marks_[index] |= done;
    }
    return &p;
  }

 private:
  static constexpr std::uint8_t kStillDone = 1, kMovedDone = 2;
  struct Slot {
    Projected still, moved;
  };
  const ShadowMesh& mesh_;
  const std::size_t count_;
  shadow::ShadowProjector projector_;
  static thread_local std::vector<Slot> kept_slots;
  static thread_local std::vector<std::uint8_t> kept_marks;
  Slot* slots_ = nullptr;
  std::uint8_t* marks_ = nullptr;
};

thread_local std::vector<Projections::Slot> Projections::kept_slots;
thread_local std::vector<std::uint8_t> Projections::kept_marks;

Vec4 lerp(const Vec4& p, const Vec4& q, std::uint32_t s) {
  Vec4 out;
  for (int k = 0; k < 4; ++k) out[k] = ps2f::add(p[k], ps2f::mul(s, ps2f::sub(q[k], p[k])));
  return out;
}

// A buffer of the clipping stage: each point placed writes its w at the next address.
struct Buffer {
  Polygon points;
  std::int64_t base = 0;
  void put(VuMemory& mem, const Vec4& p) {
    mem.write(base + std::int64_t(points.size()), p.w);
    points.push_back(p);
  }
};

// A primitive the renderer draws, from three vertices' words.
gs::ShadowTriangle triangle_of(const Vertex& a, const Vertex& b, const Vertex& c, const RegisterPair& pair,
                               std::uint64_t front, std::int32_t ofx, std::int32_t ofy) {
  auto x = [&](const Vertex& v) { return std::int32_t(v[0] & 0xFFFF) - ofx; };
  auto y = [&](const Vertex& v) { return std::int32_t(v[1] & 0xFFFF) - ofy; };
  return {{x(a), y(a), x(b), y(b), x(c), y(c)}, {a[2], b[2], c[2]}, std::uint8_t(pair.value == front)};
}

// Where the program's output goes. Records keeps it as the vector unit wrote it; Triangles
// keeps only what the renderer draws of it, in the same order, without the records.
class Records {
 public:
  explicit Records(VolumeBatch& out) : out_(out) {}
  void begin_caps() {
    caps_ = &std::get<CapBatch>(out_.emplace_back(std::in_place_type<CapBatch>)).triangles;
    caps_->reserve(kBatch);
  }
  void cap(const RegisterPair& pair, const Projected& a, const Projected& b, const Projected& c, bool inside) {
    caps_->push_back({pair, {a.with(0), b.with(0), c.with(inside ? kDraws : kNoKick)}});
  }
  void begin_sides() {
    sides_ = &std::get<SideBatch>(out_.emplace_back(std::in_place_type<SideBatch>)).quads;
    sides_->reserve(kBatch);
  }
  void side(const RegisterPair& pair, const std::array<const Projected*, 4>& p, bool inside) {
    const std::uint32_t last = inside ? kDraws : kNoKick;
    sides_->push_back({{p[0]->with(kNoKick), p[1]->with(kNoKick), p[2]->with(last), p[3]->with(last)}, pair});
  }
  void header(const RegisterPair& pair) { out_.emplace_back(RegisterHeader{pair}); }
  void polygon(const RegisterPair& pair, const Polygon& kept) {
    ClippedPolygon cp;
    cp.pair = pair;
    cp.vertices.reserve(kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i)
      cp.vertices.push_back(words(shadow::perspective_divide(kept[i]), i < 2 ? kNoKick : kDraws));
    out_.emplace_back(std::move(cp));
  }

 private:
  VolumeBatch& out_;
  // The batch being filled; a later record may move it, but none comes before it is full.
  std::vector<CapTriangle>* caps_ = nullptr;
  std::vector<SideQuad>* sides_ = nullptr;
};

// The drawing primitives: caps and sides whose last vertices kick, and the fans of the
// clipped polygons past their first two vertices (see append_triangles).
class Triangles {
 public:
  Triangles(const ShadowTransform& t, std::uint64_t front, std::vector<gs::ShadowTriangle>& out)
      : out_(out), front_(front), ofx_(std::int32_t(t.xyoffset & 0xFFFF)),
        ofy_(std::int32_t((t.xyoffset >> 32) & 0xFFFF)) {}
  void begin_caps() {}
  void cap(const RegisterPair& pair, const Projected& a, const Projected& b, const Projected& c, bool inside) {
    if (inside) add(a.words, b.words, c.words, pair);
  }
  void begin_sides() {}
  void side(const RegisterPair& pair, const std::array<const Projected*, 4>& p, bool inside) {
    if (!inside) return;
    add(p[0]->words, p[1]->words, p[2]->words, pair);
    add(p[1]->words, p[2]->words, p[3]->words, pair);
  }
  void header(const RegisterPair&) {}
  void polygon(const RegisterPair& pair, const Polygon& kept) {
    std::array<Vertex, 2> first{};
    Vertex last{};
    for (std::size_t i = 0; i < kept.size(); ++i) {
      const Vertex v = words(shadow::perspective_divide(kept[i]), 0);
      if (i >= 2) add(first[0], last, v, pair);
      if (i < 2) first[i] = v;
      last = v;
    }
  }

 private:
  void add(const Vertex& a, const Vertex& b, const Vertex& c, const RegisterPair& pair) {
    out_.push_back(triangle_of(a, b, c, pair, front_, ofx_, ofy_));
  }
  std::vector<gs::ShadowTriangle>& out_;
  std::uint64_t front_;
  std::int32_t ofx_, ofy_;
};

// Keeps the part of the polygon on the plane's inner side (a distance of 0 or more).
Polygon clip_plane(VuMemory& mem, const ShadowTransform& t, int plane, const Polygon& in, std::int64_t base) {
  Buffer out{{}, base};
  out.points.reserve(in.size() + 2);
  for (std::size_t i = 0; i < in.size(); ++i) {
    const Vec4& p = in[i];
    const Vec4& q = in[(i + 1) % in.size()];
    const std::uint32_t dp = clip_distance(t, plane, p), dq = clip_distance(t, plane, q);
    const bool p_in = !ps2f::lt(dp, 0), q_in = !ps2f::lt(dq, 0);
    if (p_in) out.put(mem, p);
    if (p_in != q_in) out.put(mem, lerp(p, q, ps2f::div(ps2f::neg(dp), ps2f::sub(dq, dp))));
  }
  return std::move(out.points);
}

template <class Out>
void clip(VuMemory& mem, const ShadowTransform& t, const std::vector<Polygon>& list, Out& out) {
  const Vec4& light = t.light_point;
  const std::uint32_t lw = light.w;
  for (const Polygon& poly : list) {
    for (std::size_t i = 0; i < poly.size(); ++i) mem.write(kInput + std::int64_t(i), poly[i].w);
    // 1. Split at the light point's depth: what lies behind it is pulled onto it.
    Buffer front{{}, kFront}, back{{}, kBack};
    for (std::size_t i = 0; i < poly.size(); ++i) {
      const Vec4& p = poly[i];
      const Vec4& q = poly[(i + 1) % poly.size()];
      const bool p_back = ps2f::lt(p.w, lw), q_back = ps2f::lt(q.w, lw);
      if (p_back) back.put(mem, {p.x, p.y, light.z, light.w});
      else front.put(mem, p);
      if (p_back != q_back) {
        const Vec4 x = lerp(p, q, ps2f::div(ps2f::sub(lw, p.w), ps2f::sub(q.w, p.w)));
        front.put(mem, x);
        back.put(mem, x);
      }
    }
    // 2. Each part against the target's four sides, then 3. what is left.
    for (Polygon* part : {&front.points, &back.points}) {
      if (part->size() < 3) continue;
      const Vec4 a = shadow::perspective_divide((*part)[0]), b = shadow::perspective_divide((*part)[1]),
                 c = shadow::perspective_divide((*part)[2]);
      const RegisterPair pair = pick(t, a, b, c);
      out.header(pair);
      Polygon kept = *part;
      for (int plane = 0; plane < 4 && !kept.empty(); ++plane)
        kept = clip_plane(mem, t, plane, kept, plane % 2 == 0 ? kClipA : kClipB);
      if (!kept.empty()) out.polygon(pair, kept);
    }
  }
}

// The polygons of a batch that need clipping, kept from batch to batch.
thread_local std::vector<Polygon> kept_clips;

template <class Out>
void caps(const ShadowMesh& mesh, const ShadowTransform& t, VuMemory& mem, Projections& points, Out& out) {
  for (std::size_t start = 0; start < mesh.faces.size(); start += kBatch) {
    const std::size_t end = std::min(mesh.faces.size(), start + kBatch);
    out.begin_caps();
    std::vector<Polygon>& clips = kept_clips;
    clips.clear();
    const std::span<const std::uint32_t> facing = mem.facing_list();
    for (std::size_t f = start; f < end; ++f) {
      const auto& face = mesh.faces[f];
      // Faces that look away from the light make the far cap.
      const bool moved = (face.plane < facing.size() ? facing[face.plane] : 0) == 0;
      const Projected* a = points.at(face.vertices[0], moved);
      const Projected* b = points.at(face.vertices[1], moved);
      const Projected* c = points.at(face.vertices[2], moved);
      if (!a || !b || !c) continue;
      const bool inside = a->inside && b->inside && c->inside;
      out.cap(pick(t, *a, *b, *c), *a, *b, *c, inside);
      if (!inside) clips.push_back({a->q, b->q, c->q});
    }
    clip(mem, t, clips, out);
  }
}

template <class Out>
void sides(const ShadowMesh& mesh, const ShadowTransform& t, VuMemory& mem, Projections& points, Out& out) {
  for (std::size_t start = 0; start < mesh.edges.size(); start += kBatch) {
    const std::size_t end = std::min(mesh.edges.size(), start + kBatch);
    out.begin_sides();
    std::vector<Polygon>& clips = kept_clips;
    clips.clear();
    const std::span<const std::uint32_t> facing = mem.facing_list();
    for (std::size_t e = start; e < end; ++e) {
      const auto& edge = mesh.edges[e];
      const std::uint32_t f1 = edge.plane < facing.size() ? facing[edge.plane] : 0;
      // A shared edge's neighbour is a facing entry; another code reaches below the list,
      // into the carry table or below it.
      const std::uint32_t f2 = edge.shared == 1 ? (edge.other_plane < facing.size() ? facing[edge.other_plane] : 0)
                                                : mem.read(VuMemory::kFacing - 1 - std::int64_t(edge.other_plane));
      if (f1 == f2) continue;
      // Wound so that the quad faces out of the volume whichever side is lit.
      const std::uint32_t ia = f1 == 0 ? edge.second : edge.first, ib = f1 == 0 ? edge.first : edge.second;
      const std::array<const Projected*, 4> p = {points.at(ia, false), points.at(ib, false), points.at(ia, true),
                                                 points.at(ib, true)};
      if (!p[0] || !p[1]) continue;
      const bool inside = p[0]->inside && p[1]->inside && p[2]->inside && p[3]->inside;
      out.side(pick(t, *p[0], *p[1], *p[2]), p, inside);
      if (!inside) clips.push_back({p[0]->q, p[1]->q, p[3]->q, p[2]->q});
    }
    clip(mem, t, clips, out);
  }
}

// The program over one draw: the facing list, then the caps and the sides.
template <class Out>
void run_program(const ShadowMesh& mesh, const ShadowTransform& t, Out& out) {
  std::vector<std::uint32_t> faces(mesh.planes.size());
  shadow::facings(t.light_direction, mesh.planes, faces);
  VuMemory mem(std::move(faces));
  Projections points(mesh, t);
  caps(mesh, t, mem, points, out);
  sides(mesh, t, mem, points, out);
}

}  // namespace

std::uint32_t VuMemory::read(std::int64_t address) const {
  if (address < kCarry) return 0;
  if (address < kFacing) return carry_[std::size_t(address - kCarry)];
  const auto i = std::uint64_t(address - kFacing);
  return i < facing_.size() ? facing_[i] : 0;
}

void VuMemory::write(std::int64_t address, std::uint32_t word) {
  if (address < kCarry) return;
  if (address < kFacing) {
    carry_[std::size_t(address - kCarry)] = word;
    return;
  }
  const auto i = std::uint64_t(address - kFacing);
  if (i < facing_.size()) facing_[i] = word;
}

std::uint32_t facing(const ps2f::Vec4& d, const std::array<std::int32_t, 3>& plane) {
  return shadow::facing_of(d, plane);
}

std::uint32_t clip_distance(const ShadowTransform& t, int plane, const ps2f::Vec4& p) {
  switch (plane) {
    case 0: return ps2f::sub(p.x, ps2f::mul(ps2f::neg(t.lower.x), p.w));
    case 1: return ps2f::sub(ps2f::mul(t.upper.x, p.w), p.x);
    case 2: return ps2f::sub(p.y, ps2f::mul(ps2f::neg(t.lower.y), p.w));
    default: return ps2f::sub(ps2f::mul(t.upper.y, p.w), p.y);
  }
}

VolumeBatch shadow_volume(const ShadowMesh& mesh, const ShadowTransform& t) {
  VolumeBatch out;
  // One record a batch when nothing needs clipping, the usual case.
  out.reserve((mesh.faces.size() + kBatch - 1) / kBatch + (mesh.edges.size() + kBatch - 1) / kBatch);
  Records records(out);
  run_program(mesh, t, records);
  return out;
}

void append_volume_triangles(const ShadowMesh& mesh, const ShadowTransform& t, std::uint64_t front,
                             std::vector<gs::ShadowTriangle>& out) {
  // Room for every cap and a closed mesh's usual outline, so that the list is not regrown
  // draw after draw.
  out.reserve(out.size() + mesh.faces.size() + mesh.edges.size() / 8);
  Triangles triangles(t, front, out);
  run_program(mesh, t, triangles);
}

void append_triangles(const VolumeBatch& volume, const ShadowTransform& t, std::uint64_t front,
                      std::vector<gs::ShadowTriangle>& out) {
  const auto ofx = std::int32_t(t.xyoffset & 0xFFFF), ofy = std::int32_t((t.xyoffset >> 32) & 0xFFFF);
  auto draws = [](const Vertex& v) { return (v[3] & 0x8000u) == 0; };
  std::size_t most = 0;
  for (const auto& record : volume) {
    if (const auto* cap = std::get_if<CapBatch>(&record)) most += cap->triangles.size();
    else if (const auto* side = std::get_if<SideBatch>(&record)) most += 2 * side->quads.size();
    else if (const auto* poly = std::get_if<ClippedPolygon>(&record)) most += poly->vertices.size();
  }
  out.reserve(out.size() + most);
  auto add = [&](const Vertex& a, const Vertex& b, const Vertex& c, const RegisterPair& pair) {
    out.push_back(triangle_of(a, b, c, pair, front, ofx, ofy));
  };
  for (const auto& record : volume) {
    if (const auto* cap = std::get_if<CapBatch>(&record)) {
      for (const auto& tri : cap->triangles)
        if (draws(tri.vertices[2])) add(tri.vertices[0], tri.vertices[1], tri.vertices[2], tri.pair);
    } else if (const auto* side = std::get_if<SideBatch>(&record)) {
      for (const auto& q : side->quads) {
        const auto& v = q.vertices;
        if (draws(v[2])) add(v[0], v[1], v[2], q.pair);
        if (draws(v[3])) add(v[1], v[2], v[3], q.pair);
      }
    } else if (const auto* poly = std::get_if<ClippedPolygon>(&record)) {
      const auto& v = poly->vertices;
      for (std::size_t k = 2; k < v.size(); ++k)
        if (draws(v[k])) add(v[0], v[k - 1], v[k], poly->pair);
    }
  }
}

}  // namespace tovel::desktop::vu1
