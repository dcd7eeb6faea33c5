#include "tovel/battle/party_ai.h"

namespace tovel::battle {

FollowAi& FollowAi::get_or_insert(std::map<Slot, FollowAi>& map, Slot slot) {
  // The one place a follow record is made: the defaults live in the record itself.
  return map.try_emplace(slot).first->second;
}

std::uint16_t PartyAi::member_id(Slot slot) const {
  const auto it = member_ai.find(slot);
  return it == member_ai.end() ? 0xFFFF : it->second.ai_id;
}

std::uint8_t PartyAi::item_byte(Slot slot) const {
  const auto it = member_ai.find(slot);
  return it == member_ai.end() ? 0 : it->second.item;
}

}  // namespace tovel::battle
