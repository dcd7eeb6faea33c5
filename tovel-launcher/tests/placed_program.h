#pragma once
// The built program placed in a test's own folder, where it finds its data folder beside
// itself: a hard link where the folder lies on the program's file system, so a suite does
// not write the sanitized program's 190 MB again for each test; a copy elsewhere.
#include <filesystem>
#include <system_error>

namespace tovel::test {

inline void place_program(const std::filesystem::path& built, const std::filesystem::path& at) {
  std::error_code ec;
  std::filesystem::create_hard_link(built, at, ec);
  if (ec) std::filesystem::copy_file(built, at);
}

}  // namespace tovel::test
