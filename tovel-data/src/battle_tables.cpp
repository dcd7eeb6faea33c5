/*
 * Fetches a volume's Battle record through the shared store and instantiates its group reader
 * here.
 */
#include "tovel/data/battle_tables.h"

#include "tovel/data/store.h"

#include "group_record.h"

namespace tovel::store {

const Battle& battle(Volume volume) { return instance().group<Battle>(volume, Group::Battle, &Battle::read); }

template Battle read_group_record<Battle>(TableReader&);

}  // namespace tovel::store
