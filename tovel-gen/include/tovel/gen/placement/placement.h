#pragma once
// The six placement tables of a volume: the list that names them in the order the build
// runs them, the runner that fills this thread's program cache before a generator reads
// it, the walk that turns their blobs into port-data files, and the element writers every
// blob is made of (the same encodings the table store reads back).
//
//   auto tables = tovel::placement::make_tables(volume);
//   if (!tables) return std::unexpected(tables.error());   // "area: no symbol word_b3"
//   for (auto& t : tables->files) store(t.path, t.bytes);
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/volume.h"

namespace tovel::placement {

using Blob = std::vector<std::uint8_t>;
// A generator's answer: the table's bytes, no table for this volume (none), or a failure.
using GeneratorResult = std::expected<std::optional<Blob>, std::string>;
using Generator = std::function<GeneratorResult(std::uint8_t volume)>;

// Loads volume 1's five programs and then the volume's into this thread's cache, and
// runs the generator there. A load failure comes back unchanged and the generator is
// never called.
GeneratorResult run_placement(Volume volume, const Generator& generator);

// The runners of the generators that exist: run_placement with the table's generator.
GeneratorResult run_area(std::uint8_t volume);
GeneratorResult run_dungeon(std::uint8_t volume);
GeneratorResult run_field(std::uint8_t volume);
GeneratorResult run_setbl(std::uint8_t volume);
GeneratorResult run_sound(std::uint8_t volume);
GeneratorResult run_statics(std::uint8_t volume);

struct Placement {
  std::string_view name;
  // None while the table's generator is not built yet.
  GeneratorResult (*run)(std::uint8_t volume) = nullptr;
  bool built = false;

  constexpr bool present() const { return built; }
};

inline constexpr std::array<Placement, 6> PLACEMENTS = {{
    {"area", &run_area, true},
    {"dungeon", &run_dungeon, true},
    {"field", &run_field, true},
    {"setbl", &run_setbl, true},
    {"sound", &run_sound, true},
    {"statics", &run_statics, true},
}};

// Whether the placement of that name has its generator; false for any other name.
constexpr bool present(std::string_view name) {
  for (const Placement& p : PLACEMENTS)
    if (p.name == name) return p.present();
  return false;
}

// One port-data file: "TOVEL/TABLES/area.bin" and the blob.
struct TableFile {
  std::string path;
  Blob bytes;
};
struct Tables {
  std::vector<TableFile> files;
  // The placements that made no file because their generator is missing, in list order.
  std::vector<std::string_view> missing;
};

// The volume's placement files: each present entry in order gives a file or none; the
// first failure ends the walk with "{name}: {message}" and no file at all. On volumes 2
// to 4 the generators read the carried names of the volume's programs.
std::expected<Tables, std::string> make_tables(Volume volume);
// The same walk over a list of the caller's.
std::expected<Tables, std::string> make_tables(Volume volume, std::span<const Placement> placements);

// The four little-endian bytes of the value.
void push_u32(Blob& blob, std::uint32_t value);
// A u32 byte count, then the bytes.
void push_bytes(Blob& blob, std::span<const std::uint8_t> bytes);
inline void push_bytes(Blob& blob, std::string_view text) {
  push_bytes(blob, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}
// Each byte as the code point of the same value, in UTF-8: a console name is carried byte
// for byte, a Shift-JIS pair as two Latin-1 characters.
std::string latin1_to_string(std::span<const std::uint8_t> bytes);

}  // namespace tovel::placement
