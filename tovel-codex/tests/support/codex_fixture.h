#pragma once
// Small volumes' table groups built in code for the codex's tests and benchmark: the
// records as the store decodes them, the texts they view kept beside them, and the same
// groups written as the group files of a container.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "tovel/codex/codex.h"
#include "tovel/data/area.h"
#include "tovel/data/dungeon.h"
#include "tovel/data/volume.h"

namespace tovel::codex::test {

struct FixtureGroups {
  Battle battle;
  FieldUi fieldui;
  NewGame newgame;
  LoadDisp loaddisp;
  World world;
  AreaTable area;
  // The dungeon group as the store reads it back from `dungeon_bytes`, which it views.
  std::vector<std::uint8_t> dungeon_bytes;
  std::unique_ptr<DungeonTable> dungeon;
  std::deque<std::string> texts;  // what the records' texts view

  std::string_view keep(std::string text);
  PackedTexts packed(std::string name, std::string help0 = {}, std::string help1 = {});
  CodexGroups groups() const { return {&battle, &fieldui, &newgame, &loaddisp, &world, &area, dungeon.get()}; }
  // The least dungeon group a reader accepts, read back as the store would.
  void set_dungeon(std::vector<std::uint8_t> bytes);
};

// One volume's rows for the codex's cases: names with escapes, items of every table,
// skills, enemies and a boss, members, traders of each kind and the ladders.
FixtureGroups case_volume();
// A full-size later volume: 3000 item rows, 600 skills, 300 enemies and bosses, 180 NPC
// rows and every character that can trade.
FixtureGroups full_size_volume();

// The area group's file bytes, in the order AreaTable::read takes them.
std::vector<std::uint8_t> area_bytes(const AreaTable& table);

// The seven groups as the container's TOVEL/TABLES files; `cut` shortens battle.bin by
// that many bytes. A `field` group file, when given, goes beside them.
std::filesystem::path write_codex_container(const std::filesystem::path& folder, Volume volume,
                                            const FixtureGroups& groups, std::size_t cut = 0,
                                            std::vector<std::uint8_t> field = {});

// A page as lines: rows by row_text, tables as their title, headings and one line a row
// with its marks.
std::string page_text(const CodexPage& page);

}  // namespace tovel::codex::test
