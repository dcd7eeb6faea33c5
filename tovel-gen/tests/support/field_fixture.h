#pragma once
// The field placement's globals and routines of a volume-1 program with gcmn: the name and
// object tables, backgrounds, the aurora table, and hand-assembled WORLD::Generate,
// WORLD::Init, SetLake, qrGetDist and the two mesh routines, at fixed code addresses so
// that tests can write their own versions of any routine.
//
//   tovel::test::FieldGlobals g = tovel::test::field_fixture();
//   g.fieldqrs.push_back("twelfth");
//   auto elf = tovel::test::field_executable(g);
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tovel/data/bytes.h"

namespace tovel {
struct FieldTable;
}

namespace tovel::test {

// Where the routines lie: each callee of WORLD::Generate is a two-word stub.
namespace field_code {
inline constexpr std::uint32_t kSetDungeonEnter = 0x00100000, kSetLake = 0x00100100, kInitQuad = 0x00100010,
                               kSetBaseObject = 0x00100018, kSetTreeObject = 0x00100020, kMakeHill = 0x00100028;
inline constexpr std::uint32_t kGenerate = 0x00101000, kInit = 0x00102000, kDist = 0x00103000,
                               kSetMesh2 = 0x00104000, kSetSmallMesh = 0x00105000, kEnd = 0x00106000;
}  // namespace field_code

struct FieldObjectWords {
  std::optional<std::string> first;
  std::optional<std::string> second = "object";  // none: a NULL pointer
  std::uint32_t type = 0, size_a = 0, size_b = 0, rotflag = 0, value = 0;
};
struct FieldBackgroundRow {
  std::optional<std::string> first;
  std::array<std::optional<std::string>, 6> names;
  std::array<std::uint32_t, 6> values{};
};

// Addresses of the data the routines point at, handed to the code makers.
struct FieldAddresses {
  std::uint32_t effect = 0, aurora = 0;
  std::map<std::string, std::uint32_t> names;  // every string of `strings`
};
using CodeMaker = std::function<std::vector<std::uint32_t>(const FieldAddresses&)>;

struct FieldGlobals {
  std::uint32_t volume_num = 1;
  std::vector<std::optional<std::string>> fieldqrs, fieldqrs2, backqrs, backqrs2;
  std::array<std::vector<std::string>, 11> base_mesh, small_mesh, bg_mat, bg_mat2;
  std::vector<std::vector<FieldObjectWords>> arrays;
  // Per table (Enter, Lake, Key, Sub, Base, Tree) and field type: the array and the count
  // (none: the array's own length).
  std::array<std::array<std::pair<std::size_t, std::optional<std::int32_t>>, 11>, 6> tables{};
  std::array<std::vector<FieldBackgroundRow>, 11> bgtbl, bgtbl2;
  std::string effect = "EF_FIELD";
  std::vector<std::optional<std::string>> aurora;  // the table's six (or more) pointers
  std::vector<std::string> strings;                // more strings the routines may point at
  CodeMaker generate, init, set_lake, dist, set_mesh2, set_small_mesh;
  std::vector<std::string> missing;  // symbols left out
};

// Every table filled, every routine the console's form.
FieldGlobals field_fixture();
// The console's WORLD::Generate form, decoding to the generator's expected constants, for
// routines placed at the field_code addresses moved to start at `code_base`.
std::vector<std::uint32_t> generate_code(std::uint32_t code_base = field_code::kSetDungeonEnter);

struct FieldSymbol {
  std::string name;
  std::uint32_t address = 0, size = 0;
  bool function = false;
};
// The globals' data at `data_base` and the routines' code (kEnd - kSetDungeonEnter bytes)
// at `code_base`, with the symbols that name them.
struct FieldImage {
  std::vector<std::uint8_t> data, code;
  std::vector<FieldSymbol> symbols;
};
FieldImage field_image(const FieldGlobals& globals, std::uint32_t data_base, std::uint32_t code_base);
// The table's names carried in the globals, so that the field placement gives them back:
// the ground and scene files, the mesh names, the object tables and the tables of each
// set, the backgrounds, the effect file, SetLake's animation and the aurora (when the
// table names one). The routines' constants and mesh cells stay the globals' own.
void carry_field_names(FieldGlobals& globals, const FieldTable& table);
// A volume-1 executable with the globals (sections "main" and ".data").
std::vector<std::uint8_t> field_executable(const FieldGlobals& globals);

}  // namespace tovel::test
