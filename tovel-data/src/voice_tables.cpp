#include "tovel/data/voice_tables.h"

#include "tovel/data/store.h"

namespace tovel::store {

const Voice& voice(Volume volume) { return instance().group<Voice>(volume, Group::Voice, &Voice::read); }
const Voice& voice_current() { return instance().current<Voice>(Group::Voice, &Voice::read); }

}  // namespace tovel::store
