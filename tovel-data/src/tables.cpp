/*
 * Keeps one constant row per table group, holding its name and whether it has a current form, and
 * answers lookups from it. Going from group to row is a plain array index, so the rows must stand
 * in enum order, which is checked at compile time. Going from name to group is a linear search.
 */
#include "tovel/data/tables.h"

#include <fmt/format.h>

#include "tovel/data/fatal.h"

namespace tovel::store {
namespace {

struct GroupRow {
  Group group;
  std::string_view name;
  bool current;
};

constexpr std::array<GroupRow, kGroupCount> kGroups = {{
    {Group::Area, "area", false},         {Group::Dungeon, "dungeon", false},
    {Group::Field, "field", false},       {Group::Setbl, "setbl", false},
    {Group::Sound, "sound", false},       {Group::Statics, "statics", false},
    {Group::Battle, "battle", false},     {Group::Book, "book", false},
    {Group::Combat, "combat", true},      {Group::Desktop, "desktop", true},
    {Group::DtMenu, "dtmenu", true},      {Group::Effect, "effect", false},
    {Group::FieldUi, "fieldui", false},   {Group::Fonts, "fonts", true},
    {Group::Game, "game", false},         {Group::Kanji, "kanji", true},
    {Group::LoadDisp, "loaddisp", true},  {Group::Mail, "mail", false},
    {Group::NameEntry, "nameentry", true}, {Group::NewGame, "newgame", false},
    {Group::PartyChat, "party_chat", false}, {Group::Race, "race", false},
    {Group::StaffRoll, "staffroll", false}, {Group::StfRoll, "stfroll", false},
    {Group::Stream, "stream", false},
    {Group::Talk, "talk", false},         {Group::Title, "title", true},
    {Group::TopPage, "toppage", true},    {Group::Voice, "voice", true},
    {Group::World, "world", false},
}};

// Compares each row's enum value with its position. A row added or moved out of step fails the
// build, where otherwise row() would return another group's data.
constexpr bool rows_in_order() {
  for (std::size_t i = 0; i < kGroups.size(); ++i)
    if (static_cast<std::size_t>(kGroups[i].group) != i) return false;
  return true;
}
static_assert(rows_in_order());

// Built from kGroups at compile time, so the list keeps the same order and needs no upkeep of its
// own.
constexpr std::array<Group, kGroupCount> kAll = [] {
  std::array<Group, kGroupCount> out{};
  for (std::size_t i = 0; i < kGroups.size(); ++i) out[i] = kGroups[i].group;
  return out;
}();

const GroupRow& row(Group group) {
  const auto i = static_cast<std::size_t>(group);
  // A Group can be cast from any number, so the bound is tested before indexing.
  if (i >= kGroups.size()) fatal(fmt::format("no table group {}", i));
  return kGroups[i];
}

}  // namespace

std::string_view group_name(Group group) { return row(group).name; }

// The match is exact and case-sensitive: "party_chat" finds its group, "Party_Chat" gives nullopt.
std::optional<Group> group_by_name(std::string_view name) {
  for (const auto& r : kGroups)
    if (r.name == name) return r.group;
  return std::nullopt;
}

std::span<const Group> all_groups() { return kAll; }

bool has_current(Group group) { return row(group).current; }

std::string index_out_of_range_text(std::size_t index, std::size_t length) {
  return fmt::format("index {} out of range for a list of {}", index, length);
}

void index_out_of_range(std::size_t index, std::size_t length) { fatal(index_out_of_range_text(index, length)); }

}  // namespace tovel::store
