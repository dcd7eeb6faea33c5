/*
 * Reads back what a folder holds; a folder that can't be opened looks like an empty one, because
 * directory_iterator with an error code gives the end iterator instead of throwing.
 */
#include "folder_snapshot.h"

#include <fstream>
#include <iterator>

namespace tovel::test {

std::map<std::string, Bytes> snapshot(const std::filesystem::path& folder) {
  std::map<std::string, Bytes> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    if (e.is_regular_file()) out[e.path().filename().string()] = read_file(e.path());
  return out;
}

bool has_part_file(const std::filesystem::path& folder) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    if (e.path().extension() == ".part") return true;
  return false;
}

std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace tovel::test
