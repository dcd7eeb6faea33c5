#pragma once
// Moving the save folder without ever losing a save: whether a folder holds saves, the
// check of a proposed folder, and the copy of the saves into it.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <variant>

namespace tovel {

// True at the first entry whose name does not begin with "."; a folder that cannot be
// listed, and entries that cannot be read, count as no saves. Touches nothing on disk.
bool holds_saves(const std::filesystem::path& folder);

enum class SaveMove : std::uint8_t { NothingToMove = 0, MoveSaves = 1, BothHoldSaves = 2 };

// "That is the save folder already.", the one-inside-the-other refusal, the write
// check's refusal; else what the two folders hold. May create the new folder.
std::expected<SaveMove, std::string> check_save_folder(const std::filesystem::path& current,
                                                       const std::filesystem::path& proposed);

// Copies every save of `from` into `to`, which must hold none: each file is written
// under a scratch name and renamed into place only once all were written, never over a
// file that is there, and links are not followed. A failure removes everything the copy
// made, so `to` is as it was. The number of files copied.
std::expected<std::size_t, std::string> copy_saves(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace tovel
