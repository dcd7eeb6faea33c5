#pragma once
// The demonstration's answers as the areas take them (tovel/data/demo_answers.h): the
// running speed and the members' motion record into each area's combat set-up, and the
// towns' descriptors into the town builder. Only the demonstration's port data carries
// the file; on any other disc there are no answers and each place says what is not
// ported yet, as it did.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tovel/battle/follow/modes.h"
#include "tovel/data/demo_answers.h"
#include "tovel/data/disc_source.h"
#include "tovel/world/town/area.h"

namespace tovel::combat {
struct CombatSetup;
}

namespace tovel::world {

struct AreaAnswers {
  // Console floats.
  std::optional<std::uint32_t> run_speed;
  std::optional<battle::follow::MotionRecord> member_motion;
  // The foe kinds' body files, (kind, file) in the file's order.
  std::vector<std::pair<std::int32_t, std::string>> foe_bodies;
  // Towns 0 to 5.
  std::array<std::optional<town::TownDescriptor>, 6> towns;

  static AreaAnswers of(const answers::Answers& answers);
  // The town's descriptor the answers give; none for a town they do not name.
  const town::TownDescriptor* town(std::int32_t town) const;
  // The set-up with the answers it takes put in (the running speed, the motion record).
  std::shared_ptr<const combat::CombatSetup> fill(std::shared_ptr<const combat::CombatSetup> setup) const;
};

// The disc's answers from its port data's TOVEL/ANSWERS.TXT; none when it has none (a
// real disc). A file that does not read is "{file}: {why}".
std::expected<std::shared_ptr<const AreaAnswers>, std::string> load_area_answers(const DiscSource& source);

}  // namespace tovel::world
