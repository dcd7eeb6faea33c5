/*
 * Sets up the core an area host starts with, its town read from one signed byte of the save, and
 * keeps a trace that drops its oldest lines.
 */
#include "tovel/game/host_core.h"

#include <algorithm>
#include <utility>

#include "area_log.h"

namespace tovel {
namespace {

inline constexpr std::size_t kTownByte = 33830;
inline constexpr std::array<std::int32_t, 8> kTownIndex{0, 1, 2, 3, 4, 0, 1, 2};

}  // namespace

HostCore HostCore::make(const SaveData& save, SpecialAreaIndex special_areas) {
  HostCore core;
  core.special_areas = std::move(special_areas);
  core.town = std::max<std::int32_t>(save.i8_at(kTownByte), -1);
  // Town 6 gives index 1; town 8 or above, like -1, gives -1.
  core.town_index = core.town >= 0 && core.town < 8 ? kTownIndex[static_cast<std::size_t>(core.town)] : -1;
  return core;
}

void HostCore::push_trace(std::string text) {
  if (trace.size() >= kTraceCap) {
    // The exchange lets the warning out once.
    if (!std::exchange(trace_capped, true))
      area_detail::kAreaLog.warn("area event trace: keeping the last {} lines", kTraceCap);
    while (trace.size() >= kTraceCap) trace.pop_front();
  }
  trace.push_back({frame, std::move(text)});
}

}  // namespace tovel
