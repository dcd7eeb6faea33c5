// Values of the settings: conversion, clamping, stepping, and their three texts.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

#include "settings/numbers.h"
#include "text_trim.h"
#include "tovel/data/fatal.h"
#include "tovel/game/settings.h"

namespace tovel {

namespace settings_text {

// Rounds to six decimals, so a sum such as 0.1 + 0.2 is stored as 0.3 and not with its binary
// tail. Halves go away from zero, and NaN passes through.
double round6(double x) { return std::round(x * 1000000.0) / 1000000.0; }

// Without the zero case, negative zero would keep its sign in the text. Other values get the
// fewest digits that still read back as the same double.
std::string shortest(double x) {
  if (x == 0.0) return "0";  // also -0
  return fmt::format("{}", x);
}

std::string decimal6(double x) { return shortest(round6(x)); }

// The whole text has to be one decimal number that fits in the given count of bits: 16 allows
// -32768 to 32767. Keep bits at 32 or below, or the cast at the end would cut the value.
std::optional<std::int32_t> parse_int(std::string_view text, int bits) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // from_chars knows no leading plus, so one is removed by hand. Without this test "+-5" would
    // then read as -5.
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The end test refuses trailing characters such as "12x", and ec reports both a missing number
  // and one too large for 64 bits.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  std::int64_t limit = std::int64_t{1} << (bits - 1);
  if (v < -limit || v >= limit) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

// Same rules for the sign and for trailing characters as parse_int.
std::optional<double> parse_float(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  // from_chars reads "inf" and "nan" as numbers, and neither may become a setting.
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

// Changes only the letters A to Z, whatever the locale, so the bytes of UTF-8 characters stay as
// they are.
std::string ascii_lower(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace settings_text

using namespace settings_text;
using K = SettingKind::Tag;

// A float is rounded with halves away from zero (2.5 gives 3, -2.5 gives -3). NaN gives 0 and
// values beyond the range stop at its ends, because casting them directly is undefined.
std::int32_t SettingValue::as_int() const {
  switch (tag_) {
    case Tag::Bool: return b_ ? 1 : 0;
    case Tag::Int: return i_;
    case Tag::Float: {
      if (std::isnan(d_)) return 0;
      double r = std::round(d_);
      if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
      if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
      return static_cast<std::int32_t>(r);
    }
  }
  return 0;
}

double SettingValue::as_float() const {
  switch (tag_) {
    case Tag::Bool: return b_ ? 1.0 : 0.0;
    case Tag::Int: return i_;
    case Tag::Float: return d_;
  }
  return 0.0;
}

bool SettingValue::as_bool() const {
  switch (tag_) {
    case Tag::Bool: return b_;
    case Tag::Int: return i_ != 0;
    case Tag::Float: return d_ != 0.0;
  }
  return false;
}

// The types must match before the values are compared: the integer 1 equals neither true nor the
// float 1.0. The choice lookup depends on this, so a value has to carry the type its choices use.
bool operator==(const SettingValue& a, const SettingValue& b) {
  if (a.tag_ != b.tag_) return false;
  switch (a.tag_) {
    case SettingValue::Tag::Bool: return a.b_ == b.b_;
    case SettingValue::Tag::Int: return a.i_ == b.i_;
    case SettingValue::Tag::Float: return a.d_ == b.d_;
  }
  return false;
}

namespace {

// Has to run before std::clamp, which is undefined when the minimum exceeds the maximum.
void check_int_range(const SettingKind& k) {
  if (k.imin > k.imax) fatal(fmt::format("min > max. min = {}, max = {}", k.imin, k.imax));
}

void check_float_range(double min, double max) {
  // Written as a negated test because a comparison with NaN is false, so a NaN bound is caught
  // too.
  if (!(min <= max)) fatal(fmt::format("min > max, or either was NaN. min = {}, max = {}", min, max));
}

// Looks at the first choice alone, so the choices of one setting must share a type. An empty list
// counts as integers.
bool float_choices(const SettingKind& k) {
  return k.tag == K::Choice && !k.choices.empty() && k.choices.front().value.tag() == SettingValue::Tag::Float;
}

// Clamping that leaves NaN as it is.
double clamp_float(double x, double min, double max) {
  if (x < min) return min;
  if (x > max) return max;
  return x;
}

// Division in C++ cuts toward zero, but stepping needs the grid point below: for -3 and 5 the
// quotient is 0 with a remainder, so it becomes -1.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Takes 64 bits so that a step past the end of the 32-bit range is clamped instead of overflowing.
std::int32_t clamp_int(std::int64_t x, std::int32_t min, std::int32_t max) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(x, min, max));
}

std::optional<std::size_t> choice_index(const SettingKind& k, SettingValue v) {
  for (std::size_t i = 0; i < k.choices.size(); ++i)
    if (k.choices[i].value == v) return i;
  return std::nullopt;
}

}  // namespace

// Brings a value to the type and range its kind stores; both parsers end here. A choice is
// converted but not checked against the list, so an unlisted value survives.
SettingValue SettingDesc::coerce(SettingValue v) const {
  if (mirror) {
    // A mirrored value is kept as the save block holds it (an integer), but a range still
    // clamps: the reader drops an out-of-range value, so an unclamped one would be written
    // once and lost on the next start. Choices stay unclamped: the block may hold any.
    if (kind.tag == K::Toggle) return SettingValue::boolean(v.as_bool());
    if (kind.tag == K::IntRange) {
      check_int_range(kind);
      return SettingValue::integer(std::clamp(v.as_int(), kind.imin, kind.imax));
    }
    if (kind.tag == K::VolumeLevel) return SettingValue::integer(std::clamp(v.as_int(), 0, 256));
    // Choices and float ranges land here when mirrored, so a fraction is lost: 1.5 is kept as 2.
    return SettingValue::integer(v.as_int());
  }
  switch (kind.tag) {
    case K::Toggle: return SettingValue::boolean(v.as_bool());
    case K::Choice:
      if (float_choices(kind)) return SettingValue::number(v.as_float());
      return SettingValue::integer(v.as_int());
    case K::IntRange:
      check_int_range(kind);
      return SettingValue::integer(std::clamp(v.as_int(), kind.imin, kind.imax));
    case K::FloatRange:
      check_float_range(kind.fmin, kind.fmax);
      return SettingValue::number(round6(clamp_float(v.as_float(), kind.fmin, kind.fmax)));
    case K::VolumeLevel: return SettingValue::integer(std::clamp(v.as_int(), 0, 256));
  }
  return v;
}

// Moves one notch and stops at the ends, where cycle may wrap. A toggle ignores its old value: up
// is on, down is off.
SettingValue SettingDesc::step(SettingValue v, bool up) const {
  switch (kind.tag) {
    case K::Toggle: return SettingValue::boolean(up);
    case K::Choice: {
      if (kind.choices.empty()) return v;
      // The index stays 0 for a value that matches no choice and has no unit, so either direction
      // then leads to the first choice.
      std::size_t last = kind.choices.size() - 1, i = 0;
      if (auto found = choice_index(kind, v)) {
        i = up ? std::min(*found + 1, last) : (*found == 0 ? 0 : *found - 1);
      } else if (kind.unit) {
        // An unlisted value goes to the next choice in the direction of travel: with 30, 60 and
        // 120, a 75 goes up to 120 or down to 60. Past the ends it takes the end choice. The
        // search relies on choices in ascending order.
        double x = v.as_float();
        if (up) {
          i = last;
          for (std::size_t j = 0; j < kind.choices.size(); ++j)
            if (kind.choices[j].value.as_float() > x) {
              i = j;
              break;
            }
        } else {
          i = 0;
          for (std::size_t j = kind.choices.size(); j-- > 0;)
            if (kind.choices[j].value.as_float() < x) {
              i = j;
              break;
            }
        }
      }
      return kind.choices[i].value;
    }
    case K::IntRange: {
      check_int_range(kind);
      if (kind.istep == 0) fatal("attempt to divide by zero");
      std::int64_t x = v.as_int(), min = kind.imin, step = kind.istep;
      // The grid starts at the minimum, not at zero. With minimum 0 and step 5, a 7 snaps to 5, so
      // up gives 10 and down gives 5; a 10 is already on the grid and goes down to 5.
      std::int64_t snapped = min + step * floor_div(x - min, step);
      std::int64_t y = up ? snapped + step : (snapped == x ? snapped - step : snapped);
      return SettingValue::integer(clamp_int(y, kind.imin, kind.imax));
    }
    case K::FloatRange: {
      check_float_range(kind.fmin, kind.fmax);
      double x = v.as_float();
      // Takes the nearest grid point first, which absorbs rounding error, and then moves a full
      // step. With minimum 0.5 and step 0.25, 1.1 counts as point 2, so up gives 1.25 and down
      // gives 0.75.
      double k = std::round((x - kind.fmin) / kind.fstep);
      double y = kind.fmin + kind.fstep * (up ? k + 1 : k - 1);
      return SettingValue::number(round6(clamp_float(y, kind.fmin, kind.fmax)));
    }
    case K::VolumeLevel: {
      std::int64_t c = v.as_int();
      // Levels move on multiples of 8: 13 goes up to 16 or down to 8. Subtracting 1 first makes an
      // exact 16 go down to 8 instead of staying.
      std::int64_t y = up ? (c & ~std::int64_t{7}) + 8 : ((c - 1) & ~std::int64_t{7});
      // Going down from 0 gives -8, which this brings back to 0.
      if (y <= 7) y = 0;
      return SettingValue::integer(static_cast<std::int32_t>(std::min<std::int64_t>(y, 256)));
    }
  }
  return v;
}

// Wraps only for toggles and listed choices. Ranges, volumes and unlisted choices take a step up
// and stay at the maximum.
SettingValue SettingDesc::cycle(SettingValue v) const {
  if (kind.tag == K::Toggle) return SettingValue::boolean(!v.as_bool());
  if (kind.tag == K::Choice && !kind.choices.empty()) {
    if (auto i = choice_index(kind, v)) return kind.choices[(*i + 1) % kind.choices.size()].value;
  }
  return step(v, true);
}

// The lenient parser: it ignores case and outer spaces, and coerce pulls a number outside its
// range back in, where parse_console refuses it. Text that can't be read gives nullopt.
std::optional<SettingValue> SettingDesc::parse_text(std::string_view text) const {
  text = trim(text);
  // The size test keeps a lone quote mark from serving as both ends of a pair. Spaces inside the
  // quotes are not trimmed, so a number after one fails to parse.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  std::string t = ascii_lower(text);
  std::optional<SettingValue> v;
  if (kind.tag == K::Toggle) {
    if (t == "on" || t == "yes" || t == "true") {
      v = SettingValue::boolean(true);
    } else if (t == "off" || t == "no" || t == "false") {
      v = SettingValue::boolean(false);
    } else if (auto n = parse_int(t, 16)) {
      v = SettingValue::boolean(*n != 0);
    }
  } else if (kind.tag == K::FloatRange || float_choices(kind)) {
    if (auto x = parse_float(t)) v = SettingValue::number(*x);
  } else if (auto n = parse_int(t, mirror ? 16 : 32)) {
    // A mirrored integer must fit in 16 bits, so 40000 is refused here before coerce could clamp
    // it.
    v = SettingValue::integer(*n);
  }
  if (!v) return std::nullopt;
  return coerce(*v);
}

// Goes by the type of the value, not by the kind. For a toggle, parse_text reads both the words
// and the mirrored 1 and 0 back.
std::string SettingDesc::value_text(SettingValue v) const {
  switch (v.tag()) {
    case SettingValue::Tag::Bool:
      if (mirror) return v.as_bool() ? "1" : "0";
      return v.as_bool() ? "true" : "false";
    case SettingValue::Tag::Int: return fmt::format("{}", v.as_int());
    case SettingValue::Tag::Float: return decimal6(v.as_float());
  }
  return {};
}

std::string SettingDesc::display_text(SettingValue v) const {
  switch (kind.tag) {
    case K::Toggle: return v.as_bool() ? "On" : "Off";
    case K::Choice:
      // An exact match shows its label. An unlisted value shows as a number with the unit or, when
      // there is none, under the first choice's label, which is also where step would take it.
      if (auto i = choice_index(kind, v)) return std::string(kind.choices[*i].label);
      if (kind.unit) return decimal6(v.as_float()) + std::string(*kind.unit);
      return kind.choices.empty() ? std::string() : std::string(kind.choices.front().label);
    // 256 is full volume: 128 shows as 50%, and 8 is 3.125, shown as 3%.
    case K::VolumeLevel: return fmt::format("{}%", std::round(v.as_float() * 100.0 / 256.0));
    case K::IntRange:
    case K::FloatRange:
      switch (kind.format) {
        case NumberFormat::Plain: return decimal6(v.as_float());
        case NumberFormat::Signed: {
          // Goes through as_int, so a float is rounded first: 2.4 shows as +2, and 0.3 as 0
          // without a sign.
          std::int32_t n = v.as_int();
          return n == 0 ? std::string("0") : fmt::format("{:+}", n);
        }
        case NumberFormat::Times: return decimal6(v.as_float()) + "x";
        case NumberFormat::Percent: return shortest(std::round(v.as_float() * 100.0)) + "%";
      }
  }
  return {};
}

std::string SettingDesc::console_text(SettingValue v) const {
  if (v.tag() == SettingValue::Tag::Bool) return v.as_bool() ? "on" : "off";
  // Only the first choice gets its label added after the number, in lower case; the others print
  // as plain values.
  if (kind.tag == K::Choice && !kind.choices.empty() && v == kind.choices.front().value)
    return fmt::format("{} ({})", value_text(v), ascii_lower(kind.choices.front().label));
  return value_text(v);
}

// Gives the number of stops and the index of the nearest one. From 0 to 1 by 0.25 there are 4
// steps and so 5 stops, and 0.5 sits at index 2. Toggles and choices have no slider.
std::optional<SettingDesc::Slider> SettingDesc::slider(SettingValue v) const {
  double min = 0, max = 0, step = 0;
  switch (kind.tag) {
    case K::IntRange: min = kind.imin, max = kind.imax, step = kind.istep; break;
    case K::FloatRange: min = kind.fmin, max = kind.fmax, step = kind.fstep; break;
    case K::VolumeLevel: min = 0, max = 256, step = 8; break;
    default: return std::nullopt;
  }
  check_float_range(min, max);
  // Casting a negative, NaN or oversized double to an unsigned integer is undefined, so those
  // become 0 or the largest count.
  auto as_count = [](double x) -> std::uint64_t {
    if (!(x > 0)) return 0;
    if (x >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(x);
  };
  std::uint64_t n = as_count(std::round((max - min) / step));
  std::uint64_t index = as_count(std::round((std::clamp(v.as_float(), min, max) - min) / step));
  return Slider{n + 1, std::min(index, n)};
}

// Tests a value without changing it. A choice with a unit takes any number from 0 up, listed or
// not; one without a unit needs an exact match.
bool SettingDesc::accepts(SettingValue v) const {
  switch (kind.tag) {
    case K::IntRange: return kind.imin <= v.as_int() && v.as_int() <= kind.imax;
    case K::FloatRange: return kind.fmin <= v.as_float() && v.as_float() <= kind.fmax;
    case K::VolumeLevel:
      return v.tag() == SettingValue::Tag::Bool || (0 <= v.as_int() && v.as_int() <= 256);
    case K::Choice:
      if (!kind.unit) return choice_index(kind, v).has_value();
      return v.as_float() >= 0;
    case K::Toggle: return v.as_float() >= 0;
  }
  return false;
}

// The strict parser: no trimming, no other case, and only "on" or "off" for a toggle. A value that
// accepts refuses becomes an error with the key and its usage, so coerce here only settles the
// type and the rounding.
std::expected<SettingValue, std::string> SettingDesc::parse_console(std::string_view text) const {
  std::optional<SettingValue> v;
  if (kind.tag == K::Toggle) {
    if (text == "on") v = SettingValue::boolean(true);
    if (text == "off") v = SettingValue::boolean(false);
  } else if (kind.tag == K::FloatRange || float_choices(kind)) {
    if (auto x = parse_float(text)) v = SettingValue::number(*x);
  } else if (auto n = parse_int(text, 32)) {
    v = SettingValue::integer(*n);
  }
  if (!v || !accepts(*v)) return std::unexpected(fmt::format("{} {}", key, setting_usage(*this)));
  return coerce(*v);
}

}  // namespace tovel
