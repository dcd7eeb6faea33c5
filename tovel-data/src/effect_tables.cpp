/*
 * Fetches two per-volume tables from the shared store instance, each parsed by its type's own read
 * function.
 */
#include "tovel/data/effect_tables.h"

#include "tovel/data/store.h"

#include "group_record.h"

namespace tovel::store {

const Effect& effect(Volume volume) { return instance().group<Effect>(volume, Group::Effect, &Effect::read); }

// A failure comes back as text for the caller to handle.
std::expected<const StfRoll*, std::string> stfroll(Volume volume) {
  return instance().group_checked<StfRoll>(volume, Group::StfRoll, &StfRoll::read);
}

template Effect read_group_record<Effect>(TableReader&);
template StfRoll read_group_record<StfRoll>(TableReader&);

}  // namespace tovel::store
