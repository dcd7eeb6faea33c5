/*
 * Wraps the replacing write so that its error comes back as plain text, and shows a path in
 * canonical form, or as given when it cannot be resolved, for example because the file does not
 * exist.
 */
#include "file_out.h"

#include "tovel/data/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include <unistd.h>

namespace tovel {

std::expected<void, std::string> write_file_replacing(const std::filesystem::path& path,
                                                      std::span<const std::uint8_t> bytes) {
  if (auto written = write_replacing(path, bytes); !written) return std::unexpected(written.error().text());
  return {};
}

std::string shown_path(const std::filesystem::path& path) {
  std::error_code ec;
  auto full = std::filesystem::canonical(path, ec);
  return ec ? path.string() : full.string();
}

}  // namespace tovel
