#include "tovel/battle/party_motions.h"

#include <bit>

#include <fmt/format.h>

#include "tovel/data/fatal.h"

namespace tovel::battle {
namespace {

// A list the generated group holds fewer entries of than the controls index is a build
// that went wrong, not a disc to refuse.
void need(std::string_view field, std::size_t count, std::size_t wanted) {
  if (count < wanted) tovel::fatal(fmt::format("Combat's {}: {} entries, {} needed", field, count, wanted));
}

}  // namespace

CorylData CorylData::from(const Combat& group) {
  need("dam_actu", group.dam_actu.size(), 3);
  CorylData d;
  d.clips.assign(group.player_anims.begin(), group.player_anims.end());
  // The console keeps the speed as a float the controls read as its bits' integer.
  d.walk_speed = std::bit_cast<std::int32_t>(group.tsp);
  for (std::size_t i = 0; i < d.rumble.size(); ++i) d.rumble[i] = group.dam_actu[i];
  return d;
}

CorylData CorylData::load(Volume volume) { return from(store::combat(volume)); }

std::string_view CorylData::clip(std::int16_t act) const {
  if (act < 0 || static_cast<std::size_t>(act) >= clips.size()) return {};
  return clips[static_cast<std::size_t>(act)];
}

FellowData FellowData::from(const Combat& group) {
  need("fp_angle_offset", group.fp_angle_offset.size(), 4);
  FellowData d;
  for (const combat_types::Clips22& row : group.fellow_anims) d.clip_rows.emplace_back(row.begin(), row.end());
  d.keep_range = std::bit_cast<std::uint32_t>(group.fp_ok_range);
  d.second_value = std::bit_cast<std::uint32_t>(group.cfofp);
  d.angle_before = static_cast<std::int16_t>(group.fp_angle_before);
  for (std::size_t i = 0; i < d.angle_offsets.size(); ++i)
    d.angle_offsets[i] = static_cast<std::int16_t>(group.fp_angle_offset[i]);
  return d;
}

FellowData FellowData::load(Volume volume) { return from(store::combat(volume)); }

std::string_view FellowData::clip(std::int16_t kind, std::int16_t act) const {
  if (kind < 1 || act < 0 || static_cast<std::size_t>(kind - 1) >= clip_rows.size()) return {};
  const std::vector<std::string>& row = clip_rows[static_cast<std::size_t>(kind - 1)];
  if (static_cast<std::size_t>(act) >= row.size()) return {};
  return row[static_cast<std::size_t>(act)];
}

}  // namespace tovel::battle
