#pragma once
// The battle's shared services around the party: the copies between a slot and its follow
// record, the members' facing, the follow-mode dispatch of a member's motion requests, and
// the runner that carries out the queued Affect notes of an action step.
#include <array>
#include <cstdint>
#include <vector>

#include "tovel/battle/affect.h"
#include "tovel/battle/note.h"
#include "tovel/battle/party_ai.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle {

// The follow record's copy back into its slot: `motion` and `target` from the record, bits
// 3 to 6 of `motion_flags` from its four bytes (other bits kept), `up` from `up_copy` and
// `msg_id` the slot's member id (-1 without a member record). Nothing without a record.
void sync_follow_to_chara(Scene& scene, const PartyAi& party_ai, Slot slot);

// The member record whose `slot` is the slot (the first by key), else the one keyed by
// it, faces the angle (angle units); the slot's follow record (made when missing) takes
// the angle in radians as its heading.
void set_member_facing(PartyAi& party_ai, Slot slot, std::int16_t angle);

namespace follow {

// A motion request of a party member: its kind and three values (for the follow modes the
// member's slot, then its target as a tag, nonzero when there is one, and a slot), and the two points a
// blocked follow mode hands over with kind 6 (where the member is and where it makes for).
struct MemberRequest {
  std::uint32_t kind = 0;
  std::array<std::int32_t, 3> values{};
  std::array<ps2f::Vec4, 2> points{};
  bool operator==(const MemberRequest&) const = default;
};

// The member's own motion object that the follow dispatch wraps: its first operation
// takes the requests the follow modes do not.
class MemberMotion {
 public:
  virtual ~MemberMotion() = default;
  virtual std::int32_t request(const MemberRequest& request, Scene& scene, PartyAi& party_ai, std::int32_t a,
                               std::int32_t b) = 0;
};

// The follow dispatch over these requests is `follow::dispatch` (tovel/battle/follow/modes.h).

}  // namespace follow

// Copies the queued notes up to the list's end marker, and after each Affect note on a
// slot inserts the notes its effect raises (caused by `by` when that is a slot). An
// Affect on anyone not yet resolved to a slot is copied without running.
Notes run_affect_notes(const std::vector<SkillRow>& skills, Scene& scene, const AffectEnv& env, Notes notes,
                       Rand& rand);

}  // namespace tovel::battle
