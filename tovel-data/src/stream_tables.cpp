#include "tovel/data/stream_tables.h"

#include "tovel/data/store.h"

namespace tovel::store {

const Stream& stream(Volume volume) { return instance().group<Stream>(volume, Group::Stream, &Stream::read); }

}  // namespace tovel::store
