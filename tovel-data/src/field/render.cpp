/*
 * Turns a generated Field into the record a renderer needs: background, light, lit ground colours,
 * patches, covers and object transforms. build_field_render runs the steps in order and stops at
 * the first failure with a text. The light read from the background's animation and the result of
 * vertex_normals meet in shade, which colours each height point. Patches and covers are packed
 * from the table's templates, the heights and the levelled sites. The field and the table are only
 * read, but the record points into the table, which must outlive it.
 */
#include "tovel/data/field/render.h"

#include <bit>

#include <fmt/format.h>

#include "field/floats.h"
#include "field/members.h"
#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/qrs_objects.h"

namespace tovel {
namespace {

using ps2f::Mat4;
using ps2f::Vec4;
using field::f32;
using field::zero_exponent;

constexpr std::uint32_t kOne = f32(1.0f), kCell = f32(600.0f), kByte = f32(255.0f);
// The frame whose light the field is lit with, in the keyed lights' 1/256 frames.
constexpr std::uint32_t kLightTime = 256;

std::uint32_t whole(std::uint32_t v) { return ps2f::from_i32(static_cast<std::int32_t>(v)); }

// One unit normal per cell for each of its two triangles, stored at x * 80 + y.
struct FaceNormals {
  std::vector<Vec4> n0, n1;
};

FaceNormals face_normals(const Field& field) {
  FaceNormals faces;
  faces.n0.reserve(field::kGridPoints);
  faces.n1.reserve(field::kGridPoints);
  auto h = [&](std::uint32_t i, std::uint32_t j) -> std::uint32_t {
    const std::size_t index = std::size_t(i % 80) * 80 + j % 80;
    return index < field.map.size() ? field.map[index] : 0;
  };
  // Coordinates do not wrap although heights do: cell 79 ends at 48000 with the height of column
  // 0. Wrapping here as well would stretch its triangles back across the field.
  auto coordinate = [](std::uint32_t i) { return ps2f::mul(whole(i), kCell); };
  for (std::uint32_t x = 0; x < 80; ++x)
    for (std::uint32_t y = 0; y < 80; ++y) {
      const std::uint32_t x0 = coordinate(x), x1 = coordinate(x + 1), y0 = coordinate(y), y1 = coordinate(y + 1);
      const Vec4 p00{x0, y0, h(x, y), kOne}, p10{x1, y0, h(x + 1, y), kOne}, p01{x0, y1, h(x, y + 1), kOne},
          p11{x1, y1, h(x + 1, y + 1), kOne};
      faces.n0.push_back(Vec4::normalize3(field::triangle_normal(p01, p00, p11)));
      faces.n1.push_back(Vec4::normalize3(field::triangle_normal(p10, p11, p01)));
    }
  return faces;
}

const ObjectList* list_of(const ObjectTableSet& set, std::uint32_t type) { return set.tables[type]; }

// The template items at one height point: a piece number in the low byte; the first list
// carries the point's height as a 4.12 fraction of a cell above it, the second the
// levelled flag of the point's site cell.
std::vector<std::uint32_t> ground_items(std::span<const MeshOffset> offsets, const Field& field,
                                        std::uint32_t px, std::uint32_t py) {
  std::vector<std::uint32_t> items;
  for (const MeshOffset& o : offsets) {
    const GroundPiece piece = ground_piece(o, field.map, std::int32_t(px), std::int32_t(py));
    // The fraction goes into bits 16 to 31: a value of 300 over a cell of 600 is 0.5, stored as
    // 2048. A negative one keeps the low 16 bits of its two's complement.
    items.push_back(std::uint32_t(piece.id) | (std::uint32_t(ratio_fixed12(piece.value, kCell)) & 0xFFFF) << 16);
  }
  return items;
}

std::vector<std::uint32_t> level_items(std::span<const MeshOffset> offsets, std::span<const std::uint32_t> levels,
                                       std::uint32_t px, std::uint32_t py) {
  std::vector<std::uint32_t> items;
  for (const MeshOffset& o : offsets) items.push_back(wrapped_piece(o, levels, std::int32_t(px), std::int32_t(py)));
  return items;
}

// The values the render record takes from its background row; see FieldRender.
void from_background(FieldRender& r, const BgRow& row) {
  // Points at the row itself, so the table it lies in has to stay alive as long as the record.
  r.background = &row;
  r.variant = 0;
  r.fog = {};
  r.cell_piece_name = row.name;
  r.light_name = row.texts[0];
}

}  // namespace

// Adds six unit face normals for each height point and normalises the sum, so large and small
// faces weigh the same. Float addition is not associative, so another order of the sums could
// change the last bits.
std::vector<Vec4> vertex_normals(const Field& field) {
  const FaceNormals f = face_normals(field);
  std::vector<Vec4> out;
  out.reserve(field::kGridPoints);
  auto at = [](std::uint32_t x, std::uint32_t y) { return std::size_t(x % 80) * 80 + y % 80; };
  for (std::uint32_t x = 0; x < 80; ++x)
    for (std::uint32_t y = 0; y < 80; ++y) {
      // Adding 79 stands for subtracting 1: at() reduces modulo 80, so x = 0 gives 79 and the
      // unsigned value cannot drop below zero.
      const std::uint32_t xm = x + 79, ym = y + 79, xp = x + 1;
      Vec4 sum = Vec4::add(f.n0[at(x, y)], f.n1[at(x, y)]);
      sum = Vec4::add(sum, f.n0[at(xm, ym)]);
      sum = Vec4::add(sum, f.n1[at(xm, ym)]);
      sum = Vec4::add(sum, f.n1[at(xm, y)]);
      sum = Vec4::add(sum, f.n0[at(xp, ym)]);
      out.push_back(Vec4::normalize3(sum));
    }
  return out;
}

// The light direction points away from the light, hence the negated dot product; a normal turned
// away gets k = 0 and ambient light alone. With base 255, ambient 0.25, k 0.5 and light 1 a
// channel is 191.25. Results are held between 0 and 255.
Colour3 shade(const Vec4& normal, const Vec4& light_dir, const Colour3& base, const Colour3& ambient,
              const Colour3& light) {
  std::uint32_t k = ps2f::neg(Vec4::dot3(light_dir, normal));
  if (!ps2f::lt(0, k)) k = 0;
  Colour3 c{};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::uint32_t v = ps2f::mul(base[i], ps2f::add(ambient[i], ps2f::mul(k, light[i])));
    c[i] = ps2f::lt(v, 0) ? 0 : ps2f::lt(kByte, v) ? kByte : v;
  }
  return c;
}

// The lowest byte is the first channel and 255 becomes 1.0, so 0x000000FF gives {1, 0, 0}.
Colour3 colour_floats(std::uint32_t packed) {
  Colour3 c{};
  for (std::size_t i = 0; i < 3; ++i) c[i] = ps2f::div(whole((packed >> (8 * i)) & 0xFF), kByte);
  return c;
}

// Counts how often each model name occurs in the type's object lists, not how many objects were
// placed. Names stay in the order they are first met, so the order of sets shapes the result. A
// type without a list in a set is skipped.
std::vector<ClumpUse> object_clumps(const FieldTable& table, std::uint32_t field_type) {
  std::vector<const ObjectTableSet*> sets{&table.enter_objects, &table.base_objects, &table.sub_objects,
                                          &table.key_objects, &table.tree_objects};
  if (field::listed(table.lake_fields, field_type)) sets.push_back(&table.lake_objects);
  std::vector<ClumpUse> uses;
  for (const ObjectTableSet* set : sets) {
    const ObjectList* list = list_of(*set, field_type);
    if (!list) continue;
    for (const FieldObject& o : *list) {
      auto it = std::ranges::find(uses, o.name, &ClumpUse::clump);
      if (it != uses.end())
        ++it->count;
      else
        uses.push_back({o.name, 1});
    }
  }
  return uses;
}

// The number is one above n, so n = 0 ends in 1. It is widened to 64 bits first so that the
// largest n does not wrap to 0. A type without a name yields the number alone.
std::string field_qrs_name(const PerFieldType<std::optional<std::string_view>>& names, std::uint32_t field_type,
                           std::uint32_t n) {
  if (field_type >= kFieldTypes) fatal(fmt::format("field type {} has no QRS name", field_type));
  return fmt::format("{}{}", names[field_type].value_or(""), std::uint64_t{n} + 1);
}

// The alternative needs both the request and a name for this type; otherwise the normal name is
// used. A type out of range also falls through, to the fatal error in field_qrs_name.
std::string field_qrs_name_alt(const PerFieldType<std::optional<std::string_view>>& names,
                               const PerFieldType<std::optional<std::string_view>>& alternative, bool wanted,
                               std::uint32_t field_type, std::uint32_t n) {
  if (wanted && field_type < kFieldTypes && alternative[field_type]) return field_qrs_name(alternative, field_type, n);
  return field_qrs_name(names, field_type, n);
}

// Computes a / b in 1/4096 steps by adding 12 to the exponent, which multiplies by 4096: 300 / 600
// has exponent 126, becomes 138, and converts to 2048. A zero quotient leaves early, since raising
// its exponent would make it a real number.
std::int32_t ratio_fixed12(std::uint32_t a, std::uint32_t b) {
  std::uint32_t q = ps2f::div(a, b);
  if (zero_exponent(q)) return 0;
  const std::uint32_t exponent = ((q >> 23) & 0xFF) + 12;
  // An exponent past 255 would spill into the sign bit, so the value becomes the largest magnitude
  // with the same sign.
  q = exponent > 255 ? (q & 0x80000000u) | 0x7FFFFFFFu : (q & 0x807FFFFFu) | exponent << 23;
  return ps2f::to_i32(q);
}

// Angles are in degrees. They are multiplied by pi before the division by 180, and swapping the
// two could round differently.
Mat4 light_rotation(const LightRecord& record) {
  static constexpr std::uint32_t kPi = 0x40490FDB, kHalfTurn = f32(180.0f);
  Vec4 radians{};
  for (int i = 0; i < 3; ++i) radians[i] = ps2f::div(ps2f::mul(record.angles[std::size_t(i)], kPi), kHalfTurn);
  return Mat4::rotate_zyx(Mat4::identity(), radians);
}

std::expected<FieldRender, std::string> build_field_render(const Field& field, const FieldTable& table,
                                                            const qrs::QrsIndex& file, bool alternative) {
  // 1. The field type and the weather.
  const std::uint32_t t = field.params.field_type, w = field.params.weather;
  // Comes before the per-type arrays below are indexed with t.
  if (t > 10) return std::unexpected(fmt::format("field type {} has no field", t));
  FieldRender r;
  // 2. The field's file.
  if (!table.fieldqrs[t]) return std::unexpected(fmt::format("field type {} has no field", t));
  r.qrs_name = *table.fieldqrs[t];
  // 3. The background of the weather.
  const auto& rows = alternative && table.back.backqrs2[t] ? table.back.bgtbl2[t] : table.back.bgtbl[t];
  if (w >= rows.size()) return std::unexpected(fmt::format("no background for field type {}, weather {}", t, w));
  from_background(r, rows[w]);
  // 4. The background's light, the directional light of its animation chunk.
  const auto objects = qrs::read_objects(file);
  if (!objects) return std::unexpected(objects.error().text());
  // A light name missing from the file leaves light_id empty; the search then matches nothing and
  // ends in the same error as a light without an animation.
  const auto light_id = qrs::object_index(file, r.light_name);
  auto anim = std::ranges::find_if(objects->animations, [&](const qrs::AnimationRef& a) {
    return light_id && a.id == *light_id;
  });
  if (anim == objects->animations.end()) return std::unexpected(fmt::format("{} not in {}", r.light_name, r.qrs_name));
  const auto set = light::read_light_set(file.bytes, anim->offset);
  if (!set) return std::unexpected(set.error().text());
  auto keyed = std::ranges::find(set->lights, std::uint32_t(light::Directional), &light::KeyedLight::kind);
  if (keyed == set->lights.end()) return std::unexpected(fmt::format("{}: no directional light", r.light_name));
  r.light = keyed->eval(kLightTime, Mat4::identity());
  // shade takes no intensity, so another value would be lost without notice. The comparison is on
  // the exact bits of 1.0.
  if (r.light.intensity != kOne)
    return std::unexpected(fmt::format("{}: an intensity other than 1 is not modelled", r.light_name));
  r.ambient = set->ambient;
  // 5. Its direction and colours.
  r.light_dir = Vec4::normalize3(r.light.direction);
  const Colour3 light_colour{r.light.colour.x, r.light.colour.y, r.light.colour.z};
  const Colour3 ambient = colour_floats(r.ambient), base{kByte, kByte, kByte};
  // 6. The lit ground.
  r.normals = vertex_normals(field);
  r.colours.reserve(r.normals.size());
  for (const Vec4& n : r.normals) r.colours.push_back(shade(n, r.light_dir, base, ambient, light_colour));
  // 7. The ground mesh object.
  const auto& ground_names = table.base_mesh_names[t];
  if (ground_names.empty()) return std::unexpected(fmt::format("field type {} has no ground mesh", t));
  const auto ground = qrs::object_index(file, ground_names.front());
  if (!ground) return std::unexpected(fmt::format("{} not in {}", ground_names.front(), r.qrs_name));
  r.ground_object = *ground;
  // 8. Patches, covers and the placed objects' models.
  std::vector<std::uint32_t> levels(field::kGridPoints);
  // Spreads each site's flag over its 2 x 2 height points, so that level_items can use the same
  // point coordinates as ground_items: point (5, 9) reads site (2, 4), index 84.
  for (std::uint32_t x = 0; x < 80; ++x)
    for (std::uint32_t y = 0; y < 80; ++y) levels[x * 80 + y] = field.check3[(x / 2) * 40 + y / 2];
  static constexpr std::uint32_t kSite = f32(1200.0f), kHalfSite = f32(600.0f), kQuarter = f32(300.0f);
  auto site = [](std::uint32_t i) { return ps2f::add(ps2f::mul(whole(i), kSite), kHalfSite); };
  // One patch per site, read from its first height point and positioned at the site's middle. The
  // last value is true where the site is not levelled.
  for (std::uint32_t x = 0; x < 40; ++x)
    for (std::uint32_t y = 0; y < 40; ++y)
      r.patches.push_back({ground_items(table.mesh_offsets[0], field, 2 * x, 2 * y),
                           level_items(table.mesh_offsets[1], levels, 2 * x, 2 * y), x, y,
                           {site(x), site(y), 0}, field.check3[x * 40 + y] != 1});
  for (const Cover& c : field.covers) {
    // Bit 0 of the quadrant picks the side along x and bit 1 the side along y. Site (3, 5) with
    // quadrant 2 reads height point (7, 12) and stands at 3900, 6900, which is 300 off the middle
    // at 4200, 6600 on each axis.
    const std::uint32_t px = 2 * c.x + 1 + (c.quadrant & 1), py = 2 * c.y + 1 + c.quadrant / 2;
    const std::uint32_t dx = (c.quadrant & 1) ? kQuarter : ps2f::neg(kQuarter);
    const std::uint32_t dy = (c.quadrant & 2) ? kQuarter : ps2f::neg(kQuarter);
    r.covers.push_back({ground_items(table.mesh_offsets[2], field, px, py),
                        level_items(table.mesh_offsets[3], levels, px, py), c.mesh,
                        {ps2f::add(site(c.x), dx), ps2f::add(site(c.y), dy)}, f32(2.5f)});
  }
  r.clumps = object_clumps(table, t);
  // An object's transform is its position alone, with the z that place_object gave it.
  for (const Object& o : field.objects)
    r.objects.push_back({o.info->name, Mat4::from_translation(Vec4{o.pos[0], o.pos[1], o.z, kOne})});
  return r;
}

}  // namespace tovel
