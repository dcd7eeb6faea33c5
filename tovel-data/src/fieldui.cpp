/*
 * Fetches one volume's FieldUi record through the shared store instance, and instantiates here the
 * template that reads it from a table.
 */
#include "tovel/data/fieldui.h"

#include "tovel/data/store.h"

#include "group_record.h"

namespace tovel::fieldui {

TOVEL_RECORD_APART_DEFINE(FieldUi)

}  // namespace tovel::fieldui

namespace tovel::store {

const FieldUi& fieldui(Volume volume) { return instance().group<FieldUi>(volume, Group::FieldUi, &FieldUi::read); }

template FieldUi read_group_record<FieldUi>(TableReader&);

}  // namespace tovel::store
