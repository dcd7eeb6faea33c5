#include <string>

#include "tovel/data/disc_source.h"

namespace tovel {
namespace {

// The length of the valid UTF-8 sequence at `p`, or 0 when it is not one.
std::size_t sequence_length(ByteView b, std::size_t p) {
  const std::uint8_t c = b[p];
  if (c < 0x80) return 1;
  std::size_t n;
  std::uint32_t min;
  if ((c & 0xE0) == 0xC0) n = 2, min = 0x80;
  else if ((c & 0xF0) == 0xE0) n = 3, min = 0x800;
  else if ((c & 0xF8) == 0xF0) n = 4, min = 0x10000;
  else return 0;
  if (b.size() - p < n) return 0;
  std::uint32_t cp = c & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) {
    if ((b[p + i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b[p + i] & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

std::string lossy_utf8(ByteView bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t p = 0; p < bytes.size();) {
    if (std::size_t n = sequence_length(bytes, p)) {
      out.append(reinterpret_cast<const char*>(bytes.data() + p), n);
      p += n;
    } else {
      out += "\xEF\xBF\xBD";
      ++p;
    }
  }
  return out;
}

bool is_utf8(ByteView bytes) {
  for (std::size_t p = 0; p < bytes.size();) {
    std::size_t n = sequence_length(bytes, p);
    if (!n) return false;
    p += n;
  }
  return true;
}

}  // namespace tovel
