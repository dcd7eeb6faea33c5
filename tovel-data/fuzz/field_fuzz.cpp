// Builds a small field table and the generator's parameters from the input's first 256
// bytes and reads the rest as the field's QRS file, then generates the field and its render
// record. Table values run past the console's (extents of 40, empty lists, zero ranges)
// so that every "field table" answer is reached; counts and hill sizes stay small
// enough that a run ends well within the generator's own attempt limits.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tovel/data/field/generate.h"
#include "tovel/data/field/render.h"

namespace {

using namespace tovel;

struct Bytes {
  const std::uint8_t* data;
  std::size_t size, at = 0;
  std::uint8_t u8() { return at < size ? data[at++] : 0; }
  std::uint32_t u32() { return u8() | u8() << 8 | u8() << 16 | std::uint32_t(u8()) << 24; }
};

constexpr std::string_view kNames[] = {"CLP_a", "CLP_b", "LGT_sun", "OBJ_ground", "MSH_c"};

FieldTable table_from(Bytes& in) {
  FieldTable t;
  t.object_tables.resize(6);
  for (auto& list : t.object_tables) {
    const std::size_t n = in.u8() % 6;
    for (std::size_t i = 0; i < n; ++i)
      list.push_back({.name = kNames[in.u8() % 5], .extent_a = in.u8() % 42, .extent_b = in.u8() % 42,
                      .flags = in.u8() & 0xF});
  }
  ObjectTableSet* sets[] = {&t.enter_objects, &t.lake_objects, &t.key_objects,
                            &t.sub_objects,   &t.base_objects, &t.tree_objects};
  for (std::size_t s = 0; s < 6; ++s)
    for (auto& entry : sets[s]->tables) entry = &t.object_tables[s];
  for (auto& row : t.field_words)
    for (auto& w : row) w = in.u8();
  t.no_entrance = {28, in.u8()};
  t.lake_fields = {in.u8() % 12};
  t.tree_rows = {in.u8() % 12};
  for (auto& d : t.divide) d = in.u8() % 40;
  t.percent = {{in.u8() % 12, 1 + in.u8() % 4, static_cast<std::int8_t>(in.u8())}};
  t.hills = {0x3F800000, 0x3F000000, 0x3F400000};
  for (auto& c : t.large_hill) c = in.u8() % 3;
  // Hill rules: mostly sizes below 24, which always find room among four such hills;
  // else a zero range or sizes of 80 and more for the table's errors. A rule whose sizes
  // rarely fit (75 to 79 on an 80-cell ground) keeps the console's 2^24 iterations, far
  // beyond a fuzzer's patience, so the error rule starts at 80.
  for (std::size_t i = 0; i < 4; i += 2) {
    const std::uint8_t rule = in.u8() % 8;
    t.small_hill[i] = rule == 0 ? 0 : 1 + in.u8() % 8;
    t.small_hill[i + 1] = rule == 1 ? 80 + in.u8() % 5 : in.u8() % 16;
  }
  t.dist_sqrt = in.u8() & 1;
  for (std::size_t type = 0; type < kFieldTypes; ++type) {
    if (in.u8() & 1) t.fieldqrs[type] = "fld";
    t.base_mesh_names[type] = {kNames[3]};
    const std::size_t covers = in.u8() % 3;
    for (std::size_t i = 0; i < covers; ++i) t.small_mesh_names[type].push_back(kNames[4]);
    t.back.bgtbl[type] = {BgRow{.name = kNames[0], .texts = {kNames[2]}}};
  }
  for (auto& list : t.mesh_offsets)
    for (std::size_t n = in.u8() % 4; n > 0; --n)
      list.push_back({in.u8(), static_cast<std::int8_t>(in.u8()), static_cast<std::int8_t>(in.u8())});
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHead = 256;
  Bytes in{data, std::min(size, kHead)};
  Params p;
  p.seed = in.u32();
  p.field_type = in.u8() % 12;
  p.weather = in.u8();
  p.ground = in.u8() % 4;
  p.object = in.u8();
  static constexpr std::int32_t kEvents[] = {0, 14, 3, 28};
  const std::uint8_t flags = in.u8();
  p.event = kEvents[flags & 3];
  p.protect = flags & 4;
  p.skip_init = flags & 8;
  const FieldTable table = table_from(in);
  auto field = Field::generate(table, p);
  if (!field) return 0;
  (void)FieldMap::height_at(*field, in.u32(), in.u32());
  auto file = qrs::QrsIndex::read(std::vector<std::uint8_t>(data + in.size, data + size));
  if (!file) return 0;
  (void)build_field_render(*field, table, *file, flags & 16);
  return 0;
}
