#include "tovel/data/effect_tables.h"

#include "tovel/data/store.h"

#include "group_record.h"

namespace tovel::store {

const Effect& effect(Volume volume) { return instance().group<Effect>(volume, Group::Effect, &Effect::read); }

template Effect read_group_record<Effect>(TableReader&);

}  // namespace tovel::store
