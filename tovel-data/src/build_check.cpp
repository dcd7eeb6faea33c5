/*
 * Checks a build folder and reports the first damage found. check parses each disc container,
 * opens the chunk pack, compares the pack's length with the furthest chunk the containers name,
 * and, unless asked for lengths alone, reads each distinct chunk and compares digests. damage_text
 * words the result for the player, and ChunkStore uses it for its own failed reads.
 */
#include "tovel/data/build_check.h"

#include <fstream>
#include <iterator>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "tovel/data/chunk_store.h"
#include "tovel/data/pack.h"
#include "tovel/data/utf8.h"

namespace tovel::build_check {

namespace {

namespace fs = std::filesystem;

std::optional<Pack> read_container(const fs::path& path, std::string& why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = "cannot be read";
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The iterators stop at a read error just as at the end of the file, so the stream has to be
  // asked afterwards which it was.
  if (in.bad()) {
    why = "cannot be read";
    return std::nullopt;
  }
  auto pack = Pack::parse(bytes);
  if (!pack) {
    // The parser's words begin ".disc: "; the file is named beside them already.
    std::string text = pack.error().text();
    if (text.starts_with(".disc: ")) text.erase(0, 7);
    why = text;
    return std::nullopt;
  }
  return std::move(*pack);
}

}  // namespace

std::optional<Damage> check(const fs::path& folder, Depth depth) {
  const auto containers = pack::discs_in(folder);
  // A folder without containers is reported as undamaged, since nothing there names a chunk to
  // check.
  if (containers.empty()) return std::nullopt;
  std::vector<Pack> packs;
  for (const auto& [volume, path] : containers) {
    std::string why;
    auto pack = read_container(path, why);
    if (!pack) return Damage{std::string(volume.container_name()), why};
    packs.push_back(std::move(*pack));
  }
  const std::string pak_name(ChunkStore::kFileName);
  std::error_code ec;
  // With the error code this call does not throw; a failed lookup comes back false and counts as
  // missing.
  if (!fs::exists(folder / pak_name, ec)) return Damage{pak_name, "missing"};
  auto store = ChunkStore::open(folder / pak_name);
  if (!store) {
    std::string text = store.error().text();
    if (text.starts_with(pak_name + ": ")) text.erase(0, pak_name.size() + 2);
    return Damage{pak_name, text};
  }
  // The containers' chunks lie back to back up to the pack's end: one cut shorter has
  // lost some of them.
  std::uint64_t needed = ChunkStore::kHeaderSize;
  // Takes the largest end of all chunks: one at offset 1000 with 200 stored bytes needs a pack of
  // 1200.
  for (const Pack& pack : packs)
    for (const PackEntry& e : pack.entries())
      for (const ChunkRef& c : e.chunks) needed = std::max(needed, c.offset + c.stored);
  if (store->size() < needed)
    return Damage{pak_name, fmt::format("cut short: {} bytes of the {} its volumes need", store->size(), needed)};
  if (depth == Depth::Lengths) return std::nullopt;

  std::unordered_set<std::uint64_t> seen;
  std::vector<std::uint8_t> raw;
  for (const Pack& pack : packs) {
    for (const PackEntry& e : pack.entries()) {
      for (const ChunkRef& c : e.chunks) {
        // Entries may share a chunk, so an offset already seen is not read again.
        if (!seen.insert(c.offset).second) continue;
        raw.resize(c.raw);
        std::string what;
        // The unchecked read leaves the digest to the branch below and gives a bare reason;
        // read_into would already have wrapped it in damage_text, which the caller adds itself.
        if (auto r = store->read_into_unchecked(c, raw); !r) {
          what = r.error().text();
          if (what.starts_with(pak_name + ": ")) what.erase(0, pak_name.size() + 2);
        } else if (ChunkStore::digest(raw) != c.digest) {
          what = ChunkStore::mismatch(c);
        }
        if (!what.empty())
          return Damage{pak_name, fmt::format("{}, of {} in {}", what, e.path, pack.volume().container_name())};
      }
    }
  }
  return std::nullopt;
}

std::string damage_text(const fs::path& folder, const Damage& damage) {
  return fmt::format("the build in {} is damaged ({}: {}); run `tovel-quodle --build` to remake it",
                     utf8::lossy(folder.string()), damage.file, damage.what);
}

}  // namespace tovel::build_check
