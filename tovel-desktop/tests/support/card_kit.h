#pragma once
// Small file work of the card tests: a fresh scratch folder, a file written with its
// folders, a file read whole.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace tovel::desktop::testing {

// The empty folder `base`/`name`, made anew.
std::filesystem::path fresh_folder(const std::filesystem::path& base, const std::string& name);
void put_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
// Empty when the file cannot be read.
std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path);

}  // namespace tovel::desktop::testing
