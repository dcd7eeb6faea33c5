#include "tovel/gen/syms.h"

#include <array>

#include <fmt/format.h>

namespace tovel::syms {

std::string_view known_section(std::string_view text) {
  static constexpr std::array<std::string_view, 5> kLabels = {"main", "gcmn", "demo", "desktop", "toppage"};
  for (std::string_view label : kLabels)
    if (label == text) return label;
  fatal(fmt::format("unknown section {}: Saltwhirl's executable has five", text));
}

}  // namespace tovel::syms
