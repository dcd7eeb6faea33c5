#include "tovel/data/battle_tables.h"

#include "tovel/data/store.h"

namespace tovel::store {

const Battle& battle(Volume volume) { return instance().group<Battle>(volume, Group::Battle, &Battle::read); }

}  // namespace tovel::store
