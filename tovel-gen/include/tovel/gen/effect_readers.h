#pragma once
// The readers, count functions, end tests and hand-declared rows of the effect group:
// the effect rows, the texture switch decoded from `qrParticle::Setup`, the thunder's
// list starts and the count of Zenthra's generators.
#include <cstdint>

#include "tovel/gen/layout.h"

namespace tovel::manifest {

// `EffectRow` (12 bytes): the effect's file and object names (each may be NULL) and its kind.
Layout effect_row();
// N pointers to texts back to back; a NULL pointer among them is an error.
Layout text_pointers(std::uint32_t n);
// A `FILEDATA` row with an empty name ends the effect files.
RowEnd files_end();

// `TexSwitch`: the lowest texture id the switch handles, then per id its (particleTbl
// row, CLUT flag). Only `read_tex_switch` makes it.
Layout tex_switch_row();
// `qrParticle::Setup`'s switch (main 0x001bf0f0, carried): the `addi $a0, rs, -first`
// and `sltiu $at, $a0, N` within its first 128 words, the jump table that the lui and
// addiu 16 and 20 bytes after the addi build, and each case's two register sets. Fails
// with "qrParticle::Setup's switch: unexpected code" or "… unexpected case".
CustomReader read_tex_switch();

// `tornadeThunderTbl`'s 16 pointers (main 0x0033fdb0, carried), each as its signed byte
// distance from the time lists' start (0x0033fd40, carried).
CustomReader read_thunder_offsets();

// `ZenthraGenerator`'s rows: the bytes from it (gcmn 0x005f0db0) to `ZenthraDmgGenerator`
// (0x005f13d0), both carried, over the generator row's 56 bytes; none where the second
// lies below the first.
CountFn zenthra_generator_count();

}  // namespace tovel::manifest
