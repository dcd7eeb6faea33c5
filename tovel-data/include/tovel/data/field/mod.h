#pragma once
// The random field's shared pieces: the generator's error, the glyph numbers of the field
// menus, and the ground queries that read a field's 80 x 80 height grid as two triangles
// per 600 x 600 cell. Floats are ps2f bit patterns.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <fmt/core.h>

#include "tovel/data/ps2f_vec.h"

namespace tovel {

// Why a field could not be generated. `Table` is a field table the console's generator
// would have divided by zero on or read past a list with.
struct FieldError {
  enum class Kind : std::uint8_t { FieldType, Ground, NoSite, Table };
  Kind kind = Kind::FieldType;
  std::uint32_t value = 0;  // the field type or the ground
  std::string text;         // the feature without a site, or the broken table member

  static FieldError field_type(std::uint32_t type) { return {Kind::FieldType, type, {}}; }
  static FieldError ground(std::uint32_t ground) { return {Kind::Ground, ground, {}}; }
  static FieldError no_site(std::string_view feature) { return {Kind::NoSite, 0, std::string(feature)}; }
  static FieldError table(std::string what) { return {Kind::Table, 0, std::move(what)}; }

  // "field type {} is not 0-10", "ground {} is not 0-2", "no site for the {}" or
  // "field table: {}".
  std::string display() const;
  bool operator==(const FieldError&) const = default;
};

// The glyph of a field-menu character code: bit 0x4 of the flags selects the first glyph
// run, bits 0x8 and 0x10 the symbols; none for a code without a glyph of its own.
std::optional<std::uint32_t> glyph_number(std::uint32_t flags, std::uint32_t code);

namespace field {

inline constexpr std::size_t kGridSide = 80;   // height points a side, 600 units apart
inline constexpr std::size_t kSiteSide = 40;   // site cells a side, 1200 units each
inline constexpr std::size_t kGridPoints = kGridSide * kGridSide;
inline constexpr std::size_t kSiteCells = kSiteSide * kSiteSide;

// The unnormalised normal (b - a) x (c - b) of a triangle; w is +0.
ps2f::Vec4 triangle_normal(const ps2f::Vec4& a, const ps2f::Vec4& b, const ps2f::Vec4& c);

// The height where a vertical segment from 2500.0 down to -1200.0 at (x, y) meets the
// ground of `heights` (index x * 80 + y); -500.0 on a cell levelled in `levels` (index
// x * 40 + y of 1200-unit cells); -1.0 when it meets neither triangle of its cell.
std::uint32_t ground_height(std::span<const std::uint32_t> heights, std::span<const std::uint8_t> levels,
                            std::uint32_t x, std::uint32_t y);

// The same, with none where ground_height answers -1.0.
std::optional<std::uint32_t> ground_hit(std::span<const std::uint32_t> heights, std::span<const std::uint8_t> levels,
                                        std::uint32_t x, std::uint32_t y);

// ground_height on the flat field the characters stand on before a field exists.
std::uint32_t height_at_current(std::uint32_t x, std::uint32_t y);

}  // namespace field

}  // namespace tovel

template <>
struct fmt::formatter<tovel::FieldError> {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
  template <class Ctx>
  auto format(const tovel::FieldError& e, Ctx& ctx) const {
    return fmt::format_to(ctx.out(), "{}", e.display());
  }
};
