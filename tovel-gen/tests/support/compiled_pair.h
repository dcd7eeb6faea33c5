#pragma once
// A pair of compiled volumes for the symbol recovery: a seeded generator writes the C
// sources of a small game over a main executable and the four overlays, and the cross
// compiler builds them twice: volume 1 with symbols and relocations, and a "volume 2"
// (-DTWIN) with functions and globals inserted ahead, a few objects in another order and
// a few bodies edited, stripped as a disc ships. The unstripped twin is the answer key.
// The main executable holds the area placement's globals and its switch function too, a
// dispatcher that calls one of five handlers through a table, and a table of data whose
// words decode as branches to function starts (the handlers' and two others').
//
//   auto pair = tovel::test::compile_pair(dir, {.seed = 7});
//   if (!pair) GTEST_SKIP() << pair.error();
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tovel::test {

struct PairOptions {
  unsigned seed = 1;
  // Functions of the main executable; each overlay gets a third as many.
  unsigned main_functions = 150;
  // Whether the twin's main executable holds the two font tables volume 1's does.
  bool twin_fonts = true;
  // The volume index the twin stands for, 1 to 3: each has its own edits of the same
  // sources (constants, statements, functions inserted ahead), volume 1 none.
  unsigned twin_volume = 1;
  // The twin's optimisation level: 1 as volume 1 was built, or 2.
  unsigned twin_level = 1;
  // Sibling calls (-foptimize-sibling-calls) on both sides: a call in tail position
  // becomes a jump, through a register where the callee comes from a table.
  bool sibling_calls = false;
};

// One volume's files: the executable and DATA/<MODULE>.PRG by module name.
struct VolumeFiles {
  std::vector<std::uint8_t> executable;
  std::map<std::string, std::vector<std::uint8_t>> modules;
};

// The functions the main executable's table of branch-like words points at.
inline const std::vector<std::string> kPairHandlers = {"MainHandler0", "MainHandler1", "MainHandler2", "MainHandler3",
                                                      "MainHandler4"};

struct CompiledPair {
  VolumeFiles volume1;  // with symbols
  VolumeFiles twin;     // stripped
  std::vector<std::uint8_t> key;  // the twin's executable before stripping
};

// Writes, compiles, links, cuts and strips in `dir`; the tool's output when a step fails.
// With a `cache` folder, each side's linked executable is taken from there when the same
// sources, flags and tools made it before (see pair_cache.h), and kept there otherwise.
std::expected<CompiledPair, std::string> compile_pair(const std::filesystem::path& dir, const PairOptions& options,
                                                      const std::filesystem::path& cache = {});

// Whether the cross compiler and strip are installed.
bool have_cross_compiler();

// A disc image holding the files under the volume's serial (and SYSTEM.CNF booting it).
std::expected<void, std::string> write_volume_disc(const std::filesystem::path& image, const VolumeFiles& files,
                                                   std::string_view serial);

}  // namespace tovel::test
