#pragma once
// The table manifest: every table and value the build reads out of a volume's console
// executables, in 25 groups. A group's field list, with each field's layout, is the
// format of its table file; the table store reads the file back in the same order.
//
//   auto groups = tovel::manifest::groups();   // once per build thread
//   for (const Group& g : **groups) if (is_runtime_group(g.name)) layout::write_group(g, volume);
#include <array>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/gen/group.h"

namespace tovel::manifest {

using Groups = std::shared_ptr<const std::vector<Group>>;

// The groups whose fields are declared; the others have their name, type name and doc
// and no fields yet, and nothing is written for them.
inline constexpr std::string_view kBuiltGroups[] = {
    "title",
    "fonts",
    "loaddisp",
    "dtmenu",
    "kanji",
    "nameentry",
    "game",
    "newgame",
    "desktop",
    "staffroll",
    "stfroll",
    "toppage",
    "mail",
    "fieldui",
    "battle",
    "combat",
    "effect",
    "stream",
    "world",
    "voice",
    "party_chat",
    "talk",
    "book",
    "race",
    "registry",
};
constexpr bool is_built(std::string_view name) {
  for (std::string_view g : kBuiltGroups)
    if (g == name) return true;
  return false;
}

// The 25 groups in their fixed order, built once per thread after volume 1's DWARF types
// are loaded; later calls on the thread share the same list. Fails with the DWARF
// model's error, unchanged, and keeps nothing then.
std::expected<Groups, std::string> groups();

// The group of that name in the list, or none.
const Group* find_group(const std::vector<Group>& list, std::string_view name);

// `saveSysMsg` after the save manager's initialiser ran: per message code None, or the
// message's first five pieces.
CustomReader read_save_messages();

}  // namespace tovel::manifest
