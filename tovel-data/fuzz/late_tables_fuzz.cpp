// Decodes arbitrary bytes as the party chat, talk, voice, book and race groups' table
// files through the store's checked loader: a record or a message, never a crash.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tovel/data/book_tables.h"
#include "tovel/data/party_chat_tables.h"
#include "tovel/data/race_tables.h"
#include "tovel/data/store.h"
#include "tovel/data/talk_tables.h"
#include "tovel/data/voice_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovel;
  const std::vector<std::uint8_t> bytes(data, data + size);
  (void)store::decode_group<PartyChat>(bytes, "fuzz's party_chat", &store::read_group_record<PartyChat>);
  (void)store::decode_group<Talk>(bytes, "fuzz's talk", &store::read_group_record<Talk>);
  (void)store::decode_group<Voice>(bytes, "fuzz's voice", &store::read_group_record<Voice>);
  (void)store::decode_group<Book>(bytes, "fuzz's book", &store::read_group_record<Book>);
  (void)store::decode_group<Race>(bytes, "fuzz's race", &store::read_group_record<Race>);
  return 0;
}
