// Random text through the reader of the finders' canned answers, which the demonstration
// image brings on its disc: it installs them or gives a reason, and a seam it installed
// answers for a volume or says it is not ported, never crashing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tovel/gen/seams.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto installed = tovel::seam::install_canned(text);
  if (!installed && installed.error().empty()) std::abort();
  return 0;
}
