#pragma once
// The field UI group's part of the synthetic programs: the routines its code readers look
// into and the tables they lead to, the rows the seeded values cannot give (a menu list
// without data, one with too many items and one with a negative count, the record
// window's 70-byte text), the later volumes' words after `helpStr` and
// `zenthraStatusStr`, and the canned answer of the Flag Race getters.
#include <cstdint>
#include <string>
#include <vector>

#include "disc_region.h"
#include "globals_image.h"
#include "tovel/data/volume.h"

namespace tovel::test {

// Where the part's code lies in main's code section, from its start.
inline constexpr std::uint32_t kFieldUiCode = 0x10000;
inline constexpr std::uint32_t kFieldUiCodeSize = 0x1000;
// Volume 1's end of gcmn's tables and routines: the pointer targets lie past it.
inline constexpr std::uint32_t kFieldUiEnd = 0x006e1000;

struct FieldUiProgram {
  std::vector<ImageSymbol> main;  // in main's code (functions) or globals
  std::vector<ImageSymbol> gcmn;
  // `qrCheckVoiceGrp` with its cases, a section of its own far above main's code.
  std::uint32_t voice_address = 0;
  Bytes voice_code;
  ImageSymbol voice_symbol;
  std::uint32_t gp = 0;
  std::string finders;  // the canned answers' lines
};

// Writes the part for the volume into main's globals, gcmn and main's code (`code`,
// which starts at `code_base`), after the seeded values of the placed fields. The menu
// lists' edge cases are left out when `given_menus`: the lists were given whole.
FieldUiProgram fieldui_program(Volume v, Region& data, Region& gcmn, Bytes& code, std::uint32_t code_base,
                               bool given_menus = false);

}  // namespace tovel::test
