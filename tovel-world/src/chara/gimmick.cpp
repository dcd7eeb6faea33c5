#include "tovel/world/chara/gimmick.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "tovel/data/anim.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel::chara {
namespace {

constexpr std::array<std::string_view, 18> kIdleClips = {
    "ANM_ctu1nut2", "ANM_cbu3nut2", "ANM_cbu4nut2", "ANM_cbu2nut2", "ANM_chb2nut2", "ANM_cla1nut2",
    "ANM_cbu1nut2", "ANM_ctu3nut2", "ANM_cha1nut2", "ANM_cwm3nut2", "ANM_cwm1nut2", "ANM_ctu2nut2",
    "ANM_cbu5nut2", "ANM_cla2nut2", "ANM_cha2nut2", "ANM_chb1nut2", "ANM_cwm4nut2", "ANM_cwm2nut2"};
constexpr std::array<std::string_view, 3> kSpcNodes = {"OBJ_dmy_spc0", "OBJ_dmy_spc1", "OBJ_dmy_spc2"};

}  // namespace

std::optional<std::string_view> idle_clip(std::uint32_t member_class) {
  if (member_class >= kIdleClips.size()) return std::nullopt;
  return kIdleClips[member_class];
}

std::vector<IdleProp> idle_props(std::span<const MemberFile> members) {
  std::vector<IdleProp> out;
  for (const MemberFile& m : members) {
    if (!m.file) continue;
    auto prop = prop_by_object_name(m.file, "CMP_trall");
    if (!prop) continue;
    const auto clip_name = idle_clip(m.member_class);
    const auto clip = clip_name ? m.file->find(*clip_name) : std::nullopt;
    if (!clip) continue;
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
  for (std::size_t i = 0; i < std::min(props.size(), kSpcNodes.size()); ++i) {
    const auto matrix = lookup(kSpcNodes[i]);
    if (!matrix) continue;
    PosedProp& p = props[i];
    if (p.prop.file) p.pose.advance(*p.prop.file);
    draw(p, *matrix);
  }
}

std::array<std::uint8_t, 3> fade_bytes(std::uint32_t percent, std::uint8_t tint) {
  if ((percent & 0x7F800000u) == 0) return {0, 0, 0};
  const float alpha = 2.55f * (100.0f - std::bit_cast<float>(percent));
  const float clamped = std::clamp(std::trunc(alpha), 0.0f, 255.0f);
  return {1, static_cast<std::uint8_t>(clamped), tint};
}

}  // namespace tovel::chara
