#pragma once
// The sound placements of a volume, both read from its gcmn overlay. `sound` holds the
// tables that choose sequences, volumes and play types for each kind of scene, with the
// common effects, the effect data, the desktop's wave list and the music table; on a
// stripped volume every table's length comes from volume 1's layout of the same table.
// `setbl` holds the rows of the effect set data and its two pointer tables as row numbers.
//
//   auto blob = tovel::sound::sound_blob({gcmn, desktop, nullptr, nullptr});
//   if (!blob) return std::unexpected(blob.error());   // "no symbol commseTbl"
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/gen/placement/placement.h"
#include "tovel/gen/program.h"

namespace tovel::sound {

template <class T>
using Result = std::expected<T, std::string>;
using placement::Blob;

// The scene kinds after the field, in blob order, and the play-type table of those that
// have one (empty: none).
struct SoundGroup {
  std::string_view name;
  std::string_view play_types;
};
inline constexpr std::array<SoundGroup, 7> SOUND_GROUPS = {{
    {"Dungeon", "dungeonPlayType"},
    {"Town", ""},
    {"Title", ""},
    {"Desktop", ""},
    {"Toppage", ""},
    {"Event", "eventPlayType"},
    {"Stream", ""},
}};

// Each row of the named global, `row_size` bytes from its address on. Without a reference
// the count is the symbol's size / row size; with one it is row_count's.
Result<std::vector<std::vector<std::uint8_t>>> rows(const Program& program, const Program* reference,
                                                    std::string_view name, std::uint32_t row_size);
// The rows a stripped volume's table holds, judged by volume 1's layout of it: the gap to
// the next global, less the slack volume 1 leaves when that global is the same one, or
// bounded by volume 1's size when it is another. "no symbol {}" or "no global after".
Result<std::uint32_t> row_count(const Program& program, const Program& reference, std::string_view name,
                                std::uint32_t row_size);
// The play-type bytes of a table: at least `wanted` (the sequence rows they go with), at
// most what lies before the next global.
Result<std::vector<std::uint8_t>> byte_rows(const Program& program, const Program* reference, std::string_view name,
                                            std::uint32_t wanted);
// The name of the symbol each pointer of the table starts, or "name+0x4" for one that
// points into a symbol; "{table}: nothing at 0x{:08x}" for one that points at none.
Result<std::vector<std::string>> pointed_names(const Program& program, const Program* reference,
                                               std::string_view table);

// The programs the sound table is read from: the volume's gcmn and desktop, and on a
// stripped volume volume 1's two as the reference (both null on volume 1).
struct SoundPrograms {
  const Program& gcmn;
  const Program& desktop;
  const Program* reference_gcmn = nullptr;
  const Program* reference_desktop = nullptr;
};
Result<Blob> sound_blob(const SoundPrograms& programs);
// The setbl table of a gcmn program.
Result<Blob> setbl_blob(const Program& gcmn);

// The generators of the two tables for a volume index, over this thread's cache.
placement::GeneratorResult generate(std::uint8_t volume);
placement::GeneratorResult generate_setbl(std::uint8_t volume);

}  // namespace tovel::sound
