// ICU's C API gives the full mappings; each character is mapped alone, so no mapping
// depends on its neighbours (no final-sigma rule), as the search's tokens expect.
#include "tovel/codex/text.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "tovel/data/utf8.h"

namespace tovel::codex::text {

namespace {

using CaseMap = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

void append_mapped(char32_t c, std::string& out, CaseMap map) {
  if (c < 0x80) {
    const bool lower = map == &u_strToLower;
    char a = static_cast<char>(c);
    if (lower && a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (!lower && a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    out.push_back(a);
    return;
  }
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

std::string mapped_text(std::string_view utf8, CaseMap map) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t length = 1;
    const char32_t c = utf8::decode_at(utf8, i, length);
    append_mapped(c, out, map);
    i += length;
  }
  return out;
}

}  // namespace

bool is_white_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; }

void append_lower(char32_t c, std::string& out) { append_mapped(c, out, &u_strToLower); }
void append_upper(char32_t c, std::string& out) { append_mapped(c, out, &u_strToUpper); }

std::string lower_case(std::string_view utf8) { return mapped_text(utf8, &u_strToLower); }
std::string upper_case(std::string_view utf8) { return mapped_text(utf8, &u_strToUpper); }

}  // namespace tovel::codex::text
