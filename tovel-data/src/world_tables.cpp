#include "tovel/data/world_tables.h"

#include "tovel/data/store.h"

namespace tovel::store {

const World& world(Volume volume) { return instance().group<World>(volume, Group::World, &World::read); }

}  // namespace tovel::store
