#include "tovel/data/gcmn.h"

#include <bit>
#include <cstring>
#include <mutex>

#include <fmt/format.h>

namespace tovel {
namespace {

constexpr std::string_view kGcmnPath = "DATA/GCMN.PRG";
constexpr std::string_view kKnownDiscs =
    "the port knows .murk//Saltwhirl, Gleamrot, Fernhold and Brackmoore (NTSC-U)";

// The lengths and digests of the four supported discs' DATA/GCMN.PRG. They have not been
// taken from a disc yet; until they are, no real disc is recognised.
// The demonstration comes last: its DATA/GCMN.PRG is a program tovel-demo-disc writes
// from the table manifest, so it changes whenever the manifest does, and its test says
// the new length and digest.
constexpr GcmnRow kBuiltIn[] = {
    {Volume::try_index(0).value(), std::nullopt, 0},
    {Volume::try_index(1).value(), std::nullopt, 0},
    {Volume::try_index(2).value(), std::nullopt, 0},
    {Volume::try_index(3).value(), std::nullopt, 0},
    {Volume::try_index(0).value(), 5799216, 0x4065f7f828b4a220ULL, true},
};

std::mutex g_table_mutex;
GcmnTable g_table{kBuiltIn};
std::uint64_t g_generation = 0;

}  // namespace

std::uint64_t fnv1a64(ByteView bytes, std::uint64_t from) {
  constexpr std::uint64_t kPrime = 0x100000001b3ULL;
  std::uint64_t h = from;
  std::size_t i = 0;
  // Eight bytes read at once, folded in their order: a sanitized build checks each read,
  // and a disc's program is megabytes.
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= bytes.size(); i += 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + i, sizeof word);
      for (int k = 0; k < 8; ++k, word >>= 8) h = (h ^ (word & 0xFF)) * kPrime;
    }
  }
  for (; i < bytes.size(); ++i) h = (h ^ bytes[i]) * kPrime;
  return h;
}

DataResult<Volume> gcmn_volume_in(GcmnTable table, ByteView bytes) {
  const GcmnRow* candidate = nullptr;
  for (const GcmnRow& row : table) {
    if (row.length && *row.length == bytes.size()) {
      candidate = &row;
      break;
    }
  }
  if (!candidate) {
    return std::unexpected(DataError::format(
        fmt::format("{} is {} bytes, no known disc's; {}", kGcmnPath, bytes.size(), kKnownDiscs)));
  }
  const std::uint64_t hash = fnv1a64(bytes);
  // Two volumes could share a length; the digest then decides between them.
  for (const GcmnRow& row : table) {
    if (row.length && *row.length == bytes.size() && row.hash == hash) return row.volume;
  }
  return std::unexpected(DataError::format(fmt::format("{} has {}'s length but not its bytes (hash {:#018x}); {}",
                                                       kGcmnPath, candidate->volume.title(), hash,
                                                       kKnownDiscs)));
}

GcmnTable known_gcmn() {
  std::lock_guard lock(g_table_mutex);
  return g_table;
}

void set_known_gcmn_for_tests(GcmnTable table) {
  std::lock_guard lock(g_table_mutex);
  g_table = table.empty() ? GcmnTable{kBuiltIn} : table;
  ++g_generation;
}

std::uint64_t known_gcmn_generation() {
  std::lock_guard lock(g_table_mutex);
  return g_generation;
}

DataResult<Volume> gcmn_volume(ByteView bytes) { return gcmn_volume_in(known_gcmn(), bytes); }

const GcmnRow& demonstration_gcmn() { return kBuiltIn[std::size(kBuiltIn) - 1]; }

bool is_demonstration(std::uint64_t hash) { return demonstration_gcmn().hash == hash; }

}  // namespace tovel
