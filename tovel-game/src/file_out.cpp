#include "file_out.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include <unistd.h>

namespace tovel {

std::expected<void, std::string> write_file_replacing(const std::filesystem::path& path,
                                                      std::span<const std::uint8_t> bytes) {
  std::filesystem::path part = path;
  part += ".part";
  std::FILE* f = std::fopen(part.c_str(), "wb");
  if (!f) return std::unexpected(std::strerror(errno));
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0 &&
                       ::fsync(fileno(f)) == 0;
  const int write_errno = errno;
  if (std::fclose(f) != 0 || !written) {
    const int e = written ? errno : write_errno;
    std::filesystem::remove(part);
    return std::unexpected(std::strerror(e));
  }
  std::error_code ec;
  std::filesystem::rename(part, path, ec);
  if (ec) {
    std::filesystem::remove(part);
    return std::unexpected(ec.message());
  }
  return {};
}

std::string shown_path(const std::filesystem::path& path) {
  std::error_code ec;
  auto full = std::filesystem::canonical(path, ec);
  return ec ? path.string() : full.string();
}

}  // namespace tovel
