#pragma once
// A battle scene for hit pictures and battle scripts: the effect file "xhit" whose slash
// is a red square clump and whose flash is a white sprite, the fixture's group drawing the
// hit kinds with them, and a host whose characters stand ahead of the perspective camera.
#include <cstdint>
#include <map>
#include <vector>

#include "effect_fixture.h"
#include "particle_fixture.h"
#include "tovel/data/archive.h"

namespace tovel::test {

// "xhit": "CMP_slash" (one node, a red square of 60 units in the x-z plane) and
// "SPR_flash" (a white one-cell sheet of 16 units a side).
std::vector<std::uint8_t> xhit_qrs();
// "xasc00" with every texel white: a glyph shows as its whole cell.
std::vector<std::uint8_t> white_xasc00_qrs();
// "xeffect", "xhit" and the white "xasc00".
ArchiveRef hit_archive();
// The fixture's group with both files: the slash draws "CMP_slash", the flashes and the
// character flash loop "SPR_flash".
EffectGroup hit_group();

// Characters by id at fixed points ahead of the perspective camera, 100 tall and 10 wide;
// every other id is gone.
class BattleHost : public ScriptedHost {
 public:
  std::map<std::uint32_t, ps2f::Vec4> at;
  BattleHost();
  ps2f::Vec4 chara_position(std::uint32_t c) override { return at.contains(c) ? at[c] : point(0, 0, 0); }
  std::uint32_t chara_height(std::uint32_t) override { return bits(100.0f); }
  std::uint32_t chara_width(std::uint32_t) override { return bits(10.0f); }
  bool chara_flag(std::uint32_t c) override { return at.contains(c); }
  std::uint32_t chara_flags(std::uint32_t) override { return 0x55; }
  std::uint32_t chara_size_class(std::uint32_t) override { return 1; }
  std::int32_t chara_param(std::uint32_t c, std::uint32_t) override { return std::int32_t(c % 9); }
  ps2f::Vec4 subject_position() override { return point(0, 0, 0); }
  ps2f::Vec4 bounds() override { return {bits(-24000), bits(-24000), bits(24000), bits(24000)}; }
};

}  // namespace tovel::test
