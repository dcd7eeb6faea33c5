#pragma once
// Whole files read and written the safe way. A file is replaced by writing NAME.part in
// the same folder, syncing it and renaming it over NAME, so a failed or interrupted write
// never leaves half a file under the real name and the old one stays whole.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tovel {

// Which file a write failed on (the scratch file or, for the rename, the target) and why.
struct FileFailure {
  std::filesystem::path path;
  int error_number = 0;
  // The system's words ("No space left on device").
  std::string text() const;
  // "{path}: {the system's words}".
  std::string with_path() const;
};

enum class Scratch : std::uint8_t {
  Fixed,   // NAME.part
  Unique,  // NAME.{pid}-{n}.part, for files that two processes may write at once
};

std::expected<void, FileFailure> write_replacing(const std::filesystem::path& target,
                                                 std::span<const std::uint8_t> bytes,
                                                 Scratch scratch = Scratch::Fixed);
inline std::expected<void, FileFailure> write_replacing(const std::filesystem::path& target, std::string_view text,
                                                        Scratch scratch = Scratch::Fixed) {
  return write_replacing(target, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, scratch);
}

// The file's text; none when it cannot be read or is not UTF-8.
std::optional<std::string> read_utf8_file(const std::filesystem::path& path);

}  // namespace tovel
