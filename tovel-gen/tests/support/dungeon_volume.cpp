/*
 * Builds a synthetic overlay image by writing instruction words and the data they refer to, in the
 * order floor code, tail routines, floor data, tail data, all from one base address. Addresses run
 * both ways between the parts: the tail routines embed the addresses of the tail data, while the
 * door jump table in that data needs addresses inside SetDoor. So the data is laid out first, the
 * routines are made from it, and the jump table is filled in last. A measuring pass before that
 * finds how long the code is. The image is then wrapped as an overlay file, and its symbols go
 * into a main executable that reserves room for it.
 */
#include "dungeon_volume.h"

#include <fmt/format.h>

#include "elf_builder.h"
#include "mips_encoder.h"
#include "tovel/gen/elf.h"
#include "tovel/data/bytes.h"

namespace tovel::test {

namespace {

using namespace mips;

// Bytes in one fog table, which makes 36 words.
constexpr std::uint32_t kFogTable = 144;

Bytes words_bytes(const std::vector<std::uint32_t>& words) {
  Bytes out;
  for (std::uint32_t w : words) le::put32(out, w);
  return out;
}

// The data the routines after SetAllGim read, laid out from `base`.
BuiltImage tail_data(const DungeonVolume& d, std::uint32_t base) {
  GlobalsImage g(base);
  g.add("saveData", Bytes(4, 0));
  // An external eventAreaInfo is left out here, and tail_code then takes its address from
  // d.external instead of from this data.
  if (!d.external.contains("eventAreaInfo")) g.add("eventAreaInfo", Bytes(16, 0));
  // The first room run is known by name, as the console's linker map names it.
  const auto room_run = [](std::size_t r) { return r == 0 ? std::string("roomsA") : fmt::format("room run {}", r); };
  for (std::size_t r = 0; r < d.room_runs.size(); ++r) {
    Bytes run;
    for (const auto& record : d.room_runs[r])
      for (std::uint32_t w : record) le::put32(run, w);
    auto& global = g.add(room_run(r), std::move(run));
    // Only the symbol goes; the key must keep resolving, because the EditDungeon rows point to
    // their runs by it further down.
    if (r != 0) g.unname(global.key);
  }
  for (std::size_t r = 0; r < d.second_runs.size(); ++r) {
    Bytes run;
    for (const auto& record : d.second_runs[r])
      for (std::uint32_t w : record) le::put32(run, w);
    g.unname(g.add(fmt::format("second run {}", r), std::move(run)).key);
  }
  // A row is 24 bytes: the two keys at 0 and 4, the room run's pointer at 8 and its record count
  // at 12, the second run's pointer at 16 and its count at 20. In standard(), row 1 starts at byte
  // 24, so its second count of 2 lies at byte 44.
  auto& edit = g.add("EditDungeon", Bytes(24 * d.edit_rows.size(), 0));
  for (std::size_t r = 0; r < d.edit_rows.size(); ++r) {
    const DungeonVolume::EditRow& row = d.edit_rows[r];
    const auto at = static_cast<std::uint32_t>(24 * r);
    le::store32(edit.bytes.data() + at, row.key1);
    le::store32(edit.bytes.data() + at + 4, row.key2);
    le::store32(edit.bytes.data() + at + 12, static_cast<std::uint32_t>(d.room_runs[row.rooms].size()));
    le::store32(edit.bytes.data() + at + 20, static_cast<std::uint32_t>(d.second_runs[row.second].size()));
  }
  // The pointers are set by key, so rows that name the same run get the same address. In
  // standard(), rows 0 and 2 both point to roomsA, from bytes 8 and 56.
  for (std::size_t r = 0; r < d.edit_rows.size(); ++r) {
    const DungeonVolume::EditRow& row = d.edit_rows[r];
    auto& e = g.at("EditDungeon");
    e.point(static_cast<std::uint32_t>(24 * r + 8), room_run(row.rooms));
    e.point(static_cast<std::uint32_t>(24 * r + 16), fmt::format("second run {}", row.second));
  }

  g.text(d.door, "door");
  // The door's string is reached through this pointer, while SetDoor builds the gate string's
  // address directly, so the two take different instruction forms.
  g.pointers("doorName", {"door"});
  g.text(d.gate, "gate");
  for (std::size_t t = 0; t < 10; ++t) g.text(d.animations[t], fmt::format("animation {}", t));
  // Ten zero words for now. The case addresses are known only after tail_code has run, and that
  // needs this table's address first, so image() fills them in.
  g.unname(g.add("door jumps", Bytes(40, 0)).key);

  for (std::size_t a = 0; a < 5; ++a) {
    std::vector<std::string> keys;
    for (std::size_t n = 0; n < d.cluts[a].size(); ++n) {
      keys.push_back(fmt::format("clut {} {}", a, n));
      g.text(d.cluts[a][n], keys.back());
    }
    g.pointers(fmt::format("cltList{}", a), keys);
  }

  for (std::size_t k = 0; k < d.fog_names.size(); ++k) {
    Bytes table;
    // With 36 words to a table and steps of 1000 between tables, no value occurs in two of them:
    // word 5 of table 3 is 3005.
    for (std::uint32_t i = 0; i < kFogTable / 4; ++i) le::put32(table, 1000 * static_cast<std::uint32_t>(k) + i);
    auto& t = g.add(fmt::format("fog table {}", k), std::move(table));
    // A named table takes its name as its key as well, while an unnamed one stays under "fog table
    // k". fog_address has to make the same choice to find it.
    if (d.fog_names[k].empty()) g.unname(t.key);
    else t.key = d.fog_names[k];
  }
  // Names are read 64 bytes at a time.
  g.add("the end", Bytes(64, 0));
  g.unname("the end");
  return g.build();
}

std::uint32_t fog_address(const DungeonVolume& d, const BuiltImage& data, std::size_t k) {
  return data.address(d.fog_names[k].empty() ? fmt::format("fog table {}", k) : d.fog_names[k]);
}

// A routine's symbol name and its instruction words. A list of these is in memory order, one
// directly after the other.
struct Routine {
  std::string name;
  std::vector<std::uint32_t> words;
};

// The routines after SetAllGim, from `base`; the door switch's case addresses come back
// in `cases`.
std::vector<Routine> tail_code(const DungeonVolume& d, const BuiltImage& data, std::uint32_t base,
                               std::vector<std::uint32_t>& cases) {
  // The order of the push_backs below is the layout order. The addresses of GetBG and of the door
  // cases are worked out from the sizes of the routines already in the list, so moving a routine
  // means revising those sums.
  std::vector<Routine> out;
  const std::uint32_t save = data.address("saveData");

  std::vector<std::uint32_t> types;
  const auto area = d.external.find("eventAreaInfo");
  load_address(types, kA0, area != d.external.end() ? area->second : data.address("eventAreaInfo"));
  // saveData holds a pointer: the lw fetches it and the ld reads the flag doubleword at
  // flag_offset from there. The lui puts the mask in bits 16 to 31 and dsll32 by 0 shifts it up by
  // 32 more, so a mask of 0x0100 becomes bit 24 and then bit 56.
  types.insert(types.end(), {lui(kV0, hi(save)), lw(kV1, lo(save), kV0), ld(kV0, static_cast<std::int32_t>(d.flag_offset), kV1),
                             nop(), lui(kA0, d.flag_mask), dsll32(kA0, kA0, 0), jr(kRa), nop()});
  out.push_back({"SetDungeonTypeFromField__9WORLD_MANFv", std::move(types)});

  // GetBG comes before the constructor because the constructor's jal needs its address, which here
  // depends on the first routine's size alone.
  out.push_back({"GetBG__9WORLD_MANFv", {jr(kRa), nop()}});
  const std::uint32_t get_bg = base + 4 * static_cast<std::uint32_t>(out[0].words.size());

  // The constructor: the EditDungeon loop's bound, the floor counts, then the fog.
  std::vector<std::uint32_t> ct;
  load_address(ct, kA0, data.address("EditDungeon"));
  ct.push_back(sltiu(kV0, kS1, static_cast<std::int32_t>(d.edit_rows.size())));
  // The default count is stored first. The second addiu sits in the delay slot of the bne and runs
  // whichever way the branch goes; an offset of 2 words from that slot lands just past the second
  // sw. With the defaults, 0x1C holds 10, or 15 when $a1 is 125.
  ct.insert(ct.end(), {addiu(kV0, kZero, d.floors), sw(kV0, 0x1C, kS0), addiu(kV1, kZero, d.floor_code),
                       bne(kA1, kV1, 2), addiu(kV0, kZero, d.floor_other), sw(kV0, 0x1C, kS0)});
  load_address(ct, kV0, fog_address(d, data, 0));
  ct.insert(ct.end(), {sw(kV0, 0x144, kS0), sw(kZero, 0x148, kS0)});
  // A block tests the words at 0x140 and 0x144, then stores three tables at 0x144, each with its
  // companion at 0x148: 2, then -4, then $v0 after the call to GetBG. The second block of
  // standard() tests for 2 and 7 and stores tables 1, 4 and 0.
  for (const DungeonVolume::FogBlock& b : d.fog_blocks) {
    ct.insert(ct.end(), {lw(kV1, 0x140, kA0), addiu(kV0, kZero, b.clut), bne(kV1, kV0, 40), nop(), lw(kV1, 0x144, kA0)});
    // A zero tex is compared with $zero directly and needs no addiu, so such a block is one word
    // shorter.
    if (b.tex)
      ct.insert(ct.end(), {addiu(kV0, kZero, b.tex), bne(kV1, kV0, 30)});
    else
      ct.push_back(bne(kV1, kZero, 30));
    ct.push_back(nop());
    load_address(ct, kV0, fog_address(d, data, b.plain));
    ct.insert(ct.end(), {sw(kV0, 0x144, kS0), addiu(kV0, kZero, 2), sw(kV0, 0x148, kS0)});
    load_address(ct, kV0, fog_address(d, data, b.minus4));
    ct.insert(ct.end(), {sw(kV0, 0x144, kS0), addiu(kV0, kZero, -4), sw(kV0, 0x148, kS0)});
    load_address(ct, kV0, fog_address(d, data, b.getbg));
    ct.insert(ct.end(), {sw(kV0, 0x144, kS0), jal(get_bg), nop(), sw(kV0, 0x148, kS0)});
  }
  ct.insert(ct.end(), {jr(kRa), nop()});
  out.push_back({"__ct__7DUNGEONFi", std::move(ct)});

  out.push_back({"Generate__7DUNGEONFv", {lw(kS0, 0x1C, kA0), jr(kRa), nop()}});

  // SetDoor's own start: the base plus all routines pushed so far. This must stay after Generate
  // is pushed and before SetDoor is.
  std::uint32_t at = base;
  for (const Routine& r : out) at += 4 * static_cast<std::uint32_t>(r.words.size());
  std::vector<std::uint32_t> door;
  const std::uint32_t pointer = data.address("doorName");
  door.insert(door.end(), {lui(kV0, hi(pointer)), lw(kA1, lo(pointer), kV0)});
  load_address(door, kA1, data.address("gate"));
  door.insert(door.end(), {sltiu(kV0, kA2, 10), beq(kV0, kZero, 40)});
  load_address(door, kV0, data.address("door jumps"));
  // image() calls this function twice with the same vector. Without the clear, the first ten
  // entries would still be the measuring pass's addresses, and those would end up in the jump
  // table.
  cases.clear();
  for (std::size_t t = 0; t < 10; ++t) {
    // Taken before the case's words are added, so it is the address of the first of its two nops.
    cases.push_back(at + 4 * static_cast<std::uint32_t>(door.size()));
    door.insert(door.end(), {nop(), nop()});
    load_address(door, kA1, data.address(fmt::format("animation {}", t)));
    door.insert(door.end(), {jal(base), nop()});
  }
  door.insert(door.end(), {jr(kRa), nop()});
  out.push_back({"SetDoor__7DUNGEONFii", std::move(door)});

  std::vector<std::uint32_t> clut;
  for (std::int32_t v : {1, 2, 3, 4, 5, 6}) clut.push_back(addiu(kS2, kZero, v));
  for (std::size_t a = 0; a < 5; ++a) {
    const std::uint32_t array = data.address(fmt::format("cltList{}", a));
    // The element count goes into $s1 ahead of the array's address in $a1; for standard() the five
    // counts are 3, 4, 2, 6 and 1.
    clut.insert(clut.end(), {addiu(kS1, kZero, static_cast<std::int32_t>(d.cluts[a].size())), lui(kA1, hi(array)),
                             addiu(kA1, kA1, lo(array)), jal(base), nop()});
  }
  clut.insert(clut.end(), {jr(kRa), nop()});
  out.push_back({"SetClutList__7DUNGEONFPc", std::move(clut)});
  return out;
}

// The result is in bytes, four for each instruction word.
std::uint32_t words_size(const std::vector<Routine>& routines) {
  std::uint32_t n = 0;
  for (const Routine& r : routines) n += 4 * static_cast<std::uint32_t>(r.words.size());
  return n;
}

}  // namespace

DungeonVolume DungeonVolume::standard() {
  DungeonVolume d;
  d.floor = FloorFixture::standard();
  d.floor.volume_num = 1;
  for (std::size_t t = 0; t < 2; ++t)
    for (std::size_t k = 0; k < 10; ++k) d.floor.dungeon_names[t][k] = fmt::format("dungeon {} {}", t, k);
  // The hex escape ends at the l, which is no hex digit. A letter from a to f in its place would
  // be read as part of the escape.
  d.floor.dungeon_names[1][3] = "\xe9lan";  // a Latin-1 byte
  for (std::uint32_t k = 0; k < 22; ++k) d.floor.dungeon_data[k] = 0xD0000000u + k;

  // Words count up from seed * 100, except for the size and the mask, which overwrite words 5 and
  // 9. record(2, 0, 1) has 204 in word 4, 0 in word 5 and 1 in word 9.
  const auto record = [](std::uint32_t seed, std::uint32_t size, std::uint32_t mask) {
    std::array<std::uint32_t, 19> r{};
    for (std::uint32_t i = 0; i < 19; ++i) r[i] = seed * 100 + i;
    r[5] = size;
    r[9] = mask;
    return r;
  };
  d.room_runs = {{record(1, 2, 63), record(2, 0, 1)}, {record(3, 1, 5)}};
  // Eight words per seed with no gap between seeds: second(0) ends at 0x5007 and second(1) starts
  // at 0x5008.
  const auto second = [](std::uint32_t seed) {
    std::array<std::uint32_t, 8> r{};
    for (std::uint32_t i = 0; i < 8; ++i) r[i] = 0x5000 + seed * 8 + i;
    return r;
  };
  d.second_runs = {{second(0)}, {second(1), second(2)}};
  // The third row shares the first row's runs.
  d.edit_rows = {{1, 2, 0, 0}, {3, 4, 1, 1}, {5, 6, 0, 0}};
  for (std::size_t t = 0; t < 10; ++t) d.animations[t] = fmt::format("ANM_door{}", t);
  // All five counts differ, so a count matched to the wrong array shows up.
  const std::array<std::size_t, 5> counts = {3, 4, 2, 6, 1};
  for (std::size_t a = 0; a < 5; ++a)
    for (std::size_t n = 0; n < counts[a]; ++n) d.cluts[a].push_back(fmt::format("CLT_{}_{}", a, n));
  // The empty name makes table 2 the one without a symbol; the first block below uses it as its
  // minus4 table.
  d.fog_names = {"fogDefault", "fogCave", "", "fogIce", "fogDark"};
  // Two blocks share their plain table.
  d.fog_blocks = {{1, 0, 1, 2, 3}, {2, 7, 1, 4, 0}};
  return d;
}

DungeonImage DungeonVolume::image(std::uint32_t base) {
  // Code sizes do not depend on where anything lies, so a first pass measures them.
  std::vector<std::uint32_t> cases;
  // The data address passed here is a placeholder, since only the code's size is used. The call
  // below with the real addresses has to come later, because each call also sets floor.info.
  const auto floor_code = static_cast<std::uint32_t>(floor.image(base, base).code.size());
  const std::uint32_t tail_code_size = words_size(tail_code(*this, tail_data(*this, base), base, cases));
  const std::uint32_t floor_data_base = base + floor_code + tail_code_size;
  FloorImage floors = floor.image(base, floor_data_base);
  const BuiltImage data = tail_data(*this, floor_data_base + static_cast<std::uint32_t>(floors.data.size()));
  const std::vector<Routine> routines = tail_code(*this, data, base + floor_code, cases);

  // The bytes must be joined in the order the bases above assume: floor code, tail routines, floor
  // data, tail data. Anything put in between would shift what follows away from the addresses
  // already encoded.
  Image out;
  out.base = base;
  out.bytes = floors.code;
  out.symbols.push_back({"MakeFloor__7DUNGEONFv", base, floors.floor_size, true});
  out.symbols.push_back({"MakeRoom__7DUNGEONFiP4FOOTP9ROOM_INFOi", base + floors.make_room, floors.make_room_size, true});
  for (const FloorImage::Global& g : floors.globals) out.symbols.push_back({g.name, g.address, g.size, g.function});
  for (const Routine& r : routines) {
    // The symbol's address comes from the bytes written so far, so it has to be taken before the
    // routine's own words are appended.
    out.symbols.push_back({r.name, base + static_cast<std::uint32_t>(out.bytes.size()), 4 * static_cast<std::uint32_t>(r.words.size()), true});
    const Bytes b = words_bytes(r.words);
    out.bytes.insert(out.bytes.end(), b.begin(), b.end());
  }
  out.bytes.insert(out.bytes.end(), floors.data.begin(), floors.data.end());
  Bytes tail = data.bytes;
  // The table's offset in the tail is its address less the tail's base; word t gets the address of
  // case t.
  for (std::size_t t = 0; t < 10; ++t)
    le::store32(tail.data() + (data.address("door jumps") - data.base) + 4 * t, cases[t]);
  out.bytes.insert(out.bytes.end(), tail.begin(), tail.end());
  out.symbols.insert(out.symbols.end(), data.symbols.begin(), data.symbols.end());
  out.addresses = data.addresses;
  return out;
}

std::array<std::uint8_t, 12> tex_clut_table() { return {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8}; }

TexClutRoutine tex_clut_routine(std::uint32_t game, std::uint32_t table) {
  TexClutRoutine out;
  // The word at 0x10 indexes the byte table, so an index of 5 stores 9 at 0x140. game holds a
  // pointer, hence two loads: one for the pointer, one for the word at 0x1C behind it.
  load_address(out.code, kT1, table);
  out.code.insert(out.code.end(), {lw(kT0, 0x10, kA0), addu(kT1, kT1, kT0), lbu(kT0, 0, kT1), sw(kT0, 0x140, kA0),
                                   lui(kT1, hi(game)), lw(kT1, lo(game), kT1), lw(kT1, 0x1C, kT1), addiu(kT1, kT1, 1),
                                   sw(kT1, 0x144, kA0), jr(kRa), nop()});
  const auto t = tex_clut_table();
  out.table.assign(t.begin(), t.end());
  return out;
}

DungeonPrograms dungeon_programs(DungeonVolume& d, const std::vector<MainSection>& main,
                                 const std::vector<ImageSymbol>& main_symbols) {
  DungeonPrograms out;
  out.image = d.image(dungeon_image_base());
  const DungeonImage& image = out.image;
  out.overlay = overlay_bytes("gcmn.prg", kDungeonOverlay, image.bytes, {}, 0x40);
  std::vector<MainSection> sections = main;
  std::vector<ImageSymbol> symbols = main_symbols;
  // Without sections the whole main side is made here, and main_symbols is replaced too, so
  // symbols passed without sections have no effect.
  if (sections.empty()) {
    constexpr std::uint32_t kCode = 0x00100000, kData = 0x00300000;
    const std::uint32_t game = kData + 16, table = kData + 32;
    const TexClutRoutine routine = tex_clut_routine(game, table);
    std::vector<std::uint32_t> code = {jr(kRa), nop()};
    code.insert(code.end(), routine.code.begin(), routine.code.end());
    // The 32 zero bytes hold worldman at 0 and game at 16, and put the byte table at offset 32,
    // where its address above expects it.
    Bytes data(32, 0);
    data.insert(data.end(), routine.table.begin(), routine.table.end());
    data.resize(data.size() + 64, 0);
    sections = {{"main", kCode, words_bytes(code)}, {".data", kData, std::move(data)}};
    symbols = {{"entry", kCode, 8, true},
               {"SetDungeonTexClut__9WORLD_MANFv", kCode + 8, 4 * static_cast<std::uint32_t>(routine.code.size()), true},
               {"worldman", kData, 4, false},
               {"game", game, 4, false},
               {"clutTypes", table, 12, false}};
  }
  ElfBuilder elf;
  std::vector<std::uint16_t> indices;
  // The name "main" alone decides which section is executable; others are marked writable. A
  // caller's code section therefore needs that name.
  for (const MainSection& s : sections)
    indices.push_back(elf.add_section(s.name, s.address, s.bytes,
                                      s.name == "main" ? elf::kShfAlloc | elf::kShfExecinstr : elf::kShfAlloc | elf::kShfWrite));
  const auto gcmn = elf.add_bss("gcmn.prg", kDungeonOverlay, static_cast<std::uint32_t>(out.overlay.size()) + 0x40);
  for (std::uint16_t i : indices) elf.add_segment({i});
  elf.add_segment({gcmn});
  // The entry point is the start of the first section, so a caller has to list the code first.
  elf.set_entry(sections.front().address);
  // The end of a section is exclusive: 0x00300020 is 32 bytes into .data and matches. An address
  // in none of the sections falls back to the first one.
  const auto section_of = [&](std::uint32_t address) {
    for (std::size_t k = 0; k < sections.size(); ++k)
      if (address >= sections[k].address && address - sections[k].address < sections[k].bytes.size()) return indices[k];
    return indices.front();
  };
  for (const ImageSymbol& s : symbols)
    elf.add_symbol(s.name, s.address, s.size, section_of(s.address), s.function ? elf::kSttFunc : elf::kSttObject);
  for (const ImageSymbol& s : image.symbols)
    elf.add_symbol(s.name, s.address, s.size, gcmn, s.function ? elf::kSttFunc : elf::kSttObject);
  out.executable = elf.build();
  return out;
}

}  // namespace tovel::test
