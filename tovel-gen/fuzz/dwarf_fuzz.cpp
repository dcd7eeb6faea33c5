// DWARF 1 sections from a disc: parsing and converting every named struct must end with
// a layout or a message, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "tovel/gen/dtype.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto model = tovel::dtype::TypeModel::parse(tovel::ByteView(data, size));
  if (!model) return 0;
  auto shared = std::make_shared<const tovel::dtype::TypeModel>(std::move(*model));
  tovel::dtype::install(shared);
  for (const auto& e : shared->section().entries()) {
    if (e.null || e.name().empty()) continue;
    (void)tovel::dtype::struct_layout(e.name());
  }
  return 0;
}
