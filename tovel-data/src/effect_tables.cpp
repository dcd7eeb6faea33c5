#include "tovel/data/effect_tables.h"

#include "tovel/data/store.h"

namespace tovel::store {

const Effect& effect(Volume volume) { return instance().group<Effect>(volume, Group::Effect, &Effect::read); }

}  // namespace tovel::store
