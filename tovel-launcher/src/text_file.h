#pragma once
// Whole text files of the launcher: read as UTF-8, and replaced through NAME.part in the
// same folder, flushed and renamed, so a failed write keeps the old file whole.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tovel/data/file_io.h"

namespace tovel {

// The system's words on failure.
std::expected<void, std::string> replace_file(const std::filesystem::path& path, std::string_view text);

// Trims Unicode white space at both ends of UTF-8 text.
std::string_view trim_unicode(std::string_view s);

}  // namespace tovel
