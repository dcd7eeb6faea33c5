/*
 * Describes the volumes through one constant table of names, indexed by the number a Volume holds.
 * Volumes are made from an index or parsed from text, and the name getters then read their row
 * without a further check. They return views of string literals, which stay valid for the whole
 * run.
 */
#include "tovel/data/volume.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "tovel/data/fatal.h"

namespace tovel {

namespace {

struct Names {
  std::string_view title, short_title, upper, debug, cli, stem, container, serial;
};

// Row order is the volume index, and also sets the digit that parse accepts.
constexpr std::array<Names, Volume::kCount> kNames = {{
    {".murk//Saltwhirl", "Saltwhirl", "SAL", "Sal", "sal", "saltwhirl", "saltwhirl.disc", "SLUS_901.01"},
    {".murk//Gleamrot", "Gleamrot", "GLE", "Gle", "gle", "gleamrot", "gleamrot.disc", "SLUS_901.02"},
    {".murk//Fernhold", "Fernhold", "FER", "Fer", "fer", "fernhold", "fernhold.disc", "SLUS_901.03"},
    {".murk//Brackmoore", "Brackmoore", "BRA", "Bra", "bra", "brackmoore", "brackmoore.disc",
     "SLUS_901.04"},
}};

}  // namespace

// For callers that hold a valid index already; a bad one ends in fatal, not in an empty result.
Volume Volume::from_index(unsigned index) {
  auto v = try_index(index);
  if (!v) fatal("a volume index past 3");
  return *v;
}

std::optional<Volume> Volume::parse(std::string_view text) {
  std::string lower(text);
  // The unsigned char parameter matters: std::tolower is undefined for negative char values.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (std::uint8_t i = 0; i < kCount; ++i) {
    const Names& n = kNames[i];
    // Digits count from 1, so "1" gives index 0. "SAL" and "Saltwhirl" match once lowered; serials
    // and container names don't.
    if (lower == std::string(1, static_cast<char>('1' + i)) || lower == n.cli || lower == n.stem) {
      return Volume(i);
    }
  }
  return std::nullopt;
}

std::string_view Volume::title() const { return kNames[index_].title; }
std::string_view Volume::short_title() const { return kNames[index_].short_title; }
std::string_view Volume::upper() const { return kNames[index_].upper; }
std::string_view Volume::debug_text() const { return kNames[index_].debug; }
std::string_view Volume::cli() const { return kNames[index_].cli; }
std::string_view Volume::stem() const { return kNames[index_].stem; }
std::string_view Volume::container_name() const { return kNames[index_].container; }
std::string_view Volume::serial() const { return kNames[index_].serial; }

}  // namespace tovel
