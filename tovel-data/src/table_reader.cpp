#include "tovel/data/table_reader.h"

#include <cstring>

#include <fmt/format.h>

#include "tovel/data/utf8.h"

namespace tovel::store {
namespace {

constexpr std::uint8_t kZeros[8] = {};

// The offset of the first byte with its high bit set.
std::size_t ascii_prefix(const std::uint8_t* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

// The first ill-formed sequence of a text that is not UTF-8, and where it begins.
std::string describe_invalid(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
                                     : c >= 0xF0 && c <= 0xF4   ? 4 : 0;
    if (n == 0) return fmt::format("byte 0x{:02x} at {} cannot begin a character", c, i);
    if (n > s.size() - i) return fmt::format("the sequence at {} is cut short by the end", i);
    if (!utf8::valid(s.substr(i, n))) return fmt::format("the sequence at {} is ill-formed", i);
    i += n;
  }
  return "no ill-formed sequence";
}

}  // namespace

std::string_view TableReader::checked_text(const std::uint8_t* at, const std::uint8_t* p, std::size_t n) {
  const std::string_view s(reinterpret_cast<const char*>(p), n);
  const std::size_t ascii = ascii_prefix(p, n);
  if (utf8::valid(s.substr(ascii))) return s;
  cur_ = at;
  stop_at(fmt::format("{}: text not UTF-8: {}", context_, describe_invalid(s)));
  return {};
}

const std::uint8_t* TableReader::ran_out(std::size_t n) {
  if (!stopped()) stop_at(fmt::format("{}: ends at {} of {} wanting {} more", context_, position(), length_, n));
  return kZeros;
}

void TableReader::stop_at(std::string message) {
  stop_ = std::move(message);
  // Nothing after the stop is read: every later take runs out at once.
  end_ = cur_;
}

}  // namespace tovel::store
