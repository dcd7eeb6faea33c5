// A press schedule and a pad log as any bytes: the first byte picks the reader, the rest is
// its text (the pad log's read line by line, as the replay reads its file). Each ends in a
// value or its message, never a stop.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tovel/game/padlog.h"
#include "tovel/game/press.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 1) == 0) {
    (void)tovel::parse_press_schedule(text);
    return 0;
  }
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    (void)tovel::parse_pad_log_line(line);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return 0;
}
