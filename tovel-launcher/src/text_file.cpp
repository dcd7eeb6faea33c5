/*
 * Replaces whole files and trims Unicode white space from UTF-8 text. Trimming decodes one code
 * point at a time from either end and returns a view into the caller's text, which must outlive
 * it.
 */
#include "text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tovel/data/file_io.h"
#include "tovel/data/utf8.h"
#include "tovel/launcher/unique_fd.h"

namespace tovel {

std::expected<void, std::string> replace_file(const std::filesystem::path& path, std::string_view text) {
  if (auto written = write_replacing(path, text); !written) return std::unexpected(written.error().text());
  return {};
}

namespace {

// The code point starting at s[i] and its length; a broken sequence reads as one byte.
std::pair<char32_t, std::size_t> decode_at(std::string_view s, std::size_t i) {
  auto b = static_cast<unsigned char>(s[i]);
  std::size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  if (len == 1 || i + len > s.size()) return {b, 1};
  // The mask keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for four. E3
  // 80 80 starts as 3 and becomes 0x3000 after two shifts, a space that trim_unicode removes.
  char32_t c = b & (0x3F >> (len - 1));
  for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return {c, len};
}

bool unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

std::string_view trim_unicode(std::string_view s) {
  while (!s.empty()) {
    auto [c, len] = decode_at(s, 0);
    if (!unicode_space(c)) break;
    s.remove_prefix(len);
  }
  while (!s.empty()) {
    // Step back to the start of the last code point.
    std::size_t start = s.size() - 1;
    while (start > 0 && s.size() - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    auto [c, len] = decode_at(s, start);
    // The decoded sequence must end exactly at the end of the text. In "a" followed by a stray
    // 0x80 the step back lands on "a", whose length 1 does not reach 2, so trimming stops.
    if (start + len != s.size() || !unicode_space(c)) break;
    s.remove_suffix(len);
  }
  return s;
}

}  // namespace tovel
