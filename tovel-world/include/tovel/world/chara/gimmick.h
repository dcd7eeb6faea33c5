#pragma once
// Props the world places outside the characters' bodies: the party's idle props, the
// props a cut-scene carries at its marker nodes, and the fade a boss fight draws with.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/chara/pose.h"

namespace tovel::chara {

// A party member's "CMP_trall" prop on its class's idle clip, rolled one step.
struct IdleProp {
  Prop prop;
  Pose pose;
};
struct MemberFile {
  QrsFileRef file;
  std::uint32_t member_class = 0;
};
// The idle clip of classes 0 to 17; none past them.
std::optional<std::string_view> idle_clip(std::uint32_t member_class);
// One prop per member whose file has the prop and its class's clip; the others are left
// out.
std::vector<IdleProp> idle_props(std::span<const MemberFile> members);

// A posed prop a cut-scene carries.
struct PosedProp {
  Prop prop;
  Pose pose;
};
// The node props at "OBJ_dmy_spc0" to "OBJ_dmy_spc2", as many as the list holds: each
// whose node the lookup finds steps its pose and is handed to `draw` with that node's
// matrix; a node the lookup lacks skips its prop.
using NodeLookup = std::function<std::optional<ps2f::Mat4>(std::string_view node)>;
using DrawProp = std::function<void(const PosedProp& prop, const ps2f::Mat4& matrix)>;
void spc_dummy_nodes(std::span<PosedProp> props, const NodeLookup& lookup, const DrawProp& draw);

// A fade percent and a tint as the three bytes a boss fight draws with: on, alpha, tint;
// all zero for a zero percent.
std::array<std::uint8_t, 3> fade_bytes(std::uint32_t percent, std::uint8_t tint);

}  // namespace tovel::chara
