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
  return "?";
}

std::string to_string(Int128 value) {
  if (value == 0) return "0";
  bool negative = value < 0;
  // Work on the unsigned magnitude so the most negative value does not overflow.
  unsigned __int128 magnitude =
      negative ? static_cast<unsigned __int128>(0) - static_cast<unsigned __int128>(value)
               : static_cast<unsigned __int128>(value);
  std::string digits;
  while (magnitude != 0) {
    digits.push_back(static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  }
  if (negative) digits.push_back('-');
  return {digits.rbegin(), digits.rend()};
}

Int128 Value::as_int() const {
  if (!is_int()) fatal(fmt::format("not a number: {}", debug()));
  return std::get<1>(store_).get();
}

const Value::Bytes& Value::as_bytes() const {
  if (!is_bytes()) fatal(fmt::format("not text: {}", debug()));
  return std::get<2>(store_);
}

const Value::List& Value::as_list() const {
  if (!is_list()) fatal(fmt::format("not a list: {}", debug()));
  return std::get<3>(store_);
}

Value::List& Value::as_list() {
  if (!is_list()) fatal(fmt::format("not a list: {}", debug()));
  return std::get<3>(store_);
}

std::string Value::debug() const {
  switch (store_.index()) {
    case 0: return "None";
    case 1: return fmt::format("Int({})", to_string(std::get<1>(store_).get()));
    case 2: return fmt::format("Bytes([{}])", fmt::join(std::get<2>(store_), ", "));
    default: {
      std::string out = "List([";
      bool first = true;
      for (const Value& v : std::get<3>(store_)) {
        if (!first) out += ", ";
        first = false;
        out += v.debug();
      }
      return out + "])";
    }
  }
}

}  // namespace tovel
