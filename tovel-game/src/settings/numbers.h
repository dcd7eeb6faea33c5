#pragma once
// Number reading and writing shared by the settings' texts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovel::settings_text {

double round6(double x);
// The shortest decimal form that reads back exactly, without a trailing ".0".
std::string shortest(double x);
// round6, then shortest.
std::string decimal6(double x);
// A decimal integer with an optional '+' or '-' that fits in `bits` signed bits.
std::optional<std::int32_t> parse_int(std::string_view text, int bits);
// A decimal floating-point number with an optional sign; infinities and NaN do not read.
std::optional<double> parse_float(std::string_view text);
std::string ascii_lower(std::string_view text);

}  // namespace tovel::settings_text
