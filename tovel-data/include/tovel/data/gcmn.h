#pragma once
// Which volume a disc is, told by its DATA/GCMN.PRG: the length picks a candidate, the
// 64-bit FNV-1a digest of every byte must then be that volume's.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "tovel/data/error.h"
#include "tovel/data/volume.h"

namespace tovel {

// One supported disc's DATA/GCMN.PRG. A row without a length matches nothing.
struct GcmnRow {
  Volume volume;
  std::optional<std::uint64_t> length;
  std::uint64_t hash = 0;
  // The demonstration image `make run` writes, which holds no game of the series.
  bool demonstration = false;
};

using GcmnTable = std::span<const GcmnRow>;

// 64-bit FNV-1a (offset basis 0xcbf29ce484222325, prime 0x100000001b3); `from` carries
// on the digest of bytes before these.
inline constexpr std::uint64_t kFnv1a64Basis = 0xcbf29ce484222325ULL;
std::uint64_t fnv1a64(ByteView bytes, std::uint64_t from = kFnv1a64Basis);

// The volume by the process's table of known discs.
DataResult<Volume> gcmn_volume(ByteView bytes);
// The volume by a given table.
DataResult<Volume> gcmn_volume_in(GcmnTable table, ByteView bytes);

// The four supported discs, in volume order, then the demonstration image.
GcmnTable known_gcmn();
// The demonstration's row: the image tovel-demo-disc writes, taken for volume 1.
const GcmnRow& demonstration_gcmn();
// Whether a disc whose DATA/GCMN.PRG has this digest is the demonstration (a disc's
// record keeps the digest, not the program's length).
bool is_demonstration(std::uint64_t hash);
// What the player is shown for such a disc instead of its serial.
inline constexpr std::string_view kDemonstrationName = "Demonstration";
// Replaces the process's table (tests with synthetic discs); an empty span restores
// the built-in one. The table must outlive its use.
void set_known_gcmn_for_tests(GcmnTable table);
// How many times the table was replaced: an answer worked out under one table is stale
// under the next.
std::uint64_t known_gcmn_generation();

}  // namespace tovel
