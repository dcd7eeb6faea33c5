/*
 * Helpers for characters: they pick the models a descriptor means, run a race flag's pickup and
 * fade, project vertices onto a 256-step grid, wrap a value, walk character rows and count flagged
 * slots. They share no state; what lasts between calls sits in the caller's RaceFlagFrame or
 * CharaRowRange. Floats travel as raw 32-bit words, so arithmetic and ordering go through ps2f,
 * while sign and zero are tested on the bits.
 */
#include "tovel/world/chara/utils.h"

#include <algorithm>

#include "tovel/data/libm.h"
#include "tovel/data/model.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/screen.h"

namespace tovel::chara {
namespace {

constexpr std::uint32_t kTakeReach = 0x43480000u;   // 200.0
constexpr std::uint32_t kDrawReach = 0x4604D000u;   // 8500.0
constexpr std::uint32_t kFadeStep = 0x3D888889u;    // a fifteenth, rounded up
constexpr std::uint32_t kFadeFrames = 15;
constexpr std::uint32_t k4096 = 0x45800000u;
constexpr std::uint32_t kWindowX = 0x44E00000u;     // 1792.0, the GS window's origin
constexpr std::uint32_t kWindowY = 0x44E40000u;     // 1824.0
constexpr std::uint32_t kScreenW = 0x44000000u;     // 512.0
constexpr std::uint32_t kScreenH = 0x43E00000u;     // 448.0
constexpr std::uint32_t kGrid = 0x43800000u;        // 256.0
constexpr std::uint32_t kFlagBit = 0x20000u;

// A zero exponent field counts as zero whatever the other bits hold, so negative zero and
// denormals do too.
bool zero_exponent(std::uint32_t v) { return (v & 0x7F800000u) == 0; }

std::uint32_t clamp(std::uint32_t v, std::uint32_t lo, std::uint32_t hi) {
  if (ps2f::lt(v, lo)) return lo;
  if (ps2f::lt(hi, v)) return hi;
  return v;
}

// Truncation to an unsigned word as the console's convert did: negatives give 0 and
// anything from 2^32 up all ones.
std::uint16_t low_half_of_unsigned(std::uint32_t v) {
  if (zero_exponent(v) || (v & 0x80000000u)) return 0;
  const std::uint32_t e = (v >> 23) & 0xFFu;
  if (e < 127) return 0;
  if (e >= 159) return 0xFFFFu;
  const std::uint64_t m = (v & 0x7FFFFFu) | 0x800000u;
  // The significand stands for m x 2^(e - 150), so it shifts left from 150 up and right below,
  // dropping the fraction. 300.0 has e = 135 and m >> 15 gives 300; 70000.0 keeps only its low
  // half, 4464.
  const std::uint64_t n = e >= 150 ? m << (e - 150) : m >> (150 - e);
  return static_cast<std::uint16_t>(n & 0xFFFFu);
}

// The division drops the sixteenths before the origin comes off: 32768 is 2048, and less 1792
// gives 256.
std::uint32_t screen_lane(std::int32_t fixed, std::uint32_t origin) {
  return ps2f::sub(ps2f::from_i32(fixed / 16), origin);
}

// The slot's share of the count: an item row's flag word, or one of the class's four.
std::uint32_t slot_flagged(const MemberSlot& slot, std::span<const std::uint32_t> item_flags,
                           const std::array<std::uint32_t, 4>* class_row) {
  if (slot.tag == 2) return 0;
  // Odd tags look in the item table, where an index outside it counts 0. The other tags use the
  // class row, where only payloads 0, 1, 4 and 5 have a word.
  if (slot.tag & 1u) {
    if (slot.item < 0 || static_cast<std::size_t>(slot.item) >= item_flags.size()) return 0;
    return (item_flags[static_cast<std::size_t>(slot.item)] & kFlagBit) ? 1 : 0;
  }
  if (class_row == nullptr) return 0;
  int word = -1;
  switch (slot.payload) {
    case 0: word = 0; break;
    case 1: word = 1; break;
    case 4: word = 2; break;
    case 5: word = 3; break;
    default: return 0;
  }
  return ((*class_row)[static_cast<std::size_t>(word)] & kFlagBit) ? 1 : 0;
}

// Left to right, going on after each replacement, so a replacement holding the pattern
// is not replaced again; an empty pattern changes nothing.
std::string substituted(std::string_view name, const std::string& pattern, const std::string& replacement) {
  if (pattern.empty()) return std::string(name);
  std::string out;
  std::size_t at = 0;
  // The search resumes at the first character not yet copied: "a" replaced by "aa" turns "aba"
  // into "aabaa".
  for (std::size_t hit = name.find(pattern); hit != std::string_view::npos; hit = name.find(pattern, at)) {
    out.append(name.substr(at, hit - at)).append(replacement);
    at = hit + pattern.size();
  }
  out.append(name.substr(at));
  return out;
}

// The parts owned by the first member of the object's model entry that are drawn: a
// silhouette part casts the shadow and is never drawn itself.
std::vector<std::uint32_t> area_object_parts(const AreaModels& area) {
  // A missing name, file, object, clump or first member gives an empty list, not an error.
  if (!area.object_name || area.first_model_file == nullptr) return {};
  const desktop::QrsFile& file = *area.first_model_file;
  const std::optional<std::int32_t> index = file.object_index(*area.object_name);
  if (!index) return {};
  const auto& clumps = file.objects.clumps;
  const auto entry = std::ranges::find(clumps, *index, &qrs::Clump::id);
  if (entry == clumps.end() || entry->members.empty()) return {};
  const std::int32_t owner_id = entry->members.front();
  std::vector<std::uint32_t> out;
  for (const auto& [part, owner] : file.objects.owners) {
    if (owner != owner_id) continue;
    const auto record = file.models.find(part);
    if (record == file.models.end() || (record->second.flags & model::flag::kSilhouette) != 0) continue;
    out.push_back(static_cast<std::uint32_t>(part));
  }
  std::ranges::sort(out);
  return out;
}

}  // namespace

// Fills names or parts, never both. Only a name given in the descriptor goes through the area's
// substitution; the area's own name is used as it stands, and without one the result is empty.
ResolvedModels resolve_model_descriptor(const ModelDescriptor& descriptor, const AreaModels& area) {
  ResolvedModels out;
  if (const auto* named = std::get_if<ModelByName>(&descriptor)) {
    out.names.push_back(area.substitution
                            ? substituted(named->name, area.substitution->first, area.substitution->second)
                            : named->name);
  } else if (std::holds_alternative<AreaModelName>(descriptor)) {
    if (area.model_name) out.names.push_back(*area.model_name);
  } else {
    out.parts = area_object_parts(area);
  }
  return out;
}

// Returns true only on the frame that takes the flag. State 0 waits for the player, state 1 fades,
// and later states stay hidden.
bool race_flag_taken(RaceFlagFrame& flag, const FlagApproach& approach) {
  bool taken_now = false;
  bool done = false;
  switch (flag.state) {
    case 0:
      // A negative or vanishing distance means the aim put the player on the flag.
      if ((flag.distance & 0x80000000u) || zero_exponent(flag.distance) || ps2f::lt(flag.distance, kTakeReach)) {
        flag.aim_word = kFlagTakenAim;
        flag.taken = 1;
        flag.state = 1;
        flag.fade_frames = 0;
        flag.fade = ps2f::kOne;
        taken_now = true;
      }
      break;
    case 1: {
      // The test reads the count from before the increment: 0 to 15 on the first sixteen frames,
      // then 16 on the seventeenth, which moves to state 2 and hides the flag.
      const std::uint32_t was = flag.fade_frames++;
      done = was > kFadeFrames;
      if (done) {
        flag.state = 2;
        flag.fade_frames = 0;
      }
      flag.fade = ps2f::sub(flag.fade, kFadeStep);
      if (ps2f::lt(flag.fade, 0)) flag.fade = 0;
      break;
    }
    default:
      flag.fade = 0;
      done = true;
      break;
  }
  flag.visible = 0;
  // Reads the distance as the take test does: a negative or zero one means the player is at the
  // flag, so it can't count as far. Exactly 8500 is already far.
  const bool far = !(flag.distance & 0x80000000u) && !zero_exponent(flag.distance) && ps2f::le(kDrawReach, flag.distance);
  if (!done && !far) {
    flag.scale = ps2f::mul(approach ? approach() : ps2f::kOne, flag.base_scale);
    flag.visible = 1;
  }
  return taken_now;
}

// Gives one grid pair per vertex, in the record's order. There is no result when b lies more than
// radius from a, measured in x and y only, or when the record has no vertices.
std::optional<std::vector<std::pair<std::uint16_t, std::uint16_t>>> project_points_in_range(
    std::uint8_t sqrt_sel, const VertexRecord& record, const ps2f::Mat4& matrix, const ps2f::Vec4& a,
    const ps2f::Vec4& b, std::uint32_t radius, const ps2f::Mat4& view) {
  const std::uint32_t dx = ps2f::sub(b.x, a.x);
  const std::uint32_t dy = ps2f::sub(b.y, a.y);
  const std::uint32_t d = libm::sqrtf_sel_native(sqrt_sel, ps2f::add(ps2f::mul(dx, dx), ps2f::mul(dy, dy)));
  if (ps2f::lt(radius, d) || record.vertices.empty()) return std::nullopt;
  // Vertex coordinates are integers in steps of scale / 4096: with a scale of 1.0, 2048 stands for
  // 0.5.
  const std::uint32_t scale = ps2f::div(record.scale, k4096);
  std::vector<std::pair<std::uint16_t, std::uint16_t>> out;
  out.reserve(record.vertices.size());
  for (const auto& v : record.vertices) {
    const ps2f::Vec4 local{ps2f::mul(ps2f::from_i32(v[0]), scale), ps2f::mul(ps2f::from_i32(v[1]), scale),
                           ps2f::mul(ps2f::from_i32(v[2]), scale), ps2f::kOne};
    const GsPoint p = gs_transform_point(view, ps2f::Mat4::apply(matrix, local));
    std::uint32_t u = screen_lane(p.x, kWindowX);
    std::uint32_t w = screen_lane(p.y, kWindowY);
    // Without the clamp, a point left of or above the window goes negative and later converts to
    // 0, while one past the far edge gives a number above 256.
    if (sqrt_sel >= 2) {
      u = clamp(u, 0, kScreenW);
      w = clamp(w, 0, kScreenH);
    }
    // Stretches the 512 by 448 screen over a 256 by 256 grid: x 256 gives 128, and the far edge
    // itself gives 256, not 255.
    out.emplace_back(low_half_of_unsigned(ps2f::div(ps2f::mul(kGrid, u), kScreenW)),
                     low_half_of_unsigned(ps2f::div(ps2f::mul(kGrid, w), kScreenH)));
  }
  return out;
}

// Shifts a by one whole span at most, and y against current picks the direction. With low 0, high
// 360 and current 350, y = 10 and x = -340 give a + 360, since -350 < x; y = 355 and x = 5 give a
// - 360, since x < 10.
std::uint32_t wrap_step(std::uint32_t a, std::uint32_t x, std::uint32_t y, std::uint32_t current, std::uint32_t low,
                        std::uint32_t high) {
  if (ps2f::lt(y, current)) {
    return ps2f::lt(ps2f::sub(low, current), x) ? ps2f::add(a, ps2f::sub(high, low)) : a;
  }
  return ps2f::lt(x, ps2f::sub(high, current)) ? ps2f::add(a, ps2f::sub(low, high)) : a;
}

// Each call goes on from where the last one stopped and returns the next row the reader finds. An
// empty result with error left alone means the range ran out; a failed read sets error. Both end
// the range for later calls.
std::optional<std::int32_t> existing_chara_rows(CharaRowRange& range, const CharaRowReader& read,
                                                std::optional<std::string>& error) {
  while (!range.ended && range.next <= range.last) {
    const std::int32_t row = range.next;
    // Ending on the last row rather than stepping past it keeps the walk inside the
    // row numbers whatever range the caller gave.
    if (row == range.last) range.ended = true;
    else range.next = row + 1;
    auto present = read(row);
    if (!present) {
      error = std::move(present.error());
      range.ended = true;
      return std::nullopt;
    }
    if (*present) return row;
  }
  range.ended = true;
  return std::nullopt;
}

// The result has count entries, lined up with the members from first on: a member outside the
// span, with tag 2 or without slots still takes its place as 0.
std::vector<std::uint32_t> flagged_slot_count(std::span<const MemberRecord> members, std::int32_t first,
                                              std::int32_t count, std::span<const std::uint32_t> item_flags,
                                              std::span<const std::array<std::uint32_t, 4>> class_flags) {
  std::vector<std::uint32_t> out;
  if (count <= 0) return out;
  out.reserve(static_cast<std::size_t>(count));
  // The 64-bit index keeps first + count from overflowing when first is near the 32-bit limit.
  for (std::int64_t i = first; i < std::int64_t{first} + count; ++i) {
    if (i < 0 || static_cast<std::uint64_t>(i) >= members.size()) {
      out.push_back(0);
      continue;
    }
    const MemberRecord& m = members[static_cast<std::size_t>(i)];
    if (m.tag == 2 || m.slot_count == 0) {
      out.push_back(0);
      continue;
    }
    const std::array<std::uint32_t, 4>* class_row = nullptr;
    if (m.class_id >= 0 && static_cast<std::size_t>(m.class_id) < class_flags.size()) {
      class_row = &class_flags[static_cast<std::size_t>(m.class_id)];
    }
    std::uint32_t n = 0;
    // No more than six slots are read, whatever slot_count says.
    const std::uint32_t slots = std::min<std::uint32_t>(m.slot_count, 6);
    for (std::uint32_t s = 0; s < slots; ++s) n += slot_flagged(m.slots[s], item_flags, class_row);
    out.push_back(n);
  }
  return out;
}

}  // namespace tovel::chara
