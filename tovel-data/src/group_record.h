#pragma once
// The reader behind store::read_group_record, for its explicit instantiations beside each
// group's accessor; nothing else includes this, so no other file compiles a reader again.
#include "tovel/data/store.h"

namespace tovel::store {

template <class T>
T read_group_record(TableReader& reader) {
  return T::read(reader);
}

}  // namespace tovel::store
