/*
 * Hands out a volume's world tables through the shared store instance, either directly or with an
 * error string, and instantiates the group reader for them.
 */
#include "tovel/data/world_tables.h"

#include "tovel/data/store.h"

#include "group_record.h"

namespace tovel::store {

const World& world(Volume volume) { return instance().group<World>(volume, Group::World, &World::read); }

std::expected<const World*, std::string> world_checked(Volume volume) {
  return instance().group_checked<World>(volume, Group::World, &World::read);
}

template World read_group_record<World>(TableReader&);

}  // namespace tovel::store
