#pragma once
// Whole files written the safe way: NAME.part in the same folder, flushed, then renamed
// over NAME, so a failed write never leaves half a picture under the real name.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace tovel {

// The system's words on failure ("No such file or directory").
std::expected<void, std::string> write_file_replacing(const std::filesystem::path& path,
                                                      std::span<const std::uint8_t> bytes);
// The path made absolute with its links resolved, or as given when that fails.
std::string shown_path(const std::filesystem::path& path);

}  // namespace tovel
