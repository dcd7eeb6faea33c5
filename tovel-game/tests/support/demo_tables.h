#pragma once
// The demonstration volume's tables: the kits' group files (the desktop's with its font,
// the story tables naming console volume 1, and the battle, new-game, party-chat and
// field-UI rows a new game reads) carried inside the synthetic first volume's programs,
// so that the real build reads them out as it reads a player's disc.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "iso_builder.h"
#include "manifest_disc.h"
#include "tovel/data/gcmn.h"

namespace tovel {
struct FieldTable;
}

namespace tovel::test {

// The member a new game's table adds to the kits' two characters (id 2), and the file of
// his body the demonstration volume carries.
inline constexpr std::string_view kDemoMemberName = "Tessaly", kDemoMemberBody = "ctu2body";
// The area of the demonstration's fight: a field the story's area table adds, whose foes
// come into it (the story's field, area 14, has none).
inline constexpr std::int32_t kDemoFightArea = 15;
// The demonstration's three foes: the kinds its areas' lists name (past the characters'
// ids, which a foe's record would take as a character's), the clip each stands in (the
// seventh of its entry's names) and its body's file, which the answers name.
struct DemoFoe {
  std::int32_t kind;
  std::string_view clip, body;
};
inline constexpr DemoFoe kDemoFoes[] = {
    {18, "ANM_e1x1wait", "e1x1body"}, {19, "ANM_e1f1wait", "e1f1body"}, {20, "ANM_e1s1wait", "e1s1body"}};
// The kits' group files for volume index 0, by group name ("desktop", "party_chat", ...),
// the placement groups ("area") among them.
std::map<std::string, std::vector<std::uint8_t>> demo_group_files();
// The demonstration's random field table: the world's test field, with a background for
// each of the skies an area can ask for.
inline constexpr std::size_t kDemoSkies = 8;
FieldTable demo_field_table();
// Those of them the manifest builds from the programs, decoded into the values the
// programs are given, and the story's area table and the random field's table whole, from
// which their area and field globals are made.
const GivenValues& demo_values();
// Volume index 0's programs with those values; made once in the process.
const ManifestPrograms& demo_programs();
// The known-disc row of their GCMN.PRG.
GcmnRow demo_programs_row();
// The disc of volume index 0 with those programs and `data_bin` as DATA/DATA.BIN (a small
// filler when empty).
IsoTree demo_series_disc(Bytes data_bin);

}  // namespace tovel::test
