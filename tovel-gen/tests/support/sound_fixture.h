#pragma once
// The sound placements' globals of a gcmn overlay: the common effects, the field's three
// pointer tables and the sets they point at, the seven scene kinds' sets, the effect data,
// the desktop's Wave list, the music tables, and setbl.cpp's set data with its two pointer
// tables. The sound tests build programs from them, and the synthetic series discs carry
// them so that their builds make the sound and setbl tables.
//
//   tovel::test::GlobalsImage g(0x00300000);
//   tovel::test::add_sound_globals(g, tovel::test::sound_fixture());
//   auto elf = tovel::test::image_executable(g.build());
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "globals_image.h"

namespace tovel::test {

// The three tables of one scene kind. A volume row is three (u32, u32, i16) entries,
// each i16 stored with two more bytes that are not carried.
struct SoundSetWords {
  std::vector<std::array<std::uint32_t, 6>> sequences;
  struct VolumeEntry {
    std::uint32_t a = 0, b = 0;
    std::int16_t c = 0;
  };
  std::vector<std::array<VolumeEntry, 3>> volumes;
  std::vector<std::uint8_t> play_types;
};

// The names of a field set's three tables: "A" gives typeA, sqVoltypeA and typeAplayType;
// "hodrini" gives hodrini, sqVoltypeHodrini and hodriniPlayType.
struct FieldSetNames {
  std::string sequences, volumes, play_types;
};
FieldSetNames field_set_names(const std::string& key);

struct SoundGlobals {
  std::vector<std::uint32_t> commse;
  std::map<std::string, SoundSetWords> field_sets;  // by key ("A", "hodrini")
  std::array<std::string, 12> field;                // the set each field entry points at
  std::array<SoundSetWords, 7> groups;              // in SOUND_GROUPS order
  std::vector<std::array<std::uint8_t, 8>> se;
  std::vector<std::array<std::uint32_t, 6>> wave;   // the last with a negative word 1 ends it
  std::vector<std::array<std::uint32_t, 2>> bgm_wav, bgm_param;
};

struct SetblGlobals {
  // spc0SeData, its followers and inuSeData, each a run of 8-byte rows.
  std::vector<std::pair<std::string, std::vector<std::array<std::uint8_t, 8>>>> parts;
  // Pointer targets: a part's name and "+8"-style offsets ("spc1SeData+8"), empty for 0.
  std::vector<std::string> spc, enemy;
  bool tables_after = false;  // the pointer tables behind the data instead of before it
};

SoundGlobals sound_fixture();
SetblGlobals setbl_fixture();

// Adds the globals in an order a linker could give them; every table has a follower.
// A target "name+8" points 8 bytes into the global `name`.
void add_sound_globals(GlobalsImage& image, const SoundGlobals& globals);
// The pointer tables, then the set data from spc0SeData to inuSeData (or the other way).
void add_setbl_globals(GlobalsImage& image, const SetblGlobals& globals);

// An executable holding the image in ".data" (its symbols, unless stripped) and an
// 8-byte "main".
Bytes image_executable(const BuiltImage& image, bool stripped = false);

}  // namespace tovel::test
