#pragma once
// The session's title maker with the title's players given: the game's own, or a recorded
// title sequence for the benchmarks of the road through the session.
#include "tovel/game/session.h"
#include "tovel/game/title_scene.h"

namespace tovel {

SetupResult make_title_record(Session& session, bool first, TitleSeams seams);

}  // namespace tovel
