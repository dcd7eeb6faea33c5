/*
 * Makes sample sound tables and writes them as little-endian globals into an image that can become
 * an executable. The values start as plain structs from the two fixture functions. The add
 * functions turn them into bytes and name their pointer targets instead of computing addresses, so
 * a table may be added before what it points at. The field sets and the field pointer tables both
 * take their names from field_set_names, which keeps them in step. The caller builds the image and
 * gives the result to image_executable.
 */
#include "sound_fixture.h"

#include <fmt/format.h>

#include "elf_builder.h"
#include "mips_encoder.h"
#include "tovel/gen/elf.h"
#include "tovel/gen/placement/sound.h"

namespace tovel::test {

namespace {

Bytes sequence_bytes(const SoundSetWords& s) {
  Bytes out;
  for (const auto& row : s.sequences)
    for (std::uint32_t w : row) le::put32(out, w);
  return out;
}

// An entry is 12 bytes and a row 36. The cast keeps the two's complement bits, so -3 is stored as
// 0xFFFD.
Bytes volume_bytes(const SoundSetWords& s) {
  Bytes out;
  for (const auto& row : s.volumes)
    for (const auto& e : row) {
      le::put32(out, e.a);
      le::put32(out, e.b);
      le::put16(out, static_cast<std::uint16_t>(e.c));
      le::put16(out, 0xA5A5);  // padding the table never carries
    }
  return out;
}

// Every value is computed from seed, row and column: seed 2, row 1 gives sequence words 0x2010 to
// 0x2015, a first volume entry of 210, 2 and -3, and play type 3.
SoundSetWords seeded_set(std::uint32_t seed, std::size_t rows) {
  SoundSetWords s;
  for (std::uint32_t r = 0; r < rows; ++r) {
    std::array<std::uint32_t, 6> seq{};
    for (std::uint32_t i = 0; i < 6; ++i) seq[i] = seed * 0x1000 + r * 0x10 + i;
    s.sequences.push_back(seq);
    std::array<SoundSetWords::VolumeEntry, 3> vol{};
    for (std::uint32_t i = 0; i < 3; ++i)
      vol[i] = {seed * 100 + r * 10 + i, seed + i, static_cast<std::int16_t>(-static_cast<int>(seed + r + i))};
    s.volumes.push_back(vol);
    s.play_types.push_back(static_cast<std::uint8_t>(seed + r));
  }
  return s;
}

// "spc1SeData+8" as the global and the offset into it.
std::pair<std::string, std::uint32_t> target_of(const std::string& t) {
  const auto plus = t.find('+');
  if (plus == std::string::npos) return {t, 0};
  // Base 0 accepts decimal and 0x offsets alike; stoul throws when no number follows the plus.
  return {t.substr(0, plus), static_cast<std::uint32_t>(std::stoul(t.substr(plus + 1), nullptr, 0))};
}

void add_pointer_table(GlobalsImage& image, std::string name, const std::vector<std::string>& targets) {
  GlobalsImage::Global& g = image.add(std::move(name), Bytes(4 * targets.size(), 0));
  for (std::size_t i = 0; i < targets.size(); ++i) {
    // An empty target keeps its four zero bytes, a null pointer that still takes its place in the
    // table.
    if (targets[i].empty()) continue;
    auto [to, offset] = target_of(targets[i]);
    g.point(static_cast<std::uint32_t>(4 * i), to, offset);
  }
}

}  // namespace

FieldSetNames field_set_names(const std::string& key) {
  // The general rule would give "typehodrini", so this key has its own spellings.
  if (key == "hodrini") return {"hodrini", "sqVoltypeHodrini", "hodriniPlayType"};
  return {"type" + key, "sqVoltype" + key, "type" + key + "playType"};
}

SoundGlobals sound_fixture() {
  SoundGlobals g;
  g.commse = {0x0800, 0x2000, 0x10000};
  const std::string keys[] = {"A", "C", "E", "G", "I", "K", "M", "O", "hodrini"};
  std::uint32_t seed = 1;
  for (const std::string& k : keys) {
    // Row counts cycle through 2, 3 and 1, so neighbouring sets differ in length: A has seed 1 and
    // two rows, C three, E one.
    g.field_sets[k] = seeded_set(seed, 1 + seed % 3);
    ++seed;
  }
  // Twelve entries over nine sets: a set may serve several field types.
  g.field = {"A", "C", "E", "G", "I", "K", "M", "O", "hodrini", "A", "E", "hodrini"};
  // Even groups get two rows and odd ones three, which agrees with the two play types given to
  // group 0 and the three given to group 5.
  for (std::size_t i = 0; i < g.groups.size(); ++i) g.groups[i] = seeded_set(20 + static_cast<std::uint32_t>(i), 2 + i % 2);
  g.groups[0].play_types = {7, 8};                // dungeonPlayType
  g.groups[5].play_types = {9, 10, 11};           // eventPlayType
  for (std::size_t i : {1, 2, 3, 4, 6}) g.groups[i].play_types.clear();
  g.se = {{{1, 2, 3, 4, 5, 6, 0x34, 0x12}}, {{9, 8, 7, 6, 5, 4, 0xFF, 0x7F}}};
  // Word 1 of the third row is -1 when read as signed, which ends the list, so the fourth row lies
  // past the end.
  g.wave = {{{0, 0x100, 0x2000, 3, 99, 5}}, {{0, 0, 0x4000, 6, 99, 7}}, {{0, 0xFFFFFFFF, 1, 2, 3, 4}}, {{0, 1, 1, 1, 1, 1}}};
  g.bgm_wav = {{{0x1000, 0x800}}, {{0x2000, 0}}, {{0x3000, 0x400}}};
  g.bgm_param = {{{0x7F, 0x00020001}}, {{0x60, 0x00040003}}, {{0x50, 0xFFFE0005}}, {{1, 1}}};
  return g;
}

SetblGlobals setbl_fixture() {
  SetblGlobals g;
  auto rows = [](std::uint8_t seed, std::size_t n) {
    std::vector<std::array<std::uint8_t, 8>> out;
    for (std::size_t r = 0; r < n; ++r) {
      // Rows step by eight: seed 0x10 gives row 1 the bytes 0x18 to 0x1D. The last two bytes are
      // 0xEE in every row.
      const auto b = static_cast<std::uint8_t>(seed + 8 * r);
      out.push_back({b, std::uint8_t(b + 1), std::uint8_t(b + 2), std::uint8_t(b + 3), std::uint8_t(b + 4),
                     std::uint8_t(b + 5), 0xEE, 0xEE});
    }
    return out;
  };
  g.parts = {{"spc0SeData", rows(0x10, 2)}, {"spc1SeData", rows(0x40, 3)}, {"inuSeData", rows(0x80, 2)}};
  // With 8-byte rows, +8 is the start of a part's second row and +16 of its third.
  g.spc = {"spc0SeData", "spc0SeData+8", "", "spc1SeData+16"};
  g.enemy = {"inuSeData", "", "spc1SeData"};
  return g;
}

void add_sound_globals(GlobalsImage& image, const SoundGlobals& g) {
  Bytes commse;
  for (std::uint32_t w : g.commse) le::put32(commse, w);
  image.add("commseTbl", std::move(commse));

  const auto add_set = [&](const std::string& seq, const std::string& vol, const std::string& play,
                           const SoundSetWords& s) {
    image.add(seq, sequence_bytes(s));
    image.add(vol, volume_bytes(s));
    // The name alone decides whether a play table is written; play types given with an empty name
    // are dropped.
    if (!play.empty()) image.add(play, Bytes(s.play_types.begin(), s.play_types.end()));
  };
  // Each set is laid down once here, however many field entries share it.
  for (const auto& [key, set] : g.field_sets) {
    const FieldSetNames n = field_set_names(key);
    add_set(n.sequences, n.volumes, n.play_types, set);
  }
  std::vector<std::string> seq, vol, play;
  for (const std::string& key : g.field) {
    const FieldSetNames n = field_set_names(key);
    seq.push_back(n.sequences), vol.push_back(n.volumes), play.push_back(n.play_types);
  }
  image.pointers("sqDataField", seq);
  image.pointers("sqVolTblField", vol);
  image.pointers("playTypeTbl", play);

  for (std::size_t i = 0; i < sound::SOUND_GROUPS.size(); ++i) {
    const sound::SoundGroup& group = sound::SOUND_GROUPS[i];
    add_set(fmt::format("sqData{}", group.name), fmt::format("sqVolTbl{}", group.name), std::string(group.play_types),
            g.groups[i]);
  }

  Bytes se;
  for (const auto& row : g.se) se.insert(se.end(), row.begin(), row.end());
  image.add("seData", std::move(se));
  Bytes wave;
  for (const auto& row : g.wave)
    for (std::uint32_t w : row) le::put32(wave, w);
  image.add("Wave", std::move(wave));
  for (const auto& [name, rows] : {std::pair{"bgmWavTbl", &g.bgm_wav}, std::pair{"bgmParam", &g.bgm_param}}) {
    Bytes bytes;
    for (const auto& row : *rows)
      for (std::uint32_t w : row) le::put32(bytes, w);
    image.add(name, std::move(bytes));
  }
  // Every table ends where a global follows it, as on the disc.
  image.add("sndEnd", Bytes(4, 0));
}

void add_setbl_globals(GlobalsImage& image, const SetblGlobals& g) {
  const auto tables = [&] {
    add_pointer_table(image, "spcSeTbl", g.spc);
    add_pointer_table(image, "enemySeTbl", g.enemy);
  };
  if (!g.tables_after) tables();
  for (const auto& [name, rows] : g.parts) {
    Bytes bytes;
    for (const auto& row : rows) bytes.insert(bytes.end(), row.begin(), row.end());
    image.add(name, std::move(bytes)).align = 8;
  }
  if (g.tables_after) tables();
}

Bytes image_executable(const BuiltImage& image, bool stripped) {
  constexpr std::uint32_t kCode = 0x00100000;
  ElfBuilder elf;
  const auto main = elf.add_section("main", kCode, words({mips::jr(mips::kRa), mips::nop()}));
  const auto data = elf.add_section(".data", image.base, image.bytes, elf::kShfAlloc | elf::kShfWrite);
  elf.add_segment({main});
  elf.add_segment({data});
  elf.set_entry(kCode);
  elf.add_symbol("entry", kCode, 8, main, elf::kSttFunc);
  // Symbols are added before strip() is called. Function symbols belong to main, the others to
  // .data.
  for (const ImageSymbol& s : image.symbols)
    elf.add_symbol(s.name, s.address, s.size, s.function ? main : data, s.function ? elf::kSttFunc : elf::kSttObject);
  if (stripped) elf.strip();
  return elf.build();
}

}  // namespace tovel::test
