// The model lookups boss code and the weapons ask riv everi for: a weapon model's markers
// and a node's markers carried through its world matrix.
#include <bit>

#include "tovel/data/ps2f.h"
#include "tovel/data/qrs_objects.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/combat/boss_ctx.h"
#include "tovel/world/combat/member_record.h"

namespace tovel::world {

namespace {

// Kept as the float's bits because ps2f::mul works on words; a turn of 90 degrees comes out as
// about 1.5708.
constexpr std::uint32_t kDegreeInRadians = 0x3C8EFA35u;  // 0.017453292

// The name leads to an object index and the index to the marker, so null means either an unknown
// name or an object that is no marker. The pointer looks into the file and is good as long as the
// file lives.
const qrs::DummyPoint* marker_placement(const desktop::QrsFile& file, std::string_view name) {
  const std::optional<std::int32_t> at = file.object_index(name);
  if (!at) return nullptr;
  const auto it = file.objects.dummies.find(*at);
  return it == file.objects.dummies.end() ? nullptr : &it->second;
}

// x row 0 + y row 1 + z row 2 + row 3, in the plain float arithmetic the markers are
// placed with.
ps2f::Vec4 through(const ps2f::Mat4& m, const std::array<float, 3>& p) {
  const auto f = [](std::uint32_t w) { return std::bit_cast<float>(w); };
  ps2f::Vec4 out;
  // With identity rows 0 to 2 and row 3 of 10, 0, 0, 1, the point 1, 2, 3 comes out as 11, 2, 3,
  // 1: the fourth lane is the matrix's own, not set here.
  for (int lane = 0; lane < 4; ++lane) {
    const float v = p[0] * f(m.rows[0][lane]) + p[1] * f(m.rows[1][lane]) + p[2] * f(m.rows[2][lane]) +
                    f(m.rows[3][lane]);
    out[lane] = std::bit_cast<std::uint32_t>(v);
  }
  return out;
}

}  // namespace

// The place is the marker's own in model space, with w set to one. The rotation is turned from
// degrees to radians, and just when bit 0 of has_rotation is set; without it the marker keeps the
// default rotation.
std::optional<ModelMarker> weapon_marker(const desktop::QrsFile* file, std::string_view name) {
  if (!file) return std::nullopt;
  const qrs::DummyPoint* p = marker_placement(*file, name);
  if (!p) return std::nullopt;
  const auto w = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  ModelMarker m{.position = {w(p->position[0]), w(p->position[1]), w(p->position[2]), ps2f::kOne}};
  if ((p->has_rotation & 1u) != 0) {
    m.rotation = {ps2f::mul(w(p->rotation[0]), kDegreeInRadians), ps2f::mul(w(p->rotation[1]), kDegreeInRadians),
                  ps2f::mul(w(p->rotation[2]), kDegreeInRadians), 0};
  }
  return m;
}

// Both markers or none: a missing record file, node or either marker gives nothing, so the caller
// can use the pair without further tests. Both are carried through the one node matrix, read once,
// and so belong to the same pose.
std::optional<std::array<ps2f::Vec4, 2>> named_node_markers(const MemberRecord& record, std::string_view node,
                                                            std::string_view first, std::string_view second) {
  const std::optional<ps2f::Mat4> m = member_node_matrix(record, node);
  const desktop::QrsFile* file = record.model && record.model->file ? record.model->file.get() : nullptr;
  if (!m || !file) return std::nullopt;
  const qrs::DummyPoint* a = marker_placement(*file, first);
  const qrs::DummyPoint* b = marker_placement(*file, second);
  if (!a || !b) return std::nullopt;
  return std::array<ps2f::Vec4, 2>{through(*m, a->position), through(*m, b->position)};
}

}  // namespace tovel::world
