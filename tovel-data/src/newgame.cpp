#include "tovel/data/newgame.h"

#include "tovel/data/store.h"

namespace tovel::store {

const NewGame& newgame(Volume volume) { return instance().group<NewGame>(volume, Group::NewGame, &NewGame::read); }

}  // namespace tovel::store
