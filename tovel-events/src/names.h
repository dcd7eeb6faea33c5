#pragma once
// The names the journal writes for its enumerations and kinds, in index order, shared by
// the line writer and the line reader.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace tovel::events::names {

inline constexpr std::array<std::string_view, 12> kKinds = {
    "VolumeStarted", "Entered", "FloorChanged", "Fought",       "Defeated", "ProtectBroken",
    "Drained",       "GotItem", "Gave",         "LearnedSkill", "LevelUp",  "Saved"};
inline constexpr std::array<std::string_view, 9> kItemSources = {
    "Chest", "TrappedChest", "Idol", "Shop", "Drop", "Trade", "Gift", "Drain", "Event"};
inline constexpr std::array<std::string_view, 5> kServers = {"Delta", "Theta", "Lambda", "Sigma", "Omega"};
inline constexpr std::array<std::string_view, 5> kTowns = {"SelVarin", "BraeTolland", "OrlaTenmire", "HoldVarn",
                                                           "SernIvel"};
inline constexpr std::array<std::string_view, 2> kFoes = {"Enemy", "Boss"};
inline constexpr std::array<std::string_view, 3> kPlaces = {"Town", "Area", "Story"};

// The index of a name in a list; names are case-sensitive.
template <std::size_t N>
std::optional<std::size_t> index_of(const std::array<std::string_view, N>& list, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i) {
    if (list[i] == name) return i;
  }
  return std::nullopt;
}

}  // namespace tovel::events::names
