#pragma once
// What the effect group's two files share: the generator and force-field rows and the
// `_va` companions that record where a table lies on each volume.
#include <string_view>
#include <vector>

#include "manifest_groups.h"

namespace tovel::manifest {

inline constexpr std::string_view kCompanionDoc =
    "Where the volume keeps it: its rows' identity, as the game's pointers to them.";

Layout generator_rows(std::uint32_t n);
Layout force_field_rows(std::uint32_t n);
// The `_va` field of a table: its address on the volume, anchored at it.
GroupField companion(const GroupField& table);
// The table, then its companion.
void add_with_companion(std::vector<GroupField>& f, GroupField table);

// Fields 1 to 114, and the 28 boss blocks of fields 115 to 226.
void add_effect_tables(std::vector<GroupField>& f);
void add_boss_blocks(std::vector<GroupField>& f);

}  // namespace tovel::manifest
