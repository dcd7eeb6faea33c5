// Decodes arbitrary bytes as the title's, the fonts' and the loading display's table
// files through the store's checked loader: a record or a message, never a crash.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tovel/data/store.h"
#include "tovel/data/title_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovel;
  const std::vector<std::uint8_t> bytes(data, data + size);
  (void)store::decode_group<Title>(bytes, "fuzz's title", &store::read_group_record<Title>);
  (void)store::decode_group<Fonts>(bytes, "fuzz's fonts", &store::read_group_record<Fonts>);
  (void)store::decode_group<LoadDisp>(bytes, "fuzz's loaddisp", &store::read_group_record<LoadDisp>);
  return 0;
}
