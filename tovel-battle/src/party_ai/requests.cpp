/*
 * Builds the messages members post to the party AI and the values that go with them. A message
 * kind is a category family in the high half joined with the target's id in the low half, and the
 * delay depends on the volume and on the urgent mark of the member concerned. post_request
 * addresses another member or nobody, while request_self uses the member as both sender and
 * addressee.
 */
#include "tovel/battle/party_ai/requests.h"

#include "tovel/battle/geometry.h"
#include "tovel/battle/party_ai/queries.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::party_ai {
namespace {

// A member's id as the low half of a request code; a slot without an AI record (or none)
// is -1, which fills the whole code.
std::uint32_t id_bits(const PartyAi& party_ai, std::optional<Slot> slot) {
  const std::uint16_t id = slot ? party_ai.member_id(*slot) : MemberAi::kNoId;
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(id)));
}

std::int16_t sender_id(const PartyAi& party_ai, std::optional<Slot> slot) {
  return static_cast<std::int16_t>(slot ? party_ai.member_id(*slot) : MemberAi::kNoId);
}

}  // namespace

// Distance between the two centers less both body radii, so it turns negative when the bodies
// overlap.
std::uint32_t body_gap(std::uint8_t volume, const Scene& scene, Slot from, std::optional<Slot> other) {
  const Chara& a = scene.at(from);
  if (!other) return kNoGap;
  const Chara& b = scene.at(*other);
  if (!scene.contains(*other)) return kNoGap;
  const std::uint32_t d = distance_2d(volume, a.center, b.center);
  return ps2f::sub(d, ps2f::add(b.head().body_radius, a.head().body_radius));
}

std::uint16_t request_delay(std::uint8_t volume, const PartyAi& party_ai, Slot member) {
  // Looked up before the volume test, so a member without an AI record is fatal in the first
  // volume too.
  const MemberAi& ai = member_ai(party_ai, member);
  if (volume == 0) return 30;
  return ai.urgent != 0 ? 30 : 1;
}

void post_request(const Tables& tables, PartyAi& party_ai, Slot sender, std::optional<Slot> addressee,
                  std::optional<Slot> target, std::uint32_t family, std::uint32_t family_with_value,
                  std::int32_t value) {
  // A value of -1 stands for no value and selects the plain family.
  const std::uint32_t kind = (value == -1 ? family : family_with_value) | id_bits(party_ai, target);
  // Nobody addressed: the delay of a member that wants no cure now.
  const std::uint16_t delay = addressee ? request_delay(tables.volume, party_ai, *addressee)
                                        : (tables.volume == 0 ? 30 : 1);
  (void)party_ai.post(kind, sender_id(party_ai, sender), sender_id(party_ai, addressee), 0, delay, value,
                      std::nullopt);
}

void request_self(std::uint8_t volume, PartyAi& party_ai, Slot member, std::uint32_t family,
                  std::optional<Slot> target, std::int32_t value) {
  const std::int16_t id = sender_id(party_ai, member);
  (void)party_ai.post(family | id_bits(party_ai, target), id, id, 0, request_delay(volume, party_ai, member), value,
                      std::nullopt);
  // Has to follow the post, because request_delay reads the urgent mark to choose between 30 and
  // 1.
  party_ai.clear_urgent(member);
}

}  // namespace tovel::battle::party_ai
