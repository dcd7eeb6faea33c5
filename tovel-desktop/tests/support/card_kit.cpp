/*
 * Prepares scratch folders and moves whole files between disk and memory as raw bytes.
 */
#include "card_kit.h"

#include <fstream>
#include <iterator>

namespace tovel::desktop::testing {

std::filesystem::path fresh_folder(const std::filesystem::path& base, const std::string& name) {
  const std::filesystem::path p = base / name;
  // Removing a folder that does not exist is no error, so the first run works too.
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p;
}

void put_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::filesystem::create_directories(path.parent_path());
  // The temporary stream closes at the end of this statement, so the file is complete on return.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace tovel::desktop::testing
