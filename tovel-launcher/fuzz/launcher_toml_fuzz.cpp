// launcher.toml's line reader on any bytes: it never fails, and whatever it reads it
// writes back in a form that reads the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tovel/data/fatal.h"
#include "tovel/launcher/launcher_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  tovel::LauncherSettings s = tovel::parse_launcher_settings(text);
  auto written = tovel::launcher_settings_text(s);
  if (written && tovel::parse_launcher_settings(*written) != s) tovel::fatal("launcher.toml did not read back");
  return 0;
}
