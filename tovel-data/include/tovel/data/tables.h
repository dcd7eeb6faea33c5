#pragma once
// The table groups the store serves: the 23 groups read out of the console executables
// and the six placement groups, each with its one record type. Records arrive with
// their readers; the list of groups is complete from the start, so every group has its
// cells in the store whether or not its record is built yet.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tovel::store {

enum class Group : std::uint8_t {
  Area, Dungeon, Field, Setbl, Sound, Statics,
  Battle, Book, Combat, Desktop, DtMenu, Effect, FieldUi, Fonts, Game, Kanji, LoadDisp, Mail, NameEntry,
  NewGame, PartyChat, Race, StaffRoll, StfRoll, Stream, Talk, Title, TopPage, Voice, World,
};
inline constexpr std::size_t kGroupCount = 30;

// The group's name: the stem of its file ("area" for area.bin, "party_chat").
std::string_view group_name(Group group);
std::optional<Group> group_by_name(std::string_view name);
// Every group, in the order above.
std::span<const Group> all_groups();
// The ten groups that can also be asked for without naming a volume.
bool has_current(Group group);

// The data library's one stop for an index past the end of a decoded list, and its
// text, for readers that keep it as their stop (TableReader::fail).
[[noreturn]] void index_out_of_range(std::size_t index, std::size_t length);
std::string index_out_of_range_text(std::size_t index, std::size_t length);

// The element at `index`, or the index stop.
template <class T>
const T& element(std::span<const T> list, std::size_t index) {
  if (index >= list.size()) [[unlikely]] index_out_of_range(index, list.size());
  return list[index];
}

}  // namespace tovel::store
