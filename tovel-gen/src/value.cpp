/*
 * Turns values and integer kinds into text for messages, and holds the out-of-line parts of Value.
 * wrong_kind builds its fatal message from debug, which prints integers through to_string and
 * calls itself for nested lists.
 */
#include "tovel/gen/value.h"

#include <fmt/format.h>

#include "tovel/data/fatal.h"

namespace tovel {

std::string_view name(IntKind kind) {
  switch (kind) {
    case IntKind::U8: return "U8";
    case IntKind::I8: return "I8";
    case IntKind::U16: return "U16";
    case IntKind::I16: return "I16";
    case IntKind::U32: return "U32";
    case IntKind::I32: return "I32";
    case IntKind::U64: return "U64";
  }
  // Reached only by a value outside the enumerators.
  return "?";
}

std::string to_string(Int128 value) {
  if (value == 0) return "0";
  bool negative = value < 0;
  // Work on the unsigned magnitude so the most negative value does not overflow.
  unsigned __int128 magnitude =
      negative ? static_cast<unsigned __int128>(0) - static_cast<unsigned __int128>(value)
               : static_cast<unsigned __int128>(value);
  // Digits come out lowest first and the sign goes last, so the string is built backwards: -120
  // collects "021-" and is returned reversed.
  std::string digits;
  while (magnitude != 0) {
    digits.push_back(static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  }
  if (negative) digits.push_back('-');
  return {digits.rbegin(), digits.rend()};
}

// Every tag but Bytes is destroyed as a List, so call it only while one of those two is alive. The
// tag is left as it was.
void Value::destroy_owned() noexcept {
  if (tag_ == Tag::Bytes) {
    bytes_.~Bytes();
  } else {
    list_.~List();
  }
}

void Value::wrong_kind(const char* what) const { fatal(what + debug()); }

std::string Value::debug() const {
  switch (tag_) {
    case Tag::None: return "None";
    case Tag::Int: return fmt::format("Int({})", to_string(wide_.get()));
    case Tag::Bytes: return fmt::format("Bytes([{}])", fmt::join(bytes_, ", "));
    case Tag::List: {
      std::string out = "List([";
      bool first = true;
      for (const Value& v : list_) {
        if (!first) out += ", ";
        first = false;
        out += v.debug();
      }
      return out + "])";
    }
  }
  return "None";
}

}  // namespace tovel
