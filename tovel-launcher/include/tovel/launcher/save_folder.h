#pragma once
// Whether a folder holds saves, asked before the save folder moves: is there anything
// to copy from the current folder, and would a copy write over saves in the new one?
#include <filesystem>

namespace tovel {

// True at the first entry whose name does not begin with "."; a folder that cannot be
// listed, and entries that cannot be read, count as no saves. Touches nothing on disk.
bool holds_saves(const std::filesystem::path& folder);

}  // namespace tovel
