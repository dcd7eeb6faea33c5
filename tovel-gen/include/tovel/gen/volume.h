#pragma once
// The per-thread cache of a volume's five programs: the main executable and the main
// executable with each overlay module loaded. Index 0 is volume 1, whose executables
// carry symbols; 1 to 3 are the stripped volumes.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tovel/gen/program.h"

namespace tovel {

// What every reader receives: the shared program, the module it reads (none for the
// main executable) and the volume index.
struct ProgramHandle {
  std::shared_ptr<const Program> program;
  std::optional<std::string> module;
  std::uint8_t volume = 0;

  const Program& operator*() const { return *program; }
  const Program* operator->() const { return program.get(); }
};

namespace volume {

// The overlay modules in module order; module index 0 is the main executable.
inline constexpr std::array<std::string_view, 4> kModules = {"gcmn", "demo", "desktop", "toppage"};
// 0 for none, 1 to 4 for the modules above; none for any other name.
std::optional<std::uint32_t> module_index(std::optional<std::string_view> module);
// "DATA/GCMN.PRG" for "gcmn".
std::string module_path(std::string_view module);

// The program of (volume, module) from this thread's cache, read from the volume's disc
// on a miss. Errors are "{VOL}: {cause}".
std::expected<ProgramHandle, std::string> program(std::uint8_t volume,
                                                  std::optional<std::string_view> module = std::nullopt);
// The five programs in module order; the first failure's message, unchanged.
std::expected<void, std::string> load(std::uint8_t volume);
// Puts a program built in memory into this thread's cache, as tests and tools do.
void insert(ProgramHandle handle);

// Stops the process: the error followed by " (an entry point reads the volume first:
// volume::load)".
[[noreturn]] void unloaded(std::string_view error);

// The source tree's root, fixed when the program was built, made canonical.
const std::filesystem::path& repository_root();

}  // namespace volume
}  // namespace tovel
