// The area that words make and its field's picture, over arbitrary area and field groups
// read through the checked store (seeds: the case volume's area group and a small field
// group in corpus/area_fuzz). The input is a server byte, three i32 word ids, a u32 length
// and the area file, the field file taking the rest. A group that does not decode is the
// store's text; one that does gives an area or none, and a picture or the generator's text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tovel/codex/keywords.h"
#include "tovel/data/field.h"
#include "tovel/data/store.h"

namespace {

std::uint32_t u32_at(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// A hill class may ask for up to 2^24 hills, or for hills enough to fill the ground until
// only random draws find a free block, and the generator then goes on as the console
// does, one hill an iteration up to 2^24 iterations: minutes under the fuzzer's
// instrumentation. Such tables are left out, as the field fuzzer leaves them out: the
// hills drawn cover at most a quarter of the ground's blocks. More hills than iterations,
// and sizes past the ground, still answer at once.
bool slow_hills(const tovel::FieldTable& t) {
  constexpr std::int64_t kFewHills = 64;
  constexpr std::int64_t kQuarterOfBlocks = 40 * 40 / 4;  // a hill of size s blocks (s / 2)^2 of 40 x 40
  std::int64_t most = 0;
  for (const std::int32_t count : t.large_hill)
    if (count <= (std::int32_t{1} << 24)) most = std::max<std::int64_t>(most, count);
  if (most > kFewHills) return true;
  for (std::size_t i = 0; i + 1 < t.small_hill.size(); i += 2) {
    const std::int64_t range = t.small_hill[i], base = t.small_hill[i + 1];
    if (range == 0 || (range > 0 && base >= 80)) continue;
    if (range < 0 || base < 0 || base + range - 1 >= 80) return true;
    const std::int64_t half = (base + range - 1) / 2;
    if (most * half * half > kQuarterOfBlocks) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHead = 17;
  if (size < kHead) return 0;
  const std::uint8_t server = data[0];
  const auto word = [&](std::size_t i) { return static_cast<std::int32_t>(u32_at(data + 1 + 4 * i)); };
  const std::size_t area_length = std::min<std::size_t>(u32_at(data + 13), size - kHead);
  const std::vector<std::uint8_t> area_file(data + kHead, data + kHead + area_length);
  const std::vector<std::uint8_t> field_file(data + kHead + area_length, data + size);
  tovel::store::Store store("/nonexistent");
  store.set_byte_source([&](tovel::Volume, tovel::store::Group g) -> tovel::store::GroupBytes {
    if (g == tovel::store::Group::Area) return area_file;
    if (g == tovel::store::Group::Field) return field_file;
    return std::unexpected(std::string("no such group file"));
  });
  const tovel::Volume volume = tovel::Volume::from_index(1);
  auto area = store.group_checked<tovel::AreaTable>(volume, tovel::store::Group::Area, &tovel::AreaTable::read);
  if (!area) return 0;
  const tovel::codex::AreaTables tables = tovel::codex::area_tables({*area, nullptr, nullptr, nullptr}, 1);
  if (tables.keywords.size() != (*area)->keywords.size()) std::abort();
  auto detail = tovel::codex::area_detail(tables, server, word(0), word(1), word(2));
  if (!detail) return 0;
  if (detail->places.empty() || detail->places.size() > 256) std::abort();
  if (detail->element > 5 || detail->weather > 5 || detail->time > 2) std::abort();
  (void)tovel::codex::gate_command(*detail, tables.keywords);
  auto field = store.group_checked<tovel::FieldTable>(volume, tovel::store::Group::Field, &tovel::FieldTable::read);
  if (!field || slow_hills(**field)) return 0;
  auto picture = tovel::codex::field_map(**field, detail->field);
  if (picture && picture->size() != 19200) std::abort();
  if (!picture && picture.error().empty()) std::abort();
  return 0;
}
