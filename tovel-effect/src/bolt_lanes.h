#pragma once
// The bolts' vector lanes, private to the library: a waiting bolt's randoms made offsets
// and angles, its points and steps, and its segments' placements, four to a register in
// the host's lanes, each the bits of the console chain it stands for (bolt_steps.cpp
// works the chains and their order). A lane function answers false, with nothing
// written, where a value leaves the range in which the host's arithmetic is the console's.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "segment_products.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/effect/draw_steps.h"
#include "tovel/effect/elemdraw.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tovel::effect::bolt_lanes {

inline constexpr std::uint32_t kQuarterTurn = 0x3FC90FDBu;
inline constexpr std::uint32_t kSegmentWidth = 0x40400000u;  // 3.0
inline constexpr std::size_t kSegments = 19, kInner = 18;

// A bolt's steps in x and y from each point to the next, in whole fours, past the last
// point whatever keeps them numbers; and whether a point lies at or above 2^62, where the
// squares could reach the top binade.
struct Steps {
  std::array<std::uint32_t, 20> dx, dy;
  bool far = false;
};

// The bolts' segments laid end to end in one set of lists, each list of every bolt's
// segments in turn: the squared lengths and level distances and their roots, the steps in
// x, the heading and pitch points, the turns and their sines and cosines. A bolt's steps
// are written in whole fours, up to 20 from its first segment, and the roots go four at a
// time, so each list has room past the last segment.
struct SegmentLists {
  static constexpr std::size_t kMost = DrawSteps::kWaiting * kSegments, kRoom = kMost + 20;
  std::array<std::uint32_t, kRoom> squares, levels, lengths, level_roots, dxs;
  std::array<std::uint32_t, 2 * kRoom> ys, xs;
  std::array<std::uint32_t, 2 * kMost + 2> turns;  // padded to whole fours
  segments::TurnRoom<2 * kMost> sc;
};

// Where a segment's placement goes, and the point it starts at.
struct Placement {
  ps2f::Mat4* m;
  const ps2f::Vec4* from;
};

bool segment_matrix_lanes(ps2f::Mat4& m, std::uint32_t length, const ps2f::SinCos& pitch, const ps2f::SinCos& heading,
                          const ps2f::Vec4& at);
// The first sixteen points go eight at a time where the host has the wider lanes,
// unless `wider` is false.
bool place_points_lanes(shape::Bolt& s, const Wrap& wrap, const std::uint32_t* offsets, const ps2f::SinCos* turns,
                        Steps& steps, bool wider = true);
Steps steps_of(const shape::Bolt& s);
void headings_lanes(std::span<std::uint32_t> turns);
void offsets_and_angles(const std::uint32_t* randoms, std::uint32_t* offsets, std::uint32_t* angles);
bool gather_steps_lanes(const shape::Bolt& s, const Steps& steps, std::size_t at, SegmentLists& l);
void pair_runs(SegmentLists& l, std::size_t total);
bool segment_matrices_lanes(const Placement* to, const std::uint32_t* lengths, const ps2f::SinCos* turns);

// Whether the host has the wider lanes, which take eight segments or turns at once: the
// same operations lane for lane, so the same bits.
bool wide_available();
bool segment_matrices8_lanes(const Placement* to, const std::uint32_t* lengths, const ps2f::SinCos* turns);
// headings_lanes of the list's whole eights; returns how many turns it took.
std::size_t headings8_lanes(std::span<std::uint32_t> turns);
#if defined(__SSE2__)
std::size_t place_points8_lanes(shape::Bolt& s, const Wrap& wrap, const std::uint32_t* offsets,
                                const ps2f::SinCos* turns, Steps& steps, __m128& last_x, __m128& last_y,
                                __m128i& out);
#endif

}  // namespace tovel::effect::bolt_lanes
