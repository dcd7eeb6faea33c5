// settings.toml as any bytes: reading and rewriting must neither crash nor lose a
// setting line that reads.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tovel/data/fatal.h"
#include "tovel/game/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  tovel::Settings s = tovel::parse_settings(text);
  std::string rewritten = tovel::write_settings(text, {});
  if (!(tovel::parse_settings(rewritten) == s)) tovel::fatal("a rewrite changed the settings");
  return 0;
}
