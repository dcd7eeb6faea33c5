// Random shadow meshes, object matrices, lights and light points through the shadow set:
// filing, the shadow volumes and the records. Meshes come from the disc's model files,
// so any index may point past its list; nothing may crash, and no batch may pass the
// vector unit's 24 primitives.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tovel/desktop/shadow.h"
#include "tovel/desktop/vu1.h"

namespace {

using namespace tovel::desktop;

// A cursor over the fuzzer's bytes. Once they run out, byte() returns 0 and leaves the pointer
// alone, so a short input still builds a complete case with zeros in the remaining fields.
struct Input {
  const std::uint8_t* p;
  std::size_t n;
  std::uint8_t byte() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  std::uint16_t u16() { return std::uint16_t(byte() | byte() << 8); }
  std::uint32_t u32() { return std::uint32_t(u16()) | std::uint32_t(u16()) << 16; }
  // Half the time a plain small number, so that meshes and lights are often sensible.
  float number() {
    // Bit 0 of the first byte picks the small form and bit 1 its scale: 3 then 0xFF gives -0.25, 1
    // then 2 gives 16. An even byte takes 32 raw bits instead, so NaN, infinities and denormals
    // also get through.
    const std::uint8_t k = byte();
    if (k & 1) return float(std::int8_t(byte())) * (k & 2 ? 0.25f : 8.0f);
    return std::bit_cast<float>(u32());
  }
};

ShadowMesh mesh_of(Input& in) {
  ShadowMesh m;
  // The remainders cap the lists at 47 positions, 39 planes, 63 faces and 95 edges, and a list may
  // be empty. Face and edge indices below stay raw bytes up to 255, so with 10 positions an index
  // of 200 is possible.
  const std::size_t nv = in.byte() % 48, np = in.byte() % 40, nf = in.byte() % 64, ne = in.byte() % 96;
  for (std::size_t i = 0; i < nv; ++i) m.positions.push_back({std::int16_t(in.u16()), std::int16_t(in.u16()),
                                                                std::int16_t(in.u16())});
  for (std::size_t i = 0; i < np; ++i) m.planes.push_back({std::int32_t(in.u32()), std::int32_t(in.u32()),
                                                             std::int32_t(in.u32())});
  for (std::size_t i = 0; i < nf; ++i) m.faces.push_back({{in.byte(), in.byte(), in.byte()}, in.byte()});
  for (std::size_t i = 0; i < ne; ++i) {
    const std::uint16_t kind = in.byte() & 3, code = in.u16();
    m.edges.push_back({kind, code, in.byte(), in.byte(), in.byte()});
  }
  return m;
}

std::array<float, 16> matrix_of(Input& in) {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // An even mode keeps the identity and replaces just elements 12 to 14, the translation; an odd
  // one replaces all sixteen, so the last element need not be 1.
  const std::uint8_t mode = in.byte();
  for (std::size_t i = 0; i < 16; ++i)
    if ((mode & 1) || (i >= 12 && i < 15)) m[i] = in.number();
  return m;
}

// Records of other kinds give a null pointer from get_if and are passed over; a batch of exactly
// kBatch primitives is accepted.
void check_batches(const vu1::VolumeBatch& v) {
  for (const auto& r : v) {
    if (const auto* c = std::get_if<vu1::CapBatch>(&r); c && c->triangles.size() > vu1::kBatch) std::abort();
    if (const auto* s = std::get_if<vu1::SideBatch>(&r); s && s->quads.size() > vu1::kBatch) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{data, size};
  auto mesh = std::make_shared<const ShadowMesh>(mesh_of(in));
  ShadowLight light;
  light.matrix = matrix_of(in);
  light.point_matrix = matrix_of(in);
  light.rect = {in.number(), in.number(), in.number(), in.number()};
  light.centre = {in.number(), in.number()};
  light.near_depth = in.number();
  light.far_depth = in.number();
  auto set = ShadowSet::make({in.number(), in.number(), in.number(), 0}, light, {in.u32(), in.u32(), in.u32()});
  set.far_scale = in.number();
  // One to four draws share the same set, so each later draw meets the state the earlier ones
  // left.
  const int draws = 1 + in.byte() % 4;
  for (int d = 0; d < draws; ++d) {
    set.level = in.byte();
    set.part_index = in.byte() % 3;
    // The index may lie past the parts. The kind is then not written, but draw still runs with
    // that index.
    if (set.part_index < set.parts.size()) set.parts[set.part_index].kind = in.byte() % 4;
    const float scale = in.number();
    const auto object = matrix_of(in);
    LightPointArg point;
    switch (in.byte() % 3) {
      case 0: point = std::monostate{}; break;
      case 1: point = ForgetLightPoint{}; break;
      default: point = tovel::ps2f::Vec4{in.u32(), in.u32(), in.u32(), in.u32()}; break;
    }
    set.draw(mesh, scale, object, point);
    // The same volume straight from its transform, to see its batches.
    ShadowObject o;
    // Element 4r + c of the flat matrix becomes row r, column c as its bit pattern, so element 13
    // lands in [3][1] with any NaN bits kept.
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) o.matrix[r][c] = std::bit_cast<std::uint32_t>(object[std::size_t(4 * r + c)]);
    o.light_direction = {std::bit_cast<std::uint32_t>(set.light_direction[0]),
                         std::bit_cast<std::uint32_t>(set.light_direction[1]),
                         std::bit_cast<std::uint32_t>(set.light_direction[2]), 0};
    o.scale = std::bit_cast<std::uint32_t>(scale);
    o.far_scale = std::bit_cast<std::uint32_t>(set.far_scale);
    o.log2_width = o.log2_height = 8;
    o.kind = in.byte() % 3;
    // An empty result means there is no volume to check. The blend and light point tag are read
    // after the draw, so they are the set's current ones.
    if (auto t = prepare_shadow(*mesh, light, o, set.alpha_blend, {set.light_point_tag, {}}))
      check_batches(vu1::shadow_volume(*mesh, *t));
  }
  // std::get throws on any other item type, which ends the run too, so this loop also checks that
  // the set files nothing but shadow records.
  for (auto& [layer, item] : set.take_items()) {
    const auto& record = std::get<std::unique_ptr<tovel::gs::GsShadow>>(item);
    if (!record || record->shadows.size() > 15) std::abort();
  }
  return 0;
}
