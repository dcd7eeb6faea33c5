#pragma once
// The statics placement's gcmn overlay: model and object tables, GetQRSAdrs and the
// static-model constructor, ROOTTOWN and EVENTAREA constructors, and town set-up routines
// without a symbol, hand-assembled the way the console's compiler leaves them (the QRS
// name into $a0 around the GetQRSAdrs call, the model info built before the constructor
// call, an sltiu on the model count after it, an addiu $sp opening the routine); and the
// DATA/DATA.BIN archive of small QRS files they are matched against.
//
//   tovel::test::StaticsGlobals g = tovel::test::statics_fixture();
//   auto image = tovel::test::statics_overlay(g, 0x00378000);
//   auto data_bin = tovel::test::statics_archive(tovel::test::statics_members());
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "globals_image.h"
#include "tovel/data/bytes.h"

namespace tovel::test {

struct StaticsModel {
  std::uint32_t pass = 0;
  std::optional<std::string> name;  // none: a 0 pointer
  std::uint32_t postype = 0;
  std::optional<std::string> posname;
  std::uint32_t value = 0;
};
struct StaticsObject {
  std::uint32_t pass = 0;
  std::optional<std::string> first, second;
  std::uint32_t postype = 0;
  std::optional<std::string> posname;
  std::uint32_t value = 0;
};

struct StaticsGlobals {
  std::vector<std::pair<std::string, std::vector<StaticsModel>>> model_tables;
  std::vector<std::pair<std::string, std::vector<StaticsObject>>> object_tables;
  // A routine without a symbol that looks `qrs_name` up and builds `models`.
  struct Town {
    std::string qrs_name;
    std::vector<StaticsModel> models;
  };
  std::vector<Town> towns;
  // A function symbol whose code looks each stream up in turn.
  struct Constructor {
    std::string symbol;
    std::vector<std::string> streams;
  };
  std::vector<Constructor> constructors;
  // Functions left without their symbol (GetQRSAdrs__8qrStreamFPCc, the constructor).
  std::vector<std::string> missing;
};

StaticsGlobals statics_fixture();

// The overlay's text (functions first, then the town routines) and its data, for an
// overlay loaded at `base`, and the symbols of both.
struct StaticsImage {
  std::uint32_t base = 0;
  Bytes text, data;
  std::vector<ImageSymbol> symbols;
  std::vector<std::uint32_t> town_calls;  // each town routine's GetQRSAdrs call
  std::vector<std::uint32_t> town_starts;
  std::vector<std::uint32_t> town_infos;
  BuiltImage globals;                      // the data's layout
};
StaticsImage statics_overlay(const StaticsGlobals& globals, std::uint32_t base);

// A volume-1 executable with a gcmn.prg section for the image, and the overlay file. With
// `demo_over_towns`, a demo.prg section at the same base too, as the overlays share one,
// whose one function symbol covers the whole of gcmn's text.
struct StaticsProgram {
  Bytes executable, overlay;
};
StaticsProgram statics_program(const StaticsImage& image, bool demo_over_towns = false);

// Archive members: a name and the object names of its QRS file; a member whose name list
// is none holds bytes that are no QRS file.
using StaticsMember = std::pair<std::string, std::optional<std::vector<std::string>>>;
std::vector<StaticsMember> statics_members();
Bytes statics_archive(const std::vector<StaticsMember>& members);

}  // namespace tovel::test
