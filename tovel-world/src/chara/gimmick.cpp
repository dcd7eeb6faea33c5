/*
 * Prepares and draws scene objects: idle members, props hung on named nodes, gimmick-table models,
 * the magic circle and a pair of fixed scene props. The loaders for table rows fetch the model,
 * take an object from its file and bind the row's palette, returning the first error.
 * spc_dummy_nodes and draw_scene_props advance a pose before drawing it, so calling them also
 * moves the animation on, while draw_faded_prop draws the pose as given. Distance fades are worked
 * out as a straight line of alpha over distance and passed along as a tint.
 */
#include "tovel/world/chara/gimmick.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "tovel/data/anim.h"
#include "tovel/data/battle_rows.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/foe.h"

namespace tovel::chara {
namespace {

// Indexed by member class, so the order matters: class 2 plays "ANM_cbu4nut2".
constexpr std::array<std::string_view, 18> kIdleClips = {
    "ANM_ctu1nut2", "ANM_cbu3nut2", "ANM_cbu4nut2", "ANM_cbu2nut2", "ANM_chb2nut2", "ANM_cla1nut2",
    "ANM_cbu1nut2", "ANM_ctu3nut2", "ANM_cha1nut2", "ANM_cwm3nut2", "ANM_cwm1nut2", "ANM_ctu2nut2",
    "ANM_cbu5nut2", "ANM_cla2nut2", "ANM_cha2nut2", "ANM_chb1nut2", "ANM_cwm4nut2", "ANM_cwm2nut2"};
constexpr std::array<std::string_view, 3> kSpcNodes = {"OBJ_dmy_spc0", "OBJ_dmy_spc1", "OBJ_dmy_spc2"};

// The object of the row's file with the row's palette texture on its "MAT_clut" material;
// a row naming no palette keeps the model's own.
std::expected<FoeBody, std::string> row_body(const qrGimmickTable& row, QrsFileRef file, std::string_view object) {
  auto prop = prop_by_object_name(std::move(file), object);
  if (!prop) return std::unexpected(std::move(prop.error()));
  FoeBody body{std::move(*prop), {}};
  if (!row.entry.clut.empty()) {
    if (auto bound = bind_body_palette(body, "MAT_clut", row.entry.clut); !bound) {
      return std::unexpected(std::move(bound.error()));
    }
  }
  return body;
}

}  // namespace

std::optional<std::string_view> idle_clip(std::uint32_t member_class) {
  if (member_class >= kIdleClips.size()) return std::nullopt;
  return kIdleClips[member_class];
}

std::vector<IdleProp> idle_props(std::span<const MemberFile> members) {
  std::vector<IdleProp> out;
  // Members lacking a file, the object, a listed class or the clip are left out without an error.
  // The result can be shorter than the input, and its indexes need not match.
  for (const MemberFile& m : members) {
    if (!m.file) continue;
    auto prop = prop_by_object_name(m.file, "CMP_trall");
    if (!prop) continue;
    const auto clip_name = idle_clip(m.member_class);
    const auto clip = clip_name ? m.file->find(*clip_name) : std::nullopt;
    if (!clip) continue;
    // The pose starts where one step of 256 from time 0 leads, not at time 0 itself.
    const anim::AdvanceResult first = m.file->anims[*clip].advance(0, 256);
    Pose pose;
    pose.clip = *clip;
    pose.time = first.time;
    pose.shown = first.clamped;
    pose.speed = 256;
    out.push_back({std::move(*prop), std::move(pose)});
  }
  return out;
}

void spc_dummy_nodes(std::span<PosedProp> props, const NodeLookup& lookup, const DrawProp& draw) {
  // Prop i belongs to node i, and props past the third are ignored.
  for (std::size_t i = 0; i < std::min(props.size(), kSpcNodes.size()); ++i) {
    const auto matrix = lookup(kSpcNodes[i]);
    // Without its node a prop is neither drawn nor advanced, so it later goes on from the same
    // pose.
    if (!matrix) continue;
    PosedProp& p = props[i];
    if (p.prop.file) p.pose.advance(*p.prop.file);
    draw(p, *matrix);
  }
}

std::expected<GimmickProp, std::string> gimmick_prop(std::span<const qrGimmickTable> rows, const ModelLoader& load,
                                                     std::int32_t n, std::string_view object) {
  auto model = gimmick_row_model(rows, load, n);
  if (!model) return std::unexpected(std::move(model.error()));
  // The table is indexed by n only after gimmick_row_model has succeeded for that row; keep this
  // order.
  auto body = row_body(rows[static_cast<std::size_t>(n)], model->file, object);
  if (!body) return std::unexpected(std::move(body.error()));
  return GimmickProp{std::move(*body), n, model->placement};
}

std::expected<MagicCircle, std::string> magic_circle_prop(std::span<const qrGimmickTable> rows,
                                                          const ModelLoader& load) {
  constexpr std::int32_t kCircleRow = 15;
  auto model = gimmick_row_model(rows, load, kCircleRow);
  if (!model) return std::unexpected(std::move(model.error()));
  // The effect word comes from the same file as the circle, and without it no circle is returned.
  const auto effect = dummy_word(*model->file, "EFF_xmagpat1");
  if (!effect) return std::unexpected(effect.error());
  auto body = row_body(rows[kCircleRow], model->file, "CMP_xmagcir0");
  if (!body) return std::unexpected(std::move(body.error()));
  return MagicCircle{std::move(*body), *effect};
}

FadeLine fade_line(const DistanceFade& f) {
  if (!f.on) return {};
  FadeLine line;
  line.mode = 2;
  // The percentages state how transparent the prop is: 0 gives alpha 255 and 100 gives 0.
  line.near_alpha = (100.0f - f.near_percent) * 2.55f;
  line.far_alpha = (100.0f - f.far_percent) * 2.55f;
  // Alpha at distance d is slope * d + offset. With near 10 at 0 percent and far 60 at 100
  // percent, the slope is -5.1 and the offset 306, so d = 60 gives 0. The two distances must
  // differ, since their difference is the divisor.
  line.slope = (line.far_alpha - line.near_alpha) / (f.far - f.near);
  line.offset = line.near_alpha - f.near * line.slope;
  return line;
}

Tint fade_tint(const FadeLine& line) {
  Tint tint;
  // A fade that is off leaves the default tint.
  if (line.mode != 2) return tint;
  tint.kind = 2;
  tint.slope = line.slope;
  tint.intercept = line.offset;
  tint.far = line.far_alpha;
  tint.near = line.near_alpha;
  return tint;
}

FadeLine draw_faded_prop(BodyTarget& target, const Prop& prop, const Pose& pose, const ps2f::Mat4& view,
                         const ps2f::Vec4& position, const ps2f::Vec4& rotation, std::uint32_t alpha,
                         const DistanceFade& fade) {
  PosedNodesInputs in;
  in.layer = 20;
  in.view = view;
  in.root = ps2f::Mat4::from_rotation_translation(position, rotation);
  in.alpha = alpha;
  const FadeLine line = fade_line(fade);
  in.tint = fade_tint(line);
  draw_posed_nodes(target, prop, pose, in);
  return line;
}

ps2f::Mat4 scene_props_matrix() {
  constexpr std::uint32_t kPi = 0x40490FDBu;
  // The words are float bits: position (0, -900, 130) and a half turn about z.
  return ps2f::Mat4::from_rotation_translation({0, 0xC4610000u, 0x43020000u, ps2f::kOne}, {0, 0, kPi, 0});
}

void draw_scene_props(SceneProps& props, const DrawProp& draw) {
  // When A is there without B, nothing is drawn and A's pose stands still.
  if (props.mode != 1 || !props.b) return;
  const ps2f::Mat4 matrix = scene_props_matrix();
  // The console looked at A only once B was there to draw.
  for (PosedProp* p : {&*props.b, props.a ? &*props.a : nullptr}) {
    if (!p) continue;
    if (p->prop.file) p->pose.advance(*p->prop.file);
    draw(*p, matrix);
  }
}

std::array<std::uint8_t, 3> fade_bytes(std::uint32_t percent, std::uint8_t tint) {
  // A percent of zero, or one too small to have an exponent, switches the fade off instead of
  // giving full alpha.
  if ((percent & 0x7F800000u) == 0) return {0, 0, 0};
  const float alpha = 2.55f * (100.0f - std::bit_cast<float>(percent));
  // 50 percent gives 127.5, which is cut to 127. Clamping before the cast keeps percentages below
  // 0 or above 100 within a byte.
  const float clamped = std::clamp(std::trunc(alpha), 0.0f, 255.0f);
  return {1, static_cast<std::uint8_t>(clamped), tint};
}

}  // namespace tovel::chara
