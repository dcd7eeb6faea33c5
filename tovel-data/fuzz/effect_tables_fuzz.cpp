// Decodes arbitrary bytes as the effect, staff-roll and stream groups' table files through the store's checked
// loader: a record or a message, never a crash.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tovel/data/effect_tables.h"
#include "tovel/data/store.h"
#include "tovel/data/stream_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovel;
  const std::vector<std::uint8_t> bytes(data, data + size);
  (void)store::decode_group<Effect>(bytes, "fuzz's effect", &store::read_group_record<Effect>);
  (void)store::decode_group<StfRoll>(bytes, "fuzz's staff roll", &store::read_group_record<StfRoll>);
  (void)store::decode_group<Stream>(bytes, "fuzz's stream", &store::read_group_record<Stream>);
  return 0;
}
