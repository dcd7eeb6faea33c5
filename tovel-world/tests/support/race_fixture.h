#pragma once
// The flag race's files for tests and benchmarks: the display's text and cup files with
// their pictures and animations, and the course flag's model file, in one archive.
#include <cstdint>
#include <string>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel::world::testing {

struct RaceFileSet {
  // Animations of "xp_text" and "xp_cup".
  std::vector<std::string> text_anims{"ANM_xp_count_a", "ANM_xp_out_a", "ANM_xp_over_a"};
  std::vector<std::string> cup_anims{"ANM_xpchnut0", "ANM_xpcup1", "ANM_xpplace1"};
  // Pictures of "xp_text"; the digit strip is 512 x 64 texels.
  std::vector<std::string> textures{"TEX_xp_tim_1", "TEX_xpflag02", "TEX_xpflag03", "TEX_xpflag04"};
  bool cup_file = true;
  bool flag_file = true;
};

ArchiveRef race_archive(const RaceFileSet& file_set = {});

// An area file with dummy points "DMY_flag{k}_{v}" at (1000 k + 100 v, 50, 7).
desktop::QrsFileRef race_area_file();

}  // namespace tovel::world::testing
