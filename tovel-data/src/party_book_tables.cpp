/*
 * Fetches the PartyChat and Book records of a volume through the shared store, and instantiates
 * the group record reader for both types so that it is compiled here.
 */
#include "tovel/data/book_tables.h"
#include "tovel/data/party_chat_tables.h"
#include "tovel/data/store.h"

#include "group_record.h"

namespace tovel {

TOVEL_RECORD_APART_DEFINE(Book)

}  // namespace tovel

namespace tovel::store {

const PartyChat& party_chat(Volume volume) {
  return instance().group<PartyChat>(volume, Group::PartyChat, &PartyChat::read);
}
const Book& book(Volume volume) { return instance().group<Book>(volume, Group::Book, &Book::read); }

template Book read_group_record<Book>(TableReader&);
template PartyChat read_group_record<PartyChat>(TableReader&);

}  // namespace tovel::store
