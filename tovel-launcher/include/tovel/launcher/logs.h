#pragma once
// Log files in the data folder's logs: "game-20240501-120000.log", a counter added when
// that name is taken ("game-20240501-120000-1.log"), ten kept per kind.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/launcher/unique_fd.h"

namespace tovel {

enum class LogKind : std::uint8_t { Game = 0, Build = 1, Launcher = 2 };
std::string_view log_kind_name(LogKind kind);

// "YYYYMMDD-HHMMSS" in UTC for seconds since 1970 (negative counts as 0).
std::string log_stamp(std::int64_t seconds);

struct LogFile {
  std::filesystem::path path;
  UniqueFd file;
};

// A new log of the kind, then the oldest beyond ten removed. The error is the system's.
std::expected<LogFile, std::string> create_log_file(const std::filesystem::path& logs, LogKind kind);
// The same with the time stamp given, for callers that fix the clock.
std::expected<LogFile, std::string> create_log_file_at(const std::filesystem::path& logs, LogKind kind,
                                                       std::int64_t seconds);

// The kind's logs, oldest first: by time stamp, then by counter (the plain name first),
// so logs made within one second keep the order they were made in.
std::vector<std::filesystem::path> list_logs(const std::filesystem::path& logs, LogKind kind);

}  // namespace tovel
