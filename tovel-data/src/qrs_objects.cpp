// The object part of a QRS file gathered into one record, and the two queries on it.
#include "tovel/data/qrs_objects.h"

#include <bit>

#include "tovel/data/ps2f.h"

namespace tovel::qrs {
namespace {

class Reader {
 public:
  explicit Reader(ByteView b) : b_(b) {}
  DataResult<std::int32_t> i32(std::uint64_t at) const {
    auto v = read_u32_at(b_, std::size_t(at));
    if (!v) return std::unexpected(v.error());
    return std::int32_t(*v);
  }
  DataResult<float> f32(std::uint64_t at) const {
    auto v = read_u32_at(b_, std::size_t(at));
    if (!v) return std::unexpected(v.error());
    return std::bit_cast<float>(*v);
  }

 private:
  ByteView b_;
};

#define TRY_READ(var, expr)                         \
  auto var##_r = (expr);                            \
  if (!var##_r) return std::unexpected(var##_r.error()); \
  const auto var = *var##_r

DataResult<void> read_dummy(const Reader& r, std::uint64_t o, bool rotated, QrsObjects& out) {
  TRY_READ(id, r.i32(o + 8));
  DummyPoint d;
  for (int k = 0; k < 3; ++k) {
    TRY_READ(v, r.f32(o + 12 + 4 * k));
    d.position[k] = v;
  }
  if (rotated) {
    d.has_rotation = 1;
    for (int k = 0; k < 3; ++k) {
      TRY_READ(v, r.f32(o + 24 + 4 * k));
      d.rotation[k] = v;
    }
  }
  out.dummies[id] = d;
  return {};
}

DataResult<void> read_chunk(const QrsIndex& index, const QrsChunk& c, QrsObjects& out) {
  const ByteView b = index.bytes;
  const Reader r(b);
  const std::uint64_t o = c.offset;
  switch (c.type()) {
    case chunk::kObject: {
      TRY_READ(id, r.i32(o + 8));
      TRY_READ(parent, r.i32(o + 12));
      TRY_READ(model, r.i32(o + 16));
      out.parents[id] = parent;
      if (model != 0) {
        out.models[id] = model;
        out.owners.try_emplace(model, id);
      }
      if (index.version >= 0x96) {
        TRY_READ(further, r.i32(o + 20));
        if (further != 0) {
          out.further[id] = further;
          out.owners.try_emplace(further, id);
        }
      }
      return {};
    }
    case chunk::kMaterial: {
      Material m;
      TRY_READ(id, r.i32(o + 8));
      TRY_READ(value, r.i32(o + 12));
      auto kept = slice_at(b, std::size_t(o + 16), 4);
      if (!kept) return std::unexpected(kept.error());
      auto a = read_u16_at(b, std::size_t(o + 20));
      if (!a) return std::unexpected(a.error());
      auto bb = read_u16_at(b, std::size_t(o + 22));
      if (!bb) return std::unexpected(bb.error());
      m.id = id;
      m.value = value;
      std::copy(kept->begin(), kept->end(), m.kept.begin());
      m.a = std::int16_t(*a);
      m.b = std::int16_t(*bb);
      out.materials.try_emplace(id, m);
      return {};
    }
    case chunk::kAnimation: {
      TRY_READ(id, r.i32(o + 8));
      TRY_READ(frames, r.i32(o + 12));
      out.animations.push_back({o, id, frames});
      return {};
    }
    case chunk::kClump: {
      TRY_READ(id, r.i32(o + 8));
      auto count = read_u16_at(b, std::size_t(o + 12));
      if (!count) return std::unexpected(count.error());
      Clump clump{id, {}};
      for (std::uint64_t k = 0; k < *count; ++k) {
        TRY_READ(member, r.i32(o + 16 + 4 * k));
        clump.members.push_back(member);
      }
      out.clumps.push_back(std::move(clump));
      return {};
    }
    case chunk::kPairLink: {
      TRY_READ(id, r.i32(o + 8));
      TRY_READ(second, r.i32(o + 12));
      TRY_READ(first, r.i32(o + 16));
      out.pair_first[id] = first;
      out.pair_second[id] = second;
      return {};
    }
    case chunk::kDummy:
      return read_dummy(r, o, false, out);
    case chunk::kDummyRotation:
      return read_dummy(r, o, true, out);
    case chunk::kObjectFlags: {
      TRY_READ(id, r.i32(o + 8));
      auto flags = read_u8_at(b, std::size_t(o + 12));
      if (!flags) return std::unexpected(flags.error());
      TRY_READ(link, r.i32(o + 16));
      if (*flags & 0x02) out.flagged.insert(id);
      if (link != 0) out.flag_links[id] = link;
      return {};
    }
    default:
      return {};
  }
}

#undef TRY_READ

}  // namespace

DataResult<QrsObjects> read_objects(const QrsIndex& index) {
  QrsObjects out;
  for (const QrsChunk& c : scan_chunks(index).chunks) {
    if (c.in_stream || c.type() == chunk::kStream) break;
    if ((c.type() & 0xFF) != 0) continue;
    if (auto ok = read_chunk(index, c, out); !ok) return std::unexpected(ok.error());
  }
  return out;
}

DummyPose named_object_pose(const PoseQuery& query, const QrsIndex& index, const QrsObjects& objects) {
  DummyPose pose{};
  const auto id = object_index(index, query.name);
  if (!id) return pose;
  const auto it = objects.dummies.find(*id);
  if (it == objects.dummies.end()) return pose;
  const DummyPoint& d = it->second;
  pose = {d.position[0], d.position[1], d.position[2], 1.0f, 0, 0, 0, 0};
  if (query.kind == PoseQuery::PositionAndRotation && d.has_rotation) {
    constexpr std::uint32_t kPi = 0x40490FDB, k180 = 0x43340000;
    for (int k = 0; k < 3; ++k)
      pose[4 + k] = std::bit_cast<float>(ps2f::div(ps2f::mul(kPi, std::bit_cast<std::uint32_t>(d.rotation[k])), k180));
  }
  return pose;
}

const std::vector<std::int32_t>* clump_of(const QrsObjects& objects, std::int32_t object) {
  for (const Clump& c : objects.clumps)
    for (std::int32_t m : c.members)
      if (m == object) return &c.members;
  return nullptr;
}

}  // namespace tovel::qrs
