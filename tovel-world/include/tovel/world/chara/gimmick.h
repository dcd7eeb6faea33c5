#pragma once
// Props the world places outside the characters' bodies: the party's idle props, the
// props a cut-scene carries at its marker nodes, and the fade a boss fight draws with.
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/chara/foe.h"
#include "tovel/world/chara/pose.h"
#include "tovel/world/chara/query.h"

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

// The encounter's magic circle: "CMP_xmagcir0" of gimmick row 15's file, with the row's
// palette on its "MAT_clut" material when the row names one, and the word of the file's
// "EFF_xmagpat1" effect.
struct MagicCircle {
  FoeBody body;
  std::uint16_t effect = 0;
};
std::expected<MagicCircle, std::string> magic_circle_prop(std::span<const qrGimmickTable> rows,
                                                          const ModelLoader& load);
// A named object of gimmick row n's file, its palette bound as the circle's is, kept with
// the row and its placement values.
struct GimmickProp {
  FoeBody body;
  std::int32_t row = 0;
  std::array<std::uint32_t, 4> placement{};
};
std::expected<GimmickProp, std::string> gimmick_prop(std::span<const qrGimmickTable> rows, const ModelLoader& load,
                                                     std::int32_t n, std::string_view object);

// A gimmick prop's fade with distance: near and far distances and the percent faded at
// each, and the alpha line through them (alpha = offset + slope x distance), in plain
// floats as the console worked it out.
struct DistanceFade {
  bool on = false;
  float near = 0, far = 0, near_percent = 0, far_percent = 0;
};
struct FadeLine {
  // 2: linear with distance; 0 without a fade.
  std::uint8_t mode = 0;
  float slope = 0, offset = 0, near_alpha = 0, far_alpha = 0;
  friend bool operator==(const FadeLine&, const FadeLine&) = default;
};
FadeLine fade_line(const DistanceFade& fade);
// The fade line as the tint a part is drawn with: a line of alpha by distance in place of
// depth fog (kind 2 with no colour); kind 0 without a fade.
Tint fade_tint(const FadeLine& line);
// The prop at its position and rotation on layer 20, each part with the fade's tint; the
// answer is the fade line the drawing went with.
FadeLine draw_faded_prop(BodyTarget& target, const Prop& prop, const Pose& pose, const ps2f::Mat4& view,
                         const ps2f::Vec4& position, const ps2f::Vec4& rotation, std::uint32_t alpha,
                         const DistanceFade& fade);

// One cut-scene's two props, drawn only in mode 1 (the scene host sets 1 for the scene
// that shows them, 3 for the one that keeps them hidden).
struct SceneProps {
  std::optional<PosedProp> a, b;
  std::int32_t mode = 0;
};
// Where the scene's props stand: turned half round about z, 900 back and 130 up.
ps2f::Mat4 scene_props_matrix();
// B, then A, each stepped and handed to `draw` at that matrix; without B neither shows.
void draw_scene_props(SceneProps& props, const DrawProp& draw);

// A fade percent and a tint as the three bytes a boss fight draws with: on, alpha, tint;
// all zero for a zero percent.
std::array<std::uint8_t, 3> fade_bytes(std::uint32_t percent, std::uint8_t tint);

}  // namespace tovel::chara
