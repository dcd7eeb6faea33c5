#pragma once
// Finders known only by what they find: each has a name, and answers for a volume what
// a scan of that volume's code would find (addresses, counts, small constants), never a
// table's values. Until a finder is ported its default fails "{VOL}: {name} is not
// ported yet". Tests install answers in process; a tree built with its tests also reads
// canned answers from a file the test names (see install_canned).
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tovel::seam {

using Answer = std::vector<std::uint32_t>;
using Finder = std::function<std::expected<Answer, std::string>(std::uint8_t volume)>;

// Replaces the seam's finder; none restores the default.
void install(std::string name, Finder finder);
// The seam's answer for the volume (index 0 to 3).
std::expected<Answer, std::string> find(std::string_view name, std::uint8_t volume);

// The seam's answer, with its default failure saying what is not ported in the
// reader's own words: "{VOL}: {what} is not ported yet".
std::expected<Answer, std::string> find_or_say(std::string_view name, std::string_view what, std::uint8_t volume);

// Canned answers, one a line: "{name} {volume 1-4} {value} ...", values in hexadecimal
// with or without 0x; blank lines and lines starting with "#" are skipped. Each seam
// named gets a finder that answers its volumes' lines and fails as the default on the
// others. A line that does not read is the error "line {n}: {why}" and installs nothing.
std::expected<void, std::string> install_canned(std::string_view text);

}  // namespace tovel::seam
