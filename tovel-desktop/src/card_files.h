#pragma once
// The file work the card folder and the card import share: whole reads, a write that is
// synced before anyone renames it, a synced folder, and the stop hook of the tests that
// kill a save or an import between two of its steps.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovel::desktop::card_files {

using Path = std::filesystem::path;

// The file's bytes, or the system's error number.
std::expected<std::vector<std::uint8_t>, int> read_bytes(const Path& path);
// Writes the bytes to `path` (created or truncated) and syncs them; a failed write
// removes the file.
std::expected<void, int> write_synced(const Path& path, std::span<const std::uint8_t> bytes);
// Makes the renames and creations in `folder` durable.
bool sync_folder(const Path& folder);
// "{path}: {the system's words}".
std::string failure(const Path& path, int error_number);

// In a tree built with its tests, TOVEL_TEST_STOP_AT names a step after which the process
// stops itself (SIGSTOP), so a test can kill it at exactly that point.
void stop_point(std::string_view step);

}  // namespace tovel::desktop::card_files
