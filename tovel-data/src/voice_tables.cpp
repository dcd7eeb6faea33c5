/*
 * Hands out the Voice tables from the shared store, for a given volume or in their current form.
 */
#include "tovel/data/voice_tables.h"

#include "tovel/data/store.h"

#include "group_record.h"

namespace tovel::store {

const Voice& voice(Volume volume) { return instance().group<Voice>(volume, Group::Voice, &Voice::read); }
const Voice& voice_current() { return instance().current<Voice>(Group::Voice, &Voice::read); }

template Voice read_group_record<Voice>(TableReader&);

}  // namespace tovel::store
