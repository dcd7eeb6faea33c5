/*
 * Fetches the Combat record of a given volume or of the store's current one, and instantiates its
 * group reader here.
 */
#include "tovel/data/combat_tables.h"

#include "tovel/data/store.h"

#include "group_record.h"

namespace tovel::store {

const Combat& combat(Volume volume) { return instance().group<Combat>(volume, Group::Combat, &Combat::read); }

const Combat& combat_current() { return instance().current<Combat>(Group::Combat, &Combat::read); }

template Combat read_group_record<Combat>(TableReader&);

}  // namespace tovel::store
