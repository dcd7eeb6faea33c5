#pragma once
// Game text as the rest of the program handles it: UTF-8.
#include <string>

#include "tovel/data/error.h"

namespace tovel::text {

// The UTF-8 form of Shift-JIS bytes. A double-byte code that does not map back becomes
// U+F0000 + (lead << 8 | trail), and a lead byte left alone at the end U+F0000 + byte, so
// that sjis::encode gives every input back byte for byte.
std::string sjis_to_utf8(ByteView sjis);

}  // namespace tovel::text
