/*
 * Checks, repairs, decodes and encodes UTF-8. The checking, repairing and decoding all rest on one
 * scanner, which measures the sequence at a position or reports how many bytes are broken there.
 * Callers must pass it a position inside the text, since it reads the first byte unchecked.
 */
#include "tovel/data/utf8.h"

#include <cstdint>

namespace tovel::utf8 {

namespace {

// The length of the well-formed sequence at `i`, or 0 with `bad` set to how many bytes
// make the maximal ill-formed part there.
std::size_t sequence(std::string_view s, std::size_t i, std::size_t& bad) {
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = at(i);
  if (c < 0x80) return 1;
  std::size_t n;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    // After 0xE0 or 0xF0 a lower second byte would be an overlong form; after 0xED a higher one
    // would be a surrogate, and after 0xF4 a value past U+10FFFF.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    bad = 1;
    return 0;
  }
  for (std::size_t k = 1; k < n; ++k) {
    if (i + k >= s.size()) {
      // The k bytes before the end were well-formed so far, so they count as one broken part.
      bad = k;
      return 0;
    }
    unsigned char b = at(i + k);
    bool ok = k == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
    if (!ok) {
      bad = k;
      return 0;
    }
  }
  return n;
}

}  // namespace

bool valid(std::string_view bytes) {
  for (std::size_t i = 0, bad = 0; i < bytes.size();) {
    std::size_t n = sequence(bytes, i, bad);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0, bad = 0; i < bytes.size();) {
    std::size_t n = sequence(bytes, i, bad);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // Skips just the broken part: E2 82 41 gives one U+FFFD, then "A". bad is at least 1, so the
      // loop moves on.
      i += bad;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

// An ill-formed sequence yields U+FFFD with length 1, whatever the size of the broken part, so a
// caller stepping by length still advances.
char32_t decode_at(std::string_view bytes, std::size_t i, std::size_t& length) {
  std::size_t bad = 0;
  length = sequence(bytes, i, bad);
  if (length == 0) {
    length = 1;
    return 0xFFFD;
  }
  const auto at = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(bytes[i + k])); };
  // Indexed by sequence length. E3 81 82 has length 3: 0xE3 & 0x0F is 3, then 0xC1, then 0x3042.
  static constexpr char32_t kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t cp = at(0) & kLeadBits[length];
  for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (at(k) & 0x3F);
  return cp;
}

void append(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace tovel::utf8
