#pragma once
// The dungeon's fog: the constructor's default fogParam table and, for each clutType and
// texType it tests, the tables it stores before a fogIndex of its own, of -4 and of the
// background's GetBG.
#include <cstdint>
#include <vector>

#include "tovel/gen/placement/dungeon_code.h"
#include "tovel/gen/placement/placement.h"

namespace tovel::dungeon {

struct FogBlock {
  std::uint32_t clut_type = 0, tex_type = 0;
  std::uint32_t plain = 0, minus4 = 0, get_bg = 0;

  bool operator==(const FogBlock&) const = default;
};

struct FogBlocks {
  std::uint32_t default_table = 0;
  std::vector<FogBlock> blocks;
};

// The fogParam stores of __ct__7DUNGEONFi grouped by the type tests before them; each
// shape the code can take otherwise fails with its "DUNGEON::DUNGEON: ..." message.
Result<FogBlocks> fog_blocks(const Program& program);
// Section 13: every table once, ascending, with its 36 words; the default's index; the
// blocks.
Result<void> push_fog(const Program& program, const FogBlocks& fog, placement::Blob& blob);

}  // namespace tovel::dungeon
