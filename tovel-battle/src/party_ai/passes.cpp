#include "tovel/battle/party_ai/passes.h"

#include <limits>

#include "tovel/battle/skill.h"

namespace tovel::battle::party_ai {

std::int32_t skill_class(const Tables& tables, std::uint32_t skill) {
  if (skill > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) return -1;
  return skill_target_kind(tables.skills, static_cast<std::int32_t>(skill));
}

bool pass_due(std::uint8_t volume, std::uint8_t pass, std::uint8_t control_state, bool urgent,
              std::int32_t decision_count) {
  const std::uint8_t allow = pass == kCurePass ? 0x08 : 0x10;
  if ((control_state & allow) == 0) return false;
  if (urgent) return true;
  const std::int32_t period = volume != 0 ? 35 : pass == kCurePass ? 55 : 90;
  return decision_count % period == 0;
}

std::vector<std::uint16_t> expand_priority(std::span<const std::uint16_t> row, const std::array<std::int16_t, 6>& all,
                                           const std::array<std::int16_t, 6>& ordered, std::int32_t preference) {
  std::vector<std::uint16_t> out;
  const bool past = preference < 0 || preference > 5;
  for (std::uint16_t e : row) {
    if (e < 0x8000) {
      out.push_back(e);
    } else if (e == kPreferredKinds) {
      out.push_back(past ? std::uint16_t{0} : static_cast<std::uint16_t>(ordered[static_cast<std::size_t>(preference)]));
      for (std::size_t i = 0; i < ordered.size(); ++i) {
        if (past || i != static_cast<std::size_t>(preference)) out.push_back(static_cast<std::uint16_t>(ordered[i]));
      }
    } else if (e == kAllKinds) {
      for (std::int16_t k : all) out.push_back(static_cast<std::uint16_t>(k));
    }
  }
  return out;
}

}  // namespace tovel::battle::party_ai
