/*
 * Fixed tables of the story: the events of each volume in playing order, and the way each start
 * point begins. A number counts as a start point only when it is in its volume's list and also has
 * a kind, and the lookups here combine the two. The party for the field starts is built here too.
 */
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>

#include "tovel/data/volume.h"
#include "tovel/game/story_start.h"
#include "tovel/world/party_ops.h"

namespace tovel {
namespace {

// Consecutive numbers counted up from the first: run_of<16>(101) gives 101 to 116.
template <std::size_t N>
constexpr std::array<std::uint32_t, N> run_of(std::uint32_t from) {
  std::array<std::uint32_t, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = from + static_cast<std::uint32_t>(i);
  return out;
}

constexpr std::array<std::uint32_t, 26> kVolume0 = [] {
  std::array<std::uint32_t, 26> out{1, 2, 3, 4};
  // The numbers jump from 4 to 10: index 4 holds 10 and the last index, 25, holds 31.
  for (std::size_t i = 4; i < out.size(); ++i) out[i] = 10 + static_cast<std::uint32_t>(i - 4);
  return out;
}();
constexpr auto kVolume1 = run_of<16>(101);
constexpr auto kVolume2 = run_of<19>(201);
constexpr auto kVolume3 = run_of<14>(301);

// Each event from 10 up stands in exactly one of these three lists, so the order in which they are
// searched does not matter. A new event needs an entry in one of them to become a start point.
constexpr std::uint32_t kDesktop[] = {10,  12,  16,  17,  24,  25,  29,  31,  101, 102, 103, 106, 107, 108,
                                      109, 110, 111, 112, 113, 114, 116, 201, 202, 203, 204, 205, 206, 207,
                                      208, 209, 212, 216, 218, 219, 301, 302, 303, 305, 306, 307, 311, 314};
constexpr std::uint32_t kTown[] = {11, 13, 15, 18, 19, 21, 27, 28, 115, 210, 211, 213, 304, 308, 309, 310, 312, 313};
constexpr std::uint32_t kTopPage[] = {14, 20, 22, 23, 26, 30, 104, 105, 214, 215, 217};

bool among(std::span<const std::uint32_t> list, std::uint32_t n) { return std::ranges::find(list, n) != list.end(); }

}  // namespace

std::span<const std::uint32_t> story_events(std::uint8_t volume) {
  switch (volume) {
    case 0: return kVolume0;
    case 1: return kVolume1;
    case 2: return kVolume2;
    case 3: return kVolume3;
    default: return {};
  }
}

std::optional<StoryStart> story_start_kind(std::uint32_t n) {
  if (n == 3) return StoryStart::Field3;
  if (n == 4) return StoryStart::Field4;
  if (among(kDesktop, n)) return StoryStart::Desktop;
  if (among(kTown, n)) return StoryStart::Town;
  if (among(kTopPage, n)) return StoryStart::TopPage;
  return std::nullopt;
}

// A result of 0, as for 312, is a real town number and differs from no result, which the town
// starts below 100 give.
std::optional<std::int32_t> story_town(std::uint32_t n) {
  if (n == 115) return 2;
  if (n == 210 || n == 211 || n == 213 || n == 304) return 3;
  if (n == 308 || n == 309 || n == 310 || n == 313) return 4;
  if (n == 312) return 0;
  return std::nullopt;
}

// Event 1 is in volume index 0's list but has no kind, so it is not a start point.
bool is_story_start(std::uint8_t volume, std::uint32_t n) {
  return story_start_kind(n).has_value() && among(story_events(volume), n);
}

std::vector<std::uint32_t> story_start_points(std::uint8_t volume) {
  std::vector<std::uint32_t> points;
  for (const std::uint32_t e : story_events(volume))
    if (story_start_kind(e)) points.push_back(e);
  return points;
}

std::vector<std::uint32_t> all_story_start_points() {
  std::vector<std::uint32_t> points;
  for (std::uint8_t v = 0; v < Volume::kCount; ++v) {
    const std::vector<std::uint32_t> of = story_start_points(v);
    points.insert(points.end(), of.begin(), of.end());
  }
  return points;
}

// The number is taken signed and wide so that a refused negative one is printed as it was asked
// for.
std::string start_points_text(std::int64_t n, const Volume& volume) {
  return fmt::format("story:{}: {}'s start points are [{}]", n, volume.debug_text(),
                     fmt::join(story_start_points(volume.index()), ", "));
}

world::PartyBlock story_party(std::uint32_t n) {
  world::PartyBlock party = world::PartyBlock::fresh();
  const std::int32_t slot = world::party::join(party, 2);
  if (slot >= 0) {
    world::party::mark_ready(party, slot);
    world::party::set_member_value(party, -3, 6);
    world::party::refresh(party);
    world::party::place_companion(party, 2);
    // Set last, so refresh and place_companion have worked with 6 even where the value ends as 4.
    if (n > 3) world::party::set_member_value(party, -3, 4);
  }
  return party;
}

}  // namespace tovel
