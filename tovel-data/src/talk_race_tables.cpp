#include "tovel/data/race_tables.h"
#include "tovel/data/store.h"
#include "tovel/data/talk_tables.h"

namespace tovel::store {

const Talk& talk(Volume volume) { return instance().group<Talk>(volume, Group::Talk, &Talk::read); }
const Race& race(Volume volume) { return instance().group<Race>(volume, Group::Race, &Race::read); }

}  // namespace tovel::store
