#pragma once
// What the field area draws a generated field with: the ground's vertex normals and lit
// colours, a patch per site cell and per cover, the placed objects' models, the light
// and the names of the files and models the field needs. Floats are ps2f bit patterns.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/field/generate.h"
#include "tovel/data/light.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/data/qrs.h"

namespace tovel {

using Colour3 = std::array<std::uint32_t, 3>;

// One site cell's ground: the items of the two ground templates at height point (2x, 2y).
struct GroundPatch {
  std::vector<std::uint32_t> items, items2;
  std::uint32_t x = 0, y = 0;
  std::array<std::uint32_t, 3> centre{};
  bool unlevelled = false;  // check3 is not 1 here
};

struct CoverPatch {
  std::vector<std::uint32_t> items, items2;
  std::string_view mesh;
  std::array<std::uint32_t, 2> pos{};
  std::uint32_t scale = 0;  // 2.5
};

struct ObjectModel {
  std::string_view clump;
  ps2f::Mat4 placement;  // a translation to the object's centre and height
};

struct ClumpUse {
  std::string_view clump;
  std::uint32_t count = 0;
  bool operator==(const ClumpUse&) const = default;
};

struct FieldFog {
  bool on = false;
  Colour3 colour{};
  std::uint32_t near = 0, far = 0, percent = 0;
};

struct FieldRender {
  std::string_view qrs_name;  // the field's QRS file
  const BgRow* background = nullptr;
  // Filled from the background row; no disc has shown which of its values they are, so
  // the variant is 0, the fog off and the cell-piece name the row's own.
  std::uint8_t variant = 0;
  FieldFog fog;
  std::optional<std::string_view> cell_piece_name;
  std::string_view light_name;
  light::Light light;  // the background's directional light at frame 1
  std::uint32_t ambient = 0;  // its packed ambient colour
  ps2f::Vec4 light_dir;
  std::vector<ps2f::Vec4> normals;  // 6400, index x * 80 + y
  std::vector<Colour3> colours;     // lit, 0.0 to 255.0
  std::int32_t ground_object = 0;   // in the field's QRS file
  std::vector<GroundPatch> patches;  // x major
  std::vector<CoverPatch> covers;
  std::vector<ClumpUse> clumps;
  std::vector<ObjectModel> objects;
};

// Vertex normals of a field's ground: the sum of the six face normals around each point.
std::vector<ps2f::Vec4> vertex_normals(const Field& field);
// A normal lit by one light: base * (ambient + max(0, -(light . normal)) * light), each
// channel clamped to 0.0 .. 255.0.
Colour3 shade(const ps2f::Vec4& normal, const ps2f::Vec4& light_dir, const Colour3& base, const Colour3& ambient,
              const Colour3& light);
// Bytes 0, 1 and 2 of a packed colour, each / 255.
Colour3 colour_floats(std::uint32_t packed);
// Each distinct clump of the field type's object lists with the number of rows using it.
std::vector<ClumpUse> object_clumps(const FieldTable& table, std::uint32_t field_type);
// The field type's name followed by n + 1 in decimal; the alternative list's entry when
// it is wanted and present.
std::string field_qrs_name(const PerFieldType<std::optional<std::string_view>>& names, std::uint32_t field_type,
                           std::uint32_t n);
std::string field_qrs_name_alt(const PerFieldType<std::optional<std::string_view>>& names,
                               const PerFieldType<std::optional<std::string_view>>& alternative, bool wanted,
                               std::uint32_t field_type, std::uint32_t n);
// (a / b) * 4096 truncated to i32, saturating: a 4.12 fixed-point value.
std::int32_t ratio_fixed12(std::uint32_t a, std::uint32_t b);

// A light record of the field area: a packed colour and three angles in degrees.
struct LightRecord {
  std::uint32_t colour = 0;
  std::array<std::uint32_t, 3> angles{};  // x, y, z
};
ps2f::Mat4 light_rotation(const LightRecord& record);

// The render record of a generated field from its table and its loaded QRS file; the
// alternative background list when `alternative` is asked for and the table has one.
std::expected<FieldRender, std::string> build_field_render(const Field& field, const FieldTable& table,
                                                            const qrs::QrsIndex& file, bool alternative);

}  // namespace tovel
