#pragma once
// Text with its leading and trailing white space cut off, as the settings file, the
// settings' values and the console's lines read it.
#include <string_view>

namespace tovel {

inline std::string_view trim(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace tovel
