#pragma once
// What a folder holds, for tests that must show a folder left exactly as it was.
#include <filesystem>
#include <map>
#include <string>

#include "iso_builder.h"

namespace tovel::test {

// Every regular file of the folder (not its subfolders) with its bytes.
std::map<std::string, Bytes> snapshot(const std::filesystem::path& folder);
// Whether any scratch file NAME.part was left in the folder.
bool has_part_file(const std::filesystem::path& folder);
// A file's whole text; empty when it cannot be read.
std::string read_text(const std::filesystem::path& file);

}  // namespace tovel::test
