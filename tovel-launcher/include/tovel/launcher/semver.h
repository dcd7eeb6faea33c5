#pragma once
// Semantic versions as releases are numbered: MAJOR.MINOR.PATCH, an optional
// pre-release after "-" and build metadata after "+", and the order between them.
#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace tovel {

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;    // the dot-separated identifiers after "-"
  std::vector<std::string> build;  // after "+"

  // "1.2.3-beta.1+abc"; the error says what is wrong.
  static std::expected<SemVer, std::string> parse(std::string_view text);
  std::string text() const;
  // Numbers, then a release above its pre-releases, then the pre-release identifiers
  // (numeric ones by value and below words), then the build metadata as a last tie-break.
  friend std::strong_ordering operator<=>(const SemVer& a, const SemVer& b);
  friend bool operator==(const SemVer& a, const SemVer& b) { return (a <=> b) == 0; }
};

}  // namespace tovel
