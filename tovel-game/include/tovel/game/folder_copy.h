#pragma once
// A folder copied whole onto another, as a replay's card is copied before it is played
// on. Symbolic links are never followed (a link is left out), and nothing outside the
// target folder is ever removed.
#include <expected>
#include <filesystem>
#include <string>

namespace tovel {

// Replaces `target` by a copy of `source`; the first I/O error ends the copy, what was
// copied until then stays.
std::expected<void, std::string> copy_folder(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace tovel
