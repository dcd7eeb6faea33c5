#pragma once
// Effect groups and effect files for tests: a group whose tables meet every minimum the
// worlds check, naming the files it is given, and one small effect file "xeffect" with
// a clump, two clips, a textured sprite sheet and rows that draw each of them.
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/effect_tables.h"
#include "tovel/effect/world.h"

namespace tovel::test {

// Console floats written as host floats, for readable cases.
inline std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }
inline float real(std::uint32_t v) { return std::bit_cast<float>(v); }
inline ps2f::Vec4 point(float x, float y, float z = 0) { return {bits(x), bits(y), bits(z), 0x3F800000u}; }

// An FNV-1a hash of a request's words, for the traces' one-line summaries.
inline std::uint32_t request_hash(const effect::HostRequest& r) {
  std::uint32_t h = 2166136261u;
  for (const std::uint32_t w : r.words) h = (h ^ w) * 16777619u;
  return h;
}

// Effect ids of the fixture's rows, by what they draw.
namespace fx {
inline constexpr std::uint16_t kClump = 1, kArrival = 3, kOnce = 8, kLoop = 12, kHold = 13, kPosedLoop = 14,
                               kRows2Only = 171, kRows2Object = 20, kMarking = 170;
}

struct EffectGroup {
  Effect group;
  std::vector<std::uint64_t> blends{1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::size_t sprite_colours = 24;
  effect::WorldTables tables() const { return {{group, blends}, sprite_colours}; }
};

// Listed files are string literals: the group's texts view into them as a store's do.
EffectGroup effect_group(std::vector<std::string_view> files = {"XEFFECT.QRS"});

// "xeffect": objects "_" (0), "CMP_ring" (a clump of nodes 7 and 8), "ANM_loop" (ten
// looping frames), "ANM_once" (a clip that ends at once), "SPR_spark" (a three-cell sheet
// of texture "TEX_spark").
std::vector<std::uint8_t> xeffect_qrs();

// An archive of (name, bytes) members.
ArchiveRef effect_archive(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& members);
ArchiveRef xeffect_archive();

// The fixture's world of volume 0 from the default group and "xeffect".
effect::Effects fixture_world();
effect::StreamEffects fixture_stream_world();

// A view from the origin looking along +y, no fog.
effect::EffectView forward_view();

}  // namespace tovel::test
