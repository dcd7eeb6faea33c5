#pragma once
// Points, sizes, rectangles and colours of the launcher's element toolkit, all in window
// pixels (y grows downwards).
#include <cstdint>

namespace tovel::ui {

struct Point {
  float x = 0;
  float y = 0;
  friend constexpr Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
  friend constexpr Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
  friend constexpr bool operator==(Point, Point) = default;
};

struct Size {
  float w = 0;
  float h = 0;
  friend constexpr bool operator==(Size, Size) = default;
};

struct Rect {
  float x = 0;
  float y = 0;
  float w = 0;
  float h = 0;

  constexpr float right() const { return x + w; }
  constexpr float bottom() const { return y + h; }
  constexpr Point origin() const { return {x, y}; }
  constexpr Size size() const { return {w, h}; }
  constexpr Point center() const { return {x + w / 2, y + h / 2}; }
  // Half-open on the far sides, so neighbouring boxes never both take one pixel.
  constexpr bool contains(Point p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
  constexpr Rect intersect(const Rect& o) const {
    float l = x > o.x ? x : o.x, t = y > o.y ? y : o.y;
    float r = right() < o.right() ? right() : o.right();
    float b = bottom() < o.bottom() ? bottom() : o.bottom();
    return {l, t, r > l ? r - l : 0, b > t ? b - t : 0};
  }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// 8-bit RGBA. `rgb(0x101B2B)` is opaque; `rgba(0x050A12D0)` carries its alpha last.
struct Color {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  static constexpr Color rgb(std::uint32_t v) {
    return {std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v), 0xFF};
  }
  static constexpr Color rgba(std::uint32_t v) {
    return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
  }
  constexpr std::uint32_t rgb_value() const { return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b; }
  constexpr bool transparent() const { return a == 0; }
  friend constexpr bool operator==(Color, Color) = default;
};

inline constexpr Color kTransparent{};

}  // namespace tovel::ui
