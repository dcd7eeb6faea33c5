#pragma once
// The follow modes a party member's motion requests carry out: they turn the member and
// set its follow flags, and hand a blocked way over to the member's own motion.
#include <array>
#include <cstdint>
#include <optional>

#include "tovel/battle/battle_world.h"
#include "tovel/battle/fellow.h"
#include "tovel/battle/party_ai.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"

namespace tovel::battle::follow {

// The motion request kind a blocked mode hands over, and the control kinds that steer
// around what blocks the way or probe ahead and hand over.
inline constexpr std::uint32_t kBlockedWay = 6;
inline constexpr std::uint32_t kSteerControl = 1, kProbeControl = 2;

// The member motion's parameters: the distance members keep from the leader (console
// float), the step factor a steer's probe length is measured in (console float) and the
// angle each party position (0 for anyone else) stands off by, 16-bit units.
struct MotionRecord {
  std::uint32_t follow_distance = 0;
  std::uint32_t step_factor = 0;
  std::array<std::int16_t, 4> formation{};
};

// What the follow modes read besides the scene and the party AI.
struct FollowCx {
  const Tables& tables;
  BattleWorld& world;
  // The member's own motion: it takes the kind-6 requests.
  MemberMotion& handler;
  // The party's first member.
  std::optional<Slot> leader;
  std::uint32_t control = 0;
  // The member motion's step factor: a steer's probe length is it times the member's step.
  std::uint32_t step_factor = 0;
  // Where a steer writes the heading it chose (radians).
  std::uint32_t steer_heading = 0;
  // The formation: the distance members keep from the leader, the character ids of the
  // party's three positions and the angle each position (0 for anyone else) stands off by.
  std::uint32_t follow_distance = 0;
  std::array<std::int32_t, 3> party_ids{-1, -1, -1};
  std::array<std::int16_t, 4> formation{};
};

// Kind 3: a listed target whose state word is not 1 gives the member's target heading
// and whole gap, and turns the member toward it when farther than the turn distance
// (unless its follow mode turns it on its own).
void face_target(FollowCx& cx, Slot member, std::optional<Slot> target, Scene& scene, PartyAi& party_ai);

// Kind 2: a listed target (its near image on a wrapping field) gives the member's target
// heading and whole gap between the bodies; the member turns toward it (on the first volume
// only past the turn distance), steers or hands over a blocked way, and its follow flags
// start and stop it by the engage, hold and act distances.
void chase_target(FollowCx& cx, Slot member, std::optional<Slot> target, Scene& scene, PartyAi& party_ai,
                  std::int32_t a, std::int32_t b);

// Kind 4: the member keeps its formation place around the listed leader: it heads for
// the place while the leader is more than 200.0 off, starts past 280.0 from it, stops
// within 70.0 or nearer the leader than the follow distance, and takes the leader's
// heading as it settles.
void keep_formation(FollowCx& cx, Slot member, Scene& scene, PartyAi& party_ai, std::int32_t a, std::int32_t b);

// Kind 5: the member makes way for the party's first member: it turns away from the
// leader while near, around once it is past 260.0, and hands a blocked way over (the
// handler's non-zero answer is returned). Without a listed leader its follow flags clear.
std::int32_t give_way(FollowCx& cx, Slot member, Scene& scene, PartyAi& party_ai, std::int32_t a, std::int32_t b);

// The follow mode of a request kind (2 to 5) for the member and the target its request
// names; the answer is give way's, 0 for the others. Other kinds go to the member's own
// motion, whose answer comes back.
std::int32_t run_mode(FollowCx& cx, const MemberRequest& request, Slot member, std::optional<Slot> target,
                      Scene& scene, PartyAi& party_ai, std::int32_t a, std::int32_t b);

// A member's motion request: kinds 2 to 5 run the follow mode for the member its first
// value names and the target its other two name (a tag, nonzero for a target, and the
// slot), answering the mode's answer (a blocked way's hand-over when giving way, else 0),
// so party motion can pass on whether the member's own motion took the way over; any
// other kind goes to the member's own motion, whose answer comes back.
std::int32_t dispatch(FollowCx& cx, const MemberRequest& request, Scene& scene, PartyAi& party_ai, std::int32_t a,
                      std::int32_t b);

}  // namespace tovel::battle::follow
