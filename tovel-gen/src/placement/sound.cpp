// The sound table: the scene kinds' sequence, volume and play-type tables, the common
// effects, the effect data, the desktop's wave list and the music table, from gcmn (and
// desktop for the waves). On a stripped volume the recovered names carry no trustworthy
// sizes, so every length is judged from volume 1's layout of the same table.
#include "tovel/gen/placement/sound.h"

#include <algorithm>

#include <fmt/format.h>

#include "tovel/data/bytes.h"
#include "tovel/gen/volume.h"

namespace tovel::sound {

namespace {

using placement::push_u32;
using Rows = std::vector<std::vector<std::uint8_t>>;

constexpr std::uint32_t kSequenceRow = 24, kVolumeRow = 36, kSeRow = 8, kWaveRow = 24, kBgmRow = 8;
constexpr std::uint32_t kFieldEntries = 12, kCommonEffects = 3;

constexpr std::array<std::string_view, 9> kFieldSequences = {"typeA", "typeC", "typeE", "typeG", "typeI",
                                                              "typeK", "typeM", "typeO", "hodrini"};
constexpr std::array<std::string_view, 9> kFieldVolumes = {"sqVoltypeA", "sqVoltypeC", "sqVoltypeE",
                                                            "sqVoltypeG", "sqVoltypeI", "sqVoltypeK",
                                                            "sqVoltypeM", "sqVoltypeO", "sqVoltypeHodrini"};
constexpr std::array<std::string_view, 9> kFieldPlayTypes = {
    "typeAplayType", "typeCplayType", "typeEplayType", "typeGplayType", "typeIplayType",
    "typeKplayType", "typeMplayType", "typeOplayType", "hodriniPlayType"};

std::uint32_t word(const std::vector<std::uint8_t>& row, std::size_t i) { return le::u32(row.data() + 4 * i); }

// The symbol after the one at `address`, in address order.
const Symbol* follower(const Program& program, std::uint32_t address) {
  auto position = program.first_above(address);
  return position ? &program.symbol_by_position(*position) : nullptr;
}

Result<const Symbol*> symbol(const Program& program, std::string_view name) {
  const Symbol* s = program.symbol(name);
  if (!s) return std::unexpected(fmt::format("no symbol {}", name));
  return s;
}

Result<void> push_sequences(const Program& p, const Program* ref, std::string_view name, Blob& blob,
                            std::uint32_t& count) {
  auto rows = sound::rows(p, ref, name, kSequenceRow);
  if (!rows) return std::unexpected(rows.error());
  count = static_cast<std::uint32_t>(rows->size());
  push_u32(blob, count);
  for (const auto& row : *rows)
    for (std::size_t i = 0; i < kSequenceRow / 4; ++i) push_u32(blob, word(row, i));
  return {};
}

// Three (u32, u32, i16) entries per row; the two bytes after each i16 are padding.
Result<void> push_volumes(const Program& p, const Program* ref, std::string_view name, Blob& blob) {
  auto rows = sound::rows(p, ref, name, kVolumeRow);
  if (!rows) return std::unexpected(rows.error());
  push_u32(blob, static_cast<std::uint32_t>(rows->size()));
  for (const auto& row : *rows)
    for (std::size_t e = 0; e < 3; ++e) {
      push_u32(blob, word(row, 3 * e));
      push_u32(blob, word(row, 3 * e + 1));
      le::put16(blob, le::u16(row.data() + 12 * e + 8));
    }
  return {};
}

Result<void> push_play_types(const Program& p, const Program* ref, std::string_view name, std::uint32_t wanted,
                             Blob& blob) {
  auto bytes = byte_rows(p, ref, name, wanted);
  if (!bytes) return std::unexpected(bytes.error());
  placement::push_bytes(blob, *bytes);
  return {};
}

bool allowed(std::span<const std::string_view> names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

Result<std::vector<std::vector<std::uint8_t>>> rows(const Program& program, const Program* reference,
                                                    std::string_view name, std::uint32_t row_size) {
  auto s = symbol(program, name);
  if (!s) return std::unexpected(s.error());
  std::uint32_t count = (*s)->size / row_size;
  if (reference) {
    auto judged = row_count(program, *reference, name, row_size);
    if (!judged) return std::unexpected(judged.error());
    count = *judged;
  }
  // A count judged from a disc may be far too large; the reads fail at the image's end
  // before the rows run away.
  Rows out;
  for (std::uint32_t i = 0; i < count; ++i) {
    auto row = program.read((*s)->value + i * row_size, row_size);
    if (!row) return std::unexpected(row.error());
    out.push_back(std::move(*row));
  }
  return out;
}

Result<std::uint32_t> row_count(const Program& program, const Program& reference, std::string_view name,
                                std::uint32_t row_size) {
  auto own = symbol(program, name);
  if (!own) return std::unexpected(own.error());
  auto ref = symbol(reference, name);
  if (!ref) return std::unexpected(ref.error());
  const Symbol* next = follower(program, (*own)->value);
  const Symbol* ref_next = follower(reference, (*ref)->value);
  if (!next || !ref_next) return std::unexpected("no global after");
  const std::uint32_t gap = next->value - (*own)->value;

  if (next->name != ref_next->name) {
    // Another global follows here: the gap is all this volume says, bounded by volume
    // 1's own size when the follower volume 1 has is unknown here.
    if (program.symbol(ref_next->name)) return gap / row_size;
    return std::min(gap, (*ref)->size) / row_size;
  }
  // The same global follows: what volume 1 leaves between the table's end and it is
  // padding here too.
  const std::int64_t slack =
      static_cast<std::int64_t>(ref_next->value - (*ref)->value) - static_cast<std::int64_t>((*ref)->size);
  const std::int64_t rest = static_cast<std::int64_t>(gap) - slack;
  const std::int64_t s = row_size;
  const std::int64_t ceiling = rest > 0 ? (rest + s - 1) / s : 0;
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(ceiling, 0, gap / row_size));
}

Result<std::vector<std::uint8_t>> byte_rows(const Program& program, const Program* reference, std::string_view name,
                                            std::uint32_t wanted) {
  auto s = symbol(program, name);
  if (!s) return std::unexpected(s.error());
  const Symbol* next = follower(program, (*s)->value);
  if (!next) return std::unexpected("no global after");
  const std::uint32_t gap = next->value - (*s)->value;
  std::uint32_t own = (*s)->size;
  if (reference) {
    auto judged = row_count(program, *reference, name, 1);
    if (!judged) return std::unexpected(judged.error());
    own = *judged;
  }
  // The console reads a play type for every sequence row, so the table is taken at least
  // that long, but never past the next global.
  const std::uint32_t length = std::min(std::max(own, wanted), gap);
  std::vector<std::uint8_t> out;
  for (std::uint32_t i = 0; i < length; ++i) {
    auto byte = program.read((*s)->value + i, 1);
    if (!byte) return std::unexpected(byte.error());
    out.push_back((*byte)[0]);
  }
  return out;
}

Result<std::vector<std::string>> pointed_names(const Program& program, const Program* reference,
                                               std::string_view table) {
  auto pointers = rows(program, reference, table, 4);
  if (!pointers) return std::unexpected(pointers.error());
  std::vector<std::string> out;
  for (const auto& row : *pointers) {
    const std::uint32_t pointer = word(row, 0);
    auto hit = program.symbol_at(pointer, 0);
    if (!hit) return std::unexpected(fmt::format("{}: nothing at 0x{:08x}", table, pointer));
    out.push_back(hit->offset == 0 ? hit->symbol->name : fmt::format("{}+0x{:x}", hit->symbol->name, hit->offset));
  }
  return out;
}

Result<Blob> sound_blob(const SoundPrograms& programs) {
  const Program& p = programs.gcmn;
  const Program* ref = programs.reference_gcmn;
  Blob blob;

  // 1. The common effects: the store reads exactly three words.
  auto commse = rows(p, ref, "commseTbl", 4);
  if (!commse) return std::unexpected(commse.error());
  if (commse->size() < kCommonEffects)
    return std::unexpected(fmt::format("commseTbl has {} rows, the port's type 3", commse->size()));
  for (std::size_t i = 0; i < kCommonEffects; ++i) push_u32(blob, word((*commse)[i], 0));

  // 2. The field's three pointer tables, twelve entries each.
  std::array<std::vector<std::string>, 3> field;
  const std::array<std::string_view, 3> tables = {"sqDataField", "sqVolTblField", "playTypeTbl"};
  for (std::size_t t = 0; t < 3; ++t) {
    auto names = pointed_names(p, ref, tables[t]);
    if (!names) return std::unexpected(names.error());
    field[t] = std::move(*names);
  }
  if (field[0].size() != kFieldEntries || field[1].size() != kFieldEntries || field[2].size() != kFieldEntries)
    return std::unexpected(fmt::format("the field's tables have {}, {}, {} rows, the port's type 12", field[0].size(),
                                       field[1].size(), field[2].size()));

  // 3. Each field entry's set, its names checked against their own lists first.
  for (std::size_t i = 0; i < kFieldEntries; ++i) {
    const std::array<std::span<const std::string_view>, 3> lists = {kFieldSequences, kFieldVolumes, kFieldPlayTypes};
    for (std::size_t t = 0; t < 3; ++t)
      if (!allowed(lists[t], field[t][i])) return std::unexpected(fmt::format("the field's tables point at {}", field[t][i]));
    std::uint32_t count = 0;
    if (auto ok = push_sequences(p, ref, field[0][i], blob, count); !ok) return std::unexpected(ok.error());
    if (auto ok = push_volumes(p, ref, field[1][i], blob); !ok) return std::unexpected(ok.error());
    if (auto ok = push_play_types(p, ref, field[2][i], count, blob); !ok) return std::unexpected(ok.error());
  }

  // 4. The other scene kinds; those without a play-type table get an empty list.
  for (const SoundGroup& group : SOUND_GROUPS) {
    std::uint32_t count = 0;
    if (auto ok = push_sequences(p, ref, fmt::format("sqData{}", group.name), blob, count); !ok)
      return std::unexpected(ok.error());
    if (auto ok = push_volumes(p, ref, fmt::format("sqVolTbl{}", group.name), blob); !ok)
      return std::unexpected(ok.error());
    if (group.play_types.empty()) {
      push_u32(blob, 0);
    } else if (auto ok = push_play_types(p, ref, group.play_types, count, blob); !ok) {
      return std::unexpected(ok.error());
    }
  }

  // 5. The effect data, as stored.
  auto se = rows(p, ref, "seData", kSeRow);
  if (!se) return std::unexpected(se.error());
  push_u32(blob, static_cast<std::uint32_t>(se->size()));
  for (const auto& row : *se) le::put_bytes(blob, row);

  // 6. The desktop's waves, up to the first row marked by a negative word 1.
  auto wave = rows(programs.desktop, programs.reference_desktop, "Wave", kWaveRow);
  if (!wave) return std::unexpected(wave.error());
  std::size_t kept = 0;
  while (kept < wave->size() && static_cast<std::int32_t>(word((*wave)[kept], 1)) >= 0) ++kept;
  push_u32(blob, static_cast<std::uint32_t>(kept));
  for (std::size_t r = 0; r < kept; ++r)
    for (std::size_t i : {1, 2, 3, 5}) push_u32(blob, word((*wave)[r], i));

  // 7. The music: row i of both tables, where the track has a length.
  auto wav = rows(p, ref, "bgmWavTbl", kBgmRow);
  if (!wav) return std::unexpected(wav.error());
  auto param = rows(p, ref, "bgmParam", kBgmRow);
  if (!param) return std::unexpected(param.error());
  Blob music;
  std::uint32_t pairs = 0;
  for (std::size_t i = 0; i < std::min(wav->size(), param->size()); ++i) {
    if (static_cast<std::int32_t>(word((*wav)[i], 1)) <= 0) continue;
    push_u32(music, word((*wav)[i], 0));
    push_u32(music, word((*wav)[i], 1));
    push_u32(music, word((*param)[i], 0));
    le::put16(music, le::u16((*param)[i].data() + 4));
    le::put16(music, le::u16((*param)[i].data() + 6));
    ++pairs;
  }
  push_u32(blob, pairs);
  le::put_bytes(blob, music);
  return blob;
}

placement::GeneratorResult generate(std::uint8_t volume) {
  const auto take = [](std::uint8_t v, std::string_view module) {
    auto handle = volume::program(v, module);
    if (!handle) volume::unloaded(handle.error());
    return std::move(*handle);
  };
  const ProgramHandle gcmn = take(volume, "gcmn");
  const ProgramHandle desktop = take(volume, "desktop");
  const ProgramHandle reference_gcmn = take(0, "gcmn");
  const ProgramHandle reference_desktop = take(0, "desktop");
  // Volume 1 keeps its symbols' sizes; only a stripped volume is judged by it.
  const bool stripped = volume != 0;
  auto blob = sound_blob({*gcmn, *desktop, stripped ? reference_gcmn.program.get() : nullptr,
                          stripped ? reference_desktop.program.get() : nullptr});
  if (!blob) return std::unexpected(blob.error());
  return std::move(*blob);
}

}  // namespace tovel::sound
