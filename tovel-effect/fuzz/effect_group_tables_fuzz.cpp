// Any bytes as the effect group through the store's checked loader, then every table the
// effect world builds from the rows alone: a record or the store's message, never a crash.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tovel/data/effect_tables.h"
#include "tovel/data/store.h"
#include "tovel/effect/particle/tables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovel;
  const std::vector<std::uint8_t> bytes(data, data + size);
  const auto loaded = store::decode_group<Effect>(bytes, "fuzz's effect", &store::read_group_record<Effect>);
  if (!loaded) return 0;
  const Effect& group = *static_cast<const Effect*>(loaded->record);
  for (std::size_t n = 0; n < group.generators.size(); ++n)
    (void)effect::particle::generator_row(group.generators, group.generators_va, n);
  (void)effect::particle::force_fields(group.force_fields, group.force_fields_va);
  (void)effect::particle::system_tables(group);
  return 0;
}
