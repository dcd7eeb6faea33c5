/*
 * Hands out a volume's Stream tables from the shared store, either as a plain reference or as an
 * expected that carries an error string.
 */
#include "tovel/data/stream_tables.h"

#include "tovel/data/store.h"

#include "group_record.h"

namespace tovel::store {

const Stream& stream(Volume volume) { return instance().group<Stream>(volume, Group::Stream, &Stream::read); }

std::expected<const Stream*, std::string> stream_checked(Volume volume) {
  return instance().group_checked<Stream>(volume, Group::Stream, &Stream::read);
}

template Stream read_group_record<Stream>(TableReader&);

}  // namespace tovel::store
