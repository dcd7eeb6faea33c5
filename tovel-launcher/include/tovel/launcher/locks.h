#pragma once
// The two lock files of the data folder: building.lock while a build job runs and
// playing.lock while a game runs. Only an exclusive whole-file advisory lock on them
// means anything; the files themselves stay.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tovel/launcher/unique_fd.h"

namespace tovel {

enum class LockKind { Build, Play };

// What a build refused for another one that holds the build lock says.
inline constexpr std::string_view kBuildRunningText = "a build is running already; wait for it to end";

// The lock file opened for reading and writing (created with its folder when missing);
// none when either cannot be made. It takes no lock.
std::optional<UniqueFd> take_lock(const std::filesystem::path& data, LockKind kind);
// Asks for the exclusive lock without waiting; the system releases it when the file
// closes or the process ends.
bool try_lock(const UniqueFd& file);
// True only while another process holds the lock. A file that cannot be opened, or any
// failure other than the lock being taken, counts as free.
bool lock_held(const std::filesystem::path& data, LockKind kind);

// Creates the folder and writes and removes ".write-check" in it: none on success, else
// the system's words for the step that failed.
std::optional<std::string> write_check(const std::filesystem::path& folder);

}  // namespace tovel
