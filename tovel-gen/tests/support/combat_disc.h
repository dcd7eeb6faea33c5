#pragma once
// The combat group's tables that its readers find through code, globals or symbols,
// written into a synthetic volume after its located fields: Vorrakh's act tables, the
// mobble lists behind Zenthra's code, the built table of Ulvareth's third form, the
// killer eyes' tables under their symbols, the cinema's skill function (with the lookup
// from Fernhold on), the enemies' weapon and dust blocks, and the ride's search tables
// with the finder's canned answer.
#include <cstdint>
#include <string>
#include <vector>

#include "disc_region.h"
#include "tovel/data/volume.h"

namespace tovel::test {

struct CombatSymbol {
  std::string name;
  std::uint32_t address;
  std::uint32_t size;
  bool function;
  bool in_main;  // else gcmn's
};
struct CombatTables {
  std::vector<CombatSymbol> symbols;
  std::string finders;  // the ride's search finder's canned answer for the volume
};

// Vorrakh's tables: the first to its -1 and one more word, the second a -1 first, the
// third 256 words without one.
inline constexpr std::int32_t kVorrakhAct0[] = {11, 12, -1, 13, 99};
inline constexpr std::int32_t kVorrakhAct1[] = {-1, 4, 98};
// The mobble lists Zenthra 01's global leads to, and the sets of its later fights.
inline constexpr std::uint32_t kMobbleLists = 3;
constexpr std::uint32_t combat_mobble_sets_2(Volume v) { return v.index() == 0 ? 1 : 3; }
inline constexpr std::uint32_t kMobbleSets3 = 2;  // from Gleamrot on
inline constexpr std::uint32_t kMobbleSets4 = 5;
// The cinema lookup's answer: skills whose low seven bits are 3 have a name, the
// field's low bit choosing which of two.
constexpr bool cinema_named(std::uint32_t skill) { return (skill & 0x7f) == 3; }
// The weapon blocks' and dust blocks' rows, in the symbols' name order.
inline constexpr std::uint32_t kWpInfoRows[] = {2, 1, 3};
inline constexpr std::uint32_t kDustInfoRows[] = {0, 2};

// The mobble lists' global and the `game` pointer, reached from $gp.
inline constexpr std::int32_t kMobbleGlobal = -0x30;
inline constexpr std::int32_t kGameGlobal = -0x2c;

// gcmn's addresses are volume 1's plus `shift`; `main` is main's globals; `gp` the
// volume's $gp.
CombatTables write_combat_tables(Region& gcmn, Region& main, Volume v, std::uint32_t shift, std::uint32_t gp);

}  // namespace tovel::test
