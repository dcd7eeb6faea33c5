#pragma once
// The character marks' files: a "particle" file with the two shield clips over a square,
// a column clump, a three-cell sheet the level-up sign and the drain particles show and
// the drain's palettes, and "xmagcir" with the magic circle's pieces. A world of both
// whose rows 2, 130, 132 and 133 draw them.
#include <cstdint>
#include <vector>

#include "mark_host.h"

namespace tovel::test {

// "particle": "OBJ_sq" (a 60-unit square in the x-z plane), "ANM_x070" (four frames
// over it, played once), "ANM_x069" (two frames), "CMP_col" (a 20 by 100 column of the
// node "OBJ_col"), the sheet "EFF_x013" (three cells, blend 3), "CLT_x000c3", "CLT_x002".
std::vector<std::uint8_t> mark_particle_qrs();

struct CircleParts {
  bool material_name = true;  // "MAT_clut" is named in the file
  bool material = true;       // and is a material of it
  bool palette = true;   // "CLT_x031c2" is there
  bool clip = true;      // "ANM_xmagcir1" is there
};
// "xmagcir": "CMP_xmagcir0" (a clump of "OBJ_cir", a 200-unit square lying flat), the
// sheet "EFF_xmagpat1", the clip "ANM_xmagcir1" over "OBJ_cir", "MAT_clut" and
// "CLT_x031c2", as `parts` says.
std::vector<std::uint8_t> xmagcir_qrs(const CircleParts& parts = {});

EffectGroup mark_group();
ArchiveRef mark_archive(const CircleParts& parts = {});
effect::Effects mark_world(const CircleParts& parts = {});

struct MarkWorldRig : MarkRig {
  explicit MarkWorldRig(const CircleParts& parts = {}) { world = mark_world(parts); }
};

}  // namespace tovel::test
