#include "tovel/data/fieldui.h"

#include "tovel/data/store.h"

namespace tovel::store {

const FieldUi& fieldui(Volume volume) { return instance().group<FieldUi>(volume, Group::FieldUi, &FieldUi::read); }

}  // namespace tovel::store
