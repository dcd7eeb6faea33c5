#pragma once
// The digest that the b3sum tool gives for a file, to check ours against.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include <fmt/core.h>

namespace tovel::test {

inline std::optional<std::string> b3sum_of(const std::filesystem::path& file) {
  const std::string cmd = fmt::format("b3sum --no-names '{}'", file.string());
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return std::nullopt;
  char line[128] = {};
  const bool got = std::fgets(line, sizeof line, p) != nullptr;
  ::pclose(p);
  if (!got) return std::nullopt;
  return std::string(line, 64);
}

}  // namespace tovel::test
