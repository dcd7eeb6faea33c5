// Small shared area operations: the lens flare's permission, a fading level, story points.
#include "tovel/world/area/objects.h"

#include <algorithm>
#include <array>
#include <bit>
#include <span>

#include <fmt/format.h>

#include "tovel/data/ps2f.h"

namespace tovel::area {
namespace {

// A flare must pass two lookups by the same index: the code from first has to be 0, 1 or 4, and
// the one from second has to be below 2. past_end stands in for first when the index falls outside
// it.
struct FlareTables {
  std::span<const std::int32_t> first;
  std::int32_t past_end;
  std::span<const std::int32_t> second;
};

constexpr std::array<std::int32_t, 8> kWideFirst{0, 0, 0, 1, 2, 2, 3, 3};
constexpr std::array<std::int32_t, 7> kWideSecond{0, 1, 2, 0, 0, 2, 0};
constexpr std::array<std::int32_t, 4> kCaveFirst{4, 4, 4, 4};
constexpr std::array<std::int32_t, 5> kCaveSecond{0, 1, 2, 0, 0};
constexpr std::array<std::int32_t, 4> kOtherFirst{0, 0, 0, 1};
constexpr std::array<std::int32_t, 4> kOtherSecond{0, 1, 2, 0};

FlareTables flare_tables(std::int32_t kind) {
  if (kind == 4 || (kind >= 7 && kind <= 10)) return {kWideFirst, 0, kWideSecond};
  if (kind == 5 || kind == 6) return {kCaveFirst, 5, kCaveSecond};
  return {kOtherFirst, 0, kOtherSecond};
}

constexpr std::uint32_t kAlphaScale = std::bit_cast<std::uint32_t>(2.55f);
constexpr std::uint32_t kHundred = 0x42C80000u;  // 100.0
// Far more links than any story map chains; a longer chain is a loop in the data.
constexpr int kMaxLinks = 256;

}  // namespace

// Kind 4 with index 3 reads 1 and then 0, so the flare is allowed; index 2 reads 0 and then 2, so
// it is refused. An index outside second is refused even where past_end is 0, which passes the
// first test.
bool lens_flare_allowed(std::int32_t kind, std::int32_t index, std::int32_t tag) {
  if (tag == 3) return false;
  const FlareTables t = flare_tables(kind);
  const bool inside = index >= 0;
  const auto at = static_cast<std::size_t>(inside ? index : 0);
  const std::int32_t a = inside && at < t.first.size() ? t.first[at] : t.past_end;
  if (a != 0 && a != 1 && a != 4) return false;
  return inside && at < t.second.size() && t.second[at] < 2;
}

// A nonzero hold freezes the level but still reports its alpha. With hold at 0 the level moves by
// step first, and on reaching 0 or less it also clears id and reports nothing.
std::optional<std::pair<std::int32_t, std::int32_t>> fade_level_alpha(FadeLevel& fade) {
  if (fade.hold == 0) {
    if (fade.level == 0) return std::nullopt;
    fade.level = static_cast<std::int16_t>(fade.level + fade.step);
    if (fade.level <= 0) {
      fade.level = 0;
      fade.id = 0;
    }
  }
  if (fade.level == 0) return std::nullopt;
  // Higher levels give lower alpha: 50 gives 2.55 * 50, cut to 127, and 100 gives 0. Past 100 the
  // product is negative, hence the clamp.
  const std::int32_t alpha = ps2f::to_i32(ps2f::mul(kAlphaScale, ps2f::sub(kHundred, ps2f::from_i32(fade.level))));
  return std::pair{fade.id, std::clamp(alpha, 0, 255)};
}

std::expected<std::optional<ps2f::Vec4>, std::string> resolve_story_point(const StorySource& source,
                                                                          std::string_view model,
                                                                          const NamedPose& pose, std::int32_t mode) {
  const StorySource* at = &source;
  for (int links = 0; const auto* link = std::get_if<StoryLink>(at); ++links) {
    // Tested before the link is followed, so a chain of 256 links still resolves and a 257th is
    // the error.
    if (links == kMaxLinks) return std::unexpected(fmt::format("{}: a story point's links run in a loop", model));
    const auto& next = mode == 2 ? link->first : link->second;
    if (!next) return std::optional<ps2f::Vec4>{};
    at = next.get();
  }
  if (const auto* fixed = std::get_if<ps2f::Vec4>(at)) return std::optional{*fixed};
  const auto* named = std::get_if<StoryNamed>(at);
  if (named == nullptr) return std::optional<ps2f::Vec4>{};
  const std::optional<ps2f::Vec4> found = pose ? pose(named->object) : std::nullopt;
  // An empty pose callback counts as an object not found; named->optional decides between no point
  // and an error.
  if (!found) {
    if (named->optional) return std::optional<ps2f::Vec4>{};
    return std::unexpected(fmt::format("{}: {}", model, named->object));
  }
  ps2f::Vec4 p = *found;
  if (named->own_x) p.x = named->values.x;
  if (named->own_y) p.y = named->values.y;
  if (named->own_z) p.z = named->values.z;
  if (named->own_facing) p.w = named->values.w;
  return std::optional{p};
}

}  // namespace tovel::area
