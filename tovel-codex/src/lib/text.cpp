// ICU's C API gives the full mappings; each character is mapped alone, so no mapping
// depends on its neighbours (no final-sigma rule), as the search's tokens expect.
#include "tovel/codex/text.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "tovel/data/utf8.h"

namespace tovel::codex::text {

namespace {

using CaseMap = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

char ascii_mapped(char a, bool lower) {
  if (lower && a >= 'A' && a <= 'Z') return static_cast<char>(a - 'A' + 'a');
  if (!lower && a >= 'a' && a <= 'z') return static_cast<char>(a - 'a' + 'A');
  return a;
}

void append_icu_mapped(char32_t c, std::string& out, CaseMap map) {
  UChar in[2];
  int32_t in_length = 0;
  UBool bad = false;
  U16_APPEND(in, in_length, 2, static_cast<UChar32>(c), bad);
  if (bad) {
    utf8::append(c, out);
    return;
  }
  // No full mapping of one character is longer than three, each at most a pair.
  UChar mapped[8];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = map(mapped, 8, in, in_length, "", &status);
  if (U_FAILURE(status) || length > 8) {
    utf8::append(c, out);
    return;
  }
  for (int32_t i = 0; i < length;) {
    UChar32 m = 0;
    U16_NEXT(mapped, i, length, m);
    utf8::append(static_cast<char32_t>(m), out);
  }
}

// A character's mapping depends on nothing but the character, and a volume's names repeat
// the same few non-ASCII ones (the glyph escapes, the full-width digits) thousands of times:
// the Database lowers every name of a codex as it loads, and each ICU call costs far more
// than the lookup. Each loading thread keeps its own small table of the last ones mapped.
struct MappedChar {
  char32_t c = 0;  // 0: an empty entry; ASCII never comes here
  bool lower = false;
  std::uint8_t size = 0;
  std::array<char, 14> bytes{};  // three characters of at most four bytes each
};
thread_local std::array<MappedChar, 64> t_mapped;

void append_mapped(char32_t c, std::string& out, CaseMap map) {
  const bool lower = map == &u_strToLower;
  if (c < 0x80) {
    out.push_back(ascii_mapped(static_cast<char>(c), lower));
    return;
  }
  MappedChar& slot = t_mapped[(c ^ (c >> 6) ^ (lower ? 0x20 : 0)) & 63];
  if (slot.c != c || slot.lower != lower) {
    std::string mapped;
    append_icu_mapped(c, mapped, map);
    if (mapped.size() > slot.bytes.size()) {
      out += mapped;
      return;
    }
    slot.c = c;
    slot.lower = lower;
    slot.size = static_cast<std::uint8_t>(mapped.size());
    std::copy(mapped.begin(), mapped.end(), slot.bytes.begin());
  }
  out.append(slot.bytes.data(), slot.size);
}

// False at the first byte that starts no valid character, when `only_valid` asks for it.
bool append_mapped_text(std::string_view utf8, std::string& out, CaseMap map, bool only_valid) {
  const bool lower = map == &u_strToLower;
  for (std::size_t i = 0; i < utf8.size();) {
    // ASCII, most of every name, needs no decoding.
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      out.push_back(ascii_mapped(utf8[i], lower));
      ++i;
      continue;
    }
    std::size_t length = 1;
    const char32_t c = utf8::decode_at(utf8, i, length);
    // A U+FFFD of the text itself is three bytes long; one byte is the decoder's stand-in.
    if (only_valid && c == 0xFFFD && length == 1) return false;
    append_mapped(c, out, map);
    i += length;
  }
  return true;
}

std::string mapped_text(std::string_view utf8, CaseMap map) {
  std::string out;
  out.reserve(utf8.size());
  append_mapped_text(utf8, out, map, false);
  return out;
}

}  // namespace

bool is_white_space(char32_t c) {
  // The property's ASCII members, without a look-up: most characters of the tables are
  // ASCII, and a blank test reads every one.
  if (c < 0x80) return is_ascii_space(c);
  return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0;
}

void append_lower(char32_t c, std::string& out) { append_mapped(c, out, &u_strToLower); }
void append_upper(char32_t c, std::string& out) { append_mapped(c, out, &u_strToUpper); }

std::string lower_case(std::string_view utf8) { return mapped_text(utf8, &u_strToLower); }
bool append_lower_case(std::string_view utf8, std::string& out) {
  return append_mapped_text(utf8, out, &u_strToLower, true);
}
std::string upper_case(std::string_view utf8) { return mapped_text(utf8, &u_strToUpper); }

}  // namespace tovel::codex::text
