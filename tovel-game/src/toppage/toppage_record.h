#pragma once
// The session's top page maker with the page's screen made by the given maker: the disc's
// own for the game, a built page for tests of the road through the session.
#include "tovel/game/session.h"
#include "tovel/game/toppage_scene.h"

namespace tovel {

SetupResult make_top_page_record(Session& session, desktop::SaveContext save, EventMachineBox events,
                                 TopPageScreenMaker make_screen);

}  // namespace tovel
