/*
 * Turns a build's stamp into the text of stamp.txt and back, and decides whether the build it
 * describes can be kept. Saving runs through write and then replace_file; loading runs through
 * read, a UTF-8 check and parse. A file that is missing, not UTF-8 or not a whole stamp comes out
 * as nullopt, which current answers with false, so there is no separate error path. Versions are
 * brought to one spelling on the way in, because current compares the data version as a string.
 */
#include "tovel/build/stamp.h"

#include <charconv>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "tovel/build/chunk_writer.h"
#include "tovel/build/port_data.h"
#include "tovel/data/disc_source.h"

namespace tovel::stamp {

namespace {

constexpr std::string_view kHeader = "# What this build was made with (tovel-build); another version remakes it.";
// Holds \r as well, so a stamp saved with CRLF line ends parses the same.
constexpr std::string_view kSpace = " \t\r\n\v\f";

// The result is a view into s, so the text behind s has to outlive it; blank input gives an empty
// view.
std::string_view trim(std::string_view s) {
  auto b = s.find_first_not_of(kSpace);
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(kSpace);
  return s.substr(b, e - b + 1);
}

// Digits in `base`, an optional leading "+" (and "-" when `allow_minus`), nothing else.
template <class T>
std::optional<T> number(std::string_view text, int base, bool allow_minus = false) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || (allow_minus && text.front() == '-'))) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Refuses a second sign, as in "+-5": from_chars takes a minus itself for signed types and would
  // read -5.
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  T v{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
  // from_chars stops quietly at the first character that is no digit, so "35x" is caught by the
  // end check; 4294967296 in a uint32 is caught by ec.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (negative) {
    if constexpr (std::is_signed_v<T>) {
      v = static_cast<T>(-v);
    } else {
      return std::nullopt;
    }
  }
  return v;
}

// Splits on runs of whitespace, so no token is empty; the tokens are views into s.
std::vector<std::string_view> tokens(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (true) {
    i = s.find_first_not_of(kSpace, i);
    if (i == std::string_view::npos) break;
    auto e = s.find_first_of(kSpace, i);
    out.push_back(s.substr(i, e == std::string_view::npos ? std::string_view::npos : e - i));
    if (e == std::string_view::npos) break;
    i = e;
  }
  return out;
}

// A data version: a number by the rules of a number ("+35" is 35), or
// "{n}+partial.{m}" with two such numbers, the second unsigned digits only.
std::optional<std::string> data_version(std::string_view text) {
  // Printing the number again drops a plus or leading zeros: "035" becomes "35".
  if (auto n = number<std::uint32_t>(text, 10)) return fmt::format("{}", *n);
  constexpr std::string_view kPartial = "+partial.";
  const auto at = text.find(kPartial);
  if (at == std::string_view::npos || at == 0) return std::nullopt;
  auto n = number<std::uint32_t>(text.substr(0, at), 10);
  // For "35+partial.24" at is 2 and the marker is 9 long, so the count starts at 11 and is "24".
  const std::string_view count = text.substr(at + kPartial.size());
  // number would take a leading plus, so it is refused here.
  if (count.empty() || count.front() == '+') return std::nullopt;
  auto m = number<std::uint32_t>(count, 10);
  if (!n || !m) return std::nullopt;
  return fmt::format("{}+partial.{}", *n, *m);
}

}  // namespace

// If two records name the same volume, the first one answers.
std::optional<disc::DiscRecord> Stamp::disc(Volume volume) const {
  for (const disc::DiscRecord& r : discs)
    if (r.volume == volume) return r;
  return std::nullopt;
}

std::string write(const Stamp& stamp) {
  std::string out = fmt::format("{}\ndata = {}\npack = {}\n", kHeader, stamp.data, stamp.pack);
  // The index counts from 0 and the file from 1; parse takes the 1 off again. The serial stands
  // bare between spaces, so it must hold no whitespace.
  for (const disc::DiscRecord& r : stamp.discs)
    out += fmt::format("disc = {} {} {} {:016x}\n", r.volume.index() + 1, r.serial, r.size, r.hash);
  return out;
}

// Lines may come in any order and unknown keys are passed over. A repeated data or pack line
// replaces the earlier value, while disc lines add up.
std::optional<Stamp> parse(std::string_view text) {
  Stamp out;
  std::optional<std::string> data;
  std::optional<std::uint32_t> pack;
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string_view line = trim(text.substr(0, nl));
    // A last line without a newline is still read; text then becomes empty, which ends the loop.
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (line.empty() || line.front() == '#') continue;
    auto eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string_view key = trim(line.substr(0, eq));
    std::string_view value = line.substr(eq + 1);
    if (key == "data") {
      data = data_version(trim(value));
    } else if (key == "pack") {
      pack = number<std::uint32_t>(trim(value), 10);
    } else if (key == "disc") {
      auto t = tokens(value);
      // Four tokens are needed: volume, serial, size, hash. Further ones are ignored.
      if (t.size() < 4) return std::nullopt;
      auto v = number<std::int32_t>(t[0], 10, true);
      auto size = number<std::uint64_t>(t[2], 10);
      auto hash = number<std::uint64_t>(t[3], 16);
      // The range check has to come before the cast below, where a volume of 0 would wrap to a
      // huge index.
      if (!v || *v < 1 || *v > 4 || !size || !hash) return std::nullopt;
      out.discs.push_back({std::string(t[1]), *size, *hash, Volume::from_index(static_cast<unsigned>(*v - 1))});
    }
  }
  // A data or pack value that did not parse is still empty here, the same as a missing line.
  if (!data || !pack) return std::nullopt;
  out.data = *data;
  out.pack = *pack;
  return out;
}

std::optional<Stamp> read(const std::filesystem::path& folder) {
  std::ifstream in(folder / "stamp.txt", std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  if (!is_utf8(ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))) return std::nullopt;
  return parse(text);
}

std::expected<void, std::string> save(const Stamp& stamp, const std::filesystem::path& folder) {
  std::string text = write(stamp);
  return build::replace_file(folder / "stamp.txt",
                             ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Without a disc record in now, matching versions and a record for the volume are enough. A stamp
// of "35+partial.24" does not match "35", so a build made with fewer makers is made again.
bool current(const std::optional<Stamp>& stamp, Volume volume, const std::optional<disc::DiscRecord>& now) {
  if (!stamp || stamp->data != port::data_version() || stamp->pack != kPackVersion) return false;
  auto record = stamp->disc(volume);
  if (!record) return false;
  return !now || *now == *record;
}

}  // namespace tovel::stamp
