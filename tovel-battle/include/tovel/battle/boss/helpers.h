#pragma once
// Small conversions the boss fights share: angles brought back into a turn, colours to
// bytes, scaled vectors, a weapon's trail points, a body's fade ramps and the copy of a
// record with four entry lists.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {

// a - 2 pi when a is above pi; a + 2 pi when a is below -pi.
std::uint32_t wrap_angle_down(std::uint32_t a);
std::uint32_t wrap_angle_up(std::uint32_t a);
// Three floats in 0..1 to bytes: each times 255.0, truncated and held to 0..255.
std::array<std::uint8_t, 3> colour_to_bytes(const std::array<std::uint32_t, 3>& rgb);
ps2f::Vec4 vec4_times_30(const ps2f::Vec4& v);
ps2f::Vec4 vec4_times_0_8(const ps2f::Vec4& v);
// Point `point` (0 to 3) of the four records the indices name, in their order; a point
// or an index past the table stops the program.
using TrailRecord = std::array<ps2f::Vec4, 4>;
std::array<ps2f::Vec4, 4> weapon_points(std::span<const TrailRecord> table, const std::array<std::size_t, 4>& indices,
                                        std::size_t point);

// One ramp of a body's fade record, in the record's order: the value, a second value the
// ramp does not read, the value's step a frame, the threshold, the counter's rate a frame
// and the counter. The value starts moving once the counter has reached the threshold.
struct FadeRamp {
  std::uint32_t value = 0, spare = 0, step = 0, threshold = 0, rate = 0, counter = 0;
  bool operator==(const FadeRamp&) const = default;
};
// A body's fade record: the two ramps a burst shows through (its glow, then its body),
// and the single fade of a clip that thins out as it plays, with its rate a frame.
struct FadeRecord {
  std::array<FadeRamp, 2> ramps{};
  std::uint32_t fade = ps2f::kOne, fade_rate = 0;
  bool operator==(const FadeRecord&) const = default;
};
// Both ramps one frame on, each value held to 0..1; whether the second value is 0, which
// is when the burst has gone.
bool fade_ramps(FadeRecord& record);

// A 64-byte record with four lists of 16-byte entries.
struct ListedRecord {
  std::array<std::uint8_t, 64> head{};
  std::array<std::vector<std::array<std::uint8_t, 16>>, 4> lists;
  bool operator==(const ListedRecord&) const = default;
};
// A copy that owns its lists, each in a buffer of exactly its length.
ListedRecord clone_four_lists(const ListedRecord& record);

}  // namespace tovel::battle
