/*
 * Hands out a volume's Talk and Race tables from the shared store, and explicitly instantiates the
 * record reader for each of the two types.
 */
#include "tovel/data/race_tables.h"
#include "tovel/data/store.h"
#include "tovel/data/talk_tables.h"

#include "group_record.h"

namespace tovel::store {

const Talk& talk(Volume volume) { return instance().group<Talk>(volume, Group::Talk, &Talk::read); }
const Race& race(Volume volume) { return instance().group<Race>(volume, Group::Race, &Race::read); }

template Race read_group_record<Race>(TableReader&);
template Talk read_group_record<Talk>(TableReader&);

}  // namespace tovel::store
