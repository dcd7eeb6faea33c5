/*
 * Reads version texts such as 1.2.3-rc.1+5 into numbers and identifier lists, writes them back,
 * and orders them. parse peels the text from the right, build part first, then pre-release, then
 * the three numbers, and stops at the first error with a message. Because parse refuses leading
 * zeros in numeric pre-release identifiers, compare_ids can order those as digit strings of any
 * length without converting them.
 */
#include "tovel/launcher/semver.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace tovel {

namespace {

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool identifier_chars(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

std::expected<std::uint64_t, std::string> number(std::string_view part, std::string_view what) {
  if (!all_digits(part)) return std::unexpected(fmt::format("the {} number is not a number", what));
  if (part.size() > 1 && part[0] == '0') return std::unexpected(fmt::format("the {} number has a leading zero", what));
  std::uint64_t v = 0;
  // from_chars reports overflow rather than wrapping: 18446744073709551615 still fits, one more is
  // too large.
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
  if (ec != std::errc() || end != part.data() + part.size())
    return std::unexpected(fmt::format("the {} number is too large", what));
  return v;
}

std::expected<std::vector<std::string>, std::string> identifiers(std::string_view text, bool pre) {
  std::vector<std::string> out;
  while (true) {
    auto dot = text.find('.');
    std::string_view id = text.substr(0, dot);
    if (!identifier_chars(id))
      return std::unexpected(std::string(pre ? "an empty or unusual pre-release identifier" : "an empty or unusual build identifier"));
    // Only pre-release identifiers are held to this: 1.0.0+007 parses while 1.0.0-007 does not.
    if (pre && all_digits(id) && id.size() > 1 && id[0] == '0')
      return std::unexpected(std::string("a numeric pre-release identifier with a leading zero"));
    out.emplace_back(id);
    if (dot == std::string_view::npos) return out;
    text.remove_prefix(dot + 1);
  }
}

std::strong_ordering compare_ids(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    // rc.2 against rc.10 ties on rc, then length 1 is below length 2, so rc.2 is less, though as
    // plain text it would be greater.
    const bool an = all_digits(a[i]), bn = all_digits(b[i]);
    if (an && bn) {
      // Equal-length digit strings without leading zeros order as numbers; longer is larger.
      if (auto c = a[i].size() <=> b[i].size(); c != 0) return c;
      if (auto c = a[i] <=> b[i]; c != 0) return c;
    } else if (an != bn) {
      // Digits rank below words: alpha.1 comes before alpha.beta.
      return an ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = a[i] <=> b[i]; c != 0) {
      return c;
    }
  }
  // When one list runs out, the longer one is greater: alpha is below alpha.1.
  return a.size() <=> b.size();
}

}  // namespace

std::expected<SemVer, std::string> SemVer::parse(std::string_view text) {
  if (text.empty()) return std::unexpected(std::string("an empty version"));
  SemVer v;
  // The build part is cut off first since it may hold dashes: in 1.0.0+a-b the dash must not start
  // a pre-release.
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    auto b = identifiers(text.substr(plus + 1), false);
    if (!b) return std::unexpected(b.error());
    v.build = std::move(*b);
    text = text.substr(0, plus);
  }
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    auto p = identifiers(text.substr(dash + 1), true);
    if (!p) return std::unexpected(p.error());
    v.pre = std::move(*p);
    text = text.substr(0, dash);
  }
  std::string_view parts[3];
  for (int i = 0; i < 3; ++i) {
    auto dot = text.find('.');
    if ((i < 2) == (dot == std::string_view::npos))
      return std::unexpected(std::string("not three numbers joined by dots"));
    parts[i] = text.substr(0, dot);
    text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  }
  constexpr const char* kWhat[] = {"major", "minor", "patch"};
  std::uint64_t* fields[] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    auto n = number(parts[i], kWhat[i]);
    if (!n) return std::unexpected(n.error());
    *fields[i] = *n;
  }
  return v;
}

std::string SemVer::text() const {
  std::string s = fmt::format("{}.{}.{}", major, minor, patch);
  if (!pre.empty()) s += "-" + fmt::format("{}", fmt::join(pre, "."));
  if (!build.empty()) s += "+" + fmt::format("{}", fmt::join(build, "."));
  return s;
}

std::strong_ordering operator<=>(const SemVer& a, const SemVer& b) {
  if (auto c = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); c != 0) return c;
  // A pre-release comes before its release: 1.0.0-rc.1 is less than 1.0.0.
  if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  if (auto c = compare_ids(a.pre, b.pre); c != 0) return c;
  // The build part counts too, as the last step, so 1.0.0 is less than 1.0.0+1.
  return compare_ids(a.build, b.build);
}

}  // namespace tovel
