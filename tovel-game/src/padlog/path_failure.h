#pragma once
// How the pad log and its folder copy name a file operation that failed.
#include <filesystem>
#include <string>
#include <system_error>

#include <fmt/format.h>

namespace tovel {

inline std::string path_failure(const std::filesystem::path& path, const std::error_code& ec) {
  return fmt::format("{}: {}", path.string(), ec.message());
}

}  // namespace tovel
